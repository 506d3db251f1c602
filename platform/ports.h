// Port numbers and bits of the interval timer and the speaker, named once.
#pragma once

#include <stdint.h>

namespace pc {

constexpr uint16_t TimerCounter2Port = 0x42;
constexpr uint16_t TimerCommandPort = 0x43;
constexpr uint16_t SystemControlPortB = 0x61;

// Counter 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t TimerCounter2SquareWave = 0xB6;

constexpr uint8_t Counter2GateBit = 0x01;
constexpr uint8_t SpeakerDataBit = 0x02;

constexpr uint32_t TimerInputClockHz = 1193182;

}  // namespace pc
