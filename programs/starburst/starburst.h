// Star burst: 500 particles fly out from the centre on two pages in two banks.
#pragma once

#include <array>
#include <cstdint>

namespace starburst {

constexpr int kParticles = 500;

#pragma pack(push, 1)
struct Particle {
  uint16_t Angle;
  uint16_t Distance;
  uint16_t Velocity;
  uint8_t Kind;
};
#pragma pack(pop)
static_assert(sizeof(Particle) == 7);

// Indexed 1..500, as the loops count; element 0 is unused.
extern std::array<Particle, kParticles + 1> Particles;
extern std::array<int16_t, kParticles + 1> DirCos;
extern std::array<int16_t, kParticles + 1> DirSin;
extern std::array<std::array<uint16_t, kParticles + 1>, 3> ErasePos;       // [page 1..2][j]
extern std::array<std::array<uint16_t, kParticles + 1>, 3> EraseDistance;  // [page 1..2][j]

void InitParticle(int j);
void SetUp();
void Frame();
void Main();

// Screen position of a particle, as 16-bit unsigned numbers (a negative result is large).
void ScreenPosition(const Particle& p, uint16_t* sx, uint16_t* sy);

}  // namespace starburst
