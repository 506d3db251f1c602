// What the processor knows of each block of code Unicorn has translated:
// where its instructions start and which of them reach the ports, decoded
// once when the block first runs and again only when its bytes change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cpu/pc_memory.h"

namespace dos {

struct TranslatedBlock {
    uint32_t address = 0;       // linear
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> starts;  // each instruction's offset in the block
    std::vector<uint16_t> ports;   // the indexes of its in and out instructions
    // It holds an instruction the run must see before it runs (hlt, a far
    // transfer through a register), or bytes the decoder reads otherwise
    // than Unicorn: it runs an instruction at a time.
    bool stepped = false;
    bool movesCs = false;       // CS may differ after it
    bool writesMemory = false;  // it may change the memory, its own code too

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
        if (recent.address == address && recent.size == size && recent.block &&
            (recent.writes == writes_ || memory_.holds(address, recent.block->bytes))) {
            recent.writes = writes_;
            return *recent.block;
        }
        return remember(recent, address, size);
    }

    // The memory may have changed: a block that writes it is about to run,
    // or the firmware answered.
    void memoryMayChange() { ++writes_; }
    // How many blocks have been decoded so far.
    uint64_t decodes() const { return decodes_; }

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
    const TranslatedBlock& remember(Recent& recent, uint32_t address, uint32_t size);

    // A program that runs code from ever new addresses does not grow this
    // table past so many blocks: it starts afresh.
    static constexpr std::size_t MaxBlocks = 1u << 16;

    const PcMemory& memory_;
    std::unordered_map<uint32_t, TranslatedBlock> blocks_;
    std::array<Recent, RecentSlots> recent_{};
    uint64_t writes_ = 1;  // counts what may have written the memory
    uint64_t decodes_ = 0;
};

}  // namespace dos
