#include "platform/xms_driver.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/inspect/snapshot.h"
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

bool XmsDriver::InUse(uint16_t handle) const {
  return handle != 0 && handle <= kHandles && handles_[handle].used;
}

namespace detail {

void* AllocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
#if defined(__linux__)
  // Fresh pages of the system are zero; megabytes of them in large pages fault in a few steps.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  (void)madvise(p, bytes, MADV_HUGEPAGE);  // a hint only
#endif
  return p;
#else
  void* p = std::calloc(bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
#endif
}

void FreeZeroed(void* p, size_t bytes) {
  if (p == nullptr) return;
#if defined(__linux__)
  munmap(p, bytes);
#else
  std::free(p);
#endif
}

}  // namespace detail

const XmsDriver::Bytes* XmsDriver::Block(uint16_t handle) const {
  return InUse(handle) ? &handles_[handle].bytes : nullptr;
}

void XmsDriver::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimInterrupt(0x2F, this);
  if (installed_) bus.ClaimFarEntry(kEntry, this);
}

void XmsDriver::FarCall(FarPtr, Registers& r) {
  bus_->Changed();  // a move may write anywhere, the screen included
  Call(r);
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
    handles_[h].bytes = Bytes(size_t{kib} * 1024);  // zeros, none of them written
    r.ax = 1;
    r.dx = h;
    return;
  }
  Fail(r, xms::kNoFreeHandles);
}

void XmsDriver::Release(Registers& r) {
  if (!InUse(r.dx)) return Fail(r, xms::kInvalidHandle);
  handles_[r.dx] = Handle{};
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
    if (!InUse(handle)) return handle_error;
    span->block = &handles_[handle].bytes;
    span->at = offset;
    end = span->block->size();
  }
  if (span->at > end || (handle == 0 && span->at == end)) return offset_error;
  if (uint64_t{span->at} + length > end) return xms::kInvalidLength;
  return 0;
}

// Conventional memory as the CPU sees it: the window through the card, with its mode and
// banks; the rest plain memory (ROM ignores writes). Split where the window begins and ends.
template <typename WindowPart, typename MemoryByte>
void XmsDriver::ForRuns(uint32_t linear, uint32_t n, WindowPart window_part, MemoryByte memory_byte) {
  for (uint32_t done = 0; done < n;) {
    const uint32_t at = linear + done;
    if (at >= layout::kVideoWindow && at < layout::kVideoWindowEnd) {
      const uint32_t run = std::min(n - done, layout::kVideoWindowEnd - at);
      window_part(static_cast<uint16_t>(at - layout::kVideoWindow), done, run);
      done += run;
    } else {
      memory_byte(at, done);
      ++done;
    }
  }
}

void XmsDriver::ReadReal(uint32_t linear, uint8_t* data, uint32_t n) {
  ForRuns(
      linear, n, [&](uint16_t o, uint32_t i, uint32_t run) { vga_.video_memory().ReadBlock(o, data + i, run); },
      [&](uint32_t a, uint32_t i) { data[i] = memory_.Read(a); });
}

void XmsDriver::WriteReal(uint32_t linear, const uint8_t* data, uint32_t n) {
  ForRuns(
      linear, n, [&](uint16_t o, uint32_t i, uint32_t run) { vga_.video_memory().WriteBlock(o, data + i, run); },
      [&](uint32_t a, uint32_t i) {
        memory_.Write(a, data[i]);
        vga_.SystemMemoryWritten(a);
      });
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
  // Without the machine's polls: a whole frame is one quick call.
  if (from.block && to.block) {
    std::memmove(to.block->data() + to.at, from.block->data() + from.at, length);
  } else if (from.block) {
    WriteReal(to.at, from.block->data() + from.at, length);
  } else if (to.block) {
    ReadReal(from.at, to.block->data() + to.at, length);
  } else {
    std::vector<uint8_t> bytes(length);
    ReadReal(from.at, bytes.data(), length);
    WriteReal(to.at, bytes.data(), length);
  }
  r.ax = 1;
}

void XmsDriver::Describe(inspect::Snapshot& snapshot) const {
  inspect::XmsState& out = snapshot.xms;
  out.installed = installed_;
  out.total_kib = installed_ ? pool_kib_ : 0;
  out.free_kib = installed_ ? FreeKib() : 0;
  out.blocks.clear();
  for (uint16_t h = 1; h <= kHandles; ++h)
    if (InUse(h)) out.blocks.push_back({h, static_cast<uint32_t>(handles_[h].bytes.size() / 1024)});
}

}  // namespace pc
