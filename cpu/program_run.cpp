// Every hook catches whatever the simulated PC throws (a stop request, an
// allocation failure) and stops the processor: no C++ exception may cross
// Unicorn's C frames. It is thrown again once uc_emu_start has returned;
// the clock's limit instead ends the run here, with its place.
#include "cpu/program_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>

#include "cpu/minimal_dos.h"
#include "cpu/pc_memory.h"
#include "cpu/instruction_decoder.h"
#include "cpu/processor_exception.h"
#include "cpu/strict_firmware.h"
#include "cpu/translated_blocks.h"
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
constexpr uint64_t InterruptsBetweenChecks = 1u << 10;
// Instructions whose time is charged to the clock at once: 14.6 ms at the
// first PCs' pace.
constexpr uint64_t ChargeInterval = 1u << 12;
constexpr uint32_t SegmentBytes = 0x10000;

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

class Session {
public:
    Session(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings)
        : pc_(pc),
          settings_(settings),
          memory_(pc.video()),
          blocks_(memory_),
          dos_(pc, memory_, settings.clock),
          charge_(pc.config().instructionTime.value_or(sim::InstructionTime::None())) {
        memory_.mapInto(cpu_);
        const PcMemory::Start start = memory_.load(program);
        for (uc_x86_reg segment : {UC_X86_REG_DS, UC_X86_REG_ES}) cpu_.write(segment, PcMemory::ProgramSegment);
        cpu_.write(UC_X86_REG_CS, start.cs);
        cpu_.write(UC_X86_REG_IP, start.ip);
        cs_ = start.cs;
        cpu_.write(UC_X86_REG_SS, start.ss);
        cpu_.write(UC_X86_REG_SP, start.sp);
        cpu_.write(UC_X86_REG_AX, start.ax);
        cpu_.addHook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this);
        cpu_.addHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this);
        cpu_.addHook(UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalidMemory), this);
        cpu_.addInstructionHook(UC_X86_INS_IN, reinterpret_cast<void*>(&OnIn), this);
        cpu_.addInstructionHook(UC_X86_INS_OUT, reinterpret_cast<void*>(&OnOut), this);
    }

    RunEnd run() {
        started_ = std::chrono::steady_clock::now();
        const uc_err error = runToTheEnd();
        restoreSegmentEnd();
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
        if (error == UC_ERR_INSN_INVALID) placeInBlock(cpu_.read(UC_X86_REG_IP));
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
    // The processor runs whole blocks of code, each counted as it begins
    // (cpu/translated_blocks.h). A block that must be seen an instruction at
    // a time (the end of the segment, the last instructions before the
    // limit, hlt and the like) stops the run before it runs; its code is
    // then translated anew with a hook on each instruction, and the run
    // goes on, at `restartIp_` when a hook moved IP.
    uc_err runToTheEnd() {
        for (;;) {
            restart_ = false;
            const uc_err error = cpu_.run();
            if (error != UC_ERR_OK || pending_ || end_ || !restart_) return error;
            cpu_.write(UC_X86_REG_EIP, restartIp_);
        }
    }

    void restartAt(uint32_t linear) {
        restart_ = true;
        restartIp_ = (linear - segmentBase()) & 0xFFFFu;
        cpu_.stop();
    }

    uint32_t segmentBase() const { return uint32_t{cs_} << 4; }
    uint32_t segmentEnd() const { return segmentBase() + SegmentBytes; }

    void block(uint64_t address, uint32_t size) {
        const auto linear = static_cast<uint32_t>(address);
        if (csMoved_) cs_ = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
        if (wrap_ == Wrap::Running) {
            restoreSegmentEnd();
            restartAt(linear);
            return;
        }
        stepping_ = linear >= stepBegin_ && linear < stepEnd_;
        if (stepping_) {
            blocks_.memoryMayChange();
            current_ = nullptr;
            csMoved_ = true;
            if (linear + size > stepEnd_) stepFrom(linear, linear + size);
            return;
        }
        uncountRestartedStore(linear, size);
        current_ = nullptr;  // the table may start afresh
        const TranslatedBlock& code = blocks_.at(linear, size);
        if (code.stepped || linear + size > segmentEnd() || instructions_ + code.count() > settings_.limits.instructions) {
            // With room past the block for an instruction that starts past
            // the segment's end.
            stepFrom(linear, linear + size + MaxInstructionBytes);
            return;
        }
        if (code.writesMemory) blocks_.memoryMayChange();
        current_ = &code;
        lastInstruction_ = linear;
        csMoved_ = code.movesCs;
        blockStart_ = instructions_;
        instructions_ += code.count();
        nextPort_ = 0;
        if (instructions_ - charged_ >= ChargeInterval) chargeTo(blockStart_);
        if (instructions_ >= nextCheck_) {
            nextCheck_ = instructions_ + CheckInterval;
            checkTime();
        }
    }

    // A store into the code of its own block stops that block before the
    // store, which then runs alone in a block of its own: the block's
    // instructions from the store on were counted, and have not run.
    void uncountRestartedStore(uint32_t linear, uint32_t size) {
        if (!current_ || !current_->writesMemory || linear <= current_->address || linear >= current_->end()) return;
        const auto index = current_->indexAt(linear);
        if (!index || *index + 1 >= current_->count()) return;
        if (uint32_t{current_->starts[*index + 1]} - current_->starts[*index] != size) return;
        instructions_ = blockStart_ + *index;
    }

    // The linear range [begin, end) runs an instruction at a time from now
    // on, until another range does; the range before goes back to whole
    // blocks.
    void stepFrom(uint32_t begin, uint32_t end) {
        if (stepHook_) {
            cpu_.removeHook(*stepHook_);
            cpu_.retranslate(stepBegin_, stepEnd_);
        }
        stepBegin_ = begin;
        stepEnd_ = end;
        stepHook_ = cpu_.addHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnInstruction), this, begin, end - 1);
        cpu_.retranslate(begin, end);
        restartAt(begin);
    }

    void instruction(uint64_t address, uint32_t size) {
        if (!stepping_) return;  // in a block that was counted whole
        const auto linear = static_cast<uint32_t>(address);
        // Past the end of the segment, IP wraps to its offset 0.
        if (linear >= segmentEnd()) {
            restoreSegmentEnd();
            restartAt(linear - SegmentBytes);
            return;
        }
        if (linear + size > segmentEnd()) {
            if (wrap_ == Wrap::None) {
                fetchAcrossSegmentEnd(linear);
                return;
            }
            wrap_ = Wrap::Running;
        }
        lastInstruction_ = linear;
        if (size == 1 && memory_.byteAtLinear(lastInstruction_) == HaltOpcode) {
            end(Halted, "hlt: the processor halted, and no interrupt could ever wake it");
            return;
        }
        if (size >= 2 && IsFarTransferThroughRegister(instructionAt(lastInstruction_, size).view())) {
            end(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
            return;
        }
        if (instructions_ + 1 > settings_.limits.instructions) {
            end(InstructionLimit, "still running after " + std::to_string(settings_.limits.instructions) +
                                      " instructions (--instruction-limit)");
            return;
        }
        ++instructions_;
        if (instructions_ - charged_ >= ChargeInterval) chargeTo(instructions_);
        if (instructions_ >= nextCheck_) {
            nextCheck_ = instructions_ + CheckInterval;
            checkTime();
        }
    }

    // An instruction whose bytes run past offset FFFFh takes the rest from
    // offset 0 of its segment, as the first PCs fetch them: Unicorn, which
    // fetches on into the next 64 KiB, finds there for a moment a copy of
    // the segment's first bytes.
    void fetchAcrossSegmentEnd(uint32_t linear) {
        const std::span<uint8_t> memory = memory_.conventional();
        const uint32_t after = segmentEnd();
        // Unicorn reads ahead to the end of conventional memory first.
        if (after + MaxInstructionBytes > memory.size()) {
            lastInstruction_ = linear;
            end(OutsideMemory, "fetch outside the PC's memory, at linear address " +
                                   Hex(static_cast<unsigned>(memory.size()), 5) + "h");
            return;
        }
        std::copy_n(memory.begin() + after, MaxInstructionBytes, pastSegmentEnd_.begin());
        std::copy_n(memory.begin() + segmentBase(), MaxInstructionBytes, memory.begin() + after);
        wrap_ = Wrap::Copied;
        wrappedAt_ = after;
        blocks_.memoryMayChange();
        cpu_.retranslate(linear, after + MaxInstructionBytes);
        restartAt(linear);
    }

    // Puts back the bytes that the copy hid, except those the instruction
    // itself wrote.
    void restoreSegmentEnd() {
        if (wrap_ == Wrap::None) return;
        wrap_ = Wrap::None;
        blocks_.memoryMayChange();
        const std::span<uint8_t> memory = memory_.conventional();
        for (uint32_t i = 0; i < MaxInstructionBytes; ++i) {
            uint8_t& byte = memory[wrappedAt_ + i];
            if (byte == memory[wrappedAt_ - SegmentBytes + i]) byte = pastSegmentEnd_[i];
        }
        cpu_.retranslate(wrappedAt_ - MaxInstructionBytes, wrappedAt_ + MaxInstructionBytes);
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
            s.chargeTo(s.portInstruction());
            for (int i = 0; i < size; ++i) value |= uint32_t{s.pc_.inPort(static_cast<uint16_t>(port + i))} << (8 * i);
        });
        return value;
    }
    static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
        static_cast<Session*>(self)->guard([&](Session& s) {
            s.chargeTo(s.portInstruction());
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

    // The instructions run up to and with the in or out instruction the
    // hook is for: the block's ports hooks come in the order of its in and
    // out instructions.
    uint64_t portInstruction() {
        if (!current_ || nextPort_ >= current_->ports.size()) return instructions_;
        return blockStart_ + current_->ports[nextPort_++] + 1;
    }

    // The time of `count` instructions from the start is on the clock before
    // the PC answers anything (port 61h shows the time), and in batches
    // between, so that a real-time run keeps pace.
    void chargeTo(uint64_t count) {
        if (count <= charged_) return;
        const uint64_t microseconds = charge_.add(count - charged_);
        charged_ = count;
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

    // Where in the block the processor was: IP is on the instruction that
    // raised an exception, past the one that trapped or interrupted; a
    // fault ends the block there, uncounting the instructions after it.
    void placeInBlock(uint32_t ip) {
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

    // What an interrupt finds: IP, the registers that carry a call's
    // arguments and the flags, read in one call.
    struct InterruptState {
        uint32_t ip = 0;
        pc::Registers regs;
        uint32_t flags = 0;
    };

    static constexpr std::array<uc_x86_reg, 6> InterruptRegisters = {
        UC_X86_REG_IP, UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_EFLAGS};

    InterruptState interruptState() const {
        std::array<uint32_t, InterruptRegisters.size()> v{};
        cpu_.read(InterruptRegisters, v);
        InterruptState state;
        state.ip = v[0];
        state.regs = {static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3]),
                      static_cast<uint16_t>(v[4])};
        state.flags = v[5];
        return state;
    }

    // Writes back only what the call changed.
    void setRegisters(const InterruptState& before, const pc::Registers& regs, bool carry) {
        std::array<uc_x86_reg, 5> written{};
        std::array<uint32_t, 5> values{};
        std::size_t count = 0;
        const auto put = [&](uc_x86_reg reg, uint32_t value, uint32_t was) {
            if (value == was) return;
            written[count] = reg;
            values[count++] = value;
        };
        put(UC_X86_REG_AX, regs.ax, before.regs.ax);
        put(UC_X86_REG_BX, regs.bx, before.regs.bx);
        put(UC_X86_REG_CX, regs.cx, before.regs.cx);
        put(UC_X86_REG_DX, regs.dx, before.regs.dx);
        put(UC_X86_REG_EFLAGS, carry ? before.flags | CarryFlag : before.flags & ~CarryFlag, before.flags);
        if (count != 0) cpu_.write(std::span(written).first(count), std::span(values).first(count));
    }

    void interrupt(uint8_t number) {
        blocks_.memoryMayChange();
        const InterruptState state = interruptState();
        placeInBlock(state.ip);
        chargeTo(instructions_);
        const InterruptSource source = sourceOf(number, state.ip != lastIp());
        if (source == InterruptSource::Processor) {
            exception(number, state.ip);
            return;
        }
        if (source != InterruptSource::IntN) {
            end(NotProvided, OneByteInterruptName(source) + " is not provided by the simulated PC");
            return;
        }
        pc::Registers regs = state.regs;
        const uint8_t function = regs.ah();
        DosAnswer dos;
        if (number == ProgramTerminate) dos = dos_.terminate();
        if (number == pc::DosInterruptNumber) dos = dosCall(regs);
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
        setRegisters(state, regs, carry);
        if (settings_.strictFirmware) strict_.scramble(cpu_, OutputsOf(number, function));
        // A program that does little but call the firmware is looked at as
        // often as one that runs.
        if (++interrupts_ % InterruptsBetweenChecks == 0) checkTime();
    }

    // DOS reads DS and ES, and may set ES.
    DosAnswer dosCall(pc::Registers& regs) {
        DosSegments segments{static_cast<uint16_t>(cpu_.read(UC_X86_REG_DS)),
                             static_cast<uint16_t>(cpu_.read(UC_X86_REG_ES))};
        const uint16_t es = segments.es;
        DosAnswer answer = dos_.call(regs, segments);
        if (segments.es != es) cpu_.write(UC_X86_REG_ES, segments.es);
        return answer;
    }

    std::string notProvided(uint8_t number) const {
        return "int " + Hex(number, 2) + "h function " + Hex(registers().ah(), 2) +
               "h (AH) is not provided by the simulated PC";
    }

    // No DOS handler takes the processor's exceptions for the program: the
    // run ends where the processor left IP (the faulting instruction, or
    // the next one after a trap).
    void exception(uint8_t vector, uint32_t ip) {
        lastInstruction_ = segmentBase() + (ip & 0xFFFFu);
        if (vector == DivideErrorVector) {
            end(DivideOverflow, "divide overflow: division by zero or a quotient too large (DOS says \"Divide overflow\")");
            return;
        }
        std::string problem = ExceptionName(vector);
        if (LeavesIpOnTheInstruction(vector)) problem += ", " + bytesAtLast();
        if (vector == PageFaultVector) problem += " at linear address " + Hex(cpu_.read(UC_X86_REG_CR2), 5) + "h";
        end(ProcessorException, problem);
    }

    uint16_t lastIp() const { return static_cast<uint16_t>(lastInstruction_ - segmentBase()); }

    InterruptSource sourceOf(uint8_t vector, bool ipMovedPast) const {
        if (current_ && lastInstruction_ >= current_->address && lastInstruction_ < current_->end()) {
            return SourceOf(vector, std::span(current_->bytes).subspan(lastInstruction_ - current_->address),
                            ipMovedPast);
        }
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
        if (!fetch) placeAccess(static_cast<uint32_t>(address), !write);
        end(OutsideMemory, std::string(fetch ? "fetch" : write ? "write" : "read") +
                               " outside the PC's memory, at linear address " +
                               Hex(static_cast<unsigned>(address), 5) + "h");
    }

    // Unicorn leaves IP at the start of the block after a read or write
    // outside memory, with the registers as the instruction that made it
    // found them: it is the block's first instruction whose operands,
    // from those registers, reach that address.
    void placeAccess(uint32_t address, bool read) {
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

    AddressRegisters addressRegisters() const {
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

    pc::Registers registers() const { return interruptState().regs; }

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
    TranslatedBlocks blocks_;
    MinimalDos dos_;
    StrictFirmware strict_;
    std::chrono::steady_clock::time_point started_;
    sim::InstructionCharge charge_;
    uint64_t instructions_ = 0;  // counted, the current block's whole
    uint64_t charged_ = 0;       // of those, the ones whose time is on the clock
    uint64_t nextCheck_ = CheckInterval;
    uint64_t interrupts_ = 0;
    // The block running now and the instructions before it.
    const TranslatedBlock* current_ = nullptr;
    uint64_t blockStart_ = 0;
    std::size_t nextPort_ = 0;
    uint16_t cs_ = PcMemory::ProgramSegment;
    bool csMoved_ = false;  // the block before may have changed CS
    // The range that runs an instruction at a time.
    std::optional<uc_hook> stepHook_;
    uint32_t stepBegin_ = 0, stepEnd_ = 0;
    bool stepping_ = false;
    bool restart_ = false;
    uint32_t restartIp_ = 0;
    // The segment's first bytes copied past its end for an instruction that
    // runs across it, and what they hid.
    enum class Wrap { None, Copied, Running } wrap_ = Wrap::None;
    uint32_t wrappedAt_ = 0;
    std::array<uint8_t, MaxInstructionBytes> pastSegmentEnd_{};
    uint32_t lastInstruction_ = 0;
    std::optional<RunEnd> end_;
    std::exception_ptr pending_;
};

}  // namespace

RunEnd RunProgram(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings) {
    Session session(pc, program, settings);
    return session.run();
}

RunEnd RunComProgram(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings) {
    ProgramImage program;
    program.code = image;
    return RunProgram(pc, program, settings);
}

}  // namespace dos
