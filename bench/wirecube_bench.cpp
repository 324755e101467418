// One wirecube frame (turn, clear, draw; its 10 ms pause in virtual time), back to back as a
// headless run makes them, and paced as in a window: the host sleeps 10 ms before each. The
// work is the same; what the paced one costs more is what the host's other work, run while this
// one sleeps, takes from the caches.
#include <benchmark/benchmark.h>
#include <time.h>

#include "bench/quiet.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "programs/wirecube/wirecube.h"

namespace {

void WirecubeFrames(benchmark::State& state, bool paced) {
  pc::Machine m(bench::Quiet());
  pc::CurrentSettings().bgi_dir = VGADEMOS_BGI_DIR;
  wirecube::SetUp();
  for (auto _ : state) {
    if (paced) {
      state.PauseTiming();
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
      state.ResumeTiming();
    }
    wirecube::Frame();
  }
}

void BM_WirecubeFrame(benchmark::State& state) { WirecubeFrames(state, false); }
BENCHMARK(BM_WirecubeFrame)->Unit(benchmark::kMicrosecond);

void BM_WirecubeFramePaced(benchmark::State& state) { WirecubeFrames(state, true); }
BENCHMARK(BM_WirecubeFramePaced)->Unit(benchmark::kMicrosecond)->Iterations(300);  // 3 s of sleeping

}  // namespace

BENCHMARK_MAIN();
