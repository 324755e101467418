// The speaker's sound as a 16-bit signed mono PCM WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc::frontend {

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();  // an unfinished file is aborted

  // Starts a file; the data go to a temporary file beside PATH until Finish.
  bool Open(const std::string& path, int sample_rate, std::string* error);
  void Write(const int16_t* samples, size_t count);
  // Fills in the RIFF and data sizes and renames the file into place. Returns false (and removes
  // the temporary file) if any write failed.
  bool Finish(std::string* error);
  void Abort();

  bool is_open() const { return file_ != nullptr; }
  uint64_t samples_written() const { return data_bytes_ / 2; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
  std::string temp_path_;
  std::string error_;
  uint64_t data_bytes_ = 0;
  bool seekable_ = true;
};

}  // namespace pc::frontend
