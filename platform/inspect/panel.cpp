/*
 * Paints the inspector panel pixel by pixel into an RGB buffer, from a snapshot and the bytes of
 * video memory. Pages decodes that memory into indexed pictures, by one route for packed
 * 256-colour modes and another for planar 16-colour ones, and RenderPanel shrinks and marks them
 * beneath the palette grid. All of it is drawn through Canvas, whose Put drops points outside the
 * image, so long text is cut at the edge instead of overrunning the buffer. Compose sets a
 * finished panel beside the program's picture, and PaletteEntryAt turns a panel point back into a
 * palette entry.
 */
#include "platform/inspect/panel.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/fonts/rom_fonts.h"

namespace pc::inspect {
namespace {

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kBackground{22, 24, 30};
constexpr Rgb kText{196, 200, 208};
constexpr Rgb kDim{120, 126, 140};
constexpr Rgb kHeading{255, 206, 84};
constexpr Rgb kValue{255, 255, 255};
constexpr Rgb kShown{84, 224, 96};
constexpr Rgb kDraw{255, 140, 40};
constexpr Rgb kBlack{0, 0, 0};

Rgb Colour(const std::array<uint8_t, 768>& palette, uint8_t index) {
  return {Expand6(palette[3 * index]), Expand6(palette[3 * index + 1]), Expand6(palette[3 * index + 2])};
}

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill) {
    image_.width = width;
    image_.height = height;
    image_.rgb.resize(static_cast<size_t>(width) * height * 3);
    Fill(0, 0, width, height, fill);
  }
  // Must be the last call on a canvas: the pixel buffer moves out while width and height stay, so
  // a later Put would pass its bounds test and write into an empty vector.
  RgbImage Take() { return std::move(image_); }

  void Put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    uint8_t* p = &image_.rgb[(static_cast<size_t>(y) * image_.width + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Put(i, j, c);
  }
  void Box(int x, int y, int w, int h, Rgb c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
  }
  // Text in the ROM's 8 x 8 font; returns the x after it.
  int Text(int x, int y, Rgb c, const char* s) {
    for (; *s; ++s, x += 8) {
      // A glyph is 8 bytes, one per row, with bit 7 leftmost; 'A' (65) starts at byte 520. The
      // cast to uint8_t keeps characters above 127 from giving a negative index where char is
      // signed.
      const uint8_t* glyph = &rom::kFont8x8[static_cast<uint8_t>(*s) * 8u];
      for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
          if (glyph[gy] & (0x80 >> gx)) Put(x + gx, y + gy, c);
    }
    return x;
  }
  [[gnu::format(printf, 5, 6)]] int Print(int x, int y, Rgb c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int after = VPrint(x, y, c, format, args);
    va_end(args);
    return after;
  }
  [[gnu::format(printf, 5, 0)]] int VPrint(int x, int y, Rgb c, const char* format, va_list args) {
    char buf[128];
    std::vsnprintf(buf, sizeof buf, format, args);
    return Text(x, y, c, buf);
  }
  // A picture made smaller by `shrink`: of each shrink x shrink block the brightest pixel, so
  // that thin lines and single points stay visible.
  void Picture(int x, int y, const Frame& f, int shrink) {
    for (int ty = 0; ty * shrink < f.height; ++ty) {
      for (int tx = 0; tx * shrink < f.width; ++tx) {
        Rgb best{0, 0, 0};
        int best_level = -1;
        for (int sy = ty * shrink; sy < std::min(f.height, (ty + 1) * shrink); ++sy) {
          for (int sx = tx * shrink; sx < std::min(f.width, (tx + 1) * shrink); ++sx) {
            const Rgb c = Colour(f.palette, f.pixels[static_cast<size_t>(sy) * f.width + sx]);
            const int level = 2 * c.r + 5 * c.g + c.b;
            if (level > best_level) best = c, best_level = level;
          }
        }
        Put(x + tx, y + ty, best);
      }
    }
  }

 private:
  RgbImage image_;
};

// 256 colours: `count` pictures of `rows` lines of line_bytes pixels from vram byte
// first + k * step on.
void PackedPages(const VideoState& v, const std::vector<uint8_t>& vram, const char* what, int count, uint32_t step,
                 int rows, std::vector<PagePicture>* out) {
  // An offset register of 0 gives line_bytes() of 0; the lower bound keeps the picture at least
  // one pixel wide. Pages clamps in the same way before working out rows, and the two must agree.
  const uint32_t line = std::clamp<uint32_t>(v.line_bytes(), 1, 1024);
  for (int k = 0; k < count; ++k) {
    PagePicture page;
    page.name = std::string(what) + " " + std::to_string(k);
    Frame& f = page.picture;
    f.width = static_cast<int>(line);
    f.height = rows;
    f.palette = v.dac.rgb;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height);
    const uint32_t base = static_cast<uint32_t>(k) * step;
    // The index wraps at the end of video memory, which by masking needs kVramBytes to be a power
    // of two.
    for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = vram[(base + i) & (Vga::kVramBytes - 1)];
    page.shown = v.start_byte() >= base && v.start_byte() < base + step;
    // Counted over the whole step, not only the lines pictured: at 320 bytes a line a 64 KiB bank
    // shows 204 lines, 65280 bytes, yet writes to the last 256 still mark it as drawn.
    page.drawn_bytes = v.DrawnBytes(base, base + step);
    page.draw = page.drawn_bytes > 0;
    out->push_back(std::move(page));
  }
}

// 16 colours: the colour number of a pixel from plane offset `at` on, bit 7 first.
uint8_t PlanarPixel(const std::vector<uint8_t>& vram, uint32_t at, int x, uint8_t planes) {
  // Video memory holds the four planes interleaved: byte 4 * o + p is plane p at plane offset o.
  // For x = 10 the byte is at + 1 and the bit 7 - 2 = 5.
  const uint32_t o = (at + static_cast<uint32_t>(x) / 8) & (Vga::kVramBytes / 4 - 1);
  const int bit = 7 - x % 8;
  uint8_t c = 0;
  for (int p = 0; p < 4; ++p)
    if (planes & (1 << p)) c |= static_cast<uint8_t>(((vram[4 * o + p] >> bit) & 1) << p);
  return c;
}

void PlanarPages(const VideoState& v, const std::vector<uint8_t>& vram, std::vector<PagePicture>* out) {
  // line_bytes() and start_byte() count all four planes together, while the code below works in
  // offsets within one plane, hence the divisions by 4 here and the factors of 4 when DrawnBytes
  // is asked.
  const uint32_t stride = v.line_bytes() / 4;  // plane bytes a line
  const uint32_t start = v.start_byte() / 4;
  auto picture = [&](uint32_t at, uint8_t planes, bool colours) {
    Frame f;
    f.width = v.width;
    f.height = v.height;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const uint8_t c = PlanarPixel(vram, at + static_cast<uint32_t>(y) * stride, x, planes);
        // A lone plane becomes 0 or 1 whichever bit it occupies, so that palette entry 1 serves
        // all four plane pictures.
        f.pixels[static_cast<size_t>(y) * f.width + x] = colours ? c : (c ? 1 : 0);
      }
    if (colours) {
      for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) f.palette[3 * c + k] = v.dac.rgb[3 * v.attribute.DacIndex(c) + k];
    } else {
      f.palette[3] = f.palette[4] = f.palette[5] = 63;
    }
    return f;
  };
  // Planes are pictured from the display start, so they follow what is on screen; their marks stay
  // false, as DrawnBytes is asked for pages only.
  for (int p = 0; p < 4; ++p)
    out->push_back({"plane " + std::to_string(p), picture(start, static_cast<uint8_t>(1 << p), false), false, false});
  // Pages on 32 KiB boundaries of a plane, as many as the first 64 KiB holds (at least one).
  const uint32_t page_bytes = std::max<uint32_t>(0x8000, (stride * v.height + 0x7FFF) / 0x8000 * 0x8000);
  // 80 bytes by 350 lines is 28000, rounded up to 0x8000, which gives two pages; 80 by 480 is
  // 38400, rounded up to 0x10000, which gives one. Beyond 64 KiB the division gives 0 and max
  // restores one.
  const int pages = std::max<int>(1, static_cast<int>(0x10000 / page_bytes));
  for (int k = 0; k < pages; ++k) {
    const uint32_t at = static_cast<uint32_t>(k) * page_bytes;
    const bool shown = start >= at && start < at + page_bytes;
    const uint64_t drawn = v.DrawnBytes(4 * at, 4 * (at + page_bytes));
    out->push_back({"page " + std::to_string(k), picture(at, 0x0F, true), shown, drawn > 0, drawn});
  }
}

// The smallest whole factor at which the picture fits the cell both ways, rounding up: 640 x 480
// in 160 x 120 gives 4, and 320 x 204 in 160 x 102 gives 2. A picture smaller than its cell keeps
// its size.
int Shrink(const Frame& f, int cell_w, int cell_h) {
  return std::max({1, (f.width + cell_w - 1) / cell_w, (f.height + cell_h - 1) / cell_h});
}

}  // namespace

std::vector<PagePicture> Pages(const VideoState& v, const std::vector<uint8_t>& vram) {
  std::vector<PagePicture> pages;
  // The index masks used while decoding assume exactly this many bytes, so any other size yields
  // no pages, as text mode does.
  if (vram.size() != Vga::kVramBytes) return pages;
  if (v.kind == Vga::Kind::kPacked256) {
    const uint32_t line = std::clamp<uint32_t>(v.line_bytes(), 1, 1024);
    if (v.chained()) {
      // Chained, the window reaches video memory 64 KiB at a time through the bank register.
      PackedPages(v, vram, "bank", 4, 0x10000, static_cast<int>(0x10000 / line), &pages);
    } else {
      // Unchained, each plane holds a quarter of every page: as many pages as 64 KiB a plane holds.
      const uint32_t page_bytes = std::max<uint32_t>(1, line / 4 * static_cast<uint32_t>(v.height));
      // At 320 x 200 a page takes 80 * 200 = 16000 bytes of each plane, so four fit; 320 x 240
      // takes 19200 and three fit. The step passed on is four times that, as video memory
      // interleaves the planes.
      const int count = std::clamp(static_cast<int>(0x10000 / page_bytes), 1, 4);
      PackedPages(v, vram, "page", count, 4 * page_bytes, v.height, &pages);
    }
  } else if (v.kind == Vga::Kind::kPlanar16) {
    PlanarPages(v, vram, &pages);
  }
  return pages;
}

Frame PalettePicture(const VideoState& v) {
  Frame f;
  f.width = f.height = 256;
  f.palette = v.dac.rgb;
  f.pixels.resize(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) f.pixels[static_cast<size_t>(y) * 256 + x] = static_cast<uint8_t>(y / 16 * 16 + x / 16);
  return f;
}

int DefaultScale(const Frame& picture) { return std::max(1, 640 / std::max(1, picture.width)); }

RgbImage Compose(const Frame& picture, int scale, const RgbImage& panel) {
  scale = std::max(1, scale);
  const int pw = picture.width * scale, ph = picture.height * scale;
  Canvas c(pw + panel.width, std::max(ph, panel.height), kBackground);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      c.Put(x, y, Colour(picture.palette, picture.pixels[static_cast<size_t>(y / scale) * picture.width + x / scale]));
  for (int y = 0; y < panel.height; ++y)
    for (int x = 0; x < panel.width; ++x) {
      const uint8_t* p = &panel.rgb[(static_cast<size_t>(y) * panel.width + x) * 3];
      c.Put(pw + x, y, {p[0], p[1], p[2]});
    }
  return c.Take();
}

// The palette grid: rows and columns labelled with the entry's hex digits.
constexpr int kGridX = 24, kGridY = 22, kPitch = 11;

int PaletteEntryAt(int x, int y) {
  // RenderPanel draws with the same constants, so grid and hit test move together. The point (50,
  // 40) is column 26 / 11 = 2, row 18 / 11 = 1, entry 18; the one-pixel gap after a swatch counts
  // as part of it.
  if (x < kGridX || y < kGridY || x >= kGridX + 16 * kPitch || y >= kGridY + 16 * kPitch) return -1;
  return (y - kGridY) / kPitch * 16 + (x - kGridX) / kPitch;
}

RgbImage RenderPanel(const Snapshot& s, const std::vector<uint8_t>& vram, const PanelView& view) {
  const VideoState& v = s.video;
  Canvas c(kPanelWidth, kPanelHeight, kBackground);

  c.Text(8, 4, kHeading, "PALETTE");
  c.Print(72, 4, kDim, "DAC, 6 bits, mask %02X", v.dac.pel_mask);
  for (int i = 0; i < 16; ++i) {
    const char digit[2] = {"0123456789ABCDEF"[i], 0};
    c.Text(kGridX + i * kPitch + 1, kGridY - 9, kDim, digit);
    c.Text(kGridX - 10, kGridY + i * kPitch + 1, kDim, digit);
  }
  for (int e = 0; e < 256; ++e)
    c.Fill(kGridX + e % 16 * kPitch, kGridY + e / 16 * kPitch, kPitch - 1, kPitch - 1, Colour(v.dac.rgb, static_cast<uint8_t>(e)));
  int selected = view.selected;
  // The DAC steps its write index after the third component. With write_component 0 the last entry
  // written is therefore the one before: index 10h gives 0Fh, and index 0 wraps to FFh through the
  // mask. In the middle of an entry the index itself is meant.
  if (selected < 0 || selected > 255) selected = (v.dac.write_index - (v.dac.write_component == 0 ? 1 : 0)) & 0xFF;
  {
    // The white box runs in the gaps round the swatch, and the black one outside it covers the rim
    // of the neighbours, so the mark stands out against light colours too.
    const int x = kGridX + selected % 16 * kPitch - 1, y = kGridY + selected / 16 * kPitch - 1;
    c.Box(x - 1, y - 1, kPitch + 3, kPitch + 3, kBlack);
    c.Box(x, y, kPitch + 1, kPitch + 1, kValue);
  }
  const int sel_y = kGridY + 16 * kPitch + 4;
  c.Print(8, sel_y, kText, "entry %02X = %3d:", selected, selected);
  c.Print(144, sel_y, kValue, "%2d %2d %2d", v.dac.rgb[3 * selected], v.dac.rgb[3 * selected + 1],
          v.dac.rgb[3 * selected + 2]);
  if (v.kind != Vga::Kind::kPacked256) {
    // The 16 colours as the attribute palette shows them.
    const int y = sel_y + 12;
    c.Text(8, y + 2, kText, "16:");
    for (int k = 0; k < 16; ++k) c.Fill(40 + k * 12, y, 11, 11, Colour(v.dac.rgb, v.attribute.DacIndex(k)));
  }

  // Video memory.
  const int pages_y = sel_y + 32;
  c.Text(8, pages_y, kHeading, "VIDEO MEMORY");
  const std::vector<PagePicture> pages = Pages(v, vram);
  // What the frames mean, in the page's words (under the pages four banks leave no room).
  if (!pages.empty()) {
    int lx = c.Text(108, pages_y, kShown, "shown");
    lx = c.Text(lx, pages_y, kDim, ": green, ");
    lx = c.Text(lx, pages_y, kDraw, "drawn");
    c.Text(lx, pages_y, kDim, ": orange");
  }
  if (pages.empty()) c.Text(8, pages_y + 14, kDim, "text mode: the screen is at B800");
  int x = 4, y = pages_y + 12, row_h = 0;
  for (size_t k = 0; k < pages.size(); ++k) {
    const PagePicture& p = pages[k];
    // Planes are told from pages by their name, so the strings set in PlanarPages also steer the
    // layout.
    const bool plane = p.name.rfind("plane", 0) == 0;
    if (k > 0 && plane != (pages[k - 1].name.rfind("plane", 0) == 0)) x = 4, y += row_h, row_h = 0;
    const int cell_w = plane ? 80 : 160, cell_h = plane ? 60 : (v.kind == Vga::Kind::kPlanar16 ? 120 : 102);
    const int shrink = Shrink(p.picture, cell_w, cell_h);
    const int w = (p.picture.width + shrink - 1) / shrink, h = (p.picture.height + shrink - 1) / shrink;
    // A cell that would pass x = 340 starts a new row, clear of the registers at 344. Planes take
    // up to 80 + 4, so four fill a row exactly (4 + 4 * 84 = 340); pages take up to 160 + 4, so
    // two fit.
    if (x + w + 4 > 340) x = 4, y += row_h, row_h = 0;
    c.Picture(x + 2, y + 2, p.picture, shrink);
    // The green frame lies outside the orange one, so a page both shown and drawn wears both; the
    // picture starts 2 pixels in to leave room.
    if (p.shown) c.Box(x, y, w + 4, h + 4, kShown);
    if (p.draw) c.Box(x + 1, y + 1, w + 2, h + 2, kDraw);
    int tx = c.Text(x, y + h + 5, kText, p.name.c_str());
    if (p.shown) tx = c.Text(tx + 4, y + h + 5, kShown, "shown");
    if (p.draw) c.Text(tx + 4, y + h + 5, kDraw, "drawn");
    x += w + 4;
    row_h = std::max(row_h, h + 16);
  }

  // Registers, at the right.
  int rx = 344, ry = 4;
  constexpr int kLine = 9;
  // heading and line advance the same ry, one through the capture and the other through its
  // reference, so the order of the calls below is the order on the panel.
  auto heading = [&](const char* name, const char* ports) {
    ry += 3;
    const int after = c.Text(rx, ry, kHeading, name);
    c.Text(after + 8, ry, kDim, ports);
    ry += kLine;
  };
  // A class rather than a lambda, so that each line's format is checked against its arguments.
  struct Line {
    Canvas& c;
    int x;
    int& y;
    // The attribute counts the implicit this as argument 1. Lines start at x = 352, which leaves
    // 36 characters of 8 pixels before Put clips the rest.
    [[gnu::format(printf, 3, 4)]] void operator()(Rgb colour, const char* format, ...) {
      va_list args;
      va_start(args, format);
      c.VPrint(x, y, colour, format, args);
      va_end(args);
      y += kLine;
    }
  } line{c, rx + 8, ry};
  heading("MODE", "INT 10h");
  line(kValue, "%02Xh %dx%d %s%s", v.mode, v.width, v.height, KindName(v.kind),
       v.kind == Vga::Kind::kPacked256 ? (v.chained() ? ", chained" : ", unchained") : "");
  line(kText, "%.3f Hz  %dx%d dots  %.3f MHz", v.refresh_hz, v.timing.dots_per_line, v.timing.lines,
       v.timing.dot_clock_hz / 1e6);
  line(kDim, "misc output 3C2 = %02X", v.misc_output);
  heading("SEQUENCER", "3C4/3C5");
  line(kText, "02 map mask    %02X  planes %c%c%c%c", v.sequencer.regs[2], v.map_mask() & 8 ? '3' : '-',
       v.map_mask() & 4 ? '2' : '-', v.map_mask() & 2 ? '1' : '-', v.map_mask() & 1 ? '0' : '-');
  line(kText, "04 memory mode %02X  chain-4 %s", v.sequencer.regs[4], v.chained() ? "on" : "off");
  heading("GRAPHICS", "3CE/3CF");
  line(kText, "write mode %d  read mode %d  map %d", v.write_mode(), v.read_mode(), v.read_map());
  line(kText, "set/reset %X enable %X bit mask %02X", v.set_reset(), v.enable_set_reset(), v.bit_mask());
  line(kText, "rotate %d  %s  compare %X/%X", v.rotate(), FunctionName(v.logical_function()), v.colour_compare(),
       v.graphics.regs[7] & 0x0F);
  heading("CRTC", "3D4/3D5");
  if (v.kind == Vga::Kind::kPacked256 && v.chained()) {
    line(kText, "start %05Xh = bank %u offset %04Xh", v.display_start(), v.start_byte() >> 16,
         v.start_byte() & 0xFFFF);
    // The short word matters: with "doubleword" the line for 320 bytes would take 40 characters
    // and be cut at 36.
    line(kText, "offset %02Xh: %u bytes a line, %s", v.line_offset(), v.line_bytes(),
         v.crtc.regs[0x14] & 0x40 ? "dword" : v.addressing());
  } else {
    line(kText, "start %05Xh = plane offset %05Xh", v.display_start(), v.start_byte() / 4);
    line(kText, "offset %02Xh: %u bytes a line a plane", v.line_offset(), v.line_bytes() / 4);
  }
  line(kDim, "0C:%02X 0D:%02X 13:%02X 14:%02X 17:%02X 33:%02X", v.crtc.regs[0x0C], v.crtc.regs[0x0D],
       v.crtc.regs[0x13], v.crtc.regs[0x14], v.crtc.regs[0x17], v.crtc.regs[0x33]);
  // The registers the beam's timing comes from: the totals, overflow, retrace, display end.
  line(kDim, "00:%02X 06:%02X 07:%02X 09:%02X 10:%02X 12:%02X", v.crtc.regs[0x00], v.crtc.regs[0x06],
       v.crtc.regs[0x07], v.crtc.regs[0x09], v.crtc.regs[0x10], v.crtc.regs[0x12]);
  heading("ATTRIBUTE", "3C0/3C1");
  line(kText, "mode %02X planes %X pan %d select %02X", v.attribute.regs[0x10], v.plane_enable(),
       v.pixel_panning(), v.attribute.regs[0x14]);
  for (int row = 0; row < 2; ++row) {
    const uint8_t* a = &v.attribute.regs[row * 8];
    line(kDim, "%s %02X %02X %02X %02X %02X %02X %02X %02X", row ? "   " : "pal", a[0], a[1], a[2], a[3], a[4], a[5],
         a[6], a[7]);
  }
  heading("BANK", "3CD");
  line(kText, "%02X: read bank %d, write bank %d", v.segment_select, v.read_bank(), v.write_bank());

  heading("XMS", "INT 2Fh, far calls");
  if (!s.xms.installed) {
    line(kDim, "no driver");
  } else {
    line(kText, "%u KiB, %u free, %zu block%s", s.xms.total_kib, s.xms.free_kib, s.xms.blocks.size(),
         s.xms.blocks.size() == 1 ? "" : "s");
    std::string blocks;
    for (const XmsBlock& b : s.xms.blocks) {
      if (blocks.size() > 28) {
        blocks += " ...";
        break;
      }
      blocks += (blocks.empty() ? "" : "  ") + std::to_string(b.handle) + ": " + std::to_string(b.kib) + "K";
    }
    if (!blocks.empty()) line(kText, "%s", blocks.c_str());
  }
  heading("MOUSE", "INT 33h");
  if (!s.mouse.installed) {
    line(kDim, "no driver");
  } else {
    line(kText, "%d,%d in %d..%d x %d..%d  %c%c%c", s.mouse.x, s.mouse.y, s.mouse.x_min, s.mouse.x_max, s.mouse.y_min,
         s.mouse.y_max, s.mouse.buttons & 1 ? 'L' : '-', s.mouse.buttons & 4 ? 'M' : '-', s.mouse.buttons & 2 ? 'R' : '-');
  }
  heading("KEYBOARD", "0040:001E");
  {
    std::string keys;
    for (const Key& k : s.keyboard.keys) {
      char buf[8];
      std::snprintf(buf, sizeof buf, " %02X/%02X", k.scan, k.character);
      keys += buf;
    }
    line(kText, "%zu waiting%s", s.keyboard.keys.size(), keys.substr(0, 30).c_str());
  }
  heading("SPEAKER", "42h, 43h, 61h");
  if (s.speaker.on) {
    line(kValue, "on: %.1f Hz (divisor %u, mode %d)", s.speaker.tone_hz(), s.speaker.divisor, s.speaker.mode);
  } else {
    line(kDim, "off (61h = %X)", s.speaker.control);
  }

  // This frame.
  const Activity& a = s.activity;
  heading("THIS FRAME", "since the retrace before");
  line(kText, "window bytes %llu  retrace waits %u", static_cast<unsigned long long>(a.window_bytes), a.retrace_waits);
  if (v.places_counted) {
    std::string text;
    for (const PagePicture& p : pages)
      if (p.draw) text += "  " + p.name + ": " + std::to_string(p.drawn_bytes);
    line(kText, "drawn%s", text.empty() ? "  none" : text.c_str());
  }
  auto ports = [&](const char* what, const std::array<uint32_t, Activity::kPorts>& counts, uint32_t others) {
    std::string text;
    int shown = 0;
    for (int p = 0; p < Activity::kPorts; ++p) {
      if (!counts[p]) continue;
      char buf[24];
      std::snprintf(buf, sizeof buf, " %X:%u", p, counts[p]);
      // An entry such as " 3C5:1200" takes 9 characters, so three fit and a fourth starts a new
      // line. After two full lines the remaining ports are dropped.
      if (text.size() + std::string_view(buf).size() > 31) {
        line(kText, "%s%s", shown ? "  " : what, text.c_str());
        text.clear();
        if (++shown == 2) break;
      }
      text += buf;
    }
    // Counts for ports outside the array are added as one sum, even after the list was broken off;
    // "none" is printed only when there was nothing at all.
    if (others) text += " +" + std::to_string(others);
    if (!text.empty() || !shown) line(kText, "%s%s", shown ? "  " : what, text.empty() ? " none" : text.c_str());
  };
  ports("out", a.port_writes, a.other_port_writes);
  ports("in ", a.port_reads, a.other_port_reads);
  // Calls as "number/function:count" (far calls "function:count"), as many as the line holds.
  auto calls = [&](const char* what, const std::array<Activity::Call, Activity::kCalls>& list, int kinds,
                   bool numbered) {
    std::string text;
    for (int i = 0; i < kinds; ++i) {
      char buf[32];
      if (numbered) {
        std::snprintf(buf, sizeof buf, " %02X/%02X:%u", list[i].number, list[i].function, list[i].count);
      } else {
        std::snprintf(buf, sizeof buf, " %02X:%u", list[i].function, list[i].count);
      }
      // The label counts too: "int" with four entries like " 21/2C:9" is 3 + 32 = 35 and still
      // fits. The first entry that does not fit ends the list, even if a later one is shorter.
      if (std::strlen(what) + text.size() + std::strlen(buf) > 35) break;
      text += buf;
    }
    line(kText, "%s%s", what, text.empty() ? " none" : text.c_str());
  };
  calls("int", a.interrupts, a.interrupt_kinds, true);
  calls("far calls", a.far_calls, a.far_call_kinds, false);
  line(kText, "input %u keys %u motions %u buttons", a.keys, a.mouse_motions, a.mouse_buttons);
  c.Print(rx, kPanelHeight - 10, kDim, "t = %.3f s", static_cast<double>(s.time_ns) / 1e9);
  return c.Take();
}

}  // namespace pc::inspect
