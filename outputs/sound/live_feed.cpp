// The speaker is shared by the two threads, so every use holds the mutex;
// a callback renders a few hundred samples, which takes microseconds.
#include "outputs/sound/live_feed.h"

#include <chrono>

#include "outputs/sound/speaker_recording.h"

namespace tools {

void LiveFeed::change(uint64_t time, bool sounding, const sim::ToneSegment& segment) {
    std::lock_guard lock(mutex_);
    // The first change lands lead_ samples past the next one to render, and offset_ then stays
    // put. With position 4800, lead 2400 and a first change at 1,000,000 us (sample 48000),
    // offset_ becomes -40800 and the change sounds at 7200.
    if (!offset_) offset_ = speaker_.position() + lead_ - SampleOf(time);
    const int64_t at = *sampleOfLocked(time);
    if (sounding) {
        speaker_.sound(at, segment);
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
    // Notified after the lock is gone, so a woken waiter can take the mutex at once.
    rendered_.notify_all();
}

void LiveFeed::waitUntilRendered(uint64_t end, int64_t margin) {
    std::unique_lock lock(mutex_);
    const auto last = sampleOfLocked(end);
    if (!last) return;  // nothing ever sounded
    const int64_t target = *last + BandLimitedSpeaker::Latency + margin;
    const int64_t remaining = target - speaker_.position();
    // The deadline keeps a stalled callback from blocking forever: 4800 samples remaining allow
    // 100 ms plus the second.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1) +
                       std::chrono::milliseconds(remaining > 0 ? remaining * 1000 / SampleRate : 0);
    rendered_.wait_until(lock, limit, [&] { return speaker_.position() >= target; });
}

std::optional<int64_t> LiveFeed::sampleOf(uint64_t time) const {
    std::lock_guard lock(mutex_);
    return sampleOfLocked(time);
}

// The caller holds mutex_, which is not recursive; calling sampleOf from change or
// waitUntilRendered would lock it twice.
std::optional<int64_t> LiveFeed::sampleOfLocked(uint64_t time) const {
    if (!offset_) return std::nullopt;
    return *offset_ + SampleOf(time);
}

}  // namespace tools
