// An instruction whose bytes run past offset FFFFh takes the rest from
// offset 0 of its segment, as the first PCs fetch them. Unicorn fetches on
// into the next 64 KiB instead, so for as long as it translates the
// instruction the segment's first bytes stand there in place of the next
// segment's own, which are back before the instruction runs: whatever the
// instruction reads or writes, its own segment's first bytes or the next
// segment's, is the PC's memory. QEMU translates the instruction again
// when it stores into its own block (cpu/unicorn_escapes.h): the bytes then
// stand there again for that translation.
#include <algorithm>

#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

// The instruction at a linear address as the first PCs fetch it, wrapping
// within its segment.
std::vector<uint8_t> ProgramSession::wrappedInstruction(uint32_t linear) const {
    std::vector<uint8_t> bytes;
    const auto segment = static_cast<uint16_t>(segmentBase() >> 4);
    const auto offset = static_cast<uint16_t>(linear - segmentBase());
    for (uint32_t i = 0; i < MaxInstructionBytes; ++i) {
        const auto byte = memory_.byteAt(segment, static_cast<uint16_t>(offset + i));
        if (!byte) break;
        bytes.push_back(*byte);
    }
    return bytes;
}

// Whether the instruction at `linear` runs past the segment's end; if so,
// it is made to fetch its last bytes from offset 0, and runs again from its
// start.
bool ProgramSession::acrossSegmentEnd(uint32_t linear) {
    if (linear + MaxInstructionBytes <= segmentEnd()) return false;
    const std::vector<uint8_t> bytes = wrappedInstruction(linear);
    const auto decoded = DecodeInstruction(bytes);
    // An instruction the decoder does not know takes as many bytes as any
    // can: the processor finds out what it is.
    const uint32_t length = decoded && decoded->length != 0 ? decoded->length : MaxInstructionBytes;
    if (linear + length <= segmentEnd()) return false;
    const std::span<uint8_t> memory = memory_.conventional();
    const uint32_t after = segmentEnd();
    const uint32_t count = linear + length - after;
    // Unicorn reads ahead to the end of conventional memory first.
    if (after + MaxInstructionBytes > memory.size()) {
        lastInstruction_ = linear;
        end(OutsideMemory, "fetch outside the PC's memory, at linear address " +
                               Hex(static_cast<unsigned>(memory.size()), 5) + "h");
        return true;
    }
    straddle_ = Straddle{true, false, linear, after, count, {}};
    blocks_.translatedAgain();
    park();
    flush_ = true;
    restartAt(linear);
    return true;
}

// The segment's first bytes where Unicorn fetches the instruction's last
// ones, the next segment's own kept aside.
void ProgramSession::park() {
    if (!straddle_.active || straddle_.parked) return;
    const std::span<uint8_t> memory = memory_.conventional();
    const uint32_t first = straddle_.after - SegmentBytes;
    if (!straddle_.headKept) {
        std::copy_n(memory.begin() + first, straddle_.bytes, straddle_.head.begin());
        straddle_.headKept = true;
    }
    std::copy_n(memory.begin() + straddle_.after, straddle_.bytes, straddle_.hidden.begin());
    std::copy_n(straddle_.head.begin(), straddle_.bytes, memory.begin() + straddle_.after);
    straddle_.parked = true;
}

// The next segment's own bytes back, once the instruction is translated.
void ProgramSession::unpark() {
    if (!straddle_.parked) return;
    std::copy_n(straddle_.hidden.begin(), straddle_.bytes, memory_.conventional().begin() + straddle_.after);
    straddle_.parked = false;
}

// The instruction has run (all its repetitions): its translation, made
// from bytes that are no longer there, goes. The instruction's own
// translations span two pages; Unicorn 2.0.1 drops such a range of
// translations (uc_ctl's TB_REMOVE_CACHE) and then crashes as a later
// store invalidates the page: the whole buffer is flushed instead, before
// the run goes on (the code buffer is small: cpu/unicorn_escapes.h).
void ProgramSession::leaveSegmentEnd() {
    if (!straddle_.active) return;
    unpark();
    straddle_.active = false;
    blocks_.memoryMayChange();
    flush_ = true;
}

void ProgramSession::storeRestarts() {
    restarted_ = true;
    restartedStepped_ = stepping_;
    blocks_.translatedAgain();
    park();
}

}  // namespace dos
