// Drawing in the 16-colour planar modes: the graphics controller stays in write mode 2 (the
// byte written is the colour) with all four planes enabled; the bit mask picks the pixels of
// a byte and the latches, loaded by a read, keep the others.
//
// Only the library draws into its pages, so it knows which bytes of a page are not 0: clearing
// a page writes those and no others (a wireframe frame touches a few thousand of its 38400).
#include "platform/bgi/graph.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/bgi/driver_file.h"
#include "platform/pc.h"
#include "platform/settings.h"

namespace bgi {
namespace {

struct State {
  bool ready = false;
  DriverMode mode;
  int16_t result = grOk;
  uint8_t colour = 15;
  uint16_t active_page = 0;
  uint8_t previous_bios_mode = 3;
  pc::FarPtr font_lower, font_upper;  // characters 0..127 and 128..255, 8 bytes each
  uint8_t bit_mask = 0xFF;            // as last written to the graphics controller
  bool latches_blank = false;         // the last byte read was 0 in every plane
  std::vector<pc::LatchedWrite> pending;  // of the drawing call under way (Bytes)
  // Per page the window offsets written since it was last cleared, each once.
  std::array<std::vector<uint16_t>, kMaxPages> written;
  // A bit per offset: a byte each would be 64 KiB for the cache to hold besides the page.
  std::array<uint64_t, 0x10000 / 64> is_written{};
};
State g;

void Forget() {
  for (auto& page : g.written) {
    for (uint16_t o : page) g.is_written[o / 64] = 0;
    page.clear();
  }
}

void SetGraphics(uint8_t index, uint8_t value) {
  pc::Out(0x3CE, index);
  pc::Out(0x3CF, value);
}

// The graphics controller's index stays at the bit mask after InitGraph: a new mask is one
// write to the data port.
void SetBitMask(uint8_t mask) {
  if (mask == g.bit_mask) return;
  pc::Out(0x3CF, mask);
  g.bit_mask = mask;
}

// The bytes a drawing call writes, in one colour, sent to the card in one trip when it ends
// (or when `Flush` says so): what each needs (a new bit mask, the latches loaded) is known
// here, from what the library wrote before.
class Bytes {
 public:
  explicit Bytes(uint8_t colour) : colour_(colour) {}
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { Flush(); }
  // Pixels `bits` of the byte at `offset`.
  void Add(uint16_t offset, uint8_t bits) {
    uint64_t& word = g.is_written[offset / 64];
    const uint64_t bit = uint64_t{1} << (offset % 64);
    const bool blank = (word & bit) == 0;  // 0 in every plane
    if (blank) {
      word |= bit;
      g.written[g.active_page].push_back(offset);
    }
    const bool set_bit_mask = bits != g.bit_mask;
    g.bit_mask = bits;
    // The latches give the pixels outside the mask; a blank byte needs no read while they
    // hold a blank byte already.
    const bool load_latches = bits != 0xFF && !(blank && g.latches_blank);
    if (load_latches) g.latches_blank = blank;
    // Field by field into its place: a whole write made on the stack and copied would be
    // stored in bytes and loaded in words, which stalls.
    pc::LatchedWrite& w = g.pending.emplace_back();
    w.offset = offset;
    w.bit_mask = bits;
    w.set_bit_mask = set_bit_mask;
    w.load_latches = load_latches;
  }
  void Flush() {
    pc::WriteRun(pc::AccessRun::Latched(g.pending, colour_));
    g.pending.clear();
  }

 private:
  uint8_t colour_;
};

// The active page as a drawing call finds it, read once into locals: the writes of the call
// cannot change it.
struct Page {
  uint32_t base, stride, width, height;
  bool HasRow(int32_t y) const { return static_cast<uint32_t>(y) < height; }
  bool Contains(int32_t x, int32_t y) const { return static_cast<uint32_t>(x) < width && HasRow(y); }
  uint16_t Row(int32_t y) const { return static_cast<uint16_t>(base + static_cast<uint32_t>(y) * stride); }
  // The byte of an on-screen point, and its bit.
  uint16_t Offset(int32_t x, int32_t y) const { return static_cast<uint16_t>(Row(y) + static_cast<uint32_t>(x) / 8); }
  static uint8_t Bit(int32_t x) { return static_cast<uint8_t>(0x80 >> (x & 7)); }
};
Page ActivePage() {
  return {uint32_t{g.active_page} * g.mode.page_bytes, g.mode.bytes_per_line, static_cast<uint32_t>(g.mode.width),
          static_cast<uint32_t>(g.mode.height)};
}

// Collects the pixels of one byte so that a run along a row costs one write.
class PixelRun {
 public:
  explicit PixelRun(Bytes& bytes) : bytes_(bytes) {}
  ~PixelRun() { Flush(); }
  void Add(uint16_t offset, uint8_t bit) {
    if (bits_ != 0 && offset != offset_) Flush();
    offset_ = offset;
    bits_ |= bit;
  }
  void Flush() {
    if (bits_ != 0) bytes_.Add(offset_, bits_);
    bits_ = 0;
  }

 private:
  Bytes& bytes_;
  uint16_t offset_ = 0;
  uint8_t bits_ = 0;
};

void Fail(int16_t code, int16_t& driver, const std::string& why) {
  g.result = code;
  driver = code;
  std::fprintf(stderr, "%s: graphics cannot start: %s\n", pc::CurrentSettings().program.c_str(), why.c_str());
  std::fflush(stderr);
}

// Text in single quotes. Appended rather than added up: GCC 12 warns, wrongly, of an overlapping
// copy in "'" + string.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string Where(const std::string& dir) { return dir.empty() ? "the working directory" : Quoted(dir); }

bool Ready() {
  if (!g.ready) g.result = grNoInitGraph;
  return g.ready;
}

pc::Registers Bios(uint16_t ax, uint16_t bx = 0) {
  pc::Registers r{};
  r.ax = ax;
  r.bx = bx;
  pc::Interrupt(0x10, r);
  return r;
}
}  // namespace

void InitGraph(int16_t& GraphDriver, int16_t& GraphMode, const std::string& PathToDriver) {
  g.ready = false;
  if (GraphDriver == Detect) {
    const pc::Registers r = Bios(0x1A00);
    if (pc::Lo(r.ax) != 0x1A || (pc::Lo(r.bx) != 7 && pc::Lo(r.bx) != 8)) {
      Fail(grNotDetected, GraphDriver, "no VGA found");
      return;
    }
    GraphDriver = VGA;
    GraphMode = VGAHi;
  }
  if (GraphDriver != VGA) {
    Fail(grInvalidDriver, GraphDriver, std::string("no driver for graphics driver ").append(std::to_string(GraphDriver)));
    return;
  }
  const std::filesystem::path file =
      PathToDriver.empty() ? std::filesystem::path(kVgaDriverFile) : std::filesystem::path(PathToDriver) / kVgaDriverFile;
  Driver driver;
  std::string why;
  switch (LoadDriverFile(file.string(), &driver, &why)) {
    case LoadResult::kMissing:
      Fail(grFileNotFound, GraphDriver,
           std::string("no driver file ") + kVgaDriverFile + " in " + Where(PathToDriver) +
               " (--bgi-dir DIR names the driver directory)");
      return;
    case LoadResult::kUnreadable:
      Fail(grFileNotFound, GraphDriver, "cannot read driver file " + Quoted(file.string()) + ": " + why);
      return;
    case LoadResult::kInvalid:
      Fail(grInvalidDriver, GraphDriver, Quoted(file.string()) + " is not a driver file");
      return;
    case LoadResult::kOk:
      break;
  }
  if (driver.number != VGA) {
    Fail(grInvalidDriver, GraphDriver, Quoted(file.string()) + " is not a driver file");
    return;
  }
  const DriverMode* mode = nullptr;
  for (const DriverMode& m : driver.modes)
    if (m.mode == GraphMode) mode = &m;
  if (mode == nullptr) {
    Fail(grInvalidMode, GraphDriver,
         "the driver in " + Where(PathToDriver) + " has no mode " + std::to_string(GraphMode));
    return;
  }

  g.previous_bios_mode = pc::Lo(Bios(0x0F00).ax);
  Bios(mode->bios_mode);
  if (pc::Lo(Bios(0x0F00).ax) != mode->bios_mode) {
    Fail(grNotDetected, GraphDriver, "the card does not offer the mode");
    return;
  }
  (void)pc::In(0x3DA);  // the attribute controller expects an index now
  for (uint8_t i = 0; i < 16; ++i) {
    pc::Out(0x3C0, i);
    pc::Out(0x3C0, driver.palette[i]);
  }
  pc::Out(0x3C0, 0x20);  // palette done: the screen shows again
  pc::Out(0x3C4, 2);
  pc::Out(0x3C5, 0x0F);
  SetGraphics(1, 0x00);  // no set/reset
  SetGraphics(3, 0x00);  // replace, no rotation
  SetGraphics(5, 0x02);  // write mode 2
  SetGraphics(8, 0xFF);
  g.bit_mask = 0xFF;
  g.latches_blank = false;

  const pc::Registers font = Bios(0x1130, 0x0300);
  g.font_lower = pc::FarPtr{font.bp, font.es};
  pc::Registers vector{};
  vector.ax = 0x351F;
  pc::Interrupt(0x21, vector);
  g.font_upper = pc::FarPtr{vector.bx, vector.es};

  Forget();  // the mode set cleared video memory
  g.mode = *mode;
  g.colour = 15;
  g.active_page = 0;
  g.result = grOk;
  g.ready = true;
}

int16_t GraphResult() {
  const int16_t r = g.result;
  g.result = grOk;
  return r;
}

int16_t GetMaxX() { return g.ready ? static_cast<int16_t>(g.mode.width - 1) : 0; }
int16_t GetMaxY() { return g.ready ? static_cast<int16_t>(g.mode.height - 1) : 0; }

void SetColor(uint16_t colour) { g.colour = static_cast<uint8_t>(colour & 0x0F); }
uint16_t GetColor() { return g.colour; }

void PutPixel(int16_t x, int16_t y, uint16_t colour) {
  if (!Ready()) return;
  const Page page = ActivePage();
  if (page.Contains(x, y)) Bytes(static_cast<uint8_t>(colour & 0x0F)).Add(page.Offset(x, y), Page::Bit(x));
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!Ready()) return;
  // Integer Bresenham over every point of the line; the points on the screen form one stretch,
  // so the walk ends once it has left the screen again.
  const int32_t dx = std::abs(int32_t{x2} - x1), dy = -std::abs(int32_t{y2} - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t err = dx + dy, x = x1, y = y1;
  const Page page = ActivePage();
  bool entered = false;
  Bytes bytes(g.colour);
  PixelRun run(bytes);
  for (;;) {
    if (page.Contains(x, y)) {
      run.Add(page.Offset(x, y), Page::Bit(x));
      entered = true;
    } else if (entered) {
      break;
    }
    if (x == x2 && y == y2) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  if (!Ready()) return;
  const Page page = ActivePage();
  const int32_t columns = static_cast<int32_t>(page.width / 8);
  int32_t left = x;
  Bytes bytes(g.colour);
  for (unsigned char ch : text) {
    const pc::FarPtr font = ch < 128 ? g.font_lower : g.font_upper;
    const uint16_t glyph = static_cast<uint16_t>(font.offset + (ch & 0x7F) * 8);
    const int32_t column = left >> 3, shift = left & 7;  // floor division, negative x included
    for (int32_t row = 0; row < 8; ++row) {
      const int32_t py = y + row;
      if (!page.HasRow(py)) continue;
      const uint8_t bits = pc::PeekB(font.segment, static_cast<uint16_t>(glyph + row));
      if (bits == 0) continue;
      const uint16_t line = page.Row(py);
      const uint8_t first = static_cast<uint8_t>(bits >> shift);
      const uint8_t second = static_cast<uint8_t>((bits << (8 - shift)) & 0xFF);
      if (first != 0 && column >= 0 && column < columns)
        bytes.Add(static_cast<uint16_t>(line + column), first);
      if (shift != 0 && second != 0 && column + 1 >= 0 && column + 1 < columns)
        bytes.Add(static_cast<uint16_t>(line + column + 1), second);
    }
    left += 8;
  }
}

void ClearDevice() {
  if (!Ready()) return;
  SetBitMask(0xFF);
  std::vector<uint16_t>& written = g.written[g.active_page];
  for (uint16_t o : written) {
    g.pending.emplace_back().offset = o;  // a whole byte: no new bit mask, no latches needed
    g.is_written[o / 64] &= ~(uint64_t{1} << (o % 64));
  }
  pc::WriteRun(pc::AccessRun::Latched(g.pending, 0));
  g.pending.clear();
  written.clear();
}

void SetActivePage(uint16_t page) {
  if (Ready() && page < g.mode.pages) g.active_page = page;
}

void SetVisualPage(uint16_t page) {
  if (!Ready() || page >= g.mode.pages) return;
  const uint32_t start = uint32_t{page} * g.mode.page_bytes;
  pc::OutW(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
  pc::OutW(0x3D4, static_cast<uint16_t>(((start & 0xFF) << 8) | 0x0D));
}

void CloseGraph() {
  if (!Ready()) return;
  Bios(g.previous_bios_mode);
  g.ready = false;
}

}  // namespace bgi
