// The command byte, the count loading, the latch and the gate of a timer
// counter, and its output and running count computed from when its count
// began.
#include "platform/sim/devices/interval_timer.h"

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

uint16_t EncodeBcd(uint32_t value) {
    uint16_t count = 0;
    for (int shift = 0; shift <= 12; shift += 4, value /= 10) count = static_cast<uint16_t>(count | (value % 10) << shift);
    return count;
}

}  // namespace

// Whole seconds and the rest apart, so that no product overflows.
uint64_t TimerTicksIn(uint64_t microseconds) {
    const uint64_t seconds = microseconds / MicrosecondsPerSecond;
    const uint64_t rest = microseconds % MicrosecondsPerSecond;
    return seconds * pc::TimerInputClockHz + rest * pc::TimerInputClockHz / MicrosecondsPerSecond;
}

uint64_t MicrosecondsOfTicks(uint64_t ticks) {
    const auto scaled = static_cast<unsigned __int128>(ticks) * MicrosecondsPerSecond;
    return static_cast<uint64_t>((scaled + pc::TimerInputClockHz - 1) / pc::TimerInputClockHz);
}

void TimerCounter::writeCommand(uint8_t command, uint64_t now) {
    if (pc::TimerCounterOf(command) != number_) return;
    const TimerAccess access = pc::TimerAccessOf(command);
    if (access == TimerAccess::Latch) {  // a latch changes no setting
        if (!latched_) latchedCount_ = runningCount(now);
        latched_ = true;
        return;
    }
    latched_ = false;
    access_ = access;
    mode_ = pc::CountingModeOf(command);
    bcd_ = pc::TimerBcdOf(command);
    loaded_ = false;  // a new command stops the counter until its count arrives
    started_ = false;
    highBytePending_ = false;
    highByteReadNext_ = false;
}

void TimerCounter::writeData(uint8_t value, uint64_t now) {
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
void TimerCounter::countLoaded(uint64_t now) {
    loaded_ = true;
    started_ = false;
    ticksBefore_ = 0;
    if (gatePausesCounting() || (gateStartsCounting() && gate_)) start(now);
}

void TimerCounter::start(uint64_t now) {
    started_ = true;
    startedAt_ = now;
}

// Modes 0 and 4 count while the gate is high and hold while it is low.
bool TimerCounter::gatePausesCounting() const {
    return mode_ == CountingMode::InterruptOnTerminalCount || mode_ == CountingMode::SoftwareStrobe;
}

// Modes 2 and 3 start again at each rise of the gate and stop, with the
// output high, while it is low. (Modes 1 and 5 are started by a rise too,
// and then count whatever the gate does.)
bool TimerCounter::gateStartsCounting() const {
    return mode_ == CountingMode::RateGenerator || mode_ == CountingMode::SquareWave;
}

void TimerCounter::setGate(bool high, uint64_t now) {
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

uint64_t TimerCounter::ticksCounted(uint64_t now) const {
    return ticksBefore_ + (counting() ? TimerTicksIn(now - startedAt_) : 0);
}

// Before its count begins the output is high, except in mode 0, where the
// command itself takes it low.
bool TimerCounter::output(uint64_t now) const {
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

uint8_t TimerCounter::readData(uint64_t now) {
    const uint16_t value = latched_ ? latchedCount_ : runningCount(now);
    const bool lastByte = access_ != TimerAccess::LowThenHigh || highByteReadNext_;
    const uint8_t byte = readByte(value);
    if (lastByte) latched_ = false;
    return byte;
}

uint8_t TimerCounter::readByte(uint16_t value) {
    switch (access_) {
        case TimerAccess::LowOnly: return static_cast<uint8_t>(value & 0xFF);
        case TimerAccess::HighOnly: return static_cast<uint8_t>(value >> 8);
        default: break;
    }
    const bool high = highByteReadNext_;
    highByteReadNext_ = !highByteReadNext_;
    return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
}

// Modes 0, 1, 4 and 5 count down once and on through 0 (0 is 65536 or, in
// BCD, 10000); mode 2 reloads at 1; mode 3 counts down by two a tick, twice
// a period (an odd count takes one more tick high than low, and starts each
// half one lower, as the 8254 does).
uint32_t TimerCounter::countAfter(uint64_t ticks) const {
    const uint64_t count = effectiveCount();
    switch (mode_) {
        case CountingMode::RateGenerator: return static_cast<uint32_t>(count - ticks % count);
        case CountingMode::SquareWave: {
            const uint64_t highTicks = (count + 1) / 2;
            const uint64_t inPeriod = ticks % count;
            const bool high = inPeriod < highTicks;
            const uint64_t inHalf = high ? inPeriod : inPeriod - highTicks;
            if (inHalf == 0) return static_cast<uint32_t>(count);
            const uint64_t first = (count & 1) == 0 ? count : high ? count - 1 : count - 3;
            return static_cast<uint32_t>(first - 2 * (inHalf - ((count & 1) == 0 ? 0 : 1)));
        }
        default: {
            const uint64_t modulus = bcd_ ? 10000 : 65536;
            return static_cast<uint32_t>((count + modulus - ticks % modulus) % modulus);
        }
    }
}

uint16_t TimerCounter::runningCount(uint64_t now) const {
    if (!loaded_ || !started_) return count_;
    const uint32_t value = countAfter(ticksCounted(now));
    return bcd_ ? EncodeBcd(value % 10000) : static_cast<uint16_t>(value);
}

bool TimerCounter::counting() const { return gate_ || !gatePausesCounting(); }

std::optional<uint64_t> TimerCounter::nextRise(uint64_t after) const {
    if (!loaded_ || !started_ || !counting()) return std::nullopt;
    const uint64_t count = effectiveCount();
    const uint64_t ticks = ticksCounted(after);
    uint64_t riseTick = 0;  // in ticks counted
    switch (mode_) {
        case CountingMode::RateGenerator:
        case CountingMode::SquareWave: riseTick = (ticks / count + 1) * count; break;
        case CountingMode::InterruptOnTerminalCount:
            if (ticks >= count) return std::nullopt;
            riseTick = count;
            break;
        case CountingMode::SoftwareStrobe:
            if (ticks > count) return std::nullopt;
            riseTick = count + 1;
            break;
        default: return std::nullopt;  // triggered by a gate, which counters 0 and 1 do not have
    }
    return startedAt_ + MicrosecondsOfTicks(riseTick - ticksBefore_);
}

uint32_t TimerCounter::effectiveCount() const {
    if (bcd_) {
        const uint32_t decimal = DecodeBcd(count_);
        return decimal == 0 ? 10000 : decimal;
    }
    return count_ == 0 ? 65536u : count_;
}

uint64_t TimerCounter::risesBetween(uint64_t after, uint64_t upTo) const {
    if (!loaded_ || !started_ || !counting() || upTo <= after) return 0;
    const uint64_t count = effectiveCount();
    const uint64_t before = ticksCounted(after), by = ticksCounted(upTo);
    switch (mode_) {
        case CountingMode::RateGenerator:
        case CountingMode::SquareWave: return by / count - before / count;
        case CountingMode::InterruptOnTerminalCount: return before < count && by >= count ? 1 : 0;
        case CountingMode::SoftwareStrobe: return before <= count && by > count ? 1 : 0;
        default: return 0;
    }
}

IntervalTimer::IntervalTimer() {
    for (TimerCounter& counter : counters_) counter.setGate(true, 0);
}

void IntervalTimer::writeCommand(uint8_t command, uint64_t now) {
    for (TimerCounter& counter : counters_) counter.writeCommand(command, now);
}

void IntervalTimer::writeData(uint16_t port, uint8_t value, uint64_t now) { counterAt(port).writeData(value, now); }

uint8_t IntervalTimer::readData(uint16_t port, uint64_t now) { return counterAt(port).readData(now); }

}  // namespace sim
