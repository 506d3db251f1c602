// The memory a program sees: the simulated PC's 640 KiB of conventional
// memory, the display adapter's own memory at its address (B800:0000
// colour, B000:0000 mono) and the firmware's ROM at F000:0000. The colour
// adapter's 16 KiB appear twice, as the adapter repeats them through its
// 32 KiB window (B8000h to BFFFFh), the monochrome adapter's 4 KiB eight
// times (B0000h to B7FFFh). From C0000h up to the ROM nothing
// answers, as on a PC bus with no card there: a read gives FFh and a write
// is lost (what B800:8000-FFFF reaches, and option ROMs' addresses). The
// rest of the address space (past 640 KiB, the other adapter's memory,
// beyond 1 MiB) is outside the PC's memory, and touching it (or writing
// the ROM) ends the run.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cpu/com_image.h"
#include "cpu/program_image.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

class UnicornCpu;

class PcMemory {
public:
    static constexpr uint32_t ConventionalBytes = sim::ConventionalMemory::Bytes;
    // 64 KiB-aligned, so that the low 16 bits of a linear address in it are
    // the offset (Unicorn 2.0.1 reads IP that way in some hooks).
    static constexpr uint16_t ProgramSegment = 0x1000;

    // DOS's memory blocks: the environment's, then the program's, whose
    // control block lies just below the program segment prefix.
    static constexpr uint16_t EnvironmentParagraphs = 0x10;
    static constexpr uint16_t FirstControlBlock = ProgramSegment - 2 - EnvironmentParagraphs;
    static constexpr uint16_t EnvironmentSegment = FirstControlBlock + 1;
    static constexpr uint16_t MemoryTop = ConventionalBytes >> 4;

    // The registers a program starts with, as DOS leaves them.
    struct Start {
        uint16_t cs, ip, ss, sp;
        uint16_t ax;  // whether the drives of the two file control blocks exist
    };

    explicit PcMemory(sim::SimulatedPc& pc);

    // Maps the regions into the processor, the adapter's memory as often as it repeats.
    void mapInto(UnicornCpu& cpu);
    // The program segment prefix, the environment and the memory blocks,
    // and the program: a .COM at offset 100h of the prefix's segment, an
    // .EXE's image a paragraph past the prefix (or at the top of memory, if
    // it asks to be loaded high) with its relocations added.
    Start load(const ProgramImage& program);

    // A byte at a segment and offset (offsets wrap within the segment, as
    // real mode addresses them); nullopt outside the PC's memory.
    std::optional<uint8_t> byteAt(uint16_t segment, uint16_t offset) const;
    std::optional<uint8_t> byteAtLinear(uint32_t address) const;
    // Whether a linear address is one where nothing answers (reads FFh).
    static bool NothingAnswersAt(uint32_t address);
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
    void writePrefix(uint16_t memoryTop);
    void writeEnvironment(const std::string& dosPath);
    Start loadCom(const ComImage& com);
    Start loadExe(const ExeImage& exe);
    bool holdsOutsideConventional(uint32_t address, std::span<const uint8_t> bytes) const;

    sim::VideoAdapter& video_;
    uint32_t adapterAddress_;
    uint32_t adapterBytes_;   // the adapter's own memory
    uint32_t adapterWindow_;  // the addresses that reach it
    std::span<uint8_t> conventional_;
    std::span<uint8_t, sim::Rom::Bytes> rom_;
};

}  // namespace dos
