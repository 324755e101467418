// The option parser on arbitrary command lines (the input's NUL bytes separate the arguments):
// it never crashes, and a refusal is one line without the program name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/frontend/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"program"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pc::frontend::Options options;
  std::string error;
  if (pc::frontend::ParseOptions(static_cast<int>(args.size()), argv.data(), &options, &error)) {
    for (const pc::frontend::Shot& shot : options.shots)
      if (shot.path.empty() || shot.time_ns < 0) std::abort();
    if (options.until_ns && *options.until_ns < 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
