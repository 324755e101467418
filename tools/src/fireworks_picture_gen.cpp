// Draws the fireworks picture: a ringed planet lit from the upper left, 40 x 37 pixels in palette
// entries 1..31 with 0 as transparent, everything outside the round outline left transparent.
// The planet is ray-cast (sphere plus a tilted ring plane, with the shadows each casts on the
// other) and supersampled, so the outline fades smoothly into the black sky.
//
// usage: fireworks_picture_gen <out.cpp> [--preview <dir>]

#include <algorithm>
#include <cmath>

#include "gen_common.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 37;
constexpr double kCenterX = 20.0;
constexpr double kCenterY = 18.5;
constexpr double kOutlineRadius = 18.5;  // nothing is drawn outside this circle

constexpr int kPlanetFirst = 1, kPlanetCount = 19;  // entries 1..19
constexpr int kRingFirst = 20, kRingCount = 12;     // entries 20..31

constexpr double kPlanetRadius = 10.5;
constexpr double kRingInner = 12.6;
constexpr double kRingOuter = 18.0;

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalize(Vec a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

// Image y grows downwards; the viewer looks along -z.
const Vec kLight = Normalize({-0.65, -0.45, 0.62});
// Ring plane normal (the planet's axis): seen from slightly above, tilted by about 20 degrees.
const Vec kAxis = Normalize({0.32, -0.88, 0.36});

tools::Rgb Mix(tools::Rgb a, tools::Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Colour ramp through three keys (dark, middle, light).
tools::Rgb Ramp3(tools::Rgb dark, tools::Rgb mid, tools::Rgb light, double t) {
  return t < 0.5 ? Mix(dark, mid, t * 2) : Mix(mid, light, t * 2 - 1);
}

// Ring brightness (0 = gap) by radius: a dim inner ring, the bright main ring, a dark division,
// and the outer ring, with fine ringlets.
double RingDensity(double r) {
  if (r < kRingInner || r > kRingOuter) return 0;
  double d;
  if (r < 13.6) {
    d = 0.35;
  } else if (r < 15.9) {
    d = 0.95 - 0.25 * (r - 13.6) / 2.3;
  } else if (r < 16.5) {
    return 0;
  } else {
    d = 0.7;
  }
  return d * (0.88 + 0.12 * std::sin(r * 9.0));
}

bool RingShadowsPoint(Vec p) {  // is the ray from p towards the light blocked by the ring?
  const double denom = Dot(kLight, kAxis);
  if (std::abs(denom) < 1e-9) return false;
  const double t = -Dot(p, kAxis) / denom;
  if (t <= 1e-6) return false;
  const Vec q = p + t * kLight;
  return RingDensity(std::sqrt(Dot(q, q))) > 0;
}

bool PlanetShadowsPoint(Vec p) {  // is the ray from p towards the light blocked by the planet?
  const double b = Dot(p, kLight);
  const double c = Dot(p, p) - kPlanetRadius * kPlanetRadius;
  return b < 0 && b * b - c > 0;
}

enum class Material { kNone, kPlanet, kRing };

struct Sample {
  Material material = Material::kNone;
  double brightness = 0;  // 0..1
};

Sample Shade(double x, double y) {
  Sample s;
  double planet_z = -1e9;
  const double rr = x * x + y * y;
  if (rr < kPlanetRadius * kPlanetRadius) planet_z = std::sqrt(kPlanetRadius * kPlanetRadius - rr);

  const double ring_z = -(kAxis.x * x + kAxis.y * y) / kAxis.z;
  const Vec ring_p{x, y, ring_z};
  const double ring_density = RingDensity(std::sqrt(Dot(ring_p, ring_p)));

  if (ring_density > 0 && ring_z > planet_z) {
    double light = 0.25 + 0.75 * ring_density;
    if (PlanetShadowsPoint(ring_p)) light *= 0.3;
    s.material = Material::kRing;
    s.brightness = light;
    return s;
  }
  if (planet_z > -1e8) {
    const Vec p{x, y, planet_z};
    const Vec n = (1.0 / kPlanetRadius) * p;
    // Cloud bands run along latitude, wavering a little with longitude.
    const double latitude = Dot(n, kAxis);
    const double longitude = std::atan2(n.x, n.z);
    const double waver = 0.04 * std::sin(longitude * 5.0 + latitude * 9.0);
    const double bands = 0.5 + 0.22 * std::sin((latitude + waver) * 17.0) +
                         0.12 * std::sin((latitude - waver) * 41.0 + 1.3);
    const double diffuse = std::max(0.0, Dot(n, kLight));
    const double limb = 0.55 + 0.45 * n.z;
    double light = 0.06 + 0.94 * std::pow(diffuse, 0.8) * limb;
    if (RingShadowsPoint(p)) light *= 0.35;
    s.material = Material::kPlanet;
    s.brightness = std::clamp(light * (0.45 + 0.75 * bands), 0.0, 1.0);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool("fireworks_picture_gen", [&] {
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--preview")) {
      throw std::runtime_error("usage: fireworks_picture_gen <out.cpp> [--preview <dir>]");
    }
    tools::Palette palette{};
    for (int i = 0; i < kPlanetCount; ++i) {
      const double t = static_cast<double>(i) / (kPlanetCount - 1);
      const tools::Rgb c = Ramp3({28, 10, 4}, {196, 110, 44}, {255, 238, 190}, t);
      palette[kPlanetFirst + i] = {tools::ToByte(c.r), tools::ToByte(c.g), tools::ToByte(c.b)};
    }
    for (int i = 0; i < kRingCount; ++i) {
      const double t = static_cast<double>(i) / (kRingCount - 1);
      const tools::Rgb c = Ramp3({22, 24, 36}, {120, 132, 150}, {236, 236, 228}, t);
      palette[kRingFirst + i] = {tools::ToByte(c.r), tools::ToByte(c.g), tools::ToByte(c.b)};
    }

    constexpr int kSub = 4;
    std::vector<uint8_t> pixels(kWidth * kHeight, 0);
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        const double cx = px + 0.5 - kCenterX, cy = py + 0.5 - kCenterY;
        if (cx * cx + cy * cy > kOutlineRadius * kOutlineRadius) continue;
        double sum[3] = {0, 0, 0};
        int count[3] = {0, 0, 0};
        for (int sy = 0; sy < kSub; ++sy) {
          for (int sx = 0; sx < kSub; ++sx) {
            const Sample s = Shade(px + (sx + 0.5) / kSub - kCenterX,
                                   py + (sy + 0.5) / kSub - kCenterY);
            sum[static_cast<int>(s.material)] += s.brightness;
            ++count[static_cast<int>(s.material)];
          }
        }
        const int covered = count[1] + count[2];
        if (covered * 4 < kSub * kSub) continue;  // mostly sky: transparent
        // The majority material decides the ramp; partial coverage darkens towards the sky.
        const bool ring = count[2] > count[1];
        const double brightness = (sum[1] + sum[2]) / (kSub * kSub);
        const int first = ring ? kRingFirst : kPlanetFirst;
        const int n = ring ? kRingCount : kPlanetCount;
        pixels[py * kWidth + px] =
            static_cast<uint8_t>(first + std::clamp(static_cast<int>(std::lround(brightness * (n - 1))), 0, n - 1));
      }
    }

    std::vector<uint8_t> record;
    tools::PutU16(record, 0);
    tools::PutU16(record, kWidth);
    tools::PutU16(record, kHeight);
    record.insert(record.end(), pixels.begin(), pixels.end());
    for (const auto& c : palette) record.insert(record.end(), c.begin(), c.end());

    std::ostringstream out;
    out << "// Generated by tools/src/fireworks_picture_gen.cpp; do not edit.\n"
        << "#include \"programs/fireworks/picture_data.h\"\n\nnamespace fireworks::data {\n\n";
    tools::AppendByteArray(out, "kPictureRecord", "6 + 1480 + 768", record);
    out << "\n}  // namespace fireworks::data\n";
    tools::WriteFileAtomically(argv[1], out.str());

    if (argc == 4) {
      std::filesystem::create_directories(argv[3]);
      tools::WritePreviewPng(std::filesystem::path(argv[3]) / "fireworks_picture.png", kWidth,
                             kHeight, pixels, palette, 8);
    }
  });
}
