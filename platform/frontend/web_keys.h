// The browser's names of keys (KeyboardEvent.code, the key's place on a US keyboard) in the
// terms of the key map. Pure, so it is tested natively.
#pragma once

#include <string_view>

namespace pc::frontend {

// A HostKey, or -1 for a key the PC keyboard does not have (or one that types nothing alone).
int HostKeyOfDomCode(std::string_view code);

}  // namespace pc::frontend
