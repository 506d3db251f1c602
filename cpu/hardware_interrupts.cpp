// The hardware interrupts: taken between blocks (and between the
// instructions of a range that runs an instruction at a time) when the
// interrupt flag allows, and awaited in virtual time by hlt.
#include "cpu/program_session.h"
#include "cpu/run_end.h"

namespace dos {

// Looked at only after something may have raised or released a request:
// the clock moved, a port was used, an interrupt was answered. A request
// held back by a clear interrupt flag is looked at again at every block.
// Always by stopping the run and going on at the handler: from the hooks
// of blocks and instructions, the only safe way to move IP.
bool ProgramSession::takePendingInterrupt(uint32_t linear) {
    if (!pc_.pendingInterrupt()) {
        interruptsMayBePending_ = false;
        return false;
    }
    const uint32_t flags = cpu_.read(UC_X86_REG_EFLAGS);
    // Looked at again at the next block.
    if (!(flags & InterruptFlagBit) || linear == heldOffAt_) return false;
    enterHardwareInterrupt(static_cast<uint16_t>(linear - segmentBase()), flags);
    return true;
}

void ProgramSession::enterHardwareInterrupt(uint16_t returnIp, uint32_t flags) {
    const uint8_t vector = pc_.acknowledgeInterrupt();
    blocks_.memoryMayChange();
    jumpTo(enterFrame(vector, {cs_, returnIp}, flags, segmentBase() + returnIp), true);
}

// hlt: with the interrupt flag clear, or no request that could ever come,
// the processor would stay halted for ever and the run ends; else the
// clock goes on to the next request, taken after the hlt.
void ProgramSession::halt(uint32_t linear) {
    const uint32_t flags = cpu_.read(UC_X86_REG_EFLAGS);
    // hlt runs, then halts: its own time is on the clock before the wait.
    chargeTo(instructions_ + 1);
    if (!(flags & InterruptFlagBit) || !pc_.waitForInterrupt()) {
        end(Halted, "hlt: the processor halted, and no interrupt could ever wake it");
        return;
    }
    ++instructions_;
    enterHardwareInterrupt(static_cast<uint16_t>(linear + 1 - segmentBase()), flags);
}

}  // namespace dos
