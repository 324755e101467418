// The CPU's 64 KiB window at A000. Chained modes address video memory linearly through the
// bank register; planar and unchained modes go through the map mask, the latches and the
// graphics controller (write modes 0..3, read modes 0 and 1).
#include "platform/vga/video_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/vga/vga.h"

namespace pc {
VideoMemory::VideoMemory(Sequencer& sequencer, GraphicsController& graphics)
    : sequencer_(sequencer), graphics_(graphics), bytes_(kBytes, 0) {
  // Writes made inline through the window advance this same counter, which is how changed()
  // notices them without a call into this class.
  window_.bytes_written = &bytes_written_;
  paths_ = MakePaths(*this);
  // Comes after MakePaths, since RemapWrites takes its handler pointer out of paths_.
  Remap();
}

VideoMemory::~VideoMemory() = default;

bool VideoMemory::chain4() const { return sequencer_.chain4(); }
uint8_t VideoMemory::map_mask() const { return sequencer_.map_mask(); }

void VideoMemory::Remap() {
  // Chained writes go straight into memory, past the record of plane offsets.
  if (chain4()) complete_ = false;
  RemapWrites();
}

void VideoMemory::RemapWrites() {
  const auto& gc = graphics_.regs;
  window_.enabled = kPlaneSets[map_mask()];
  // Multiplying copies the byte into all four lanes: 0x0F becomes 0x0F0F0F0F, so one word
  // operation masks four planes.
  bit_mask_ = gc[8] * 0x01010101u;
  if (chain4()) {
    path_ = WritePath::kChained;
  } else if ((gc[5] & 3) == 2 && (gc[3] & 0x18) == 0) {
    // Only the function bits of gc[3] are tested, because write mode 2 ignores the rotate count in
    // the low three.
    path_ = WritePath::kReplace2;
  } else if ((gc[5] & 3) == 0 && (gc[1] & 0x0F) == 0 && gc[3] == 0 && gc[8] == 0xFF) {
    path_ = WritePath::kPlain;
  } else {
    path_ = WritePath::kPlanes;
  }
  writes_ = paths_[static_cast<size_t>(path_)].get();
  PointWindow();
}

void VideoMemory::PointWindow() {
  window_.bank = path_ == WritePath::kChained ? &bytes_[uint32_t{write_bank()} << 16] : nullptr;
  // Null while planar_ is set, because an inline write would leave no bit in written_. The bank
  // wraps with the plane size: write bank 5 gives 0x50000 & 0x3FFFF = 0x10000, so the pointer is
  // at byte 0x40000.
  window_.planes = path_ == WritePath::kPlain && !planar_ ? &bytes_[4 * PlaneOffset(0)] : nullptr;
  if (counting_) window_.bank = window_.planes = nullptr;
}

void VideoMemory::CountPlaces(bool on) {
  counting_ = on;
  places_.fill(0);
  frame_places_.fill(0);
  PointWindow();
}

uint32_t VideoMemory::PlaceOf(uint16_t offset) const {
  // Both forms are byte addresses. Unchained in bank 0, offset 0x100 is byte 0x400, place 2.
  const uint32_t at = chain4() ? ((uint32_t{write_bank()} << 16) | offset) & (kBytes - 1) : 4 * PlaneOffset(offset);
  return at / kPlaceBytes;
}

void VideoMemory::Reset(bool planar, uint32_t clear_bytes) {
  latch_ = 0;
  segment_select_ = 0;
  planar_ = planar;
  std::fill(bytes_.begin(), bytes_.begin() + clear_bytes, 0);
  MarkAllChanged();
  // Last, because PointWindow reads the bank and planar_ set above.
  Remap();
}

void VideoMemory::PictureMade(bool whole_record) {
  changed_ = false;
  bytes_at_picture_ = bytes_written_;
  if (!planar_) return;
  std::fill(written_.begin(), written_.end(), 0);
  // A partial picture leaves complete_ as it was: only a whole one can restore a record that
  // missed writes, and not while chained.
  if (whole_record) complete_ = !chain4();
}

uint8_t VideoMemory::Read(uint16_t offset) {
  if (chain4()) return bytes_[(uint32_t{read_bank()} << 16) | offset];
  const uint32_t po = ((uint32_t{read_bank()} << 16) | offset) & (kPlaneBytes - 1);
  // Loaded in both read modes, as later writes may combine with the latches. The chained return
  // above leaves them alone.
  std::memcpy(&latch_, &bytes_[4 * po], 4);
  const uint8_t* latch = &bytes_[4 * po];
  const auto& gc = graphics_.regs;
  if ((gc[5] & 0x08) == 0) return latch[gc[4] & 3];
  // Read mode 1: bits where every plane not ignored by "colour don't care" matches.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!((gc[7] >> p) & 1)) continue;
    const uint8_t want = ((gc[2] >> p) & 1) ? 0xFF : 0x00;
    // A bit survives where the latch equals the wanted colour bit: latch 0xF0 against 0xFF keeps
    // 0xF0. With gc[7] ignoring all planes the result stays 0xFF.
    result &= static_cast<uint8_t>(~(latch[p] ^ want));
  }
  return result;
}

uint8_t VideoMemory::Exchange(uint16_t offset, uint8_t v) {
  const uint8_t read = Read(offset);
  Write(offset, v);
  return read;
}

void VideoMemory::Write(uint16_t offset, uint8_t v) {
  ++bytes_written_;
  CountPlace(offset, 1);
  writes_->Write(offset, v);
}

void VideoMemory::WriteW(uint16_t offset, uint16_t v) {
  if (chain4()) {
    const uint32_t a = (uint32_t{write_bank()} << 16) | offset;
    bytes_[a] = static_cast<uint8_t>(v & 0xFF);
    bytes_[a + 1] = static_cast<uint8_t>(v >> 8);
    // This branch bypasses Write, so it does the change flag and both counts itself.
    changed_ = true;
    bytes_written_ += 2;
    CountPlace(offset, 1);
    CountPlace(static_cast<uint16_t>(offset + 1), 1);
    return;
  }
  Write(offset, static_cast<uint8_t>(v & 0xFF));
  Write(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
}

// Frames copied in one go (the XMS driver's moves): chained, a window run is a run of vram.
void VideoMemory::ReadBlock(uint16_t offset, uint8_t* data, uint32_t n) {
  if (chain4()) {
    std::memcpy(data, &bytes_[(uint32_t{read_bank()} << 16) | offset], n);
    return;
  }
  // Byte by byte, so the latches end up holding the last offset read.
  for (uint32_t i = 0; i < n; ++i) data[i] = Read(static_cast<uint16_t>(offset + i));
}

void VideoMemory::WriteBlock(uint16_t offset, const uint8_t* data, uint32_t n) {
  if (chain4()) {
    std::memcpy(&bytes_[(uint32_t{write_bank()} << 16) | offset], data, n);
    changed_ = true;
    bytes_written_ += n;
    // With counting off the condition fails at once, and the block costs only the memcpy.
    for (uint32_t i = 0; counting_ && i < n; ++i) CountPlace(static_cast<uint16_t>(offset + i), 1);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) Write(static_cast<uint16_t>(offset + i), data[i]);
}

void VideoMemory::Mark(uint32_t first, uint32_t count) {
  changed_ = true;
  if (!planar_) return;
  // A word at a time: a page clear marks 32000 offsets.
  for (uint32_t at = first, end = first + count; at < end;) {
    const uint32_t bit = at & 63, n = std::min<uint32_t>(64 - bit, end - at);
    // A full word is handled apart because shifting a 64-bit value by 64 is undefined. Marking 10
    // offsets from 60 sets bits 60..63 of word 0, then 0..5 of word 1.
    written_[at >> 6] |= (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
    at += n;
  }
}

}  // namespace pc
