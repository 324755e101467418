// The ways a byte goes through the window, one handler each: its single write, and the runs it
// carries out at once (pc::WriteRun). A run a path cannot take, or the part of one from the
// first access it cannot, goes access by access; what a handler takes leaves memory, the
// latches, the record of plane offsets and the registers as those accesses would.
#include <algorithm>
#include <cstring>

#include "platform/vga/vga.h"
#include "platform/vga/video_memory.h"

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
// The words of a run of words from its start that lie wholly inside the window.
uint32_t WordsInWindow(const AccessRun& run) { return std::min(run.count, (0x10000u - run.offset) / 2); }
}  // namespace

// Chained: the byte straight into the write bank.
class VideoMemory::Chained final : public Path {
 public:
  using Path::Path;
  void Write(uint16_t offset, uint8_t v) override {
    m.bytes_[(uint32_t{m.write_bank()} << 16) | offset] = v;
    m.changed_ = true;
  }
  uint32_t Run(const AccessRun& run) override {
    if (run.kind == AccessRun::Kind::kWords) return Fill(run);
    if (run.kind == AccessRun::Kind::kBankedAdd) return AddLight(run.as<BankedAdd>(), run.value);
    return 0;
  }

 private:
  uint32_t Fill(const AccessRun& run) {
    const uint8_t lo = Lo(run.word), hi = Hi(run.word);
    const uint32_t n = WordsInWindow(run);
    uint8_t* p = &m.bytes_[(uint32_t{m.write_bank()} << 16) | run.offset];
    if (lo == hi) {
      std::memset(p, lo, 2 * n);
    } else {
      for (uint32_t i = 0; i < n; ++i, p += 2) {
        p[0] = lo;
        p[1] = hi;
      }
    }
    m.changed_ = true;
    return n;
  }
  // A pixel whose select is the one the bank register holds and gets back after it changes
  // nothing but its byte: such pixels from the start of the run.
  uint32_t AddLight(std::span<const BankedAdd> pixels, uint8_t select_after) {
    if (m.segment_select_ != select_after) return 0;
    const uint8_t* const read = m.bytes_.data() + (uint32_t{m.read_bank()} << 16);
    uint8_t* const write = m.bytes_.data() + (uint32_t{m.write_bank()} << 16);
    const BankedAdd* p = pixels.data();
    const BankedAdd* const end = p + pixels.size();
    for (; p != end && p->select == select_after; ++p) {
      const unsigned c = read[p->read_offset] + unsigned{p->add};
      write[p->write_offset] = static_cast<uint8_t>(c > 255 ? 255 : c);
    }
    const auto taken = static_cast<uint32_t>(p - pixels.data());
    if (taken > 0) m.changed_ = true;
    return taken;
  }
};

// Write mode 0 with nothing but the map mask: the byte as it is into every plane it enables.
class VideoMemory::Plain final : public Path {
 public:
  using Path::Path;
  void Write(uint16_t offset, uint8_t v) override {
    const uint32_t po = m.PlaneOffset(offset);
    m.Mark(po);
    Replace(&m.bytes_[4 * po], m.window_.enabled, v * 0x01010101u);
  }
  uint32_t Run(const AccessRun& run) override {
    switch (run.kind) {
      case AccessRun::Kind::kWords: return Fill(run);
      case AccessRun::Kind::kMapMask: return m.window_.planes ? Pixels(run.as<PlaneWrite>(), run.value) : 0;
      case AccessRun::Kind::kPlaces: return m.window_.planes ? Places(run.as<uint32_t>(), run.value) : 0;
      default: return 0;
    }
  }

 private:
  static void Replace(uint8_t* at, uint32_t enabled, uint32_t bytes) {
    uint32_t cell;
    std::memcpy(&cell, at, 4);
    cell = (cell & ~enabled) | (bytes & enabled);
    std::memcpy(at, &cell, 4);
  }
  // The unchained mode's page clear: both bytes of each word into every plane the map mask
  // selects, a plane's bytes lying four apart in memory.
  uint32_t Fill(const AccessRun& run) {
    const uint8_t lo = Lo(run.word), hi = Hi(run.word);
    const uint32_t n = WordsInWindow(run);
    const uint32_t first = m.PlaneOffset(run.offset);
    m.Mark(first, 2 * n);
    const uint8_t planes = m.map_mask();
    if (planes == 0x0F && lo == hi) {  // all planes, one byte: the block is one run of memory
      std::memset(&m.bytes_[4 * first], lo, 8 * n);
      return n;
    }
    for (int p = 0; p < 4; ++p) {
      if (!((planes >> p) & 1)) continue;
      uint8_t* cell = &m.bytes_[4 * first + static_cast<uint32_t>(p)];
      for (uint32_t i = 0; i < n; ++i, cell += 8) {
        cell[0] = lo;
        cell[4] = hi;
      }
    }
    return n;
  }
  // Where the window's plain writes go inline (no record of plane offsets): each pixel as the
  // inline write puts it, under its own map mask.
  uint32_t Pixels(std::span<const PlaneWrite> pixels, uint8_t value) {
    uint8_t* const planes = m.window_.planes;
    const uint32_t bytes = value * 0x01010101u;
    for (const PlaneWrite& w : pixels) Replace(planes + 4 * uint32_t{w.offset}, kPlaneSets[w.map_mask & 0x0F], bytes);
    MapMaskLeft(pixels.back().map_mask);
    return static_cast<uint32_t>(pixels.size());
  }
  // A place is the byte of its plane at its 16-bit offset: one store.
  uint32_t Places(std::span<const uint32_t> places, uint8_t value) {
    uint8_t* const planes = m.window_.planes;
#pragma GCC unroll 4  // a line's thousands of places: a quarter of the loop's tests
    for (const uint32_t place : places) planes[place & (4 * 0x10000 - 1)] = value;
    MapMaskLeft(PlaneWriteAt(places.back()).map_mask);
    return static_cast<uint32_t>(places.size());
  }
  // The sequencer as the last map-mask word write leaves it (as Vga's WriteSequencer would).
  void MapMaskLeft(uint8_t map_mask) {
    m.sequencer_.index = 2;
    m.sequencer_.regs[2] = map_mask;
    m.MapMaskChanged(map_mask);
  }
};

// Write mode 2 replacing: each plane its colour bit under the bit mask, its latch elsewhere.
class VideoMemory::Replace2 final : public Path {
 public:
  using Path::Path;
  void Write(uint16_t offset, uint8_t v) override {
    const uint32_t po = m.PlaneOffset(offset);
    m.Mark(po);
    uint32_t cell;
    std::memcpy(&cell, &m.bytes_[4 * po], 4);
    const uint32_t value = (kPlaneSets[v & 0x0F] & m.bit_mask_) | (m.latch_ & ~m.bit_mask_);
    cell = (cell & ~m.window_.enabled) | (value & m.window_.enabled);
    std::memcpy(&m.bytes_[4 * po], &cell, 4);
  }
  // Bytes of 16-colour drawing where reads and writes go to one bank: the latches a byte loads
  // come from the very cell it writes, read and written once. The bit mask here decides
  // nothing but the bits written.
  // A bit mask in the run is a write of the graphics controller's data port: the bit mask only
  // while the index is there.
  uint32_t Run(const AccessRun& run) override {
    if (run.kind != AccessRun::Kind::kLatched || m.graphics_.index != 8 || m.read_bank() != m.write_bank()) return 0;
    // In locals: the stores into memory could alias any member, which would be read again for
    // every byte.
    const uint32_t colour = kPlaneSets[run.value & 0x0F];
    const uint32_t enabled = m.window_.enabled;
    const uint32_t bank = uint32_t{m.write_bank()} << 16;
    uint8_t* const planes = m.bytes_.data();
    uint64_t* const written = m.planar_ ? m.written_.data() : nullptr;
    uint32_t latch = m.latch_, bit_mask = m.bit_mask_;
    for (const LatchedWrite& w : run.as<LatchedWrite>()) {
      if (w.set_bit_mask) bit_mask = w.bit_mask * 0x01010101u;
      const uint32_t po = (bank | w.offset) & (kPlaneBytes - 1);  // PlaneOffset
      if (written != nullptr) written[po >> 6] |= uint64_t{1} << (po & 63);
      uint32_t cell;
      std::memcpy(&cell, planes + 4 * po, 4);
      if (w.load_latches) latch = cell;
      const uint32_t v = (colour & bit_mask) | (latch & ~bit_mask);
      cell = (cell & ~enabled) | (v & enabled);
      std::memcpy(planes + 4 * po, &cell, 4);
    }
    m.latch_ = latch;
    m.bit_mask_ = bit_mask;
    m.graphics_.regs[8] = static_cast<uint8_t>(bit_mask);  // the last one set, or the one it held
    m.changed_ = true;
    return run.count;
  }
};

// Every other write mode and function, a plane at a time.
class VideoMemory::Planes final : public Path {
 public:
  using Path::Path;
  [[gnu::noinline]] void Write(uint16_t offset, uint8_t v) override {
    const uint32_t po = m.PlaneOffset(offset);
    m.Mark(po);
    const auto& gc = m.graphics_.regs;
    std::array<uint8_t, 4> latch;
    std::memcpy(latch.data(), &m.latch_, 4);
    const uint8_t mode = gc[5] & 3;
    const uint8_t function = (gc[3] >> 3) & 3;
    uint8_t mask = gc[8];
    const uint8_t rotated = Rotate(v, gc[3]);
    if (mode == 3) mask &= rotated;
    for (int p = 0; p < 4; ++p) {
      if (!((m.map_mask() >> p) & 1)) continue;
      uint8_t& cell = m.bytes_[4 * po + p];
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
};

std::array<std::unique_ptr<VideoMemory::Path>, 4> VideoMemory::MakePaths(VideoMemory& memory) {
  std::array<std::unique_ptr<Path>, 4> paths;
  paths[static_cast<size_t>(WritePath::kChained)] = std::make_unique<Chained>(memory);
  paths[static_cast<size_t>(WritePath::kPlain)] = std::make_unique<Plain>(memory);
  paths[static_cast<size_t>(WritePath::kReplace2)] = std::make_unique<Replace2>(memory);
  paths[static_cast<size_t>(WritePath::kPlanes)] = std::make_unique<Planes>(memory);
  return paths;
}

}  // namespace pc
