#include "platform/xms_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/vga/vga.h"

namespace pc {
namespace {
constexpr uint32_t kConventionalEnd = 0x100000;  // handle 0 reaches the first MiB
constexpr uint8_t kRetf = 0xCB;

uint32_t ReadLong(const Memory& m, uint32_t linear) {
  return m.ReadW(linear) | (uint32_t{m.ReadW(linear + 2)} << 16);
}
}  // namespace

void XmsDriver::Configure(bool installed, uint16_t free_kib) {
  installed_ = installed;
  pool_kib_ = free_kib;
  handles_ = {};
  if (installed_) memory_.WriteRom(kEntry.Linear(), &kRetf, 1);
}

const std::vector<uint8_t>* XmsDriver::Block(uint16_t handle) const {
  if (handle == 0 || handle > kHandles || !handles_[handle].used) return nullptr;
  return &handles_[handle].bytes;
}

void XmsDriver::Multiplex(Registers& r) {
  if (!installed_) return;  // nobody on the multiplex chain answers
  if (r.ax == 0x4300) {
    r.ax = Word(Hi(r.ax), 0x80);
  } else if (r.ax == 0x4310) {
    r.es = kEntry.segment;
    r.bx = kEntry.offset;
  }
}

void XmsDriver::Fail(Registers& r, uint8_t error) {
  r.ax = 0;
  r.bx = Word(Hi(r.bx), error);
}

void XmsDriver::Call(Registers& r) {
  const uint8_t function = Hi(r.ax);
  if (refusals_[function]) {
    if (function == 0x08 || function == 0x09) r.dx = 0;
    return Fail(r, refusals_[function]);
  }
  switch (function) {
    case 0x08: QueryFree(r); break;
    case 0x09: Allocate(r); break;
    case 0x0A: Release(r); break;
    case 0x0B: Move(r); break;
    default: Fail(r, xms::kNotImplemented); break;
  }
}

uint32_t XmsDriver::FreeKib() const {
  uint32_t used = 0;
  for (const Handle& h : handles_) used += static_cast<uint32_t>(h.bytes.size() / 1024);
  return pool_kib_ - used;
}

void XmsDriver::QueryFree(Registers& r) {
  // One pool without fragments: the largest free block is all that is free.
  const uint32_t free_kib = FreeKib();
  r.ax = static_cast<uint16_t>(free_kib);
  r.dx = static_cast<uint16_t>(free_kib);
  if (free_kib == 0) r.bx = Word(Hi(r.bx), xms::kAllAllocated);
}

void XmsDriver::Allocate(Registers& r) {
  const uint16_t kib = r.dx;
  r.dx = 0;
  // A block of 0 KiB is a valid block, but it too needs a free block to come from.
  if (kib > FreeKib() || FreeKib() == 0) return Fail(r, xms::kAllAllocated);
  for (uint16_t h = 1; h <= kHandles; ++h) {
    if (handles_[h].used) continue;
    handles_[h].used = true;
    handles_[h].bytes.assign(size_t{kib} * 1024, 0);
    r.ax = 1;
    r.dx = h;
    return;
  }
  Fail(r, xms::kNoFreeHandles);
}

void XmsDriver::Release(Registers& r) {
  const uint16_t h = r.dx;
  if (h == 0 || h > kHandles || !handles_[h].used) return Fail(r, xms::kInvalidHandle);
  handles_[h] = Handle{};
  r.ax = 1;
}

uint8_t XmsDriver::Resolve(uint16_t handle, uint32_t offset, uint32_t length, uint8_t handle_error,
                           uint8_t offset_error, Span* span) {
  uint64_t end = kConventionalEnd;
  if (handle == 0) {
    // segment:offset without the 8086's wrap at 1 MiB: FFFF:0010 and up lie beyond it
    span->block = nullptr;
    span->at = ((offset >> 16) << 4) + (offset & 0xFFFF);
  } else {
    if (handle > kHandles || !handles_[handle].used) return handle_error;
    span->block = &handles_[handle].bytes;
    span->at = offset;
    end = span->block->size();
  }
  if (span->at > end || (handle == 0 && span->at == end)) return offset_error;
  if (uint64_t{span->at} + length > end) return xms::kInvalidLength;
  return 0;
}

uint8_t XmsDriver::ReadReal(uint32_t linear) {
  if (linear >= layout::kVideoWindow && linear < layout::kVideoWindowEnd)
    return vga_.ReadWindow(static_cast<uint16_t>(linear - layout::kVideoWindow));
  return memory_.Read(linear);
}

void XmsDriver::WriteReal(uint32_t linear, uint8_t v) {
  if (linear >= layout::kVideoWindow && linear < layout::kVideoWindowEnd) {
    vga_.WriteWindow(static_cast<uint16_t>(linear - layout::kVideoWindow), v);
  } else {
    memory_.Write(linear, v);
  }
}

void XmsDriver::Move(Registers& r) {
  const uint32_t record = FarPtr{r.si, r.ds}.Linear();
  const uint32_t length = ReadLong(memory_, record);
  if (length % 2 != 0) return Fail(r, xms::kInvalidLength);
  Span from{}, to{};
  if (const uint8_t e = Resolve(memory_.ReadW(record + 4), ReadLong(memory_, record + 6), length,
                                xms::kInvalidSourceHandle, xms::kInvalidSourceOffset, &from))
    return Fail(r, e);
  if (const uint8_t e = Resolve(memory_.ReadW(record + 10), ReadLong(memory_, record + 12), length,
                                xms::kInvalidDestHandle, xms::kInvalidDestOffset, &to))
    return Fail(r, e);
  // Conventional memory is copied as the CPU would, the window through the card, but without
  // the machine's polls: a whole frame is one quick call.
  // A frame between a block and the chained window is one copy too.
  auto in_window = [](uint32_t at, uint32_t n) {
    return at >= layout::kVideoWindow && at + n <= layout::kVideoWindowEnd;
  };
  uint8_t* const write_bank = vga_.ChainedWriteBank();
  const uint8_t* const read_bank = vga_.ChainedReadBank();
  if (from.block && to.block) {
    std::memmove(to.block->data() + to.at, from.block->data() + from.at, length);
  } else if (from.block && write_bank && in_window(to.at, length)) {
    std::memcpy(write_bank + (to.at - layout::kVideoWindow), from.block->data() + from.at, length);
  } else if (to.block && read_bank && in_window(from.at, length)) {
    std::memcpy(to.block->data() + to.at, read_bank + (from.at - layout::kVideoWindow), length);
  } else if (from.block) {
    const uint8_t* p = from.block->data() + from.at;
    for (uint32_t i = 0; i < length; ++i) WriteReal(to.at + i, p[i]);
  } else if (to.block) {
    uint8_t* p = to.block->data() + to.at;
    for (uint32_t i = 0; i < length; ++i) p[i] = ReadReal(from.at + i);
  } else {
    for (uint32_t i = 0; i < length; ++i) WriteReal(to.at + i, ReadReal(from.at + i));
  }
  r.ax = 1;
}

}  // namespace pc
