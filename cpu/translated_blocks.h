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
    bool movesCs = false;  // CS may differ after it

    uint32_t count() const { return static_cast<uint32_t>(starts.size()); }
    uint32_t end() const { return address + static_cast<uint32_t>(bytes.size()); }
    // The index of the instruction that starts at a linear address.
    std::optional<uint32_t> indexAt(uint32_t linear) const;
};

class TranslatedBlocks {
public:
    explicit TranslatedBlocks(const PcMemory& memory) : memory_(memory) {}

    // The block of `size` bytes at a linear address, as the memory holds it.
    const TranslatedBlock& at(uint32_t address, uint32_t size);

private:
    TranslatedBlock decode(uint32_t address, uint32_t size) const;
    const TranslatedBlock& find(uint32_t address, uint32_t size);

    // The blocks seen last, by their address's low bits: most blocks run
    // again and again, and finding them must cost less than they do.
    static constexpr std::size_t RecentSlots = 1024;
    struct Recent {
        uint32_t address = 0, size = 0;
        const TranslatedBlock* block = nullptr;
    };

    const PcMemory& memory_;
    std::unordered_map<uint32_t, TranslatedBlock> blocks_;
    std::array<Recent, RecentSlots> recent_{};
};

}  // namespace dos
