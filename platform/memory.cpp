/*
 * Allocates a zeroed 1 MiB array and bulk-loads it past Write's ROM guard, cutting off overrun.
 */
#include "platform/memory.h"

#include <algorithm>

namespace pc {

Memory::Memory() : ram_(0x100000, 0) {}

void Memory::WriteRom(uint32_t linear, const uint8_t* data, uint32_t size) {
  linear &= 0xFFFFF;
  size = std::min<uint32_t>(size, 0x100000 - linear);
  std::copy(data, data + size, ram_.begin() + linear);
}

}  // namespace pc
