// Port 61h together with timer counter 2, and the timeline of what the
// speaker did, in microseconds of the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/sim/devices/interval_timer.h"

namespace sim {

// One stretch of sound: from start to end (in microseconds), at the timer
// count given. The one type for what the speaker sounds, from the simulated
// PC to the synthesis.
struct ToneSegment {
    uint64_t start = 0;
    uint64_t end = 0;
    // Input-clock ticks per period, as the timer counts them
    // (IntervalTimerCounter2::effectiveCount: a programmed 0 is 65,536).
    uint32_t count = 0;
    pc::CountingMode countingMode = pc::CountingMode::SquareWave;
    double hertz() const;
    uint64_t length() const { return end - start; }
};

// The speaker keeps no history: each stretch goes to whoever consumes
// stretches as it closes, so a run of any length needs the same memory.
class Speaker {
public:
    // Bits 0-3 of port 61h as the firmware left them, at time 0.
    explicit Speaker(uint8_t port61AtStart);

    // As an AT answers: bits 0-3 as written, bit 4 the refresh toggle,
    // bit 5 counter 2's output, bits 6 and 7 (memory and bus errors) clear.
    uint8_t readPort61(uint64_t now) const;
    // Bits 4-7 of what is written change nothing.
    void writePort61(uint8_t value, uint64_t now);
    void writeTimerCommand(uint8_t command, uint64_t now);
    void writeTimerData(uint8_t value, uint64_t now);
    uint8_t readTimerData(uint64_t now) { return timer_.readData(now); }

    bool sounding() const;
    const IntervalTimerCounter2& timer() const { return timer_; }

    // Called with each stretch of sound as it closes, in time order;
    // stretches of no length are left out. A consumer must outlive the
    // speaker's use.
    using SegmentConsumer = std::function<void(const ToneSegment&)>;
    void addSegmentConsumer(SegmentConsumer consumer) { consumers_.push_back(std::move(consumer)); }
    // The stretch sounding now, cut at now, when it has a length.
    std::optional<ToneSegment> openSegment(uint64_t now) const;

    // Called whenever the sound changes: at the time given, sounding or not,
    // and the segment that now sounds (meaningful only while sounding).
    using ChangeListener = std::function<void(uint64_t time, bool sounding, const ToneSegment&)>;
    void setChangeListener(ChangeListener listener) { listener_ = std::move(listener); }

private:
    void update(uint64_t now);

    uint8_t port61_;  // bits 0-3 as last written
    IntervalTimerCounter2 timer_;
    bool open_ = false;
    ToneSegment current_;
    std::vector<SegmentConsumer> consumers_;
    ChangeListener listener_;
};

// Keeps every stretch a speaker closes, for those who look at the whole
// timeline afterwards (tests, short runs): it grows with the run.
class SpeakerTimeline {
public:
    explicit SpeakerTimeline(Speaker& speaker);
    SpeakerTimeline(const SpeakerTimeline&) = delete;
    SpeakerTimeline& operator=(const SpeakerTimeline&) = delete;

    // Everything that sounded up to now, an open stretch cut at now.
    std::vector<ToneSegment> upTo(uint64_t now) const;

private:
    const Speaker& speaker_;
    std::vector<ToneSegment> closed_;
};

}  // namespace sim
