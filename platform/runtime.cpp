#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace rt {
namespace {
uint32_t g_seed = 0;

// One step of a 32-bit linear congruential generator (full period modulo 2^32).
uint32_t Next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return g_seed;
}

}  // namespace

uint16_t Random(uint16_t n) {
  return static_cast<uint16_t>((uint64_t{Next()} * n) >> 32);
}

double RandomReal() { return Next() / 4294967296.0; }

void Randomize() {
  pc::Registers r{};
  r.ax = 0x2C00;
  pc::Interrupt(0x21, r);
  g_seed = (uint32_t{r.cx} << 16) | r.dx;
}

void SetRandSeed(uint32_t seed) { g_seed = seed; }

void Write(std::string_view cp437) { pc::Machine::Current().WriteText(cp437); }

void WriteLn(std::string_view cp437) {
  std::string line(cp437);
  line += "\r\n";
  Write(line);
}

std::string Str(int32_t value) { return std::to_string(value); }

std::string Str(long double value, int width, int decimals) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 18);
  // One formatting where the text fits the buffer (every number a program prints), a second
  // into a string of the right size where it does not (a huge value or width).
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*Lf", width, decimals, value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, "%*.*Lf", width, decimals, value);
  return text;
}

bool KeyPressed() {
  pc::Registers r{};
  r.ax = 0x0100;
  pc::Interrupt(0x16, r);
  return (r.flags & 0x40) == 0;  // ZF clear: a key is there
}

void Delay(uint16_t milliseconds) {
  const uint32_t us = uint32_t{milliseconds} * 1000u;
  pc::Registers r{};
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(us >> 16);
  r.dx = static_cast<uint16_t>(us & 0xFFFF);
  pc::Interrupt(0x15, r);
}

void Halt(int code) { pc::Exit(code); }

void RunError(int code) {
  std::fprintf(stderr, "Runtime error %d\n", code);
  pc::Exit(code);
}

}  // namespace rt
