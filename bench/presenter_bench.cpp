// The window's share of a frame: a program's pictures, as the scan-out makes them at each
// retrace, drawn by the canvas presenter into a canvas in our own memory at the default window's
// size. A short run of pictures, over and over, in the cache as the scan-out leaves each.
// Starburst (320 x 200 into 640 x 480) flips its page, so each picture is compared with the one
// before; wirecube (640 x 480, planar) comes with the groups its lines changed marked.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/quiet.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/frontend/memory_canvas.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "programs/starburst/starburst.h"
#include "programs/wirecube/wirecube.h"

namespace {

std::vector<pc::Frame> Pictures(pc::Machine& m, void (*frame)(), int count) {
  std::vector<pc::Frame> pictures;
  for (int i = 0; i < count; ++i) {
    frame();
    pictures.push_back(m.Screen());
  }
  return pictures;
}

void StartStarburst() {
  keys::StartUp(keys::Variant::kSilent);
  vga::StartUp(vga::kWriteBankClearTo640);
  starburst::SetUp();
}

void Present(benchmark::State& state, const std::vector<pc::Frame>& pictures, int w, int h) {
  pc::frontend::MemoryCanvas canvas(w, h);
  canvas.Show(pictures.back());
  size_t i = 0;
  for (auto _ : state) {
    canvas.Show(pictures[i]);
    i = (i + 1) % pictures.size();
  }
}

void BM_PresentStarburst(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  StartStarburst();
  Present(state, Pictures(m, starburst::Frame, 12), 640, 480);
}
BENCHMARK(BM_PresentStarburst)->Unit(benchmark::kMicrosecond);

// A starburst frame made, scanned out and drawn into the canvas, as the window does at each
// retrace: beside BM_StarburstFrame (machine_bench), what showing a frame costs. A fixed count,
// so that instruction counts (callgrind) compare from build to build.
void BM_StarburstFrameShown(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  StartStarburst();
  pc::frontend::MemoryCanvas canvas(640, 480);
  for (auto _ : state) {
    starburst::Frame();
    canvas.Show(m.Screen());
  }
}
BENCHMARK(BM_StarburstFrameShown)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_PresentWirecube(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  pc::CurrentSettings().bgi_dir = VGADEMOS_BGI_DIR;
  wirecube::SetUp();
  Present(state, Pictures(m, wirecube::Frame, 8), 640, 480);
}
BENCHMARK(BM_PresentWirecube)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
