// libFuzzer entry: a fresh simulated PC and a freshly started routine set
// per input, then the input's calls, each checked (invariants.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "call_stream.h"
#include "invariants.h"
#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

namespace {

uint64_t inputsRun = 0;

void ReportCallsChecked() {
    std::fprintf(stderr, "routine_set_fuzzer: %llu calls checked in %llu inputs\n",
                 static_cast<unsigned long long>(fuzz::CheckedRoutineSet::callsChecked()),
                 static_cast<unsigned long long>(inputsRun));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(ReportCallsChecked);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::CallStream stream(data, size);
    const sim::Config config = stream.machine();

    // Each input is a program started afresh: the state block as built.
    State = MachineState{};
    sim::CollectingSink console;
    sim::SimulatedPc pc(config);
    pc.setConsole(console);
    sim::CurrentPc installed(pc);

    fuzz::CheckedRoutineSet routines(pc, config);
    while (const auto call = stream.next()) routines.call(*call);
    ++inputsRun;

    // The routine set never writes to the console: standard output is the caller's.
    if (!console.bytes().empty()) {
        std::fprintf(stderr, "routine_set_fuzzer: the routine set wrote to the console\n");
        std::abort();
    }
    return 0;
}
