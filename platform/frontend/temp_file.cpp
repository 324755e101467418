#include "platform/frontend/temp_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc::frontend {

int CreateTempFileBeside(const std::string& path, std::string* temp_path, std::string* error) {
  const std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    if (error) *error = path + ": cannot create file: " + std::strerror(errno);
    return -1;
  }
  // mkstemp makes the file private; a picture or recording is an ordinary file.
  fchmod(fd, 0644);
  *temp_path = name.data();
  return fd;
}

void DiscardTempFile(std::string* temp_path) {
  if (temp_path->empty()) return;
  std::remove(temp_path->c_str());
  temp_path->clear();
}

bool FinishTempFile(std::string* temp_path, const std::string& path, std::string* failure,
                    std::string* error) {
  if (failure->empty() && std::rename(temp_path->c_str(), path.c_str()) != 0) {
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
