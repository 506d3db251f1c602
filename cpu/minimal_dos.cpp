/*
 * Answers the DOS calls that a program makes through int 20h and int 21h, and tells the caller how
 * to go on. The caller passes a copy of the program's registers, which a handler changes in place,
 * and acts on the DosAnswer: write them back, end the run, or pass the call to the simulated PC.
 * Text is gathered from the program's memory in full before any goes out, so a call that fails
 * prints nothing.
 */
#include "cpu/minimal_dos.h"

#include <cstdio>

#include "cpu/run_end.h"
#include "platform/firmware.h"

namespace dos {

namespace {

constexpr uint8_t Terminate = 0x00;  // the first DOS's way out, as int 20h
constexpr uint8_t StringOutput = 0x09;
constexpr uint8_t Write = 0x40;
constexpr uint8_t TerminateWithStatus = 0x4C;
constexpr uint8_t StringEnd = '$';
constexpr uint16_t StandardOutput = 1;
constexpr uint16_t StandardError = 2;

DosAnswer Returned(bool carry = false) { return {DosAnswer::Kind::Returned, carry, 0, {}}; }
DosAnswer Ended(int status) { return {DosAnswer::Kind::Ended, false, status, {}}; }
DosAnswer Failed(int status, std::string problem) {
    return {DosAnswer::Kind::Failed, false, status, std::move(problem)};
}

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace

DosAnswer MinimalDos::terminate() { return Ended(0); }

DosAnswer MinimalDos::call(pc::Registers& regs, uint16_t dataSegment) {
    switch (regs.ah()) {
        case Terminate: return terminate();
        case StringOutput: return stringOutput(regs, dataSegment);
        case Write: return write(regs, dataSegment);
        case TerminateWithStatus: return Ended(regs.al());
        // A default answer is NotDos, with the registers untouched, so the simulated PC sees the
        // call as the program made it.
        default: return {};
    }
}

// The text at DS:DX up to the first "$", which is not written. DOS hands
// back AL = "$".
DosAnswer MinimalDos::stringOutput(pc::Registers& regs, uint16_t dataSegment) {
    // Kept before AL changes, because dosText is given the registers both as the call found them
    // and as it leaves them.
    const pc::Registers in = regs;
    std::string text;
    // Looks at each of the segment's 65,536 offsets once at most. The cast wraps the offset: with
    // DX = FFFEh, step 2 reads offset 0. The counter is wider than 16 bits, since a 16-bit one
    // could never exceed FFFFh and end the loop.
    for (uint32_t step = 0; step <= 0xFFFF; ++step) {
        const auto byte = memory_.byteAt(dataSegment, static_cast<uint16_t>(regs.dx + step));
        if (!byte) {
            return Failed(OutsideMemory, "int 21h function 09h reads its text outside the PC's memory");
        }
        if (*byte == StringEnd) {
            regs.setAl(StringEnd);
            pc_.dosText(sim::SimulatedPc::TextStream::Console, in, regs, text);
            return Returned();
        }
        text.push_back(static_cast<char>(*byte));
    }
    return Failed(NotProvided, "int 21h function 09h finds no \"$\" in the 64 KiB of segment " +
                                   Hex(dataSegment, 4) + "h");
}

// CX bytes at DS:DX to handle BX; AX = the number written.
DosAnswer MinimalDos::write(pc::Registers& regs, uint16_t dataSegment) {
    if (regs.bx != StandardOutput && regs.bx != StandardError) {
        return Failed(NotProvided, "int 21h function 40h to handle " + std::to_string(regs.bx) +
                                       " is not provided (only 1, standard output, and 2, standard error)");
    }
    const pc::Registers in = regs;
    std::string text;
    for (uint32_t i = 0; i < regs.cx; ++i) {
        const auto byte = memory_.byteAt(dataSegment, static_cast<uint16_t>(regs.dx + i));
        if (!byte) return Failed(OutsideMemory, "int 21h function 40h reads its text outside the PC's memory");
        text.push_back(static_cast<char>(*byte));
    }
    // Overwrites AH, the function number, which is why the copy above is taken first. With CX = 0
    // the text is empty and AX becomes 0.
    regs.ax = regs.cx;
    pc_.dosText(regs.bx == StandardOutput ? sim::SimulatedPc::TextStream::Console
                                          : sim::SimulatedPc::TextStream::Error,
                in, regs, text);
    return Returned();
}

}  // namespace dos
