// Extended memory: one block per run through the XMS driver, and copies between it and
// conventional or video memory. The caller decides where in the block each byte goes.
// Misuse ends the program with a German line; whatever the driver refuses is a false result.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace xms {

// The driver's move structure: 16 bytes, little-endian, without gaps. With a handle the
// offset is a byte offset into the block; with handle 0 it is a real-mode far pointer.
#pragma pack(push, 1)
struct XmsMoveRecord {
  std::array<uint8_t, 4> Length;
  uint16_t SourceHandle;
  std::array<uint8_t, 4> SourceOffset;
  uint16_t DestHandle;
  std::array<uint8_t, 4> DestOffset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMoveRecord) == 16);

extern pc::FarPtr XmsEntry;  // the driver's control function
extern uint16_t XmsHandle;   // the reserved block; 0 while none is held
extern bool XmsAllocated;    // XmsAllocate has been called (even when it was refused)

// Finds the driver, or ends the program with its two lines.
void XmsInit();
// The module's start-up: nothing reserved yet, then XmsInit. A test's next run starts afresh.
inline void StartUp() {
  XmsHandle = 0;
  XmsAllocated = false;
  XmsInit();
}

// Largest free block in KiB (0 when the driver fails).
uint16_t XmsLargestFree();
// The one reservation of the run; a second call ends the program.
bool XmsAllocate(uint16_t kib);
bool MemoryToXms(uint32_t length, pc::FarPtr source, uint32_t offset);
bool XmsToMemory(uint32_t length, uint32_t offset, pc::FarPtr destination);
bool XmsFree();

// The record's four-byte fields, least significant byte first.
void PutLong32(uint32_t value, std::array<uint8_t, 4>& place);
void PutFarPointer(pc::FarPtr pointer, std::array<uint8_t, 4>& place);

// Where copies keep their move record: the top of the program's stack, below the video window.
constexpr pc::FarPtr kRecordOnStack{0xFFE0, 0x9000};

}  // namespace xms
