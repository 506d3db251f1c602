// As much DOS as a .COM of the machine services needs, in front of the
// simulated PC: character and string output, writes to standard output
// and standard error, and the ends of a program (int 20h, int 21h function
// 4Ch). Function 02h is the simulated PC's own; every other int 21h
// function goes there too, and is not provided.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/pc_memory.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

struct DosAnswer {
    enum class Kind {
        Returned,  // back to the program, with the carry flag given
        Ended,     // the program ended with status
        Failed,    // the run ends with status and problem
        NotDos,    // for the simulated PC to answer
    };
    Kind kind = Kind::NotDos;
    bool carry = false;
    int status = 0;
    std::string problem;
};

class MinimalDos {
public:
    MinimalDos(sim::SimulatedPc& pc, const PcMemory& memory) : pc_(pc), memory_(memory) {}

    DosAnswer terminate();                                 // int 20h
    DosAnswer call(pc::Registers& regs, uint16_t dataSegment);  // int 21h

private:
    DosAnswer stringOutput(pc::Registers& regs, uint16_t dataSegment);
    DosAnswer write(pc::Registers& regs, uint16_t dataSegment);

    sim::SimulatedPc& pc_;
    const PcMemory& memory_;
};

}  // namespace dos
