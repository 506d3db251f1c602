// What the processor knows of each block of code Unicorn has translated:
// where its instructions start and which of them reach the ports, decoded
// once when the block first runs and again only when its bytes change.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cpu/pc_memory.h"

namespace dos {

namespace stack_watch {
constexpr uint8_t UsesStack = 1;    // at SP as the block begins
constexpr uint8_t SetsParity = 2;   // SP may be odd after it
constexpr uint8_t EvenAtEntry = 4;  // evenAtEntry holds registers
constexpr uint8_t WideStack = 8;    // a double word at SP within stackReach of it
constexpr uint8_t FlagLoop = 0x40;  // it ends in a loope or loopne that has no hook yet
constexpr uint8_t Stepped = 0x80;   // TranslatedBlock::stepped, looked at with the rest
constexpr uint8_t Unread = 0xFF;    // the session's: SP's parity to be read
}  // namespace stack_watch

struct TranslatedBlock {
    uint32_t address = 0;       // linear
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> starts;  // each instruction's offset in the block
    std::vector<uint16_t> ports;   // the indexes of its in and out instructions
    // It holds an instruction the run must see before it runs (hlt, a far
    // transfer through a register, a word at a fixed offset across FFFFh),
    // or bytes the decoder reads otherwise than Unicorn: it runs an
    // instruction at a time.
    bool stepped = false;
    bool movesCs = false;       // CS may differ after it
    bool writesMemory = false;  // it may change the memory, its own code too
    // Its last instruction holds hardware interrupts off for one more
    // (QEMU ends a block after each such instruction).
    bool holdsOffInterrupts = false;
    // An instruction before its last writes a register that an address of
    // it or of one before it is made of: the registers as a fault leaves
    // them may not say which instruction it was, and the block runs again
    // an instruction at a time from the registers it began with.
    bool replaysFaults = false;
    // What its stack may need (StackWatch bits): a word on the stack runs
    // across FFFFh only while SP is odd, and then the block runs an
    // instruction at a time (cpu/segment_end_stack.cpp). `evenAtEntry`:
    // the registers SP is set from before a stack operation (mov sp, bp;
    // leave), which must be even as the block begins.
    uint8_t stackWatch = 0;
    uint16_t evenAtEntry = 0;
    // How far its instructions may move SP from where it begins, with a
    // 32-bit stack operation among them (WideStack).
    uint32_t stackReach = 0;
    // A far transfer through a register, which Unicorn cannot always
    // translate (a 386 refuses it), at this linear address: the block is
    // translated again to end before it (cpu/code_exits.cpp).
    std::optional<uint32_t> refused;
    // Its last instruction is a loope or loopne, which must have a hook of
    // its own (cpu/flag_loops.cpp); stackWatch holds FlagLoop until it has.
    bool endsInFlagLoop = false;
    // The vector of its last instruction if that is an `int n`: the
    // interrupt that ends the block is known without looking again.
    int16_t intNumber = -1;

    uint32_t count() const { return static_cast<uint32_t>(starts.size()); }
    uint32_t end() const { return address + static_cast<uint32_t>(bytes.size()); }
    // The index of the instruction that starts at a linear address.
    std::optional<uint32_t> indexAt(uint32_t linear) const;
};

class TranslatedBlocks {
public:
    explicit TranslatedBlocks(const PcMemory& memory) : memory_(memory) {}

    // The block of `size` bytes at a linear address, as the memory holds it.
    // Its bytes are compared with the memory unless nothing can have written
    // the memory since they last were.
    const TranslatedBlock& at(uint32_t address, uint32_t size) {
        Recent& recent = recent_[address % RecentSlots];
        if (recent.address == address && recent.size == size && recent.block) [[likely]] {
            if (recent.writes == writes_) [[likely]] return *recent.block;
            if (memory_.holds(address, recent.block->bytes)) {
                recent.writes = writes_;
                return *recent.block;
            }
        }
        return remember(recent, address, size);
    }

    // The memory may have changed: a block that writes it is about to run,
    // or the firmware answered.
    void memoryMayChange() { ++writes_; }
    // Each block decoded, and each range whose translations were dropped,
    // brings `threshold` closer by `step`: the caller's next look at the
    // time, as these take long.
    void costsTowards(uint64_t& threshold, uint64_t step) {
        threshold_ = &threshold;
        step_ = step;
    }
    void translatedAgain() { *threshold_ -= std::min(*threshold_, step_); }
    // The loope or loopne that ends the block at `address` has its hook, or
    // every such instruction has lost its hook.
    void flagLoopHooked(uint32_t address);
    void flagLoopsUnhooked();
    // Whether code has run from a page of the linear range [begin, begin +
    // bytes): the host's writes there (an interrupt's frame) change code
    // Unicorn may have translated.
    bool mayHoldCode(uint32_t begin, uint32_t bytes) const {
        for (uint32_t page = begin >> PageBits; page <= (begin + bytes - 1) >> PageBits; ++page) {
            if (page < codePages_.size() && codePages_[page]) return true;
        }
        return false;
    }

private:
    // The blocks seen last, by their address's low bits: most blocks run
    // again and again, and finding them must cost less than they do.
    static constexpr std::size_t RecentSlots = 1024;
    struct Recent {
        uint32_t address = 0, size = 0;
        const TranslatedBlock* block = nullptr;
        uint64_t writes = 0;  // writes_ when the bytes were last found in the memory
    };

    TranslatedBlock decode(uint32_t address, uint32_t size) const;
    const TranslatedBlock& find(uint32_t address, uint32_t size);
    [[gnu::noinline]] const TranslatedBlock& remember(Recent& recent, uint32_t address, uint32_t size);

    // A program that runs code from ever new addresses does not grow this
    // table past so many blocks: it starts afresh.
    static constexpr std::size_t MaxBlocks = 1u << 16;

    static constexpr uint32_t PageBits = 12;
    static constexpr std::size_t Pages = (std::size_t{1} << 20) >> PageBits;  // the 1 MiB the processor addresses
    std::bitset<Pages> codePages_;

    const PcMemory& memory_;
    std::unordered_map<uint32_t, TranslatedBlock> blocks_;
    std::array<Recent, RecentSlots> recent_{};
    uint64_t writes_ = 1;  // counts what may have written the memory
    uint64_t unused_ = 0;
    uint64_t* threshold_ = &unused_;
    uint64_t step_ = 0;
};

}  // namespace dos
