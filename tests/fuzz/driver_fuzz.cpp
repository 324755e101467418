// The driver-file decoder on arbitrary bytes: it never crashes, and what it takes encodes to a
// file that decodes to the same driver, within the limits the library draws in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/bgi/driver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bgi::Driver driver;
  if (!bgi::DecodeDriver(std::string_view(reinterpret_cast<const char*>(data), size), &driver)) return 0;
  if (driver.modes.empty()) std::abort();
  for (const bgi::DriverMode& m : driver.modes) {
    if (m.width > bgi::kMaxSide || m.height > bgi::kMaxSide || m.pages > bgi::kMaxPages) std::abort();
    if (uint32_t{m.page_bytes} * m.pages > 0x10000) std::abort();
  }
  bgi::Driver again;
  if (!bgi::DecodeDriver(bgi::EncodeDriver(driver), &again) || !(again == driver)) std::abort();
  return 0;
}
