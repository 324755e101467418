/*
 * Animates particles that fly outwards from the screen centre, drawing on the hidden page and then
 * flipping. Each particle is an angle index and a distance, turned into a screen position through
 * cosine and sine tables scaled by 256. Every page remembers what was last drawn on it, so a frame
 * erases only those dots instead of clearing the screen. Slot 0 of the particle arrays stays
 * unused; loops and angles start at 1.
 */
#include "programs/starburst/starburst.h"

#include <cmath>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/pc.h"
#include "platform/runtime.h"

namespace starburst {

std::array<Particle, kParticles + 1> Particles;
std::array<int16_t, kParticles + 1> DirCos;
std::array<int16_t, kParticles + 1> DirSin;
std::array<std::array<uint16_t, kParticles + 1>, 3> ErasePos;
std::array<std::array<uint16_t, kParticles + 1>, 3> EraseDistance;

namespace {
constexpr uint16_t kWindow = 0xA000;

// Wraps at 16 bits, so an offset stays inside the 64K window.
uint16_t Add16(uint16_t a, unsigned b) { return static_cast<uint16_t>(a + b); }

// One, two or four bytes by distance: the dot grows as it flies out.
void PutDot(uint16_t o, uint16_t d, uint8_t colour) {
  if (d > 256) return;
  pc::PokeB(kWindow, o, colour);
  if (d <= 70) return;
  pc::PokeB(kWindow, Add16(o, 1), colour);
  if (d <= 150) return;
  pc::PokeB(kWindow, Add16(o, 320), colour);
  pc::PokeB(kWindow, Add16(o, 321), colour);
}
}  // namespace

void InitParticle(int j) {
  Particle& p = Particles[j];
  p.Angle = static_cast<uint16_t>(1 + rt::Random(500));
  p.Distance = static_cast<uint16_t>(15 + rt::Random(15));
  const uint16_t r = rt::Random(100);
  // The limits are cumulative: r = 60 fails the first two tests and gives kind 2.
  p.Kind = r <= 50 ? 0 : r <= 55 ? 1 : r <= 70 ? 2 : r <= 90 ? 3 : r <= 96 ? 4 : 5;
  p.Velocity = static_cast<uint16_t>(1 + rt::Random(p.Kind <= 2 ? 5 : 15));
}

// The product needs 32 bits: 256 * 249 = 63744. A position left of or above the screen wraps to a
// large unsigned value, -94 to 65442, so Frame's upper-limit tests catch it too.
void ScreenPosition(const Particle& p, uint16_t* sx, uint16_t* sy) {
  *sx = static_cast<uint16_t>(int32_t{DirCos[p.Angle]} * p.Distance / 250 + 160);
  *sy = static_cast<uint16_t>(int32_t{DirSin[p.Angle]} * p.Distance / 350 + 100);
}

void SetUp() {
  vga::SetScreenWidth(320);
  vga::ClearScreen();
  vga::SetVideoMode(19);
  vga::SetBank(1);
  vga::ClearScreen();
  vga::SetBank(0);

  auto ramp = [](int i, double div, double add) { return static_cast<uint8_t>(rt::Round(i / div + add)); };
  for (int i = 1; i <= 63; ++i) {
    const uint8_t g = static_cast<uint8_t>(rt::Round(2.0 * i / 3 + 21));
    vga::SetPaletteEntry(static_cast<uint8_t>(i), g, g, g);
  }
  // The three ramps begin at 1, 64 and 128, matching the bases Frame adds to a particle's colour.
  for (int i = 1; i <= 63; ++i)
    vga::SetPaletteEntry(static_cast<uint8_t>(i + 63), ramp(i, 2, 31), ramp(i, 3, 21), ramp(i, 3, 21));
  for (int i = 1; i <= 63; ++i)
    vga::SetPaletteEntry(static_cast<uint8_t>(i + 127), ramp(i, 3, 21), ramp(i, 3, 21), ramp(i, 2, 31));

  for (int i = 1; i <= kParticles; ++i) {
    const rt::Real angle = 2 * std::numbers::pi * i / 500;
    DirCos[i] = static_cast<int16_t>(rt::Round(std::cos(angle) * 256));
    DirSin[i] = static_cast<int16_t>(rt::Round(std::sin(angle) * 256));
  }
  // With zeroed lists, the first erase on each page merely writes colour 0 at offset 0.
  for (auto& page : ErasePos) page.fill(0);
  for (auto& page : EraseDistance) page.fill(0);
  for (int j = 1; j <= kParticles; ++j) InitParticle(j);
  // Counted in 4-byte units: 16384 * 4 = 65536, the start of bank 1.
  vga::PageStart2 = 16384;
}

void Frame() {
  // The frame has no wait of its own (on a PC its pace was the processor's): one vertical
  // refresh per frame.
  vga::WaitRetrace();

  const int page = vga::HiddenPage;
  vga::SetBank(static_cast<uint8_t>(page - 1));
  // All old dots go before any new one is drawn; otherwise an erase could punch holes in fresh
  // dots.
  for (int j = 1; j <= kParticles; ++j) PutDot(ErasePos[page][j], EraseDistance[page][j], 0);

  for (int j = 1; j <= kParticles; ++j) {
    const Particle& p = Particles[j];
    uint16_t sx, sy;
    ScreenPosition(p, &sx, &sy);
    // A skipped particle keeps its old erase entry, which just blanks the same spot again.
    if (sy >= 200 || sx >= 320) continue;
    const uint16_t o = static_cast<uint16_t>(320 * sy + sx);
    ErasePos[page][j] = o;
    EraseDistance[page][j] = p.Distance;
    static constexpr uint8_t kBase[] = {0, 64, 128, 0, 64, 128};
    // Distance is at most 249 here, so the step is at most 62 and stays within its ramp: distance
    // 200 of kind 1 gives 50 + 64 = 114.
    const uint8_t colour = static_cast<uint8_t>(p.Distance / 4 + kBase[p.Kind]);
    if (p.Kind <= 2) {
      pc::PokeB(kWindow, o, colour);
    } else {
      PutDot(o, p.Distance, colour);
    }
  }

  vga::FlipPage();

  for (int j = 1; j <= kParticles; ++j) {
    Particle& p = Particles[j];
    p.Distance = static_cast<uint16_t>(p.Distance + p.Velocity);
    if (p.Distance > 249) InitParticle(j);
  }
}

void Main() {
  SetUp();
  do {
    Frame();
  } while (!keys::KeyPressed());
  vga::SetTextMode();
}

}  // namespace starburst
