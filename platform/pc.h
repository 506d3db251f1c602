// The PC as the machine services see it: firmware interrupts with their
// registers, I/O ports and a delay in units of 10 ms. Which PC answers is chosen at
// link time (the real one under DOS, or the simulated one on the host).
#pragma once

#include <stdint.h>

namespace pc {

// The general registers with their 8-bit halves, as the firmware takes them.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;

    constexpr uint8_t al() const { return low(ax); }
    constexpr uint8_t ah() const { return high(ax); }
    constexpr uint8_t bl() const { return low(bx); }
    constexpr uint8_t bh() const { return high(bx); }
    constexpr uint8_t cl() const { return low(cx); }
    constexpr uint8_t ch() const { return high(cx); }
    constexpr uint8_t dl() const { return low(dx); }
    constexpr uint8_t dh() const { return high(dx); }

    constexpr void setAl(uint8_t value) { setLow(ax, value); }
    constexpr void setAh(uint8_t value) { setHigh(ax, value); }
    constexpr void setBl(uint8_t value) { setLow(bx, value); }
    constexpr void setBh(uint8_t value) { setHigh(bx, value); }
    constexpr void setCl(uint8_t value) { setLow(cx, value); }
    constexpr void setCh(uint8_t value) { setHigh(cx, value); }
    constexpr void setDl(uint8_t value) { setLow(dx, value); }
    constexpr void setDh(uint8_t value) { setHigh(dx, value); }

private:
    static constexpr uint8_t low(uint16_t word) { return static_cast<uint8_t>(word & 0xFFu); }
    static constexpr uint8_t high(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
    static constexpr void setLow(uint16_t& word, uint8_t value) {
        word = static_cast<uint16_t>((word & 0xFF00u) | value);
    }
    static constexpr void setHigh(uint16_t& word, uint8_t value) {
        word = static_cast<uint16_t>((word & 0x00FFu) | (value << 8));
    }
};

// Firmware and operating-system interrupts: registers in, registers out.
void videoInterrupt(Registers& regs);       // int 10h
void memorySizeInterrupt(Registers& regs);  // int 12h
void dosInterrupt(Registers& regs);         // int 21h (function 02h: character output)
// int 15h; returns the carry flag, which the firmware sets when it refuses.
bool systemInterrupt(Registers& regs);

uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);

constexpr uint32_t MicrosecondsPerDelayUnit = 10000;
// The real-time clock's periodic interrupt, which times the firmware's wait,
// and what the AT's firmware counts off the wait at each of its ticks.
constexpr uint32_t ClockTicksPerSecond = 1024;
constexpr uint32_t AtMicrosecondsPerTick = 976;

// Waits units delay units and returns after them all. Common to every PC:
// the firmware's wait (int 15h function 86h), falling back to countDownUnit
// where the firmware refuses it.
void delay(uint16_t units);
// One pass of the count-down loop that every PC can run: 2801 passes of
// `loop`, 10 ms only on the first PCs.
void countDownUnit();

}  // namespace pc
