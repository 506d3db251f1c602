// An instruction whose bytes run past offset FFFFh.
#include <algorithm>

#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

// It takes the rest from offset 0 of its segment, as the first PCs fetch
// them: Unicorn, which fetches on into the next 64 KiB, finds there for a
// moment a copy of the segment's first bytes.
void ProgramSession::fetchAcrossSegmentEnd(uint32_t linear) {
    const std::span<uint8_t> memory = memory_.conventional();
    const uint32_t after = segmentEnd();
    // Unicorn reads ahead to the end of conventional memory first.
    if (after + MaxInstructionBytes > memory.size()) {
        lastInstruction_ = linear;
        end(OutsideMemory, "fetch outside the PC's memory, at linear address " +
                               Hex(static_cast<unsigned>(memory.size()), 5) + "h");
        return;
    }
    std::copy_n(memory.begin() + after, MaxInstructionBytes, pastSegmentEnd_.begin());
    std::copy_n(memory.begin() + segmentBase(), MaxInstructionBytes, memory.begin() + after);
    wrap_ = Wrap::Copied;
    wrappedAt_ = after;
    blocks_.memoryMayChange();
    cpu_.retranslate(linear, after + MaxInstructionBytes);
    restartAt(linear);
}

// Puts back the bytes that the copy hid, except those the instruction
// itself wrote.
void ProgramSession::restoreSegmentEnd() {
    if (wrap_ == Wrap::None) return;
    wrap_ = Wrap::None;
    blocks_.memoryMayChange();
    const std::span<uint8_t> memory = memory_.conventional();
    for (uint32_t i = 0; i < MaxInstructionBytes; ++i) {
        uint8_t& byte = memory[wrappedAt_ + i];
        if (byte == memory[wrappedAt_ - SegmentBytes + i]) byte = pastSegmentEnd_[i];
    }
    cpu_.retranslate(wrappedAt_ - MaxInstructionBytes, wrappedAt_ + MaxInstructionBytes);
}

}  // namespace dos
