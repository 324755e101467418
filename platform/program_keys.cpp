/*
 * Keeps one process-wide listener, empty at first, which one function swaps and the other calls
 * synchronously.
 */
#include "platform/program_keys.h"

#include <utility>

namespace pc {
namespace {
ProgramKeysListener& Listener() {
  static ProgramKeysListener listener;
  return listener;
}
}  // namespace

void ShowProgramKeys(const std::string& title_key, const std::string& keys) {
  // Calling an empty std::function would throw std::bad_function_call.
  if (Listener()) Listener()(title_key, keys);
}

ProgramKeysListener ListenForProgramKeys(ProgramKeysListener listener) {
  return std::exchange(Listener(), std::move(listener));
}

}  // namespace pc
