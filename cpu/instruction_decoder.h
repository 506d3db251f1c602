// The length and the kind of one instruction in the processor's real mode,
// and where its memory operands point: what the processor needs to know of
// a block of code without watching each instruction run (Zydis decodes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dos {

enum class InstructionKind : uint8_t {
    Plain,
    Port,                // in, out, ins, outs: the ports hook sees them
    Halt,                // hlt
    FarThroughRegister,  // a 386 refuses it; Unicorn 2.0.1 runs it wrongly
    DebugRegisterWrite,  // not run: Unicorn 2.0.1 crashes on the breakpoint it arms
    TimeStampRead,       // rdtsc: a 386 refuses it; Unicorn reads the host's counter
    // loope, loopne: Unicorn 2.0.1 (QEMU 5) leaves the flags' lazy state
    // stale where CX runs out, unless a hook is on the instruction
    FlagLoop,
};

// Registers by family (AL, AH, AX and EAX are one), as bits.
using RegisterFamilies = uint16_t;

struct DecodedInstruction {
    uint8_t length = 0;
    InstructionKind kind = InstructionKind::Plain;
    bool movesCs = false;       // a far jump, call or return, iret
    bool writesMemory = false;  // any store, a push or a call among them
    // The registers its memory operands' addresses are made of (the stack
    // and string ones too), and those it writes.
    RegisterFamilies addressing = 0;
    RegisterFamilies writes = 0;
    // A word or double word at a fixed offset that runs past FFFFh (see
    // WrappingOperand).
    bool wrapsData = false;
    // It reads or writes the stack at SS:SP (push, pop, call, ret, iret...).
    bool usesStack = false;
    // It writes SP otherwise than by an even step (mov sp, add sp with an
    // odd or unknown amount, lss, leave, an odd `ret n`): SP may turn odd,
    // where a word on the stack runs across FFFFh. If SP's new value is a
    // register's as the instruction finds it (mov sp, bp; leave), that
    // register's family.
    bool setsStackParity = false;
    RegisterFamilies stackFrom = 0;
    // The register it copies SP into (mov bp, sp), that family.
    RegisterFamilies stackTo = 0;
    // It sets SP before it uses the stack (leave).
    bool stackAfterSetting = false;
    // A 32-bit stack operation, or a far return: its double word, or its
    // frame, may run across FFFFh with SP even (a push with SP = 2, a far
    // return with SP = FFFEh).
    bool wideStack = false;
    // How far it may move SP: its stack operands' bytes and an add or sub
    // of an immediate (enter's frame), at most FFFFh.
    uint16_t stackReach = 0;
};

// The instruction at the start of `bytes`, nullopt if the bytes hold no
// instruction the decoder knows.
std::optional<DecodedInstruction> DecodeInstruction(std::span<const uint8_t> bytes);

// The registers a memory operand's address is made of.
struct AddressRegisters {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp;
    uint16_t es, cs, ss, ds, fs, gs;
};

// The linear ranges [first, first + bytes) the instruction at the start of
// `bytes` reads (reads) or writes (!reads), its operands taken from
// `registers`: its explicit operands and its implied stack and string ones.
struct MemoryRange {
    uint32_t first;
    uint32_t bytes;
    bool operator==(const MemoryRange&) const = default;
};
// The operand of the instruction at the start of `bytes` that an 8086
// reads or writes across the end of its segment: a word or double word at
// a fixed offset (no base or index register) from FFFDh to FFFFh, whose
// last bytes it takes from offset 0 of the same segment; or the stack's
// word, double word or frame at SS:SP that runs past FFFFh (a push with
// SP = 1, a pop with SP = FFFFh). `segmentBase` is linear, from `registers`.
struct WrappingOperand {
    uint32_t segmentBase;
    uint16_t offset;
    uint8_t bytes;
};
std::optional<WrappingOperand> WrappingOperandOf(std::span<const uint8_t> bytes, const AddressRegisters& registers);

std::vector<MemoryRange> MemoryAccesses(std::span<const uint8_t> bytes, const AddressRegisters& registers,
                                        bool reads);

}  // namespace dos
