// build/demo: the demonstration on a simulated PC with its defaults
// (colour adapter, 640 KB), delay units in real time, the speaker played
// live when there is an audio device (and silently skipped when not).
// Exit status 1 when the report did not all reach standard output, 128 + N
// when signal N ended the run.
#include <memory>
#include <string>

#include "demo/demo.h"
#include "outputs/sound/live_speaker.h"
#include "platform/sim/run_stop.h"
#include "platform/sim/simulated_pc.h"
#include "programs/standard_streams.h"
#include "programs/stop_signals.h"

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
    if (live) {
        live->listenTo(pc.speaker());
        live->start();
    }
    try {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    } catch (const sim::RunStopped& stop) {
        return stop.status;
    }
    if (live) live->finish(pc.clock().now());
    return host::CloseStandardOutput("demo", console.firstError()) ? 0 : 1;
}
