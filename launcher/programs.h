// The programs the launcher offers, as the build collected them, and how a name finds one.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/run.h"

namespace launcher {

// In the order of their names.
std::span<const pc::ProgramInfo* const> Programs();

// The program of that name, or null.
const pc::ProgramInfo* Find(std::string_view name);
// The name nearest to `name` by edits (a letter added, dropped or changed); for "did you mean".
std::string ClosestName(std::string_view name);

}  // namespace launcher
