// A machine for the benchmarks: what the program prints goes nowhere.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace bench {

inline pc::MachineConfig Quiet() {
  pc::MachineConfig c;
  c.text_out = [](std::string_view) {};
  return c;
}

}  // namespace bench
