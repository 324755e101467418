#include "programs/starfield/starfield.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/program_keys.h"

namespace starfield {
namespace {
// The FPU's working precision; results are rounded where they are stored.
using Ext = long double;

constexpr Vector3 kStartPosition{0, 0, 0};
// x is not 0: Right = (Direction.y, -Direction.x, 0) would be the zero vector.
constexpr Vector3 kStartDirection{0.00001f, 0, 1.00001f};
constexpr uint8_t kStartSubSteps = 20;
constexpr pc::FarPtr kScreen{0x0000, 0xA000};

Vector3 Scaled(Vector3 v, Real k) {
  return {static_cast<float>(Ext{v.x} * k), static_cast<float>(Ext{v.y} * k), static_cast<float>(Ext{v.z} * k)};
}

// Position := Position + Direction * k, component by component.
void MovePosition(Ext k) {
  Position.x = static_cast<float>(Position.x + Direction.x * k);
  Position.y = static_cast<float>(Position.y + Direction.y * k);
  Position.z = static_cast<float>(Position.z + Direction.z * k);
}

// Light b (not negative) added to the colour c, held at 255.
uint8_t WithLight(uint8_t c, Real b) { return b > 255 ? 255 : static_cast<uint8_t>(std::min(c + rt::Round(b), 255)); }

}  // namespace

Vector3 Position = kStartPosition;
Vector3 Direction = kStartDirection;
Real EyeDistance = 25;
Real ViewWidth = 25;
Real Speed = 15;
uint8_t SubSteps = kStartSubSteps;
Vector3 Right, Up, Corner, Eye;
std::array<Star, kStars + 1> Stars;
std::array<ProjectedStar, kMaxProjected + 1> Projected;
int ProjectedCount = 0;
uint16_t FrameCount = 0;
uint16_t MaxFrames = 0;
bool QuitRequested = false;
uint8_t SubStep = 0;
FastPaths Fast;

void ResetState() {
  Position = kStartPosition;
  Direction = kStartDirection;
  SubSteps = kStartSubSteps;
  ProjectedCount = 0;
  FrameCount = 0;
  MaxFrames = 0;
  QuitRequested = false;
  SubStep = 0;
}

void SetupScene() {
  rt::Randomize();
  FrameCount = 0;
  MaxFrames = xms::XmsLargestFree() / 64;  // a frame counted as 64 KiB
  if (!xms::XmsAllocate(xms::XmsLargestFree())) {
    rt::WriteLn("XMS ?");
    rt::Halt(0);
  }
  vga::SetVideoMode(19);
  for (int i = 1; i < kStars; i += 2) {
    Star& s = Stars[i];
    s.x = static_cast<int16_t>(rt::Random(1000) - 500);
    s.y = static_cast<int16_t>(rt::Random(1000) - 500);
    s.z = static_cast<int16_t>(rt::Random(2000));
    // Every star has a twin one period on, so the field repeats every 2000 units.
    Stars[i + 1] = Star{s.x, s.y, static_cast<int16_t>(s.z + 2000)};
  }
  for (int i = 1; i <= 255; ++i) {
    const Ext angle = Ext(i) / 255 * std::numbers::pi_v<Ext> / 2;
    vga::SetPaletteEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 4),
                         static_cast<uint8_t>(rt::Round(63 * std::sin(angle))));
  }
  QuitRequested = false;
}

void SetupCamera() {
  Right = Vector3{Direction.y, -Direction.x, 0};
  vectors::VecCross(Right, Direction, Up);
  vectors::VecNormalize(Right);
  Right = Scaled(Right, ViewWidth);
  vectors::VecNormalize(Up);
  Up = Scaled(Up, ViewWidth * 3 / 4);
}

void PlaceViewWindow() {
  Corner = Vector3{static_cast<float>(Position.x - Ext{0.5} * Right.x - Ext{0.5} * Up.x),
                   static_cast<float>(Position.y - Ext{0.5} * Right.y - Ext{0.5} * Up.y),
                   static_cast<float>(Position.z - Ext{0.5} * Right.z - Ext{0.5} * Up.z)};
  vectors::VecNormalize(Direction);
  Eye = Vector3{static_cast<float>(Position.x - EyeDistance * Direction.x),
                static_cast<float>(Position.y - EyeDistance * Direction.y),
                static_cast<float>(Position.z - EyeDistance * Direction.z)};
}

Real Det(const Column& a, const Column& b, const Column& c) {
  return static_cast<Real>(Ext{a.x} * (Ext{b.y} * c.z - Ext{b.z} * c.y) - Ext{b.x} * (Ext{a.y} * c.z - Ext{a.z} * c.y) +
                           Ext{c.x} * (Ext{a.y} * b.z - Ext{a.z} * b.y));
}

bool IsAhead(Vector3 d) { return vectors::SameDirection(d, Direction); }

void ProjectStars() {
  if (Fast.project_stars) return Fast.project_stars();  // a faster equivalent may stand in (fast.cpp)
  ProjectedCount = 0;
  // Eye + t * d = Corner + u * Right + v * Up, that is t * d - u * Right - v * Up = Corner - Eye.
  const Column minus_right{-Real{Right.x}, -Real{Right.y}, -Real{Right.z}};
  const Column minus_up{-Real{Up.x}, -Real{Up.y}, -Real{Up.z}};
  const Column rhs{Real{Corner.x} - Eye.x, Real{Corner.y} - Eye.y, Real{Corner.z} - Eye.z};
  for (int i = 1; i <= kStars; ++i) {
    const Star& star = Stars[i];
    if (!(star.z > Position.z && star.z - 1000 < Position.z)) continue;
    const Column d{star.x - Real{Eye.x}, star.y - Real{Eye.y}, star.z - Real{Eye.z}};
    // Cramer's rule.
    const Real det = Det(d, minus_right, minus_up);
    if (det == 0 || d.x == 0) continue;  // no solution, or no depth from the x components
    const Real u = Det(d, rhs, minus_up) / det;
    const Real v = Det(d, minus_right, rhs) / det;
    const Real t = (Corner.x + u * Right.x + v * Up.x - Eye.x) / d.x;
    if (u < 0 || u > 1 || v < 0 || v > 1) continue;
    if (!IsAhead(Vector3{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)})) continue;
    if (!(t > EyeDistance / 1000 / 2 && t < 10)) continue;
    if (ProjectedCount == kMaxProjected) continue;
    Projected[++ProjectedCount] = {static_cast<float>(u * 319), static_cast<float>(v * 199), static_cast<float>(EyeDistance / t)};
  }
}

void DrawProjected() {
  if (Fast.draw_projected) return Fast.draw_projected();  // a faster equivalent may stand in (fast.cpp)
  for (int k = 1; k <= ProjectedCount; ++k) {
    const ProjectedStar& p = Projected[k];
    DrawStar(p.x, p.y, static_cast<Real>(1000 / (Ext{0.001} + p.depth)), p.depth);
  }
}

void DrawStar(Real x, Real y, Real s, Real depth) {
  if (s < 2) {
    // A distant star: one pixel.
    const uint8_t c = vga::GetPixel(static_cast<uint16_t>(rt::Round(x)), static_cast<uint16_t>(rt::Round(y)));
    Real b = static_cast<Real>((255 - rt::Round(depth * 300 / 1000)) * SubStep) / SubSteps;
    if (b < 0) b = 0;
    if (b < 5 && SubStep == SubSteps) b = 25;  // every star shows at least faintly in the end
    vga::PutPixel(static_cast<uint16_t>(rt::Round(x)), static_cast<uint16_t>(rt::Round(y)), WithLight(c, b));
    return;
  }
  // A near star: a disc of diameter s, bright only within about 0.27 s of its centre.
  for (int32_t j = rt::Round(y - s / 2); j <= rt::Round(y + s / 2); ++j) {
    for (int32_t i = rt::Round(x - s / 2); i <= rt::Round(x + s / 2); ++i) {
      if (i < 0 || i > 319 || j < 0 || j > 199) continue;
      const uint8_t c = vga::GetPixel(static_cast<uint16_t>(i), static_cast<uint16_t>(j));
      const Real dist = std::sqrt((x - i) * (x - i) + (y - j) * (y - j) + 0.001);
      Real b = (80 * s / dist - 300) * SubStep / SubSteps;
      if (b < 0) b = 0;
      vga::PutPixel(static_cast<uint16_t>(i), static_cast<uint16_t>(j), WithLight(c, b));
    }
  }
}

void EndFrame() {
  if (keys::KeyPressed()) {
    uint8_t scan = 0;
    const uint8_t key = keys::ReadKey(scan);
    if (key == '+') {
      ++SubSteps;  // 255 + 1 gives 0: no exposures at all
    } else if (key == '-' && SubSteps > 1) {
      --SubSteps;
    } else {
      QuitRequested = true;
    }
  }
  MovePosition(-(Ext{2} * Speed));
  vectors::VecNormalize(Direction);
}

void RecordFrame() {
  vga::ClearScreen();
  for (int step = 1; step <= SubSteps; ++step) {
    SubStep = static_cast<uint8_t>(step);
    PlaceViewWindow();
    ProjectStars();
    DrawProjected();
    MovePosition(Ext{3} * Speed / SubSteps);
  }
  EndFrame();
  xms::MemoryToXms(kFrameBytes, kScreen, uint32_t{FrameCount} * kFrameBytes);
  ++FrameCount;
  // The flight was paced only by how fast the machine rendered it: one vertical refresh per
  // frame stands in, so the recording can be watched and steered.
  vga::WaitRetrace();
}

bool RecordingGoesOn() { return !QuitRequested && FrameCount < MaxFrames && 2000 - Speed >= Position.z; }

void Record() {
  do {
    RecordFrame();
  } while (RecordingGoesOn());
}

void Replay() {
  do {
    for (uint16_t f = 0; f < FrameCount; ++f) {
      xms::XmsToMemory(kFrameBytes, uint32_t{f} * kFrameBytes, kScreen);
      keys::Delay(30);
    }
  } while (!keys::KeyPressed());
}

void Main() {
  SetupScene();
  SetupCamera();
  Record();
  pc::ShowProgramKeys("any key ends after the pass", "in the replay any key ends after the pass");
  Replay();
  uint8_t scan = 0;
  keys::ReadKey(scan);
  vga::SetTextMode();
  xms::XmsFree();
}

}  // namespace starfield
