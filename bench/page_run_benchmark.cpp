// The web page's run of the demonstration (web/page_run.cpp), natively:
// the simulated PC's run and then its sound, as the page makes them.
#include <benchmark/benchmark.h>

extern "C" void pcdemo_run(int monochrome, int memoryKb, int initialMode, int scale);
extern "C" void pcdemo_render_sound();

namespace {

// The page's first choices: a colour PC with 640 KB, at scale 2.
void PageRun(benchmark::State& state) {
    for (auto _ : state) {
        pcdemo_run(0, 640, -1, 2);
        pcdemo_render_sound();
    }
}
BENCHMARK(PageRun)->Unit(benchmark::kMillisecond);

}  // namespace
