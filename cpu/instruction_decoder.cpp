/*
 * Reads one real-mode instruction at a time with Zydis and tells what it does to memory, registers
 * and the stack. DecodeInstruction works from the bytes alone, so it gives what holds whatever the
 * registers are: the kind, the registers that form addresses or are written, and how SP may move.
 * WrappingOperandOf and MemoryAccesses also take register values and turn operands into linear
 * addresses through RangeOf. Each of the three decodes afresh with DecodeWithOperands, and they
 * share nothing but one decoder, built at its first use.
 */
#include "cpu/instruction_decoder.h"

#include <Zydis/Zydis.h>

#include <algorithm>

#include "cpu/processor_exception.h"

namespace dos {

namespace {

// Operands and addresses are 16 bits wide unless a 66h or 67h prefix widens them, which is why the
// code below asks each instruction for its operand_width and address_width.
constexpr ZydisMachineMode Mode = ZYDIS_MACHINE_MODE_REAL_16;

const ZydisDecoder& Decoder() {
    // Built on the first call and kept to the program's end, so the reference handed out stays
    // valid.
    static const ZydisDecoder decoder = [] {
        ZydisDecoder made;
        ZydisDecoderInit(&made, Mode, ZYDIS_STACK_WIDTH_16);
        return made;
    }();
    return decoder;
}

// Far transfers and iret come out as Plain here; DecodeInstruction reports them apart, through
// movesCs. The plain loop instruction is Plain too, since it does not test the zero flag as loope
// and loopne do.
InstructionKind KindOf(ZydisMnemonic mnemonic) {
    switch (mnemonic) {
        case ZYDIS_MNEMONIC_IN: case ZYDIS_MNEMONIC_OUT:
        case ZYDIS_MNEMONIC_INSB: case ZYDIS_MNEMONIC_INSW: case ZYDIS_MNEMONIC_INSD:
        case ZYDIS_MNEMONIC_OUTSB: case ZYDIS_MNEMONIC_OUTSW: case ZYDIS_MNEMONIC_OUTSD:
            return InstructionKind::Port;
        case ZYDIS_MNEMONIC_HLT: return InstructionKind::Halt;
        case ZYDIS_MNEMONIC_LOOPE: case ZYDIS_MNEMONIC_LOOPNE: return InstructionKind::FlagLoop;
        default: return InstructionKind::Plain;
    }
}

// A base or index register's value, 16-bit ones their low half.
uint32_t ValueOf(ZydisRegister reg, const AddressRegisters& r) {
    switch (reg) {
        case ZYDIS_REGISTER_EAX: return r.eax;
        case ZYDIS_REGISTER_EBX: return r.ebx;
        case ZYDIS_REGISTER_ECX: return r.ecx;
        case ZYDIS_REGISTER_EDX: return r.edx;
        case ZYDIS_REGISTER_ESI: return r.esi;
        case ZYDIS_REGISTER_EDI: return r.edi;
        case ZYDIS_REGISTER_EBP: return r.ebp;
        case ZYDIS_REGISTER_ESP: return r.esp;
        case ZYDIS_REGISTER_AX: return r.eax & 0xFFFFu;
        case ZYDIS_REGISTER_BX: return r.ebx & 0xFFFFu;
        case ZYDIS_REGISTER_CX: return r.ecx & 0xFFFFu;
        case ZYDIS_REGISTER_DX: return r.edx & 0xFFFFu;
        case ZYDIS_REGISTER_SI: return r.esi & 0xFFFFu;
        case ZYDIS_REGISTER_DI: return r.edi & 0xFFFFu;
        case ZYDIS_REGISTER_BP: return r.ebp & 0xFFFFu;
        case ZYDIS_REGISTER_SP: return r.esp & 0xFFFFu;
        // ZYDIS_REGISTER_NONE ends here too and adds nothing to an address.
        default: return 0;
    }
}

uint32_t SegmentBase(ZydisRegister segment, const AddressRegisters& r) {
    switch (segment) {
        case ZYDIS_REGISTER_ES: return uint32_t{r.es} << 4;
        case ZYDIS_REGISTER_CS: return uint32_t{r.cs} << 4;
        case ZYDIS_REGISTER_SS: return uint32_t{r.ss} << 4;
        case ZYDIS_REGISTER_FS: return uint32_t{r.fs} << 4;
        case ZYDIS_REGISTER_GS: return uint32_t{r.gs} << 4;
        // DS stands in for any register not named above, ZYDIS_REGISTER_NONE among them.
        // AddFamilies makes the same choice for an operand without a segment, and the two must
        // agree.
        default: return uint32_t{r.ds} << 4;
    }
}

// One bit for all the parts of a register, because a write to BH changes an address formed from BX
// or EBX. Sets are joined with | and compared with &. Registers without a bit, such as IP, give 0
// and so drop out of a set.
RegisterFamilies FamilyOf(ZydisRegister reg) {
    switch (reg) {
        case ZYDIS_REGISTER_AL: case ZYDIS_REGISTER_AH: case ZYDIS_REGISTER_AX: case ZYDIS_REGISTER_EAX: return 1u << 0;
        case ZYDIS_REGISTER_CL: case ZYDIS_REGISTER_CH: case ZYDIS_REGISTER_CX: case ZYDIS_REGISTER_ECX: return 1u << 1;
        case ZYDIS_REGISTER_DL: case ZYDIS_REGISTER_DH: case ZYDIS_REGISTER_DX: case ZYDIS_REGISTER_EDX: return 1u << 2;
        case ZYDIS_REGISTER_BL: case ZYDIS_REGISTER_BH: case ZYDIS_REGISTER_BX: case ZYDIS_REGISTER_EBX: return 1u << 3;
        case ZYDIS_REGISTER_SP: case ZYDIS_REGISTER_ESP: return 1u << 4;
        case ZYDIS_REGISTER_BP: case ZYDIS_REGISTER_EBP: return 1u << 5;
        case ZYDIS_REGISTER_SI: case ZYDIS_REGISTER_ESI: return 1u << 6;
        case ZYDIS_REGISTER_DI: case ZYDIS_REGISTER_EDI: return 1u << 7;
        case ZYDIS_REGISTER_ES: return 1u << 8;
        case ZYDIS_REGISTER_CS: return 1u << 9;
        case ZYDIS_REGISTER_SS: return 1u << 10;
        case ZYDIS_REGISTER_DS: return 1u << 11;
        case ZYDIS_REGISTER_FS: return 1u << 12;
        case ZYDIS_REGISTER_GS: return 1u << 13;
        default: return 0;
    }
}

// The flags decide some addresses too (the direction of a string
// instruction, a register set from a condition).
constexpr RegisterFamilies FlagsFamily = 1u << 14;

// Goes through the hidden operands as well, so a push counts SS and SP though its text names
// neither. For mov ax,[bx+si] the addressing set is BX, SI and DS, 8h + 40h + 800h = 848h, and the
// written set is AX, 1h.
void AddFamilies(const ZydisDecodedInstruction& instruction, std::span<const ZydisDecodedOperand> operands,
                 DecodedInstruction& decoded) {
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        // The memory type leaves out lea, whose operand is an address it computes without reading
        // or writing there.
        if (operand.type == ZYDIS_OPERAND_TYPE_MEMORY && operand.mem.type == ZYDIS_MEMOP_TYPE_MEM) {
            decoded.addressing |= FamilyOf(operand.mem.base) | FamilyOf(operand.mem.index) |
                                  FamilyOf(operand.mem.segment == ZYDIS_REGISTER_NONE ? ZYDIS_REGISTER_DS
                                                                                      : operand.mem.segment);
            // With a repeat prefix, the addresses after the first depend on the direction flag.
            if (instruction.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE | ZYDIS_ATTRIB_HAS_REPNE)) {
                decoded.addressing |= FlagsFamily;
            }
        }
        // The mask takes in conditional writes, so a register that is only written when a
        // condition holds counts as written.
        if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE)) {
            decoded.writes |= operand.reg.value == ZYDIS_REGISTER_FLAGS || operand.reg.value == ZYDIS_REGISTER_EFLAGS
                                  ? FlagsFamily
                                  : FamilyOf(operand.reg.value);
        }
    }
    // String instructions step SI and DI by the direction flag.
    if (instruction.meta.category == ZYDIS_CATEGORY_STRINGOP) decoded.addressing |= FlagsFamily;
    // cpu_flags can be null. A flag left undefined counts as written, as its old value cannot be
    // relied on afterwards; set_0 and set_1 catch instructions like cld and std, which only clear
    // or set one.
    if (instruction.cpu_flags && (instruction.cpu_flags->modified | instruction.cpu_flags->set_0 |
                                   instruction.cpu_flags->set_1 | instruction.cpu_flags->undefined)) {
        decoded.writes |= FlagsFamily;
    }
}

bool IsStackPointer(ZydisRegister reg) { return reg == ZYDIS_REGISTER_SP || reg == ZYDIS_REGISTER_ESP; }

// The offset wraps at the address size, as real mode forms it.
MemoryRange RangeOf(const ZydisDecodedInstruction& instruction, const ZydisDecodedOperand& operand,
                    const AddressRegisters& registers) {
    const ZydisDecodedOperandMem& memory = operand.mem;
    // A negative displacement becomes a huge unsigned number, and the mask below brings the sum
    // back: [bx-2] with BX at 1 gives FFFFh.
    uint64_t offset = static_cast<uint64_t>(memory.disp.value);
    if (memory.base != ZYDIS_REGISTER_NONE) offset += ValueOf(memory.base, registers);
    if (memory.index != ZYDIS_REGISTER_NONE) offset += uint64_t{ValueOf(memory.index, registers)} * memory.scale;
    // iret takes IP, CS and the flags, three words (double words with 66h),
    // whatever size Zydis gives its stack operand.
    const bool iret = instruction.mnemonic == ZYDIS_MNEMONIC_IRET || instruction.mnemonic == ZYDIS_MNEMONIC_IRETD;
    // An iret takes 3 * 16 / 8 = 6 bytes, or 12 with 66h. An operand of no stated size counts as
    // one byte, so that its range still holds the address it starts at.
    const uint32_t bytes = iret ? 3u * instruction.operand_width / 8 : operand.size == 0 ? 1 : operand.size / 8;
    // A push writes below the stack pointer that Zydis names.
    const bool push = IsStackPointer(memory.base) && operand.visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN &&
                      (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0;
    // The hidden operand tells a push from a plain store through [esp]. With SP at 0 a word push
    // lands at FFFEh once masked.
    if (push) offset -= bytes;
    const uint64_t mask = instruction.address_width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    // The mask applies to the offset and not to the sum: FFFFh:0010h gives 100000h, above the
    // first megabyte. The length is not cut at the segment's end, and StackPastTheEnd relies on
    // that to notice a crossing.
    return {static_cast<uint32_t>(SegmentBase(memory.segment, registers) + (offset & mask)), bytes};
}

// The explicit operand at a fixed offset whose bytes run past FFFFh, if any.
const ZydisDecodedOperand* FixedOffsetPastTheEnd(const ZydisDecodedInstruction& instruction,
                                                 std::span<const ZydisDecodedOperand> operands) {
    // An offset without base or index stands in the instruction itself, so DecodeInstruction can
    // ask this with no register values. Only 16-bit offsets are looked at.
    if (instruction.address_width != 16) return nullptr;
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        if (operand.type != ZYDIS_OPERAND_TYPE_MEMORY || operand.mem.type != ZYDIS_MEMOP_TYPE_MEM ||
            operand.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT || operand.mem.base != ZYDIS_REGISTER_NONE ||
            operand.mem.index != ZYDIS_REGISTER_NONE) {
            continue;
        }
        const uint32_t offset = static_cast<uint32_t>(operand.mem.disp.value) & 0xFFFFu;
        // A word at FFFEh ends exactly at 10000h and fits; one at FFFFh reaches 10001h and does
        // not.
        if (offset + operand.size / 8 > 0x10000u) return &operand;
    }
    return nullptr;
}

// Hidden operands count too, so a push or a call writes memory by this test.
bool WritesMemory(const ZydisDecodedInstruction& instruction, std::span<const ZydisDecodedOperand> operands) {
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        if (operand.type == ZYDIS_OPERAND_TYPE_MEMORY && operand.mem.type == ZYDIS_MEMOP_TYPE_MEM &&
            (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0) {
            return true;
        }
    }
    return false;
}

// The stack's operand at SS:SP that a push, pop, call, return or iret
// reads or writes: Zydis names it hidden, based on SP (leave's on BP, the
// SP it sets).
bool IsStackOperand(const ZydisDecodedInstruction& instruction, const ZydisDecodedOperand& operand) {
    // An explicit operand is the instruction's data even when it is based on ESP, as in mov
    // eax,[esp+4].
    if (operand.type != ZYDIS_OPERAND_TYPE_MEMORY || operand.mem.type != ZYDIS_MEMOP_TYPE_MEM ||
        operand.visibility != ZYDIS_OPERAND_VISIBILITY_HIDDEN) {
        return false;
    }
    return IsStackPointer(operand.mem.base) ||
           (instruction.mnemonic == ZYDIS_MNEMONIC_LEAVE &&
            (operand.mem.base == ZYDIS_REGISTER_BP || operand.mem.base == ZYDIS_REGISTER_EBP));
}

const ZydisDecodedOperand* ExplicitImmediate(const ZydisDecodedInstruction& instruction,
                                             std::span<const ZydisDecodedOperand> operands) {
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        if (operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && operand.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT) {
            return &operand;
        }
    }
    return nullptr;
}

// No immediate counts as even: a bare ret releases nothing beyond what it pops.
bool OddImmediate(const ZydisDecodedOperand* immediate) {
    return immediate != nullptr && (immediate->imm.value.u & 1u) != 0;
}

// Whether it uses the stack, and whether it may leave SP of another parity
// than it found (see DecodedInstruction).
void AddStackEffects(const ZydisDecodedInstruction& instruction, std::span<const ZydisDecodedOperand> operands,
                     DecodedInstruction& decoded) {
    // Zydis puts the hidden operands last, so this leading part holds those the instruction's text
    // shows.
    const auto explicitOperands = operands.first(instruction.operand_count_visible);
    // Unicorn hands `int n` to its hook, which writes the frame itself,
    // wrapping (cpu/interrupt_frames.h).
    switch (instruction.mnemonic) {
        case ZYDIS_MNEMONIC_INT: case ZYDIS_MNEMONIC_INT1: case ZYDIS_MNEMONIC_INT3: case ZYDIS_MNEMONIC_INTO:
            return;
        default: break;
    }
    // The bytes that the stack operands cover together, 2 for a word push. The cases below add to
    // it what the instruction moves SP by besides.
    uint32_t reach = 0;
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        if (!IsStackOperand(instruction, operand)) continue;
        decoded.usesStack = true;
        reach += operand.size / 8;
    }
    // With SP even, a word cannot cross the segment's end, but a double word at FFFEh does, so
    // even parity does not rule out a crossing for these.
    decoded.wideStack = decoded.usesStack && instruction.operand_width == 32;
    // Each call starts again from the operands' own bytes, so a later call replaces the earlier
    // figure instead of adding to it. The sum is held at FFFFh to fit its 16 bits.
    const auto reachWith = [&](uint32_t more) { decoded.stackReach = static_cast<uint16_t>(std::min(reach + more, 0xFFFFu)); };
    reachWith(0);
    switch (instruction.mnemonic) {
        case ZYDIS_MNEMONIC_LEAVE:
            // leave copies BP to SP and only then pops the saved BP. The parity therefore comes
            // from BP, and the stack is read at the new SP, not at the one the instruction found.
            decoded.setsStackParity = true;
            decoded.stackFrom = FamilyOf(ZYDIS_REGISTER_BP);
            decoded.stackAfterSetting = true;
            return;
        case ZYDIS_MNEMONIC_ENTER:
            // The frame's size is taken off SP, so an odd one changes the parity. Should Zydis
            // give no operand, the reach is set to its largest value.
            decoded.setsStackParity = OddImmediate(explicitOperands.empty() ? nullptr : &explicitOperands[0]);
            // The frame, and the frame pointers it copies (32 at most).
            reachWith(explicitOperands.empty() ? 0xFFFFu : static_cast<uint32_t>(explicitOperands[0].imm.value.u & 0xFFFFu) + 32 * 4);
            return;
        case ZYDIS_MNEMONIC_RET: {  // near or far
            // A near ret 6 reaches 2 + 6 = 8 bytes and keeps the parity; ret 3 changes it.
            const ZydisDecodedOperand* released = ExplicitImmediate(instruction, operands);
            decoded.setsStackParity = OddImmediate(released);
            if (released) reachWith(static_cast<uint32_t>(released->imm.value.u & 0xFFFFu));
            // Unicorn reads a far return's CS word on from its IP word's
            // end, with no wrap: across FFFFh with SP even too (FFFEh).
            if (instruction.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) decoded.wideStack = true;
            return;
        }
        default: break;
    }
    const ZydisDecodedOperand* written = nullptr;
    const ZydisDecodedOperand* other = nullptr;
    // SP is looked for by register and not by position, because xchg may name it second. The other
    // operand is left in `other`, which stays null for an instruction with one operand, such as
    // inc sp.
    for (const ZydisDecodedOperand& operand : explicitOperands) {
        if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && IsStackPointer(operand.reg.value) &&
            (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0 && written == nullptr) {
            written = &operand;
        } else {
            other = &operand;
        }
    }
    if (written == nullptr) {
        // After mov bp,sp, BP holds SP's value and so its parity. stackTo names the register that
        // received it, the counterpart of stackFrom for a move the other way.
        const bool copiesSp = instruction.mnemonic == ZYDIS_MNEMONIC_MOV && explicitOperands.size() == 2 &&
                              explicitOperands[0].type == ZYDIS_OPERAND_TYPE_REGISTER &&
                              explicitOperands[1].type == ZYDIS_OPERAND_TYPE_REGISTER &&
                              IsStackPointer(explicitOperands[1].reg.value);
        if (copiesSp) decoded.stackTo = FamilyOf(explicitOperands[0].reg.value);
        return;
    }
    // An even step keeps the parity, whatever SP was. Only an immediate shows that here; add sp,ax
    // falls through to the general case.
    const bool stepsEvenly = (instruction.mnemonic == ZYDIS_MNEMONIC_ADD || instruction.mnemonic == ZYDIS_MNEMONIC_SUB) &&
                             other != nullptr && other->type == ZYDIS_OPERAND_TYPE_IMMEDIATE && !OddImmediate(other);
    if (stepsEvenly) {
        // SP's offset moves by the immediate modulo 64 KiB, either way.
        const auto step = static_cast<int16_t>(other->imm.value.u & 0xFFFFu);
        // add sp,0FFF0h is a step of -16 and reaches 16 bytes. Widening before the sign is changed
        // lets 8000h come out as 32768.
        reachWith(static_cast<uint32_t>(step < 0 ? -int32_t{step} : int32_t{step}));
        return;
    }
    // Whatever else writes SP may change its parity: inc sp, pop sp, a load from memory, or a mov
    // of an immediate, even or odd. For a mov or xchg with a register, stackFrom names where the
    // new value came from, so that its parity can be followed back.
    decoded.setsStackParity = true;
    if ((instruction.mnemonic == ZYDIS_MNEMONIC_MOV || instruction.mnemonic == ZYDIS_MNEMONIC_XCHG) && other != nullptr &&
        other->type == ZYDIS_OPERAND_TYPE_REGISTER) {
        decoded.stackFrom = FamilyOf(other->reg.value);
    }
}

// The stack's operand whose bytes run past FFFFh, SP from `registers`.
std::optional<WrappingOperand> StackPastTheEnd(const ZydisDecodedInstruction& instruction,
                                               std::span<const ZydisDecodedOperand> operands,
                                               const AddressRegisters& registers) {
    for (const ZydisDecodedOperand& operand : operands.first(instruction.operand_count)) {
        if (!IsStackOperand(instruction, operand)) continue;
        const MemoryRange range = RangeOf(instruction, operand, registers);
        const uint32_t base = SegmentBase(operand.mem.segment, registers);
        // RangeOf adds the segment's base without wrapping the sum, so taking it off again gives
        // back the offset it formed.
        const uint32_t offset = range.first - base;
        // With SP at FFFFh a word pop covers FFFFh and 10000h and is reported. An offset above
        // FFFFh, which 32-bit addressing can form, is not.
        if (offset <= 0xFFFFu && offset + range.bytes > 0x10000u) {
            return WrappingOperand{base, static_cast<uint16_t>(offset), static_cast<uint8_t>(range.bytes)};
        }
    }
    return std::nullopt;
}

// The instruction at the start of `bytes` with its operands; false where
// Zydis finds none.
bool DecodeWithOperands(std::span<const uint8_t> bytes, ZydisDecodedInstruction& instruction,
                        ZydisDecodedOperand (&operands)[ZYDIS_MAX_OPERAND_COUNT]) {
    ZydisDecoderContext context;
    // The order matters: the first call fills in the context and operand_count that the second one
    // uses. Entries of `operands` past operand_count are not filled, so every reader stops there.
    return ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&Decoder(), &context, bytes.data(), bytes.size(), &instruction)) &&
           ZYAN_SUCCESS(ZydisDecoderDecodeOperands(&Decoder(), &context, &instruction, operands,
                                                   instruction.operand_count));
}

}  // namespace

std::optional<DecodedInstruction> DecodeInstruction(std::span<const uint8_t> bytes) {
    // This and the next test come before Zydis is asked. The answer has a length of 0 and nothing
    // set but the kind, so it cannot be used to step to the next instruction.
    if (IsDebugRegisterWrite(bytes)) return DecodedInstruction{0, InstructionKind::DebugRegisterWrite};
    if (IsTimeStampRead(bytes)) return DecodedInstruction{0, InstructionKind::TimeStampRead};
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (!DecodeWithOperands(bytes, instruction, operands)) {
        // Zydis knows these as invalid and stops there.
        if (IsFarTransferThroughRegister(bytes)) {
            return DecodedInstruction{0, InstructionKind::FarThroughRegister};
        }
        // Also the answer when the bytes end in the middle of an instruction.
        return std::nullopt;
    }
    const bool movesCs = instruction.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR ||
                         instruction.mnemonic == ZYDIS_MNEMONIC_IRET || instruction.mnemonic == ZYDIS_MNEMONIC_IRETD;
    DecodedInstruction decoded{instruction.length, KindOf(instruction.mnemonic), movesCs,
                               WritesMemory(instruction, operands)};
    // This call, the wrapsData test and AddStackEffects fill separate fields and read none of each
    // other's.
    AddFamilies(instruction, operands, decoded);
    // Covers offsets that stand in the instruction. One formed from a register, such as [bx],
    // cannot be judged without its value and leaves this false.
    decoded.wrapsData = FixedOffsetPastTheEnd(instruction, operands) != nullptr;
    AddStackEffects(instruction, operands, decoded);
    return decoded;
}

// The registers must be those from before the instruction runs, since a push or pop is placed from
// the SP it starts with.
std::optional<WrappingOperand> WrappingOperandOf(std::span<const uint8_t> bytes, const AddressRegisters& registers) {
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (!DecodeWithOperands(bytes, instruction, operands)) {
        return std::nullopt;
    }
    const ZydisDecodedOperand* operand = FixedOffsetPastTheEnd(instruction, operands);
    // The operand at a fixed offset goes first: for push word [0FFFFh], the data read is reported,
    // and the stack is not looked at.
    if (!operand) return StackPastTheEnd(instruction, operands, registers);
    // mov ax,[0FFFFh] with DS at 1000h gives base 10000h, offset FFFFh and 2 bytes. The caller
    // gets base and offset apart, so it can wrap the second byte to offset 0.
    return WrappingOperand{SegmentBase(operand->mem.segment, registers),
                           static_cast<uint16_t>(operand->mem.disp.value), static_cast<uint8_t>(operand->size / 8)};
}

// Only the first instruction in `bytes` is looked at, so ProgramSession::placeAccess can pass the
// whole rest of a block. A repeated string instruction gives the one element its registers point
// at now, not the full run.
std::vector<MemoryRange> MemoryAccesses(std::span<const uint8_t> bytes, const AddressRegisters& registers,
                                        bool reads) {
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    std::vector<MemoryRange> ranges;
    if (!DecodeWithOperands(bytes, instruction, operands)) {
        // Bytes that do not decode give no ranges, and placeAccess then moves on to the block's
        // next instruction.
        return ranges;
    }
    const ZydisOperandActions wanted = reads ? ZYDIS_OPERAND_ACTION_MASK_READ : ZYDIS_OPERAND_ACTION_MASK_WRITE;
    for (uint8_t i = 0; i < instruction.operand_count; ++i) {
        const ZydisDecodedOperand& operand = operands[i];
        if (operand.type != ZYDIS_OPERAND_TYPE_MEMORY || operand.mem.type != ZYDIS_MEMOP_TYPE_MEM) continue;
        // An operand both read and written, as in add [bx],ax, is listed whichever way the caller
        // asks.
        if ((operand.actions & wanted) == 0) continue;
        ranges.push_back(RangeOf(instruction, operand, registers));
    }
    return ranges;
}

}  // namespace dos
