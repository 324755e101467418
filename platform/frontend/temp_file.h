// Output files are written under a temporary name beside their final path and renamed into
// place only when complete, so an interrupted or failed run leaves nothing half-written.
// A path that names something other than a regular file (a device such as /dev/null, a FIFO)
// is written directly instead: renaming over it would replace the device.
#pragma once

#include <string>

namespace pc::frontend {

// How a FIFO is opened: a stream started with the run may wait for its reader (a signal ends
// the wait); an output written later in the run (a shot) must not stop it, and fails instead.
enum class FifoOpen { kWaitForReader, kFailWithoutReader };

// Opens PATH for an output: a regular or new file through PATH.tmp-XXXXXX next to it (its name
// in *temp_path), anything else that exists directly (*temp_path left empty). Returns the
// descriptor, or -1 with a message in *error (a directory is refused).
int OpenOutputFile(const std::string& path, std::string* temp_path, std::string* error,
                   FifoOpen fifo = FifoOpen::kWaitForReader);

// For the handler of a signal that ends the run (async-signal-safe): the FIFOs and pipes opened
// as outputs stop waiting for their readers, so a write blocked on a reader that never reads
// returns (and fails) instead of holding the run for ever.
void UnblockStreamOutputs();

// Whether OpenOutputFile would succeed, without leaving anything behind or blocking on a FIFO.
bool CheckOutputPath(const std::string& path, std::string* error);

// True when PATH exists and is neither a regular file nor a directory.
bool IsStreamPath(const std::string& path);

// Removes a temporary file that will not be finished (nothing when *temp_path is empty) and
// clears *temp_path.
void DiscardTempFile(std::string* temp_path);

// The one line for a write to an output that failed: "PATH: cannot write: " and what errno
// says (the same words for every output and every way of writing it).
std::string WriteFailure(const std::string& path, int errno_value);

// Ends an output: when *failure is empty a temporary file is renamed to PATH (a failed rename
// becomes the failure); otherwise, or then, it is removed and *failure copied to *error. Clears
// *temp_path. Returns true when the output is complete.
bool FinishTempFile(std::string* temp_path, const std::string& path, std::string* failure,
                    std::string* error);

}  // namespace pc::frontend
