// Runs a DOS program on the simulated PC: a real 386 in real mode (Unicorn) in
// front of the same machine the host build's calls reach. Its interrupts go
// to the minimal DOS and the simulated PC's firmware, its in and out
// instructions to the simulated PC's ports.
#pragma once

#include <chrono>
#include <cstdint>

#include "cpu/com_image.h"
#include "cpu/minimal_dos.h"
#include "cpu/program_image.h"
#include "cpu/run_end.h"
#include "platform/sim/simulated_pc.h"

namespace dos {

struct RunLimits {
    // About 2 s of a runaway loop, 14 s of a jump to itself (one block hook
    // an instruction); DEMO.COM needs 3.7 million at most.
    uint64_t instructions = 1'000'000'000;
    // Real time spent running, the program's own waits not counted.
    std::chrono::milliseconds time{10'000};
};

struct RunSettings {
    RunLimits limits;
    bool strictFirmware = false;
    DosClockStart clock;  // where DOS's date and time begin
    // IF at the start, as DOS starts a program; a judge that follows no
    // hardware interrupts starts with it clear.
    bool interruptsEnabledAtStart = true;
};

// Runs until the program ends or must be ended. A stop requested meanwhile
// (sim::RequestStop) throws sim::RunStopped, as the host build's run does.
RunEnd RunProgram(sim::SimulatedPc& pc, const ProgramImage& program, const RunSettings& settings = {});
// A .COM with an empty command tail.
RunEnd RunComProgram(sim::SimulatedPc& pc, const ComImage& image, const RunSettings& settings = {});

}  // namespace dos
