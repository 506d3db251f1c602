/*
 * Works out what raised an interrupt from its number, the bytes of the instruction that ran last
 * and whether IP has moved, and puts exceptions into words for messages. The instruction tests
 * first skip prefixes through OpcodeAt, then compare the opcode and, where needed, the byte after
 * it. They check the span's length before reading, so an empty or cut-off instruction gives false,
 * or Processor from SourceOf. No state is kept between calls.
 */
#include "cpu/processor_exception.h"

#include <array>

namespace dos {

namespace {

constexpr uint8_t IntOpcode = 0xCD;
constexpr uint8_t Int3Opcode = 0xCC;
constexpr uint8_t IntoOpcode = 0xCE;
constexpr uint8_t Int1Opcode = 0xF1;
constexpr uint8_t DebugVector = 1, BreakpointVector = 3, OverflowVector = 4;

bool IsPrefix(uint8_t byte) {
    switch (byte) {
        case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
        case 0x66: case 0x67:                                              // operand and address size
        case 0xF0: case 0xF2: case 0xF3:                                   // lock, repeats
            return true;
        default: return false;
    }
}

// Intel's names, by vector; an empty name has none here.
constexpr std::array<const char*, 22> ExceptionNames = {
    "divide error", "debug exception", "non-maskable interrupt", "breakpoint", "overflow",
    "bound range exceeded", "invalid opcode", "device not available", "double fault",
    "coprocessor segment overrun", "invalid TSS", "segment not present", "stack fault",
    "general protection fault", "page fault", "", "x87 floating-point error", "alignment check",
    "machine check", "SIMD floating-point exception", "virtualization exception",
    "control protection exception",
};

// Index of the first byte that is no prefix, however many come before it: 66 F3 0F 31 gives 2. A
// span that is empty or all prefixes gives its own size, so callers must compare the result with
// the size before indexing.
std::size_t OpcodeAt(std::span<const uint8_t> instruction) {
    std::size_t opcode = 0;
    while (opcode < instruction.size() && IsPrefix(instruction[opcode])) ++opcode;
    return opcode;
}

}  // namespace

InterruptSource SourceOf(uint8_t vector, std::span<const uint8_t> instruction, bool ipMovedPast) {
    // Must come before the bytes are looked at: a general protection fault raised by CD 0D itself
    // has the same number as int 0Dh, and only the unmoved IP tells them apart.
    if (!ipMovedPast) return InterruptSource::Processor;
    const std::size_t opcode = OpcodeAt(instruction);
    if (opcode >= instruction.size()) return InterruptSource::Processor;
    const uint8_t byte = instruction[opcode];
    // The operand has to match too: CD 21 with vector 21h is int N, with vector 0Dh it is not. CD
    // 03 counts as int N, not as Int3.
    if (byte == IntOpcode && opcode + 1 < instruction.size() && instruction[opcode + 1] == vector) {
        return InterruptSource::IntN;
    }
    if (byte == Int3Opcode && vector == BreakpointVector) return InterruptSource::Int3;
    if (byte == IntoOpcode && vector == OverflowVector) return InterruptSource::Into;
    if (byte == Int1Opcode && vector == DebugVector) return InterruptSource::Int1;
    return InterruptSource::Processor;
}

bool IsFarTransferThroughRegister(std::span<const uint8_t> instruction) {
    constexpr uint8_t Group5Opcode = 0xFF;
    constexpr uint8_t FarCall = 3, FarJump = 5;
    const std::size_t opcode = OpcodeAt(instruction);
    if (opcode + 1 >= instruction.size() || instruction[opcode] != Group5Opcode) return false;
    const uint8_t modrm = instruction[opcode + 1];
    // Bits 7-6 of ModRM are 3 for a register operand, bits 5-3 pick the operation. FF D8 gives 3
    // and 3, a far call through a register; FF 18 gives 0 and 3, a far call through memory, which
    // is valid.
    const int operation = (modrm >> 3) & 7;
    return (modrm >> 6) == 3 && (operation == FarCall || operation == FarJump);
}

bool IsTimeStampRead(std::span<const uint8_t> instruction) {
    constexpr uint8_t TwoByteEscape = 0x0F, ReadTimeStampCounter = 0x31;
    const std::size_t opcode = OpcodeAt(instruction);
    return opcode + 1 < instruction.size() && instruction[opcode] == TwoByteEscape &&
           instruction[opcode + 1] == ReadTimeStampCounter;
}

bool HoldsOffInterrupts(std::span<const uint8_t> instruction) {
    constexpr uint8_t Sti = 0xFB, PopSs = 0x17, MoveToSegment = 0x8E, Ss = 2;
    const std::size_t opcode = OpcodeAt(instruction);
    if (opcode >= instruction.size()) return false;
    if (instruction[opcode] == Sti || instruction[opcode] == PopSs) return true;
    // Bits 5-3 name the segment register loaded: 8E D0 (mov ss, ax) gives 2, 8E D8 (mov ds, ax)
    // gives 3.
    return instruction[opcode] == MoveToSegment && opcode + 1 < instruction.size() &&
           ((instruction[opcode + 1] >> 3) & 7) == Ss;
}

bool IsDebugRegisterWrite(std::span<const uint8_t> instruction) {
    constexpr uint8_t TwoByteEscape = 0x0F, MoveToDebugRegister = 0x23;
    const std::size_t opcode = OpcodeAt(instruction);
    return opcode + 1 < instruction.size() && instruction[opcode] == TwoByteEscape &&
           instruction[opcode + 1] == MoveToDebugRegister;
}

std::string OneByteInterruptName(InterruptSource source) {
    switch (source) {
        case InterruptSource::Int3: return "int3 (the breakpoint instruction, interrupt 03h)";
        case InterruptSource::Into: return "into (interrupt 04h on overflow)";
        case InterruptSource::Int1: return "int1 (interrupt 01h)";
        default: return "";
    }
}

std::string ExceptionName(uint8_t vector) {
    const std::string number = std::to_string(vector);
    // The size test guards the table lookup: 22 lies past the last entry, 15 has an empty name,
    // and both fall back to the number.
    if (vector >= ExceptionNames.size() || *ExceptionNames[vector] == '\0') return "processor exception " + number;
    return std::string(ExceptionNames[vector]) + " (exception " + number + ")";
}

bool LeavesIpOnTheInstruction(uint8_t vector) {
    switch (vector) {
        // Breakpoint and overflow (3 and 4) are traps that leave IP past the instruction, so they
        // give false.
        case 0: case 5: case 6: case 7: case 10: case 11: case 12: case 13: case 16: case 17: case 19:
            return true;
        default: return false;
    }
}

}  // namespace dos
