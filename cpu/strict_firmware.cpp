#include "cpu/strict_firmware.h"

#include "cpu/unicorn_cpu.h"
#include "platform/firmware.h"

namespace dos {

namespace {

constexpr uint8_t DosStringOutput = 0x09;
constexpr uint8_t DosWrite = 0x40;

constexpr uint32_t CarryFlag = 1u << 0;
// Parity, auxiliary carry, zero, sign and overflow.
constexpr uint32_t ScrambledFlags = (1u << 2) | (1u << 4) | (1u << 6) | (1u << 7) | (1u << 11);
// Always set on return: compiled code takes it clear after every call.
constexpr uint32_t DirectionFlag = 1u << 10;

using P = CallOutputs::Part;

CallOutputs VideoOutputs(uint8_t function) {
    switch (function) {
        case pc::VideoReadCursor: return {P::Cl | P::Ch | P::Dl | P::Dh};
        case pc::VideoReadPixel: return {P::Al};
        case pc::VideoGetState: return {P::Al | P::Ah | P::Bh};
        default: return {};
    }
}

constexpr uint8_t Ax = P::Al | P::Ah, Bx = P::Bl | P::Bh, Cx = P::Cl | P::Ch, Dx = P::Dl | P::Dh;

CallOutputs DosOutputs(uint8_t function) {
    switch (function) {
        case pc::DosCharacterOutput:
        case DosStringOutput:
        case 0x0E:  // select disk: the number of drive letters
        case 0x19:  // current disk
        case 0x2B:  // set date: AL = 0 or FFh
        case 0x2D: return {P::Al};  // set time
        case 0x2A: return {P::Al | Cx | Dx};  // date, day of the week
        case 0x2C: return {Cx | Dx};  // time
        case 0x30: return {Ax | Bx | Cx};  // version, maker, serial number
        case 0x33: return {P::Al | Bx | Dx};  // Ctrl-Break, boot drive, true version
        case 0x35: return {Bx, false, true};  // the vector in ES:BX
        case DosWrite: return {Ax, true};
        case 0x44: return {Ax | Dx, true};  // device information, or the error
        case 0x48:
        case 0x49:
        case 0x4A: return {Ax | Bx, true};  // the block, or the error and the largest block
        case 0x4D: return {Ax};  // a child's return code
        case 0x62: return {Bx};  // the program segment prefix
        default: return {};
    }
}

// Keeps the output bytes of value (parts given by the two bits low, high)
// and takes the rest from noise.
uint32_t Mix(uint32_t value, uint32_t noise, bool keepLow, bool keepHigh) {
    uint32_t keep = 0;
    if (keepLow) keep |= 0x00FFu;
    if (keepHigh) keep |= 0xFF00u;
    return (value & keep) | (noise & ~keep);
}

}  // namespace

CallOutputs OutputsOf(uint8_t interrupt, uint8_t function) {
    switch (interrupt) {
        case pc::VideoInterruptNumber: return VideoOutputs(function);
        case pc::MemorySizeInterruptNumber: return {P::Al | P::Ah};
        case pc::SystemServicesInterruptNumber: return {P::Ah, true};
        case pc::DosInterruptNumber: return DosOutputs(function);
        default: return {};
    }
}

uint32_t StrictFirmware::next() {
    // xorshift64*: fixed seed, so every strict run is the same run.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Du) >> 32);
}

void StrictFirmware::scramble(UnicornCpu& cpu, CallOutputs outputs) {
    const struct {
        uc_x86_reg reg;
        uint8_t low, high;
    } general[] = {{UC_X86_REG_EAX, P::Al, P::Ah},
                   {UC_X86_REG_EBX, P::Bl, P::Bh},
                   {UC_X86_REG_ECX, P::Cl, P::Ch},
                   {UC_X86_REG_EDX, P::Dl, P::Dh}};
    for (const auto& r : general) {
        cpu.write(r.reg, Mix(cpu.read(r.reg), next(), outputs.parts & r.low, outputs.parts & r.high));
    }
    for (uc_x86_reg reg : {UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP}) cpu.write(reg, next());
    // Any segment but the one ES held, so that a program relying on it fails.
    const uint32_t es = cpu.read(UC_X86_REG_ES);
    const uint32_t noise = next();
    if (!outputs.es) cpu.write(UC_X86_REG_ES, (es + 1 + noise % 0xFFFFu) & 0xFFFFu);
    const uint32_t changed = ScrambledFlags | (outputs.carry ? 0 : CarryFlag);
    const uint32_t flags = cpu.read(UC_X86_REG_EFLAGS);
    cpu.write(UC_X86_REG_EFLAGS, (flags & ~changed) | (next() & changed) | DirectionFlag);
}

}  // namespace dos
