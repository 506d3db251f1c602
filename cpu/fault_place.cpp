// Where a fault, a trap or an access outside the PC's memory is: the
// instruction in the running block that made it, and what the run's end
// says of it.
#include "cpu/program_session.h"

namespace dos {

using namespace run_constants;

// Where in the block the processor was: IP is on the instruction that
// raised an exception, past the one that trapped or interrupted; a fault
// ends the block there, uncounting the instructions after it.
void ProgramSession::placeInBlock(uint32_t ip) {
    if (!current_) return;
    const uint32_t linear = segmentBase() + ip;
    if (linear == current_->end() && current_->count() != 0) {
        lastInstruction_ = current_->address + current_->starts.back();
    } else if (const auto index = current_->indexAt(linear)) {
        lastInstruction_ = current_->address + current_->starts[*index];
        instructions_ = blockStart_ + *index + 1;
    } else if (current_->count() != 0) {
        lastInstruction_ = current_->address + current_->starts.back();
    }
}

// No DOS handler takes the processor's exceptions for the program: the run
// ends where the processor left IP (the faulting instruction, or the next
// one after a trap).
void ProgramSession::exception(uint8_t vector, uint32_t ip) {
    // CS as the processor left it: a trap after a far transfer is at its
    // target.
    lastInstruction_ = (cpu_.read(UC_X86_REG_CS) << 4) + (ip & 0xFFFFu);
    if (vector == DivideErrorVector) {
        end(DivideOverflow, "divide overflow: division by zero or a quotient too large (DOS says \"Divide overflow\")");
        return;
    }
    std::string problem = ExceptionName(vector);
    if (LeavesIpOnTheInstruction(vector)) problem += ", " + bytesAtLast();
    if (vector == PageFaultVector) problem += " at linear address " + Hex(cpu_.read(UC_X86_REG_CR2), 5) + "h";
    end(ProcessorException, problem);
}

InterruptSource ProgramSession::sourceOf(uint8_t vector, bool ipMovedPast) const {
    if (current_ && lastInstruction_ >= current_->address && lastInstruction_ < current_->end()) {
        return SourceOf(vector, std::span(current_->bytes).subspan(lastInstruction_ - current_->address),
                        ipMovedPast);
    }
    // As the processor fetched it, across the segment's end too.
    return SourceOf(vector, wrappedInstruction(lastInstruction_), ipMovedPast);
}

void ProgramSession::invalidMemory(uc_mem_type type, uint64_t address) {
    const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    const auto linear = static_cast<uint32_t>(address);
    const std::string message = std::string(fetch ? "fetch" : write ? "write" : "read") +
                                " outside the PC's memory, at linear address " + Hex(linear, 5) + "h";
    // A fetch ran nothing there: the place is the fetch's own CS:IP. Where
    // nothing answers, the processor would find FFh FFh, an invalid opcode
    // (the emulator runs no code from there).
    if (fetch) {
        if (fetchedAhead(linear) || wrapsIpAtFetch()) return;
        lastInstruction_ = linear;
        if (PcMemory::NothingAnswersAt(linear)) {
            end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast() +
                                        " (nothing answers at linear address " + Hex(linear, 5) + "h)");
            return;
        }
        end(OutsideMemory, message);
        return;
    }
    placeCs_ = cs_;
    if (replay_.active) {  // an instruction at a time: the place is the instruction's
        if (write != replay_.write || linear != replay_.address) {
            replayDiverged();
            return;
        }
        end(OutsideMemory, message);
        return;
    }
    placeAccess(linear, !write);
    if (current_ && current_->replaysFaults && !stepping_) {
        replay_ = Replay{true,           false,         write,   linear, current_->address, current_->end(),
                         blockStart_ + current_->count(), lastInstruction_, instructions_, message};
        cpu_.stop();
        return;
    }
    end(OutsideMemory, message);
}

// The block runs again from its start and its registers then, an
// instruction at a time, to the read or write outside memory (its stores
// again store what they stored, its in instructions read what they read,
// its out instructions are not made again).
void ProgramSession::startReplay() {
    replay_.requested = false;
    replay_.active = true;
    instructions_ = blockStart_;
    portsReplayed_ = 0;
    current_ = nullptr;
    cpu_.write(EntryRegisters, blockEntry_);
    stepFrom(replay_.begin, replay_.end);
    cpu_.write(UC_X86_REG_EIP, restartIp_);
}

// It went otherwise (a store it made before changed what it does): the
// registers alone say where the fault was.
void ProgramSession::replayDiverged() {
    lastInstruction_ = replay_.fallbackPlace;
    instructions_ = replay_.fallbackCount;
    end(OutsideMemory, replay_.message);
}

bool ProgramSession::replayLeft(uint32_t linear) {
    if (!replay_.active || (linear >= replay_.begin && linear < replay_.end)) return false;
    replayDiverged();
    return true;
}

// Unicorn leaves IP at the start of the block after a read or write outside
// memory, with the registers as the instruction that made it found them:
// it is the block's first instruction whose operands, from those
// registers, reach that address.
void ProgramSession::placeAccess(uint32_t address, bool read) {
    if (!current_) return;
    const AddressRegisters registers = addressRegisters();
    for (uint32_t index = 0; index < current_->count(); ++index) {
        const uint32_t start = current_->starts[index];
        const auto bytes = std::span(current_->bytes).subspan(start);
        for (const MemoryRange& range : MemoryAccesses(bytes, registers, read)) {
            if (address - range.first < range.bytes) {
                lastInstruction_ = current_->address + start;
                instructions_ = blockStart_ + index + 1;
                return;
            }
        }
    }
    lastInstruction_ = current_->address;
}

AddressRegisters ProgramSession::addressRegisters() const {
    constexpr std::array regs = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                 UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                                 UC_X86_REG_ES,  UC_X86_REG_CS,  UC_X86_REG_SS,  UC_X86_REG_DS,
                                 UC_X86_REG_FS,  UC_X86_REG_GS};
    std::array<uint32_t, regs.size()> v{};
    cpu_.read(regs, v);
    const auto segment = [](uint32_t value) { return static_cast<uint16_t>(value); };
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
            segment(v[8]), segment(v[9]), segment(v[10]), segment(v[11]), segment(v[12]), segment(v[13])};
}

// The instruction's own bytes, wrapping within its segment as it fetched
// them.
std::string ProgramSession::bytesAtLast() const {
    const uint16_t cs = placeSegment();
    const auto ip = static_cast<uint16_t>(lastInstruction_ - (uint32_t{cs} << 4));
    std::string bytes;
    for (uint32_t i = 0; i < 4; ++i) {
        const auto byte = memory_.byteAt(cs, static_cast<uint16_t>(ip + i));
        if (!byte) break;
        bytes += (bytes.empty() ? "bytes " : " ") + Hex(*byte, 2);
    }
    return bytes.empty() ? "outside the PC's memory" : bytes;
}

}  // namespace dos
