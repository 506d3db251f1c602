#include "cpu/pc_memory.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "cpu/memory_blocks.h"
#include "cpu/unicorn_cpu.h"

namespace dos {

namespace {

constexpr uint32_t ColourAdapterAddress = 0xB8000;
constexpr uint32_t MonochromeAdapterAddress = 0xB0000;
// Both adapters answer 32 KiB of addresses and repeat their memory through
// them: the colour one its 16 KiB twice, the monochrome one its 4 KiB eight
// times (B0000h to B7FFFh).
constexpr uint32_t ColourAdapterWindow = 0x8000;
constexpr uint32_t MonochromeAdapterWindow = 0x8000;
// From the end of the colour adapter's window to the ROM: the adapters'
// and option ROMs' addresses, where nothing is fitted.
constexpr uint32_t UnansweredAddress = ColourAdapterAddress + ColourAdapterWindow;
constexpr uint32_t UnansweredBytes = sim::Rom::Address - UnansweredAddress;
constexpr uint8_t UnansweredByte = 0xFF;

// The program segment prefix, as far as a .COM is concerned.
constexpr uint16_t PspTerminate = 0x00;       // int 20h: a near return to offset 0 ends the program
constexpr uint16_t PspMemoryTop = 0x02;       // first segment past the program's memory
constexpr uint16_t PspDosCall = 0x50;         // int 21h, retf
constexpr uint16_t PspParent = 0x16;
constexpr uint16_t PspHandles = 0x18;         // the job file table: which file each handle is
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspHandleCount = 0x32;
constexpr uint16_t PspHandleTable = 0x34;     // far pointer to the job file table
constexpr uint16_t ComEntry = 0x100;
constexpr uint16_t ComStackTop = 0xFFFE;      // under the word 0 that a near return takes to int 20h
constexpr uint16_t HandleCount = 20;
// Handles 0 to 2 are the console, 3 the auxiliary device, 4 the printer;
// the rest are closed.
constexpr uint8_t OpenHandles[] = {0x01, 0x01, 0x01, 0x00, 0x02};
constexpr uint8_t ClosedHandle = 0xFF;
constexpr std::string_view CommandInterpreter = "COMSPEC=C:\\COMMAND.COM";
constexpr uint16_t WholeMemory = 0xFFFF;  // more than any block: asks for the largest

void PutWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The program's name as DOS 4 and later keep it in its memory block: the
// file's name without the drive, the folders and the extension.
std::string BlockName(const std::string& dosPath) {
    std::string name = dosPath.substr(dosPath.find_last_of('\\') + 1);
    return name.substr(0, std::min(name.find('.'), std::size_t{8}));
}

}  // namespace

PcMemory::PcMemory(sim::SimulatedPc& pc)
    : video_(pc.video()),
      adapterAddress_(video_.adapter() == sim::Adapter::Colour ? ColourAdapterAddress : MonochromeAdapterAddress),
      adapterBytes_(video_.adapter() == sim::Adapter::Colour ? sim::VideoAdapter::ColourMemoryBytes
                                                            : sim::VideoAdapter::MonochromeMemoryBytes),
      adapterWindow_(video_.adapter() == sim::Adapter::Colour ? ColourAdapterWindow : MonochromeAdapterWindow),
      conventional_(pc.memory().bytes()),
      rom_(pc.rom().bytes()) {}

void PcMemory::mapInto(UnicornCpu& cpu) {
    cpu.map(0, conventional_.data(), conventional_.size());
    for (uint32_t copy = 0; copy < adapterWindow_; copy += adapterBytes_) {
        cpu.map(adapterAddress_ + copy, video_.memory().data(), adapterBytes_);
    }
    cpu.mapUnanswered(UnansweredAddress, UnansweredBytes);
    cpu.mapReadOnly(sim::Rom::Address, rom_.data(), rom_.size());
}

PcMemory::Start PcMemory::load(const ProgramImage& program) {
    MemoryBlocks blocks(conventional_, FirstControlBlock, MemoryTop);
    blocks.startWithOneBlock(0);  // free, to be handed out as DOS loads
    blocks.allocate(EnvironmentParagraphs, ProgramSegment);
    writeEnvironment(program.dosPath);
    const uint16_t available = blocks.allocate(WholeMemory, ProgramSegment).value;
    const auto* exe = std::get_if<ExeImage>(&program.code);
    // Loading checked that the program fits.
    const uint16_t size = exe ? std::get<ExePlacement>(PlaceExe(*exe, available)).blockParagraphs : available;
    blocks.allocate(size, ProgramSegment);
    blocks.name(ProgramSegment, BlockName(program.dosPath));
    writePrefix(static_cast<uint16_t>(ProgramSegment + size));
    Start start = exe ? loadExe(*exe) : loadCom(std::get<ComImage>(program.code));
    const std::span<uint8_t> prefix = conventional_.subspan(uint32_t{ProgramSegment} << 4, 0x100);
    start.ax = WriteCommandTail(prefix, program.tail);
    return start;
}

void PcMemory::writePrefix(uint16_t memoryTop) {
    uint8_t* psp = &conventional_[uint32_t{ProgramSegment} << 4];
    const auto put = [psp](uint16_t offset, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), psp + offset);
    };
    put(PspTerminate, {0xCD, 0x20});
    PutWord(psp + PspMemoryTop, memoryTop);
    PutWord(psp + PspParent, ProgramSegment);
    std::fill_n(psp + PspHandles, HandleCount, ClosedHandle);
    std::copy(std::begin(OpenHandles), std::end(OpenHandles), psp + PspHandles);
    PutWord(psp + PspEnvironment, EnvironmentSegment);
    PutWord(psp + PspHandleCount, HandleCount);
    PutWord(psp + PspHandleTable, PspHandles);
    PutWord(psp + PspHandleTable + 2, ProgramSegment);
    put(PspDosCall, {0xCD, 0x21, 0xCB});
}

// The environment DOS gives a program: its variables, an empty one to end
// them, a count of 1 and the program's own path (DOS 3 and later).
void PcMemory::writeEnvironment(const std::string& dosPath) {
    uint8_t* at = &conventional_[uint32_t{EnvironmentSegment} << 4];
    const std::size_t room = std::size_t{EnvironmentParagraphs} * 16;
    std::fill_n(at, room, 0);
    std::copy(CommandInterpreter.begin(), CommandInterpreter.end(), at);
    std::size_t used = CommandInterpreter.size() + 2;  // its zero, and the empty one
    PutWord(at + used, 1);
    used += 2;
    const std::size_t pathBytes = std::min(dosPath.size(), room - used - 1);
    std::copy_n(dosPath.begin(), pathBytes, at + used);
}

PcMemory::Start PcMemory::loadCom(const ComImage& com) {
    std::copy(com.bytes.begin(), com.bytes.end(), &conventional_[(uint32_t{ProgramSegment} << 4) + ComEntry]);
    return {ProgramSegment, ComEntry, ProgramSegment, ComStackTop, 0};
}

PcMemory::Start PcMemory::loadExe(const ExeImage& exe) {
    const uint16_t available = MemoryTop - ProgramSegment;
    const ExePlacement placement = std::get<ExePlacement>(PlaceExe(exe, available));
    const uint16_t loadSegment = static_cast<uint16_t>(ProgramSegment + placement.loadSegment);
    std::copy(exe.image.begin(), exe.image.end(), &conventional_[uint32_t{loadSegment} << 4]);
    for (const ExeImage::Relocation& relocation : exe.relocations) {
        uint8_t* word = &conventional_[((uint32_t{loadSegment} + relocation.segment) << 4) + relocation.offset];
        PutWord(word, static_cast<uint16_t>((word[0] | word[1] << 8) + loadSegment));
    }
    return {static_cast<uint16_t>(loadSegment + exe.codeSegment), exe.instructionPointer,
            static_cast<uint16_t>(loadSegment + exe.stackSegment), exe.stackPointer, 0};
}

std::optional<uint8_t> PcMemory::byteAt(uint16_t segment, uint16_t offset) const {
    return byteAtLinear((uint32_t{segment} << 4) + offset);
}

std::optional<uint8_t> PcMemory::byteAtLinear(uint32_t address) const {
    if (address < conventional_.size()) return conventional_[address];
    if (address >= adapterAddress_ && address - adapterAddress_ < adapterWindow_) {
        return video_.memory()[(address - adapterAddress_) % adapterBytes_];
    }
    if (NothingAnswersAt(address)) return UnansweredByte;
    if (address >= sim::Rom::Address && address - sim::Rom::Address < sim::Rom::Bytes) {
        return rom_[address - sim::Rom::Address];
    }
    return std::nullopt;
}

bool PcMemory::NothingAnswersAt(uint32_t address) {
    return address >= UnansweredAddress && address - UnansweredAddress < UnansweredBytes;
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
        // An address outside the PC's memory yields nullopt, which differs from any byte, so the
        // answer there is false.
        if (byteAtLinear(address + static_cast<uint32_t>(i)) != bytes[i]) return false;
    }
    return true;
}

}  // namespace dos
