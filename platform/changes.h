#pragma once
// Finding what changed between two pictures: the scan-out marks it, the window draws and sends
// only that.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace pc {

// Calls run(c0, c1) for each stretch of pixels c0 .. c1 - 1 of a row where now differs from
// before, and copies the stretch into before; without before, the whole row is one stretch.
// Stretches are found 8 pixels at a time (32 where nothing changed), neighbouring chunks that
// differ making one: fine enough to skip what a particle did not touch, coarse enough to cost
// nothing where the whole picture moves. A stretch begins and ends at a pixel that differs, so a
// lone particle is one pixel to draw, not its chunk of 8. Returns whether anything differed.
template <class Run>
bool ForEachChange(const uint8_t* now, uint8_t* before, int n, Run&& run) {
  if (n <= 0) return false;
  if (before == nullptr) {
    run(0, n);
    return true;
  }
  constexpr int kChunk = 8;
  auto word = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  auto differs = [&](int c) {
    return c + kChunk <= n ? word(now + c) != word(before + c)
                           : std::memcmp(now + c, before + c, static_cast<size_t>(n - c)) != 0;
  };
  bool any = false;
  for (int c = 0; c < n;) {
    if (c + 4 * kChunk <= n &&
        ((word(now + c) ^ word(before + c)) | (word(now + c + 8) ^ word(before + c + 8)) |
         (word(now + c + 16) ^ word(before + c + 16)) | (word(now + c + 24) ^ word(before + c + 24))) == 0) {
      c += 4 * kChunk;
      continue;
    }
    if (!differs(c)) {
      c += kChunk;
      continue;
    }
    // Taken into before as found: most stretches are a chunk or two, not worth a library call.
    // Within a whole chunk the first and last bytes that differ are the lowest and highest of
    // the difference (little-endian), in a tail one they are looked for.
    auto first_in = [&](int at) {
      if (at + kChunk <= n) return at + std::countr_zero(word(now + at) ^ word(before + at)) / 8;
      while (now[at] == before[at]) ++at;
      return at;
    };
    auto end_in = [&](int at) {
      if (at + kChunk <= n) return at + kChunk - std::countl_zero(word(now + at) ^ word(before + at)) / 8;
      int end = n;
      while (now[end - 1] == before[end - 1]) --end;
      return end;
    };
    const int c0 = first_in(c);
    int c1 = c0;
    do {
      c1 = end_in(c);
      if (c + kChunk <= n) {
        const uint64_t w = word(now + c);
        std::memcpy(before + c, &w, sizeof w);
      } else {
        std::memcpy(before + c, now + c, static_cast<size_t>(n - c));
      }
      c = std::min(n, c + kChunk);
    } while (c < n && differs(c));
    run(c0, c1);
    any = true;
  }
  return any;
}

// Calls run(c0, c1) for each run of the groups of 8 pixels whose bits are set in `groups` (a
// row's `words` words of Frame::changed), and copies them into before, without comparing:
// everywhere else now and before are known to agree, and the scan-outs mark only groups that
// differ. Reading the picture before, long out of the cache by now, to confirm it would cost more
// than drawing a group again. Returns whether any group is marked.
template <class Run>
bool ForEachMarked(const uint64_t* groups, int words, const uint8_t* now, uint8_t* before, int n, Run&& run) {
  const int count = std::min(64 * words, (n + 7) / 8);
  // The first group at or after g whose bit is `set`, or count.
  auto next = [&](int g, bool set) {
    while (g < count) {
      const uint64_t bits = (set ? groups[g / 64] : ~groups[g / 64]) >> (g % 64);
      if (bits != 0) return std::min(count, g + std::countr_zero(bits));
      g = (g / 64 + 1) * 64;
    }
    return count;
  };
  bool any = false;
  for (int g0 = next(0, true); g0 < count;) {
    const int g1 = next(g0, false);
    const int c0 = 8 * g0, c1 = std::min(n, 8 * g1);
    std::memcpy(before + c0, now + c0, static_cast<size_t>(c1 - c0));
    run(c0, c1);
    any = true;
    g0 = next(g1, true);
  }
  return any;
}

}  // namespace pc
