// The language run time the programs were written against: rounding, the pseudo-random
// generator, text output and leaving the program.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// The programs' real type.
using Real = double;

// Nearest integer, halves to the even neighbour (the FPU's default mode). A value outside the
// 32-bit range ends the program with run-time error 207, as the original run time did.
int32_t Round(long double x);
// Toward zero; same range rule.
int32_t Trunc(long double x);
// x - Trunc(x), keeping the sign of x.
template <typename T>
T Frac(T x) {
  return x - std::trunc(x);
}

// Random(n): 0..n-1 (0 for n = 0). RandomReal: [0, 1). The generator starts from a fixed state,
// so a program that never calls Randomize repeats its sequence on every run.
uint16_t Random(uint16_t n);
double RandomReal();
void Randomize();  // seeds from the time of day (INT 21h AH = 2Ch)
uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// Text in code page 437 to the screen and to standard output (as UTF-8).
void Write(std::string_view cp437);
void WriteLn(std::string_view cp437 = {});

// Number to text: an integer in decimal without padding; a real in fixed point with `decimals`
// places, right-aligned in `width` characters (wider when it needs more).
std::string Str(int32_t value);
std::string Str(long double value, int width, int decimals);

// The console: a key waiting (left in the buffer, INT 16h AH = 01h); a pause (INT 15h AH = 86h).
bool KeyPressed();
void Delay(uint16_t milliseconds);

[[noreturn]] void Halt(int code = 0);
[[noreturn]] void RunError(int code);

}  // namespace rt
