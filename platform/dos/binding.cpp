// The platform calls on a real PC: each interrupt goes through a gate of
// its own, with the register block loaded before it and stored back after
// it; the ports are the instructions themselves.
#include "platform/firmware.h"
#include "platform/pc.h"

// A PC's firmware promises its outputs and nothing more, while g++ takes
// every register an asm statement does not name (here EDI, EBP and ES) as
// kept, and the direction flag as clear (it may zero a register block with
// `rep stosb`, which writes through ES:DI in the direction the flag gives).
// So each vector has a gate that keeps EDI, EBP and ES around the
// firmware's call and clears the direction flag after it; the flags the
// firmware answers with (the carry) pass through. Near calls and returns:
// a .COM is one segment.
asm(".pushsection .text.pcInterruptGates, \"ax\"\n"
    ".macro pcInterruptGate name, vector\n"
    ".globl \\name\n"
    "\\name:\n\t"
    "pushl %edi\n\t"
    "pushl %ebp\n\t"
    "pushw %es\n\t"
    "int $\\vector\n"
    ".endm\n"
    "pcInterruptGate pcVideoGate, 0x10\n\t"
    "jmp pcInterruptGateEnd\n"
    "pcInterruptGate pcMemorySizeGate, 0x12\n\t"
    "jmp pcInterruptGateEnd\n"
    "pcInterruptGate pcSystemServicesGate, 0x15\n\t"
    "jmp pcInterruptGateEnd\n"
    "pcInterruptGate pcDosGate, 0x21\n"
    ".purgem pcInterruptGate\n"
    "pcInterruptGateEnd:\n\t"
    "popw %es\n\t"
    "popl %ebp\n\t"
    "popl %edi\n\t"
    "cld\n\t"
    "retw\n"
    ".popsection");

extern "C" {
void pcVideoGate();
void pcMemorySizeGate();
void pcSystemServicesGate();
void pcDosGate();
}

namespace pc {

namespace {

// The gate with the whole register block in and out, so that what the
// firmware is handed is the block as the caller filled it. ESI is left to
// the firmware: the program's code takes it as changed by any call anyway.
template <void (*Gate)()>
void Interrupt(Registers& regs) {
    asm volatile("callw %P4"
                 : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 : "i"(Gate)
                 : "esi");
}

}  // namespace

void videoInterrupt(Registers& regs) { Interrupt<pcVideoGate>(regs); }
void memorySizeInterrupt(Registers& regs) { Interrupt<pcMemorySizeGate>(regs); }
void dosInterrupt(Registers& regs) { Interrupt<pcDosGate>(regs); }

// The wait (function 86h) also answers with the carry flag.
bool systemInterrupt(Registers& regs) {
    bool carry;
    asm volatile("callw %P5"
                 : "=@ccc"(carry), "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx)
                 : "i"(pcSystemServicesGate)
                 : "esi");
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
