// DOS's memory blocks, kept where DOS keeps them: each block of
// conventional memory follows a 16-byte memory control block ("M", or "Z"
// for the last; its owner's program segment prefix, 0 when free; its size
// in paragraphs). Allocation takes the first block that fits, as DOS does
// by default, and joins free neighbours as it walks the chain.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dos {

// DOS's error codes for the memory functions.
enum class MemoryError : uint16_t {
    None = 0,
    ChainDestroyed = 7,
    NotEnoughMemory = 8,
    InvalidBlock = 9,
};

struct MemoryAnswer {
    MemoryError error = MemoryError::None;
    uint16_t value = 0;  // the block's segment, or the largest block that could be had
};

class MemoryBlocks {
public:
    // The chain within memory, starting with the control block at
    // firstSegment and ending at endSegment (the top of conventional memory).
    MemoryBlocks(std::span<uint8_t> memory, uint16_t firstSegment, uint16_t endSegment)
        : memory_(memory), first_(firstSegment), end_(endSegment) {}

    // One block over all the memory, owned by owner (0: free).
    void startWithOneBlock(uint16_t owner);
    // Gives the block at segment the name that DOS 4 and later keep for
    // its owner's program (at most 8 characters).
    void name(uint16_t segment, std::string_view name);

    MemoryAnswer allocate(uint16_t paragraphs, uint16_t owner);  // int 21h function 48h
    MemoryAnswer release(uint16_t segment);                      // 49h
    MemoryAnswer resize(uint16_t segment, uint16_t paragraphs);  // 4Ah

private:
    struct Block {
        uint16_t control;  // the segment of its control block
        uint8_t kind;
        uint16_t owner;
        uint16_t size;
    };
    bool read(uint16_t control, Block& block) const;
    void write(const Block& block);
    // Joins the free blocks that follow block into it.
    void joinFreeAfter(Block& block);
    // Cuts block to size paragraphs, the rest a free block after it.
    void cut(Block& block, uint16_t size);
    bool isInChain(uint16_t control, Block& block) const;

    std::span<uint8_t> memory_;
    uint16_t first_;
    uint16_t end_;
};

}  // namespace dos
