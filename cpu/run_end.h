// How a program's run on the simulated PC ended, and the exit status pcsim
// gives it. The program's own statuses are 0 to 255 (int 21h function 4Ch);
// a run that the simulated PC had to end gets one of the statuses below,
// apart from pcsim's own (0 done, 1 an output not written, 2 a bad option)
// and from 128 + N for signal N.
#pragma once

#include <string>

namespace dos {

enum ExitStatus : int {
    CannotLoad = 100,          // missing, unreadable, empty or too large: nothing ran
    NotProvided = 101,         // an interrupt or DOS function the simulated PC does not provide
    InvalidInstruction = 102,
    DivideOverflow = 103,      // division by zero, or a quotient too large
    OutsideMemory = 104,       // a read, write or fetch outside the PC's memory
    Halted = 105,              // hlt, with no interrupt that could ever wake the processor
    InstructionLimit = 106,
    TimeLimit = 107,
    ClockLimit = 108,          // the simulated PC's clock reached its limit (sim::VirtualClock::Limit)
    ProcessorException = 109,  // any other exception of the processor: general protection, stack, page fault...
    NoKeyToCome = 110,         // waits for a key when none can come: no window, and the key script used up
};

struct RunEnd {
    int status = 0;
    // Empty when the program ended itself; else one line naming what
    // happened and where.
    std::string problem;
    // Whether the outputs are written all the same: the run went as on a
    // PC up to where the simulated PC could not follow it.
    bool outputsKept = false;
};

}  // namespace dos
