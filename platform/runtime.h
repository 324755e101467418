// The language run time the programs call: rounding, the pseudo-random generator, text
// output and leaving the program.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt {

// The programs' real type.
using Real = double;

[[noreturn]] void RunError(int code);

namespace detail {
// Switching the FPU's rounding mode costs more than everything else in a conversion, so none
// of these does: whole numbers come from the default mode (nearest, halves to even) and go to
// integers by way of a double, which holds every 32-bit integer exactly.
inline int32_t ToInt32(long double whole) { return static_cast<int32_t>(static_cast<double>(whole)); }
// Toward zero: the nearest whole number, one step back where it lies beyond x.
inline long double TruncL(long double x) {
  long double t = __builtin_rintl(x);
  if (x >= 0 ? t > x : t < x) t += x >= 0 ? -1 : 1;
  return t;
}
}  // namespace detail

// Nearest integer, halves to the even neighbour (the FPU's default mode). A value outside the
// 32-bit range ends the program with run-time error 207 (invalid floating-point operation).
// Inline, as the programs round in their inner loops; rint differs from nearbyint only in the
// inexact flag, which nothing reads.
inline int32_t Round(long double x) {
  const long double r = __builtin_rintl(x);
  if (!(r > -2147483649.0L && r < 2147483648.0L)) RunError(207);  // NaN too
  return detail::ToInt32(r);
}
// Toward zero; same range rule (x is in range exactly when its truncation is).
inline int32_t Trunc(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) RunError(207);
  return detail::ToInt32(detail::TruncL(x));
}
// Round and Trunc of a Real as the SSE unit converts it (its default rounding is the FPU's:
// nearest, halves to even), without the round trip through the FPU; out of the range where the
// conversion is plain, Round's and Trunc's own, with their run-time error.
inline int32_t RoundReal(Real v) {
#if defined(__SSE2__)
  if (std::fabs(v) < 0x1p30) return _mm_cvtsd_si32(_mm_set_sd(v));
#endif
  return Round(v);
}
inline int32_t TruncReal(Real v) { return std::fabs(v) < 0x1p30 ? static_cast<int32_t>(v) : Trunc(v); }
// x - Trunc(x), keeping the sign of x.
template <typename T>
T Frac(T x) {
  if constexpr (std::is_same_v<T, long double>) {
    return x - detail::TruncL(x);
  } else {
    return x - std::trunc(x);
  }
}

// Random(n): 0..n-1 (0 for n = 0). RandomReal: [0, 1). The generator starts from a fixed state,
// so a program that never calls Randomize repeats its sequence on every run.
uint16_t Random(uint16_t n);
double RandomReal();
void Randomize();  // seeds from the time of day (INT 21h AH = 2Ch)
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

}  // namespace rt
