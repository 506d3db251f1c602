// The oracle's interrupts, as the PC takes them: the processor's own
// exceptions end the run; `int n` goes through the vector table, unless it
// is an escape of the ROM's or DOS's entries, which the simulated PC
// answers; a vector that still points at its service's own entry (the
// escape, then iret) is answered at once, that entry's two instructions
// counted as the service's work, not as instructions of their own; a
// hardware interrupt comes before the first instruction that IF and the
// instruction before allow; hlt with IF set lets the clock run to the next.
#include "cpu/dos_entries.h"
#include "cpu/processor_exception.h"
#include "cpu/run_end.h"
#include "fuzz/dos_program/oracle/stepper.h"
#include "platform/firmware.h"

namespace oracle {

using namespace dos;

namespace {

constexpr uint8_t DivideErrorVector = 0;
constexpr uint8_t PageFaultVector = 14;
constexpr uint8_t BreakVector = 0x23;
constexpr uint16_t EscapeBytes = 2;  // int n
constexpr uint32_t DosEntriesAddress = uint32_t{DosSegment} << 4;
constexpr uint32_t DosEntriesBytes = 0x10;

bool InFirmware(uint32_t linear) {
    return linear >= sim::Rom::Address || (linear >= DosEntriesAddress && linear < DosEntriesAddress + DosEntriesBytes);
}

uint32_t Linear(FarAddress at) { return (uint32_t{at.segment} << 4) + at.offset; }

}  // namespace

void Stepper::interrupt(uint8_t number) {
    const InterruptState state = dispatch_.state();
    if (wrapped_.active) {  // what answers reads the PC's memory
        settleWrappedData();
        restartAt(static_cast<uint16_t>(state.ip));
    }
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
    intN(number, state);
    afterHostWrites();
}

// The interrupt's frame and the PC's answers are written into memory by
// the host, which Unicorn does not see: code it translated there would run
// as it was. Its translations go, and the run goes on where the interrupt
// left CS:IP.
void Stepper::afterHostWrites() {
    if (ended_) return;
    flush_ = true;
    if (!restart_) restartAt(static_cast<uint16_t>(cpu_.read(UC_X86_REG_EIP)));
}

// The escape whose int n ends at the linear address of CS:IP, wherever CS
// points: the ROM's bytes are the same through any segment.
std::optional<sim::Rom::Escape> Stepper::escapeAt(uint16_t cs, uint16_t ip) const {
    const uint32_t linear = Linear({cs, ip});
    if (linear >= sim::Rom::Address && linear < sim::Rom::Address + sim::Rom::Bytes) {
        return pc_.rom().escapeEndingAt(static_cast<uint16_t>(linear - sim::Rom::Address));
    }
    if (linear >= DosEntriesAddress && linear < DosEntriesAddress + DosEntriesBytes) {
        if (const auto vector = DosEscapeEndingAt(static_cast<uint16_t>(linear - DosEntriesAddress))) {
            return sim::Rom::Escape{sim::Rom::Work::Service, *vector};
        }
    }
    return std::nullopt;
}

void Stepper::intN(uint8_t number, const InterruptState& state) {
    const auto cs = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    const auto ip = static_cast<uint16_t>(state.ip);
    if (const auto found = escapeAt(cs, ip); found && found->vector == number) {
        escape(*found, state, cs, ip);
        return;
    }
    const FarAddress handler = frames_.vector(number);
    const auto entry = escapeAt(handler.segment, static_cast<uint16_t>(handler.offset + EscapeBytes));
    if (entry && entry->work == sim::Rom::Work::Service && entry->vector == number) {
        if (!service(number, state) || number != pc::DosInterruptNumber) return;
        // A DOS function that waits for a key waits in DOS's entry, as if
        // the program's int had gone there.
        if (dispatch_.waits()) {
            enter(number, {cs, ip}, state.flags, last_);
            goTo({DosSegment, DosWaitEntry});
        } else if (dispatch_.breaks()) {
            enter(BreakVector, {cs, static_cast<uint16_t>(ip - EscapeBytes)}, state.flags, last_);
        }
        return;
    }
    enter(number, {cs, ip}, state.flags, last_);
}

void Stepper::escape(const sim::Rom::Escape& found, const InterruptState& state, uint16_t cs, uint16_t ip) {
    switch (found.work) {
        case sim::Rom::Work::TimerTick: pc_.timerTick(); return;
        case sim::Rom::Work::EndOfInterrupt: pc_.endOfInterrupt(); return;
        case sim::Rom::Work::Keystroke:
            // Ctrl-Break goes on to the ROM's int 1Bh, and then to its own end.
            if (pc_.keystroke()) {
                const auto inRom = static_cast<uint16_t>(Linear({cs, ip}) - sim::Rom::Address);
                goTo({cs, static_cast<uint16_t>(ip + *pc_.rom().breakPathAfter(inRom) - inRom)});
            }
            return;
        case sim::Rom::Work::BreakKeyStored: pc_.breakKeyStored(); return;
        case sim::Rom::Work::Service: break;
    }
    if (!service(found.vector, state)) return;
    if (!dispatch_.waits()) frames_.answerFlags(cpu_.read(UC_X86_REG_EFLAGS));
    if (dispatch_.breaks()) {
        // The handler's iret comes back to the entry's iret, which takes the
        // program back to its int 21h (when the frame's return follows one).
        if (frames_.returnFollows(pc_.memory().bytes(), {0xCD, pc::DosInterruptNumber})) {
            frames_.backUpReturn(EscapeBytes);
        }
        enter(BreakVector, {cs, ip}, state.flags, last_);
        return;
    }
    if (!dispatch_.waits()) return;
    const uint32_t linear = Linear({cs, ip});
    if (linear >= DosEntriesAddress && linear < DosEntriesAddress + DosEntriesBytes) {
        goTo({cs, static_cast<uint16_t>(ip + DosWaitEntry - (linear - DosEntriesAddress))});
    } else if (const auto wait = pc_.rom().waitAfter(static_cast<uint16_t>(linear - sim::Rom::Address))) {
        goTo({cs, static_cast<uint16_t>(ip + *wait - (linear - sim::Rom::Address))});
    }
}

// False when the call ended the run.
bool Stepper::service(uint8_t number, const InterruptState& state) {
    if (auto ended = dispatch_.call(number, state)) {
        end(ended->status, std::move(ended->problem));
        return false;
    }
    return true;
}

// The interrupt's frame and its handler; the program's instruction it
// serves is where an end in the firmware's code is placed.
void Stepper::enter(uint8_t vector, FarAddress back, uint32_t flags, uint32_t programPlace) {
    const FarAddress handler = frames_.enter(vector, back, flags);
    if (!InFirmware(programPlace) && InFirmware(Linear(handler))) {
        const auto ss = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SS));
        const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP));
        // An entry whose frame is not above this one's (within the stack's
        // 64 KiB, which wrap) is gone.
        const auto above = [sp](uint16_t frame) { return frame != sp && static_cast<uint16_t>(frame - sp) < 0x8000; };
        while (!entries_.empty() && (entries_.back().ss != ss || !above(entries_.back().sp))) {
            entries_.pop_back();
        }
        entries_.push_back({ss, sp, programPlace, back.segment});
    }
    goTo(handler);
}

// From the interrupt hook, Unicorn goes on at CS:IP as written; from the
// code hook (or once the instruction across the segment's end is put
// back), the run starts again there.
void Stepper::goTo(FarAddress to) {
    cpu_.write(UC_X86_REG_CS, to.segment);
    cpu_.write(UC_X86_REG_EIP, to.offset);
    if (restart_) restartIp_ = to.offset;
}

// Before the instruction at linear: an interrupt the controller has for the
// processor, which IF allows.
bool Stepper::hardwareInterrupt(uint32_t linear, uint16_t offset, uint32_t flags) {
    if (!pc_.pendingInterrupt()) return false;
    restartAt(offset);
    const auto cs = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    enter(pc_.acknowledgeInterrupt(), {cs, offset}, flags, linear);
    afterHostWrites();
    return true;
}

// hlt, counted: the clock goes on to the next interrupt, which comes after
// it; with IF clear, or none to come, the processor is halted for ever.
void Stepper::halt(uint16_t offset, uint32_t flags) {
    chargeTo(count_);
    if (!(flags & InterruptFlagBit) || !pc_.waitForInterrupt()) {
        end(Halted, "hlt: the processor halted, and no interrupt could ever wake it");
        return;
    }
    const auto next = static_cast<uint16_t>(offset + 1);
    restartAt(next);
    const auto cs = static_cast<uint16_t>(cpu_.read(UC_X86_REG_CS));
    enter(pc_.acknowledgeInterrupt(), {cs, next}, flags, Linear({cs, next}));
    afterHostWrites();
}

// An end in the firmware's code, entered from the program by an interrupt
// whose frame is still on the stack, is the program's: at the int that
// called it, or the instruction a hardware interrupt came before.
void Stepper::placeInTheProgram() {
    if (!InFirmware(last_)) return;
    const auto ss = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SS));
    const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP));
    while (!entries_.empty()) {
        const FirmwareEntry& entry = entries_.back();
        if (entry.ss == ss && static_cast<uint16_t>(entry.sp - sp) < 0x8000) {
            last_ = entry.programPlace;
            placeCs_ = entry.programCs;
            return;
        }
        entries_.pop_back();
    }
}

}  // namespace oracle
