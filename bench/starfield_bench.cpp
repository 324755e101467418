// starfield's costs in host time: recording the whole flight, and one frame of the replay.
#include <benchmark/benchmark.h>

#include "bench/quiet.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/machine.h"
#include "programs/starfield/starfield.h"

namespace {

// A fresh machine and program, set up for the flight.
std::unique_ptr<pc::Machine> StartFlight() {
  auto m = std::make_unique<pc::Machine>(bench::Quiet());
  starfield::ResetState();
  starfield::Fast = starfield::FastEquivalents();
  keys::StartUp();
  vga::StartUp();
  xms::StartUp();
  starfield::SetupScene();
  starfield::SetupCamera();
  return m;
}

// All 133 frames in virtual time, as a headless run records them.
void BM_StarfieldRecordWholeFlight(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = StartFlight();
    state.ResumeTiming();
    starfield::Record();
    benchmark::DoNotOptimize(starfield::FrameCount);
  }
}
BENCHMARK(BM_StarfieldRecordWholeFlight)->Unit(benchmark::kMillisecond);

// The flight set up at its middle, z = 1000.
std::unique_ptr<pc::Machine> StartExposure() {
  auto m = StartFlight();
  starfield::Position.z = 1000;
  starfield::PlaceViewWindow();
  return m;
}

// One exposure of the flight's middle: the projection of 3500 stars, and the drawing of what it
// projected, each alone.
void BM_StarfieldProjectExposure(benchmark::State& state) {
  auto m = StartExposure();
  for (auto _ : state) {
    starfield::ProjectStars();
    benchmark::DoNotOptimize(starfield::ProjectedCount);
  }
}
BENCHMARK(BM_StarfieldProjectExposure)->Unit(benchmark::kMicrosecond);

void BM_StarfieldDrawExposure(benchmark::State& state) {
  auto m = StartExposure();
  starfield::ProjectStars();
  starfield::SubStep = 1;  // dim light, so that the screen takes many exposures to fill
  for (auto _ : state) starfield::DrawProjected();
}
BENCHMARK(BM_StarfieldDrawExposure)->Unit(benchmark::kMicrosecond);

// The replay's copy of one frame from extended memory into the window.
void BM_StarfieldReplayCopy(benchmark::State& state) {
  auto m = StartFlight();
  starfield::RecordFrame();
  for (auto _ : state) xms::XmsToMemory(starfield::kFrameBytes, 0, pc::FarPtr{0, 0xA000});
}
BENCHMARK(BM_StarfieldReplayCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
