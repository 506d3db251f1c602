// A counter of the 8253/8254 interval timer, programmed through the command
// port and its own data port. It keeps when its count began and computes
// its output and its running count from that when asked, in microseconds of
// the virtual clock. Counter 0 (the system tick, IRQ 0) and counter 1 (the
// memory refresh) have their gates tied high; counter 2, the speaker's, is
// gated by port 61h bit 0.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ports.h"

namespace sim {

// Whole ticks of the timer's input clock in so many microseconds, exactly
// (rounded down), for any time of the virtual clock.
uint64_t TimerTicksIn(uint64_t microseconds);
// The first whole microsecond by which so many ticks have passed: the
// inverse of TimerTicksIn.
uint64_t MicrosecondsOfTicks(uint64_t ticks);

class TimerCounter {
public:
    explicit TimerCounter(uint8_t number) : number_(number) {}

    // Writes to the command port; commands for other counters are ignored.
    // A latch command freezes the running count for reading, until it has
    // been read in the access order set. Every time given is no earlier
    // than the one before.
    void writeCommand(uint8_t command, uint64_t now);
    void writeData(uint8_t value, uint64_t now);
    // The latched count, else the running one, a byte at a time in the
    // access order of the last command.
    uint8_t readData(uint64_t now);
    void setGate(bool high, uint64_t now);

    // The count as the counter holds it at now (BCD in BCD mode): down from
    // the loaded count, by two a tick in mode 3.
    uint16_t runningCount(uint64_t now) const;
    // When the output next rises after `after`: the moment a counter that
    // drives an interrupt line requests it. nullopt when it never will
    // without being programmed again.
    std::optional<uint64_t> nextRise(uint64_t after) const;
    // How many times the output rises after `after`, up to and with upTo.
    uint64_t risesBetween(uint64_t after, uint64_t upTo) const;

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
    bool counting() const;
    uint64_t ticksCounted(uint64_t now) const;
    uint32_t countAfter(uint64_t ticks) const;
    uint8_t readByte(uint16_t value);

    uint8_t number_;

    pc::TimerAccess access_ = pc::TimerAccess::LowThenHigh;
    pc::CountingMode mode_ = pc::CountingMode::SquareWave;
    bool bcd_ = false;
    bool loaded_ = false;
    bool highBytePending_ = false;  // the write flip-flop
    bool highByteReadNext_ = false;
    uint16_t count_ = 0;
    uint8_t pendingLow_ = 0;
    bool latched_ = false;
    uint16_t latchedCount_ = 0;

    bool gate_ = false;
    // Whether the count has begun (in modes 1 and 5: been triggered by the
    // gate), from startedAt_ on; in modes 0 and 4 a low gate holds it, and
    // ticksBefore_ keeps what it counted before.
    bool started_ = false;
    uint64_t startedAt_ = 0;
    uint64_t ticksBefore_ = 0;
};

// Counters 0 and 1 of the chip, whose gates are tied high: counter 0 raises
// IRQ 0 at each rise of its output, counter 1 asks for the memory refresh.
// Counter 2 is the speaker's (speaker.h); the command port reaches all three.
class IntervalTimer {
public:
    IntervalTimer();
    void writeCommand(uint8_t command, uint64_t now);
    // Ports 40h and 41h.
    void writeData(uint16_t port, uint8_t value, uint64_t now);
    uint8_t readData(uint16_t port, uint64_t now);
    const TimerCounter& counter0() const { return counters_[0]; }
    const TimerCounter& counter1() const { return counters_[1]; }

private:
    TimerCounter& counterAt(uint16_t port) { return counters_[port == pc::TimerCounter0Port ? 0 : 1]; }

    TimerCounter counters_[2] = {TimerCounter(0), TimerCounter(1)};
};

// The counter wired to the speaker, as the speaker's model holds it.
class IntervalTimerCounter2 : public TimerCounter {
public:
    IntervalTimerCounter2() : TimerCounter(pc::TimerCounter2) {}
};

}  // namespace sim
