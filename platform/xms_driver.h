// The XMS driver: extended memory above 1 MiB, reached only through the driver.
//   INT 2Fh  AX=4300h  installation check: AL=80h when installed
//            AX=4310h  the driver's entry point in ES:BX
// A far call to the entry point, function number in AH:
//   08h  query free memory: AX largest free block, DX all free memory, in KiB
//   09h  reserve a block of DX KiB: handle in DX
//   0Ah  release the block of handle DX
//   0Bh  move by the 16-byte record at DS:SI (below)
// Success: AX=1. Refusal: AX=0 and the error code in BL (80h and above).
//
// Move record: length (32 bits, even), source handle (16), source offset (32), destination
// handle (16), destination offset (32), little-endian without gaps. Handle 0 means a real-mode
// segment:offset (offset word first), read and written as the CPU would: the video window
// through the card, with its mode and banks.
//
// Extended memory is one pool of the configured size; a reserved block is zero-filled, so
// whatever a program reads before it writes is the same on every run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/pc.h"

namespace pc {

class Memory;
class Vga;

namespace xms {
enum Error : uint8_t {
  kNotImplemented = 0x80,
  kAllAllocated = 0xA0,
  kNoFreeHandles = 0xA1,
  kInvalidHandle = 0xA2,
  kInvalidSourceHandle = 0xA3,
  kInvalidSourceOffset = 0xA4,
  kInvalidDestHandle = 0xA5,
  kInvalidDestOffset = 0xA6,
  kInvalidLength = 0xA7,
};
}  // namespace xms

namespace detail {
// Bytes fresh from the system, all zero, and their return.
void* AllocateZeroed(size_t bytes);
void FreeZeroed(void* p, size_t bytes);
}  // namespace detail

// Storage that arrives zeroed from the system, its elements left as they come: a block of
// extended memory reads as zeros without a byte written, and only the pages a program writes
// are ever touched (in large pages where the system offers them).
template <typename T>
struct ZeroedPages {
  using value_type = T;
  ZeroedPages() = default;
  template <typename U>
  ZeroedPages(const ZeroedPages<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(detail::AllocateZeroed(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { detail::FreeZeroed(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;  // default-initialised: the zero stays
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedPages<U>&) const {
    return true;
  }
};

class XmsDriver : public Device {
 public:
  using Bytes = std::vector<uint8_t, ZeroedPages<uint8_t>>;

  // Where the driver's control function sits (a RETF in the BIOS ROM while installed).
  static constexpr FarPtr kEntry{0xFF40, 0xF000};
  static constexpr int kHandles = 32;

  XmsDriver(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

  // Installs the driver (or not) with `free_kib` KiB of extended memory.
  void Configure(bool installed, uint16_t free_kib);
  bool installed() const { return installed_; }

  // Device: INT 2Fh, and the entry point while installed.
  std::string_view name() const override { return "XMS driver"; }
  void Attach(Bus& bus) override;
  void Interrupt(uint8_t number, Registers& r) override { Multiplex(r); }
  void FarCall(FarPtr entry, Registers& r) override;
  // INT 2Fh's functions are words (4300h, 4310h); the control function's are in AH.
  uint16_t Function(uint8_t interrupt, const Registers& r) const override { return interrupt ? r.ax : Hi(r.ax); }
  void Describe(inspect::Snapshot& snapshot) const override;

  // Test aid: from now on every call of `function` is refused with `error` (0: served again).
  void Refuse(uint8_t function, uint8_t error) { refusals_[function] = error; }

  // Direct view of a reserved block, for tests; nullptr for a handle not in use.
  const Bytes* Block(uint16_t handle) const;

 private:
  void Multiplex(Registers& r);
  void Call(Registers& r);
  // One side of a move: a block's bytes from `at`, or conventional memory (nullptr) at a
  // linear address.
  struct Span {
    Bytes* block;
    uint32_t at;
  };
  struct Handle {
    bool used = false;
    Bytes bytes;
  };
  bool InUse(uint16_t handle) const;  // a block is reserved under it
  void Fail(Registers& r, uint8_t error);
  void QueryFree(Registers& r);
  void Allocate(Registers& r);
  void Release(Registers& r);
  void Move(Registers& r);
  // Checks one side of a move of `length` bytes; the error code, or 0 with *span set.
  uint8_t Resolve(uint16_t handle, uint32_t offset, uint32_t length, uint8_t handle_error,
                  uint8_t offset_error, Span* span);
  template <typename WindowPart, typename MemoryByte>
  void ForRuns(uint32_t linear, uint32_t n, WindowPart window_part, MemoryByte memory_byte);
  void ReadReal(uint32_t linear, uint8_t* data, uint32_t n);
  void WriteReal(uint32_t linear, const uint8_t* data, uint32_t n);
  uint32_t FreeKib() const;

  Memory& memory_;
  Vga& vga_;
  Bus* bus_ = nullptr;
  bool installed_ = false;
  uint32_t pool_kib_ = 0;
  std::array<Handle, kHandles + 1> handles_{};  // handles 1..kHandles; 0 is conventional memory
  std::array<uint8_t, 256> refusals_{};
};

}  // namespace pc
