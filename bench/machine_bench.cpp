// Costs of the emulation's hot paths, in host time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/quiet.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "programs/starburst/starburst.h"

namespace {

using bench::Quiet;

// Into the frame of the picture before, where nothing changed: compared, nothing copied.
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

// 640 x 480 in 16 colours, mostly background with lines across it, as a wireframe shows.
void DrawPlanarLines(int phase, uint8_t colour) {
  for (int y = 0; y < 480; ++y) {
    for (int line = 0; line < 4; ++line)
      pc::PokeB(0xA000, static_cast<uint16_t>(y * 80 + (y / 8 + line * 17 + phase) % 80), colour);
  }
}
void SetPlanar640x480() {
  pc::Registers r{};
  r.ax = 0x0012;
  pc::Interrupt(0x10, r);
  pc::Out(0x3C4, 2);
  pc::Out(0x3C5, 0x0F);  // all four planes
}

// The whole picture, as after a page flip.
void BM_ScanoutPlanar640x480(benchmark::State& state) {
  pc::Machine m(Quiet());
  SetPlanar640x480();
  DrawPlanarLines(0, 0x18);
  pc::Frame frame;
  for (auto _ : state) {
    frame.serial = 0;  // not the picture before: made whole
    m.vga.Scanout(m.memory, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_ScanoutPlanar640x480);

// The lines moved between pictures, as a wireframe turning on its one page: the writes (1920
// bytes cleared, 1920 drawn) and the scan-out of what they changed.
void BM_ScanoutPlanarMoved(benchmark::State& state) {
  pc::Machine m(Quiet());
  SetPlanar640x480();
  pc::Frame frame;
  int phase = 0;
  for (auto _ : state) {
    DrawPlanarLines(phase, 0);
    DrawPlanarLines(++phase, 0x18);
    m.vga.Scanout(m.memory, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_ScanoutPlanarMoved);

// The page cleared and the lines drawn again a little further on, as wirecube makes each
// picture: every group written, nearly all of them background before and after.
void BM_ScanoutPlanarCleared(benchmark::State& state) {
  pc::Machine m(Quiet());
  SetPlanar640x480();
  pc::Frame frame;
  int phase = 0;
  for (auto _ : state) {
    pc::WriteRun(pc::AccessRun::Words(0, 0, 38400 / 2));
    DrawPlanarLines(++phase, 0x18);
    m.vga.Scanout(m.memory, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_ScanoutPlanarCleared);

void BM_WindowByteWrite(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  uint16_t o = 0;
  for (auto _ : state) pc::PokeB(0xA000, o++, 7);
}
BENCHMARK(BM_WindowByteWrite);

// The unchained four-page mode's pixel: the map mask as a 16-bit port write, then the byte.
void BM_UnchainedPixel(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  pc::OutW(0x3C4, 0x0604);  // chain-4 off
  uint16_t x = 0;
  for (auto _ : state) {
    pc::OutW(0x3C4, static_cast<uint16_t>((1u << (x & 3)) << 8 | 0x02));
    pc::PokeB(0xA000, static_cast<uint16_t>(x / 4), 7);
    x = static_cast<uint16_t>(x + 5);
  }
}
BENCHMARK(BM_UnchainedPixel);

// A line of the unchained mode, 320 pixels each with its map mask: one by one (0), through
// the map mask in one trip (1), or so by their places among the planes (2). Per pixel.
void BM_UnchainedLine(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  pc::OutW(0x3C4, 0x0604);  // chain-4 off
  std::vector<pc::PlaneWrite> line;
  std::vector<uint32_t> places;
  for (uint16_t x = 0; x < 320; ++x) {
    line.push_back({static_cast<uint16_t>(x / 4 + 80 * (x / 2)), static_cast<uint8_t>(1u << (x & 3))});
    places.push_back(4u * line.back().offset + (x & 3u));
  }
  for (auto _ : state) {
    if (state.range(0) == 1) {
      pc::WriteRun(pc::AccessRun::MapMask(line, 7));
      continue;
    }
    if (state.range(0) == 2) {
      pc::WriteRun(pc::AccessRun::Places(places, 7));
      continue;
    }
    for (const pc::PlaneWrite& p : line) {
      pc::OutW(0x3C4, static_cast<uint16_t>(p.map_mask << 8 | 0x02));
      pc::PokeB(0xA000, p.offset, 7);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 320);
}
BENCHMARK(BM_UnchainedLine)->Arg(0)->Arg(1)->Arg(2);

// A 16-colour graphics library's byte in write mode 2: a new bit mask, the latches loaded and
// the byte written, by one exchange (1) or a read and then a write (0).
void BM_PlanarMaskedByte(benchmark::State& state) {
  pc::Machine m(Quiet());
  SetPlanar640x480();
  pc::OutW(0x3CE, 0x0205);  // write mode 2
  pc::Out(0x3CE, 8);        // the index stays at the bit mask
  const bool exchange = state.range(0) != 0;
  uint16_t o = 0;
  uint8_t bit = 0x80;
  for (auto _ : state) {
    pc::Out(0x3CF, bit);
    if (exchange) {
      (void)pc::ExchangeB(0xA000, o, 12);
    } else {
      (void)pc::PeekB(0xA000, o);
      pc::PokeB(0xA000, o, 12);
    }
    bit = static_cast<uint8_t>(bit == 1 ? 0x80 : bit >> 1);
    o = static_cast<uint16_t>((o + 81) % 38400);
  }
}
BENCHMARK(BM_PlanarMaskedByte)->Arg(0)->Arg(1);

// A steep line of the 16-colour graphics library, 480 bytes each with its own bit mask and its
// latches loaded: one by one (0) or through the latches in one trip (1). Per byte.
void BM_LatchedLine(benchmark::State& state) {
  pc::Machine m(Quiet());
  SetPlanar640x480();
  pc::OutW(0x3CE, 0x0205);  // write mode 2
  pc::Out(0x3CE, 8);        // the index stays at the bit mask
  std::vector<pc::LatchedWrite> line;
  for (uint16_t y = 0; y < 480; ++y)
    line.push_back({static_cast<uint16_t>(y * 80 + y / 16), static_cast<uint8_t>(0x80 >> (y % 8)), true, true});
  const bool at_once = state.range(0) != 0;
  for (auto _ : state) {
    if (at_once) {
      pc::WriteRun(pc::AccessRun::Latched(line, 12));
      continue;
    }
    for (const pc::LatchedWrite& w : line) {
      pc::Out(0x3CF, w.bit_mask);
      (void)pc::ExchangeB(0xA000, w.offset, 12);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 480);
}
BENCHMARK(BM_LatchedLine)->Arg(0)->Arg(1);

// A page clear as fireworks makes it every frame: 32000 words into the chained window.
void BM_PageClear(benchmark::State& state) {
  pc::Machine m(Quiet());
  vga::StartUp();
  vga::SetVideoMode(0x13);
  for (auto _ : state) pc::WriteRun(pc::AccessRun::Words(0, 0, 32000));
}
BENCHMARK(BM_PageClear);

// Round on extended precision, as the programs' inner loops call it.
void BM_Round(benchmark::State& state) {
  long double x = 0.25L;
  int64_t sum = 0;
  for (auto _ : state) {
    sum += rt::Round(x);
    x += 0.5L;
    if (x > 1e6L) x = 0.25L;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Round);

// One starburst frame in virtual time: drawing plus the retrace wait.
void BM_StarburstFrame(benchmark::State& state) {
  pc::Machine m(Quiet());
  keys::StartUp(keys::Variant::kSilent);
  vga::StartUp(vga::kWriteBankClearTo640);
  starburst::SetUp();
  for (auto _ : state) starburst::Frame();
}
BENCHMARK(BM_StarburstFrame);

}  // namespace

BENCHMARK_MAIN();
