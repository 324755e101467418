/*
 * Turns a Driver into the bytes of a driver file and back, and reads such a file from disk.
 * Encoding writes fields in file order and ends with a checksum, without checking the modes.
 * Decoding checks the signature, sizes and checksum before it reads the modes, so loading only has
 * to fetch the bytes and sort failures into missing, unreadable or invalid.
 */
#include "platform/bgi/driver_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bgi {
namespace {
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kModeBytes = 12;
constexpr size_t kMaxModes = 8;

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
uint16_t U16(std::string_view s, size_t i) {
  return static_cast<uint16_t>(Byte(s, i) | (Byte(s, i + 1) << 8));
}
// The cast keeps bytes from 0x80 up positive where char is signed.
uint16_t Sum(std::string_view s) {
  uint32_t sum = 0;
  for (char c : s) sum += static_cast<uint8_t>(c);
  return static_cast<uint16_t>(sum & 0xFFFF);
}

// A mode must fit its page, and its pages the 64 KiB window: 640x480 at 80 bytes per line needs
// 38400 bytes, so a second page (76800) is refused.
bool Drawable(const DriverMode& m) {
  return m.width >= 8 && m.width <= kMaxSide && m.width % 8 == 0 && m.height >= 1 &&
         m.height <= kMaxSide && m.bytes_per_line >= m.width / 8 && m.pages >= 1 &&
         m.pages <= kMaxPages && uint32_t{m.bytes_per_line} * m.height <= m.page_bytes &&
         uint32_t{m.page_bytes} * m.pages <= 0x10000;
}
}  // namespace

std::string EncodeDriver(const Driver& d) {
  std::string out(kDriverSignature);
  out.push_back(static_cast<char>(kVersion));
  out.push_back(static_cast<char>(d.number));
  out.push_back(static_cast<char>(d.modes.size()));
  for (uint8_t c : d.palette) out.push_back(static_cast<char>(c));
  for (const DriverMode& m : d.modes) {
    out.push_back(static_cast<char>(m.mode));
    out.push_back(static_cast<char>(m.bios_mode));
    PutU16(out, m.width);
    PutU16(out, m.height);
    PutU16(out, m.bytes_per_line);
    PutU16(out, m.page_bytes);
    out.push_back(static_cast<char>(m.pages));
    out.push_back(0);
  }
  // The sum is worked out before PutU16 appends it, so it does not cover itself.
  PutU16(out, Sum(out));
  return out;
}

bool DecodeDriver(std::string_view s, Driver* driver) {
  // The size test comes first: it keeps the reads of bytes 13 and 15 within the data.
  if (s.size() < kHeaderBytes + 2 || s.substr(0, kDriverSignature.size()) != kDriverSignature ||
      Byte(s, 13) != kVersion)
    return false;
  const size_t count = Byte(s, 15);
  // The size must match exactly, 46 bytes for one mode, so the mode loop cannot read past the end.
  if (count == 0 || count > kMaxModes || s.size() != kHeaderBytes + count * kModeBytes + 2 ||
      U16(s, s.size() - 2) != Sum(s.substr(0, s.size() - 2)))
    return false;
  // Filled locally, so a refused mode leaves the caller's driver untouched.
  Driver d;
  d.number = Byte(s, 14);
  for (size_t i = 0; i < 16; ++i) d.palette[i] = Byte(s, 16 + i);
  for (size_t i = 0; i < count; ++i) {
    const size_t o = kHeaderBytes + i * kModeBytes;
    DriverMode m;
    m.mode = Byte(s, o);
    m.bios_mode = Byte(s, o + 1);
    m.width = U16(s, o + 2);
    m.height = U16(s, o + 4);
    m.bytes_per_line = U16(s, o + 6);
    m.page_bytes = U16(s, o + 8);
    m.pages = Byte(s, o + 10);
    if (!Drawable(m)) return false;
    d.modes.push_back(m);
  }
  *driver = d;
  return true;
}

LoadResult LoadDriverFile(const std::string& path, Driver* driver, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return LoadResult::kMissing;
    *why = std::strerror(errno);
    return LoadResult::kUnreadable;
  }
  std::string bytes;
  struct stat st {};
  LoadResult result = LoadResult::kOk;
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    result = LoadResult::kUnreadable;
  } else if (S_ISDIR(st.st_mode)) {
    *why = std::strerror(EISDIR);
    result = LoadResult::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    result = LoadResult::kUnreadable;
  }
  // One byte more than a driver may have tells a file that is too large.
  bytes.resize(kMaxDriverBytes + 1);
  size_t size = 0;
  // A read may return fewer bytes than asked, so it repeats until end of file, an error or a full
  // buffer.
  while (result == LoadResult::kOk && size < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      result = LoadResult::kUnreadable;
    }
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  bytes.resize(size);
  close(fd);
  if (result != LoadResult::kOk) return result;
  // An oversized file ends here as kInvalid, since eight modes make at most 130 bytes.
  return DecodeDriver(bytes, driver) ? LoadResult::kOk : LoadResult::kInvalid;
}

}  // namespace bgi
