#include "cpu/interrupt_frames.h"

#include <array>

namespace dos {

namespace {

constexpr uint32_t VectorBytes = 4;
constexpr uint16_t FrameBytes = 6;  // IP, CS, FLAGS
constexpr uint16_t FrameFlags = 4;
constexpr uint16_t FrameCs = 2;

}  // namespace

// A word of the stack outside conventional memory reads as the floating bus
// and is not written: no program's stack lies there.
uint16_t InterruptFrames::word(uint32_t address) const {
    if (address + 1 >= memory_.size()) return 0xFFFF;
    return static_cast<uint16_t>(memory_[address] | memory_[address + 1] << 8);
}

void InterruptFrames::setWord(uint32_t address, uint16_t value) {
    if (address + 1 >= memory_.size()) return;
    memory_[address] = static_cast<uint8_t>(value & 0xFF);
    memory_[address + 1] = static_cast<uint8_t>(value >> 8);
}

// SS:SP + offset, wrapping within the stack's segment.
uint32_t InterruptFrames::stackAddress(uint16_t offsetFromSp) const {
    const uint32_t ss = cpu_.read(UC_X86_REG_SS);
    const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP) + offsetFromSp);
    return (ss << 4) + sp;
}

FarAddress InterruptFrames::vector(uint8_t number) const {
    return {word(number * VectorBytes + 2), word(number * VectorBytes)};
}

FarAddress InterruptFrames::enter(uint8_t number, FarAddress back, uint32_t flags) {
    const uint32_t ss = cpu_.read(UC_X86_REG_SS);
    const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP) - FrameBytes);
    const auto at = [ss, sp](uint16_t offset) { return (ss << 4) + static_cast<uint16_t>(sp + offset); };
    setWord(at(0), back.offset);
    setWord(at(FrameCs), back.segment);
    setWord(at(FrameFlags), static_cast<uint16_t>(flags));
    constexpr std::array regs = {UC_X86_REG_SP, UC_X86_REG_EFLAGS};
    const std::array<uint32_t, 2> values = {sp, flags & ~(InterruptFlagBit | TrapFlagBit)};
    cpu_.write(regs, values);
    return vector(number);
}

FarAddress InterruptFrames::returnAddress() const {
    return {word(stackAddress(FrameCs)), word(stackAddress(0))};
}

bool InterruptFrames::returnFollows(std::span<const uint8_t> memory, std::initializer_list<uint8_t> bytes) const {
    const FarAddress back = returnAddress();
    const auto offset = static_cast<uint16_t>(back.offset - bytes.size());
    uint32_t at = (uint32_t{back.segment} << 4) + offset;
    for (uint8_t byte : bytes) {
        if (at >= memory.size() || memory[at++] != byte) return false;
    }
    return true;
}

void InterruptFrames::backUpReturn(uint16_t bytes) {
    const uint32_t at = stackAddress(0);
    setWord(at, static_cast<uint16_t>(word(at) - bytes));
}

void InterruptFrames::answerFlags(uint32_t flags) {
    const uint32_t at = stackAddress(FrameFlags);
    const uint16_t stacked = word(at);
    setWord(at, static_cast<uint16_t>((stacked & ~AnsweredFlagBits) | (flags & AnsweredFlagBits)));
}

}  // namespace dos
