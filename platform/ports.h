// Port numbers and bits of the interval timer and the speaker, and the
// fields of the timer's command byte, named once.
#pragma once

#include <stdint.h>

namespace pc {

constexpr uint16_t TimerCounter0Port = 0x40;
constexpr uint16_t TimerCounter1Port = 0x41;
constexpr uint16_t TimerCounter2Port = 0x42;
constexpr uint16_t TimerCommandPort = 0x43;
constexpr uint16_t SystemControlPortB = 0x61;

constexpr uint32_t TimerInputClockHz = 1193182;

// The timer's command byte: counter in bits 7-6, access in bits 5-4,
// counting mode in bits 3-1, BCD in bit 0.
constexpr uint8_t TimerCounterShift = 6;
constexpr uint8_t TimerAccessShift = 4;
constexpr uint8_t TimerModeShift = 1;
constexpr uint8_t TimerBcdBit = 0x01;

constexpr uint8_t TimerCounter0 = 0;
constexpr uint8_t TimerCounter1 = 1;
constexpr uint8_t TimerCounter2 = 2;

// How the data port takes a count; Latch freezes the count for reading
// instead of setting anything.
enum class TimerAccess : uint8_t { Latch = 0, LowOnly = 1, HighOnly = 2, LowThenHigh = 3 };

// The counter's six ways of counting. The command's mode field has eight
// values: 6 and 7 are modes 2 and 3 again (CountingModeOf folds them).
enum class CountingMode : uint8_t {
    InterruptOnTerminalCount = 0,
    HardwareOneShot = 1,
    RateGenerator = 2,
    SquareWave = 3,
    SoftwareStrobe = 4,
    HardwareStrobe = 5,
};

constexpr uint8_t TimerCommand(uint8_t counter, TimerAccess access, CountingMode mode, bool bcd) {
    return static_cast<uint8_t>(counter << TimerCounterShift | static_cast<uint8_t>(access) << TimerAccessShift |
                                static_cast<uint8_t>(mode) << TimerModeShift | (bcd ? TimerBcdBit : 0));
}

constexpr uint8_t TimerCounterOf(uint8_t command) { return static_cast<uint8_t>(command >> TimerCounterShift); }
constexpr TimerAccess TimerAccessOf(uint8_t command) {
    return static_cast<TimerAccess>((command >> TimerAccessShift) & 3);
}
constexpr CountingMode CountingModeOf(uint8_t command) {
    const uint8_t field = (command >> TimerModeShift) & 7;
    return static_cast<CountingMode>(field >= 6 ? field - 4 : field);
}
constexpr bool TimerBcdOf(uint8_t command) { return (command & TimerBcdBit) != 0; }

// Counter 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t TimerCounter2SquareWave =
    TimerCommand(TimerCounter2, TimerAccess::LowThenHigh, CountingMode::SquareWave, false);
static_assert(TimerCounter2SquareWave == 0xB6);

// Port 61h, as an AT has it: bits 0-3 are written and read back; bits 4-7
// report the hardware and ignore writes.
constexpr uint8_t Counter2GateBit = 0x01;
constexpr uint8_t SpeakerDataBit = 0x02;
constexpr uint8_t SystemControlWrittenBits = 0x0F;
constexpr uint8_t RefreshToggleBit = 0x10;
constexpr uint8_t Counter2OutputBit = 0x20;

// The refresh toggle changes at each refresh request, which counter 1 of
// the timer makes every 18 ticks of its input clock as the firmware programs
// it: every 15.0855 us.
constexpr uint32_t RefreshRequestTicks = 18;

}  // namespace pc
