// The script parser on arbitrary bytes: it never crashes, sorts what it takes, and a refusal is
// one printable line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::frontend::ScriptEvent> events;
  std::string error;
  if (pc::frontend::ParseScript(text, &events, &error)) {
    for (size_t i = 1; i < events.size(); ++i)
      if (events[i].time_ns < events[i - 1].time_ns) std::abort();
  } else {
    if (error.empty()) std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  return 0;
}
