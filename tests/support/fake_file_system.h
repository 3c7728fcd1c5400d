#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace test_support {

// The file operations a FakeFileSystem can fail.
enum class Operation {
  kOpenInput,
  kRead,
  kLength,
  kIdentity,
  kCloseInput,
  kCreateOutput,
  kWrite,
  kSync,
  kCloseOutput,
  kRename,
  kSyncFolder,
};

// Which operations fail, and how: the `nth` operation counted among `operations` fails (and,
// `for_good`, every one after it) with `error`. `partial`: a failing write first writes half
// of its bytes; a failing read returns half of what it read, without an error, as if the file
// ended there.
struct Fault {
  std::set<Operation> operations;
  uint64_t nth = 1;
  bool for_good = false;
  int error = 0;
  bool partial = false;
};

// A file system for tests, fuzzers and the bench, in memory: files given as bytes or generated
// as they are read, outputs kept whole, counted only, or kept as their last bytes. Paths that
// it does not hold are looked up in `backing` (the operating system's files, say), so that it
// can also count and fail the operations on real files. Any operation can be made to fail, the
// Nth of a kind or after a number of bytes, and a hook runs before every operation.
// Safe to use from the output stream's writer thread.
class FakeFileSystem : public platform::FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;
  // Fills `out` with `count` bytes of a generated file from `offset`.
  using Generator = std::function<void(uint64_t offset, uint8_t* out, size_t count)>;

  enum class Keep { kAll, kCountOnly, kTail };

  explicit FakeFileSystem(platform::FileSystem* backing = nullptr) : backing_(backing) {}

  // Files.
  void AddFile(const std::string& path, Bytes bytes);
  void AddGeneratedFile(const std::string& path, uint64_t length, Generator generate);
  // Cuts or extends (with zeros) a held file, or adds bytes at its end; open files see the
  // change at their next read.
  void Resize(const std::string& path, uint64_t length);
  void Append(const std::string& path, const Bytes& bytes);
  void Remove(const std::string& path);
  bool Holds(const std::string& path) const;
  // The bytes of a held file (an output too); with Keep::kTail only the last bytes.
  Bytes Contents(const std::string& path) const;
  uint64_t Size(const std::string& path) const;
  // The size of every write to an output, in order (failed ones too).
  std::vector<size_t> WriteSizes(const std::string& path) const;
  // The `count` bytes of `path` at `offset`; empty when they are not kept.
  Bytes ContentsAt(const std::string& path, uint64_t offset, size_t count) const;

  // How outputs keep what is written (default: all of it).
  void KeepOutputs(Keep keep, size_t tail_bytes = 0);
  // Lets the output stream write from its own thread, as it does with the system's files.
  void SetThreadedWrites(bool threaded) { threaded_writes_ = threaded; }
  // What FreeBytes answers for every folder; unset: the backing's answer, or nothing.
  void SetFreeBytes(std::optional<uint64_t> bytes) { free_bytes_ = bytes; }

  // Faults.
  void Fail(const Fault& fault);
  // A write that would take the outputs past `bytes` in all fails with `error`, writing nothing.
  void FailWritesAfter(uint64_t bytes, int error);
  // A read that would take the inputs past `bytes` in all fails with `error`.
  void FailReadsAfter(uint64_t bytes, int error);
  // Runs before every operation, with the path it concerns; may throw, add files, or resize.
  std::function<void(Operation, const std::string& path)> before;

  // What happened.
  uint64_t BytesRead() const;
  uint64_t BytesWritten() const;
  int OpenFiles() const;
  bool FaultInjected() const;
  int FailedWrites() const;  // writes, syncs and closes of outputs that failed
  uint64_t Counted() const;  // operations counted for the fault so far
  std::vector<std::string> OpenedInputs() const;

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  // The real file system's answers where there is one behind; else every name can be created.
  bool IsFolder(const std::string& path) override {
    return backing_ != nullptr && backing_->IsFolder(path);
  }
  int CanCreate(const std::string& path) override {
    return backing_ != nullptr ? backing_->CanCreate(path) : 0;
  }
  std::optional<uint64_t> FreeBytes(const std::string& folder) override {
    if (free_bytes_ || backing_ == nullptr) return free_bytes_;
    return backing_->FreeBytes(folder);
  }
  // A lock another process holds on a real file is held here too.
  std::optional<std::string> LockHolder(const std::string& path) override {
    return backing_ != nullptr ? backing_->LockHolder(path) : std::nullopt;
  }
  // Held files are files of their own (each its own inode); other paths ask the backing.
  std::string ResolvedPath(const std::string& path) override;
  std::optional<platform::FileIdentity> IdentityOf(const std::string& path) override;
  std::vector<std::string> FolderEntries(const std::string& folder) override {
    return backing_ != nullptr ? backing_->FolderEntries(folder) : std::vector<std::string>{};
  }
  void RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  void SyncFolderOf(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;

 private:
  class Input;
  class Output;
  struct File {
    Bytes bytes;  // what is kept
    uint64_t length = 0;
    uint64_t dropped = 0;  // bytes before `bytes` that are not kept
    Generator generate;
    Keep keep = Keep::kAll;
    size_t tail_bytes = 0;
    int64_t modified = 0;
    std::vector<size_t> write_sizes;
  };

  // Runs the hook, counts the operation; true when it is to fail (the error in `error`).
  bool Fails(Operation operation, const std::string& path, int& error, bool& partial);
  [[noreturn]] void Throw(Operation operation, int error, const std::string& path) const;
  std::shared_ptr<File> Find(const std::string& path) const;
  size_t ReadAt(const File& file, uint64_t offset, uint8_t* out, size_t count) const;
  void Append(File& file, const uint8_t* data, size_t count);

  platform::FileSystem* backing_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, std::shared_ptr<File>> files_;
  Keep keep_ = Keep::kAll;
  size_t tail_bytes_ = 0;
  bool threaded_writes_ = false;
  std::optional<uint64_t> free_bytes_;
  std::vector<Fault> faults_;
  std::vector<uint64_t> counted_;
  uint64_t write_limit_ = UINT64_MAX;
  int write_limit_error_ = 0;
  uint64_t read_limit_ = UINT64_MAX;
  int read_limit_error_ = 0;
  uint64_t bytes_read_ = 0;
  uint64_t bytes_written_ = 0;
  int open_files_ = 0;
  int injected_ = 0;
  int failed_writes_ = 0;
  int64_t clock_ = 0;
  std::vector<std::string> opened_inputs_;
};

}  // namespace test_support
