// The command byte, the count loading and the gate of timer counter 2, and
// its output computed from when its count began.
#include "interval_timer.h"

namespace sim {

namespace {

using pc::CountingMode;
using pc::TimerAccess;

constexpr uint64_t MicrosecondsPerSecond = 1000000;

uint32_t DecodeBcd(uint16_t count) {
    uint32_t value = 0;
    for (int shift = 12; shift >= 0; shift -= 4) value = value * 10 + ((count >> shift) & 0xF);
    return value;
}

}  // namespace

// Whole seconds and the rest apart, so that no product overflows.
uint64_t TimerTicksIn(uint64_t microseconds) {
    const uint64_t seconds = microseconds / MicrosecondsPerSecond;
    const uint64_t rest = microseconds % MicrosecondsPerSecond;
    return seconds * pc::TimerInputClockHz + rest * pc::TimerInputClockHz / MicrosecondsPerSecond;
}

void IntervalTimerCounter2::writeCommand(uint8_t command) {
    if (pc::TimerCounterOf(command) != pc::TimerCounter2) return;
    const TimerAccess access = pc::TimerAccessOf(command);
    if (access == TimerAccess::Latch) return;  // a latch changes no setting
    access_ = access;
    mode_ = pc::CountingModeOf(command);
    bcd_ = pc::TimerBcdOf(command);
    loaded_ = false;  // a new command stops the counter until its count arrives
    started_ = false;
    highBytePending_ = false;
    highByteReadNext_ = false;
}

void IntervalTimerCounter2::writeData(uint8_t value, uint64_t now) {
    switch (access_) {
        case TimerAccess::LowOnly:
            count_ = value;
            countLoaded(now);
            break;
        case TimerAccess::HighOnly:
            count_ = static_cast<uint16_t>(value << 8);
            countLoaded(now);
            break;
        case TimerAccess::LowThenHigh:
        case TimerAccess::Latch:
            if (!highBytePending_) {
                pendingLow_ = value;
                highBytePending_ = true;
                // In mode 0 the first byte stops the count and drops the output.
                if (mode_ == CountingMode::InterruptOnTerminalCount) started_ = false;
            } else {
                count_ = static_cast<uint16_t>(pendingLow_ | (value << 8));
                highBytePending_ = false;
                countLoaded(now);
            }
            break;
    }
}

// A new count begins at once, whatever the old one had reached; where the
// gate must start it, it waits for the gate.
void IntervalTimerCounter2::countLoaded(uint64_t now) {
    loaded_ = true;
    started_ = false;
    ticksBefore_ = 0;
    if (gatePausesCounting() || (gateStartsCounting() && gate_)) start(now);
}

void IntervalTimerCounter2::start(uint64_t now) {
    started_ = true;
    startedAt_ = now;
}

// Modes 0 and 4 count while the gate is high and hold while it is low.
bool IntervalTimerCounter2::gatePausesCounting() const {
    return mode_ == CountingMode::InterruptOnTerminalCount || mode_ == CountingMode::SoftwareStrobe;
}

// Modes 2 and 3 start again at each rise of the gate and stop, with the
// output high, while it is low. (Modes 1 and 5 are started by a rise too,
// and then count whatever the gate does.)
bool IntervalTimerCounter2::gateStartsCounting() const {
    return mode_ == CountingMode::RateGenerator || mode_ == CountingMode::SquareWave;
}

void IntervalTimerCounter2::setGate(bool high, uint64_t now) {
    if (high == gate_) return;
    gate_ = high;
    if (!loaded_) return;
    if (gatePausesCounting()) {
        if (!started_) return;
        if (high) {
            startedAt_ = now;
        } else {
            ticksBefore_ += TimerTicksIn(now - startedAt_);
        }
    } else if (high) {
        start(now);
    } else if (gateStartsCounting()) {
        started_ = false;
    }
}

uint64_t IntervalTimerCounter2::ticksCounted(uint64_t now) const {
    const bool counting = gate_ || !gatePausesCounting();
    return ticksBefore_ + (counting ? TimerTicksIn(now - startedAt_) : 0);
}

// Before its count begins the output is high, except in mode 0, where the
// command itself takes it low.
bool IntervalTimerCounter2::output(uint64_t now) const {
    if (!started_) return mode_ != CountingMode::InterruptOnTerminalCount;
    const uint64_t count = effectiveCount();
    const uint64_t ticks = ticksCounted(now);
    switch (mode_) {
        case CountingMode::InterruptOnTerminalCount:
        case CountingMode::HardwareOneShot: return ticks >= count;  // low until the count runs out
        case CountingMode::RateGenerator: return ticks % count != count - 1;  // low for the count's last tick
        case CountingMode::SquareWave: return ticks % count < (count + 1) / 2;  // high for the first half, rounded up
        case CountingMode::SoftwareStrobe:
        case CountingMode::HardwareStrobe: return ticks != count;  // low for one tick as the count runs out
    }
    return true;
}

uint8_t IntervalTimerCounter2::readData() {
    switch (access_) {
        case TimerAccess::LowOnly: return static_cast<uint8_t>(count_ & 0xFF);
        case TimerAccess::HighOnly: return static_cast<uint8_t>(count_ >> 8);
        default: break;
    }
    const bool high = highByteReadNext_;
    highByteReadNext_ = !highByteReadNext_;
    return static_cast<uint8_t>(high ? count_ >> 8 : count_ & 0xFF);
}

uint32_t IntervalTimerCounter2::effectiveCount() const {
    if (bcd_) {
        const uint32_t decimal = DecodeBcd(count_);
        return decimal == 0 ? 10000 : decimal;
    }
    return count_ == 0 ? 65536u : count_;
}

}  // namespace sim
