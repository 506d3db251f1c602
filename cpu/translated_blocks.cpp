#include "cpu/translated_blocks.h"

#include <algorithm>

#include "cpu/instruction_decoder.h"
#include "cpu/processor_exception.h"

namespace dos {

std::optional<uint32_t> TranslatedBlock::indexAt(uint32_t linear) const {
    // The range check comes first, so the subtraction cannot wrap. With starts 0, 2, 5 at address
    // 0x100, 0x102 gives index 1 and 0x103, inside an instruction, gives none.
    if (linear < address || linear >= end()) return std::nullopt;
    const auto offset = static_cast<uint16_t>(linear - address);
    const auto found = std::lower_bound(starts.begin(), starts.end(), offset);
    if (found == starts.end() || *found != offset) return std::nullopt;
    return static_cast<uint32_t>(found - starts.begin());
}

const TranslatedBlock& TranslatedBlocks::remember(Recent& recent, uint32_t address, uint32_t size) {
    const TranslatedBlock& block = find(address, size);
    // Filled in only after find, which may clear every recent entry.
    recent = {address, size, &block, writes_};
    return block;
}

// A block decoded anew replaces the one before it in place, so the pointers
// to it stay good until the table starts afresh.
const TranslatedBlock& TranslatedBlocks::find(uint32_t address, uint32_t size) {
    auto found = blocks_.find(address);
    if (found != blocks_.end() && found->second.bytes.size() == size && memory_.holds(address, found->second.bytes)) {
        return found->second;
    }
    TranslatedBlock block = decode(address, size);
    if (block.stepped) block.stackWatch |= stack_watch::Stepped;
    if (block.endsInFlagLoop) block.stackWatch |= stack_watch::FlagLoop;
    translatedAgain();
    for (uint32_t page = address >> PageBits; page <= (address + size - 1) >> PageBits; ++page) {
        if (page < codePages_.size()) codePages_.set(page);
    }
    if (found != blocks_.end()) {
        found->second = std::move(block);
        return found->second;
    }
    if (blocks_.size() >= MaxBlocks) {
        blocks_.clear();
        recent_.fill({});
    }
    return blocks_.emplace(address, std::move(block)).first->second;
}

void TranslatedBlocks::flagLoopHooked(uint32_t address) {
    if (const auto found = blocks_.find(address); found != blocks_.end()) {
        found->second.stackWatch &= static_cast<uint8_t>(~stack_watch::FlagLoop);
    }
}

void TranslatedBlocks::flagLoopsUnhooked() {
    for (auto& [address, block] : blocks_) {
        if (block.endsInFlagLoop) block.stackWatch |= stack_watch::FlagLoop;
    }
}

namespace {

// What SP's parity is, instruction by instruction through a block: SP's
// as the block begins, or registers' as it begins, or not known.
struct StackParity {
    RegisterFamilies from = 0;
    bool unknown = false;
    RegisterFamilies written = 0;  // by the instructions before
    // Registers that hold a copy of SP as the block began, moved evenly
    // (mov bp, sp; ... mov sp, bp: a frame's function in one block).
    RegisterFamilies likeEntrySp = 0;
};

// False if the instruction uses the stack at an SP whose parity the block
// cannot tell as it begins (mov sp, ax after ax was written; lss; pop sp).
bool FollowStack(const DecodedInstruction& instruction, StackParity& parity, TranslatedBlock& block) {
    block.stackReach += instruction.stackReach;
    const auto use = [&] {
        if (!instruction.usesStack) return true;
        if (parity.unknown || (instruction.wideStack && parity.from != 0)) return false;
        if (instruction.wideStack) block.stackWatch |= stack_watch::WideStack;
        if (parity.from == 0) block.stackWatch |= stack_watch::UsesStack;
        block.evenAtEntry |= parity.from;
        return true;
    };
    if (!instruction.stackAfterSetting && !use()) return false;
    if (instruction.setsStackParity) {
        block.stackWatch |= stack_watch::SetsParity;
        if (instruction.stackFrom != 0 && (instruction.stackFrom & ~parity.likeEntrySp) == 0) {
            parity.unknown = false;
            parity.from = 0;
        } else {
            parity.unknown = instruction.stackFrom == 0 || (instruction.stackFrom & parity.written) != 0;
            parity.from = parity.unknown ? 0 : instruction.stackFrom;
        }
    }
    if (instruction.stackAfterSetting && !use()) return false;
    parity.written |= instruction.writes;
    parity.likeEntrySp &= ~instruction.writes;
    if (instruction.stackTo != 0 && !parity.unknown && parity.from == 0) parity.likeEntrySp |= instruction.stackTo;
    return true;
}

}  // namespace

TranslatedBlock TranslatedBlocks::decode(uint32_t address, uint32_t size) const {
    constexpr uint32_t LongestInstruction = 15;
    TranslatedBlock block;
    block.address = address;
    // The bytes past the block let its last instruction decode whole.
    std::vector<uint8_t> bytes = memory_.bytesAt(address, size + LongestInstruction);
    if (bytes.size() < size) {
        block.stepped = true;
        return block;
    }
    block.bytes.assign(bytes.begin(), bytes.begin() + size);
    uint32_t offset = 0;
    RegisterFamilies addressing = 0;
    StackParity parity;
    while (offset < size) {
        const auto instruction = DecodeInstruction(std::span(bytes).subspan(offset));
        if (instruction && instruction->kind == InstructionKind::FarThroughRegister) block.refused = address + offset;
        if (!instruction || instruction->kind == InstructionKind::Halt ||
            instruction->kind == InstructionKind::FarThroughRegister ||
            instruction->kind == InstructionKind::DebugRegisterWrite ||
            instruction->kind == InstructionKind::TimeStampRead || instruction->wrapsData ||
            !FollowStack(*instruction, parity, block)) {
            block.stepped = true;
            return block;
        }
        if (instruction->kind == InstructionKind::Port) block.ports.push_back(static_cast<uint16_t>(block.starts.size()));
        block.starts.push_back(static_cast<uint16_t>(offset));
        block.movesCs = block.movesCs || instruction->movesCs;
        block.writesMemory = block.writesMemory || instruction->writesMemory;
        addressing |= instruction->addressing;
        block.holdsOffInterrupts = HoldsOffInterrupts(std::span(bytes).subspan(offset));
        block.endsInFlagLoop = instruction->kind == InstructionKind::FlagLoop;
        offset += instruction->length;
        if (offset < size && (instruction->writes & addressing) != 0) block.replaysFaults = true;
    }
    block.stepped = offset != size;
    if (block.evenAtEntry != 0) block.stackWatch |= stack_watch::EvenAtEntry;
    if (!block.stepped && !block.starts.empty()) {
        const auto last = std::span(block.bytes).subspan(block.starts.back());
        if (last.size() >= 2 && SourceOf(last.back(), last, true) == InterruptSource::IntN) block.intNumber = last.back();
    }
    return block;
}

}  // namespace dos
