// Draws the maze textures: a brick wall, its 5:1 reduction for distant walls, and a flagstone
// floor. Each is rendered as a height field (bevelled bricks or stones sunk in mortar, with noise
// for grain and chipped edges), lit from the upper left, then reduced to its palette range by
// k-means. All noise wraps at the image edges, so the textures tile seamlessly.
//
// usage: maze_texture_gen <out.cpp> [--preview <dir>]

#include <algorithm>
#include <cmath>
#include <numeric>

#include "gen_common.h"

namespace {

using tools::Rgb;

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  Rgb& at(int x, int y) { return rgb[static_cast<size_t>(y) * width + x]; }
};

struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  tools::Palette palette{};
};

int Wrap(int i, int n) { return ((i % n) + n) % n; }

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

Rgb Scale(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double ColourDistance(const Rgb& a, const Rgb& b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}
double Luminance(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Signed distance (positive inside) from a point at (dx, dy) from the nearest vertical and
// horizontal edge of a rectangle with corners rounded by `radius`.
double RoundedRectInside(double dx, double dy, double radius) {
  if (dx < radius && dy < radius) return radius - std::hypot(radius - dx, radius - dy);
  return std::min(dx, dy);
}

// Reduces `image` to `count` colours at palette entries first..first+count-1 (k-means from
// luminance quantiles, entries sorted dark to light). Entries first+count..last_entry copy the
// lightest colour so the whole range the program loads is defined.
Indexed Quantize(const Image& image, int first, int count, int last_entry) {
  const size_t n = image.rgb.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Luminance(image.rgb[a]) < Luminance(image.rgb[b]);
  });
  std::vector<Rgb> centres(count);
  for (int k = 0; k < count; ++k) {
    centres[k] = image.rgb[order[static_cast<size_t>((k + 0.5) / count * n)]];
  }
  std::vector<int> label(n, 0);
  for (int iteration = 0; iteration < 24; ++iteration) {
    std::vector<Rgb> sum(count);
    std::vector<int> members(count, 0);
    for (size_t i = 0; i < n; ++i) {
      int best = 0;
      double best_d = 1e300;
      for (int k = 0; k < count; ++k) {
        const double d = ColourDistance(image.rgb[i], centres[k]);
        if (d < best_d) best_d = d, best = k;
      }
      label[i] = best;
      sum[best].r += image.rgb[i].r, sum[best].g += image.rgb[i].g, sum[best].b += image.rgb[i].b;
      ++members[best];
    }
    for (int k = 0; k < count; ++k) {
      if (members[k] > 0) {
        centres[k] = Scale(sum[k], 1.0 / members[k]);
      } else {  // reseed an empty cluster at the worst-fitted pixel
        size_t worst = 0;
        double worst_d = -1;
        for (size_t i = 0; i < n; ++i) {
          const double d = ColourDistance(image.rgb[i], centres[label[i]]);
          if (d > worst_d) worst_d = d, worst = i;
        }
        centres[k] = image.rgb[worst];
        label[worst] = k;
      }
    }
  }
  std::stable_sort(centres.begin(), centres.end(),
                   [](const Rgb& a, const Rgb& b) { return Luminance(a) < Luminance(b); });

  Indexed out;
  out.width = image.width;
  out.height = image.height;
  for (int k = 0; k < count; ++k) {
    out.palette[first + k] = {tools::ToByte(centres[k].r), tools::ToByte(centres[k].g),
                              tools::ToByte(centres[k].b)};
  }
  for (int e = first + count; e <= last_entry; ++e) out.palette[e] = out.palette[first + count - 1];
  out.pixels.resize(n);
  for (size_t i = 0; i < n; ++i) {
    int best = first;
    double best_d = 1e300;
    for (int e = first; e < first + count; ++e) {
      const Rgb p{double(out.palette[e][0]), double(out.palette[e][1]), double(out.palette[e][2])};
      const double d = ColourDistance(image.rgb[i], p);
      if (d < best_d) best_d = d, best = e;
    }
    out.pixels[i] = static_cast<uint8_t>(best);
  }
  return out;
}

// Lights a height field from the upper left. `x_scale` converts a step along x to the units of a
// step along y (the wall texture is squeezed horizontally when drawn).
std::vector<double> Light(const std::vector<double>& height, int w, int h, double x_scale,
                          double relief) {
  const double lx = -0.55, ly = -0.6, lz = 0.58;
  const double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
  std::vector<double> light(height.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto H = [&](int xx, int yy) { return height[Wrap(yy, h) * w + Wrap(xx, w)]; };
      const double gx = (H(x + 1, y) - H(x - 1, y)) * 0.5 * x_scale * relief;
      const double gy = (H(x, y + 1) - H(x, y - 1)) * 0.5 * relief;
      const double nl = std::sqrt(gx * gx + gy * gy + 1);
      const double lambert = (-gx * lx - gy * ly + lz) / (nl * norm);
      light[y * w + x] = std::max(0.0, lambert / (lz / norm));  // 1 on flat ground
    }
  }
  return light;
}

// --- Wall -------------------------------------------------------------------------------------

constexpr int kWallSize = 100;
// The wall repeats 8 times across a face and 3 times up it, so on screen one texel is about 8/3
// times as tall as it is wide; the bricks are laid out in those proportions.
constexpr double kWallAspect = 8.0 / 3.0;

Image DrawWall() {
  constexpr int kCourses = 6;
  constexpr int kCourseTop[kCourses + 1] = {0, 17, 34, 50, 67, 84, 100};
  constexpr double kJointHalf = 1.25;  // in vertical texels
  constexpr double kBevel = 2.2;
  const int w = kWallSize, h = kWallSize;

  tools::Rng rng(0x5EEDB41Cu);
  struct Brick {
    Rgb colour;
    double burn;  // darkening towards one end
    double burn_side;
  };
  std::vector<Brick> bricks(kCourses);
  for (auto& b : bricks) {
    const double shade = rng.Range(0.82, 1.12);
    const double hue = rng.Range(-1, 1);
    b.colour = Scale({150 + 14 * hue, 68 - 4 * hue, 44 - 6 * hue}, shade);
    b.burn = rng.Range(0.0, 0.35);
    b.burn_side = rng.Unit();
  }

  std::vector<double> height(w * h);
  std::vector<Rgb> albedo(w * h);
  std::vector<double> occlusion(w * h, 1.0);
  for (int y = 0; y < h; ++y) {
    int course = 0;
    while (y >= kCourseTop[course + 1]) ++course;
    const double course_h = kCourseTop[course + 1] - kCourseTop[course];
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const double offset = (course % 2) ? w / 2.0 : 0.0;
      const double bx = std::fmod(x + 0.5 - offset + w, w);  // 0..100 along the brick
      const double by = y + 0.5 - kCourseTop[course];
      const double dx = std::min(bx, w - bx) / kWallAspect;
      const double dy = std::min(by, course_h - by);
      const double chip = (tools::TileableFbm(11, u, v, 12, 32, 3) - 0.5) * 2.2;
      const double inside = RoundedRectInside(dx, dy, 1.6) - kJointHalf + chip;
      const double grain = tools::TileableFbm(23, u, v, 24, 64, 3);
      const double mottle = tools::TileableFbm(37, u, v, 6, 16, 3);
      const double speck = tools::LatticeValue(41, x, y);
      const size_t i = static_cast<size_t>(y) * w + x;
      if (inside > 0) {
        const Brick& b = bricks[course];
        const double along = bx / w;
        const double burn = b.burn * SmoothStep(0.2, 1.0, b.burn_side > 0.5 ? along : 1 - along);
        Rgb c = Scale(b.colour, (1 - burn) * (0.8 + 0.4 * mottle));
        if (speck > 0.985) c = Scale(c, 0.6);        // dark grit
        else if (speck < 0.012) c = Mix(c, {190, 160, 130}, 0.5);  // pale inclusions
        albedo[i] = c;
        height[i] = SmoothStep(0, kBevel, inside) + 0.18 * grain + 0.05 * speck;
      } else {
        const double sand = tools::TileableFbm(53, u, v, 40, 100, 2);
        albedo[i] = Scale({150, 143, 130}, 0.75 + 0.35 * sand);
        height[i] = -0.25 + 0.15 * sand;
        occlusion[i] = 0.55 + 0.45 * SmoothStep(-2.5, 0, inside);
      }
    }
  }
  const std::vector<double> light = Light(height, w, h, kWallAspect, 1.1);
  Image img{w, h, std::vector<Rgb>(w * h)};
  for (size_t i = 0; i < img.rgb.size(); ++i) {
    img.rgb[i] = Scale(albedo[i], std::min(1.35, 0.22 + 0.78 * light[i]) * occlusion[i]);
  }
  return img;
}

// Area-average 5:1, then the nearest wall colour among entries 21..54.
Indexed ReduceWall(const Indexed& wall) {
  constexpr int kFactor = 5, kFirst = 21, kLast = 54;
  Indexed small;
  small.width = wall.width / kFactor;
  small.height = wall.height / kFactor;
  small.palette = wall.palette;
  small.pixels.resize(static_cast<size_t>(small.width) * small.height);
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      Rgb sum;
      for (int sy = 0; sy < kFactor; ++sy) {
        for (int sx = 0; sx < kFactor; ++sx) {
          const auto& c = wall.palette[wall.pixels[(y * kFactor + sy) * wall.width + x * kFactor + sx]];
          sum.r += c[0], sum.g += c[1], sum.b += c[2];
        }
      }
      const Rgb mean = Scale(sum, 1.0 / (kFactor * kFactor));
      int best = kFirst;
      double best_d = 1e300;
      for (int e = kFirst; e <= kLast; ++e) {
        const Rgb p{double(wall.palette[e][0]), double(wall.palette[e][1]),
                    double(wall.palette[e][2])};
        const double d = ColourDistance(mean, p);
        if (d < best_d) best_d = d, best = e;
      }
      small.pixels[y * small.width + x] = static_cast<uint8_t>(best);
    }
  }
  return small;
}

// --- Floor ------------------------------------------------------------------------------------

constexpr int kFloorWidth = 200, kFloorHeight = 97;

Image DrawFloor() {
  const int w = kFloorWidth, h = kFloorHeight;
  struct Row {
    int top, height;
    int start;                 // x where the first stone begins (rows wrap around)
    std::vector<int> widths;   // sums to the texture width
  };
  const Row rows[2] = {{0, 48, 0, {58, 44, 63, 35}}, {48, 49, 27, {47, 56, 40, 57}}};
  constexpr double kJointHalf = 1.4;
  constexpr double kBevel = 3.0;

  tools::Rng rng(0xF1A65700u);
  struct Stone {
    Rgb colour;
    double tilt_x, tilt_y;  // slightly uneven laying
    bool cracked;
    double crack_a, crack_b;  // crack line across the stone: v = a + b * u
  };
  std::vector<Stone> stones;
  for (int r = 0; r < 2; ++r) {
    for (size_t s = 0; s < rows[r].widths.size(); ++s) {
      Stone st;
      const double shade = rng.Range(0.8, 1.1);
      const double warmth = rng.Range(-1, 1);
      st.colour = Scale({128 + 12 * warmth, 124 + 4 * warmth, 116 - 10 * warmth}, shade);
      st.tilt_x = rng.Range(-0.25, 0.25);
      st.tilt_y = rng.Range(-0.25, 0.25);
      st.cracked = rng.Unit() < 0.3;
      st.crack_a = rng.Range(0.25, 0.75);
      st.crack_b = rng.Range(-0.5, 0.5);
      stones.push_back(st);
    }
  }

  std::vector<double> height(w * h);
  std::vector<Rgb> albedo(w * h);
  std::vector<double> occlusion(w * h, 1.0);
  for (int y = 0; y < h; ++y) {
    const int r = y < rows[1].top ? 0 : 1;
    const Row& row = rows[r];
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      double along = std::fmod(x + 0.5 - row.start + w, w);
      size_t s = 0;
      while (along >= row.widths[s]) along -= row.widths[s++];
      const double sw = row.widths[s];
      const double across = y + 0.5 - row.top;
      const Stone& st = stones[r * rows[0].widths.size() + s];
      const double dx = std::min(along, sw - along);
      const double dy = std::min(across, row.height - across);
      const double chip = (tools::TileableFbm(61, u, v, 20, 10, 3) - 0.5) * 3.0;
      const double inside = RoundedRectInside(dx, dy, 4.0) - kJointHalf + chip;
      const double grain = tools::TileableFbm(71, u, v, 40, 20, 3);
      const double mottle = tools::TileableFbm(83, u, v, 10, 5, 3);
      const double wear = tools::TileableFbm(97, u, v, 4, 2, 2);
      const double speck = tools::LatticeValue(101, x, y);
      const size_t i = static_cast<size_t>(y) * w + x;
      double crack = 0;
      if (st.cracked) {
        const double cu = along / sw, cv = across / row.height;
        const double wobble = (tools::TileableFbm(113, u, v, 40, 20, 2) - 0.5) * 0.14;
        const double dist = std::abs(cv - (st.crack_a + st.crack_b * (cu - 0.5)) - wobble) *
                            row.height;
        crack = (1 - SmoothStep(0.3, 1.1, dist)) * SmoothStep(1.0, 5.0, inside);
      }
      if (inside > 0) {
        Rgb c = Scale(st.colour, (0.82 + 0.3 * mottle) * (0.85 + 0.2 * wear));
        if (speck > 0.99) c = Scale(c, 0.65);
        else if (speck < 0.01) c = Scale(c, 1.2);
        albedo[i] = Mix(c, {48, 44, 40}, 0.65 * crack);
        height[i] = SmoothStep(0, kBevel, inside) + 0.25 * grain +
                    st.tilt_x * (along / sw - 0.5) + st.tilt_y * (across / row.height - 0.5) - 0.5 * crack;
      } else {
        const double dirt = tools::TileableFbm(127, u, v, 60, 30, 2);
        albedo[i] = Scale({70, 64, 56}, 0.7 + 0.45 * dirt);
        height[i] = -0.4 + 0.2 * dirt;
        occlusion[i] = 0.6 + 0.4 * SmoothStep(-3.0, 0, inside);
      }
    }
  }
  const std::vector<double> light = Light(height, w, h, 1.0, 1.0);
  Image img{w, h, std::vector<Rgb>(w * h)};
  for (size_t i = 0; i < img.rgb.size(); ++i) {
    img.rgb[i] = Scale(albedo[i], std::min(1.35, 0.25 + 0.75 * light[i]) * occlusion[i]);
  }
  return img;
}

std::vector<uint8_t> Record(const Indexed& image, bool with_palette) {
  std::vector<uint8_t> record;
  tools::PutU16(record, static_cast<unsigned>(image.width));
  tools::PutU16(record, static_cast<unsigned>(image.height));
  record.insert(record.end(), image.pixels.begin(), image.pixels.end());
  if (with_palette) {
    for (const auto& c : image.palette) record.insert(record.end(), c.begin(), c.end());
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool("maze_texture_gen", [&] {
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--preview")) {
      throw std::runtime_error("usage: maze_texture_gen <out.cpp> [--preview <dir>]");
    }
    const Indexed wall = Quantize(DrawWall(), 20, 39, 59);    // pixels 20..58
    const Indexed small_wall = ReduceWall(wall);              // pixels 21..54
    const Indexed floor = Quantize(DrawFloor(), 60, 38, 99);  // pixels 60..97

    std::ostringstream out;
    out << "// Generated by tools/src/maze_texture_gen.cpp; do not edit.\n"
        << "#include \"programs/maze/image_data.h\"\n\nnamespace maze::data {\n\n";
    tools::AppendByteArray(out, "kFloorImageRecord", "4 + 200 * 97 + 768", Record(floor, true));
    out << "\n";
    tools::AppendByteArray(out, "kWallImageRecord", "4 + 100 * 100 + 768", Record(wall, true));
    out << "\n";
    tools::AppendByteArray(out, "kSmallWallImageRecord", "4 + 20 * 20", Record(small_wall, false));
    out << "\n}  // namespace maze::data\n";
    tools::WriteFileAtomically(argv[1], out.str());

    if (argc == 4) {
      const std::filesystem::path dir = argv[3];
      std::filesystem::create_directories(dir);
      tools::WritePreviewPng(dir / "maze_wall.png", wall.width, wall.height, wall.pixels,
                             wall.palette, 3);
      tools::WritePreviewPng(dir / "maze_wall_tiled.png", wall.width, wall.height, wall.pixels,
                             wall.palette, 1, 4, 3);
      tools::WritePreviewPng(dir / "maze_small_wall.png", small_wall.width, small_wall.height,
                             small_wall.pixels, small_wall.palette, 8);
      tools::WritePreviewPng(dir / "maze_floor.png", floor.width, floor.height, floor.pixels,
                             floor.palette, 2);
      tools::WritePreviewPng(dir / "maze_floor_tiled.png", floor.width, floor.height,
                             floor.pixels, floor.palette, 1, 3, 4);
    }
  });
}
