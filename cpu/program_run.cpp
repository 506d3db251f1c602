// Every hook catches whatever the simulated PC throws (a stop request, an
// allocation failure) and stops the processor: no C++ exception may cross
// Unicorn's C frames. It is thrown again once uc_emu_start has returned;
// the clock's limit instead ends the run here, with its place.
#include "cpu/program_run.h"

#include <array>
#include <cstdio>
#include <exception>
#include <optional>

#include "cpu/minimal_dos.h"
#include "cpu/pc_memory.h"
#include "cpu/processor_exception.h"
#include "cpu/strict_firmware.h"
#include "cpu/unicorn_cpu.h"
#include "platform/firmware.h"
#include "platform/sim/run_stop.h"

namespace dos {

namespace {

constexpr uint8_t DivideErrorVector = 0x00;
constexpr uint8_t InvalidOpcodeVector = 0x06;
constexpr uint8_t PageFaultVector = 0x0E;
constexpr uint32_t MaxInstructionBytes = 15;
constexpr uint8_t ProgramTerminate = 0x20;
constexpr uint8_t HaltOpcode = 0xF4;
constexpr uint32_t CarryFlag = 1u << 0;
// Instructions between looks at the clock and at stop requests.
constexpr uint64_t CheckInterval = 1u << 16;
// Instructions whose time is charged to the clock at once: 14.6 ms at the
// first PCs' pace.
constexpr uint64_t ChargeInterval = 1u << 12;
constexpr uint16_t ComEntry = 0x100;
constexpr uint16_t ComStackTop = 0xFFFE;
constexpr uint32_t SegmentBytes = 0x10000;
// The end of a segment that the processor runs one instruction at a time.
constexpr uint32_t SteppedStretch = 0x100;
constexpr uint8_t GeneralProtectionVector = 0x0D;

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

class Session {
public:
    Session(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings)
        : pc_(pc),
          settings_(settings),
          memory_(pc.video()),
          dos_(pc, memory_),
          charge_(pc.config().instructionTime.value_or(sim::InstructionTime::None())) {
        memory_.mapInto(cpu_);
        memory_.load(image);
        for (uc_x86_reg segment : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
            cpu_.write(segment, PcMemory::ProgramSegment);
        }
        cpu_.write(UC_X86_REG_IP, ComEntry);
        cpu_.write(UC_X86_REG_SP, ComStackTop);
        cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnInstruction), this);
        cpu_.addHook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this);
        cpu_.addHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this);
        cpu_.addHook(UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalidMemory), this);
        cpu_.addInstructionHook(UC_X86_INS_IN, reinterpret_cast<void*>(&OnIn), this);
        cpu_.addInstructionHook(UC_X86_INS_OUT, reinterpret_cast<void*>(&OnOut), this);
    }

    RunEnd run() {
        started_ = std::chrono::steady_clock::now();
        const uc_err error = runToTheEnd();
        if (pending_) std::rethrow_exception(pending_);
        if (end_) return *end_;
        if (cpu_.aborted()) {
            // IP is where the block being translated begins, not the
            // instruction in it that broke the translation.
            lastInstruction_ = (cpu_.read(UC_X86_REG_CS) << 4) + cpu_.read(UC_X86_REG_IP);
            const std::string& said = cpu_.abortText();
            if (said.find("tcg fatal error") == std::string::npos) {
                return fail(InvalidInstruction,
                            "the emulator gave up on the code from here: " + said.substr(0, said.find('\n')));
            }
            return fail(InvalidInstruction,
                        "the code from here holds an invalid instruction that the emulator cannot translate");
        }
        // Unicorn stops on int 06h as on the invalid opcode it stands for.
        if (error == UC_ERR_INSN_INVALID && sourceOf(InvalidOpcodeVector, true) == InterruptSource::IntN) {
            return fail(NotProvided, notProvided(InvalidOpcodeVector));
        }
        if (error == UC_ERR_INSN_INVALID) {
            return fail(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
        }
        if (error != UC_ERR_OK) return fail(OutsideMemory, std::string("the processor stopped: ") + uc_strerror(error));
        return fail(Halted, "the processor stopped");
    }

private:
    // Unicorn runs on past the end of a 16-bit segment, into the next 64 KiB
    // of linear memory, where a PC wraps IP to offset 0 of the same segment.
    // A block that reaches the segment's end stops the run before it runs;
    // near the end the processor then goes one instruction at a time, IP
    // wrapping as it passes FFFFh.
    uc_err runToTheEnd() {
        for (;;) {
            nearSegmentEnd_ = false;
            const uc_err error = stepping_ ? cpu_.run(1) : cpu_.run();
            if (error != UC_ERR_OK || pending_ || end_) return error;
            if (!stepping_ && !nearSegmentEnd_) return error;
            stepping_ = true;
            const uint32_t ip = steppedIp();
            // A 386 faults on an instruction that runs past the segment's
            // limit; an 8086 would take its last bytes from offset 0.
            if (ip > SegmentBytes && lastStepIp_ < SegmentBytes) {
                lastInstruction_ = (cpu_.read(UC_X86_REG_CS) << 4) + lastStepIp_;
                end(ProcessorException, ExceptionName(GeneralProtectionVector) +
                                            ", an instruction that runs past offset FFFFh of its segment");
                return UC_ERR_OK;
            }
            lastStepIp_ = ip % SegmentBytes;
            cpu_.write(UC_X86_REG_EIP, lastStepIp_);
            stepping_ = lastStepIp_ >= SegmentBytes - SteppedStretch;
        }
    }

    // After a counted run Unicorn 2.0.1 leaves the linear address of the
    // next instruction in EIP; an engine that leaves the offset is taken too.
    uint32_t steppedIp() const {
        const uint32_t eip = cpu_.read(UC_X86_REG_EIP);
        const uint32_t base = cpu_.read(UC_X86_REG_CS) << 4;
        return eip >= base ? eip - base : eip;
    }

    void block(uint64_t address, uint32_t size) {
        if (stepping_) return;
        const uint64_t end = (uint64_t{cpu_.read(UC_X86_REG_CS)} << 4) + SegmentBytes;
        if (address + size <= end) return;
        nearSegmentEnd_ = true;
        lastStepIp_ = static_cast<uint32_t>(address - (end - SegmentBytes));
        // Unicorn ends a counted run only between blocks it translated for
        // that count.
        cpu_.retranslate(address, address + size);
        cpu_.stop();
    }

    // The hooks, as Unicorn calls them.
    static void OnInstruction(uc_engine*, uint64_t address, uint32_t size, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) { s.instruction(address, size); });
    }
    static void OnBlock(uc_engine*, uint64_t address, uint32_t size, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) { s.block(address, size); });
    }
    static void OnInterrupt(uc_engine*, uint32_t number, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) { s.interrupt(static_cast<uint8_t>(number)); });
    }
    static bool OnInvalidMemory(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) { s.invalidMemory(type, address); });
        return false;
    }
    static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* self) {
        uint32_t value = 0;
        static_cast<Session*>(self)->guard([&](Session& s) {
            s.chargeTime();
            for (int i = 0; i < size; ++i) value |= uint32_t{s.pc_.inPort(static_cast<uint16_t>(port + i))} << (8 * i);
        });
        return value;
    }
    static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) {
            s.chargeTime();
            for (int i = 0; i < size; ++i) {
                s.pc_.outPort(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
            }
        });
    }

    template <typename Work>
    void guard(Work work) {
        if (pending_ || end_) return;
        try {
            work(*this);
        } catch (const sim::ClockLimitReached& limit) {
            end(ClockLimit, limit.what(), true);
        } catch (...) {
            pending_ = std::current_exception();
            cpu_.stop();
        }
    }

    void instruction(uint64_t address, uint32_t size) {
        lastInstruction_ = static_cast<uint32_t>(address);
        if (size == 1 && memory_.byteAtLinear(lastInstruction_) == HaltOpcode) {
            end(Halted, "hlt: the processor halted, and no interrupt could ever wake it");
            return;
        }
        if (size >= 2 && IsFarTransferThroughRegister(instructionAt(lastInstruction_, size).view())) {
            end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
            return;
        }
        if (++instructions_ > settings_.limits.instructions) {
            end(InstructionLimit, "still running after " + std::to_string(settings_.limits.instructions) +
                                      " instructions (--instruction-limit)");
            return;
        }
        if (++uncharged_ == ChargeInterval) chargeTime();
        if (instructions_ % CheckInterval == 0) checkTime();
    }

    // The instructions run so far take their time on the clock before the
    // PC answers anything (port 61h shows the time), and in batches
    // between, so that a real-time run keeps pace.
    void chargeTime() {
        const uint64_t microseconds = charge_.add(uncharged_);
        uncharged_ = 0;
        if (microseconds != 0) pc_.clock().advance(microseconds);
    }

    // The program's own waits do not count against its time, when they take
    // real time at all.
    void checkTime() {
        sim::ThrowIfStopRequested();
        auto allowed = std::chrono::duration_cast<std::chrono::steady_clock::duration>(settings_.limits.time);
        if (pc_.clock().pacing() == sim::Pacing::RealTime) allowed += std::chrono::microseconds(pc_.clock().now());
        if (std::chrono::steady_clock::now() - started_ > allowed) {
            end(TimeLimit, "still running after " + std::to_string(settings_.limits.time.count()) +
                               " ms of real time (--time-limit)");
        }
    }

    void interrupt(uint8_t number) {
        chargeTime();
        const uint32_t ip = cpu_.read(UC_X86_REG_IP);
        const InterruptSource source = sourceOf(number, ip != lastIp());
        if (source == InterruptSource::Processor) {
            exception(number, ip);
            return;
        }
        if (source != InterruptSource::IntN) {
            end(NotProvided, OneByteInterruptName(source) + " is not provided by the simulated PC");
            return;
        }
        pc::Registers regs = registers();
        const uint8_t function = regs.ah();
        DosAnswer dos;
        if (number == ProgramTerminate) dos = dos_.terminate();
        if (number == pc::DosInterruptNumber) dos = dos_.call(regs, static_cast<uint16_t>(cpu_.read(UC_X86_REG_DS)));
        bool carry = dos.carry;
        switch (dos.kind) {
            case DosAnswer::Kind::Ended: end(dos.status, ""); return;
            case DosAnswer::Kind::Failed: end(dos.status, dos.problem); return;
            case DosAnswer::Kind::Returned: break;
            case DosAnswer::Kind::NotDos: {
                const sim::Answer answer = pc_.interrupt(number, regs);
                if (answer == sim::Answer::NotProvided) {
                    end(NotProvided, notProvided(number));
                    return;
                }
                carry = answer == sim::Answer::Refused;
                break;
            }
        }
        setRegisters(regs, carry);
        if (settings_.strictFirmware) strict_.scramble(cpu_, OutputsOf(number, function));
        checkTime();
    }

    std::string notProvided(uint8_t number) const {
        return "int " + Hex(number, 2) + "h function " + Hex(registers().ah(), 2) +
               "h (AH) is not provided by the simulated PC";
    }

    // No DOS handler takes the processor's exceptions for the program: the
    // run ends where the processor left IP (the faulting instruction, or
    // the next one after a trap).
    void exception(uint8_t vector, uint32_t ip) {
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

    uint16_t lastIp() const { return static_cast<uint16_t>(lastInstruction_ - (cpu_.read(UC_X86_REG_CS) << 4)); }

    InterruptSource sourceOf(uint8_t vector, bool ipMovedPast) const {
        return SourceOf(vector, instructionAt(lastInstruction_, MaxInstructionBytes).view(), ipMovedPast);
    }

    struct InstructionBytes {
        std::array<uint8_t, MaxInstructionBytes> bytes{};
        std::size_t size = 0;
        std::span<const uint8_t> view() const { return {bytes.data(), size}; }
    };

    // Up to count bytes from a linear address, as far as the PC's memory goes.
    InstructionBytes instructionAt(uint32_t address, uint32_t count) const {
        InstructionBytes instruction;
        for (uint32_t i = 0; i < count && i < MaxInstructionBytes; ++i) {
            const auto byte = memory_.byteAtLinear(address + i);
            if (!byte) break;
            instruction.bytes[instruction.size++] = *byte;
        }
        return instruction;
    }

    void invalidMemory(uc_mem_type type, uint64_t address) {
        const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
        const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
        // A fetch ran nothing there: the place is the fetch's own CS:IP.
        if (fetch) lastInstruction_ = static_cast<uint32_t>(address);
        end(OutsideMemory, std::string(fetch ? "fetch" : write ? "write" : "read") +
                               " outside the PC's memory, at linear address " +
                               Hex(static_cast<unsigned>(address), 5) + "h");
    }

    pc::Registers registers() const {
        pc::Registers regs;
        regs.ax = static_cast<uint16_t>(cpu_.read(UC_X86_REG_AX));
        regs.bx = static_cast<uint16_t>(cpu_.read(UC_X86_REG_BX));
        regs.cx = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CX));
        regs.dx = static_cast<uint16_t>(cpu_.read(UC_X86_REG_DX));
        return regs;
    }

    void setRegisters(const pc::Registers& regs, bool carry) {
        cpu_.write(UC_X86_REG_AX, regs.ax);
        cpu_.write(UC_X86_REG_BX, regs.bx);
        cpu_.write(UC_X86_REG_CX, regs.cx);
        cpu_.write(UC_X86_REG_DX, regs.dx);
        const uint32_t flags = cpu_.read(UC_X86_REG_EFLAGS);
        cpu_.write(UC_X86_REG_EFLAGS, carry ? flags | CarryFlag : flags & ~CarryFlag);
    }

    // CS:IP of the instruction that ran last (the one that ends the run):
    // from the linear address, since Unicorn 2.0.1 reports IP wrongly
    // after some stops.
    std::string place() const {
        const uint32_t cs = cpu_.read(UC_X86_REG_CS);
        const uint32_t ip = (lastInstruction_ - (cs << 4)) & 0xFFFFu;
        return Hex(cs, 4) + ":" + Hex(ip, 4);
    }

    std::string bytesAtLast() const {
        std::string bytes;
        for (uint32_t i = 0; i < 4; ++i) {
            const auto byte = memory_.byteAtLinear(lastInstruction_ + i);
            if (!byte) break;
            bytes += (bytes.empty() ? "bytes " : " ") + Hex(*byte, 2);
        }
        return bytes.empty() ? "outside the PC's memory" : bytes;
    }

    void end(int status, std::string problem, bool outputsKept = false) {
        if (!problem.empty()) problem = "at " + place() + ": " + problem;
        end_ = RunEnd{status, std::move(problem), outputsKept};
        cpu_.stop();
    }

    RunEnd fail(int status, std::string problem) {
        end(status, std::move(problem));
        return *end_;
    }

    sim::SimulatedPc& pc_;
    const RunSettings& settings_;
    UnicornCpu cpu_;
    PcMemory memory_;
    MinimalDos dos_;
    StrictFirmware strict_;
    std::chrono::steady_clock::time_point started_;
    uint64_t instructions_ = 0;
    sim::InstructionCharge charge_;
    uint64_t uncharged_ = 0;  // instructions run since the clock was charged last
    uint32_t lastInstruction_ = 0;
    bool nearSegmentEnd_ = false;
    bool stepping_ = false;
    uint32_t lastStepIp_ = 0;  // IP of the instruction stepped last
    std::optional<RunEnd> end_;
    std::exception_ptr pending_;
};

}  // namespace

RunEnd RunComProgram(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings) {
    Session session(pc, image, settings);
    return session.run();
}

}  // namespace dos
