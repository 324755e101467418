#include "programs/fireworks/fireworks.h"

#include <cmath>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "programs/fireworks/picture.h"

namespace fireworks {

std::array<Particle, kParticles + 1> Particles;
std::array<int16_t, kParticles + 1> DirCos;
std::array<int16_t, kParticles + 1> DirSin;
bool PictureActive;
uint32_t StartTicks;
uint32_t FramesDrawn;

namespace {
constexpr uint16_t kWindow = 0xA000;
constexpr uint16_t kBiosData = 0x0040, kTickCounter = 0x006C;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint32_t kPitHz = 1193182;

// The tick counter restarts at 0 at midnight; counting the restarts keeps the schedule going
// instead of waiting for a count that will not come again until the next day.
uint32_t g_last_ticks;
uint64_t g_ticks_before_midnights;

uint64_t Ticks() {
  const uint32_t now = pc::PeekL(kBiosData, kTickCounter);
  if (now < g_last_ticks) g_ticks_before_midnights += kTicksPerDay;
  g_last_ticks = now;
  return g_ticks_before_midnights + now;
}

// PIT counter 0, latched: it counts 65535 down to 0 once per tick.
uint16_t Counter0() {
  pc::Out(0x43, 0x00);
  const uint8_t lo = pc::In(0x40);
  return pc::Word(pc::In(0x40), lo);
}

void BiosWaitUs(uint32_t us) {
  pc::Registers r{};
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(us >> 16);
  r.dx = static_cast<uint16_t>(us & 0xFFFF);
  pc::Interrupt(0x15, r);
}

// Waits until frame FramesDrawn is due: frame n at n div 2 ticks after the set-up, measured
// from the set-up, so a late frame only makes the next ones run without waiting.
//
// Both frames of a tick fall due at its start, and a machine that draws fast enough would flip
// them back to back: the monitor would only ever see the second. The second frame of a tick
// therefore also waits for the middle of the tick (PIT counter 0 below 32768), which spreads
// the frames evenly at 36.4 a second; a frame already past its tick does not wait.
void WaitUntilDue() {
  const uint64_t due = uint64_t{StartTicks} + FramesDrawn / 2;
  while (Ticks() < due) {
  }
  if (FramesDrawn % 2 == 0) return;
  for (;;) {
    const uint16_t counter = Counter0();
    // Read after the counter: still this tick means the counter was read within it.
    if (Ticks() > due || counter < 0x8000) return;
    BiosWaitUs(static_cast<uint32_t>((uint64_t{counter} - 0x7FFF) * 1'000'000 / kPitHz + 1));
  }
}

void PutDot(uint16_t o, uint16_t d, uint8_t colour) {
  if (d > 256) return;
  pc::PokeB(kWindow, o, colour);
  if (d <= 70) return;
  pc::PokeB(kWindow, static_cast<uint16_t>(o + 1), colour);
  if (d <= 150) return;
  pc::PokeB(kWindow, static_cast<uint16_t>(o + 320), colour);
  pc::PokeB(kWindow, static_cast<uint16_t>(o + 321), colour);
}

void SetRamps() {
  auto level = [](int i, double div, double add) {
    return static_cast<uint8_t>(rt::Round(i / div + add));
  };
  for (int i = 1; i <= 63; ++i) {
    const uint8_t g = static_cast<uint8_t>(rt::Round(2.0 * i / 3 + 21));
    vga::SetPaletteEntry(static_cast<uint8_t>(i + 32), g, g, g);
  }
  for (int i = 1; i <= 63; ++i)
    vga::SetPaletteEntry(static_cast<uint8_t>(i + 95), level(i, 2, 31), level(i, 3, 21),
                         level(i, 3, 21));
  for (int i = 1; i <= 63; ++i)
    vga::SetPaletteEntry(static_cast<uint8_t>(i + 159), level(i, 3, 21), level(i, 3, 21),
                         level(i, 2, 31));
}
}  // namespace

void InitParticle(int j) {
  Particle& p = Particles[j];
  if (p.Kind == 6) PictureActive = false;
  p.Angle = static_cast<uint16_t>(1 + rt::Random(500));
  p.Distance = static_cast<uint16_t>(15 + rt::Random(15));
  const uint16_t r = rt::Random(100);
  p.Kind = r <= 54 ? 0 : r == 55 ? 1 : r <= 68 ? 2 : r <= 93 ? 3 : r == 94 ? 4 : 5;
  if (!PictureActive && rt::Random(500) == 0) p.Kind = 6;
  if (p.Kind <= 2) {
    p.Velocity = static_cast<uint16_t>(1 + rt::Random(5));
  } else if (p.Kind <= 5) {
    p.Velocity = static_cast<uint16_t>(1 + rt::Random(15));
  } else {
    p.Velocity = static_cast<uint16_t>(5 + rt::Random(5));
    PictureActive = true;
  }
}

void ScreenPosition(const Particle& p, uint16_t* sx, uint16_t* sy) {
  *sx = static_cast<uint16_t>(int32_t{DirCos[p.Angle]} * p.Distance / 250 + 160);
  *sy = static_cast<uint16_t>(int32_t{DirSin[p.Angle]} * p.Distance / 350 + 100);
}

void DrawPicture(uint16_t sx, uint16_t sy, uint16_t distance, int page) {
  if (page == 2) {
    // 204 * 320 + 256 = 65536: the same screen point one bank further on, where PutPixel finds
    // page 2.
    sx = static_cast<uint16_t>(sx + 256);
    sy = static_cast<uint16_t>(sy + 204);
  }
  const rt::Real d = distance;
  vga::StretchSprite(static_cast<uint16_t>(sx - rt::Round(d / 8)),
                     static_cast<uint16_t>(sy - rt::Round(d / 9)),
                     static_cast<uint16_t>(rt::Round(d / 4) + 1),
                     static_cast<uint16_t>(rt::Round(d / 4.5) + 1), picture::PicturePixels, 40, 37);
}

uint16_t Step(uint16_t velocity, uint16_t distance) {
  const uint16_t product = static_cast<uint16_t>(velocity * distance);
  return static_cast<uint16_t>(rt::Round(product / 200.0L + 0.5L));
}

void SetUp() {
  vga::SetScreenWidth(320);
  vga::ClearScreen();
  vga::SetVideoMode(19);
  vga::SetBank(1);
  vga::ClearScreen();
  vga::SetBank(0);

  picture::LoadPicturePalette();
  SetRamps();

  for (int i = 1; i <= kParticles; ++i) {
    const rt::Real angle = 2 * std::numbers::pi * i / 500;
    DirCos[i] = static_cast<int16_t>(rt::Round(std::cos(angle) * 256));
    DirSin[i] = static_cast<int16_t>(rt::Round(std::sin(angle) * 256));
  }
  for (int j = 1; j <= kParticles; ++j) InitParticle(j);

  vga::PageStart2 = 16384;
  PictureActive = false;
  StartTicks = pc::PeekL(kBiosData, kTickCounter);
  g_last_ticks = StartTicks;
  g_ticks_before_midnights = 0;
  FramesDrawn = 0;
}

void Frame() {
  const int page = vga::HiddenPage;
  vga::SetBank(static_cast<uint8_t>(page - 1));
  static constexpr pc::AccessRun kPageClear = pc::AccessRun::Words(0, 0, 32000);  // window offsets 0 to 63999
  pc::WriteRun(kPageClear);  // a word at a time

  for (int j = 1; j <= kParticles; ++j) {
    const Particle& p = Particles[j];
    uint16_t sx, sy;
    ScreenPosition(p, &sx, &sy);
    if (sy >= 200 || sx >= 320) continue;
    const uint16_t o = static_cast<uint16_t>(320 * sy + sx);
    if (p.Kind <= 5) {
      static constexpr uint8_t kBase[] = {33, 96, 160, 33, 96, 160};
      const uint8_t colour = static_cast<uint8_t>(p.Distance / 4 + kBase[p.Kind]);
      if (p.Kind <= 2) {
        pc::PokeB(kWindow, o, colour);
      } else {
        PutDot(o, p.Distance, colour);
      }
    } else if (sx > 20 && sx < 300 && sy > 20 && sy < 180) {
      DrawPicture(sx, sy, p.Distance, page);
      vga::SetBank(static_cast<uint8_t>(page - 1));  // StretchSprite leaves bank 0 selected
    }
  }

  ++FramesDrawn;
  WaitUntilDue();
  vga::FlipPage();
  // The display start is taken at the next retrace: let the monitor show this frame before a
  // late frame flips again, so catching up never skips a picture.
  vga::WaitRetrace();

  for (int j = 1; j <= kParticles; ++j) {
    Particle& p = Particles[j];
    p.Distance = static_cast<uint16_t>(p.Distance + Step(p.Velocity, p.Distance));
    if (p.Distance > 249) InitParticle(j);
  }
}

void Main() {
  SetUp();
  do {
    Frame();
  } while (!keys::KeyPressed());
  vga::SetTextMode();
  uint8_t scan = 0;
  keys::ReadKey(scan);
}

}  // namespace fireworks
