// Fireworks: 500 particles burst from the centre on two pages in two banks, now and then one of
// them a small round picture that grows as it flies out. Two frames per BIOS tick.
#pragma once

#include <array>
#include <cstdint>

namespace fireworks {

constexpr int kParticles = 500;

#pragma pack(push, 1)
struct Particle {
  uint16_t Angle;
  uint16_t Distance;
  uint16_t Velocity;
  uint8_t Kind;  // 0..5 a dot (colour band Kind mod 3; 3..5 grow), 6 the picture
};
#pragma pack(pop)
static_assert(sizeof(Particle) == 7);

// Indexed 1..500, as the loops count; element 0 is unused.
extern std::array<Particle, kParticles + 1> Particles;
extern std::array<int16_t, kParticles + 1> DirCos;
extern std::array<int16_t, kParticles + 1> DirSin;
extern bool PictureActive;
extern uint32_t StartTicks;
extern uint32_t FramesDrawn;

void InitParticle(int j);
void SetUp();
// Draws the hidden page, waits for the frame's time, flips and moves the particles.
void Frame();
void Main();

// Screen position of a particle, as 16-bit unsigned numbers (a negative result is large).
void ScreenPosition(const Particle& p, uint16_t* sx, uint16_t* sy);
// The picture of a particle at (sx, sy) on page `page` (1 or 2).
void DrawPicture(uint16_t sx, uint16_t sy, uint16_t distance, int page);
// Distance gained in one frame.
uint16_t Step(uint16_t velocity, uint16_t distance);

}  // namespace fireworks
