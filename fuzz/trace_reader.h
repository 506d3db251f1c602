// Reads back the simulated PC's trace (platform/sim/trace.cpp), so that the
// checks see the routine set's conversation with the PC as the PC saw it,
// not as the PC's models later report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace fuzz {

struct TraceLine {
    enum class Kind { Interrupt, PortOut, PortIn, Wait, Unknown };
    Kind kind = Kind::Unknown;
    uint8_t number = 0;  // interrupt number
    pc::Registers in;    // registers given to the interrupt
    pc::Registers out;   // and as it left them
    uint16_t port = 0;
    uint8_t value = 0;   // byte written or read
    uint64_t microseconds = 0;  // how long a wait line waited
    std::string remark;  // what follows the fields, as "(not provided)"
    std::string text;    // the whole line

    bool isInterrupt(uint8_t n) const { return kind == Kind::Interrupt && number == n; }
    bool isPortOut(uint16_t p) const { return kind == Kind::PortOut && port == p; }
    bool isPortIn(uint16_t p) const { return kind == Kind::PortIn && port == p; }
};

std::vector<TraceLine> ReadTrace(const std::string& text);

// How many microseconds this line of the trace waited; nothing when it is
// not part of a wait. Every check of how long Tone waited reads the trace through
// here alone. A delay is the firmware's wait (int 15h AH=86h, CX:DX
// microseconds, a second at most a call) followed by the wait it made, or,
// where the firmware refuses, passes of the count-down loop.
std::optional<uint64_t> DelayMicrosecondsOf(const TraceLine& line);

}  // namespace fuzz
