// build/pcsim: the demonstration, or a DOS program, on a simulated PC
// configured from the command line. Standard output carries the report (the
// program's output) alone. Exit status: 0 (or the program's own), 1 when an
// output could not be written, 2 for a bad option (nothing runs), 100 to 107
// when a program cannot be loaded or run to its end, 108 when the simulated
// PC's clock reached its limit, 128 + N when signal N ended the run.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>

#include "cpu/program_run.h"
#include "demo/demo.h"
#include "outputs/live/live_speaker.h"
#include "outputs/live/live_window.h"
#include "platform/sim/run_stop.h"
#include "programs/pcsim_options.h"
#include "programs/pcsim_outputs.h"
#include "programs/program_file.h"
#include "programs/standard_streams.h"
#include "programs/stop_signals.h"

namespace {

// A program the simulated PC cannot run to its end stops with one line
// naming what happened and where; its outputs are written up to the stop.
std::optional<dos::RunEnd> Run(const pcsim::Options& options, const std::optional<dos::ProgramImage>& program,
                               sim::SimulatedPc& pc) {
    sim::CurrentPc installed(pc);
    if (!program) {
        RunDemonstration();
        return std::nullopt;
    }
    return dos::RunProgram(pc, *program, options.program);
}

// Why a stop that pcsim was asked for ended the run.
std::string StopReason(int status, bool windowClosed) {
    if (windowClosed) return "the window was closed";
    const int signal = status - host::SignalStatusBase;
    const char* name = sigabbrev_np(signal);
    return "signal " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : "");
}

// What the window's title says runs.
std::string WhatRuns(const pcsim::Options& options) {
    if (!options.programPath) return "the demonstration";
    return pcsim::ProgramName(*options.programPath);
}

}  // namespace

int main(int argc, char** argv) {
    host::KeepStandardStreamsOpen();
    host::StopRunOnSignals();
    const auto parsed = pcsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<pcsim::OptionError>(&parsed)) {
        std::cerr << error->message << '\n';
        return pcsim::BadOption;
    }
    const auto& options = std::get<pcsim::Options>(parsed);
    if (options.help || options.version) {
        // In one write, so that the reason of a failure is the write's own
        // (the help is longer than standard output's buffer).
        const std::string text = options.help ? pcsim::UsageText() : pcsim::VersionText();
        errno = 0;
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        return host::CloseStandardOutput("pcsim", written ? 0 : (errno != 0 ? errno : EIO)) ? 0 : pcsim::WriteFailed;
    }

    std::optional<dos::ProgramImage> program;
    if (options.programPath) {
        auto loaded = pcsim::LoadProgram(*options.programPath);
        if (const auto* error = std::get_if<dos::LoadError>(&loaded)) {
            if (auto stopped = sim::StopRequested()) return *stopped;  // a signal while a FIFO's writer was awaited
            std::cerr << "pcsim: " << error->message << '\n';
            return dos::CannotLoad;
        }
        program = std::move(std::get<dos::ProgramImage>(loaded));
        program->tail = std::get<dos::CommandTail>(dos::MakeCommandTail(options.programArguments));
    }

    pcsim::Outputs outputs;
    const int prepared = outputs.prepare(options);
    if (auto stopped = sim::StopRequested()) return *stopped;
    if (prepared != 0) return prepared;

    std::optional<sim::KeyScript> keys;
    if (options.keys) keys.emplace(*options.keys);
    sim::SimulatedPc pc(options.machine);
    if (keys) pc.addKeySource(*keys);
    sim::StandardOutputSink console;
    pc.setConsole(console);
    const bool realTime = options.machine.pacing == sim::Pacing::RealTime;
    std::unique_ptr<tools::LiveSpeaker> live;
    if (options.sound && realTime) {
        std::string reason;
        live = tools::LiveSpeaker::open(reason);
        if (live) {
            live->listenTo(pc.speaker());
            live->start();
        } else {
            std::cerr << "pcsim: no sound (" << reason << ")\n";
        }
    }
    std::unique_ptr<tools::LiveWindow> window;
    if (options.window && realTime) {
        std::string reason;
        const std::string title = tools::WindowTitle("pcsim", WhatRuns(options), options.machine.adapter);
        const auto scaling =
            options.scaleGiven ? tools::LiveWindow::Scaling::AsGiven : tools::LiveWindow::Scaling::AtMost;
        window = tools::LiveWindow::open(pc, title, options.screenScale, scaling, reason);
        if (window) {
            pc.addKeySource(window->keys());
        } else {
            std::cerr << "pcsim: no window (" << reason << ")\n";
        }
    }
    outputs.start(pc);
    std::optional<dos::RunEnd> programEnd;
    std::optional<int> stopStatus;  // a signal, or the window closed
    try {
        programEnd = Run(options, program, pc);
    } catch (const sim::RunStopped& stop) {
        stopStatus = stop.status;
    } catch (const sim::ClockLimitReached& limit) {  // the demonstration; a program's run ends itself
        programEnd = dos::RunEnd{dos::ClockLimit, limit.what(), true};
    }
    // Every output is written up to where the run stopped, whatever
    // stopped it, with the reason as the trace's last line.
    std::string stopped;
    if (programEnd && !programEnd->problem.empty()) {
        const std::string what =
            options.programPath == pcsim::StandardInputName ? "the program from standard input "
            : options.programPath                           ? *options.programPath + " "
                                                            : "";
        std::cerr << "pcsim: " << what << programEnd->problem << '\n';
        if (programEnd->status == dos::OutsideMemory && pc.refusedMode()) {
            std::cerr << "pcsim: the program had asked for video " << sim::SimulatedPc::ModeName(*pc.refusedMode())
                      << ", which the " << (options.machine.adapter == sim::Adapter::Colour ? "colour" : "monochrome")
                      << " adapter cannot show: its memory is not there\n";
        }
        stopped = "status " + std::to_string(programEnd->status) + ", " + programEnd->problem;
    }
    const bool windowClosed = window && window->closedDuringRun();
    if (windowClosed) std::cerr << "pcsim: the window was closed: the run stopped\n";
    if (stopStatus) stopped = "status " + std::to_string(*stopStatus) + ", " + StopReason(*stopStatus, windowClosed);
    if (std::string reason; window && !stopStatus && !window->showEndOfRun(reason, stopped)) {
        std::cerr << "pcsim: no window (" << reason << ")\n";
        window.reset();
    }
    if (live) live->finish(pc.clock().now());

    const bool written = outputs.finish(pc, options.screenScale, stopped);
    if (auto stop = sim::StopRequested()) return *stop;
    const bool reported = host::CloseStandardOutput("pcsim", console.firstError());
    if (window) {
        if (const auto stopped = window->waitUntilDismissed("pcsim")) return *stopped;
    }
    if (!written || !reported) return pcsim::WriteFailed;
    return programEnd ? programEnd->status : 0;
}
