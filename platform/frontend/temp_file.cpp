/*
 * Opens, completes and discards output files, choosing the way by what the path names at that
 * moment. New and regular files go through a temporary file that FinishTempFile renames or
 * removes. Streams are written directly and leave *temp_path empty, which the finishing and
 * discarding code takes as nothing to rename or remove. Opened FIFOs are also noted in a global
 * table, from which a signal handler can switch them to non-blocking.
 */
#include "platform/frontend/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc::frontend {
namespace {

enum class Target { kNew, kRegular, kDirectory, kStream };

// stat follows symbolic links, so a link counts as what it points to. Any failed stat counts as
// new, not just a missing file; creating the temporary file then reports a path that cannot be
// used.
Target TargetOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Target::kNew;
  if (S_ISREG(st.st_mode)) return Target::kRegular;
  if (S_ISDIR(st.st_mode)) return Target::kDirectory;
  return Target::kStream;
}

// The FIFOs and pipes opened as outputs, as descriptor + 1 (0: a free slot). A closed one's
// number may be reused: UnblockStreamOutputs looks again at what it is.
constexpr int kMaxStreams = 16;
std::atomic<int> g_streams[kMaxStreams];
// A signal handler reads the table, and an atomic built on a lock could deadlock there.
static_assert(std::atomic<int>::is_always_lock_free);

// Devices are passed over, since only FIFOs are switched later. Slots are never freed, so a reused
// descriptor number finds its old slot; the compare-exchange keeps two threads from claiming the
// same free one. With all slots taken, the descriptor goes unrecorded.
void RememberStream(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  for (std::atomic<int>& slot : g_streams) {
    int expected = 0;
    if (slot.load() == fd + 1 || slot.compare_exchange_strong(expected, fd + 1)) return;
  }
}

int CreateTempFileBeside(const std::string& path, std::string* temp_path, std::string* error) {
  // The same directory means the same file system, which rename needs to replace the target in one
  // step.
  const std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path + ": cannot create file: " + std::strerror(errno);
    return -1;
  }
  // mkstemp makes the file private; a picture or recording is an ordinary file.
  fchmod(fd, 0644);
  *temp_path = name.data();
  return fd;
}

}  // namespace

bool IsStreamPath(const std::string& path) { return TargetOf(path) == Target::kStream; }

int OpenOutputFile(const std::string& path, std::string* temp_path, std::string* error, FifoOpen fifo) {
  // Cleared first, so that streams and failures alike leave it empty.
  temp_path->clear();
  switch (TargetOf(path)) {
    case Target::kDirectory:
      if (error) *error = path + ": cannot write: is a directory";
      return -1;
    case Target::kStream: {
      const bool wait = fifo == FifoOpen::kWaitForReader;
      // Opening a FIFO for writing normally blocks until a reader appears; with O_NONBLOCK it
      // fails at once with ENXIO instead.
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
      if (fd < 0 && error) {
        *error = path + ": cannot open: " + (errno == ENXIO ? "nothing reads from it" : std::strerror(errno));
      }
      // Opened: the writes that follow wait for the reader as usual.
      if (fd >= 0 && !wait) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      if (fd >= 0) RememberStream(fd);
      return fd;
    }
    case Target::kNew:
    case Target::kRegular:
      break;
  }
  return CreateTempFileBeside(path, temp_path, error);
}

// Uses only atomic loads, fstat and fcntl, as a handler must. A free slot holds 0, giving
// descriptor -1, and is skipped. Once the flag is set, a write to a full pipe fails with EAGAIN
// rather than waiting.
void UnblockStreamOutputs() {
  for (std::atomic<int>& slot : g_streams) {
    const int fd = slot.load() - 1;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
}

bool CheckOutputPath(const std::string& path, std::string* error) {
  const Target target = TargetOf(path);
  if (target == Target::kStream) return true;  // opened when written; a FIFO would block here
  std::string temp_path;
  // Creating the temporary file is the test itself: it needs the same directory permissions as the
  // real output, and an existing file at the path stays untouched.
  const int fd = OpenOutputFile(path, &temp_path, error);
  if (fd < 0) return false;
  close(fd);
  DiscardTempFile(&temp_path);
  return true;
}

std::string WriteFailure(const std::string& path, int errno_value) {
  return path + ": cannot write: " + std::strerror(errno_value);
}

void DiscardTempFile(std::string* temp_path) {
  if (temp_path->empty()) return;
  std::remove(temp_path->c_str());
  temp_path->clear();
}

bool FinishTempFile(std::string* temp_path, const std::string& path, std::string* failure,
                    std::string* error) {
  // A failed rename is stored as the failure, so the branch below reports it and removes the
  // temporary file just as it does for an earlier write error.
  if (failure->empty() && !temp_path->empty() && std::rename(temp_path->c_str(), path.c_str()) != 0) {
    *failure = path + ": cannot rename the finished file into place: " + std::strerror(errno);
  }
  const bool ok = failure->empty();
  if (ok) {
    temp_path->clear();
  } else {
    if (error) *error = *failure;
    DiscardTempFile(temp_path);
  }
  return ok;
}

}  // namespace pc::frontend
