// Counting: every block as it begins, from its decoded contents, and every
// instruction of a range that runs an instruction at a time; the clock's
// charge and the looks at the time and the limits.
#include <chrono>
#include <string>

#include "cpu/program_session.h"
#include "platform/sim/run_stop.h"

namespace dos {

using namespace run_constants;

// The path of every block is kept short: what only some blocks need is in
// functions of its own, out of the way.
[[gnu::always_inline]] inline void ProgramSession::block(uint64_t address, uint32_t size) {
    const auto linear = static_cast<uint32_t>(address);
    if (csMoved_) cs_ = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    if ((replay_.active | straddle_.active | restarted_ | flushWanted_ | dataWrap_.active) && unusualBlock(linear))
        [[unlikely]] {
        return;
    }
    stepping_ = linear >= stepBegin_ && linear < stepEnd_;
    if (stepping_) [[unlikely]] {
        steppedBlock(linear, size);
        return;
    }
    if (takeInterrupt(linear)) [[unlikely]] {
        current_ = nullptr;
        return;
    }
    current_ = nullptr;  // the table may start afresh
    const TranslatedBlock& code = blocks_.at(linear, size);
    // (Below the segment's start too: a jump with a 32-bit operand. And
    // stackWatch holds `stepped` too: one look for both, and the session's
    // part only for blocks that step or use the stack.)
    const uint32_t offset = linear - segmentBase();
    if ((code.stackWatch != 0 && (code.stackWatch & stackWatched_) != 0) || offset >= SegmentBytes ||
        offset + size > SegmentBytes || instructions_ + code.count() > instructionLimit_) [[unlikely]] {
        if ((code.stackWatch & stack_watch::FlagLoop) && !flagLoopHooked(code, linear)) return;
        if (!runsWhole(code, linear, size)) {
            if (code.refused && stopsBeforeRefused(code, linear)) return;
            // With room past the block for an instruction that starts past
            // the segment's end.
            stepFrom(linear, linear + size + MaxInstructionBytes);
            return;
        }
    }
    if (code.writesMemory) blocks_.memoryMayChange();
    if (code.replaysFaults) [[unlikely]] keepEntryRegisters();
    current_ = &code;
    heldOffAt_ = code.holdsOffInterrupts ? code.end() : NoHoldOff;
    lastInstruction_ = linear;
    csMoved_ = code.movesCs;
    blockStart_ = instructions_;
    instructions_ += code.count();
    nextPort_ = 0;
    if (instructions_ - charged_ >= ChargeInterval) [[unlikely]] chargeTo(blockStart_);
    if (instructions_ >= nextCheck_) [[unlikely]] lookAtTheTime();
}

// A block of the range that runs an instruction at a time: counted by its
// instructions' hook.
void ProgramSession::steppedBlock(uint32_t linear, uint32_t size) {
    blocks_.memoryMayChange();
    stackParityUnknown();
    current_ = nullptr;
    csMoved_ = true;
    if (linear + size > stepEnd_) stepFrom(linear, linear + size);
}

void ProgramSession::keepEntryRegisters() {
    cpu_.read(EntryRegisters, blockEntry_);
    portReads_.clear();
}

// A block while a fault is placed, after the instruction across the
// segment's end, or after QEMU gave up the block before it: true if the
// run goes on otherwise.
bool ProgramSession::unusualBlock(uint32_t linear) {
    if (dataWrap_.active && linear != dataWrap_.at) settleDataWrap();
    if (replay_.active && replayLeft(linear)) return true;
    if (flushDue(linear)) return true;
    // The instruction across the segment's end has run: it left its range.
    if (straddle_.active && linear != straddle_.at) {
        leaveSegmentEnd();
        restartAt(linear);
        return true;
    }
    if (restarted_ && !restartedStepped_) {
        restarted_ = false;
        uncountFrom(linear);
    }
    return false;
}

// The block that ran last stopped before the instruction at `linear`,
// which runs again: it and those after it were counted, and have not run.
void ProgramSession::uncountFrom(uint32_t linear) {
    if (!current_) return;
    if (const auto index = current_->indexAt(linear)) instructions_ = blockStart_ + *index;
}

// Unicorn's code buffer is flushed between runs, before it holds too many
// translations (the instruction across the segment's end is never
// translated again meanwhile: its bytes are not there). Translations come
// with blocks decoded anew and ranges stepped, whose number the looks at
// the time follow.
bool ProgramSession::flushDue(uint32_t linear) {
    if (!flushWanted_ || straddle_.active || replay_.active) return false;
    flushWanted_ = false;
    flush_ = true;
    restartAt(linear);
    return true;
}

// The time, and the room the translations take (the flush comes before
// the next block or instruction is counted).
void ProgramSession::lookAtTheTime() {
    nextCheck_ = instructions_ + CheckInterval;
    checkTime();
    flushWanted_ = TranslatedBytes() >= FlushedPastBytes;
}

// The linear range [begin, end) runs an instruction at a time from now on,
// until another range does; the range before goes back to whole blocks.
void ProgramSession::stepFrom(uint32_t begin, uint32_t end) {
    blocks_.translatedAgain();  // the time is looked at sooner
    if (stepHook_) cpu_.removeHook(*stepHook_);
    stepBegin_ = begin;
    stepEnd_ = end;
    stepHook_ = cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnInstruction), this, begin, end - 1);
    // Unicorn decides which code calls a hook as it translates: every
    // translation goes (a range that spans two pages cannot be dropped
    // alone: cpu/segment_end.cpp).
    flush_ = true;
    restartAt(begin);
}

// The size Unicorn gives is not used: for an instruction that ends in an
// exception it is no size at all (F1F1F1F1h).
void ProgramSession::instruction(uint64_t address, uint32_t) {
    if (!stepping_) return;  // in a block that was counted whole
    const auto linear = static_cast<uint32_t>(address);
    // (QEMU may run the instruction whose data wraps again alone: it stays so.)
    if (dataWrap_.active && linear != dataWrap_.at) settleDataWrap();
    if (replay_.active && replayLeft(linear)) return;
    if (flushWanted_ && flushDue(linear)) return;
    // QEMU runs a store into its own block again: counted once.
    const bool rerun = restarted_ && restartedStepped_ && linear == lastStepped_;
    restarted_ = false;
    if (straddle_.active) {
        if (linear != straddle_.at) {
            leaveSegmentEnd();
            restartAt(linear);  // IP wraps within the segment
            return;
        }
        unpark();  // translated: the instruction runs on the PC's memory
    } else if (linear - segmentBase() >= SegmentBytes) {
        // Past the end of the segment, IP wraps to its offset 0 (and a jump
        // below its start with a 32-bit operand, to its end).
        restartAt(linear);
        return;
    } else if (acrossSegmentEnd(linear)) {
        return;
    }
    if (rerun) return;
    // Run again, the block ends at its last instruction at the latest.
    if (replay_.active && instructions_ + 1 > replay_.count) {
        replayDiverged();
        return;
    }
    if (takeInterrupt(linear)) return;
    lastInstruction_ = linear;
    placeCs_ = cs_;
    if (instructions_ + 1 > instructionLimit_) {
        end(InstructionLimit, "still running after " + std::to_string(settings_.limits.instructions) +
                                  " instructions (--instruction-limit)");
        return;
    }
    const std::vector<uint8_t> bytes = wrappedInstruction(linear);
    if (!bytes.empty() && bytes[0] == HaltOpcode) {
        // With IF set it waits for the next interrupt; else the run ends.
        halt(linear);
        if (!end_) placeCs_.reset();
        return;
    }
    if (IsFarTransferThroughRegister(bytes) || IsTimeStampRead(bytes)) {
        end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
        return;
    }
    if (IsDebugRegisterWrite(bytes)) {
        end(NotProvided, "a move into a debug register (a breakpoint) is not provided by the simulated PC");
        return;
    }
    placeCs_.reset();
    wrapData(linear, bytes);
    ++instructions_;
    lastStepped_ = linear;
    heldOffAt_ = NoHoldOff;
    if (HoldsOffInterrupts(bytes)) {
        const auto decoded = DecodeInstruction(bytes);
        heldOffAt_ = linear + (decoded && decoded->length != 0 ? decoded->length : 1);
    }
    if (instructions_ - charged_ >= ChargeInterval) chargeTo(instructions_);
    if (instructions_ >= nextCheck_) lookAtTheTime();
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

// Here, so that the counting of a block is one call for Unicorn.
void ProgramSession::OnInstruction(uc_engine*, uint64_t address, uint32_t size, void* self) {
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) { s.instruction(address, size); });
}

void ProgramSession::OnBlock(uc_engine*, uint64_t address, uint32_t size, void* self) {
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) { s.block(address, size); });
}


}  // namespace dos
