#include "fuzz/dos_program/oracle/stepped_run.h"

#include <algorithm>
#include <cstdio>

#include "cpu/dos_entries.h"
#include "cpu/processor_exception.h"
#include "cpu/unicorn_escapes.h"
#include "fuzz/dos_program/oracle/stepper.h"

namespace oracle {

using namespace dos;

namespace {

constexpr uint8_t InvalidOpcodeVector = 6;
constexpr uint8_t HaltOpcode = 0xF4;
constexpr uint8_t EnterOpcode = 0xC8;
constexpr uint32_t LongestWrite = 16;  // no write Unicorn makes at once is wider

bool SameRegisters(const State& a, const State& b) { return std::equal(a.begin(), a.end() - 1, b.begin()); }

AddressRegisters AddressesOf(const State& v) {
    const auto s = [](uint32_t value) { return static_cast<uint16_t>(value); };
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], s(v[8]), s(v[9]), s(v[10]), s(v[11]), s(v[12]), s(v[13])};
}

// Where the instruction's opcode begins, after its prefixes.
std::size_t OpcodeStart(const std::vector<uint8_t>& bytes) {
    std::size_t i = 0;
    static constexpr uint8_t Prefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
    while (i < bytes.size() && std::find(std::begin(Prefixes), std::end(Prefixes), bytes[i]) != std::end(Prefixes)) ++i;
    return i;
}

// Whether the instruction holds off hardware interrupts until the next one
// has run, as the 8086 does: sti, a load of SS (mov ss, pop ss).
bool FarReturn(const std::vector<uint8_t>& bytes) {
    const std::size_t opcode = OpcodeStart(bytes);
    return opcode < bytes.size() && (bytes[opcode] == 0xCA || bytes[opcode] == 0xCB);
}

bool HoldsOffInterrupts(const std::vector<uint8_t>& bytes) {
    const std::size_t i = OpcodeStart(bytes);
    if (i >= bytes.size()) return false;
    const uint8_t opcode = bytes[i];
    if (opcode == 0xFB || opcode == 0x17) return true;
    return opcode == 0x8E && i + 1 < bytes.size() && ((bytes[i + 1] >> 3) & 7) == 2;
}

}  // namespace

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

Stepper::Stepper(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings, std::FILE* steps)
    : pc_(pc),
      settings_(settings),
      memory_(pc),
      dispatch_(pc, cpu_, memory_, settings),
      frames_(cpu_, pc.memory().bytes()),
      charge_(pc.config().instructionTime.value_or(sim::InstructionTime::None())),
      steps_(steps) {
    memory_.mapInto(cpu_);
    ProgramImage program;
    program.code = image;
    const PcMemory::Start start = memory_.load(program);
    InstallDosEntries(pc.memory().bytes());
    for (uc_x86_reg segment : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
        cpu_.write(segment, PcMemory::ProgramSegment);
    }
    cpu_.write(UC_X86_REG_IP, start.ip);
    cpu_.write(UC_X86_REG_SP, start.sp);
    cpu_.write(UC_X86_REG_AX, start.ax);
    if (settings.interruptsEnabledAtStart) {
        cpu_.write(UC_X86_REG_EFLAGS, cpu_.read(UC_X86_REG_EFLAGS) | InterruptFlagBit);
    }
    cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnCode), this);
    cpu_.addHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this);
    cpu_.addHook(UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalid), this);
    cpu_.addInstructionHook(UC_X86_INS_IN, reinterpret_cast<void*>(&OnIn), this);
    cpu_.addInstructionHook(UC_X86_INS_OUT, reinterpret_cast<void*>(&OnOut), this);
}

SteppedEnd Stepper::run() {
    uc_err error = UC_ERR_OK;
    for (;;) {
        restart_ = false;
        error = cpu_.run();
        if (readAheadAt_ && error == UC_ERR_OK && !restart_ && !pending_ && !ended_) {
            // The program came to run code there: it is fetched now.
            readAheadAt_.reset();
            cpu_.setExits({});
            cpu_.flushTranslations();
            continue;
        }
        if (ipWrapped_ && !pending_ && !ended_) {
            ipWrapped_ = false;
            cpu_.write(UC_X86_REG_EIP, restartIp_);
            continue;
        }
        if (readAheadAgain_ && !pending_ && !ended_) {
            readAheadAgain_ = false;
            cpu_.flushTranslations();
            flush_ = false;
            continue;
        }
        if (error != UC_ERR_OK || pending_ || ended_ || !restart_) break;
        cpu_.write(UC_X86_REG_EIP, restartIp_);
        // Every translation goes where some must: Unicorn 2.0.1 drops a
        // range that spans two pages and crashes later.
        if (flush_) cpu_.flushTranslations();
        flush_ = false;
    }
    if (parked_) finishStraddle();
    settleWrappedData();
    if (pending_) std::rethrow_exception(pending_);
    if (ended_) return result_;
    if (cpu_.aborted()) {
        last_ = (cpu_.read(UC_X86_REG_CS) << 4) + cpu_.read(UC_X86_REG_IP);
        result_.placeIsABlocks = true;
        const std::string& said = cpu_.abortText();
        if (said.find("tcg fatal error") == std::string::npos) {
            end(InvalidInstruction, "the emulator gave up on the code from here: " + said.substr(0, said.find('\n')));
        } else {
            end(InvalidInstruction, "the code from here holds an invalid instruction that the emulator cannot translate");
        }
    } else if (error == UC_ERR_INSN_INVALID) {
        if (SourceOf(InvalidOpcodeVector, ownBytes(last_), true) == InterruptSource::IntN) {
            end(NotProvided, dispatch_.notProvided(InvalidOpcodeVector));
        } else {
            end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAt(last_));
        }
    } else if (error != UC_ERR_OK) {
        end(OutsideMemory, std::string("the processor stopped: ") + uc_strerror(error));
    } else {
        end(Halted, "the processor stopped");
    }
    return result_;
}

void Stepper::OnCode(uc_engine*, uint64_t address, uint32_t, void* self) {
    static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.code(static_cast<uint32_t>(address)); });
}

void Stepper::OnInterrupt(uc_engine*, uint32_t number, void* self) {
    static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.interrupt(static_cast<uint8_t>(number)); });
}

bool Stepper::OnInvalid(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self) {
    static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.invalid(type, static_cast<uint32_t>(address)); });
    return false;
}

uint32_t Stepper::OnIn(uc_engine*, uint32_t port, int size, void* self) {
    uint32_t value = 0;
    static_cast<Stepper*>(self)->guard([&](Stepper& s) {
        s.chargeTo(s.count_);
        value = s.dispatch_.in(port, size);
    });
    return value;
}

void Stepper::OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
    static_cast<Stepper*>(self)->guard([&](Stepper& s) {
        s.chargeTo(s.count_);
        s.dispatch_.out(port, size, value);
    });
}

void Stepper::OnParkedWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self) {
    auto& s = *static_cast<Stepper*>(self);
    for (int i = 0; i < size; ++i) {
        const uint64_t at = address + static_cast<uint64_t>(i);
        if (at >= s.after_ && at < s.after_ + s.parkedCount_) s.written_[at - s.after_] = true;
    }
}

void Stepper::restartAt(uint16_t ip) {
    restart_ = true;
    restartIp_ = ip;
    previousAt_.reset();  // the hook comes again at once, for the same instruction
    cpu_.stop();
}

// The instruction's bytes as the first PCs fetch them, wrapping within
// the segment.
std::vector<uint8_t> Stepper::ownBytes(uint32_t linear) const {
    std::vector<uint8_t> bytes;
    const auto cs = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    const auto ip = static_cast<uint16_t>(linear - (uint32_t{cs} << 4));
    for (uint32_t i = 0; i < LongestInstruction; ++i) {
        const auto byte = memory_.byteAt(cs, static_cast<uint16_t>(ip + i));
        if (!byte) break;
        bytes.push_back(*byte);
    }
    return bytes;
}

std::string Stepper::bytesAt(uint32_t linear) const {
    const std::vector<uint8_t> bytes = ownBytes(linear);
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) text += (text.empty() ? "bytes " : " ") + Hex(bytes[i], 2);
    return text.empty() ? "outside the PC's memory" : text;
}

void Stepper::code(uint32_t linear) {
    State state{};
    cpu_.read(StateRegisters, state);
    const std::vector<uint8_t> bytes = ownBytes(linear);
    const auto decoded = DecodeInstruction(bytes);
    // QEMU ran the instruction's store into its own block again, alone
    // (an instruction Zydis does not know may be a store to QEMU). The
    // flags may read otherwise the second time (QEMU computes them
    // lazily, and restores how before the store): the registers tell.
    // It does so once: an instruction that goes to itself as it was
    // counts again.
    if (previousAt_ == linear && SameRegisters(state, previous_) && (!decoded || decoded->writesMemory) &&
        !ranAgain_) {
        ranAgain_ = true;
        return;
    }
    ranAgain_ = false;
    const uint32_t base = (state[9] & 0xFFFFu) << 4;
    // The instruction whose word wrapped has run: the code may have changed.
    if (wrapped_.active && wrapped_.at != linear) {
        settleWrappedData();
        restartAt(static_cast<uint16_t>(linear - base));
        return;
    }
    const uint32_t offset = linear - base;
    // Unicorn's code buffer must never fill (cpu/unicorn_escapes.h).
    if (!parked_ && TranslatedBytes() >= TranslationBufferBytes / 4) {
        flush_ = true;
        restartAt(static_cast<uint16_t>(offset));
        return;
    }
    if (parked_ && straddleRan_) {
        finishStraddle();
        restartAt(static_cast<uint16_t>(offset));  // past FFFFh, IP wraps
        return;
    }
    if (offset >= SegmentBytes) {
        restartAt(static_cast<uint16_t>(offset - SegmentBytes));
        return;
    }
    const uint32_t flags = state[14];
    // A hardware interrupt comes before any instruction that IF and the
    // instruction before let it.
    if (!parked_ && !shadow_ && (flags & InterruptFlagBit) &&
        hardwareInterrupt(linear, static_cast<uint16_t>(offset), flags)) {
        return;
    }
    const uint32_t length = decoded && decoded->length != 0 ? decoded->length : LongestInstruction;
    if (offset + length > SegmentBytes && !(parked_ && parkedAt_ == linear)) {
        park(linear, base, length, bytes, state);
        return;
    }
    // A word or double word across its segment's end (data or the stack)
    // wraps to the segment's start, as on an 8086, where Unicorn alone
    // reaches on into the next 64 KiB (within conventional memory: past it
    // both reach on). Unicorn takes the stack's words one at a time, each
    // wrapped, so only one that itself crosses the end reaches on; but for
    // a far return it adds to the linear address, and the CS word reaches
    // on whenever the IP word ends at FFFFh. Those the oracle wraps itself
    // (wrapData()).
    if (const auto operand = decoded && (decoded->wrapsData || decoded->usesStack) && !wrapped_.active
                                 ? WrappingOperandOf(bytes, AddressesOf(state))
                                 : std::nullopt;
        operand && operand->segmentBase + SegmentBytes + operand->bytes <= memory_.conventional().size() &&
        reachesOn(*decoded, *operand, bytes)) {
        if (parked_) {
            cannotFollow("a word across its segment's end, of an instruction across the end of its own");
            return;
        }
        if (const std::size_t opcode = OpcodeStart(bytes); opcode < bytes.size() && bytes[opcode] == EnterOpcode) {
            cannotFollow("enter's frame across its segment's end, whose copies of frame pointers are not wrapped");
            return;
        }
        wrapData(linear, length, static_cast<uint16_t>(offset), *operand);
        return;
    }
    last_ = linear;
    placeCs_.reset();
    if (count_ + 1 > settings_.limits.instructions) {
        end(InstructionLimit,
            "still running after " + std::to_string(settings_.limits.instructions) + " instructions (--instruction-limit)");
        return;
    }
    // hlt and a far transfer through a register end the run as they
    // begin: within the limit, they count.
    ++count_;
    if (steps_) showStep(state, offset, bytes);
    straddleRan_ = parked_;
    shadow_ = HoldsOffInterrupts(bytes);
    // Where an end at this instruction would be placed.
    placeInTheProgram();
    result_.lastCounted = place(last_);
    last_ = linear;
    placeCs_.reset();
    if (!bytes.empty() && bytes[0] == HaltOpcode) {
        halt(static_cast<uint16_t>(offset), flags);
        return;
    }
    // A 386 has no rdtsc (Unicorn reads the host's counter).
    const std::size_t opcode = OpcodeStart(bytes);
    const bool readsTimeStamp = opcode + 1 < bytes.size() && bytes[opcode] == 0x0F && bytes[opcode + 1] == 0x31;
    if (IsFarTransferThroughRegister(bytes) || readsTimeStamp) {
        end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAt(linear));
        return;
    }
    if (IsDebugRegisterWrite(bytes)) {
        end(NotProvided, "a move into a debug register (a breakpoint) is not provided by the simulated PC");
        return;
    }
    previousAt_ = linear;
    previous_ = state;
}

// Whether Unicorn reaches on past the segment's end for the operand.
bool Stepper::reachesOn(const DecodedInstruction& decoded, const WrappingOperand& operand,
                        const std::vector<uint8_t>& bytes) {
    const uint32_t element = decoded.wrapsData ? operand.bytes : (decoded.wideStack && !FarReturn(bytes)) ? 4 : 2;
    return FarReturn(bytes) || (SegmentBytes - operand.offset) % element != 0;
}

// The segment's first bytes past its end, for Unicorn to fetch the
// instruction's last ones from, with a hook on their addresses: a byte
// the instruction writes there is the next segment's, the others go
// back. The run goes on from the instruction again.
void Stepper::park(uint32_t linear, uint32_t base, uint32_t length, const std::vector<uint8_t>& bytes,
                   const State& state) {
    const uint32_t after = base + SegmentBytes;
    const uint32_t count = linear + length - after;
    const std::span<uint8_t> memory = memory_.conventional();
    if (after + LongestInstruction > memory.size()) {
        last_ = linear;
        placeCs_.reset();
        end(OutsideMemory, "fetch outside the PC's memory, at linear address " +
                               Hex(static_cast<unsigned>(memory.size()), 5) + "h");
        return;
    }
    // What it reads is not known: it might read the bytes parked there.
    if (!DecodeInstruction(bytes)) {
        cannotFollow("an instruction the decoder does not know, near the segment's end");
        return;
    }
    if (!bytes.empty() && std::find(bytes.begin(), bytes.end(), EnterOpcode) != bytes.end()) {
        cannotFollow("an instruction across the segment's end that may be enter (a write hook changes it)");
        return;
    }
    for (const MemoryRange& range : MemoryAccesses(bytes, AddressesOf(state), true)) {
        if (range.first < after + count && range.first + range.bytes > after) {
            cannotFollow("an instruction across the segment's end that reads the bytes past it");
            return;
        }
    }
    std::copy_n(memory.begin() + after, count, saved_.begin());
    std::copy_n(memory.begin() + base, count, memory.begin() + after);
    written_.fill(false);
    after_ = after;
    parkedCount_ = count;
    parked_ = true;
    parkedAt_ = linear;
    straddleRan_ = false;
    writeHook_ = cpu_.addHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnParkedWrite), this,
                              after - (LongestWrite - 1), after + count - 1);
    flush_ = true;
    restartAt(static_cast<uint16_t>(linear - base));
}

// The word across its segment's end: its segment's first bytes past the
// end, where Unicorn reaches on; the instruction runs again from the start,
// translated anew, and is counted then. (Not with a write hook: Unicorn
// 2.0.1 calls none for a write across a page's end, pusha's with SP = 1
// at 1FFFFh among them.)
void Stepper::wrapData(uint32_t linear, uint32_t length, uint16_t ip, const WrappingOperand& operand) {
    const std::span<uint8_t> memory = memory_.conventional();
    const uint32_t past = operand.segmentBase + SegmentBytes;
    const uint32_t count = std::min<uint32_t>(wrapped_.saved.size(), operand.offset + operand.bytes - SegmentBytes);
    // The instruction is translated anew with those bytes there.
    if (linear < past + count && linear + length > past) {
        cannotFollow("a word across its segment's end, whose next segment holds the instruction");
        return;
    }
    std::copy_n(memory.begin() + past, count, wrapped_.saved.begin());
    std::copy_n(memory.begin() + operand.segmentBase, count, wrapped_.parked.begin());
    std::copy_n(wrapped_.parked.begin(), count, memory.begin() + past);
    wrapped_.active = true;
    wrapped_.at = linear;
    wrapped_.base = operand.segmentBase;
    wrapped_.count = count;
    flush_ = true;
    restartAt(ip);
}

// The instruction has run (or ended the run): what it wrote past the end
// goes to the segment's start (a byte written as it stood is the segment's
// own already), and the next segment has its own again.
void Stepper::settleWrappedData() {
    if (!wrapped_.active) return;
    const std::span<uint8_t> memory = memory_.conventional();
    const uint32_t past = wrapped_.base + SegmentBytes;
    for (uint32_t i = 0; i < wrapped_.count; ++i) {
        if (memory[past + i] != wrapped_.parked[i]) memory[wrapped_.base + i] = memory[past + i];
        memory[past + i] = wrapped_.saved[i];
    }
    wrapped_.active = false;
    flush_ = true;
}

void Stepper::finishStraddle() {
    const std::span<uint8_t> memory = memory_.conventional();
    for (uint32_t i = 0; i < parkedCount_; ++i) {
        if (!written_[i]) memory[after_ + i] = saved_[i];
    }
    cpu_.removeHook(writeHook_);
    flush_ = true;
    parked_ = false;
    parkedAt_.reset();
}

void Stepper::invalid(uc_mem_type type, uint32_t address) {
    settleWrappedData();
    const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    // Unicorn translating ahead of the instruction it is to run, from where
    // no memory is: a PC fetches nothing there until the program runs code
    // there. The run goes again, translating no further.
    // A jump with a 32-bit operand past FFFFh, to where no memory is: IP
    // wraps within the segment.
    if (const uint32_t eip = cpu_.read(UC_X86_REG_EIP); fetch && eip >= SegmentBytes) {
        restartIp_ = static_cast<uint16_t>(eip);
        ipWrapped_ = true;
        return;
    }
    const uint32_t next = (cpu_.read(UC_X86_REG_CS) << 4) + cpu_.read(UC_X86_REG_IP);
    if (fetch && address > next && readAheadAt_ != address) {
        readAheadAt_ = address;
        const uint64_t exit = address;
        cpu_.setExits(std::span(&exit, 1));
        flush_ = true;
        readAheadAgain_ = true;
        return;
    }
    if (fetch) last_ = address;
    // Where nothing answers, a PC's processor would find FFh FFh there.
    if (fetch && PcMemory::NothingAnswersAt(address)) {
        end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAt(address) +
                                    " (nothing answers at linear address " + Hex(address, 5) + "h)");
        return;
    }
    end(OutsideMemory, std::string(fetch ? "fetch" : write ? "write" : "read") +
                           " outside the PC's memory, at linear address " + Hex(address, 5) + "h");
}

void Stepper::chargeTo(uint64_t count) {
    if (count <= charged_) return;
    const uint64_t microseconds = charge_.add(count - charged_);
    charged_ = count;
    if (microseconds != 0) pc_.clock().advance(microseconds);
}

std::string Stepper::place(uint32_t linear) const {
    const uint32_t cs = placeCs_ ? *placeCs_ : cpu_.read(UC_X86_REG_CS);
    return Hex(cs, 4) + ":" + Hex((linear - (cs << 4)) & 0xFFFFu, 4);
}

void Stepper::end(int status, std::string problem, bool outputsKept) {
    if (ended_) return;
    placeInTheProgram();
    if (!problem.empty()) problem = "at " + place(last_) + ": " + problem;
    result_.end = RunEnd{status, std::move(problem), outputsKept};
    result_.instructions = count_;
    ended_ = true;
    cpu_.stop();
}

void Stepper::cannotFollow(std::string why) {
    result_.cannotFollow = std::move(why);
    ended_ = true;
    cpu_.stop();
}

void Stepper::showStep(const State& state, uint32_t offset, const std::vector<uint8_t>& bytes) const {
    std::fprintf(steps_, "%llu %04X:%04X", static_cast<unsigned long long>(count_), state[9] & 0xFFFFu, offset);
    for (std::size_t i = 0; i < 6; ++i) {
        if (i < bytes.size()) {
            std::fprintf(steps_, " %02X", bytes[i]);
        } else {
            std::fprintf(steps_, "   ");
        }
    }
    static constexpr const char* Names[] = {"ax", "bx", "cx", "dx", "si", "di", "bp", "sp", "es", "cs", "ss", "ds"};
    for (std::size_t i = 0; i < std::size(Names); ++i) {
        if (i != 9) std::fprintf(steps_, " %s=%04X", Names[i], state[i] & 0xFFFFu);
    }
    std::fprintf(steps_, " flags=%04X\n", state[14] & 0xFFFFu);
}

SteppedEnd RunStepped(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings, std::FILE* steps) {
    Stepper stepper(pc, image, settings, steps);
    return stepper.run();
}

}  // namespace oracle
