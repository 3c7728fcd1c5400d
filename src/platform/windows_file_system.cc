#include "platform/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_error.h"
#include "platform/folder_of.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

// The errno value that says the same as a Win32 error, so that the texts and the rules built on
// them (EEXIST: try the next name) are the same on every system.
int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
  }
  return EIO;
}

// Whether a part of the path is longer than any file system takes (255 UTF-16 units): the
// system may say only that such a name is not found, or not valid.
bool HasTooLongPart(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (WideFromUtf8(path.substr(start, end - start)).size() > 255) return true;
    start = end + 1;
  }
  return false;
}

FileError LastError(FileError::Operation operation, const std::string& path) {
  int error = ErrnoFrom(::GetLastError());
  if ((error == ENOENT || error == EINVAL) && HasTooLongPart(path)) error = ENAMETOOLONG;
  return FileError::FromErrno(error, operation, path);
}

// The name as the W functions take it. Past MAX_PATH only the "\\?\" form of the full path
// reaches the file.
std::wstring WidePath(const std::string& path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A handle that closes itself.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// What `path` leads to, links followed, opened only to be looked at.
HANDLE OpenToLookAt(const std::string& path) {
  return ::CreateFileW(WidePath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  constexpr int64_t kFileTimeAt1970 = 116444736000000000;  // 100 ns since 1601
  const int64_t modified =
      (int64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
          (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
          (modified - kFileTimeAt1970) * 100};
}

bool IsFolderHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The largest piece one ReadFile or WriteFile call takes (its count is 32-bit).
constexpr size_t kLargestPiece = size_t{1} << 30;

class WindowsInputFile : public InputFile {
 public:
  WindowsInputFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsInputFile() override { Abort(); }

  size_t Read(void* buffer, size_t count) override {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      const DWORD piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
      DWORD n = 0;
      if (!::ReadFile(handle_, bytes + done, piece, &n, nullptr)) {
        throw LastError(FileError::Operation::kRead, path_);
      }
      if (n == 0) break;
      done += n;
    }
    position_ += done;
    return done;
  }

  void Seek(uint64_t offset) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      throw LastError(FileError::Operation::kSeek, path_);
    }
    position_ = offset;
  }

  uint64_t Position() const override { return position_; }

  uint64_t Length() override { return Identity().size; }

  FileIdentity Identity() override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_, &info)) {
      throw LastError(FileError::Operation::kRead, path_);
    }
    return IdentityFrom(info);
  }

  void Close() override {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) {
      throw LastError(FileError::Operation::kRead, path_);
    }
  }

  void Abort() noexcept override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
  std::string path_;
  uint64_t position_ = 0;
};

class WindowsOutputFile : public OutputFile {
 public:
  explicit WindowsOutputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  bool Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
      const DWORD piece = static_cast<DWORD>(std::min(count, kLargestPiece));
      DWORD n = 0;
      if (!::WriteFile(handle_, bytes, piece, &n, nullptr)) return Failed();
      if (n == 0) {
        system_error_ = EIO;
        return false;
      }
      bytes += n;
      count -= n;
    }
    return true;
  }

  bool Sync() override { return ::FlushFileBuffers(handle_) || Failed(); }

  bool Close() override {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) || Failed();
  }

  int SystemError() const override { return system_error_; }
  bool WritesFromAnyThread() const override { return true; }

 private:
  bool Failed() {
    system_error_ = ErrnoFrom(::GetLastError());
    return false;
  }

  HANDLE handle_;
  int system_error_ = 0;
};

// The lock is a byte far past any text its file holds: locked bytes cannot be read by another
// process, and the holder's words at the start must stay readable.
constexpr DWORD kLockedByteHigh = 0x40000000;  // offset 2^62

bool LockLockByte(HANDLE handle) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

void UnlockLockByte(HANDLE handle) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  ::UnlockFileEx(handle, 0, 1, 0, &at);
}

// What the holder of a lock wrote into its file.
std::string HolderOf(HANDLE handle) {
  char text[64];
  OVERLAPPED at_start{};
  DWORD count = 0;
  if (!::ReadFile(handle, text, sizeof text, &count, &at_start)) return {};
  return std::string(text, count);
}

// A regular file, opened as itself (a link or a folder under the lock's name is none).
bool IsPlainFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool DeletePending(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

// A byte-range lock: the system drops it when the handle goes, so a lock left by a process that
// was killed holds nothing.
class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}
  ~WindowsFileLock() override {
    // Removed while still held: whoever opened the name meanwhile finds it going once it holds
    // the lock, and takes the name anew.
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handle_, FileDispositionInfo, &remove, sizeof remove);
    UnlockLockByte(handle_);
    ::CloseHandle(handle_);
  }

 private:
  const HANDLE handle_;
};

}  // namespace

std::unique_ptr<InputFile> WindowsFileSystem::OpenInput(const std::string& path) {
  // Others may go on reading, writing, renaming or removing it, as on POSIX: a file that changes
  // meanwhile is the merge's to notice.
  Handle handle(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.Valid()) {
    // A folder cannot be opened as a file at all: say what it is instead of "denied".
    if (::GetLastError() == ERROR_ACCESS_DENIED && KindOf(path) == PathKind::kFolder) {
      throw FileError::FromErrno(EISDIR, FileError::Operation::kOpen, path);
    }
    throw LastError(FileError::Operation::kOpen, path);
  }
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) throw FileError::NotRegularFile(path);
  if (IsFolderHandle(handle.Get())) {
    throw FileError::FromErrno(EISDIR, FileError::Operation::kOpen, path);
  }
  return std::make_unique<WindowsInputFile>(handle.Release(), path);
}

std::unique_ptr<OutputFile> WindowsFileSystem::CreateOutput(const std::string& path) {
  // CREATE_NEW never opens what is there; readers may look at the file while it is written.
  Handle handle(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) {
    // A folder of that name refuses creation as "denied"; it is taken all the same.
    if (::GetLastError() == ERROR_ACCESS_DENIED && PathExists(path)) {
      throw FileError::FromErrno(EEXIST, FileError::Operation::kCreate, path);
    }
    throw LastError(FileError::Operation::kCreate, path);
  }
  return std::make_unique<WindowsOutputFile>(handle.Release());
}

std::unique_ptr<OutputFile> WindowsFileSystem::OpenForAppending(const std::string& path) {
  // As on Linux: a folder is named so, any other kind of file is no regular file.
  if (KindOf(path) == PathKind::kFolder) {
    throw FileError::FromErrno(EISDIR, FileError::Operation::kOpen, path);
  }
  // Appending only: every write lands at the end, whatever another writer did meanwhile.
  Handle handle(::CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) throw LastError(FileError::Operation::kOpen, path);
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK || IsFolderHandle(handle.Get())) {
    throw FileError::NotRegularFile(path);
  }
  return std::make_unique<WindowsOutputFile>(handle.Release());
}

bool WindowsFileSystem::PathExists(const std::string& path) {
  // The name itself, a link to nowhere included: creating over it fails too.
  return !path.empty() && ::GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

PathKind WindowsFileSystem::KindOf(const std::string& path) {
  if (path.empty()) return PathKind::kNothing;
  const Handle handle(OpenToLookAt(path));
  if (!handle.Valid()) return PathKind::kNothing;
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) return PathKind::kOther;
  return IsFolderHandle(handle.Get()) ? PathKind::kFolder : PathKind::kFile;
}

bool WindowsFileSystem::IsLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool WindowsFileSystem::IsFolder(const std::string& path) {
  return KindOf(path) == PathKind::kFolder;
}

int WindowsFileSystem::CanCreate(const std::string& path) {
  const std::string folder = FolderOf(path);
  const DWORD attributes = ::GetFileAttributesW(WidePath(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoFrom(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  constexpr size_t kLongestName = 255;  // UTF-16 units, on NTFS, FAT and exFAT alike
  if (WideFromUtf8(FileNameOf(path)).size() > kLongestName) return ENAMETOOLONG;
  // Whether the folder's access rules let us write there shows only when the file is created:
  // that failure names the file as well.
  return 0;
}

std::string WindowsFileSystem::ResolvedPath(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  const std::string absolute = Utf8FromWide(full);
  const Handle handle(OpenToLookAt(absolute));
  if (!handle.Valid()) {
    // Not there (yet): where its folder leads, and the name.
    const std::string folder = FolderOf(absolute);
    if (folder == absolute || folder.empty()) return absolute;
    return PathInFolder(ResolvedPath(folder), FileNameOf(absolute));
  }
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD final_length = ::GetFinalPathNameByHandleW(handle.Get(), final_path.data(),
                                                   static_cast<DWORD>(final_path.size()), 0);
  if (final_length >= final_path.size()) {
    final_path.resize(final_length);
    final_length = ::GetFinalPathNameByHandleW(handle.Get(), final_path.data(),
                                               static_cast<DWORD>(final_path.size()), 0);
  }
  if (final_length == 0 || final_length >= final_path.size()) return absolute;
  final_path.resize(final_length);
  if (final_path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + Utf8FromWide(final_path.substr(8));
  if (final_path.starts_with(L"\\\\?\\")) return Utf8FromWide(final_path.substr(4));
  return Utf8FromWide(final_path);
}

std::optional<FileIdentity> WindowsFileSystem::IdentityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const Handle handle(OpenToLookAt(path));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.Valid() || !::GetFileInformationByHandle(handle.Get(), &info)) return std::nullopt;
  return IdentityFrom(info);
}

std::vector<std::string> WindowsFileSystem::FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  ListFolder(folder, names);
  return names;
}

int WindowsFileSystem::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(WidePath(PathInFolder(folder, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root has no "." or "..": nothing at all is found there when it is empty.
    return error == ERROR_FILE_NOT_FOUND && IsFolder(folder) ? 0 : ErrnoFrom(error);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : ErrnoFrom(error);
}

void WindowsFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a name that is taken fails the move; write-through makes
  // the new name durable before the call returns.
  if (!::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    throw LastError(FileError::Operation::kRename, to);
  }
}

void WindowsFileSystem::SyncFolderOf(const std::string&) {
  // A folder cannot be flushed on Windows; the rename's write-through already made its name
  // durable.
}

bool WindowsFileSystem::RemoveFile(const std::string& path) {
  return ::DeleteFileW(WidePath(path).c_str()) != 0;
}

LockAttempt WindowsFileSystem::TryLock(const std::string& path) {
  // A holder that releases the lock removes its file: the name may be going while we open it
  // (then it cannot be opened for a moment), or go between our open and our lock.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Handle handle(::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (!handle.Valid()) {
      const DWORD error = ::GetLastError();
      if (IsFolder(path)) return LockAttempt::Failed(EISDIR);
      if ((error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING) &&
          attempt + 1 < kAttempts) {
        ::Sleep(1);
        continue;
      }
      return LockAttempt::Failed(ErrnoFrom(error));
    }
    // Never on anything but a file of our own making: what else has the name would be removed
    // with the lock.
    if (!IsPlainFile(handle.Get())) return LockAttempt::Failed(EEXIST);
    if (!LockLockByte(handle.Get())) {
      const DWORD error = ::GetLastError();
      LockAttempt busy;
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
        busy.held_elsewhere = true;
        busy.holder = HolderOf(handle.Get());
      } else {
        busy.system_error = ErrnoFrom(error);
      }
      return busy;
    }
    if (DeletePending(handle.Get())) {
      UnlockLockByte(handle.Get());
      continue;
    }
    const std::string holder = "process " + std::to_string(::GetCurrentProcessId());
    LARGE_INTEGER start{};
    DWORD written = 0;
    if (::SetFilePointerEx(handle.Get(), start, nullptr, FILE_BEGIN) &&
        ::SetEndOfFile(handle.Get())) {
      ::WriteFile(handle.Get(), holder.data(), static_cast<DWORD>(holder.size()), &written,
                  nullptr);
    }
    return LockAttempt::Taken(std::make_unique<WindowsFileLock>(handle.Release()));
  }
  return LockAttempt::Failed(EAGAIN);
}

std::optional<std::string> WindowsFileSystem::LockHolder(const std::string& path) {
  const Handle handle(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.Valid() || !IsPlainFile(handle.Get())) return std::nullopt;
  // Windows cannot ask who holds a range: taken at once, it was free (and is given back).
  if (LockLockByte(handle.Get())) {
    UnlockLockByte(handle.Get());
    return std::nullopt;
  }
  if (::GetLastError() != ERROR_LOCK_VIOLATION) return std::nullopt;
  return HolderOf(handle.Get());
}

}  // namespace platform
