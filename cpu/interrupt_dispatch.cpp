/*
 * Answers a program's interrupts and port accesses. ProgramSession::interrupt works out which
 * instruction raised the interrupt and whether it was an int n, then sends it through the vector
 * table; the services there come back to call, which tries DOS first and the simulated PC for what
 * is not DOS's. The answer is worked out on a copy of the registers and written to the processor
 * at the end. waits_ and breaks_ describe only the latest call, so they are read before the next
 * one.
 */
#include "cpu/interrupt_dispatch.h"

#include "cpu/program_session.h"
#include "cpu/run_end.h"
#include "platform/firmware.h"

namespace dos {

namespace {

constexpr uint8_t ProgramTerminate = 0x20;
constexpr uint8_t VideoWriteString = 0x13;
constexpr uint32_t CarryFlag = 1u << 0;
constexpr uint32_t ZeroFlag = 1u << 6;

}  // namespace

InterruptDispatch::InterruptDispatch(sim::SimulatedPc& pc, UnicornCpu& cpu, PcMemory& memory,
                                     const RunSettings& settings)
    : pc_(pc), cpu_(cpu), dos_(pc, memory, settings.clock), strictFirmware_(settings.strictFirmware) {}

// The indices follow the register order of interruptRegisters_ in the header: IP, AX, BX, CX, DX,
// EFLAGS. A change to one needs the same change to the other.
InterruptState InterruptDispatch::state() {
    const auto& v = interruptRegisters_.read(cpu_);
    InterruptState state;
    state.ip = v[0];
    state.regs = {static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3]),
                  static_cast<uint16_t>(v[4])};
    state.flags = v[5];
    return state;
}

std::optional<CallEnd> InterruptDispatch::call(uint8_t number, const InterruptState& state) {
    waits_ = false;
    breaks_ = false;
    pc::Registers regs = state.regs;
    // Taken before the call can change AX: the strict firmware needs the function that was asked
    // for, not what the answer leaves in AH.
    const uint8_t function = regs.ah();
    DosAnswer dos;
    if (number == ProgramTerminate) dos = dos_.terminate();
    if (number == pc::DosInterruptNumber) dos = dosCall(regs);
    bool carry = dos.carry;
    switch (dos.kind) {
        case DosAnswer::Kind::Ended: return CallEnd{dos.status, ""};
        // Returns before setRegisters, so AX to DX and the flags stay as the program set them and
        // the same call can be made again.
        case DosAnswer::Kind::Waits: waits_ = true; return std::nullopt;
        case DosAnswer::Kind::Breaks: breaks_ = true; return std::nullopt;
        case DosAnswer::Kind::Failed: return CallEnd{dos.status, dos.problem};
        case DosAnswer::Kind::Returned: break;
        case DosAnswer::Kind::NotDos: {
            const sim::Answer answer = pc_.interrupt(number, regs, extras(number, function));
            // The message takes AH from the processor, which still holds the program's AX because
            // nothing has been written back yet.
            if (answer == sim::Answer::NotProvided) return CallEnd{NotProvided, notProvided(number)};
            if (answer == sim::Answer::WaitsForever) return CallEnd{NoKeyToCome, waitsForever(number)};
            if (answer == sim::Answer::Waits) {
                waits_ = true;
                return std::nullopt;
            }
            carry = answer == sim::Answer::Refused;
            break;
        }
    }
    // An empty zero flag leaves the program's own as it was; carry is always set or cleared.
    setRegisters(state, regs, carry, dos.kind == DosAnswer::Kind::Returned ? dos.zero : pc_.zeroFlag());
    // int 15h C0h's table is at ES:BX.
    if (const auto es = pc_.extraSegment(); es && dos.kind == DosAnswer::Kind::NotDos) {
        cpu_.write(UC_X86_REG_ES, *es);
    }
    // Comes after the write-back, as scrambling first would let the answer overwrite scrambled
    // registers.
    if (strictFirmware_) strict_.scramble(cpu_, OutputsOf(number, function));
    return std::nullopt;
}

DosAnswer InterruptDispatch::dosCall(pc::Registers& regs) {
    DosSegments segments{static_cast<uint16_t>(cpu_.read(UC_X86_REG_DS)),
                         static_cast<uint16_t>(cpu_.read(UC_X86_REG_ES))};
    const uint16_t es = segments.es;
    DosAnswer answer = dos_.call(regs, segments);
    // ES is not among the registers setRegisters handles, so a changed one is written here; DS is
    // only read.
    if (segments.es != es) cpu_.write(UC_X86_REG_ES, segments.es);
    return answer;
}

// ES:BP only for the video firmware's string function, the one that reads
// them: no other call pays for their reading.
sim::CallExtras InterruptDispatch::extras(uint8_t number, uint8_t function) const {
    if (number != pc::VideoInterruptNumber || function != VideoWriteString) return {};
    constexpr std::array regs = {UC_X86_REG_ES, UC_X86_REG_BP};
    std::array<uint32_t, regs.size()> values{};
    cpu_.read(regs, values);
    return {static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1])};
}

std::string InterruptDispatch::waitsForever(uint8_t number) const {
    return "int " + Hex(number, 2) + "h function " + Hex(cpu_.read(UC_X86_REG_AX) >> 8 & 0xFFu, 2) +
           "h waits for a key, and none can come (no window, and no key script or one used up: --keys)";
}

// Writes back only what the call changed.
void InterruptDispatch::setRegisters(const InterruptState& before, const pc::Registers& regs, bool carry,
                                     std::optional<bool> zero) {
    // The changed registers are packed at the front, and count says how many go to the processor
    // in one write. If only AX changed and carry turns flags 0202h into 0203h, two are written; if
    // nothing changed, none.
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
    uint32_t flags = carry ? before.flags | CarryFlag : before.flags & ~CarryFlag;
    if (zero) flags = *zero ? flags | ZeroFlag : flags & ~ZeroFlag;
    put(UC_X86_REG_EFLAGS, flags, before.flags);
    if (count != 0) cpu_.write(std::span(written).first(count), std::span(values).first(count));
}

std::string InterruptDispatch::notProvided(uint8_t number) const {
    return "int " + Hex(number, 2) + "h function " + Hex(cpu_.read(UC_X86_REG_AX) >> 8 & 0xFFu, 2) +
           "h (AH) is not provided by the simulated PC";
}

// Reads byte by byte from consecutive ports, lowest byte first: 34h at port 3D4h and 12h at 3D5h
// give 1234h. The port number wraps from FFFFh to 0.
uint32_t InterruptDispatch::in(uint32_t port, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint32_t{pc_.inPort(static_cast<uint16_t>(port + i))} << (8 * i);
    return value;
}

void InterruptDispatch::out(uint32_t port, int size, uint32_t value) {
    for (int i = 0; i < size; ++i) pc_.outPort(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
}

// An interrupt: the processor's own exception, a one-byte interrupt
// instruction the simulated PC has no vector for, or the program's int N
// for DOS and the firmware.
void ProgramSession::interrupt(uint8_t number) {
    blocks_.memoryMayChange();
    const InterruptState state = dispatch_.state();
    InterruptSource source = InterruptSource::IntN;
    // Both the number and the end of the block must match: an exception inside the block may carry
    // the same number, but its IP is elsewhere.
    if (current_ && current_->intNumber == number && segmentBase() + state.ip == current_->end()) {
        // The block's own last instruction, an int n: IP is past it.
        lastInstruction_ = current_->address + current_->starts.back();
        chargeTo(instructions_);
    } else {
        // Sets the last instruction from IP before lastIp is compared with it below. A fault
        // leaves IP at its instruction, while a one-byte interrupt instruction leaves it just
        // past.
        placeInBlock(state.ip);
        chargeTo(instructions_);
        source = sourceOf(number, state.ip != lastIp());
    }
    if (source == InterruptSource::Processor) {
        exception(number, state.ip);
        return;
    }
    if (source != InterruptSource::IntN) {
        end(NotProvided, OneByteInterruptName(source) + " is not provided by the simulated PC");
        return;
    }
    vectorOrEscape(number, state);
}

}  // namespace dos
