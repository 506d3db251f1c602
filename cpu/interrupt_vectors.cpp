// The program's `int n` goes through the vector table, as on a PC; the
// escapes in the ROM's and DOS's entries do the firmware's and DOS's work.
#include "cpu/dos_entries.h"
#include "cpu/program_session.h"
#include "cpu/run_end.h"
#include "platform/firmware.h"
#include "platform/sim/firmware/bios_data_area.h"

namespace dos {

namespace {

constexpr uint16_t EscapeBytes = 2;  // int n
constexpr uint8_t BreakVector = 0x23;
constexpr uint8_t EquipmentVector = 0x11;
constexpr uint16_t ColourCrtc = 0x3D4, MonochromeCrtc = 0x3B4;
constexpr uint32_t DosEntriesAddress = uint32_t{DosSegment} << 4;
constexpr uint32_t DosEntriesBytes = 0x10;

bool InFirmware(uint32_t linear) {
    return linear >= sim::Rom::Address || (linear >= DosEntriesAddress && linear < DosEntriesAddress + DosEntriesBytes);
}

}  // namespace

// By the linear address: the ROM's and DOS's bytes are the same through
// whatever segment a program reaches them.
std::optional<sim::Rom::Escape> ProgramSession::escapeAt(uint16_t cs, uint16_t ip) const {
    const uint32_t linear = (uint32_t{cs} << 4) + ip;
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

// A vector that still points at an entry which begins with the escape of
// its own service is answered at once: the entry's escape and iret would
// do exactly that, at the price of two more trips through the hook.
// (CS is the block's: `cs_`, which every block that follows a change of CS
// reads anew.)
void ProgramSession::vectorOrEscape(uint8_t number, const InterruptState& state) {
    const uint16_t cs = cs_;
    const auto ip = static_cast<uint16_t>(state.ip);
    // (By the linear address: the ROM's and DOS's code answer through any segment.)
    if (const auto escape = escapeAt(cs, ip); escape && escape->vector == number) {
        runEscape(escape->work, number, state, cs, ip);
        return;
    }
    if (entersOwnService(number, frames_.vector(number))) {
        // A DOS function that waits for a key waits in DOS's entry, as if
        // the program's int had gone there.
        if (!runService(number, state, false) || number != pc::DosInterruptNumber) return;
        if (dispatch_.waits()) {
            enterFrame(number, {cs, ip}, state.flags, lastInstruction_);
            jumpTo({DosSegment, DosWaitEntry}, false);
        } else if (dispatch_.breaks()) {
            // The handler's iret comes back to the program's int 21h.
            jumpTo(enterFrame(BreakVector, {cs, static_cast<uint16_t>(ip - EscapeBytes)}, state.flags, lastInstruction_),
                   false);
        }
        return;
    }
    jumpTo(enterFrame(number, {cs, ip}, state.flags, lastInstruction_), false);
}

// Whether the handler at `handler` is the entry that begins with the escape
// of vector `number`'s own service. The escapes stand where the ROM and DOS
// put them for the whole run, so the answer for a handler is kept, a vector
// at a time: a program's calls mostly go through vectors nobody moves.
bool ProgramSession::entersOwnService(uint8_t number, FarAddress handler) {
    const uint32_t key = uint32_t{handler.segment} << 16 | handler.offset;
    ServiceEntry& known = serviceEntries_[number];
    if (!known.known || known.handler != key) {
        const auto entry = escapeAt(handler.segment, static_cast<uint16_t>(handler.offset + EscapeBytes));
        known = {key, true, entry && entry->work == sim::Rom::Work::Service && entry->vector == number};
    }
    return known.service;
}

// On at CS:IP: from the interrupt hook by writing them (Unicorn goes on
// there), from the hooks of blocks and instructions by stopping the run
// and starting it again there.
void ProgramSession::jumpTo(FarAddress to, bool viaRestart) {
    cpu_.write(UC_X86_REG_CS, to.segment);
    cs_ = to.segment;
    csMoved_ = true;
    blocks_.memoryMayChange();
    if (viaRestart || flush_) {
        restart_ = true;
        restartIp_ = to.offset;
        cpu_.stop();
        return;
    }
    cpu_.write(UC_X86_REG_EIP, to.offset);
}

void ProgramSession::runEscape(sim::Rom::Work work, uint8_t number, const InterruptState& state, uint16_t cs,
                               uint16_t ip) {
    switch (work) {
        case sim::Rom::Work::TimerTick: pc_.timerTick(); return;
        case sim::Rom::Work::EndOfInterrupt: pc_.endOfInterrupt(); interruptsMayBePending_ = true; return;
        case sim::Rom::Work::Keystroke:
            // Ctrl-Break goes on to the ROM's int 1Bh, and then to its own end.
            if (pc_.keystroke()) {
                const auto inRom = static_cast<uint16_t>((uint32_t{cs} << 4) + ip - sim::Rom::Address);
                jumpTo({cs, static_cast<uint16_t>(ip + *pc_.rom().breakPathAfter(inRom) - inRom)}, false);
            }
            interruptsMayBePending_ = true;
            return;
        case sim::Rom::Work::BreakKeyStored: pc_.breakKeyStored(); interruptsMayBePending_ = true; return;
        case sim::Rom::Work::Service: break;
    }
    if (!runService(number, state, true)) return;
    if (dispatch_.breaks()) {
        // The handler's iret comes back to the entry's iret, which takes the
        // program back to its int 21h (when the frame's return follows one).
        if (frames_.returnFollows(pc_.memory().bytes(), {0xCD, pc::DosInterruptNumber})) {
            frames_.backUpReturn(EscapeBytes);
        }
        jumpTo(enterFrame(BreakVector, {cs, ip}, state.flags, lastInstruction_), false);
        return;
    }
    if (!dispatch_.waits()) return;
    const uint32_t linear = (uint32_t{cs} << 4) + ip;
    if (linear < sim::Rom::Address) {
        jumpTo({cs, static_cast<uint16_t>(ip + DosWaitEntry - (linear - DosEntriesAddress))}, false);
    } else if (const auto wait = pc_.rom().waitAfter(static_cast<uint16_t>(linear - sim::Rom::Address))) {
        jumpTo({cs, static_cast<uint16_t>(ip + *wait - (linear - sim::Rom::Address))}, false);
    }
}

// False when the run ends. In an entry, the flags the service answered go
// into the frame its iret takes back.
bool ProgramSession::runService(uint8_t number, const InterruptState& state, bool inEntry) {
    const uint64_t before = pc_.clock().now();
    auto ended = dispatch_.call(number, state);
    if (pc_.clock().now() != before || !leavesInterruptLinesAlone(number)) interruptsMayBePending_ = true;
    if (ended) {
        end(ended->status, std::move(ended->problem));
        return false;
    }
    if (inEntry && !dispatch_.waits()) frames_.answerFlags(cpu_.read(UC_X86_REG_EFLAGS));
    return true;
}

// The video, equipment and memory-size services touch no device that
// raises an interrupt line, unless the clock moves (the bell) or the video
// firmware's CRTC port in the data area was made another device's.
bool ProgramSession::leavesInterruptLinesAlone(uint8_t number) {
    if (number == pc::VideoInterruptNumber) {
        const uint16_t crtc = pc_.dataArea().word(sim::bda::CrtcPort);
        return crtc == ColourCrtc || crtc == MonochromeCrtc;
    }
    return number == EquipmentVector || number == pc::MemorySizeInterruptNumber;
}

// The interrupt's frame and its handler. Entered from the program's code
// into the firmware's, the program's instruction is kept for an end there.
FarAddress ProgramSession::enterFrame(uint8_t vector, FarAddress back, uint32_t flags, uint32_t programPlace) {
    const FarAddress handler = frames_.enter(vector, back, flags);
    // The frame, written by the host, may fall on code Unicorn translated:
    // its translations go before the run goes on (jumpTo restarts it).
    constexpr uint32_t FrameBytes = 6;
    if (blocks_.mayHoldCode((cpu_.read(UC_X86_REG_SS) << 4) + cpu_.read(UC_X86_REG_SP), FrameBytes)) flush_ = true;
    if (!InFirmware(programPlace) && InFirmware((uint32_t{handler.segment} << 4) + handler.offset)) {
        const auto ss = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SS));
        const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP));
        // The frames at or below this one have been taken off the stack.
        while (!firmwareEntries_.empty() && (firmwareEntries_.back().ss != ss ||
                                             static_cast<uint16_t>(firmwareEntries_.back().sp - sp - 1) >= 0x7FFF)) {
            firmwareEntries_.pop_back();
        }
        firmwareEntries_.push_back({ss, sp, programPlace, back.segment});
    }
    return handler;
}

// A run that ends in the firmware's code (a service, the clock's limit in
// a wait, any limit in a handler), entered from the program by an
// interrupt whose frame is still on the stack, ends at the program's
// instruction: the int that called it, or the one a hardware interrupt
// came before. Firmware code the program jumped to is its own place.
void ProgramSession::placeOutsideFirmware() {
    if (!InFirmware(lastInstruction_)) return;
    const auto ss = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SS));
    const auto sp = static_cast<uint16_t>(cpu_.read(UC_X86_REG_SP));
    while (!firmwareEntries_.empty()) {
        const FirmwareEntry& entry = firmwareEntries_.back();
        // The frame is on the stack while SP is at or below it.
        if (entry.ss == ss && static_cast<uint16_t>(entry.sp - sp) < 0x8000) {
            lastInstruction_ = entry.programPlace;
            placeCs_ = entry.programCs;
            return;
        }
        firmwareEntries_.pop_back();
    }
}

}  // namespace dos
