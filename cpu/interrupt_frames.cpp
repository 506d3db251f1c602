#include "cpu/interrupt_frames.h"

#include <array>

namespace dos {

namespace {

constexpr uint32_t VectorBytes = 4;
constexpr uint16_t FrameBytes = 6;  // IP, CS, FLAGS
constexpr uint16_t FrameFlags = 4;
constexpr uint16_t FrameCs = 2;

}  // namespace

// A byte outside conventional memory reads as the floating bus and is not
// written: no program's stack or vector table lies there.
uint8_t InterruptFrames::byte(uint32_t address) const { return address < memory_.size() ? memory_[address] : 0xFF; }

void InterruptFrames::setByte(uint32_t address, uint8_t value) {
    if (address < memory_.size()) memory_[address] = value;
}

// A vector (the table never reaches the segment's end).
uint16_t InterruptFrames::word(uint32_t address) const {
    if (address + 1 >= memory_.size()) return 0xFFFF;
    return static_cast<uint16_t>(memory_[address] | memory_[address + 1] << 8);
}

// The word at segment:offset, its high byte at offset 0 if the low one is
// at FFFFh: the stack wraps within its segment.
uint16_t InterruptFrames::wordAt(uint32_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(byte((segment << 4) + offset) |
                                 byte((segment << 4) + static_cast<uint16_t>(offset + 1)) << 8);
}

void InterruptFrames::setWordAt(uint32_t segment, uint16_t offset, uint16_t value) {
    setByte((segment << 4) + offset, static_cast<uint8_t>(value & 0xFF));
    setByte((segment << 4) + static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// The word at SS:SP + offset.
uint16_t InterruptFrames::stackWord(uint16_t offsetFromSp) const {
    return wordAt(cpu_.read(UC_X86_REG_SS), static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP) + offsetFromSp));
}

void InterruptFrames::setStackWord(uint16_t offsetFromSp, uint16_t value) {
    setWordAt(cpu_.read(UC_X86_REG_SS), static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP) + offsetFromSp), value);
}

FarAddress InterruptFrames::vector(uint8_t number) const {
    return {word(number * VectorBytes + 2), word(number * VectorBytes)};
}

FarAddress InterruptFrames::enter(uint8_t number, FarAddress back, uint32_t flags) {
    const uint32_t ss = cpu_.read(UC_X86_REG_SS);
    const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP) - FrameBytes);
    setWordAt(ss, sp, back.offset);
    setWordAt(ss, static_cast<uint16_t>(sp + FrameCs), back.segment);
    setWordAt(ss, static_cast<uint16_t>(sp + FrameFlags), static_cast<uint16_t>(flags));
    constexpr std::array regs = {UC_X86_REG_SP, UC_X86_REG_EFLAGS};
    const std::array<uint32_t, 2> values = {sp, flags & ~(InterruptFlagBit | TrapFlagBit)};
    cpu_.write(regs, values);
    return vector(number);
}

FarAddress InterruptFrames::returnAddress() const {
    return {stackWord(FrameCs), stackWord(0)};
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
    setStackWord(0, static_cast<uint16_t>(stackWord(0) - bytes));
}

void InterruptFrames::answerFlags(uint32_t flags) {
    const uint16_t stacked = stackWord(FrameFlags);
    setStackWord(FrameFlags, static_cast<uint16_t>((stacked & ~AnsweredFlagBits) | (flags & AnsweredFlagBits)));
}

}  // namespace dos
