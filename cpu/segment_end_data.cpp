// A word or double word at a fixed offset that runs past FFFFh of its
// segment (`mov ax, [0FFFFh]`): an 8086 takes its last bytes from offset 0
// of the same segment, as it fetches an instruction across FFFFh. Unicorn
// reaches on into the next 64 KiB instead, so such an instruction's block
// runs an instruction at a time (cpu/translated_blocks.h), and while the
// instruction runs the segment's first bytes stand past its end, the next
// segment's own kept aside. Once it has run, what it wrote there goes to
// the segment's first bytes and the next segment gets its own back.
#include <algorithm>

#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

// Before the instruction at `linear` runs, an instruction at a time.
void ProgramSession::wrapData(uint32_t linear, std::span<const uint8_t> bytes) {
    if (dataWrap_.active || straddle_.active) return;
    const auto instruction = DecodeInstruction(bytes);
    if (!instruction || !(instruction->wrapsData || instruction->usesStack)) return;
    const auto operand = WrappingOperandOf(bytes, addressRegisters());
    if (!operand) return;
    // A frame's words Unicorn takes one at a time, each at SP wrapped: only
    // the first bytes past the end are ever read there (popad with SP =
    // FFFEh: EDI's high word).
    const uint32_t count = std::min<uint32_t>(operand->offset + uint32_t{operand->bytes} - SegmentBytes,
                                              dataWrap_.hidden.size());
    const uint32_t past = operand->segmentBase + SegmentBytes;
    const std::span<uint8_t> memory = memory_.conventional();
    // Only within conventional memory: past its end, a word at FFFFh still
    // reaches on as Unicorn takes it.
    if (past + count > memory.size()) return;
    dataWrap_.active = true;
    dataWrap_.at = linear;
    dataWrap_.first = operand->segmentBase;
    dataWrap_.past = past;
    dataWrap_.count = count;
    std::copy_n(memory.begin() + past, count, dataWrap_.hidden.begin());
    std::copy_n(memory.begin() + operand->segmentBase, count, dataWrap_.parked.begin());
    std::copy_n(dataWrap_.parked.begin(), count, memory.begin() + past);
}

// After it: a byte it changed past the end is its segment's first one's.
// Unicorn did not see these writes, so its translations go before the next
// block or instruction (code may stand at either place).
void ProgramSession::settleWrappedData() {
    dataWrap_.active = false;
    const std::span<uint8_t> memory = memory_.conventional();
    bool changed = false;
    for (uint32_t i = 0; i < dataWrap_.count; ++i) {
        uint8_t& past = memory[dataWrap_.past + i];
        if (past != dataWrap_.parked[i]) memory[dataWrap_.first + i] = past;
        changed = changed || past != dataWrap_.parked[i] || dataWrap_.hidden[i] != dataWrap_.parked[i];
        past = dataWrap_.hidden[i];
    }
    blocks_.memoryMayChange();
    if (changed) flushWanted_ = true;
}

}  // namespace dos
