// The stack across the segment's end: a push with SP = 1 puts its high byte
// at SS:0000 on an 8086, a pop with SP = FFFFh takes it from there, and so
// do calls, returns, pushf, popf and iret whose frame straddles FFFFh.
// Unicorn reaches on into the next 64 KiB instead. A word on the stack runs
// across FFFFh only while SP is odd, and SP changes its parity only through
// the few instructions the decoder marks (mov sp, leave, lss, an odd
// `ret n`...) or an instruction run alone: after those, SP is read once, as
// the next block that uses the stack begins. While it is odd, the blocks
// that use the stack near the segment's ends (within the bytes they may
// move SP by) run an instruction at a time, and each stack operand
// that runs past FFFFh wraps as a word at a fixed offset does
// (cpu/segment_end_data.cpp). A 32-bit stack operation may run across with
// SP even: its block looks at SP as it begins, and runs an instruction at
// a time near the segment's ends.
#include <array>

#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

void ProgramSession::readStackParity() {
    stackOdd_ = (cpu_.read(UC_X86_REG_SP) & 1u) != 0;
    stackWatched_ = stack_watch::Stepped | stack_watch::FlagLoop | stack_watch::SetsParity |
                    stack_watch::EvenAtEntry | stack_watch::WideStack | (stackOdd_ ? stack_watch::UsesStack : 0);
}

// Whether a block the quick look sent here runs as a whole block.
bool ProgramSession::runsWhole(const TranslatedBlock& code, uint32_t linear, uint32_t size) {
    const uint32_t offset = linear - segmentBase();
    if (code.stepped || offset >= SegmentBytes || offset + size > SegmentBytes ||
        instructions_ + code.count() > instructionLimit_) {
        return false;
    }
    return stackRunsWhole(code);
}

bool ProgramSession::stackRunsWhole(const TranslatedBlock& code) {
    using namespace stack_watch;
    if (stackWatched_ == Unread) readStackParity();
    if (code.stackWatch & SetsParity) stackParityUnknown();
    // Its stack stays within its reach of SP: far enough from the
    // segment's ends, it runs whole even with SP odd.
    if (((code.stackWatch & UsesStack) && stackOdd_) || (code.stackWatch & WideStack)) {
        const uint32_t sp = cpu_.read(UC_X86_REG_SP) & 0xFFFFu;
        if (sp < code.stackReach || sp + code.stackReach > SegmentBytes) return false;
    }
    if ((code.stackWatch & EvenAtEntry) == 0) return true;
    // The general registers by family bit (cpu/instruction_decoder.cpp).
    static constexpr std::array<uc_x86_reg, 8> Registers = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                                            UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                                                            UC_X86_REG_ESI, UC_X86_REG_EDI};
    // Mostly one (BP, for mov sp, bp or leave): each read alone.
    for (std::size_t i = 0; i < Registers.size(); ++i) {
        if ((code.evenAtEntry >> i & 1u) && (cpu_.read(Registers[i]) & 1u)) return false;
    }
    return true;
}

}  // namespace dos
