// The cost of the routine set on the simulated PC, per call.
#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "platform/sim/simulated_pc.h"

namespace {

// A fresh colour PC in mode 4, installed for the benchmark's life.
class GraphicsPc {
public:
    GraphicsPc() : installed_(pc_) {
        State = MachineState{};
        SetMode(4);
    }

private:
    sim::SimulatedPc pc_;  // the default machine: colour adapter, no real-time pacing
    sim::CurrentPc installed_;
};

// Every point of the screen in turn, in the four colours.
void PlotOnScreen(benchmark::State& state) {
    GraphicsPc pc;
    Word x = 0;
    Word y = 0;
    for (auto _ : state) {
        Plot(x, y, static_cast<Word>(x & 3));
        if (++x == 320) {
            x = 0;
            if (++y == 200) y = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlotOnScreen);

// A point the clip window drops: no firmware call.
void PlotClipped(benchmark::State& state) {
    GraphicsPc pc;
    for (auto _ : state) Plot(320, 10, 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlotClipped);

void RandomValue(benchmark::State& state) {
    GraphicsPc pc;
    for (auto _ : state) benchmark::DoNotOptimize(Random());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RandomValue);

}  // namespace
