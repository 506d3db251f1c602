// build/pcsim: the demonstration on a simulated PC configured from the
// command line. Standard output carries the report alone.
#include <fstream>
#include <iostream>

#include "demo/demo.h"
#include "pcsim_options.h"

int main(int argc, char** argv) {
    // Skips the program name. Exit codes are 2 for bad options, 1 for trace file trouble and 0
    // otherwise.
    const auto parsed = pcsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<pcsim::OptionError>(&parsed)) {
        std::cerr << error->message << '\n';
        return 2;
    }
    const auto& options = std::get<pcsim::Options>(parsed);
    if (options.help) {
        std::cout << pcsim::UsageText();
        return 0;
    }

    std::ofstream traceFile;
    // Opened before the simulation, so a bad path fails before anything runs.
    if (options.tracePath) {
        traceFile.open(*options.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "pcsim: cannot write trace file '" << *options.tracePath << "'\n";
            return 1;
        }
    }

    // Declared after traceFile and so destroyed before it, which keeps the stream alive for as
    // long as the machine.
    sim::SimulatedPc pc(options.machine);
    if (traceFile.is_open()) pc.startTrace(traceFile);
    {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    }
    pc.stopTrace();
    // A stream keeps its failed state, so one check here covers writes that failed during the run.
    if (traceFile.is_open() && !traceFile) {
        std::cerr << "pcsim: writing the trace file '" << *options.tracePath << "' failed\n";
        return 1;
    }
    return 0;
}
