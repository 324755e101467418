#include "modules/xms/xms.h"

#include <bit>
#include <cstring>

#include "platform/runtime.h"

namespace xms {

// The record's handles are host words copied out as they lie.
static_assert(std::endian::native == std::endian::little);

pc::FarPtr XmsEntry;
uint16_t XmsHandle = 0;
bool XmsAllocated = false;

namespace {

[[noreturn]] void Fail(const char* line) {
  rt::WriteLn(line);
  rt::Halt(0);
}

// A driver call whose success BL tells: BX is cleared first, since the driver sets it only on
// failure.
bool CallJudged(pc::Registers& r) {
  r.bx = 0;
  const pc::FarPtr entry = XmsEntry;
  pc::FarCall(entry, r);
  return pc::Lo(r.bx) < 0x80;
}

bool XmsMove(pc::FarPtr record) {
  pc::Registers r{};
  r.ax = 0x0B00;
  r.ds = record.segment;
  r.si = record.offset;
  return CallJudged(r);
}

// Puts the record on the stack and hands it to the driver.
bool Move(const XmsMoveRecord& record) {
  uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  for (uint16_t i = 0; i < sizeof record; ++i)
    pc::PokeB(kRecordOnStack.segment, static_cast<uint16_t>(kRecordOnStack.offset + i), bytes[i]);
  return XmsMove(kRecordOnStack);
}

void NeedReservation() {
  if (!XmsAllocated) Fail("Noch kein XMS reserviert!");
}

}  // namespace

void PutLong32(uint32_t value, std::array<uint8_t, 4>& place) {
  for (int i = 0; i < 3; ++i) {
    place[i] = static_cast<uint8_t>(value % 256);
    value /= 256;
  }
  place[3] = static_cast<uint8_t>(value);
}

void PutFarPointer(pc::FarPtr pointer, std::array<uint8_t, 4>& place) {
  place = {pc::Lo(pointer.offset), pc::Hi(pointer.offset), pc::Lo(pointer.segment), pc::Hi(pointer.segment)};
}

void XmsInit() {
  pc::Registers r{};
  r.ax = 0x4300;
  pc::Interrupt(0x2F, r);
  const bool present = pc::Lo(r.ax) == 0x80;
  r = pc::Registers{};
  r.ax = 0x4310;
  pc::Interrupt(0x2F, r);
  XmsEntry = pc::FarPtr{r.bx, r.es};
  if (!present) {
    rt::WriteLn("Ein Fehler ist bei der Initialisierung des XMS-Speichers aufgetreten!");
    Fail("Es darf kein Ramlaufwerk oder EMS eingerichtet sein!");
  }
}

uint16_t XmsLargestFree() {
  pc::Registers r{};
  r.ax = 0x0800;
  pc::FarCall(XmsEntry, r);
  return r.ax;
}

bool XmsAllocate(uint16_t kib) {
  if (XmsAllocated) Fail("In dieser Unit nur eine Reservierung m\x94glich!");
  XmsAllocated = true;
  pc::Registers r{};
  r.ax = 0x0900;
  r.dx = kib;
  const bool ok = CallJudged(r);
  // A refused request leaves no handle: handle 0 would turn later copies into moves within
  // conventional memory.
  XmsHandle = ok ? r.dx : 0;
  return ok;
}

bool MemoryToXms(uint32_t length, pc::FarPtr source, uint32_t offset) {
  NeedReservation();
  if (XmsHandle == 0) return false;
  XmsMoveRecord record{};
  PutLong32(length, record.Length);
  record.SourceHandle = 0;
  PutFarPointer(source, record.SourceOffset);
  record.DestHandle = XmsHandle;
  PutLong32(offset, record.DestOffset);
  return Move(record);
}

bool XmsToMemory(uint32_t length, uint32_t offset, pc::FarPtr destination) {
  NeedReservation();
  if (XmsHandle == 0) return false;
  XmsMoveRecord record{};
  PutLong32(length, record.Length);
  record.SourceHandle = XmsHandle;
  PutLong32(offset, record.SourceOffset);
  record.DestHandle = 0;
  PutFarPointer(destination, record.DestOffset);
  return Move(record);
}

bool XmsFree() {
  pc::Registers r{};
  r.ax = 0x0A00;
  r.dx = XmsHandle;
  return CallJudged(r);
}

}  // namespace xms
