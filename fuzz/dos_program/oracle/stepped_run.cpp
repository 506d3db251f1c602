#include "fuzz/dos_program/oracle/stepped_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "cpu/instruction_decoder.h"
#include "cpu/dos_entries.h"
#include "cpu/interrupt_dispatch.h"
#include "cpu/interrupt_frames.h"
#include "cpu/pc_memory.h"
#include "cpu/processor_exception.h"
#include "cpu/unicorn_cpu.h"
#include "cpu/unicorn_escapes.h"
#include "platform/sim/run_stop.h"

namespace oracle {

namespace {

using namespace dos;

constexpr uint32_t LongestInstruction = 15;
constexpr uint32_t SegmentBytes = 0x10000;
constexpr uint8_t InvalidOpcodeVector = 6;
constexpr uint8_t DivideErrorVector = 0;
constexpr uint8_t PageFaultVector = 14;
constexpr uint8_t HaltOpcode = 0xF4;
constexpr uint8_t EnterOpcode = 0xC8;

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Everything an instruction may depend on: the same at two hooks of one
// address means the instruction did not run between them.
constexpr std::array<uc_x86_reg, 15> StateRegisters = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_ES,  UC_X86_REG_CS,
    UC_X86_REG_SS,  UC_X86_REG_DS,  UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EFLAGS};
using State = std::array<uint32_t, StateRegisters.size()>;

bool SameRegisters(const State& a, const State& b) { return std::equal(a.begin(), a.end() - 1, b.begin()); }

AddressRegisters AddressesOf(const State& v) {
    const auto s = [](uint32_t value) { return static_cast<uint16_t>(value); };
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], s(v[8]), s(v[9]), s(v[10]), s(v[11]), s(v[12]), s(v[13])};
}

class Stepper {
public:
    Stepper(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings)
        : pc_(pc),
          settings_(settings),
          memory_(pc),
          dispatch_(pc, cpu_, memory_, settings),
          charge_(pc.config().instructionTime.value_or(sim::InstructionTime::None())) {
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

    SteppedEnd run() {
        uc_err error = UC_ERR_OK;
        for (;;) {
            restart_ = false;
            error = cpu_.run();
            if (error != UC_ERR_OK || pending_ || ended_ || !restart_) break;
            cpu_.write(UC_X86_REG_EIP, restartIp_);
            // Every translation goes where some must: Unicorn 2.0.1 drops a
            // range that spans two pages and crashes later.
            if (flush_) cpu_.flushTranslations();
            flush_ = false;
        }
        if (parked_) finishStraddle();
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

private:
    static void OnCode(uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.code(static_cast<uint32_t>(address)); });
    }
    static void OnInterrupt(uc_engine*, uint32_t number, void* self) {
        static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.interrupt(static_cast<uint8_t>(number)); });
    }
    static bool OnInvalid(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self) {
        static_cast<Stepper*>(self)->guard([&](Stepper& s) { s.invalid(type, static_cast<uint32_t>(address)); });
        return false;
    }
    static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* self) {
        uint32_t value = 0;
        static_cast<Stepper*>(self)->guard([&](Stepper& s) {
            s.chargeTo(s.count_);
            value = s.dispatch_.in(port, size);
        });
        return value;
    }
    static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
        static_cast<Stepper*>(self)->guard([&](Stepper& s) {
            s.chargeTo(s.count_);
            s.dispatch_.out(port, size, value);
        });
    }
    static void OnParkedWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self) {
        auto& s = *static_cast<Stepper*>(self);
        for (int i = 0; i < size; ++i) {
            const uint64_t at = address + static_cast<uint64_t>(i);
            if (at >= s.after_ && at < s.after_ + s.parkedCount_) s.written_[at - s.after_] = true;
        }
    }

    template <typename Work>
    void guard(Work work) {
        if (pending_ || ended_) return;
        try {
            work(*this);
        } catch (const sim::ClockLimitReached& limit) {
            end(ClockLimit, limit.what(), true);
        } catch (...) {
            pending_ = std::current_exception();
            cpu_.stop();
        }
    }

    void restartAt(uint16_t ip) {
        restart_ = true;
        restartIp_ = ip;
        previousAt_.reset();  // the hook comes again at once, for the same instruction
        cpu_.stop();
    }

    // The instruction's bytes as the first PCs fetch them, wrapping within
    // the segment.
    std::vector<uint8_t> ownBytes(uint32_t linear) const {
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

    std::string bytesAt(uint32_t linear) const {
        const std::vector<uint8_t> bytes = ownBytes(linear);
        std::string text;
        for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) text += (text.empty() ? "bytes " : " ") + Hex(bytes[i], 2);
        return text.empty() ? "outside the PC's memory" : text;
    }

    void code(uint32_t linear) {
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
        const uint32_t length = decoded && decoded->length != 0 ? decoded->length : LongestInstruction;
        if (offset + length > SegmentBytes && !(parked_ && parkedAt_ == linear)) {
            park(linear, base, length, bytes, state);
            return;
        }
        last_ = linear;
        if (count_ + 1 > settings_.limits.instructions) {
            end(InstructionLimit,
                "still running after " + std::to_string(settings_.limits.instructions) + " instructions (--instruction-limit)");
            return;
        }
        // hlt and a far transfer through a register end the run as they
        // begin: within the limit, they count.
        ++count_;
        straddleRan_ = parked_;
        result_.lastCounted = place(linear);
        if (!bytes.empty() && bytes[0] == HaltOpcode) {
            end(Halted, "hlt: the processor halted, and no interrupt could ever wake it");
            return;
        }
        if (IsFarTransferThroughRegister(bytes)) {
            end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAt(linear));
            return;
        }
        previousAt_ = linear;
        previous_ = state;
    }

    // The segment's first bytes past its end, for Unicorn to fetch the
    // instruction's last ones from, with a hook on their addresses: a byte
    // the instruction writes there is the next segment's, the others go
    // back. The run goes on from the instruction again.
    void park(uint32_t linear, uint32_t base, uint32_t length, const std::vector<uint8_t>& bytes, const State& state) {
        const uint32_t after = base + SegmentBytes;
        const uint32_t count = linear + length - after;
        const std::span<uint8_t> memory = memory_.conventional();
        if (after + LongestInstruction > memory.size()) {
            last_ = linear;
            end(OutsideMemory, "fetch outside the PC's memory, at linear address " +
                                   Hex(static_cast<unsigned>(memory.size()), 5) + "h");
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
        writeHook_ = cpu_.addHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnParkedWrite), this, after,
                                  after + count - 1);
        flush_ = true;
        restartAt(static_cast<uint16_t>(linear - base));
    }

    void finishStraddle() {
        const std::span<uint8_t> memory = memory_.conventional();
        for (uint32_t i = 0; i < parkedCount_; ++i) {
            if (!written_[i]) memory[after_ + i] = saved_[i];
        }
        cpu_.removeHook(writeHook_);
        flush_ = true;
        parked_ = false;
        parkedAt_.reset();
    }

    void interrupt(uint8_t number) {
        const InterruptState state = dispatch_.state();
        if (parked_) {  // what answers reads the PC's memory
            finishStraddle();
            restartAt(static_cast<uint16_t>(state.ip));
        }
        chargeTo(count_);
        const uint32_t base = cpu_.read(UC_X86_REG_CS) << 4;
        const InterruptSource source = SourceOf(number, ownBytes(last_), state.ip != ((last_ - base) & 0xFFFFu));
        if (source == InterruptSource::Processor) {
            last_ = base + (state.ip & 0xFFFFu);
            if (number == DivideErrorVector) {
                end(DivideOverflow, "divide overflow: division by zero or a quotient too large (DOS says \"Divide overflow\")");
                return;
            }
            std::string problem = ExceptionName(number);
            if (LeavesIpOnTheInstruction(number)) problem += ", " + bytesAt(last_);
            if (number == PageFaultVector) problem += " at linear address " + Hex(cpu_.read(UC_X86_REG_CR2), 5) + "h";
            end(ProcessorException, problem);
            return;
        }
        if (source != InterruptSource::IntN) {
            end(NotProvided, OneByteInterruptName(source) + " is not provided by the simulated PC");
            return;
        }
        if (auto ended = dispatch_.call(number, state)) end(ended->status, std::move(ended->problem));
    }

    void invalid(uc_mem_type type, uint32_t address) {
        const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
        const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
        if (fetch) last_ = address;
        end(OutsideMemory, std::string(fetch ? "fetch" : write ? "write" : "read") +
                               " outside the PC's memory, at linear address " + Hex(address, 5) + "h");
    }

    void chargeTo(uint64_t count) {
        if (count <= charged_) return;
        const uint64_t microseconds = charge_.add(count - charged_);
        charged_ = count;
        if (microseconds != 0) pc_.clock().advance(microseconds);
    }

    std::string place(uint32_t linear) const {
        const uint32_t cs = cpu_.read(UC_X86_REG_CS);
        return Hex(cs, 4) + ":" + Hex((linear - (cs << 4)) & 0xFFFFu, 4);
    }

    void end(int status, std::string problem, bool outputsKept = false) {
        if (ended_) return;
        if (!problem.empty()) problem = "at " + place(last_) + ": " + problem;
        result_.end = RunEnd{status, std::move(problem), outputsKept};
        result_.instructions = count_;
        ended_ = true;
        cpu_.stop();
    }

    void cannotFollow(std::string why) {
        result_.cannotFollow = std::move(why);
        ended_ = true;
        cpu_.stop();
    }

    sim::SimulatedPc& pc_;
    const RunSettings& settings_;
    UnicornCpu cpu_;
    PcMemory memory_;
    InterruptDispatch dispatch_;
    sim::InstructionCharge charge_;
    uint64_t count_ = 0, charged_ = 0;
    uint32_t last_ = 0;
    std::optional<uint32_t> previousAt_;
    bool ranAgain_ = false;
    State previous_{};
    bool restart_ = false, flush_ = false;
    uint16_t restartIp_ = 0;
    // The instruction across the segment's end.
    bool parked_ = false, straddleRan_ = false;
    std::optional<uint32_t> parkedAt_;
    uint32_t after_ = 0, parkedCount_ = 0;
    std::array<uint8_t, LongestInstruction> saved_{};
    std::array<bool, LongestInstruction> written_{};
    uc_hook writeHook_ = 0;
    SteppedEnd result_;
    bool ended_ = false;
    std::exception_ptr pending_;
};

}  // namespace

SteppedEnd RunStepped(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings) {
    Stepper stepper(pc, image, settings);
    return stepper.run();
}

}  // namespace oracle
