#include "programs/morph/morph.h"

#include <cmath>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"

namespace morph {

using vectors::SameDirection;
using vectors::VecCross;
using vectors::VecDot;
using vectors::VecNormalize;

int16_t MaxX = 319, MaxY = 199;
bool Filled = true;
Vector3 Position{0.01f, -15.01f, 0.01f};
Vector3 Direction{-0.01f, 15.01f, -0.01f};
rt::Real EyeDistance = 10;
rt::Real ViewWidth = 3;
Vector3 LightPosition{-15, -20, 20};
Vector3 ObjectCentre{0, 0, 0};
rt::Real TurnYZ = 0.05, TurnXZ = 0.05, TurnXY = 0.05;
uint16_t MorphStep = 10;
bool MorphGrowing = true;

Vector3 Right, Up, Corner, Eye;

std::array<Vector3, kPoints> Points;
std::array<float, kPoints> PointLength;
std::array<std::array<uint8_t, 4>, kQuads> Quads;
std::array<vga::Point, kPoints> ScreenPoints;
std::array<float, kPoints> EyeDistances;
std::array<DrawQuad, kQuads> DrawList;
bool Quit = false;

namespace {
// The FPU's working precision; a vector component is rounded to single when it is stored.
using Ext = long double;

Vector3 Make(Ext x, Ext y, Ext z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
Vector3 Minus(Vector3 a, Vector3 b) { return Make(Ext{a.x} - b.x, Ext{a.y} - b.y, Ext{a.z} - b.z); }
Vector3 Times(Vector3 v, Ext s) { return Make(v.x * s, v.y * s, v.z * s); }
rt::Real Length(Vector3 v) { return static_cast<rt::Real>(std::sqrt(Ext{VecDot(v, v)})); }

// The same vectors in Real, for the projection's determinants.
struct RealV {
  Ext x, y, z;
};
RealV Towards(Vector3 to, Vector3 from) {
  return {static_cast<rt::Real>(Ext{to.x} - from.x), static_cast<rt::Real>(Ext{to.y} - from.y),
          static_cast<rt::Real>(Ext{to.z} - from.z)};
}
RealV AsReal(Vector3 v) { return {v.x, v.y, v.z}; }
// The determinant of the matrix with columns a, b, c.
rt::Real Det(RealV a, RealV b, RealV c) {
  return static_cast<rt::Real>(a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                               a.z * (b.x * c.y - b.y * c.x));
}

// Turns one plane of every point: first a := cos a + sin b (with the sign given), then b from
// the a just stored, so each turn shrinks the object a little (the morph restores it).
void Turn(rt::Real angle, float Vector3::*a, float Vector3::*b, int sign) {
  const Ext c = std::cos(Ext{angle}), s = std::sin(Ext{angle});
  for (Vector3& p : Points) {
    p.*a = static_cast<float>(c * (p.*a) + sign * s * (p.*b));
    p.*b = static_cast<float>(c * (p.*b) - sign * s * (p.*a));
  }
}

void MorphOneStep() {
  if (MorphGrowing) {
    if (MorphStep < 10) {
      ++MorphStep;
    } else {
      MorphGrowing = false;  // the step stays: this press changes nothing
    }
  } else if (MorphStep > 0) {
    --MorphStep;
  } else {
    MorphGrowing = true;
  }
  for (int n = 0; n < kPoints; ++n) {
    VecNormalize(Points[n]);
    const Ext length = MorphStep / 10.0L * PointLength[n] + (10 - MorphStep) / 10.0L * 1.4L;
    Points[n] = Times(Points[n], length);
  }
}
}  // namespace

void BuildObject() {
  vga::SetVideoMode(19);
  vga::ClearScreen();
  Quit = false;
  for (int ramp = 0; ramp < 4; ++ramp) {  // grey, red, green, blue
    for (uint8_t i = 0; i < 64; ++i) {
      vga::SetPaletteEntry(static_cast<uint8_t>(ramp * 64 + i), ramp == 0 || ramp == 1 ? i : 0,
                           ramp == 0 || ramp == 2 ? i : 0, ramp == 0 || ramp == 3 ? i : 0);
    }
  }
  MorphStep = 10;
  MorphGrowing = true;
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < 25; ++k) {
      const float a = (k % 5) / 2.0f - 1, b = (k / 5) / 2.0f - 1;
      const Vector3 faces[6] = {{a, b, 1}, {a, b, -1}, {1, b, a}, {-1, b, a}, {a, 1, b}, {a, -1, b}};
      Points[25 * f + k] = faces[f];
    }
  }
  for (int n = 0; n < kPoints; ++n) PointLength[n] = static_cast<float>(Length(Points[n]));
  for (int f = 0, q = 0; f < 6; ++f) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c, ++q) {
        const int p = 25 * f + 5 * r + c;
        Quads[q] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p + 1), static_cast<uint8_t>(p + 6),
                    static_cast<uint8_t>(p + 5)};
      }
    }
  }
}

void PlaceCamera() {
  Right = {Direction.y, -Direction.x, 0};
  VecCross(Right, Direction, Up);
  VecNormalize(Right);
  Right = Times(Right, ViewWidth);
  VecNormalize(Up);
  Up = Times(Up, ViewWidth * 3 / 4);
  if (Up.z > 0) Up = Times(Up, -1);  // the window's v runs down the screen
  Corner = Make(Position.x - 0.5L * Right.x - 0.5L * Up.x, Position.y - 0.5L * Right.y - 0.5L * Up.y,
                Position.z - 0.5L * Right.z - 0.5L * Up.z);
  VecNormalize(Direction);
  Eye = Make(Position.x - EyeDistance * Ext{Direction.x}, Position.y - EyeDistance * Ext{Direction.y},
             Position.z - EyeDistance * Ext{Direction.z});
}

void ProjectPoints() {
  const RealV right = AsReal(Right), up = AsReal(Up);
  for (int n = 0; n < kPoints; ++n) {
    // P + s d = Corner + u Right + v Up, solved by Cramer's rule.
    const RealV d = Towards(Eye, Points[n]), c = Towards(Corner, Points[n]);
    const rt::Real det = Det(d, right, up);
    const rt::Real u = static_cast<rt::Real>(-Det(d, c, up) / Ext{det});
    const rt::Real v = static_cast<rt::Real>(-Det(d, right, c) / Ext{det});
    // No range check: the polygon and line routines clip.
    ScreenPoints[n] = {static_cast<int16_t>(rt::Round(u * static_cast<Ext>(MaxX))), static_cast<int16_t>(rt::Round(v * static_cast<Ext>(MaxY)))};
    EyeDistances[n] = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  }
}

Vector3 QuadNormal(int q, Vector3 centre) {
  const Vector3& p0 = Points[Quads[q][0]];
  const Vector3& p1 = Points[Quads[q][1]];
  const Vector3& p2 = Points[Quads[q][2]];
  Vector3 n;
  VecCross(Minus(p0, p1), Minus(p2, p1), n);
  if (!SameDirection(Minus(centre, ObjectCentre), n)) n = Times(n, -1);  // away from the centre
  return n;
}

void DrawObject() {
  vga::ClearScreen();
  if (!Filled) {
    // Every quad, back faces too.
    for (const auto& quad : Quads) {
      for (int e = 0; e < 4; ++e) {
        const vga::Point a = ScreenPoints[quad[e]], b = ScreenPoints[quad[(e + 1) % 4]];
        vga::ClippedLine(a.x, a.y, b.x, b.y, 63);
      }
    }
    return;
  }
  for (int q = 0; q < kQuads; ++q) {
    Ext depth = 0;
    for (int i = 0; i < 4; ++i) {
      DrawList[q].Corners[i] = ScreenPoints[Quads[q][i]];
      depth += EyeDistances[Quads[q][i]];
    }
    DrawList[q].Depth = static_cast<float>(depth / 4);
  }
  for (int q = 0; q < kQuads; ++q) {
    const auto& quad = Quads[q];
    const Vector3 &p0 = Points[quad[0]], &p1 = Points[quad[1]], &p2 = Points[quad[2]], &p3 = Points[quad[3]];
    const Vector3 centre = Make((Ext{p0.x} + p1.x + p2.x + p3.x) / 4, (Ext{p0.y} + p1.y + p2.y + p3.y) / 4,
                                (Ext{p0.z} + p1.z + p2.z + p3.z) / 4);
    Vector3 normal = QuadNormal(q, centre);
    // A face whose outward normal points away from the viewer is not drawn.
    DrawList[q].Visible = !SameDirection(normal, Minus(centre, Position));
    Vector3 light = Minus(LightPosition, centre);
    const rt::Real diffuse =
        SameDirection(light, normal)
            ? static_cast<rt::Real>(VecDot(light, normal) / (Ext{Length(light)} * Length(normal)))
            : 0;
    VecNormalize(light);
    VecNormalize(normal);
    const Vector3 mirrored = Make(2 * Ext{normal.x} - light.x, 2 * Ext{normal.y} - light.y, 2 * Ext{normal.z} - light.z);
    const Vector3 to_viewer = Minus(Position, centre);
    const rt::Real specular =
        SameDirection(mirrored, to_viewer)
            ? static_cast<rt::Real>(VecDot(mirrored, to_viewer) / (Ext{Length(mirrored)} * Length(to_viewer)))
            : 0;
    // Ambient 0.4 of a constant 1.0: faces that see the light or the viewer squarely reach 63.
    const int32_t shade = rt::Round(63 * (0.4L * 1.0L + 0.6L * (Ext{specular} + diffuse)));
    DrawList[q].Shade = static_cast<uint8_t>(std::min(shade, 63));
  }
  // Nearest first, by exchanging every pair that is out of order.
  for (int i = 0; i < kQuads - 1; ++i) {
    for (int j = i + 1; j < kQuads; ++j) {
      if (DrawList[j].Depth < DrawList[i].Depth) std::swap(DrawList[i], DrawList[j]);
    }
  }
  for (int i = kQuads - 1; i >= 0; --i) {  // the farthest first: nearer faces paint over it
    if (DrawList[i].Visible) vga::FillClippedPolygon(4, DrawList[i].Corners.data(), DrawList[i].Shade);
  }
}

void HandleKey() {
  while (!keys::KeyPressed()) {
  }
  uint8_t scan = 0;
  const uint8_t c = keys::ReadKey(scan);
  if (c == 13 || c == 27) Quit = true;
  if (c == '+') Turn(TurnXZ, &Vector3::x, &Vector3::z, 1);
  if (c == '-') Turn(TurnXZ, &Vector3::x, &Vector3::z, -1);
  if (c == 'f') Filled = !Filled;
  if (c == 't') MorphOneStep();
  // The arrow keys come with character 0 and their scan code.
  if (scan == 0x50) Turn(TurnYZ, &Vector3::z, &Vector3::y, 1);
  if (scan == 0x48) Turn(TurnYZ, &Vector3::z, &Vector3::y, -1);
  if (scan == 0x4B) Turn(TurnXY, &Vector3::x, &Vector3::y, 1);
  if (scan == 0x4D) Turn(TurnXY, &Vector3::x, &Vector3::y, -1);
}

void Main() {
  BuildObject();
  do {
    PlaceCamera();
    ProjectPoints();
    DrawObject();
    HandleKey();
  } while (!Quit);
  vga::SetTextMode();
}

}  // namespace morph
