// The speaker's sound as a 16-bit signed mono PCM WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace pc::frontend {

class WavWriter {
 public:
  // RIFF sizes are 32 bits: the most sound bytes a file can say it holds.
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

  // MAX_DATA_BYTES lower than the format's limit is for tests.
  explicit WavWriter(uint64_t max_data_bytes = kMaxDataBytes) : max_data_bytes_(max_data_bytes & ~uint64_t{1}) {}
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();  // an unfinished file is aborted

  // Starts a file; the data go to a temporary file beside PATH until Finish.
  bool Open(const std::string& path, int sample_rate, std::string* error);
  // Sound beyond the format's limit is dropped: the file stays valid, and a warning says so.
  void Write(const int16_t* samples, size_t count);
  // The warning, once, when the limit has just been reached; empty otherwise.
  std::string TakeWarning() { return std::exchange(warning_, {}); }
  // Fills in the RIFF and data sizes and renames the file into place. Returns false (and removes
  // the temporary file) if any write failed.
  bool Finish(std::string* error);
  void Abort();

 private:
  FILE* file_ = nullptr;
  std::string path_;
  std::string temp_path_;
  std::string error_;
  std::string warning_;
  uint64_t max_data_bytes_;
  int sample_rate_ = 0;
  bool full_ = false;  // the limit has been reached (and said)
  uint64_t data_bytes_ = 0;
  bool seekable_ = true;
};

}  // namespace pc::frontend
