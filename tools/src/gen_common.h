// Shared helpers for the build-time asset generators: writing generated C++ arrays, PNG previews,
// deterministic noise. Everything here is host-side only.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Writes `text` to `path` through a temporary file and a rename, so an interrupted run never
// leaves a half-written source behind for the build to pick up.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// Appends "const std::array<uint8_t, size_expr> name = {...};" to `out`.
void AppendByteArray(std::ostringstream& out, std::string_view name, std::string_view size_expr,
                     std::span<const uint8_t> bytes);

// Little-endian 16-bit append.
inline void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFFu));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFFu));
}

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// 256-entry palette of 8-bit components.
using Palette = std::array<std::array<uint8_t, 3>, 256>;

inline uint8_t ToByte(double v) {
  const double c = std::round(v);
  return static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

// Writes an indexed image as an RGB PNG scaled up by `scale` (nearest neighbour), tiled
// tiles_x by tiles_y times, for people to look at.
void WritePreviewPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, const Palette& palette, int scale,
                     int tiles_x = 1, int tiles_y = 1);

// Small deterministic generator (splitmix64); the assets must not depend on the standard
// library's distribution implementations.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) {  // inclusive
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }

 private:
  uint64_t state_;
};

// Hash of a lattice point to [0, 1).
inline double LatticeValue(uint32_t seed, int x, int y) {
  uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) ^
               static_cast<uint32_t>(y) ^ (static_cast<uint64_t>(seed) << 17);
  Rng rng(h * 0x2545F4914F6CDD1Dull + seed);
  rng.Next();
  return rng.Unit();
}

// Value noise on the unit square with `cells_x` by `cells_y` lattice cells that wraps at the
// edges, so a texture built from it tiles seamlessly. u, v in [0, 1).
double TileableNoise(uint32_t seed, double u, double v, int cells_x, int cells_y);

// Sum of octaves of TileableNoise, result roughly in [0, 1].
double TileableFbm(uint32_t seed, double u, double v, int cells_x, int cells_y, int octaves);

// Runs `body`, turning any exception into one error line and exit code 1.
template <typename Body>
int RunTool(const char* tool_name, Body&& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: error: %s\n", tool_name, e.what());
    return 1;
  }
}

}  // namespace tools
