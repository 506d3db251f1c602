// The platform calls on a real PC: each is the instruction itself, with the
// register block loaded before it and stored back after it. A PC's firmware
// promises its outputs and nothing more, so ESI, EDI and EBP are given up to
// it too.
#include "platform/firmware.h"
#include "platform/pc.h"

namespace pc {

namespace {

// Interrupt Number with the whole register block in and out, so that what
// the firmware is handed is the block as the caller filled it.
template <uint8_t Number>
void Interrupt(Registers& regs) {
    asm volatile("int %4"
                 : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 : "i"(Number)
                 : "esi", "edi", "ebp");
}

}  // namespace

void videoInterrupt(Registers& regs) { Interrupt<VideoInterruptNumber>(regs); }
void memorySizeInterrupt(Registers& regs) { Interrupt<MemorySizeInterruptNumber>(regs); }
void dosInterrupt(Registers& regs) { Interrupt<DosInterruptNumber>(regs); }

// The wait (function 86h) also answers with the carry flag.
bool systemInterrupt(Registers& regs) {
    bool carry;
    asm volatile("int %5"
                 : "=@ccc"(carry), "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 : "i"(SystemServicesInterruptNumber)
                 : "esi", "edi", "ebp");
    return carry;
}

uint8_t inPort(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void outPort(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

// A count-down loop of 2801 passes, about 10 ms on the first PCs (4.77 MHz
// 8088) and far less on anything later: the wait of last resort. It is
// inline assembly, so the optimizer cannot see that it does nothing.
constexpr uint16_t PassesPerDelayUnit = 2801;

void countDownUnit() { asm volatile("mov %0, %%cx\n0: loop 0b" : : "i"(PassesPerDelayUnit) : "cx"); }

}  // namespace pc
