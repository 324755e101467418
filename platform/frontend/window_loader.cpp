// The programs' side of the window module (window_module.h): found beside the executable, or in
// PREFIX/libexec/vgademos for PREFIX/bin/vgademos, loaded once and kept for the process's life.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/frontend/window.h"
#include "platform/frontend/window_module.h"
#include "platform/settings.h"

namespace pc::frontend {
namespace {

using BuildFunction = const char* (*)();
using OpenFunction = HostWindow* (*)(const WindowOptions*, std::string*);

// The program's own directory is tried first, so a module beside the executable wins over an
// installed one. When neither candidate is a regular file, the first path is returned all the
// same: CheckModule then fails on it, and the error names a path.
std::filesystem::path FindModule() {
  // With an error_code, a candidate that cannot be examined counts as not found instead of
  // throwing.
  std::error_code ec;
  const std::filesystem::path dir = ExecutableDirectory(".");
  const std::filesystem::path candidates[] = {dir / kWindowModuleFile,
                                              dir.parent_path() / "libexec" / "vgademos" / kWindowModuleFile};
  for (const auto& c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c.lexically_normal();
  return candidates[0].lexically_normal();
}

// The whole of a file, read without blocking on a FIFO; false with *why on failure.
bool ReadRegularFile(const std::string& path, std::vector<char>* bytes, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // Type and size come from the open descriptor, not from the path, so they describe the very file
  // that is read below.
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) *why = std::strerror(errno);
  if (ok && !S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    ok = false;
  }
  // 1 GiB. The limit is tested before the resize, so an absurd size is refused and not allocated.
  constexpr off_t kMaxBytes = off_t{1} << 30;
  if (ok && st.st_size > kMaxBytes) {
    *why = "too large to be the window module";
    ok = false;
  }
  if (ok) bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // pread may give less than was asked, so reading goes on from done until the size from fstat is
  // filled. An interrupted call is repeated; 0 means the file has shrunk, and without an end there
  // the loop would never finish. An empty file skips the loop and succeeds, to be refused by
  // CheckModule's header test.
  while (ok && done < bytes->size()) {
    const ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = n < 0 ? std::strerror(errno) : "shorter than it was a moment ago";
      ok = false;
    }
    if (n > 0) done += static_cast<size_t>(n);
  }
  // Failures after the open only clear ok, so they all reach this close.
  close(fd);
  return ok;
}

// Copies a T out of the file if it lies wholly inside. The size is compared with what remains
// after offset, because offset + sizeof(T) could wrap for a huge offset from a damaged header.
// memcpy is used since the position need not be aligned for T.
template <typename T>
bool At(const std::vector<char>& bytes, uint64_t offset, T* out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

// Subtracts for the same reason as At. Of 100 bytes, offset 90 with size 10 is inside and size 11
// is not; offset 100 with size 0 passes.
bool Within(const std::vector<char>& bytes, uint64_t offset, uint64_t size) {
  return offset <= bytes.size() && size <= bytes.size() - offset;
}

// What dlopen would trust without looking: the file is a shared object for this machine, every
// part its headers name is in it, and it was built as this program was. Else *why says which.
bool CheckModule(const std::string& path, std::string* why) {
  std::vector<char> bytes;
  if (!ReadRegularFile(path, &bytes, why)) return false;
  Elf64_Ehdr own{}, elf{};
  // The running program's own header gives the byte order and machine to expect. If it cannot be
  // read, only that comparison is skipped.
  const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const bool have_own = self >= 0 && pread(self, &own, sizeof own, 0) == static_cast<ssize_t>(sizeof own);
  if (self >= 0) close(self);
  if (!At(bytes, 0, &elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_type != ET_DYN ||
      (have_own && (elf.e_ident[EI_DATA] != own.e_ident[EI_DATA] || elf.e_machine != own.e_machine))) {
    *why = "not a shared object for this machine";
    return false;
  }
  // The loops below step by the size of the structs, so the entry sizes must equal it. e_shstrndx
  // < e_shnum also refuses a file without sections, so that sections[e_shstrndx] exists.
  bool whole = elf.e_phentsize == sizeof(Elf64_Phdr) && elf.e_shentsize == sizeof(Elf64_Shdr) &&
               Within(bytes, elf.e_phoff, uint64_t{elf.e_phnum} * sizeof(Elf64_Phdr)) &&
               Within(bytes, elf.e_shoff, uint64_t{elf.e_shnum} * sizeof(Elf64_Shdr)) && elf.e_shstrndx < elf.e_shnum;
  for (unsigned i = 0; whole && i < elf.e_phnum; ++i) {
    Elf64_Phdr ph{};
    whole = At(bytes, elf.e_phoff + uint64_t{i} * sizeof ph, &ph) && Within(bytes, ph.p_offset, ph.p_filesz);
  }
  std::vector<Elf64_Shdr> sections(whole ? elf.e_shnum : 0);
  for (unsigned i = 0; whole && i < elf.e_shnum; ++i) {
    Elf64_Shdr& sh = sections[i];
    // A SHT_NOBITS section, such as .bss, takes no room in the file, so its offset and size are
    // not held to it.
    whole = At(bytes, elf.e_shoff + uint64_t{i} * sizeof sh, &sh) &&
            (sh.sh_type == SHT_NOBITS || Within(bytes, sh.sh_offset, sh.sh_size));
  }
  if (!whole) {
    *why = "cut short or damaged (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  const Elf64_Shdr& names = sections[elf.e_shstrndx];
  std::string kind;
  for (const Elf64_Shdr& sh : sections) {
    if (sh.sh_name >= names.sh_size) continue;
    const char* name = bytes.data() + names.sh_offset + sh.sh_name;
    const size_t room = names.sh_size - sh.sh_name;
    if (strnlen(name, room) < room && std::strcmp(name, kWindowModuleBuildSection) == 0 && sh.sh_type != SHT_NOBITS)
      kind.assign(bytes.data() + sh.sh_offset, strnlen(bytes.data() + sh.sh_offset, sh.sh_size));
  }
  if (kind != VGADEMOS_BUILD_KIND) {
    // The interface's hash, then the compiler, the build type and the sanitizers.
    const std::string own = VGADEMOS_BUILD_KIND;
    // Given "abc gcc" for the program, "abd gcc" is from another build, while "abc clang" shares
    // the first word and is reported with what differs. The space is compared too, so a kind that
    // gets to the last branch is long enough for its substr.
    const size_t space = own.find(' ');
    if (kind.empty()) {
      *why = "not a window module of ours";
    } else if (kind.compare(0, space + 1, own, 0, space + 1) != 0) {
      *why = "from another build";
    } else {
      *why = "built another way (" + kind.substr(space + 1) + "; the program: " + own.substr(space + 1) + ")";
    }
    return false;
  }
  return true;
}

}  // namespace

// The pointer is static, so finding, checking and loading end with the first success and later
// calls go straight to the module. A failure leaves it null, and the next call tries again.
std::unique_ptr<HostWindow> OpenWindow(const WindowOptions& options, std::string* error) {
  static OpenFunction open = nullptr;
  if (open == nullptr) {
    const std::filesystem::path path = FindModule();
    if (std::string why; !CheckModule(path.string(), &why)) {
      *error = "cannot open a window: " + path.string() + ": " + why;
      return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
    // run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      *error = "cannot open a window: " + std::string(why != nullptr ? why : path.string());
      return nullptr;
    }
    auto build = reinterpret_cast<BuildFunction>(dlsym(module, "vgademos_window_build"));
    auto entry = reinterpret_cast<OpenFunction>(dlsym(module, "vgademos_open_window"));
    // Both symbols must be found before build() is called, which the order of the tests ensures.
    if (build == nullptr || entry == nullptr || std::strcmp(build(), VGADEMOS_BUILD_ID) != 0) {
      *error = "cannot open a window: " + path.string() + " is not this build's window module";
      dlclose(module);
      return nullptr;
    }
    // Set only once the module has passed. From here on it is not closed, since open points into
    // its code.
    open = entry;
  }
  return std::unique_ptr<HostWindow>(open(&options, error));
}

}  // namespace pc::frontend
