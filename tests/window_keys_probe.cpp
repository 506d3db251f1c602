// A real-time run with a window and no program: the simulated PC from
// power-on (a text screen, the cursor at 0, 0) waits 10 ms at a time and
// prints, a line each in hex, the scan codes typed into its window, until
// it has printed as many as its argument asks for. The window tests run it
// on their X server.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "outputs/live/live_window.h"
#include "platform/sim/run_stop.h"
#include "platform/sim/simulated_pc.h"

int main(int argc, char** argv) {
    const long wanted = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    sim::SimulatedPc pc(sim::Config{.pacing = sim::Pacing::RealTime});
    std::string reason;
    auto window = tools::LiveWindow::open(pc, "window keys probe", 1, tools::LiveWindow::Scaling::AsGiven, reason);
    if (!window) {
        std::cerr << "window_keys_probe: no window (" << reason << ")\n";
        return 1;
    }
    sim::KeySource& keys = window->keys();
    try {
        for (long printed = 0; printed < wanted;) {
            pc::Registers wait;
            wait.ax = 0x8600;
            wait.dx = 10000;
            pc.interrupt(0x15, wait);
            while (const auto code = keys.nextScanCode(pc.clock().now())) {
                std::printf("%02X\n", *code);
                std::fflush(stdout);
                ++printed;
            }
        }
    } catch (const sim::RunStopped& stop) {
        return stop.status;
    }
    return 0;
}
