/*
 * Keeps the chain of blocks in the emulated memory itself, with no list beside it, so every walk
 * reads the control blocks as they stand there. The next control block lies at control + 1 + size.
 * Allocation walks from first_, while release and resize first find their block in the chain; all
 * change a copy and write it back. The chain must have been laid down, as startWithOneBlock does,
 * before they are called.
 */
#include "cpu/memory_blocks.h"

#include <algorithm>

namespace dos {

namespace {

constexpr uint8_t MoreFollow = 'M';
constexpr uint8_t Last = 'Z';
constexpr uint16_t Free = 0;
constexpr std::size_t NameOffset = 8;
constexpr std::size_t NameBytes = 8;

std::size_t AddressOf(uint16_t segment) { return std::size_t{segment} << 4; }

}  // namespace

bool MemoryBlocks::read(uint16_t control, Block& block) const {
    const std::size_t at = AddressOf(control);
    if (at + 16 > memory_.size()) return false;
    block = {control, memory_[at], static_cast<uint16_t>(memory_[at + 1] | memory_[at + 2] << 8),
             static_cast<uint16_t>(memory_[at + 3] | memory_[at + 4] << 8)};
    if (block.kind != MoreFollow && block.kind != Last) return false;
    // The sum is 32 bits wide, so a large size cannot wrap round and pass. Every step of a walk
    // therefore moves upwards and stays within end_.
    return uint32_t{control} + 1 + block.size <= end_;
}

void MemoryBlocks::write(const Block& block) {
    uint8_t* at = memory_.data() + AddressOf(block.control);
    at[0] = block.kind;
    at[1] = static_cast<uint8_t>(block.owner);
    at[2] = static_cast<uint8_t>(block.owner >> 8);
    at[3] = static_cast<uint8_t>(block.size);
    at[4] = static_cast<uint8_t>(block.size >> 8);
}

void MemoryBlocks::name(uint16_t segment, std::string_view name) {
    uint8_t* at = memory_.data() + AddressOf(static_cast<uint16_t>(segment - 1)) + NameOffset;
    std::fill(at, at + NameBytes, 0);
    std::copy_n(name.begin(), std::min(name.size(), NameBytes), at);
}

void MemoryBlocks::startWithOneBlock(uint16_t owner) {
    std::fill_n(memory_.data() + AddressOf(first_), 16, 0);
    // The control block takes one paragraph itself: from 0100h to A000h, 9EFFh are left.
    write({first_, Last, owner, static_cast<uint16_t>(end_ - first_ - 1)});
}

void MemoryBlocks::joinFreeAfter(Block& block) {
    Block next;
    while (block.kind == MoreFollow && read(static_cast<uint16_t>(block.control + 1 + block.size), next) &&
           next.owner == Free) {
        // The neighbour's control block becomes usable too: 5 paragraphs joined with 10 give 16.
        block.size = static_cast<uint16_t>(block.size + 1 + next.size);
        block.kind = next.kind;
    }
    write(block);
}

void MemoryBlocks::cut(Block& block, uint16_t size) {
    if (size >= block.size) return;
    const Block rest{static_cast<uint16_t>(block.control + 1 + size), block.kind, Free,
                     static_cast<uint16_t>(block.size - size - 1)};
    // Written before block.kind changes, since the rest inherits it: cutting the last block makes
    // the rest the last. Cutting 10 paragraphs to 9 leaves a free block of size 0.
    write(rest);
    std::fill_n(memory_.data() + AddressOf(rest.control) + NameOffset, NameBytes, 0);
    block.kind = MoreFollow;
    block.size = size;
    write(block);
}

bool MemoryBlocks::isInChain(uint16_t control, Block& block) const {
    uint16_t at = first_;
    while (read(at, block)) {
        if (at == control) return true;
        if (block.kind == Last) return false;
        at = static_cast<uint16_t>(at + 1 + block.size);
    }
    return false;
}

MemoryAnswer MemoryBlocks::allocate(uint16_t paragraphs, uint16_t owner) {
    uint16_t largest = 0;
    Block block;
    for (uint16_t at = first_;; at = static_cast<uint16_t>(at + 1 + block.size)) {
        if (!read(at, block)) return {MemoryError::ChainDestroyed, 0};
        if (block.owner == Free) {
            joinFreeAfter(block);
            if (block.size >= paragraphs) {
                cut(block, paragraphs);
                block.owner = owner;
                // cut may have written the block as still free, or nothing at all, so the owner is
                // stored here.
                write(block);
                return {MemoryError::None, static_cast<uint16_t>(block.control + 1)};
            }
            largest = std::max(largest, block.size);
        }
        if (block.kind == Last) return {MemoryError::NotEnoughMemory, largest};
    }
}

MemoryAnswer MemoryBlocks::release(uint16_t segment) {
    Block block;
    if (!isInChain(static_cast<uint16_t>(segment - 1), block)) return {MemoryError::InvalidBlock, 0};
    // Free neighbours stay separate until a later allocate or resize joins them.
    block.owner = Free;
    write(block);
    return {};
}

MemoryAnswer MemoryBlocks::resize(uint16_t segment, uint16_t paragraphs) {
    Block block;
    if (!isInChain(static_cast<uint16_t>(segment - 1), block)) return {MemoryError::InvalidBlock, 0};
    joinFreeAfter(block);
    // The size reported includes the free blocks just joined, which the block keeps even when the
    // request is refused.
    if (paragraphs > block.size) return {MemoryError::NotEnoughMemory, block.size};
    cut(block, paragraphs);
    return {};
}

}  // namespace dos
