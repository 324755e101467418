/*
 * Streams 16-bit mono samples into a WAV file under a temporary name. Open writes a header with
 * provisional sizes, Write appends samples and counts their bytes, and Finish puts the real sizes
 * in where the output can seek. The first write failure is kept in error_: from then on Write does
 * nothing, and Finish reports it.
 */
#include "platform/frontend/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/frontend/temp_file.h"

namespace pc::frontend {
namespace {

// 12 bytes of RIFF and WAVE tags, 24 of fmt chunk and 8 of data chunk header.
constexpr uint32_t kHeaderBytes = 44;
static_assert(WavWriter::kMaxDataBytes + (kHeaderBytes - 8) < 0xFFFFFFFFull);

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void FillHeader(uint8_t* h, int sample_rate, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own tag and size field, 8 bytes: 1000 data bytes give 1036.
  Put32(h + 4, data_bytes + (kHeaderBytes - 8));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);  // fmt chunk size
  Put16(h + 20, 1);   // PCM
  Put16(h + 22, 1);   // mono
  Put32(h + 24, static_cast<uint32_t>(sample_rate));
  Put32(h + 28, static_cast<uint32_t>(sample_rate) * 2);  // bytes per second
  Put16(h + 32, 2);                                       // bytes per sample frame
  Put16(h + 34, 16);                                      // bits per sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data_bytes);
}

}  // namespace

WavWriter::~WavWriter() { Abort(); }

bool WavWriter::Open(const std::string& path, int sample_rate, std::string* error) {
  Abort();
  if (sample_rate <= 0) {
    if (error) *error = path + ": invalid sample rate " + std::to_string(sample_rate);
    return false;
  }
  int fd = OpenOutputFile(path, &temp_path_, error);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    if (error) *error = path + ": cannot open file: " + std::strerror(errno);
    // Without a stream the descriptor is still ours to close; after a successful fdopen, fclose
    // closes it.
    close(fd);
    DiscardTempFile(&temp_path_);
    return false;
  }
  path_ = path;
  error_.clear();
  warning_.clear();
  full_ = false;
  sample_rate_ = sample_rate;
  data_bytes_ = 0;
  // Sizes are zero until Finish patches them; a pipe cannot be patched, so it is told the
  // largest size, as streamed WAV usually is.
  seekable_ = lseek(fd, 0, SEEK_CUR) >= 0;
  uint8_t header[kHeaderBytes];
  FillHeader(header, sample_rate, seekable_ ? 0 : static_cast<uint32_t>(max_data_bytes_));
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
    // Open still returns true here; the failure comes out of Finish.
    error_ = WriteFailure(path_, errno);
  }
  return true;
}

void WavWriter::Write(const int16_t* samples, size_t count) {
  if (!file_ || !error_.empty() || count == 0) return;
  // Room in samples. The limit is even and data_bytes_ grows by twos, so nothing is lost in
  // halving: limit 10 with 6 written leaves 2, and a call with 5 samples keeps 2.
  const uint64_t room = (max_data_bytes_ - data_bytes_) / 2;
  if (count > room && !full_) {
    full_ = true;
    // Open refused rates below 1, so this cannot divide by zero. At 44100 Hz the full limit gives
    // 48695 seconds, shown as 13:31:35.
    const uint64_t seconds = max_data_bytes_ / 2 / static_cast<uint64_t>(sample_rate_);
    char length[32];
    std::snprintf(length, sizeof length, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    warning_ = path_ + ": a WAV file holds at most " + length +
               " of this sound (4 GiB); the sound after that is not written";
  }
  count = static_cast<size_t>(std::min<uint64_t>(count, room));
  // Little-endian on disk whatever the host.
  uint8_t buffer[4096];
  size_t done = 0;
  while (done < count) {
    // At most 2048 samples a pass: 5000 go out as 2048, 2048 and 904.
    size_t n = std::min(count - done, sizeof buffer / 2);
    for (size_t i = 0; i < n; ++i) Put16(buffer + 2 * i, static_cast<uint16_t>(samples[done + i]));
    if (std::fwrite(buffer, 2, n, file_) != n) {
      error_ = WriteFailure(path_, errno);
      return;
    }
    done += n;
  }
  data_bytes_ += 2 * static_cast<uint64_t>(count);
}

bool WavWriter::Finish(std::string* error) {
  if (!file_) {
    if (error) *error = "no WAV file is open";
    return false;
  }
  if (error_.empty() && !seekable_) {
    if (std::fflush(file_) != 0) error_ = WriteFailure(path_, errno);
  } else if (error_.empty()) {
    uint8_t size[4];
    Put32(size, static_cast<uint32_t>(data_bytes_ + (kHeaderBytes - 8)));
    bool ok = std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    Put32(size, static_cast<uint32_t>(data_bytes_));
    // Each step runs only if those before it succeeded, so errno below still belongs to the first
    // failure.
    ok = ok && std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    ok = ok && std::fflush(file_) == 0;
    if (!ok) error_ = WriteFailure(path_, errno);
  }
  int close_errno = 0;
  if (std::fclose(file_) != 0) close_errno = errno;
  // fclose gives up the stream even when it fails, so a later Abort must not close it again.
  file_ = nullptr;
  // Closing can fail too, but an earlier error is the one kept.
  if (error_.empty() && close_errno != 0) {
    error_ = WriteFailure(path_, close_errno);
  }
  return FinishTempFile(&temp_path_, path_, &error_, error);
}

void WavWriter::Abort() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  DiscardTempFile(&temp_path_);
}

}  // namespace pc::frontend
