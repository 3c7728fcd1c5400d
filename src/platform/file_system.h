#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What tells one version of a file from another: which file it is and how it was last left.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;  // modification time, nanoseconds since 1970
  bool operator==(const FileIdentity&) const = default;
};

// A file opened for reading. Every failure raises FileError naming the file.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual void Seek(uint64_t offset) = 0;
  virtual uint64_t Position() const = 0;
  virtual uint64_t Length() = 0;
  // The open file's identity now.
  virtual FileIdentity Identity() = 0;
  // Ordinary close: a failure raises FileError.
  virtual void Close() = 0;
  // Abort-style close: never reports an error.
  virtual void Abort() noexcept = 0;
};

// A file created for writing. Failures are returned, not raised, so a caller can keep a
// stream-like failed state; SystemError() tells the operating system's reason.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all `count` bytes or returns false.
  virtual bool Write(const void* buffer, size_t count) = 0;
  // Waits until what was written is on the disk (data, not every attribute); false on failure.
  virtual bool Sync() = 0;
  virtual bool Close() = 0;
  virtual int SystemError() const = 0;
  // Whether Write may be called from another thread than the one that created the file (one
  // thread at a time), so that a writer can write behind.
  virtual bool WritesFromAnyThread() const { return false; }
};

// What a name leads to, links followed.
enum class PathKind { kNothing, kFile, kFolder, kOther /* a FIFO, a device, a socket */ };

// A lock that runs take on a name before they work on what it guards. Released when the object
// goes, and by the system when the process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// What came of trying to take a lock.
struct LockAttempt {
  std::unique_ptr<FileLock> lock;  // taken: held until it goes
  bool held_elsewhere = false;     // another process holds it
  std::string holder;              // then: what it wrote there ("process 1234"); may be empty
  int system_error = 0;            // neither: why it could not be taken (errno)

  static LockAttempt Taken(std::unique_ptr<FileLock> lock) {
    LockAttempt attempt;
    attempt.lock = std::move(lock);
    return attempt;
  }
  static LockAttempt Failed(int system_error) {
    LockAttempt attempt;
    attempt.system_error = system_error;
    return attempt;
  }
};

// The file services the core needs; tests replace them to count or fail operations.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file for reading with the sequential-scan hint; raises FileError, also for
  // anything that is not a regular file (never waiting for a FIFO or device).
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Creates a new file; never opens or truncates an existing one. Raises FileError,
  // with SystemError() EEXIST when something is already there.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;
  // Opens `path` for appending, creating it when missing; only a regular file (never waiting
  // for a FIFO). Raises FileError (FileError::NotRegularFile for anything else). (A file system
  // in memory has none.)
  virtual std::unique_ptr<OutputFile> OpenForAppending(const std::string& path);
  // Whether anything (file, folder, device) exists under `path`.
  virtual bool PathExists(const std::string& path) = 0;
  // What `path` leads to, following links. (A file system in memory: a file or nothing.)
  virtual PathKind KindOf(const std::string& path) {
    return PathExists(path) ? PathKind::kFile : PathKind::kNothing;
  }
  // Whether `path` itself is a symbolic link (or, on Windows, any reparse point: a junction).
  virtual bool IsLink(const std::string& /*path*/) { return false; }
  // Whether `path` names a folder, following a last symbolic link. (A file system in memory
  // has none.)
  virtual bool IsFolder(const std::string& /*path*/) { return false; }
  // Whether a new file could be created at `path`, without creating anything: 0 when its folder
  // exists, is a folder this process may write into, on a file system that holds files, and the
  // name fits; else the operating system's reason (ENOENT, ENOTDIR, EACCES, EROFS, ENAMETOOLONG,
  // ...). Whether `path` itself is taken is PathExists's to say. (In memory: always 0.)
  virtual int CanCreate(const std::string& /*path*/) { return 0; }
  // The bytes that a new file in `folder` could take now, as far as this process may use them;
  // nothing when it cannot be told. (In memory: nothing.)
  virtual std::optional<uint64_t> FreeBytes(const std::string& /*folder*/) { return std::nullopt; }
  // Where `path` leads: absolute, without "." and "..", every symbolic link followed (a
  // dangling one at the end too: a file created through it lands where it points), so that two
  // spellings of one name compare equal whether or not it exists yet. (In memory: the name
  // made normal.)
  virtual std::string ResolvedPath(const std::string& path);
  // Which file `path` names now, following links; nullopt when it cannot be examined.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& /*path*/) {
    return std::nullopt;
  }
  // The names in `folder`, "." and ".." left out; empty when it cannot be read.
  virtual std::vector<std::string> FolderEntries(const std::string& /*folder*/) { return {}; }
  // The same into `names`, and why the folder cannot be read: 0, or the operating system's
  // reason (an errno value).
  virtual int ListFolder(const std::string& folder, std::vector<std::string>& names) {
    names = FolderEntries(folder);
    return 0;
  }
  // Gives the file `from` the name `to`, never replacing anything there; raises FileError,
  // with SystemError() EEXIST when `to` exists.
  virtual void RenameWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // Makes the names in the folder that holds `path` durable; raises FileError.
  virtual void SyncFolderOf(const std::string& path) = 0;
  // Removes a file that this program created and gives up (a staged output that failed); false
  // when it could not. (A file system that cannot remove files keeps them.)
  virtual bool RemoveFile(const std::string& /*path*/) { return false; }
  // Takes the lock named `path`, creating its file, unless another process holds it; never
  // waits. Its file goes when it is released; one left by a process that ended holds nothing and
  // is taken over. (In memory: always taken.)
  virtual LockAttempt TryLock(const std::string& path);
  // Whether another process holds the lock named `path`, and what it wrote there; creates and
  // takes nothing. (In memory: never.)
  virtual std::optional<std::string> LockHolder(const std::string& /*path*/) {
    return std::nullopt;
  }
};

// The operating system's files.
FileSystem& DefaultFileSystem();

}  // namespace platform
