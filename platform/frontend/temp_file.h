// Output files are written under a temporary name beside their final path and renamed into
// place only when complete, so an interrupted or failed run leaves nothing half-written.
#pragma once

#include <string>

namespace pc::frontend {

// Creates and opens PATH.tmp-XXXXXX next to PATH. Returns the descriptor, or -1 with a message
// in *error.
int CreateTempFileBeside(const std::string& path, std::string* temp_path, std::string* error);

// Removes a temporary file that will not be finished (nothing when *temp_path is empty) and
// clears *temp_path.
void DiscardTempFile(std::string* temp_path);

// Ends a temporary file: when *failure is empty it is renamed to PATH (a failed rename becomes the
// failure); otherwise, or then, it is removed and *failure copied to *error. Clears *temp_path.
// Returns true when the file is in place.
bool FinishTempFile(std::string* temp_path, const std::string& path, std::string* failure,
                    std::string* error);

}  // namespace pc::frontend
