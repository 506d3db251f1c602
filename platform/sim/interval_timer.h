// Counter 2 of the 8253/8254 interval timer, the one wired to the speaker:
// programmed through the command port and its data port, gated by port
// 61h bit 0. It keeps when its count began and computes its output from
// that when asked, in microseconds of the virtual clock.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace sim {

// Whole ticks of the timer's input clock in so many microseconds, exactly
// (rounded down), for any time of the virtual clock.
uint64_t TimerTicksIn(uint64_t microseconds);

class IntervalTimerCounter2 {
public:
    // Writes to the command port; commands for other counters are ignored.
    // Every time given is no earlier than the one before.
    void writeCommand(uint8_t command);
    void writeData(uint8_t value, uint64_t now);
    // Reads give back the loaded count (this model keeps no running count).
    uint8_t readData();
    void setGate(bool high, uint64_t now);

    // The counter's output at now.
    bool output(uint64_t now) const;

    bool loaded() const { return loaded_; }
    pc::CountingMode countingMode() const { return mode_; }
    bool bcd() const { return bcd_; }
    // The programmed count in input-clock ticks; a count of 0 means 65536
    // (10000 in BCD).
    uint32_t effectiveCount() const;
    uint16_t rawCount() const { return count_; }

private:
    void countLoaded(uint64_t now);
    void start(uint64_t now);
    bool gatePausesCounting() const;
    bool gateStartsCounting() const;
    uint64_t ticksCounted(uint64_t now) const;

    pc::TimerAccess access_ = pc::TimerAccess::LowThenHigh;
    pc::CountingMode mode_ = pc::CountingMode::SquareWave;
    bool bcd_ = false;
    bool loaded_ = false;
    bool highBytePending_ = false;  // the write flip-flop
    bool highByteReadNext_ = false;
    uint16_t count_ = 0;
    uint8_t pendingLow_ = 0;

    bool gate_ = false;
    // Whether the count has begun (in modes 1 and 5: been triggered by the
    // gate), from startedAt_ on; in modes 0 and 4 a low gate holds it, and
    // ticksBefore_ keeps what it counted before.
    bool started_ = false;
    uint64_t startedAt_ = 0;
    uint64_t ticksBefore_ = 0;
};

}  // namespace sim
