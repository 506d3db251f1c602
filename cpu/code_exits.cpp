// Where Unicorn must translate nothing: it stops a run as the run comes to
// code there, having translated the block before up to it.
//   Code it read ahead from where no memory is: translating a block, it
//   fetches on past the instruction it is to run, and stops the run with a
//   fetch fault before any of it has run. A PC fetches there only once the
//   program runs code there.
//   An instruction it cannot translate: a far call or jump through a
//   register, which Unicorn 2.0.1 gives up on in some blocks (tcg fatal
//   error, and the engine is lost) and not in others. A 386 refuses it.
// And the other fetch fault that is no PC's: a jump with a 32-bit operand
// to past FFFFh where no memory is, where IP wraps instead.
#include <algorithm>

#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

namespace {
// Unicorn looks each up as it translates every instruction.
constexpr std::size_t MaxExits = 64;
constexpr uint32_t LongestBlock = 4096;  // QEMU's blocks stay within a page's length
}  // namespace

// A fetch fault past the start of the block Unicorn was translating: true
// if the run goes again from there, translating no further.
bool ProgramSession::fetchedAhead(uint32_t linear) {
    const uint32_t next = (cpu_.read(UC_X86_REG_CS) << 4) + cpu_.read(UC_X86_REG_IP);
    if (linear <= next || linear - next > LongestBlock) return false;
    if (exitAt(linear) != exits_.end()) return false;  // an instruction reaches it: a fetch
    addExit(linear, false);
    runAgain_ = true;
    return true;
}

// A jump with a 32-bit operand past FFFFh, to where no memory is: IP
// wraps within the segment, as it does past the segment's end. True if the
// run goes on there.
bool ProgramSession::wrapsIpAtFetch() {
    const uint32_t eip = cpu_.read(UC_X86_REG_EIP);
    if (eip < SegmentBytes) return false;
    restart_ = true;
    restartIp_ = eip & 0xFFFFu;
    runAgain_ = true;
    return true;
}

// A block that holds a far transfer through a register: true if it runs
// again from its start, translated up to that instruction.
bool ProgramSession::stopsBeforeRefused(const TranslatedBlock& code, uint32_t linear) {
    const uint32_t at = *code.refused;
    if (at == linear) return false;  // the block begins with it: the instruction's own hook ends the run
    if (exitAt(at) != exits_.end()) return false;
    addExit(at, true);
    restartAt(linear);
    return true;
}

void ProgramSession::addExit(uint32_t linear, bool refused) {
    if (exits_.size() >= MaxExits) exits_.erase(exits_.begin());
    exits_.push_back({linear, refused});
    setExits();
    flush_ = true;
}

std::vector<ProgramSession::CodeExit>::iterator ProgramSession::exitAt(uint32_t linear) {
    return std::find_if(exits_.begin(), exits_.end(), [linear](const CodeExit& exit) { return exit.linear == linear; });
}

void ProgramSession::setExits() {
    std::vector<uint64_t> addresses;
    for (const CodeExit& exit : exits_) addresses.push_back(exit.linear);
    cpu_.setExits(addresses);
}

// The run stopped with nothing to say: true if it is at an exit, and goes on.
bool ProgramSession::atExit() {
    cs_ = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    const uint32_t eip = cpu_.read(UC_X86_REG_EIP);
    // Run on past the segment's end, into the exit of the next: IP wraps
    // within the segment, and the exit stays.
    if (eip >= SegmentBytes) {
        cpu_.write(UC_X86_REG_EIP, eip & 0xFFFFu);
        return true;
    }
    const uint32_t linear = segmentBase() + eip;
    const auto found = exitAt(linear);
    if (found == exits_.end()) return false;
    current_ = nullptr;
    csMoved_ = true;
    // The program came to run code there: now the fetch is a PC's, or the
    // code there is no longer refused (the program wrote over it).
    if (!found->refused || !IsFarTransferThroughRegister(wrappedInstruction(linear))) {
        exits_.erase(found);
        setExits();
        cpu_.flushTranslations();
        return true;
    }
    if (takeInterrupt(linear)) {
        cpu_.write(UC_X86_REG_EIP, restartIp_);
        return true;
    }
    lastInstruction_ = linear;
    placeCs_ = cs_;
    if (instructions_ + 1 > instructionLimit_) {
        end(InstructionLimit, "still running after " + std::to_string(settings_.limits.instructions) +
                                  " instructions (--instruction-limit)");
        return false;
    }
    end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
    return false;
}

}  // namespace dos
