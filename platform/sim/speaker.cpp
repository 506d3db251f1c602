// Keeps the speaker timeline exact: a stretch ends whenever the gate, the
// speaker data bit or the timer's count changes.
#include "speaker.h"

#include "platform/ports.h"

namespace sim {

double ToneSegment::hertz() const { return static_cast<double>(pc::TimerInputClockHz) / count; }

// Needs both port bits and a loaded timer; one bit alone, or a count not yet loaded, is silence.
bool Speaker::sounding() const {
    constexpr uint8_t bothBits = pc::Counter2GateBit | pc::SpeakerDataBit;
    return (port61_ & bothBits) == bothBits && timer_.loaded();
}

void Speaker::writePort61(uint8_t value, uint64_t now) {
    port61_ = value;
    update(now);
}

void Speaker::writeTimerCommand(uint8_t command, uint64_t now) {
    timer_.writeCommand(command);
    update(now);
}

void Speaker::writeTimerData(uint8_t value, uint64_t now) {
    timer_.writeData(value);
    update(now);
}

// Every write ends here. One that leaves count and mode as they were returns early, so rewriting
// the same tone extends the open segment instead of splitting it.
void Speaker::update(uint64_t now) {
    const bool soundingNow = sounding();
    const uint32_t count = soundingNow ? timer_.effectiveCount() : 0;
    const uint8_t mode = timer_.countingMode();
    if (open_ && soundingNow && current_.count == count && current_.countingMode == mode) return;
    if (!open_ && !soundingNow) return;

    if (open_) {
        current_.end = now;
        // Two changes at the same clock time, say both at 500 us, leave a segment of no length,
        // which consumers never see.
        if (current_.length() > 0) {
            for (const SegmentConsumer& consumer : consumers_) consumer(current_);
        }
        open_ = false;
    }
    if (soundingNow) {
        current_ = ToneSegment{now, now, count, mode};
        open_ = true;
    }
    // On silence, current_ still holds the segment just closed, so the listener must go by
    // soundingNow.
    if (listener_) listener_(now, soundingNow, current_);
}

// Cuts a copy, so the tone itself plays on.
std::optional<ToneSegment> Speaker::openSegment(uint64_t now) const {
    if (!open_ || now <= current_.start) return std::nullopt;
    ToneSegment cut = current_;
    cut.end = now;
    return cut;
}

// The consumer captures this: the timeline must stay at its address while the speaker can still
// report segments.
SpeakerTimeline::SpeakerTimeline(Speaker& speaker) : speaker_(speaker) {
    speaker.addSegmentConsumer([this](const ToneSegment& segment) { closed_.push_back(segment); });
}

std::vector<ToneSegment> SpeakerTimeline::upTo(uint64_t now) const {
    std::vector<ToneSegment> all = closed_;
    // The open segment started last, so appending it keeps time order; closed_ is untouched, and
    // repeated calls add no duplicates.
    if (const auto open = speaker_.openSegment(now)) all.push_back(*open);
    return all;
}

}  // namespace sim
