// build/pcsim: the demonstration on a simulated PC configured from the
// command line. Standard output carries the report alone. Exit status: 0,
// 1 when an output could not be written, 2 for a bad option (nothing
// runs), 128 + N when signal N ended the run.
#include <iostream>
#include <memory>

#include "demo/demo.h"
#include "outputs/live/live_speaker.h"
#include "outputs/live/live_window.h"
#include "platform/sim/run_stop.h"
#include "programs/pcsim_options.h"
#include "programs/pcsim_outputs.h"
#include "programs/standard_streams.h"
#include "programs/stop_signals.h"

int main(int argc, char** argv) {
    host::KeepStandardStreamsOpen();
    host::StopRunOnSignals();
    const auto parsed = pcsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<pcsim::OptionError>(&parsed)) {
        std::cerr << error->message << '\n';
        return pcsim::BadOption;
    }
    const auto& options = std::get<pcsim::Options>(parsed);
    if (options.help) {
        std::cout << pcsim::UsageText();
        return host::CloseStandardOutput("pcsim") ? 0 : pcsim::WriteFailed;
    }

    pcsim::Outputs outputs;
    const int prepared = outputs.prepare(options);
    if (auto stopped = sim::StopRequested()) return *stopped;
    if (prepared != 0) return prepared;

    sim::SimulatedPc pc(options.machine);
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
        const std::string title = tools::WindowTitle("pcsim", "the demonstration", options.machine.adapter);
        window = tools::LiveWindow::open(pc, title, options.screenScale, reason);
        if (!window) std::cerr << "pcsim: no window (" << reason << ")\n";
    }
    outputs.startTrace(pc);
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::RunStopped& stop) {
        return stop.status;  // every output is dropped unfinished
    }
    if (window) window->showEndOfRun();
    if (live) live->finish(pc.clock().now());

    const bool written = outputs.finish(pc, options.screenScale);
    if (auto stopped = sim::StopRequested()) return *stopped;
    const bool reported = host::CloseStandardOutput("pcsim", console.firstError());
    if (window) {
        if (const auto stopped = window->waitUntilDismissed()) return *stopped;
    }
    return written && reported ? 0 : pcsim::WriteFailed;
}
