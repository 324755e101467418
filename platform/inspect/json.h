// The snapshot as JSON (the format is described in the README): values as numbers, ports,
// interrupt numbers and functions as "0x.." strings, the same text for the same snapshot.
#pragma once

#include <string>

#include "platform/inspect/snapshot.h"

namespace pc::inspect {

std::string ToJson(const Snapshot& snapshot);

}  // namespace pc::inspect
