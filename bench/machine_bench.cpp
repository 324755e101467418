// Costs of the emulation's hot paths, in host time.
#include <benchmark/benchmark.h>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/machine.h"
#include "programs/starburst/starburst.h"

namespace {

pc::MachineConfig Quiet() {
  pc::MachineConfig c;
  c.text_out = [](std::string_view) {};
  return c;
}

void BM_ScanoutMode13(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  pc::Frame frame;
  for (auto _ : state) {
    m.vga.Scanout(m.memory, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_ScanoutMode13);

void BM_WindowByteWrite(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  uint16_t o = 0;
  for (auto _ : state) pc::PokeB(0xA000, o++, 7);
}
BENCHMARK(BM_WindowByteWrite);

// One starburst frame in virtual time: drawing plus the retrace wait.
void BM_StarburstFrame(benchmark::State& state) {
  pc::Machine m(Quiet());
  keys::StartUp(keys::Variant::kSilent);
  vga::StartUp(vga::kParticleCopy);
  starburst::SetUp();
  for (auto _ : state) starburst::Frame();
}
BENCHMARK(BM_StarburstFrame);

}  // namespace

BENCHMARK_MAIN();
