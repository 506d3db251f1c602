// Function numbers of the firmware and DOS services the system calls.
#pragma once

#include <stdint.h>

namespace pc {

constexpr uint8_t VideoInterruptNumber = 0x10;
constexpr uint8_t MemorySizeInterruptNumber = 0x12;
constexpr uint8_t SystemServicesInterruptNumber = 0x15;
constexpr uint8_t DosInterruptNumber = 0x21;

constexpr uint8_t VideoSetMode = 0x00;
constexpr uint8_t VideoReadCursor = 0x03;
constexpr uint8_t VideoWritePixel = 0x0C;
constexpr uint8_t VideoReadPixel = 0x0D;
constexpr uint8_t VideoGetState = 0x0F;

// Interrupt 15h: wait CX:DX microseconds; carry set when refused.
constexpr uint8_t SystemWait = 0x86;

constexpr uint8_t DosCharacterOutput = 0x02;

}  // namespace pc
