// Converts two Debian console fonts (PSF1 or PSF2, optionally gzipped, with a Unicode table) into
// the 8x8 and 8x16 code page 437 ROM fonts, picking each character's glyph by its code point.
//
// usage: rom_font_gen <8-line.psf[.gz]> <14-line.psf[.gz]> <16-line.psf[.gz]> <out.cpp>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gen_common.h"
#include "platform/fonts/rom_fonts.h"

namespace {

struct PsfFont {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  int bytes_per_glyph = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> glyph_of;  // code point -> glyph index (first mapping wins)
};

std::vector<uint8_t> ReadMaybeGzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // also reads uncompressed files as they are
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buf[16384];
  for (;;) {
    const int n = gzread(file, buf, sizeof buf);
    if (n < 0) {
      gzclose(file);
      throw std::runtime_error("cannot decompress " + path);
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    if (data.size() > (64u << 20)) {
      gzclose(file);
      throw std::runtime_error(path + " is implausibly large for a console font");
    }
  }
  gzclose(file);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[pos], advancing pos; returns false if malformed.
bool DecodeUtf8(const std::vector<uint8_t>& d, size_t end, size_t& pos, char32_t& out) {
  const uint8_t lead = d[pos];
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    extra = 0, cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07u;
  } else {
    return false;
  }
  if (pos + 1 + extra > end) return false;
  for (int i = 1; i <= extra; ++i) {
    const uint8_t b = d[pos + i];
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  pos += 1 + extra;
  out = cp;
  return true;
}

PsfFont ParsePsf(const std::string& path) {
  const std::vector<uint8_t> d = ReadMaybeGzipped(path);
  PsfFont font;
  size_t glyph_count = 0;
  size_t glyph_start = 0;
  bool has_table = false;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    glyph_count = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    font.width = 8;
    font.height = d[3];
    glyph_start = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    glyph_start = Le32(d, 8);
    has_table = (Le32(d, 12) & 1u) != 0;
    glyph_count = Le32(d, 16);
    const uint32_t bytes_per_glyph = Le32(d, 20);
    font.height = static_cast<int>(Le32(d, 24));
    font.width = static_cast<int>(Le32(d, 28));
    if (font.width <= 0 || font.width > 64 || font.height <= 0 || font.height > 64 ||
        bytes_per_glyph != static_cast<uint32_t>((font.width + 7) / 8 * font.height)) {
      throw std::runtime_error(path + ": unsupported PSF2 glyph geometry");
    }
  } else {
    throw std::runtime_error(path + " is not a PSF1 or PSF2 font");
  }
  if (font.height <= 0) throw std::runtime_error(path + ": zero glyph height");
  font.bytes_per_row = (font.width + 7) / 8;
  font.bytes_per_glyph = font.bytes_per_row * font.height;
  const size_t glyph_bytes = glyph_count * static_cast<size_t>(font.bytes_per_glyph);
  if (glyph_start > d.size() || d.size() - glyph_start < glyph_bytes) {
    throw std::runtime_error(path + " is truncated");
  }
  font.glyphs.assign(d.begin() + static_cast<std::ptrdiff_t>(glyph_start),
                     d.begin() + static_cast<std::ptrdiff_t>(glyph_start + glyph_bytes));
  if (!has_table) throw std::runtime_error(path + " has no Unicode table");

  // The table lists, per glyph, its code points, then optional multi-code-point sequences
  // (ignored: a ROM cell shows one character), then a terminator.
  size_t pos = glyph_start + glyph_bytes;
  for (size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (psf2) {
        if (pos >= d.size()) throw std::runtime_error(path + ": Unicode table is truncated");
        if (d[pos] == 0xFF) {
          ++pos;
          break;
        }
        if (d[pos] == 0xFE) {
          in_sequence = true;
          ++pos;
          continue;
        }
        char32_t cp;
        if (!DecodeUtf8(d, d.size(), pos, cp)) {
          throw std::runtime_error(path + ": bad UTF-8 in the Unicode table");
        }
        if (!in_sequence) font.glyph_of.emplace(cp, static_cast<int>(glyph));
      } else {
        if (pos + 2 > d.size()) throw std::runtime_error(path + ": Unicode table is truncated");
        const char32_t cp = static_cast<char32_t>(d[pos] | (d[pos + 1] << 8));
        pos += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) font.glyph_of.emplace(cp, static_cast<int>(glyph));
      }
    }
  }
  return font;
}

using GlyphRows = std::vector<uint8_t>;  // one byte per row, bit 7 = leftmost pixel

bool FindGlyph(const PsfFont& font, char32_t cp, GlyphRows& rows) {
  const auto it = font.glyph_of.find(cp);
  if (it == font.glyph_of.end()) return false;
  const uint8_t* glyph = &font.glyphs[static_cast<size_t>(it->second) * font.bytes_per_glyph];
  rows.resize(static_cast<size_t>(font.height));
  for (int row = 0; row < font.height; ++row) rows[row] = glyph[row * font.bytes_per_row];
  return true;
}

// Fits a glyph of another height: a 16-line glyph is squeezed to 8 lines keeping thin strokes
// (OR-ing the rows folded together), a shorter one is centred with blank rows. Line and block graphics
// (U+2500..U+259F) must meet their neighbours, so they are extended instead, repeating rows two
// apart to keep shading patterns in step.
GlyphRows Refit(const GlyphRows& src, int rows, char32_t cp) {
  const int n = static_cast<int>(src.size());
  GlyphRows out(static_cast<size_t>(rows), 0);
  if (n == 16 && rows == 8) {
    const bool full_height = (src[0] | src[1] | src[14] | src[15]) != 0;
    if (full_height) {  // pieces that join the next line (integral halves): fold row pairs
      for (int r = 0; r < rows; ++r) out[r] = static_cast<uint8_t>(src[2 * r] | src[2 * r + 1]);
    } else {
      // The 8x16 body (caps and x-height) spans rows 2..11 and descenders 12..13; the 8x8 body
      // spans rows 0..6 with descenders in row 7. Each target row ORs the source rows it mostly
      // covers.
      for (int r = 0; r < 7; ++r) {
        const double lo = 2 + r * 10.0 / 7, hi = lo + 10.0 / 7;
        for (int i = 2; i < 12; ++i) {
          const double overlap = std::min<double>(hi, i + 1) - std::max<double>(lo, i);
          if (overlap >= 0.5) out[r] = static_cast<uint8_t>(out[r] | src[i]);
        }
      }
      out[7] = static_cast<uint8_t>(src[12] | src[13]);
    }
  } else if (n == 2 * rows) {
    for (int r = 0; r < rows; ++r) out[r] = static_cast<uint8_t>(src[2 * r] | src[2 * r + 1]);
  } else if (n <= rows) {
    const int top = (rows - n) / 2;
    const bool extend = cp >= 0x2500 && cp <= 0x259F && n >= 2;
    for (int r = 0; r < rows; ++r) {
      int i = r - top;
      if (i < 0 || i >= n) {
        if (!extend) continue;
        while (i < 0) i += 2;
        while (i >= n) i -= 2;
      }
      out[r] = src[i];
    }
  } else {
    for (int r = 0; r < rows; ++r) out[r] = src[r * n / rows];
  }
  return out;
}

uint8_t Mirror(uint8_t b) {
  uint8_t m = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1u << i)) m = static_cast<uint8_t>(m | (0x80u >> i));
  }
  return m;
}

// Some CP437 symbols are missing from a font under their own code point; try, in order: close
// look-alikes in the same font, shapes derived from another glyph, the same character in the
// companion font refitted, and finally '?' with a warning.
GlyphRows PickGlyph(const PsfFont& font, const std::string& label, const PsfFont& companion,
                    int ch, int& missing) {
  const char32_t cp = pc::rom::kCp437ToUnicode[ch];
  const int rows = font.height;
  GlyphRows glyph;
  // In the Debian 8-line VGA fonts the bitmaps behind the Greek and maths code points hold other
  // shapes (box pieces, a second sharp s), so that block comes from the 16-line font, folded.
  const bool trust_font = !(rows == 8 && ch >= 0xE0 && ch <= 0xFE);
  if (trust_font && FindGlyph(font, cp, glyph)) return glyph;
  struct LookAlike {
    char32_t wanted, substitute;
  };
  static constexpr LookAlike kLookAlikes[] = {
      {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x25BA, 0x25B8}, {0x25C4, 0x25C2},
      {0x00A0, 0x0020}, {0x2219, 0x00B7}, {0x00B5, 0x03BC}, {0x03A9, 0x2126},
  };
  for (const auto& l : kLookAlikes) {
    if (trust_font && l.wanted == cp && FindGlyph(font, l.substitute, glyph)) return glyph;
  }
  if (cp == 0x2310 && FindGlyph(font, 0x00AC, glyph)) {  // reversed not sign
    for (auto& row : glyph) row = Mirror(row);
    return glyph;
  }
  if (FindGlyph(companion, cp, glyph)) {
    if (!trust_font) return Refit(glyph, rows, cp);
    std::printf("rom_font_gen: note: %s lacks CP437 0x%02X (U+%04X); refitted it from %d lines\n",
                label.c_str(), ch, static_cast<unsigned>(cp), companion.height);
    return Refit(glyph, rows, cp);
  }
  std::printf("rom_font_gen: warning: no glyph for CP437 0x%02X (U+%04X) in %s, using '?'\n", ch,
              static_cast<unsigned>(cp), label.c_str());
  ++missing;
  if (!FindGlyph(font, U'?', glyph)) glyph.assign(static_cast<size_t>(rows), 0);
  return glyph;
}

std::vector<uint8_t> BuildRomFont(const PsfFont& font, const std::string& label,
                                  const PsfFont& companion, int& missing) {
  const int rows = font.height;
  std::vector<uint8_t> rom(256 * static_cast<size_t>(rows), 0);
  for (int ch = 1; ch < 256; ++ch) {  // 0x00 stays blank
    const GlyphRows glyph = PickGlyph(font, label, companion, ch, missing);
    std::copy(glyph.begin(), glyph.end(), rom.begin() + static_cast<std::ptrdiff_t>(ch) * rows);
  }
  return rom;
}

// All 256 characters as a 16 x 16 grid, white on dark blue with a grey gap between cells.
void WriteFontPreview(const std::filesystem::path& path, const std::vector<uint8_t>& rom, int rows) {
  constexpr int kCell = 9;
  const int w = 16 * kCell, h = 16 * (rows + 1);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 2);
  for (int ch = 0; ch < 256; ++ch) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 8; ++c) {
        const bool on = (rom[static_cast<size_t>(ch) * rows + r] >> (7 - c)) & 1;
        pixels[static_cast<size_t>((ch / 16) * (rows + 1) + r) * w + (ch % 16) * kCell + c] =
            on ? 1 : 0;
      }
    }
  }
  tools::Palette palette{};
  palette[0] = {0, 0, 96};
  palette[1] = {255, 255, 255};
  palette[2] = {96, 96, 96};
  tools::WritePreviewPng(path, w, h, pixels, palette, 3);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool("rom_font_gen", [&] {
    if (argc != 5 && !(argc == 7 && std::string_view(argv[5]) == "--preview")) {
      throw std::runtime_error(
          "usage: rom_font_gen <8-line.psf.gz> <14-line.psf.gz> <16-line.psf.gz> <out.cpp> "
          "[--preview <dir>]");
    }
    const PsfFont font8 = ParsePsf(argv[1]);
    const PsfFont font14 = ParsePsf(argv[2]);
    const PsfFont font16 = ParsePsf(argv[3]);
    if (font8.height != 8 || font14.height != 14 || font16.height != 16) {
      throw std::runtime_error("expected fonts of 8, 14 and 16 lines, got " +
                               std::to_string(font8.height) + ", " +
                               std::to_string(font14.height) + " and " +
                               std::to_string(font16.height));
    }
    if (font8.width > 8 || font14.width > 8 || font16.width > 8) {
      throw std::runtime_error("expected fonts 8 pixels wide");
    }
    // The 16-line font borrows from the 14-line one (the same design, one row shorter at each
    // end); the 8-line font folds glyphs of the 16-line one.
    int missing = 0;
    const auto rom8 = BuildRomFont(font8, argv[1], font16, missing);
    const auto rom16 = BuildRomFont(font16, argv[3], font14, missing);

    std::ostringstream out;
    out << "// Generated by tools/src/rom_font_gen.cpp from the console fonts; do not edit.\n"
        << "#include \"platform/fonts/rom_fonts.h\"\n\nnamespace pc::rom {\n\n";
    tools::AppendByteArray(out, "kFont8x8", "256 * 8", rom8);
    out << "\n";
    tools::AppendByteArray(out, "kFont8x16", "256 * 16", rom16);
    out << "\n}  // namespace pc::rom\n";
    tools::WriteFileAtomically(argv[4], out.str());

    if (argc == 7) {
      const std::filesystem::path dir = argv[6];
      std::filesystem::create_directories(dir);
      WriteFontPreview(dir / "rom_font_8x8.png", rom8, 8);
      WriteFontPreview(dir / "rom_font_8x16.png", rom16, 16);
    }
  });
}
