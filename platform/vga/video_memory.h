// Video memory, the CPU's 64 KiB window onto it at A000, and the record of what was written.
//
// 1 MiB held as four interleaved planes: byte o of plane p is bytes()[4 * o + p]. Chained, CPU
// address bank * 65536 + offset is bytes()[that]; planar and unchained, the window offset
// reaches plane offset (bank * 65536 +) offset through the map mask and the graphics controller.
//
// The mapping follows the registers that shape it (chain-4, the map mask, the banks, the
// graphics controller): the VGA calls Remap after writing one of them, and the chained window
// handed to the program side (pc.h's inline writes) is kept pointing at the write bank.
//
// The record of change is what the scan-out needs to make only what may differ: whether
// anything shown may have changed since the last picture, and, in the 16-colour modes, a bit
// per plane offset written since then.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/pc.h"

namespace pc {

struct Sequencer;
struct GraphicsController;

class VideoMemory {
 public:
  static constexpr uint32_t kBytes = 1u << 20;
  static constexpr uint32_t kPlaneBytes = kBytes / 4;
  // Per 4-bit plane set, the word whose byte p is 0xFF where plane p is in the set (byte order
  // of the host: the four planes of an offset are read and written as one word with memcpy).
  static constexpr std::array<uint32_t, 16> kPlaneSets = [] {
    std::array<uint32_t, 16> t{};
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    for (int n = 0; n < 16; ++n) {
      for (int p = 0; p < 4; ++p) {
        if ((n >> p) & 1) t[n] |= uint32_t{0xFF} << (8 * (kLittleEndian ? p : 3 - p));
      }
    }
    return t;
  }();

  VideoMemory(Sequencer& sequencer, GraphicsController& graphics);
  ~VideoMemory();
  VideoMemory(const VideoMemory&) = delete;
  VideoMemory& operator=(const VideoMemory&) = delete;

  // --- the CPU window ---
  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t v);
  void WriteW(uint16_t offset, uint16_t v);  // offset < 0xFFFF
  // Read(offset), then Write(offset, v): the latches loaded, then the byte written through them.
  uint8_t Exchange(uint16_t offset, uint8_t v);
  // From the start of `run`, the accesses that the write path chosen now carries out at once:
  // their bytes, the latches they load, the record of plane offsets they write and the registers
  // their port writes set (their count is the caller's). 0 where it takes none.
  uint32_t WriteRun(const AccessRun& run) { return run.count > 0 && !counting_ ? writes_->Run(run) : 0; }
  // n bytes from offset on (offset + n <= 0x10000), as that many byte accesses would.
  void ReadBlock(uint16_t offset, uint8_t* data, uint32_t n);
  void WriteBlock(uint16_t offset, const uint8_t* data, uint32_t n);

  // Port 0x3CD: write bank in bits 0..3, read bank in bits 4..7.
  // Written with what it holds (a bank selected again, as every PutPixel does), it changes
  // nothing; a new bank moves only the window.
  void SetSegmentSelect(uint8_t v) {
    if (v == segment_select_) return;
    segment_select_ = v;
    PointWindow();
  }
  uint8_t segment_select() const { return segment_select_; }
  uint8_t write_bank() const { return segment_select_ & 0x0F; }
  uint8_t read_bank() const { return segment_select_ >> 4; }
  // After a write to chain-4 (the chained window and the write path), the map mask or the
  // graphics controller (the write path alone: a map mask per pixel costs nothing more).
  void Remap();
  void RemapWrites();
  // The map mask and the bit mask, written per pixel by some programs: only what they decide.
  void MapMaskChanged(uint8_t map_mask) { window_.enabled = kPlaneSets[map_mask & 0x0F]; }
  void BitMaskChanged(uint8_t bit_mask) {
    bit_mask_ = bit_mask * 0x01010101u;
    if (path_ != WritePath::kReplace2) RemapWrites();  // write mode 0 is plain only without one
  }
  // A mode set: latches cleared, banks 0, memory cleared up to `clear_bytes`, the next
  // picture made whole; `planar` says whether the record keeps the plane offsets written.
  void Reset(bool planar, uint32_t clear_bytes);

  // The window handed to the program side while this card's machine is current. A write
  // through it only counts its bytes: the count moving on is the change (and the machine's
  // end of a spin).
  detail::VideoWindow* window() { return &window_; }

  // --- the record of change ---
  // Anything shown may differ from the last picture (video memory, a register, the text
  // screen).
  bool changed() const { return changed_ || bytes_written_ != bytes_at_picture_; }
  void MarkChanged() { changed_ = true; }
  // The record of plane offsets no longer holds every write: the next picture is made whole.
  void MarkAllChanged() {
    changed_ = true;
    complete_ = false;
  }
  // The 16-colour record: every plane offset written since the last picture has its bit
  // (a bit per offset, 64 to a word), when complete().
  bool complete() const { return complete_; }
  const std::vector<uint64_t>& written() const { return written_; }
  // A picture was made from what is here now; `whole_record` when it was made whole, so that
  // the record from here on is all there is to know.
  void PictureMade(bool whole_record);

  // --- the bytes written into each place of video memory since the last retrace ---
  // While counted (an inspector watching), every window write comes here one at a time, past
  // the inline ways and the runs, and adds to the count of the place it lands in: a place is
  // kPlaceBytes of video memory (all planes), small enough that every page starts at one.
  static constexpr uint32_t kPlaceBytes = 512;
  using PlaceCounts = std::array<uint32_t, kBytes / kPlaceBytes>;
  void CountPlaces(bool on);
  bool counting_places() const { return counting_; }
  // At a retrace: the counts so far become the frame's, and counting starts again.
  void RetraceCame() {
    if (!counting_) return;
    frame_places_ = places_;
    places_.fill(0);
  }
  const PlaceCounts& frame_places() const { return frame_places_; }

  // --- direct access ---
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Bytes the CPU has written through the window, every way (the inline chained writes too).
  uint64_t bytes_written() const { return bytes_written_; }
  // For tests: video memory written around the window. Everything is marked changed; hold
  // the span no longer than until the next picture.
  std::span<uint8_t> Edit() {
    MarkAllChanged();
    return bytes_;
  }

 private:
  uint32_t PlaneOffset(uint16_t window_offset) const {
    return ((uint32_t{write_bank()} << 16) | window_offset) & (kPlaneBytes - 1);
  }
  void PointWindow();  // the window's pointers at the write bank, as the write path allows
  bool chain4() const;
  uint8_t map_mask() const;
  // How a window byte write goes, chosen when a register that decides it is written.
  enum class WritePath : uint8_t {
    kChained,   // straight into the write bank
    kPlain,     // write mode 0 without set/reset, rotation, function or bit mask: the byte as
                // it is into every plane the map mask selects (the unchained mode; inline on
                // the program side while no record of plane offsets is kept)
    kReplace2,  // write mode 2 replacing (a 16-colour graphics library): each plane its colour
                // bit under the bit mask, its latch elsewhere
    kPlanes,    // anything else, a plane at a time
  };
  // A path's handler (write_paths.cpp): a single byte written and a run carried out.
  class Path {
   public:
    explicit Path(VideoMemory& memory) : m(memory) {}
    virtual ~Path() = default;
    virtual void Write(uint16_t offset, uint8_t v) = 0;
    virtual uint32_t Run(const AccessRun&) { return 0; }

   protected:
    VideoMemory& m;
  };
  class Chained;
  class Plain;
  class Replace2;
  class Planes;
  static std::array<std::unique_ptr<Path>, 4> MakePaths(VideoMemory& memory);
  void Mark(uint32_t plane_offset) {
    changed_ = true;
    if (planar_) written_[plane_offset >> 6] |= uint64_t{1} << (plane_offset & 63);
  }
  void Mark(uint32_t first, uint32_t count);  // first .. first + count - 1

  // The registers that shape the window; a run's handler sets those its port writes set.
  Sequencer& sequencer_;
  GraphicsController& graphics_;
  std::vector<uint8_t> bytes_;
  uint32_t latch_ = 0;  // the four planes' latches, plane p in byte p of the word in memory
  uint8_t segment_select_ = 0;
  WritePath path_ = WritePath::kPlanes;
  std::array<std::unique_ptr<Path>, 4> paths_;  // by WritePath
  Path* writes_ = nullptr;                       // paths_[path_]
  uint32_t bit_mask_ = 0;   // the bit mask in all four bytes
  detail::VideoWindow window_;
  uint64_t bytes_written_ = 0;
  uint64_t bytes_at_picture_ = 0;  // bytes_written_ when the last picture was made
  bool changed_ = true;
  bool complete_ = false;
  bool planar_ = false;
  bool counting_ = false;
  void CountPlace(uint16_t offset, uint32_t n) {
    if (counting_) places_[PlaceOf(offset)] += n;
  }
  uint32_t PlaceOf(uint16_t offset) const;
  PlaceCounts places_{}, frame_places_{};
  std::vector<uint64_t> written_ = std::vector<uint64_t>(kPlaneBytes / 64);
};

}  // namespace pc
