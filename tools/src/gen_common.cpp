/*
 * Turns data computed by the asset generators into files and supplies the noise that their
 * textures are drawn with. WritePreviewPng expands palette indices into RGB scanlines, deflates
 * them with zlib, wraps the result in PNG chunks through PutChunk, and hands the finished string
 * to WriteFileAtomically. AppendByteArray only adds text to the caller's stream, so saving it is a
 * separate step. TileableFbm layers TileableNoise at doubling frequencies, and both depend only on
 * their arguments, so equal seeds repeat the same pattern.
 */
#include "gen_common.h"

#include <zlib.h>

#include <array>
#include <system_error>

namespace tools {

void WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temp = path;
  // The temporary sits in the target's own directory, so the rename does not have to cross file
  // systems.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + temp.string());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows up in the stream
    // state tested next.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw std::runtime_error("cannot write " + temp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error("cannot rename " + temp.string() + " to " + path.string() + ": " +
                             ec.message());
  }
}

void AppendByteArray(std::ostringstream& out, std::string_view name, std::string_view size_expr,
                     std::span<const uint8_t> bytes) {
  out << "const std::array<uint8_t, " << size_expr << "> " << name << " = {";
  // Each entry takes six characters plus the terminator, which fits in eight bytes.
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    std::snprintf(buf, sizeof buf, " 0x%02X,", bytes[i]);
    out << buf;
  }
  out << "\n};\n";
}

namespace {

void PutChunk(std::string& png, const char* type, const std::vector<uint8_t>& data) {
  auto put32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  put32(static_cast<uint32_t>(data.size()));
  // The checksum covers the chunk type and data but not the length, so its start is noted after
  // the length is written.
  const size_t crc_start = png.size();
  png.append(type, 4);
  png.append(reinterpret_cast<const char*>(data.data()), data.size());
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + crc_start),
                          static_cast<uInt>(png.size() - crc_start));
  put32(static_cast<uint32_t>(crc));
}

}  // namespace

void WritePreviewPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, const Palette& palette, int scale,
                     int tiles_x, int tiles_y) {
  const int out_w = width * scale * tiles_x;
  const int out_h = height * scale * tiles_y;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(out_h) * (1 + 3 * static_cast<size_t>(out_w)));
  for (int y = 0; y < out_h; ++y) {
    raw.push_back(0);  // filter: none
    // Division repeats each source row scale times and the remainder starts the next tile: with
    // height 100 and scale 3, y = 299 reads row 99 and y = 300 reads row 0.
    const int sy = (y / scale) % height;
    for (int x = 0; x < out_w; ++x) {
      const int sx = (x / scale) % width;
      const auto& c = palette[pixels[static_cast<size_t>(sy) * width + sx]];
      raw.insert(raw.end(), c.begin(), c.end());
    }
  }
  // Passed to compress as the buffer's capacity and overwritten with the actual compressed length,
  // hence the resize below.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
    throw std::runtime_error("zlib failed compressing " + path.string());
  }
  packed.resize(packed_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::vector<uint8_t> header;
  for (uint32_t v : {static_cast<uint32_t>(out_w), static_cast<uint32_t>(out_h)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(v >> shift));
  }
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  WriteFileAtomically(path, png);
}

namespace {

// The slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease.
double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// The second remainder handles negative i: Wrap(-1, 12) gives (-1 + 12) % 12 = 11.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

double TileableNoise(uint32_t seed, double u, double v, int cells_x, int cells_y) {
  const double fx = u * cells_x;
  const double fy = v * cells_y;
  const int x0 = static_cast<int>(std::floor(fx));
  const int y0 = static_cast<int>(std::floor(fy));
  const double tx = Smooth(fx - x0);
  const double ty = Smooth(fy - y0);
  // The last cell borrows its far corners from column 0, which closes the seam: with 12 cells and
  // u = 0.99, x0 is 11 and xb is 0.
  const int xa = Wrap(x0, cells_x), xb = Wrap(x0 + 1, cells_x);
  const int ya = Wrap(y0, cells_y), yb = Wrap(y0 + 1, cells_y);
  const double a = LatticeValue(seed, xa, ya), b = LatticeValue(seed, xb, ya);
  const double c = LatticeValue(seed, xa, yb), d = LatticeValue(seed, xb, yb);
  const double top = a + (b - a) * tx;
  const double bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double TileableFbm(uint32_t seed, double u, double v, int cells_x, int cells_y, int octaves) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Shifting keeps the cell counts whole, so every octave still wraps at the edges; the seed
    // offset gives each its own lattice.
    sum += amplitude * TileableNoise(seed + 101u * static_cast<uint32_t>(i), u, v, cells_x << i,
                                     cells_y << i);
    norm += amplitude;
    amplitude *= 0.5;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875, and dividing by that restores the range of a
  // single octave. At least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

}  // namespace tools
