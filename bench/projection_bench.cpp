// The programs' own arithmetic in host time, apart from the machine's: bounce's ray-traced
// frames, the cloud's and the ring's projections of a frame, and the cloud's spots.
#include <benchmark/benchmark.h>

#include "bench/quiet.h"
#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "modules/xms/xms.h"
#include "platform/machine.h"
#include "programs/bounce/bounce.h"
#include "programs/cloud/cloud.h"
#include "programs/ring/ring.h"

namespace {

// The 15 frames of the recording, as bounce renders them before its replay.
void BM_BounceRenderAllFrames(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  vga::StartUp(vga::kBothBanksClearTo640);
  keys::StartUp();
  xms::StartUp();
  vga::SetVideoMode(19);
  bounce::Fast = bounce::FastEquivalents();
  for (auto _ : state) {
    bounce::ResetScene();
    for (int p = 1; p <= bounce::FrameTotal; ++p) {
      bounce::AnimateBall(p);
      bounce::RenderFrame();
    }
  }
}
BENCHMARK(BM_BounceRenderAllFrames)->Unit(benchmark::kMillisecond);

// One frame's projection of the cloud from its start, and the drawing of its spots.
void BM_CloudProjectAndDraw(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  keys::StartUp();
  vga::StartUp();
  cloud::SetUp();
  cloud::Fast = cloud::FastEquivalents();
  flight::Fast = flight::FastEquivalents();
  flight::PlaceViewWindow();
  for (auto _ : state) {
    cloud::ProjectCloud();
    cloud::DrawSpots();
  }
}
BENCHMARK(BM_CloudProjectAndDraw)->Unit(benchmark::kMicrosecond);

// One frame's projection of the ring's 400 points from its start.
void BM_RingProject(benchmark::State& state) {
  pc::Machine m(bench::Quiet());
  keys::StartUp();
  vga::StartUp();
  vgax::StartUp();
  ring::SetUp();
  ring::Fast = ring::FastEquivalents();
  flight::Fast = flight::FastEquivalents();
  flight::PlaceViewWindow();
  for (auto _ : state) {
    ring::ProjectRing();
    benchmark::DoNotOptimize(ring::ScreenX);
  }
}
BENCHMARK(BM_RingProject)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
