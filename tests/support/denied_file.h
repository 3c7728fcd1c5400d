#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <sys/stat.h>

#include "platform/folder_of.h"
#include "support/unprivileged_user.h"
#endif

namespace test_support {

// Makes the file at `path` one that this process may not open while the object lives. On POSIX
// its mode allows nothing (a test running as root acts as "nobody" meanwhile); on Windows a
// handle holds it open without sharing it, as another program may.
class ScopedDeniedFile {
 public:
  explicit ScopedDeniedFile(const std::string& path) {
#ifdef _WIN32
    holder_ = ::CreateFileW(platform::WideFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok_ = holder_ != INVALID_HANDLE_VALUE;
#else
    ok_ = ::chmod(path.c_str(), 0) == 0;
    user_.emplace(platform::FolderOf(path));
    ok_ = ok_ && user_->Ok();
#endif
  }
  ~ScopedDeniedFile() {
#ifdef _WIN32
    if (holder_ != INVALID_HANDLE_VALUE) ::CloseHandle(holder_);
#endif
  }
  ScopedDeniedFile(const ScopedDeniedFile&) = delete;
  ScopedDeniedFile& operator=(const ScopedDeniedFile&) = delete;

  // Whether the file is denied now.
  bool Ok() const {
    return ok_;
  }

 private:
  bool ok_ = false;
#ifdef _WIN32
  HANDLE holder_ = INVALID_HANDLE_VALUE;
#else
  std::optional<ScopedUnprivilegedUser> user_;
#endif
};

}  // namespace test_support
