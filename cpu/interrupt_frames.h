// The real-mode interrupt as a PC's processor takes it, which Unicorn does
// not do (it hands every `int n` to a hook): FLAGS, CS and IP pushed, the
// interrupt and trap flags cleared, CS:IP from the vector table at
// 0000:0000. And the frame a handler finds on its stack, whose FLAGS its
// `iret` takes back: where the firmware leaves its carry and zero flags.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "cpu/unicorn_cpu.h"

namespace dos {

constexpr uint32_t CarryFlagBit = 1u << 0;
constexpr uint32_t ZeroFlagBit = 1u << 6;
constexpr uint32_t TrapFlagBit = 1u << 8;
constexpr uint32_t InterruptFlagBit = 1u << 9;
// The flags a firmware call may answer in: the status flags and the direction.
constexpr uint32_t AnsweredFlagBits = 0x0CD5;

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

class InterruptFrames {
public:
    // memory: conventional memory, where the vector table and the stacks are.
    InterruptFrames(UnicornCpu& cpu, std::span<uint8_t> memory) : cpu_(cpu), memory_(memory) {}

    FarAddress vector(uint8_t number) const;
    // Pushes the frame that returns to `back` with flags, clears IF and TF
    // and sets CS:IP to the handler of vector (the caller writes them when
    // it is safe to: the handler is returned). SS:SP are updated.
    FarAddress enter(uint8_t vector, FarAddress back, uint32_t flags);
    // The frame at the top of the stack: the return address, and its FLAGS
    // with the answered bits taken from flags.
    FarAddress returnAddress() const;
    void answerFlags(uint32_t flags);
    // Moves the return address of the frame at the top of the stack back by
    // bytes, so that the interrupt instruction runs again.
    void backUpReturn(uint16_t bytes);
    // Whether the bytes just before the frame's return address are these.
    bool returnFollows(std::span<const uint8_t> memory, std::initializer_list<uint8_t> bytes) const;

private:
    uint8_t byte(uint32_t address) const;
    void setByte(uint32_t address, uint8_t value);
    uint16_t word(uint32_t address) const;
    uint16_t wordAt(uint32_t segment, uint16_t offset) const;
    void setWordAt(uint32_t segment, uint16_t offset, uint16_t value);
    uint16_t stackWord(uint16_t offsetFromSp) const;
    void setStackWord(uint16_t offsetFromSp, uint16_t value);

    UnicornCpu& cpu_;
    std::span<uint8_t> memory_;
};

}  // namespace dos
