// build/demo: the demonstration on a simulated PC with its defaults
// (colour adapter, 640 KB), delay units in real time.
#include "demo/demo.h"
#include "platform/sim/simulated_pc.h"

int main() {
    sim::Config config;
    config.pacing = sim::Pacing::RealTime;
    sim::SimulatedPc pc(config);
    sim::CurrentPc installed(pc);
    RunDemonstration();
    return 0;
}
