#include "modules/vga/vgax.h"

#include <array>
#include <span>

#include "modules/vga/vga.h"

namespace vgax {

uint8_t WorkPage;
uint16_t WorkOffset;
uint8_t ShownPage;
pc::FarPtr RomFontPtr;

namespace {
constexpr uint16_t kWindow = 0xA000;
constexpr uint16_t kPageBytes = 16000;  // per plane

void Register(uint16_t index_port, uint8_t index, uint8_t value) {
  pc::Out(index_port, index);
  pc::Out(static_cast<uint16_t>(index_port + 1), value);
}

void MapMask(uint8_t planes) { pc::OutW(0x3C4, static_cast<uint16_t>(planes << 8 | 0x02)); }

// Where pixel (x, y) of the work page lies: its offset in every plane, and its plane.
pc::PlaneWrite PixelAt(uint16_t work_offset, uint16_t x, uint16_t y) {
  return {static_cast<uint16_t>(work_offset + 80u * y + x / 4u), static_cast<uint8_t>(1u << (x & 3))};
}
// The same as a place among the interleaved planes, 4 * offset + plane.
uint32_t PlaceOf(uint16_t work_offset, uint16_t x, uint16_t y) {
  return 4u * PixelAt(work_offset, x, y).offset + (x & 3u);
}

// Whether a line lies where its walk is the textbook one and its places plain sums: its ends
// between 0 and kPlainReach, where the walk's doubled 16-bit differences cannot wrap and every
// point lies between the ends (a place's offset wraps at 16 bits as the address does).
constexpr int16_t kPlainReach = 4095;
bool InPlainReach(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  auto in = [](int16_t c) { return c >= 0 && c <= kPlainReach; };
  return in(x1) && in(y1) && in(x2) && in(y2);
}

// Whether both ends lie beyond the same edge of the clip window: ClipLine's out-codes share a
// bit (left before right, top before bottom, as it codes them), and it draws nothing. Worked
// without a branch: a ring's lines fall off the screen at random.
bool BeyondOneEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  using vga::ClipBottom, vga::ClipLeft, vga::ClipRight, vga::ClipTop;
  const bool left1 = x1 < ClipLeft, left2 = x2 < ClipLeft, top1 = y1 < ClipTop, top2 = y2 < ClipTop;
  const bool right1 = !left1 & (x1 > ClipRight), right2 = !left2 & (x2 > ClipRight);
  const bool bottom1 = !top1 & (y1 > ClipBottom), bottom2 = !top2 & (y2 > ClipBottom);
  return (left1 & left2) | (right1 & right2) | (top1 & top2) | (bottom1 & bottom2);
}
}  // namespace

void StartUp() {
  pc::Registers r{};
  r.ax = 0x1130;
  r.bx = 0x0300;
  pc::Interrupt(0x10, r);
  RomFontPtr = pc::FarPtr{r.bp, r.es};
}

void InitModeX() {
  vga::SetVideoMode(0x13);
  Register(0x3C4, 0x04, 0x06);  // memory mode: chain-4 and odd/even off, extended memory on
  Register(0x3D4, 0x14, 0x00);  // underline location: doubleword addressing off
  Register(0x3D4, 0x17, 0xE3);  // mode control: byte addressing
  ClearAllPages();
  SetWorkPage(0);
  ShowPage(0);
}

void SetWorkPage(uint8_t page) {
  WorkPage = page;
  WorkOffset = static_cast<uint16_t>(page * kPageBytes);
}

void ShowPage(uint8_t page) {
  ShownPage = page;
  while (pc::In(0x3DA) & 0x08) {
  }
  vga::SetDisplayStart(static_cast<uint16_t>(page * kPageBytes));
  while (!(pc::In(0x3DA) & 0x08)) {
  }
}

void ClearWorkPage() {
  MapMask(0x0F);
  pc::WriteRun(pc::AccessRun::Words(WorkOffset, 0, kPageBytes / 2));  // 8000 words, each into all four planes
}

void ClearAllPages() {
  MapMask(0x0F);
  for (uint32_t o = 0; o < 4u * kPageBytes; ++o) pc::PokeB(kWindow, static_cast<uint16_t>(o), 0);
}

void PutPixelX(uint16_t x, uint16_t y, uint8_t colour) {
  const pc::PlaneWrite pixel = PixelAt(WorkOffset, x, y);
  MapMask(pixel.map_mask);
  pc::PokeB(kWindow, pixel.offset, colour);
}

void LineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // PutPixelX for every point, each pixel's plane and offset as its place among the planes
  // (pc::AccessRun::Places), sent a batch at a time: a clipped line fits one batch; an
  // unclipped one may run to 65536 points.
  constexpr size_t kBatch = 1024;
  static std::array<uint32_t, kBatch> places;
  size_t count = 0;
  auto put = [&](uint32_t place) {
    places[count++] = place;
    if (count == kBatch) {
      pc::WriteRun(pc::AccessRun::Places(places, colour));
      count = 0;
    }
  };
  const uint16_t work_offset = WorkOffset;  // in a register: the stores below could alias it
  if (InPlainReach(x1, y1, x2, y2)) {
    // The walk as it is there: the running coordinate counts up by one from its start to its
    // end, the other moves by its step where e >= 0, and a step is a fixed move of the place.
    const vga::line_walk::Walk w = vga::line_walk::Start(x1, y1, x2, y2);
    const int32_t run_move = w.steep ? 320 : 1;  // the running coordinate steps by +1
    const int32_t other_move = w.steep ? w.step_x : 320 * w.step_y;
    uint32_t place = 4u * work_offset + 320u * static_cast<uint16_t>(w.y) + static_cast<uint16_t>(w.x);
    int16_t e = w.e;
    put(place);
    for (int32_t n = w.end - (w.steep ? w.y : w.x); n > 0; --n) {
      const bool both = e >= 0;
      e = vga::line_walk::W16(e + (both ? w.b : w.a));
      place += static_cast<uint32_t>(run_move + (both ? other_move : 0));
      put(place);
    }
  } else {
    vga::BresenhamLinePoints(x1, y1, x2, y2, [&](int16_t x, int16_t y) {
      put(PlaceOf(work_offset, static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
    });
  }
  pc::WriteRun(pc::AccessRun::Places(std::span<const uint32_t>(places.data(), count), colour));
}

void ClippedLineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (BeyondOneEdge(x1, y1, x2, y2)) return;  // as ClipLine decides first, without its branches
  if (vga::ClipLine(x1, y1, x2, y2)) LineX(x1, y1, x2, y2, colour);
}

}  // namespace vgax
