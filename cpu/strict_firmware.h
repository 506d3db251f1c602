// A firmware that keeps only its promises: after every firmware or DOS
// call it changes every register and flag that the call does not name as
// an output to values of its own, so that a program relying on anything
// more shows it at once.
#pragma once

#include <cstdint>

namespace dos {

class UnicornCpu;

// Which parts of AX, BX, CX, DX and which flag a call delivers.
struct CallOutputs {
    enum Part : uint8_t { Al = 1, Ah = 2, Bl = 4, Bh = 8, Cl = 16, Ch = 32, Dl = 64, Dh = 128 };
    uint8_t parts = 0;
    bool carry = false;
    bool es = false;  // ES:BX is a result
};

CallOutputs OutputsOf(uint8_t interrupt, uint8_t function);

class StrictFirmware {
public:
    // Changes everything but outputs: the other 8-bit parts of AX to DX,
    // the upper halves of EAX to EDX and ESI, EDI, EBP whole, ES (always to
    // another segment, unless it is an output) and the status flags, and
    // sets the direction flag.
    // SS:SP, CS:IP and DS stay, as the return from any interrupt needs them.
    void scramble(UnicornCpu& cpu, CallOutputs outputs);

private:
    uint32_t next();

    uint64_t state_ = 0x9E3779B97F4A7C15u;
};

}  // namespace dos
