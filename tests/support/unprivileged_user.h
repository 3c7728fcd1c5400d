#pragma once

// POSIX only: Windows has no file modes and no root (its tests of denied access hold a file open
// without sharing instead).
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_support {
// Root opens files whatever their mode; to see a mode at work, a test running as root acts as
// the unprivileged user "nobody" while this lives. Other users stay who they are.
class ScopedUnprivilegedUser {
 public:
  static constexpr uid_t kNobody = 65534;

  // `folder` is opened to everyone for searching, so that only the file's own mode counts.
  explicit ScopedUnprivilegedUser(const std::string& folder) : was_root_(::geteuid() == 0) {
    if (!was_root_) return;
    ::chmod(folder.c_str(), 0711);
    ok_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  ~ScopedUnprivilegedUser() {
    if (!was_root_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // never go on as the wrong user
  }
  ScopedUnprivilegedUser(const ScopedUnprivilegedUser&) = delete;
  ScopedUnprivilegedUser& operator=(const ScopedUnprivilegedUser&) = delete;

  // Whether the modes of files now apply to this process.
  bool Ok() const { return !was_root_ || ok_; }

 private:
  bool was_root_;
  bool ok_ = false;
};

}  // namespace test_support

#endif  // _WIN32
