// libFuzzer entry: a fresh simulated PC per input, then the input's calls
// of the routine set, each checked (invariants.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "call_stream.h"
#include "invariants.h"
#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::CallStream stream(data, size);
    const fuzz::MachineChoice choice = stream.machine();

    State = MachineState{};
    // The console and the trace outlive the machine, which flushes its trace when it ends.
    sim::CollectingSink console;
    std::ostringstream trace;
    sim::SimulatedPc pc(choice.config);
    pc.setConsole(console);
    if (choice.traced) pc.startTrace(trace);
    sim::CurrentPc installed(pc);

    fuzz::CheckedRoutineSet routines(pc);
    while (const auto call = stream.next()) routines.call(*call);

    // The routine set never writes to the console: standard output is the caller's.
    if (!console.bytes().empty()) {
        std::fprintf(stderr, "routine_set_fuzzer: the routine set wrote to the console\n");
        std::abort();
    }
    return 0;
}
