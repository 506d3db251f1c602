// build/demo: the demonstration on a simulated PC with its defaults
// (colour adapter, 640 KB), delay units in real time, the speaker played
// live when there is an audio device (and silently skipped when not).
#include <memory>
#include <string>

#include "demo/demo.h"
#include "outputs/sound/live_speaker.h"
#include "platform/sim/simulated_pc.h"

int main() {
    sim::Config config;
    config.pacing = sim::Pacing::RealTime;
    sim::SimulatedPc pc(config);
    std::string noSound;
    std::unique_ptr<tools::LiveSpeaker> live = tools::LiveSpeaker::open(noSound);
    if (live) {
        live->listenTo(pc.speaker());
        live->start();
    }
    {
        sim::CurrentPc installed(pc);
        RunDemonstration();
    }
    if (live) live->finish(pc.clock().now());
    return 0;
}
