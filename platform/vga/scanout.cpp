// Scan-out: what the monitor shows, as colour numbers plus the colours they stand for.
// 256-colour modes: the pixel byte is the DAC index. 16-colour and text modes: the 4-bit colour,
// shown through the attribute palette onto the DAC.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/changes.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"

namespace pc {
namespace {
// Bit 7 - i of a plane byte to bit 0 of byte i: the leftmost pixel comes first.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) table[b] |= static_cast<uint64_t>((b >> (7 - i)) & 1) << (8 * i);
  return table;
}();
}  // namespace

void Vga::Scanout(const Memory& memory, Frame* frame) {
  frame->width = width_;
  frame->height = height_;
  frame->pixels.resize(static_cast<size_t>(width_) * height_);  // every pixel is written below
  // The frame holds the last picture made: the graphics modes make only what changed.
  const bool held = frame->serial == serial_;
  frame->serial = ++serial_;
  frame->changed.clear();
  switch (kind_) {
    case Kind::kText:
      ScanoutText(memory, frame);
      video_.PictureMade(false);
      break;
    case Kind::kPacked256: ScanoutPacked256(frame, held); break;
    case Kind::kPlanar16: ScanoutPlanar(frame, held); break;
  }
}

void Vga::FillPalette16(Frame* frame) const {
  frame->palette.fill(0);
  for (int c = 0; c < 16; ++c) {
    const uint8_t dac_index = attribute.DacIndex(c);
    for (int k = 0; k < 3; ++k) frame->palette[c * 3 + k] = dac.rgb[dac_index * 3 + k];
  }
}

// Chained or not (chain-4 only changes how the CPU reaches the planes), a 256-colour line is
// the bytes of the four interleaved planes in order, four pixels per memory address.
void Vga::ScanoutPacked256(Frame* frame, bool held) {
  const std::vector<uint8_t>& vram = video_.bytes();
  // The CRTC counts character addresses; doubleword (CRTC 0x14 bit 6) or word mode (CRTC 0x17
  // bit 6 clear) moves them onto every fourth or second memory address. Chained memory is held
  // packed (CPU address a at vram[a]), so there the doubleword step is already taken out.
  int shift = (crtc.regs[0x14] & 0x40) ? 2 : (crtc.regs[0x17] & 0x40) ? 0 : 1;
  if (sequencer.chain4()) shift -= 2;
  auto address = [shift](uint32_t counter) {
    return (shift >= 0 ? counter << shift : counter >> -shift) & (kVramBytes / 4 - 1);
  };
  // The offset register counts two character addresses per unit.
  const uint32_t stride = uint32_t{crtc.regs[0x13]} * 2;
  const uint32_t start = crtc.DisplayStart();
  const ScanLayout layout{Kind::kPacked256, width_, height_, start, stride, shift, 0};
  // Rows in one piece are compared with the picture before, still in the frame, as they are
  // taken: what differs is copied and marked. Chained writes reach video memory directly, so
  // comparing is what tells.
  const bool compare = held && layout == last_layout_;
  const int words = Frame::ChangeWords(width_);
  if (compare) frame->changed.assign(static_cast<size_t>(height_) * words, 0);
  bool whole_rows = true;
  for (int y = 0; y < height_; ++y) {
    const uint32_t line = start + static_cast<uint32_t>(y) * stride;
    uint8_t* out = &frame->pixels[static_cast<size_t>(y) * width_];
    const uint32_t row = 4 * address(line);
    if (shift == 0 && row + width_ <= kVramBytes) {
      if (!compare) {
        std::copy_n(&vram[row], width_, out);
        continue;
      }
      uint64_t* const changed = &frame->changed[static_cast<size_t>(y) * words];
      ForEachChange(&vram[row], out, width_, [changed](int c0, int c1) {
        for (int g = c0 / 8; g < (c1 + 7) / 8; ++g) changed[g / 64] |= uint64_t{1} << (g % 64);
      });
      continue;
    }
    whole_rows = false;
    for (int x = 0; x < width_; x += 4) {  // spaced out, or wrapping round the end of memory
      const uint32_t a = 4 * address(line + static_cast<uint32_t>(x) / 4);
      for (int p = 0; p < 4 && x + p < width_; ++p) out[x + p] = vram[a + p];
    }
  }
  if (!(compare && whole_rows)) frame->changed.clear();
  last_layout_ = layout;
  video_.PictureMade(false);
  frame->palette = dac.rgb;
}

// A line starts at display start + y * offset (in plane bytes; the offset register counts
// words), shifted left by the pixel panning: the line shows pixels pan .. pan + width - 1 of it.
void Vga::ScanoutPlanar(Frame* frame, bool held) {
  const std::vector<uint8_t>& vram = video_.bytes();
  const ScanLayout layout{Kind::kPlanar16, width_, height_, crtc.DisplayStart(), uint32_t{crtc.regs[0x13]} * 2,
                            // Values 8..15 shift as their low three bits in the 8-dot graphics modes.
                            attribute.regs[0x13] & 7, static_cast<uint8_t>(attribute.regs[0x12] & 0x0F)};
  const uint32_t stride = layout.stride, start = layout.start;
  const int pan = layout.pan;
  const uint64_t enable = layout.enable * 0x0101010101010101ull;
  constexpr uint32_t kPlaneMask = kVramBytes / 4 - 1;
  // Eight pixels from the plane bytes at one offset: each plane byte spread to one bit of eight
  // pixel bytes (little-endian: byte 0 is the left pixel).
  auto eight = [&](uint32_t at) -> uint64_t {
    const uint8_t* planes = &vram[4 * at];
    uint32_t all;
    std::memcpy(&all, planes, 4);
    if (all == 0) return 0;
    return (kSpreadBits[planes[0]] | kSpreadBits[planes[1]] << 1 | kSpreadBits[planes[2]] << 2 |
            kSpreadBits[planes[3]] << 3) & enable;
  };
  // Unpanned, whole bytes go straight into the picture; panned, a line with one more byte for
  // the pixels panned in from the right is shifted into it.
  const bool direct = pan == 0 && width_ % 8 == 0;
  const int bytes = direct ? width_ / 8 : width_ / 8 + 1;

  // The picture before is still in the frame: only the groups written since are made again,
  // and those that differ are marked.
  if (direct && held && video_.complete() && !sequencer.chain4() && layout == last_layout_) {
    const std::vector<uint64_t>& written = video_.written();
    const int words = Frame::ChangeWords(width_);
    frame->changed.assign(static_cast<size_t>(height_) * words, 0);
    const bool known_colours = coloured_serial_ == serial_ - 1;
    if (!known_colours) coloured_.assign(static_cast<size_t>(height_) * words, ~uint64_t{0});
    coloured_serial_ = serial_;
    for (int y = 0; y < height_; ++y) {
      const uint32_t row = start + static_cast<uint32_t>(y) * stride;
      uint8_t* const out = &frame->pixels[static_cast<size_t>(y) * width_];
      uint64_t* const changed = &frame->changed[static_cast<size_t>(y) * words];
      uint64_t* const coloured = &coloured_[static_cast<size_t>(y) * words];
      for (int b = 0; b < bytes;) {
        // The written bits of offsets row + b on, to the end of their word of the record.
        const uint32_t at = (row + static_cast<uint32_t>(b)) & kPlaneMask;
        const uint64_t bits = written[at >> 6] >> (at & 63);
        if (bits == 0) {
          b += 64 - static_cast<int>(at & 63);
          continue;
        }
        if ((bits & 1) == 0) {
          b += std::countr_zero(bits);
          continue;
        }
        // A page cleared and drawn again is written all over and mostly background, before
        // and after: eight groups at once where all were written, are colour 0 in video memory
        // and were so in the picture before, which is then not read.
        if (known_colours && (bits & 0xFF) == 0xFF && b + 8 <= bytes && (b & 63) <= 56 &&
            at + 8 <= kVramBytes / 4 && ((coloured[b >> 6] >> (b & 63)) & 0xFF) == 0) {
          uint64_t planes[4];
          std::memcpy(planes, &vram[4 * at], sizeof planes);
          if ((planes[0] | planes[1] | planes[2] | planes[3]) == 0) {
            b += 8;
            continue;
          }
        }
        // A group written back as it was (a page cleared and drawn again) is left unmarked:
        // its pixels are on the cache line being written anyway.
        const uint64_t e = eight(at);
        uint64_t was;
        std::memcpy(&was, out + static_cast<size_t>(b) * 8, 8);
        if (e != was) {
          std::memcpy(out + static_cast<size_t>(b) * 8, &e, 8);
          const uint64_t bit = uint64_t{1} << (b & 63);
          changed[b >> 6] |= bit;
          coloured[b >> 6] = e != 0 ? coloured[b >> 6] | bit : coloured[b >> 6] & ~bit;
        }
        ++b;
      }
    }
    video_.PictureMade(false);
    FillPalette16(frame);
    return;
  }

  std::vector<uint8_t> line(direct ? 0 : static_cast<size_t>(bytes) * 8);
  const int words = Frame::ChangeWords(width_);
  if (direct) {
    coloured_.assign(static_cast<size_t>(height_) * words, 0);
    coloured_serial_ = serial_;
  }
  for (int y = 0; y < height_; ++y) {
    const uint32_t row = start + static_cast<uint32_t>(y) * stride;
    uint8_t* const out = &frame->pixels[static_cast<size_t>(y) * width_];
    uint8_t* const eights = direct ? out : line.data();
    for (int b = 0; b < bytes; ++b) {
      const uint32_t at = (row + static_cast<uint32_t>(b)) & kPlaneMask;
      // Most of a wireframe picture is background: 32 pixels of colour 0 at once, where the
      // four offsets do not wrap round the end of memory.
      if (b + 4 <= bytes && at + 4 <= kVramBytes / 4) {
        uint64_t blank[2];
        std::memcpy(blank, &vram[4 * at], sizeof blank);
        if ((blank[0] | blank[1]) == 0) {
          std::memset(eights + static_cast<size_t>(b) * 8, 0, 32);
          b += 3;
          continue;
        }
      }
      const uint64_t e = eight(at);
      std::memcpy(eights + static_cast<size_t>(b) * 8, &e, 8);
      if (direct && e != 0) coloured_[static_cast<size_t>(y) * words + (b >> 6)] |= uint64_t{1} << (b & 63);
    }
    if (!direct) std::copy_n(&line[static_cast<size_t>(pan)], width_, out);
  }
  video_.PictureMade(true);
  last_layout_ = layout;
  FillPalette16(frame);
}

void Vga::ScanoutText(const Memory& memory, Frame* frame) const {
  constexpr int kColumns = 80, kRows = 25, kCellW = 9, kCellH = 16;
  const uint32_t font = layout::kFont8x16.Linear();
  const uint32_t start = layout::kTextScreen + crtc.DisplayStart() * 2;
  for (int r = 0; r < kRows; ++r) {
    for (int col = 0; col < kColumns; ++col) {
      const uint32_t cell = start + static_cast<uint32_t>(r * kColumns + col) * 2;
      const uint8_t ch = memory.Read(cell);
      const uint8_t attr = memory.Read(cell + 1);
      const uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;  // bit 7 blinks; shown steady
      for (int gy = 0; gy < kCellH; ++gy) {
        const uint8_t bits = memory.Read(font + ch * 16u + gy);
        uint8_t* out = &frame->pixels[static_cast<size_t>(r * kCellH + gy) * width_ + col * kCellW];
        for (int gx = 0; gx < 8; ++gx) out[gx] = ((bits >> (7 - gx)) & 1) ? fg : bg;
        // Line-drawing characters extend into the ninth column.
        out[8] = (ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
  FillPalette16(frame);
}

}  // namespace pc
