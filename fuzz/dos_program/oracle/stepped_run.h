// The oracle: a run of a .COM that steps one instruction at a time (bare
// Unicorn with a hook on every instruction), on the same memory, program
// segment prefix, minimal DOS and simulated PC as the block processor's,
// counting each instruction as it begins. It knows nothing of blocks: what
// the processor finds by decoding and counting whole blocks, it sees
// happen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/com_image.h"
#include "cpu/program_run.h"
#include "cpu/run_end.h"
#include "platform/sim/simulated_pc.h"

namespace oracle {

struct SteppedEnd {
    dos::RunEnd end;
    uint64_t instructions = 0;  // counted, the one the run ended at too
    std::string lastCounted;    // CS:IP of the last instruction counted
    // Where a run ended as Unicorn gave up translating, its place is the
    // start of a block, which differs between the two.
    bool placeIsABlocks = false;
    // Empty if the oracle could follow the program to its end; else why
    // not (its run says nothing then).
    std::string cannotFollow;
};

// The settings' time limit is not looked at: a program runs to its end or
// its instruction limit. With `steps`, each instruction counted is written
// there as it begins, with its bytes and the registers.
SteppedEnd RunStepped(sim::SimulatedPc& pc, const dos::ComImage& image, const dos::RunSettings& settings,
                      std::FILE* steps = nullptr);

}  // namespace oracle
