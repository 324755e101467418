// Recording and replay: the palettes, the ball's path through the 15 frames, the frame store in
// extended memory and the endless replay with its colour fade.
#include <string>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/pc.h"
#include "programs/bounce/bounce.h"

namespace bounce {

std::array<Palette, 101> PaletteTable;

namespace {
constexpr pc::FarPtr kScreen{0x0000, 0xA000};

// The FPU's working precision: the palette sums are rounded only when they become bytes.
using Ext = long double;
uint8_t Nearest(Ext v) { return static_cast<uint8_t>(rt::Round(v)); }
uint8_t Byte(int v) { return static_cast<uint8_t>(v); }

void Beep() {
  keys::Sound(200);
  keys::Delay(200);
  keys::NoSound();
}
void TwoBeeps() {
  for (int i = 0; i < 2; ++i) {
    keys::Delay(200);
    Beep();
  }
}
void DropWaitingKey() {
  if (!keys::KeyPressed()) return;
  uint8_t scan;
  keys::ReadKey(scan);
}
}  // namespace

void SetStartPalette() {
  // Two blue ramps for the ball, then the red and the grey squares of the floor.
  for (int i = 0; i <= 63; ++i) {
    vga::SetPaletteEntry(Byte(i), 0, 0, Byte(i));
    vga::SetPaletteEntry(Byte(64 + i), Byte(i), Byte(i), 63);
    vga::SetPaletteEntry(Byte(128 + i), Byte(i / 2 + 15), 0, 0);
    vga::SetPaletteEntry(Byte(192 + i), Byte(i / 2 + 10), Byte(i / 2 + 10), Byte(i / 2 + 10));
  }
}

void ComputePaletteTable() {
  // From the blue scheme (k near 0) to the green one (k = 100).
  for (int k = 1; k <= 100; ++k) {
    const Real a = k / Real{100};
    const Real b = (100 - k) / Real{100};
    for (int j = 0; j <= 63; ++j) {
      PaletteTable[k][j] = {0, Nearest(Ext{a} * j), Nearest(Ext{b} * j)};
      PaletteTable[k][64 + j] = {Byte(j), Nearest(Ext{a} * 63 + Ext{b} * j),
                                 Nearest(Ext{b} * 63 + Ext{a} * j)};
    }
  }
}

void AnimateBall(int p) {
  const Real s = p / Real{15};
  if (s < 0.85) {
    // The fall: a cubic ease towards the ground.
    const Real r = s / 0.85;
    BallHeight = 4 * (1 - r * r * r);
    return;
  }
  // The squash. The z stretch is centred on 0.75, the other two on 0.85.
  const Real f = Real{20} / 3;
  const Real h = (s - 1) * f;
  const Real w = (s - 0.85) * f;
  const Real z = (s - 0.75) * f;
  BallHeight = h * h / 3 - Real{1} / 3;
  BallScale.x = 1 + 0.2 * (w * w);
  BallScale.y = BallScale.x;
  BallScale.z = 1 / (1 + 0.3 * (z * z));
}

void LeaveRendering() {
  vga::SetTextMode();
  // Released even here: nothing else would give the memory back before a reboot.
  xms::XmsFree();
  pc::Exit(0);
}

void PrepareMemory() {
  const uint32_t kib = FrameSize * FrameTotal / 1024 + 1;
  rt::WriteLn("Nun werden " + std::to_string(kib) + " KByte RAM angefordert...");
  if (xms::XmsLargestFree() < kib) {
    rt::WriteLn("Leider ist der gr\x94\xE1" "te freie XMS-Block zu klein!");
    pc::Exit(0);
  }
  if (!xms::XmsAllocate(static_cast<uint16_t>(kib))) {
    rt::WriteLn("Fehler bei Speicheranforderung!");
    pc::Exit(0);
  }
  keys::Delay(500);  // the message stays readable for a moment
  vga::SetVideoMode(19);
  vga::ClearScreen();
  SetStartPalette();
  ComputePaletteTable();
}

void RecordFrames() {
  int p = 1;
  bool failed = false;
  do {
    AnimateBall(p);
    RenderFrame();
    failed = !xms::MemoryToXms(FrameSize, kScreen, uint32_t(p - 1) * FrameSize);
    // Nothing else paces the recording: one vertical refresh per frame.
    vga::WaitRetrace();
    ++p;
  } while (p <= FrameTotal && !keys::KeyPressed() && !failed);
  Beep();
  if (failed) TwoBeeps();
  DropWaitingKey();
}

void PlayFrames() {
  // p runs 1, 2, ..., 15, 14, ..., 1, 2, ...; q between -100 and 200 picks the fade palette.
  int p = 1, p_step = 1;
  int q = 0, q_step = 1;
  bool quit = false, failed = false;
  do {
    vga::WaitRetrace();
    failed = !xms::XmsToMemory(FrameSize, uint32_t(p - 1) * FrameSize, kScreen);
    p += p_step;
    if (p > FrameTotal) {
      p_step = -1;
      p -= 2;
    } else if (p < 1) {
      p_step = 1;
      p += 2;
    }
    q += q_step;
    if (q > 200) {
      q_step = -1;
      q -= 2;
    } else if (q < -100) {
      q_step = 1;
      q += 2;
    }
    if (keys::KeyPressed()) {
      uint8_t scan;
      if (keys::ReadKey(scan) == 27) quit = true;
    }
    vga::WaitRetrace();
    // Outside 1..100 the palette stays: the blue and the green scheme each hold for a while.
    if (q > 0 && q <= 100) {
      for (int i = 0; i < 128; ++i) {
        const auto& rgb = PaletteTable[q][i];
        vga::SetPaletteEntry(Byte(i), rgb[0], rgb[1], rgb[2]);
      }
    }
  } while (!quit && !failed);
  if (failed) TwoBeeps();
}

void ReleaseMemory() {
  DropWaitingKey();
  vga::SetTextMode();
  if (xms::XmsFree()) {
    rt::WriteLn("Speicher wurde befreit!");
  } else {
    rt::WriteLn("Fehler beim Befreien des Speichers!");
  }
}

void Main() {
  ResetScene();
  PrepareMemory();
  RecordFrames();
  PlayFrames();
  ReleaseMemory();
}

}  // namespace bounce
