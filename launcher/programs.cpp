/*
 * Looks programs up by name in the list from Programs(): Find wants an exact, case-sensitive
 * match, while ClosestName scores the entries with Distance and keeps the lowest.
 */
#include "launcher/programs.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace launcher {
namespace {

// Levenshtein distance, letters compared without case.
size_t Distance(std::string_view a, std::string_view b) {
  // One row serves the whole table: after pass i, row[j] is the distance from a's first i letters
  // to b's first j.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const pc::ProgramInfo* Find(std::string_view name) {
  for (const pc::ProgramInfo* p : Programs())
    if (name == p->name) return p;
  return nullptr;
}

std::string ClosestName(std::string_view name) {
  std::string best;
  size_t best_distance = SIZE_MAX;
  for (const pc::ProgramInfo* p : Programs()) {
    // A name typed in part ("wire", "star") is nearest to the first it begins.
    const std::string_view candidate = p->name;
    // The prefix test respects case, unlike Distance. An empty name would begin every candidate,
    // so it is measured instead and the shortest name wins.
    const size_t d = candidate.starts_with(name) && !name.empty() ? 0 : Distance(name, candidate);
    // Strictly less, so a tie keeps the earlier program.
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return best;
}

}  // namespace launcher
