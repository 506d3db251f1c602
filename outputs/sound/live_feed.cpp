// The speaker is shared by the two threads, so every use holds the mutex;
// a callback renders a few hundred samples, which takes microseconds.
#include "outputs/sound/live_feed.h"

#include <chrono>

#include "outputs/sound/speaker_recording.h"

namespace tools {

void LiveFeed::change(uint64_t unit, bool sounding, const sim::ToneSegment& segment) {
    std::lock_guard lock(mutex_);
    if (!offset_) offset_ = speaker_.position() + lead_ - static_cast<int64_t>(unit) * SamplesPerUnit;
    const int64_t at = *sampleOfUnitLocked(unit);
    if (sounding) {
        speaker_.sound(at, SpeakerTone{segment.count, segment.countingMode});
    } else {
        speaker_.silence(at);
    }
}

void LiveFeed::render(std::span<int16_t> out) {
    {
        std::lock_guard lock(mutex_);
        block_.resize(out.size());
        speaker_.render(block_);
        ToPcm16(block_, out);
    }
    rendered_.notify_all();
}

void LiveFeed::waitUntilRendered(uint64_t endUnit, int64_t margin) {
    std::unique_lock lock(mutex_);
    const auto end = sampleOfUnitLocked(endUnit);
    if (!end) return;  // nothing ever sounded
    const int64_t target = *end + BandLimitedSpeaker::Latency + margin;
    const int64_t remaining = target - speaker_.position();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1) +
                       std::chrono::milliseconds(remaining > 0 ? remaining * 1000 / SampleRate : 0);
    rendered_.wait_until(lock, limit, [&] { return speaker_.position() >= target; });
}

std::optional<int64_t> LiveFeed::sampleOfUnit(uint64_t unit) const {
    std::lock_guard lock(mutex_);
    return sampleOfUnitLocked(unit);
}

std::optional<int64_t> LiveFeed::sampleOfUnitLocked(uint64_t unit) const {
    if (!offset_) return std::nullopt;
    return *offset_ + static_cast<int64_t>(unit) * SamplesPerUnit;
}

}  // namespace tools
