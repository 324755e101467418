// The CPU's 64 KiB window at A000. Chained modes address video memory linearly through the
// bank register; planar and unchained modes go through the map mask, the latches and the
// graphics controller (write modes 0..3, read modes 0 and 1).
#include "platform/vga/video_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/vga/vga.h"

namespace pc {
namespace {
uint8_t Rotate(uint8_t v, int n) {
  n &= 7;
  return static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}
uint8_t Combine(uint8_t v, uint8_t latch, uint8_t function) {
  switch (function) {
    case 1: return v & latch;
    case 2: return v | latch;
    case 3: return v ^ latch;
    default: return v;
  }
}
}  // namespace

VideoMemory::VideoMemory(const Sequencer& sequencer, const GraphicsController& graphics)
    : sequencer_(sequencer), graphics_(graphics), bytes_(kBytes, 0) {
  window_.bytes_written = &bytes_written_;
  Remap();
}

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
  bit_mask_ = gc[8] * 0x01010101u;
  if (chain4()) {
    path_ = WritePath::kChained;
  } else if ((gc[5] & 3) == 2 && (gc[3] & 0x18) == 0) {
    path_ = WritePath::kReplace2;
  } else if ((gc[5] & 3) == 0 && (gc[1] & 0x0F) == 0 && gc[3] == 0 && gc[8] == 0xFF) {
    path_ = WritePath::kPlain;
  } else {
    path_ = WritePath::kPlanes;
  }
  PointWindow();
}

void VideoMemory::PointWindow() {
  window_.bank = path_ == WritePath::kChained ? &bytes_[uint32_t{write_bank()} << 16] : nullptr;
  window_.planes = path_ == WritePath::kPlain && !planar_ ? &bytes_[4 * PlaneOffset(0)] : nullptr;
}

void VideoMemory::Reset(bool planar, uint32_t clear_bytes) {
  latch_ = 0;
  segment_select_ = 0;
  planar_ = planar;
  std::fill(bytes_.begin(), bytes_.begin() + clear_bytes, 0);
  MarkAllChanged();
  Remap();
}

void VideoMemory::PictureMade(bool whole_record) {
  changed_ = false;
  bytes_at_picture_ = bytes_written_;
  if (!planar_) return;
  std::fill(written_.begin(), written_.end(), 0);
  if (whole_record) complete_ = !chain4();
}

uint8_t VideoMemory::Read(uint16_t offset) {
  if (chain4()) return bytes_[(uint32_t{read_bank()} << 16) | offset];
  const uint32_t po = ((uint32_t{read_bank()} << 16) | offset) & (kPlaneBytes - 1);
  std::memcpy(&latch_, &bytes_[4 * po], 4);
  const uint8_t* latch = &bytes_[4 * po];
  const auto& gc = graphics_.regs;
  if ((gc[5] & 0x08) == 0) return latch[gc[4] & 3];
  // Read mode 1: bits where every plane not ignored by "colour don't care" matches.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!((gc[7] >> p) & 1)) continue;
    const uint8_t want = ((gc[2] >> p) & 1) ? 0xFF : 0x00;
    result &= static_cast<uint8_t>(~(latch[p] ^ want));
  }
  return result;
}

uint8_t VideoMemory::Exchange(uint16_t offset, uint8_t v) {
  const uint8_t read = Read(offset);
  Write(offset, v);
  return read;
}

void VideoMemory::WriteThroughLatches(std::span<const LatchedWrite> writes, uint8_t value,
                                      uint8_t& bit_mask_register) {
  // In locals: the stores into video memory could alias any member, which would be read again
  // for every byte.
  const uint32_t colour = kPlaneSets[value & 0x0F];
  const uint32_t enabled = window_.enabled;
  const uint32_t bank = uint32_t{write_bank()} << 16;
  uint8_t* const planes = bytes_.data();
  uint64_t* const written = planar_ ? written_.data() : nullptr;
  uint32_t latch = latch_, bit_mask = bit_mask_;
  for (const LatchedWrite& w : writes) {
    if (w.set_bit_mask) {  // as BitMaskChanged: in write mode 2 it decides nothing else
      bit_mask_register = w.bit_mask;
      bit_mask = w.bit_mask * 0x01010101u;
    }
    const uint32_t po = (bank | w.offset) & (kPlaneBytes - 1);  // PlaneOffset
    if (written != nullptr) written[po >> 6] |= uint64_t{1} << (po & 63);
    // The latches come from the very cell that is written: it is read and written once.
    uint32_t cell;
    std::memcpy(&cell, planes + 4 * po, 4);
    if (w.load_latches) latch = cell;
    const uint32_t v = (colour & bit_mask) | (latch & ~bit_mask);
    cell = (cell & ~enabled) | (v & enabled);
    std::memcpy(planes + 4 * po, &cell, 4);
  }
  latch_ = latch;
  bit_mask_ = bit_mask;
  changed_ = true;
  bytes_written_ += writes.size();
}

void VideoMemory::WriteThroughMapMask(std::span<const PlaneWrite> writes, uint8_t value,
                                      uint8_t& map_mask_register) {
  uint8_t* const planes = window_.planes;
  const uint32_t bytes = value * 0x01010101u;
  for (const PlaneWrite& w : writes) {
    const uint32_t enabled = kPlaneSets[w.map_mask & 0x0F];  // as MapMaskChanged
    uint8_t* const at = planes + 4 * uint32_t{w.offset};     // as the inline plain write
    uint32_t cell;
    std::memcpy(&cell, at, 4);
    cell = (cell & ~enabled) | (bytes & enabled);
    std::memcpy(at, &cell, 4);
  }
  map_mask_register = writes.back().map_mask;
  window_.enabled = kPlaneSets[map_mask_register & 0x0F];
  bytes_written_ += writes.size();
}

void VideoMemory::WriteThroughMapMask(std::span<const uint32_t> places, uint8_t value,
                                      uint8_t& map_mask_register) {
  // A place is the byte of its plane at its 16-bit offset, as the inline plain write reaches it.
  uint8_t* const planes = window_.planes;
  for (const uint32_t place : places) planes[place & (4 * 0x10000 - 1)] = value;
  map_mask_register = static_cast<uint8_t>(1u << (places.back() & 3));
  window_.enabled = kPlaneSets[map_mask_register];
  bytes_written_ += places.size();
}

void VideoMemory::WriteW(uint16_t offset, uint16_t v) {
  if (chain4()) {
    const uint32_t a = (uint32_t{write_bank()} << 16) | offset;
    bytes_[a] = static_cast<uint8_t>(v & 0xFF);
    bytes_[a + 1] = static_cast<uint8_t>(v >> 8);
    changed_ = true;
    bytes_written_ += 2;
    return;
  }
  Write(offset, static_cast<uint8_t>(v & 0xFF));
  Write(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
}

void VideoMemory::Write(uint16_t offset, uint8_t v) {
  ++bytes_written_;
  if (path_ == WritePath::kChained) {
    bytes_[(uint32_t{write_bank()} << 16) | offset] = v;
    changed_ = true;
    return;
  }
  const uint32_t po = PlaneOffset(offset);
  Mark(po);
  // The four planes of an offset are four neighbouring bytes: the common paths work them as
  // one word, the enabled planes' bytes replaced under one mask.
  uint32_t cell;
  std::memcpy(&cell, &bytes_[4 * po], 4);
  uint32_t value;
  switch (path_) {
    case WritePath::kReplace2:
      value = (kPlaneSets[v & 0x0F] & bit_mask_) | (latch_ & ~bit_mask_);
      break;
    case WritePath::kPlain: value = v * 0x01010101u; break;
    default: return WritePlanes(po, v);
  }
  cell = (cell & ~window_.enabled) | (value & window_.enabled);
  std::memcpy(&bytes_[4 * po], &cell, 4);
}

// Every other write mode and function, a plane at a time.
void VideoMemory::WritePlanes(uint32_t po, uint8_t v) {
  const auto& gc = graphics_.regs;
  std::array<uint8_t, 4> latch;
  std::memcpy(latch.data(), &latch_, 4);
  const uint8_t mode = gc[5] & 3;
  const uint8_t function = (gc[3] >> 3) & 3;
  uint8_t mask = gc[8];
  const uint8_t rotated = Rotate(v, gc[3]);
  if (mode == 3) mask &= rotated;
  for (int p = 0; p < 4; ++p) {
    if (!((map_mask() >> p) & 1)) continue;
    uint8_t& cell = bytes_[4 * po + p];
    if (mode == 1) {
      cell = latch[p];
      continue;
    }
    uint8_t value;
    if (mode == 2) {
      value = ((v >> p) & 1) ? 0xFF : 0x00;
    } else if (mode == 3 || ((gc[1] >> p) & 1)) {
      value = ((gc[0] >> p) & 1) ? 0xFF : 0x00;
    } else {
      value = rotated;
    }
    value = Combine(value, latch[p], function);
    cell = static_cast<uint8_t>((value & mask) | (latch[p] & ~mask));
  }
}

// Frames copied in one go (the XMS driver's moves): chained, a window run is a run of vram.
void VideoMemory::ReadBlock(uint16_t offset, uint8_t* data, uint32_t n) {
  if (chain4()) {
    std::memcpy(data, &bytes_[(uint32_t{read_bank()} << 16) | offset], n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) data[i] = Read(static_cast<uint16_t>(offset + i));
}

void VideoMemory::WriteBlock(uint16_t offset, const uint8_t* data, uint32_t n) {
  if (chain4()) {
    std::memcpy(&bytes_[(uint32_t{write_bank()} << 16) | offset], data, n);
    changed_ = true;
    bytes_written_ += n;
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
    written_[at >> 6] |= (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
    at += n;
  }
}

void VideoMemory::FillW(uint16_t offset, uint16_t v, uint32_t count) {
  const uint8_t lo = static_cast<uint8_t>(v & 0xFF), hi = static_cast<uint8_t>(v >> 8);
  if (path_ == WritePath::kChained || path_ == WritePath::kPlain) bytes_written_ += 2 * count;  // the others count themselves
  if (chain4()) {
    uint8_t* p = &bytes_[(uint32_t{write_bank()} << 16) | offset];
    if (lo == hi) {
      std::memset(p, lo, 2 * count);
    } else {
      for (uint32_t i = 0; i < count; ++i, p += 2) {
        p[0] = lo;
        p[1] = hi;
      }
    }
    changed_ = true;
    return;
  }
  // The unchained mode's page clear: both bytes of each word into every plane the map mask
  // selects, a plane's bytes lying four apart in vram.
  if (path_ == WritePath::kPlain) {
    const uint32_t first = PlaneOffset(offset);
    Mark(first, 2 * count);
    const uint8_t planes = map_mask();
    if (planes == 0x0F && lo == hi) {  // all planes, one byte: the block is one run of vram
      std::memset(&bytes_[4 * first], lo, 8 * count);
      return;
    }
    for (int p = 0; p < 4; ++p) {
      if (!((planes >> p) & 1)) continue;
      uint8_t* cell = &bytes_[4 * first + static_cast<uint32_t>(p)];
      for (uint32_t i = 0; i < count; ++i, cell += 8) {
        cell[0] = lo;
        cell[4] = hi;
      }
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) WriteW(static_cast<uint16_t>(offset + 2 * i), v);
}

}  // namespace pc
