// Port 61h as an AT answers it, and the speaker timeline kept exact: a
// stretch ends whenever the gate, the speaker data bit or the timer's count
// changes.
#include "platform/sim/devices/speaker.h"

#include "platform/ports.h"

namespace sim {

namespace {

bool Bit(uint8_t value, uint8_t bit) { return (value & bit) != 0; }

// Counter 1 makes a refresh request every 18 ticks from the start, and the
// toggle changes at each: (t / 15.0855 us) & 1, in whole ticks.
uint8_t RefreshToggle(uint64_t now) {
    // Worked out from the clock alone, so a read changes no state: ticks 0 to 17 give 0, ticks 18
    // to 35 give the bit.
    return (TimerTicksIn(now) / pc::RefreshRequestTicks) % 2 != 0 ? pc::RefreshToggleBit : 0;
}

}  // namespace

// The count must not be 0; a count of 1331 gives about 896 Hz.
double ToneSegment::hertz() const { return static_cast<double>(pc::TimerInputClockHz) / count; }

Speaker::Speaker(uint8_t port61AtStart) : port61_(port61AtStart & pc::SystemControlWrittenBits) {
    timer_.setGate(Bit(port61_, pc::Counter2GateBit), 0);
}

uint8_t Speaker::readPort61(uint64_t now) const {
    return static_cast<uint8_t>(port61_ | RefreshToggle(now) | (timer_.output(now) ? pc::Counter2OutputBit : 0));
}

bool Speaker::sounding() const {
    constexpr uint8_t bothBits = pc::Counter2GateBit | pc::SpeakerDataBit;
    return (port61_ & bothBits) == bothBits && timer_.loaded();
}

void Speaker::writePort61(uint8_t value, uint64_t now) {
    port61_ = value & pc::SystemControlWrittenBits;
    // The counter gets its gate before update asks it what sounds now.
    timer_.setGate(Bit(port61_, pc::Counter2GateBit), now);
    update(now);
}

void Speaker::writeTimerCommand(uint8_t command, uint64_t now) {
    timer_.writeCommand(command, now);
    update(now);
}

void Speaker::writeTimerData(uint8_t value, uint64_t now) {
    timer_.writeData(value, now);
    update(now);
}

// Each write to the port or the timer ends here. What sounds now is compared with the open
// stretch; on a difference that stretch closes and the next one opens at the same moment, so
// stretches never overlap.
void Speaker::update(uint64_t now) {
    const bool soundingNow = sounding();
    const uint32_t count = soundingNow ? timer_.effectiveCount() : 0;
    const pc::CountingMode mode = timer_.countingMode();
    // Writing the same values again neither splits the stretch nor calls the listener.
    if (open_ && soundingNow && current_.count == count && current_.countingMode == mode) return;
    if (!open_ && !soundingNow) return;

    if (open_) {
        current_.end = now;
        // Two changes within one microsecond leave a stretch from now to now: the consumers don't
        // see it, but the listener is called for both changes.
        if (current_.length() > 0) {
            for (const SegmentConsumer& consumer : consumers_) consumer(current_);
        }
        open_ = false;
    }
    if (soundingNow) {
        current_ = ToneSegment{now, now, count, mode};
        open_ = true;
    }
    if (listener_) listener_(now, soundingNow, current_);
}

std::optional<ToneSegment> Speaker::openSegment(uint64_t now) const {
    if (!open_ || now <= current_.start) return std::nullopt;
    ToneSegment cut = current_;
    cut.end = now;
    return cut;
}

SpeakerTimeline::SpeakerTimeline(Speaker& speaker) : speaker_(speaker) {
    // The speaker holds this object's address through the lambda, so the object has to stay where
    // it is.
    speaker.addSegmentConsumer([this](const ToneSegment& segment) { closed_.push_back(segment); });
}

std::vector<ToneSegment> SpeakerTimeline::upTo(uint64_t now) const {
    // The open stretch goes into a copy only; closed_ gets it once, when it really closes.
    std::vector<ToneSegment> all = closed_;
    if (const auto open = speaker_.openSegment(now)) all.push_back(*open);
    return all;
}

}  // namespace sim
