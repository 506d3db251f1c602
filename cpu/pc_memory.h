// The memory a program sees: the simulated PC's 640 KiB of conventional
// memory, the display adapter's own memory at its address (B800:0000
// colour, B000:0000 mono) and the firmware's ROM at F000:0000. The colour
// adapter's 16 KiB appear twice, as the adapter repeats them through its
// 32 KiB window (B8000h to BFFFFh). Nothing else is there: the rest of the
// address space is outside the PC's memory, and touching it (or writing
// the ROM) ends the run.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cpu/com_image.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

class UnicornCpu;

class PcMemory {
public:
    static constexpr uint32_t ConventionalBytes = sim::ConventionalMemory::Bytes;
    // 64 KiB-aligned, so that the low 16 bits of a linear address in it are
    // the offset (Unicorn 2.0.1 reads IP that way in some hooks).
    static constexpr uint16_t ProgramSegment = 0x1000;

    explicit PcMemory(sim::SimulatedPc& pc);

    // Maps the regions into the processor, the colour adapter's twice.
    void mapInto(UnicornCpu& cpu);
    // The program segment prefix and the image at offset 100h, as DOS
    // loads a .COM.
    void load(const ComImage& image);

    // A byte at a segment and offset (offsets wrap within the segment, as
    // real mode addresses them); nullopt outside the PC's memory.
    std::optional<uint8_t> byteAt(uint16_t segment, uint16_t offset) const;
    std::optional<uint8_t> byteAtLinear(uint32_t address) const;
    // Up to `count` bytes from a linear address, as far as the memory goes.
    std::vector<uint8_t> bytesAt(uint32_t address, uint32_t count) const;
    // Whether the memory holds these bytes at a linear address: for every
    // block of code each time it runs, so in words where it can.
    bool holds(uint32_t address, std::span<const uint8_t> bytes) const {
        if (address >= conventional_.size() || bytes.size() > conventional_.size() - address) {
            return holdsOutsideConventional(address, bytes);
        }
        const uint8_t* here = conventional_.data() + address;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            uint64_t a, b;
            std::memcpy(&a, here + i, 8);
            std::memcpy(&b, bytes.data() + i, 8);
            if (a != b) return false;
        }
        for (; i < bytes.size(); ++i) {
            if (here[i] != bytes[i]) return false;
        }
        return true;
    }
    // The bytes of conventional memory, for a program's code that the
    // processor itself rewrites for a moment.
    std::span<uint8_t> conventional() { return conventional_; }

private:
    bool holdsOutsideConventional(uint32_t address, std::span<const uint8_t> bytes) const;

    sim::VideoAdapter& video_;
    uint32_t adapterAddress_;
    uint32_t adapterBytes_;   // the adapter's own memory
    uint32_t adapterWindow_;  // the addresses that reach it
    std::span<uint8_t> conventional_;
    std::span<uint8_t, sim::Rom::Bytes> rom_;
};

}  // namespace dos
