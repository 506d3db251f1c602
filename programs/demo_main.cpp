// build/demo: the demonstration on a simulated PC with its defaults
// (colour adapter, 640 KB), delay units in real time, the display in a
// window and the speaker played live when the host has them (and silently
// without them). Standard error says only what a user would miss: that
// there is no window or no sound (and why), and how to end a run whose
// window stays up after it, which would otherwise look frozen. Exit status 1 when the report did not all reach
// standard output, 128 + N when signal N ended the run, 130 when the window
// was closed during the run.
#include <iostream>
#include <memory>
#include <string>

#include "demo/demo.h"
#include "outputs/live/live_speaker.h"
#include "outputs/live/live_window.h"
#include "platform/sim/run_stop.h"
#include "platform/sim/simulated_pc.h"
#include "programs/standard_streams.h"
#include "programs/stop_signals.h"

namespace {

constexpr int DefaultScale = 2;

}  // namespace

int main() {
    host::KeepStandardStreamsOpen();
    host::StopRunOnSignals();
    sim::Config config;
    config.pacing = sim::Pacing::RealTime;
    sim::SimulatedPc pc(config);
    sim::StandardOutputSink console;
    pc.setConsole(console);
    std::string noSound;
    std::unique_ptr<tools::LiveSpeaker> live = tools::LiveSpeaker::open(noSound);
    if (!live) std::cerr << "demo: no sound (" << noSound << ")\n";
    if (live) {
        live->listenTo(pc.speaker());
        live->start();
    }
    std::string noWindow;
    const std::string title = tools::WindowTitle("demo", "the demonstration", config.adapter);
    std::unique_ptr<tools::LiveWindow> window =
        tools::LiveWindow::open(pc, title, DefaultScale, tools::LiveWindow::Scaling::AtMost, noWindow);
    if (!window) std::cerr << "demo: no window (" << noWindow << ")\n";
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::RunStopped& stopped) {
        return stopped.status;
    }
    if (window && !window->showEndOfRun(noWindow)) {
        std::cerr << "demo: no window (" << noWindow << ")\n";
        window.reset();
    }
    if (live) live->finish(pc.clock().now());
    const int status = host::CloseStandardOutput("demo", console.firstError()) ? 0 : 1;
    if (window) {
        if (const auto stopped = window->waitUntilDismissed("demo")) return *stopped;
    }
    return status;
}
