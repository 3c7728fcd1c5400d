#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_error.h"
#include "platform/folder_of.h"
#include "platform/write_all.h"

namespace platform {

namespace {

FileIdentity IdentityFrom(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
          static_cast<uint64_t>(status.st_size),
          static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { Abort(); }

  size_t Read(void* buffer, size_t count) override {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::read(fd_, bytes + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError::FromErrno(errno, FileError::Operation::kRead, path_);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    position_ += done;
    return done;
  }

  void Seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      throw FileError::FromErrno(errno, FileError::Operation::kSeek, path_);
    }
    position_ = offset;
  }

  uint64_t Position() const override { return position_; }

  uint64_t Length() override { return Identity().size; }

  FileIdentity Identity() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
      throw FileError::FromErrno(errno, FileError::Operation::kRead, path_);
    }
    return IdentityFrom(status);
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
      throw FileError::FromErrno(errno, FileError::Operation::kRead, path_);
    }
  }

  void Abort() noexcept override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string path_;
  uint64_t position_ = 0;
};

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Write(const void* buffer, size_t count) override {
    system_error_ = WriteAll(fd_, buffer, count);
    return system_error_ == 0;
  }

  bool Sync() override {
    if (::fdatasync(fd_) == 0) return true;
    system_error_ = errno;
    return false;
  }

  bool Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
      system_error_ = errno;
      return false;
    }
    return true;
  }

  int SystemError() const override { return system_error_; }
  bool WritesFromAnyThread() const override { return true; }

 private:
  int fd_;
  int system_error_ = 0;
};

// The kernel's own file systems (/proc, /sys, ...): they show its state and refuse new files, even
// to a process that may write into their folders.
bool HoldsNoFiles(const struct statfs& file_system) {
  constexpr unsigned long kKernelFileSystems[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x62656570,  // configfs
      0xcafe4a11,  // bpf
      0x6e736673,  // nsfs
      0x6165676c,  // pstore
      0xde5e81e4,  // efivarfs
  };
  for (const unsigned long magic : kKernelFileSystems) {
    if (static_cast<unsigned long>(file_system.f_type) == magic) return true;
  }
  return false;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the holder of a lock wrote into its file.
std::string HolderOf(int fd) {
  char text[64];
  const ssize_t count = ::pread(fd, text, sizeof text, 0);
  return count > 0 ? std::string(text, static_cast<size_t>(count)) : std::string();
}

// A write lock on the whole file, or the test for one.
int LockWhole(int fd, int command, short type = F_WRLCK) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  const int result = ::fcntl(fd, command, &whole);
  return command == F_OFD_GETLK && result == 0 ? whole.l_type : result;
}

// An open file description lock: the kernel drops it when the last descriptor goes, so a lock
// left by a process that was killed holds nothing, and it can be tested without being taken.
class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileLock() override {
    // Removed while still held: whoever opened the name meanwhile finds it gone once it holds
    // the lock, and takes the name anew.
    struct stat named {};
    struct stat held {};
    if (::lstat(path_.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 && SameInode(named, held)) {
      ::unlink(path_.c_str());
    }
    ::close(fd_);
  }

 private:
  const int fd_;
  const std::string path_;
};

}  // namespace

LockAttempt PosixFileSystem::TryLock(const std::string& path) {
  // A holder that releases the lock removes its file: the name may go between our open and our
  // lock, and then the lock we hold is on a file that no longer has the name.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Never through a symbolic link, never on anything but a file of our own making: a FIFO or
    // a device under the lock's name would be removed with the lock.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return LockAttempt::Failed(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return LockAttempt::Failed(EEXIST);
    }
    if (LockWhole(fd, F_OFD_SETLK) != 0) {
      const int error = errno;
      LockAttempt busy;
      if (error == EAGAIN || error == EACCES) {
        busy.held_elsewhere = true;
        busy.holder = HolderOf(fd);
      } else {
        busy.system_error = error;
      }
      ::close(fd);
      return busy;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameInode(held, named)) {
      const std::string holder = "process " + std::to_string(::getpid());
      if (::ftruncate(fd, 0) == 0) WriteAll(fd, holder.data(), holder.size());
      return LockAttempt::Taken(std::make_unique<PosixFileLock>(fd, path));
    }
    ::close(fd);
  }
  return LockAttempt::Failed(EAGAIN);
}

std::optional<std::string> PosixFileSystem::LockHolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> holder;
  struct stat opened {};
  const int type =
      ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) ? LockWhole(fd, F_OFD_GETLK) : F_UNLCK;
  if (type >= 0 && type != F_UNLCK) holder = HolderOf(fd);
  ::close(fd);
  return holder;
}

std::unique_ptr<InputFile> PosixFileSystem::OpenInput(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, perhaps for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError::FromErrno(errno, FileError::Operation::kOpen, path);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError::FromErrno(error, FileError::Operation::kOpen, path);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode))
      throw FileError::FromErrno(EISDIR, FileError::Operation::kOpen, path);
    throw FileError::NotRegularFile(path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<PosixInputFile>(fd, path);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateOutput(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError::FromErrno(errno, FileError::Operation::kCreate, path);
  return std::make_unique<PosixOutputFile>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::OpenForAppending(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a reader; with it, one without fails (ENXIO).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO) throw FileError::NotRegularFile(path);
    throw FileError::FromErrno(errno, FileError::Operation::kOpen, path);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw FileError::NotRegularFile(path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixOutputFile>(fd);
}

bool PosixFileSystem::PathExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;  // a dangling link counts: creating over it fails too
}

PathKind PosixFileSystem::KindOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return PathKind::kNothing;
  if (S_ISREG(status.st_mode)) return PathKind::kFile;
  return S_ISDIR(status.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

bool PosixFileSystem::IsLink(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool PosixFileSystem::IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int PosixFileSystem::CanCreate(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  const std::string name = FileNameOf(path);
  const long longest_name = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (path.size() >= PATH_MAX || (longest_name > 0 && name.size() > size_t(longest_name))) {
    return ENAMETOOLONG;
  }
  // As the user the program acts as: write and search permission, and a writable mount.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct statfs file_system {};
  if (::statfs(folder.c_str(), &file_system) == 0 && HoldsNoFiles(file_system)) return EOPNOTSUPP;
  return 0;
}

std::optional<uint64_t> PosixFileSystem::FreeBytes(const std::string& folder) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return std::nullopt;
  // What an unprivileged writer may take: the blocks kept for root are not ours.
  return uint64_t(space.f_bavail) * uint64_t(space.f_frsize);
}

std::string PosixFileSystem::ResolvedPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path resolved = fs::absolute(path, error);
  if (error) return path;
  // The links that exist are resolved by weakly_canonical; a dangling one at the end it keeps.
  constexpr int kMostLinks = 40;  // as the kernel follows (ELOOP)
  for (int links = 0; links < kMostLinks; ++links) {
    fs::path canonical = fs::weakly_canonical(resolved, error);
    // A path that cannot be examined (in a folder that may not be entered) stays as it is spelled,
    // made absolute: only another spelling of that name leads to the same place.
    if (error) break;
    resolved = std::move(canonical);
    if (!fs::is_symlink(fs::symlink_status(resolved, error))) break;
    const fs::path target = fs::read_symlink(resolved, error);
    if (error) break;
    resolved = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return resolved.lexically_normal().string();
}

std::optional<FileIdentity> PosixFileSystem::IdentityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityFrom(status);
}

std::vector<std::string> PosixFileSystem::FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  ListFolder(folder, names);
  return names;
}

int PosixFileSystem::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return errno;
}

void PosixFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) {
    throw FileError::FromErrno(errno, FileError::Operation::kRename, to);
  }
  // A file system without the flag: a hard link fails as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) {
    throw FileError::FromErrno(errno, FileError::Operation::kRename, to);
  }
  if (::unlink(from.c_str()) != 0) {
    throw FileError::FromErrno(errno, FileError::Operation::kRename, from);
  }
}

void PosixFileSystem::SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError::FromErrno(errno, FileError::Operation::kSync, folder);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw FileError::FromErrno(error, FileError::Operation::kSync, folder);
}

bool PosixFileSystem::RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
