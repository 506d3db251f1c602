// The run loop: the session's start, Unicorn's runs one after another, the
// hooks' entries and the run's end.
#include "cpu/program_run.h"

#include <cstdio>
#include <memory>

#include "cpu/dos_entries.h"
#include "cpu/program_session.h"
#include "platform/sim/run_stop.h"

namespace dos {

using namespace run_constants;

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

ProgramSession::ProgramSession(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings)
    : pc_(pc),
      settings_(settings),
      instructionLimit_(settings.limits.instructions),
      memory_(pc),
      blocks_(memory_),
      dispatch_(pc, cpu_, memory_, settings),
      frames_(cpu_, pc.memory().bytes()),
      charge_(pc.config().instructionTime.value_or(sim::InstructionTime::None())) {
    blocks_.costsTowards(nextCheck_, InstructionsADecodeIsWorth);
    memory_.mapInto(cpu_);
    const PcMemory::Start start = memory_.load(program);
    InstallDosEntries(pc.memory().bytes());
    for (uc_x86_reg segment : {UC_X86_REG_DS, UC_X86_REG_ES}) cpu_.write(segment, PcMemory::ProgramSegment);
    cpu_.write(UC_X86_REG_CS, start.cs);
    cpu_.write(UC_X86_REG_IP, start.ip);
    cs_ = start.cs;
    cpu_.write(UC_X86_REG_SS, start.ss);
    cpu_.write(UC_X86_REG_SP, start.sp);
    cpu_.write(UC_X86_REG_AX, start.ax);
    if (settings.interruptsEnabledAtStart) {
        cpu_.write(UC_X86_REG_EFLAGS, cpu_.read(UC_X86_REG_EFLAGS) | InterruptFlagBit);  // as DOS starts a program
    }
    cpu_.addHook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this);
    cpu_.addHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this);
    cpu_.addHook(UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnInvalidMemory), this);
    cpu_.addInstructionHook(UC_X86_INS_IN, reinterpret_cast<void*>(&OnIn), this);
    cpu_.addInstructionHook(UC_X86_INS_OUT, reinterpret_cast<void*>(&OnOut), this);
}

RunEnd ProgramSession::run() {
    started_ = std::chrono::steady_clock::now();
    const uc_err error = runToTheEnd();
    leaveSegmentEnd();
    settleDataWrap();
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
        return fail(NotProvided, dispatch_.notProvided(InvalidOpcodeVector));
    }
    if (error == UC_ERR_INSN_INVALID) {
        return fail(InvalidInstruction, ExceptionName(InvalidOpcodeVector) + ", " + bytesAtLast());
    }
    if (error != UC_ERR_OK) return fail(OutsideMemory, std::string("the processor stopped: ") + uc_strerror(error));
    return fail(Halted, "the processor stopped");
}

// The processor runs whole blocks of code, each counted as it begins
// (cpu/translated_blocks.h). A block that must be seen an instruction at
// a time (the end of the segment, the last instructions before the limit,
// hlt and the like) stops the run before it runs; its code is then
// translated anew with a hook on each instruction, and the run goes on, at
// `restartIp_` when a hook moved IP.
uc_err ProgramSession::runToTheEnd() {
    for (;;) {
        restart_ = false;
        const uc_err error = cpu_.run();
        if (replay_.requested && !pending_ && !end_) startReplay();
        if (flush_) {
            flush_ = false;
            cpu_.flushTranslations();
        }
        if (replay_.active && !pending_ && !end_) continue;
        if (error == UC_ERR_OK && !restart_ && !pending_ && !end_ && !exits_.empty() && atExit()) continue;
        if (runAgain_ && !pending_ && !end_) {
            runAgain_ = false;
            if (restart_) cpu_.write(UC_X86_REG_EIP, restartIp_);
            continue;
        }
        if (error != UC_ERR_OK || pending_ || end_ || !restart_) return error;
        cpu_.write(UC_X86_REG_EIP, restartIp_);
    }
}

void ProgramSession::restartAt(uint32_t linear) {
    restart_ = true;
    restartIp_ = (linear - segmentBase()) & 0xFFFFu;
    cpu_.stop();
}

void ProgramSession::OnInterrupt(uc_engine*, uint32_t number, void* self) {
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) {
        if (s.replay_.active) {  // no interrupt in the block that faulted
            s.replayDiverged();
            return;
        }
        // An interrupt instruction across the segment's end has run; what
        // answers it reads the PC's memory.
        s.unpark();
        s.settleDataWrap();
        s.interrupt(static_cast<uint8_t>(number));
        if (!s.end_) s.interruptAnswered();
    });
}

bool ProgramSession::OnInvalidMemory(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self) {
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) {
        s.settleDataWrap();
        s.invalidMemory(type, address);
    });
    return false;
}

uint32_t ProgramSession::OnIn(uc_engine*, uint32_t port, int size, void* self) {
    uint32_t value = 0;
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) {
        if (s.replay_.active) {
            value = s.portsReplayed_ < s.portReads_.size() ? s.portReads_[s.portsReplayed_++] : 0xFFFFFFFFu;
            return;
        }
        s.chargeTo(s.portInstruction());
        value = s.dispatch_.in(port, size);
        s.interruptsMayBePending_ = true;
        if (s.current_ && s.current_->replaysFaults) s.portReads_.push_back(value);
    });
    return value;
}

void ProgramSession::OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
    static_cast<ProgramSession*>(self)->guard([&](ProgramSession& s) {
        if (s.replay_.active) return;
        s.chargeTo(s.portInstruction());
        s.dispatch_.out(port, size, value);
        s.interruptsMayBePending_ = true;
    });
}

// CS:IP of the instruction that ran last (the one that ends the run): from
// the linear address, since Unicorn 2.0.1 reports IP wrongly after some
// stops.
std::string ProgramSession::place() const {
    const uint32_t cs = placeSegment();
    const uint32_t ip = (lastInstruction_ - (cs << 4)) & 0xFFFFu;
    return Hex(cs, 4) + ":" + Hex(ip, 4);
}

// The segment of the instruction that ran last: the one its block ran in,
// for an end the counting or a read or write outside memory found (the
// instruction may have gone on to change CS), else CS as it is.
uint16_t ProgramSession::placeSegment() const {
    return placeCs_ ? *placeCs_ : static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
}

void ProgramSession::end(int status, std::string problem, bool outputsKept) {
    placeOutsideFirmware();
    if (!problem.empty()) problem = "at " + place() + ": " + problem;
    end_ = RunEnd{status, std::move(problem), outputsKept};
    cpu_.stop();
}

RunEnd ProgramSession::fail(int status, std::string problem) {
    end(status, std::move(problem));
    return *end_;
}

RunEnd RunProgram(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings) {
    // On the heap: 28 KiB, most of it the table of recent blocks.
    const auto session = std::make_unique<ProgramSession>(pc, program, settings);
    return session->run();
}

RunEnd RunComProgram(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings) {
    ProgramImage program;
    program.code = image;
    return RunProgram(pc, program, settings);
}

}  // namespace dos
