#include "cpu/pc_memory.h"

#include <algorithm>
#include <new>

#include "cpu/unicorn_cpu.h"

namespace dos {

namespace {

constexpr uint32_t ColourAdapterAddress = 0xB8000;
constexpr uint32_t MonochromeAdapterAddress = 0xB0000;
constexpr uint32_t ColourAdapterWindow = 0x8000;

// The program segment prefix, as far as a .COM is concerned.
constexpr uint16_t PspTerminate = 0x00;       // int 20h: a near return to offset 0 ends the program
constexpr uint16_t PspMemoryTop = 0x02;       // first segment past the program's memory
constexpr uint16_t PspDosCall = 0x50;         // int 21h, retf
constexpr uint16_t PspCommandTail = 0x80;     // length, then the text and a carriage return
constexpr uint16_t ComEntry = 0x100;

}  // namespace

PcMemory::PcMemory(sim::SimulatedPc& pc)
    : video_(pc.video()),
      adapterAddress_(video_.adapter() == sim::Adapter::Colour ? ColourAdapterAddress : MonochromeAdapterAddress),
      adapterBytes_(video_.adapter() == sim::Adapter::Colour ? sim::VideoAdapter::ColourMemoryBytes
                                                            : sim::VideoAdapter::MonochromeMemoryBytes),
      adapterWindow_(video_.adapter() == sim::Adapter::Colour ? ColourAdapterWindow : adapterBytes_),
      conventional_(pc.memory().bytes()),
      rom_(pc.rom().bytes()) {}

void PcMemory::mapInto(UnicornCpu& cpu) {
    cpu.map(0, conventional_.data(), conventional_.size());
    for (uint32_t copy = 0; copy < adapterWindow_; copy += adapterBytes_) {
        cpu.map(adapterAddress_ + copy, video_.memory().data(), adapterBytes_);
    }
    cpu.mapReadOnly(sim::Rom::Address, rom_.data(), rom_.size());
}

void PcMemory::load(const ComImage& image) {
    uint8_t* psp = &conventional_[uint32_t{ProgramSegment} << 4];
    const auto put = [psp](uint16_t offset, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), psp + offset);
    };
    put(PspTerminate, {0xCD, 0x20});
    constexpr uint16_t memoryTop = ConventionalBytes >> 4;
    put(PspMemoryTop, {memoryTop & 0xFF, memoryTop >> 8});
    put(PspDosCall, {0xCD, 0x21, 0xCB});
    put(PspCommandTail, {0x00, 0x0D});
    std::copy(image.bytes.begin(), image.bytes.end(), psp + ComEntry);
}

std::optional<uint8_t> PcMemory::byteAt(uint16_t segment, uint16_t offset) const {
    return byteAtLinear((uint32_t{segment} << 4) + offset);
}

std::optional<uint8_t> PcMemory::byteAtLinear(uint32_t address) const {
    if (address < conventional_.size()) return conventional_[address];
    if (address >= adapterAddress_ && address - adapterAddress_ < adapterWindow_) {
        return video_.memory()[(address - adapterAddress_) % adapterBytes_];
    }
    if (address >= sim::Rom::Address && address - sim::Rom::Address < sim::Rom::Bytes) {
        return rom_[address - sim::Rom::Address];
    }
    return std::nullopt;
}

std::vector<uint8_t> PcMemory::bytesAt(uint32_t address, uint32_t count) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto byte = byteAtLinear(address + i);
        if (!byte) break;
        bytes.push_back(*byte);
    }
    return bytes;
}

bool PcMemory::holdsOutsideConventional(uint32_t address, std::span<const uint8_t> bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (byteAtLinear(address + static_cast<uint32_t>(i)) != bytes[i]) return false;
    }
    return true;
}

}  // namespace dos
