// Asks a simulated monochrome PC what the machine services see.
#include <cstdio>

#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

int main() {
    sim::Config config;
    config.adapter = sim::Adapter::Monochrome;
    config.memoryKb = 256;
    sim::SimulatedPc pc(config);
    sim::CurrentPc installed(pc);  // the machine services now talk to this PC

    Word page = 0, columns = 0;
    const Word mode = GetMode(page, columns);
    std::printf("mode %d, page %d, %d columns, %d KB\n", mode, page, columns, MemorySize());
    Tone(440, 50);  // on the virtual clock: returns at once
    std::printf("clock after the tone: %llu us\n", static_cast<unsigned long long>(pc.clock().now()));
}
