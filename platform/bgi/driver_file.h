// The graphics library's driver files: our own small format, written at build time by
// tools/src/bgi_driver_gen.cpp and read by InitGraph. Little-endian:
//
//   0   13  signature "VGADEMOS-BGI\x1A"
//   13   1  format version (1)
//   14   1  driver number (9: VGA)
//   15   1  number of modes N (1..8)
//   16  16  attribute palette: the EGA colour of each of the 16 colours
//   32  12N modes: library mode number, BIOS mode, width, height (16 bits each), bytes per
//           line (16 bits), bytes per page (16 bits), pages, reserved
//   ..   2  sum of all bytes before it, modulo 65536
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bgi {

struct DriverMode {
  uint8_t mode = 0;       // the library's mode number (GraphMode)
  uint8_t bios_mode = 0;  // set through INT 10h
  uint16_t width = 0, height = 0;
  uint16_t bytes_per_line = 0;
  uint16_t page_bytes = 0;  // distance of the pages in the 64 KiB window
  uint8_t pages = 1;
  bool operator==(const DriverMode&) const = default;
};

struct Driver {
  uint8_t number = 0;
  std::array<uint8_t, 16> palette{};
  std::vector<DriverMode> modes;
  bool operator==(const Driver&) const = default;
};

inline constexpr std::string_view kDriverSignature{"VGADEMOS-BGI\x1A", 13};
inline constexpr int kMaxPages = 4;
inline constexpr int kMaxSide = 2048;  // pixels; the library's coordinates are 16-bit

inline constexpr size_t kMaxDriverBytes = 65536;

std::string EncodeDriver(const Driver& driver);
// False when `bytes` is not a driver file of ours: wrong signature, version or size, a bad
// checksum, or modes the 16-colour planar layer cannot draw in (pages beyond the window).
bool DecodeDriver(std::string_view bytes, Driver* driver);

enum class LoadResult { kOk, kMissing, kUnreadable, kInvalid };
// Reads and decodes the driver file at PATH. Opened without waiting, so a FIFO there cannot
// block the program; anything but a regular file is unreadable. For kUnreadable *why says why
// ("Permission denied", "not a regular file").
LoadResult LoadDriverFile(const std::string& path, Driver* driver, std::string* why);

}  // namespace bgi
