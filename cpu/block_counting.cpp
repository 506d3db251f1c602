// Counting: every block as it begins, from its decoded contents, and every
// instruction of a range that runs an instruction at a time; the clock's
// charge and the looks at the time and the limits.
#include <chrono>
#include <string>

#include "cpu/program_session.h"
#include "platform/sim/run_stop.h"

namespace dos {

using namespace run_constants;

void ProgramSession::block(uint64_t address, uint32_t size) {
    const auto linear = static_cast<uint32_t>(address);
    if (csMoved_) cs_ = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    if (wrap_ == Wrap::Running) {
        restoreSegmentEnd();
        restartAt(linear);
        return;
    }
    stepping_ = linear >= stepBegin_ && linear < stepEnd_;
    if (!stepping_ && takeInterrupt(linear)) {
        current_ = nullptr;
        return;
    }
    if (stepping_) {
        blocks_.memoryMayChange();
        current_ = nullptr;
        csMoved_ = true;
        if (linear + size > stepEnd_) stepFrom(linear, linear + size);
        return;
    }
    uncountRestartedStore(linear, size);
    current_ = nullptr;  // the table may start afresh
    const TranslatedBlock& code = blocks_.at(linear, size);
    if (code.stepped || linear + size > segmentEnd() || instructions_ + code.count() > settings_.limits.instructions) {
        // With room past the block for an instruction that starts past the
        // segment's end.
        stepFrom(linear, linear + size + MaxInstructionBytes);
        return;
    }
    if (code.writesMemory) blocks_.memoryMayChange();
    current_ = &code;
    lastInstruction_ = linear;
    csMoved_ = code.movesCs;
    blockStart_ = instructions_;
    instructions_ += code.count();
    nextPort_ = 0;
    if (instructions_ - charged_ >= ChargeInterval) chargeTo(blockStart_);
    if (instructions_ >= nextCheck_) {
        nextCheck_ = instructions_ + CheckInterval;
        checkTime();
    }
}

// A store into the code of its own block stops that block before the
// store, which then runs alone in a block of its own: the block's
// instructions from the store on were counted, and have not run.
void ProgramSession::uncountRestartedStore(uint32_t linear, uint32_t size) {
    if (!current_ || !current_->writesMemory || linear <= current_->address || linear >= current_->end()) return;
    const auto index = current_->indexAt(linear);
    if (!index || *index + 1 >= current_->count()) return;
    if (uint32_t{current_->starts[*index + 1]} - current_->starts[*index] != size) return;
    instructions_ = blockStart_ + *index;
}

// The linear range [begin, end) runs an instruction at a time from now on,
// until another range does; the range before goes back to whole blocks.
void ProgramSession::stepFrom(uint32_t begin, uint32_t end) {
    if (stepHook_) {
        cpu_.removeHook(*stepHook_);
        cpu_.retranslate(stepBegin_, stepEnd_);
    }
    stepBegin_ = begin;
    stepEnd_ = end;
    stepHook_ = cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnInstruction), this, begin, end - 1);
    cpu_.retranslate(begin, end);
    restartAt(begin);
}

void ProgramSession::instruction(uint64_t address, uint32_t size) {
    if (!stepping_) return;  // in a block that was counted whole
    const auto linear = static_cast<uint32_t>(address);
    // Past the end of the segment, IP wraps to its offset 0.
    if (linear >= segmentEnd()) {
        restoreSegmentEnd();
        restartAt(linear - SegmentBytes);
        return;
    }
    if (linear + size > segmentEnd()) {
        if (wrap_ == Wrap::None) {
            fetchAcrossSegmentEnd(linear);
            return;
        }
        wrap_ = Wrap::Running;
    }
    if (takeInterrupt(linear)) return;
    lastInstruction_ = linear;
    if (size == 1 && memory_.byteAtLinear(lastInstruction_) == HaltOpcode) {
        halt(linear);
        return;
    }
    if (size >= 2 && IsFarTransferThroughRegister(instructionAt(lastInstruction_, size).view())) {
        end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
        return;
    }
    if (size >= 2 && IsDebugRegisterWrite(instructionAt(lastInstruction_, size).view())) {
        end(NotProvided, "a move into a debug register (a breakpoint) is not provided by the simulated PC");
        return;
    }
    if (instructions_ + 1 > settings_.limits.instructions) {
        end(InstructionLimit, "still running after " + std::to_string(settings_.limits.instructions) +
                                  " instructions (--instruction-limit)");
        return;
    }
    ++instructions_;
    if (instructions_ - charged_ >= ChargeInterval) chargeTo(instructions_);
    if (instructions_ >= nextCheck_) {
        nextCheck_ = instructions_ + CheckInterval;
        checkTime();
    }
}

// The instructions run up to and with the in or out instruction the hook is
// for: the block's ports hooks come in the order of its in and out
// instructions.
uint64_t ProgramSession::portInstruction() {
    if (!current_ || nextPort_ >= current_->ports.size()) return instructions_;
    return blockStart_ + current_->ports[nextPort_++] + 1;
}

// The time of `count` instructions from the start is on the clock before
// the PC answers anything (port 61h shows the time), and in batches
// between, so that a real-time run keeps pace.
void ProgramSession::chargeTo(uint64_t count) {
    if (count <= charged_) return;
    const uint64_t microseconds = charge_.add(count - charged_);
    charged_ = count;
    chargedMicroseconds_ += microseconds;
    if (microseconds == 0) return;
    pc_.clock().advance(microseconds);
    interruptsMayBePending_ = true;
}

// A program that does little but call the firmware is looked at as often
// as one that runs.
void ProgramSession::interruptAnswered() {
    if (++interrupts_ % InterruptsBetweenChecks == 0) checkTime();
}

// The program's own waits (the firmware's) do not count against its time,
// when they take real time at all; its instructions' pace in a real-time
// run is its running, and counts.
void ProgramSession::checkTime() {
    sim::ThrowIfStopRequested();
    auto allowed = std::chrono::duration_cast<std::chrono::steady_clock::duration>(settings_.limits.time);
    if (pc_.clock().pacing() == sim::Pacing::RealTime) {
        allowed += std::chrono::microseconds(pc_.clock().now() - chargedMicroseconds_);
    }
    if (std::chrono::steady_clock::now() - started_ > allowed) {
        end(TimeLimit, "still running after " + std::to_string(settings_.limits.time.count()) +
                           " ms of real time (--time-limit)");
    }
}

}  // namespace dos
