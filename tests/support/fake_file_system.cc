/*
 * An in-memory file system for tests, standing in for the platform's file operations: files are
 * shared File records in a map keyed by path, and paths it does not hold fall through to an
 * optional backing file system. Every operation first asks Fails, which runs the `before` hook and
 * then counts the call against each registered Fault, so a test can fail the nth open, read,
 * write, sync, close or rename with a chosen errno. The Input and Output handles keep a reference
 * to their owner and update its counters of bytes read, bytes written, open files and failed
 * writes under its mutex. Writes go through Append, which can keep every byte, only the last ones,
 * or only the count, so that very large outputs need not be held.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_error.h"

namespace test_support {

namespace {

// Maps the fake's finer operations onto the kinds a FileError reports: closing an output counts as
// a write, syncing a folder as a sync, and every other one, reads, input closes, length and
// identity queries among them, as a read.
platform::FileError::Operation ErrorOperation(Operation operation) {
  switch (operation) {
    case Operation::kOpenInput:
      return platform::FileError::Operation::kOpen;
    case Operation::kCreateOutput:
      return platform::FileError::Operation::kCreate;
    case Operation::kWrite:
    case Operation::kCloseOutput:
      return platform::FileError::Operation::kWrite;
    case Operation::kRename:
      return platform::FileError::Operation::kRename;
    case Operation::kSync:
    case Operation::kSyncFolder:
      return platform::FileError::Operation::kSync;
    default:
      return platform::FileError::Operation::kRead;
  }
}

}  // namespace

// A held file, or a real one of the backing file system, with the operations counted and failed.
class FakeFileSystem::Input : public platform::InputFile {
 public:
  // `file` is null when the path was opened from the backing file system; then `real` does the
  // work and this handle only counts and fails calls.
  Input(FakeFileSystem& owner, std::shared_ptr<File> file,
        std::unique_ptr<platform::InputFile> real, std::string path)
      : owner_(owner), file_(std::move(file)), real_(std::move(real)), path_(std::move(path)) {}
  ~Input() override { MarkClosed(); }

  // An injected fault without `partial` throws before anything is read; with `partial` the read
  // still runs and moves the position, but only half of it is returned.
  size_t Read(void* buffer, size_t count) override {
    int error = 0;
    bool partial = false;
    const bool fails = owner_.Fails(Operation::kRead, path_, error, partial);
    if (fails && !partial) owner_.Throw(Operation::kRead, error, path_);
    {
      std::lock_guard lock(owner_.mutex_);
      // The read limit refuses a whole read that would carry the total past it: with the limit at
      // 100, 90 bytes read and 16 asked, it throws although 10 bytes could still be served.
      if (owner_.bytes_read_ + count > owner_.read_limit_) {
        owner_.Throw(Operation::kRead, owner_.read_limit_error_, path_);
      }
    }
    const size_t read = ReadSource(static_cast<uint8_t*>(buffer), count);
    std::lock_guard lock(owner_.mutex_);
    owner_.bytes_read_ += read;
    if (!fails) return read;
    if (read == 0) --owner_.injected_;  // nothing left to withhold
    return read / 2;                    // the bytes after it are never handed out
  }
  void Seek(uint64_t offset) override {
    if (real_) return real_->Seek(offset);
    position_ = offset;
  }
  uint64_t Position() const override { return real_ ? real_->Position() : position_; }
  uint64_t Length() override {
    Check(Operation::kLength);
    if (real_) return real_->Length();
    std::lock_guard lock(owner_.mutex_);
    return file_->length;
  }
  // Length and modified time take part, so appending to or resizing the file after this call
  // yields a different identity for the same record.
  platform::FileIdentity Identity() override {
    Check(Operation::kIdentity);
    if (real_) return real_->Identity();
    std::lock_guard lock(owner_.mutex_);
    return {1, reinterpret_cast<uintptr_t>(file_.get()), file_->length, file_->modified};
  }
  // Marked closed before the fault check, so a failing close still lowers the open-file count; the
  // real file is aborted so it is not left open when the error is thrown.
  void Close() override {
    MarkClosed();
    int error = 0;
    bool partial = false;
    if (owner_.Fails(Operation::kCloseInput, path_, error, partial)) {
      if (real_) real_->Abort();
      owner_.Throw(Operation::kCloseInput, error, path_);
    }
    if (real_) real_->Close();
  }
  void Abort() noexcept override {
    MarkClosed();
    if (real_) real_->Abort();
  }

 private:
  size_t ReadSource(uint8_t* out, size_t count) {
    if (real_) return real_->Read(out, count);
    std::lock_guard lock(owner_.mutex_);
    const size_t read = owner_.ReadAt(*file_, position_, out, count);
    position_ += read;
    return read;
  }
  void Check(Operation operation) {
    int error = 0;
    bool partial = false;
    if (owner_.Fails(operation, path_, error, partial)) owner_.Throw(operation, error, path_);
  }
  void MarkClosed() {
    std::lock_guard lock(owner_.mutex_);
    if (open_) --owner_.open_files_;
    open_ = false;
  }

  FakeFileSystem& owner_;
  std::shared_ptr<File> file_;
  std::unique_ptr<platform::InputFile> real_;
  std::string path_;
  uint64_t position_ = 0;
  bool open_ = true;
};

class FakeFileSystem::Output : public platform::OutputFile {
 public:
  Output(FakeFileSystem& owner, std::shared_ptr<File> file, std::string path)
      : owner_(owner), file_(std::move(file)), path_(std::move(path)) {}
  ~Output() override { MarkClosed(); }

  // Every attempted size is recorded, failed ones included. A partial fault writes half the bytes
  // and still reports failure; the write limit, like the read limit, fails the whole write that
  // would cross it and appends nothing.
  bool Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int error = 0;
    bool partial = false;
    const bool fails = owner_.Fails(Operation::kWrite, path_, error, partial);
    std::lock_guard lock(owner_.mutex_);
    file_->write_sizes.push_back(count);
    if (fails) {
      if (partial) owner_.Append(*file_, bytes, count / 2);
      return Failed(error);
    }
    if (owner_.bytes_written_ + count > owner_.write_limit_) {
      return Failed(owner_.write_limit_error_);
    }
    owner_.Append(*file_, bytes, count);
    return true;
  }
  bool Sync() override { return Succeeds(Operation::kSync); }
  // Marked closed first so that an injected close failure still lowers the open-file count.
  bool Close() override {
    MarkClosed();
    return Succeeds(Operation::kCloseOutput);
  }
  int SystemError() const override { return system_error_; }
  bool WritesFromAnyThread() const override { return owner_.threaded_writes_; }

 private:
  // Failed always returns false, so this is true when no fault strikes and otherwise records the
  // error and yields false.
  bool Succeeds(Operation operation) {
    int error = 0;
    bool partial = false;
    return !owner_.Fails(operation, path_, error, partial) || Failed(error);
  }
  bool Failed(int error) {
    std::lock_guard lock(owner_.mutex_);
    ++owner_.failed_writes_;
    system_error_ = error;
    return false;
  }
  void MarkClosed() {
    std::lock_guard lock(owner_.mutex_);
    if (open_) --owner_.open_files_;
    open_ = false;
  }

  FakeFileSystem& owner_;
  std::shared_ptr<File> file_;
  std::string path_;
  int system_error_ = 0;
  bool open_ = true;
};

// Replaces any record held at `path` with a new one; handles already open keep the old record
// through their shared pointer. Each change takes the next clock value as its modified time.
void FakeFileSystem::AddFile(const std::string& path, Bytes bytes) {
  std::lock_guard lock(mutex_);
  auto file = std::make_shared<File>();
  file->length = bytes.size();
  file->bytes = std::move(bytes);
  file->modified = ++clock_;
  files_[path] = std::move(file);
}

void FakeFileSystem::AddGeneratedFile(const std::string& path, uint64_t length,
                                      Generator generate) {
  std::lock_guard lock(mutex_);
  auto file = std::make_shared<File>();
  file->length = length;
  file->generate = std::move(generate);
  file->modified = ++clock_;
  files_[path] = std::move(file);
}

void FakeFileSystem::Resize(const std::string& path, uint64_t length) {
  std::lock_guard lock(mutex_);
  File& file = *files_.at(path);
  // A generated file keeps no bytes, so only its length changes.
  if (!file.generate) file.bytes.resize(length);
  file.length = length;
  file.modified = ++clock_;
}

void FakeFileSystem::Append(const std::string& path, const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  File& file = *files_.at(path);
  file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
  file.length += bytes.size();
  file.modified = ++clock_;
}

void FakeFileSystem::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
}

bool FakeFileSystem::Holds(const std::string& path) const {
  return Find(path) != nullptr;
}

FakeFileSystem::Bytes FakeFileSystem::Contents(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<File> file = Find(path);
  if (!file) return {};
  if (!file->generate) return file->bytes;
  Bytes bytes(file->length);
  ReadAt(*file, 0, bytes.data(), bytes.size());
  return bytes;
}

std::vector<size_t> FakeFileSystem::WriteSizes(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<File> file = Find(path);
  return file ? file->write_sizes : std::vector<size_t>{};
}

uint64_t FakeFileSystem::Size(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<File> file = Find(path);
  return file ? file->length : 0;
}

FakeFileSystem::Bytes FakeFileSystem::ContentsAt(const std::string& path, uint64_t offset,
                                                 size_t count) const {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<File> file = Find(path);
  // Empty when any part of the range has been dropped by KeepOutputs or lies past the end.
  if (!file || offset < file->dropped || offset + count > file->length) return {};
  Bytes bytes(count);
  ReadAt(*file, offset, bytes.data(), count);
  return bytes;
}

void FakeFileSystem::KeepOutputs(Keep keep, size_t tail_bytes) {
  keep_ = keep;
  tail_bytes_ = tail_bytes;
}

// `counted_` runs alongside `faults_`, one call counter per fault, starting at zero.
void FakeFileSystem::Fail(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
  counted_.push_back(0);
}

void FakeFileSystem::FailWritesAfter(uint64_t bytes, int error) {
  write_limit_ = bytes;
  write_limit_error_ = error;
}

void FakeFileSystem::FailReadsAfter(uint64_t bytes, int error) {
  read_limit_ = bytes;
  read_limit_error_ = error;
}

uint64_t FakeFileSystem::BytesRead() const {
  std::lock_guard lock(mutex_);
  return bytes_read_;
}

uint64_t FakeFileSystem::BytesWritten() const {
  std::lock_guard lock(mutex_);
  return bytes_written_;
}

int FakeFileSystem::OpenFiles() const {
  std::lock_guard lock(mutex_);
  return open_files_;
}

int FakeFileSystem::FailedWrites() const {
  std::lock_guard lock(mutex_);
  return failed_writes_;
}

bool FakeFileSystem::FaultInjected() const {
  std::lock_guard lock(mutex_);
  return injected_ > 0;
}

// The counter of the first registered fault only; 0 when there is none.
uint64_t FakeFileSystem::Counted() const {
  std::lock_guard lock(mutex_);
  return counted_.empty() ? 0 : counted_.front();
}

std::vector<std::string> FakeFileSystem::OpenedInputs() const {
  std::lock_guard lock(mutex_);
  return opened_inputs_;
}

std::unique_ptr<platform::InputFile> FakeFileSystem::OpenInput(const std::string& path) {
  int error = 0;
  bool partial = false;
  // The fault is checked before the path is looked up, so an injected error wins over ENOENT.
  if (Fails(Operation::kOpenInput, path, error, partial)) Throw(Operation::kOpenInput, error, path);
  std::shared_ptr<File> file = Find(path);
  std::unique_ptr<platform::InputFile> real;
  if (!file && backing_ == nullptr) Throw(Operation::kOpenInput, ENOENT, path);
  if (!file) real = backing_->OpenInput(path);
  std::lock_guard lock(mutex_);
  opened_inputs_.push_back(path);
  ++open_files_;
  return std::make_unique<Input>(*this, std::move(file), std::move(real), path);
}

std::unique_ptr<platform::OutputFile> FakeFileSystem::CreateOutput(const std::string& path) {
  int error = 0;
  bool partial = false;
  if (Fails(Operation::kCreateOutput, path, error, partial)) {
    Throw(Operation::kCreateOutput, error, path);
  }
  std::lock_guard lock(mutex_);
  // An output is never created over a held or backing file: EEXIST instead.
  if (PathExists(path)) Throw(Operation::kCreateOutput, EEXIST, path);
  auto file = std::make_shared<File>();
  // The keep settings in force now apply to this output for its whole life.
  file->keep = keep_;
  file->tail_bytes = tail_bytes_;
  file->modified = ++clock_;
  files_[path] = file;
  ++open_files_;
  return std::make_unique<Output>(*this, std::move(file), path);
}

bool FakeFileSystem::PathExists(const std::string& path) {
  std::lock_guard lock(mutex_);
  return Find(path) != nullptr || (backing_ != nullptr && backing_->PathExists(path));
}

std::string FakeFileSystem::ResolvedPath(const std::string& path) {
  if (backing_ != nullptr && !Holds(path)) return backing_->ResolvedPath(path);
  return platform::FileSystem::ResolvedPath(path);
}

std::optional<platform::FileIdentity> FakeFileSystem::IdentityOf(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (const std::shared_ptr<File> file = Find(path)) {
    return platform::FileIdentity{1, reinterpret_cast<uintptr_t>(file.get()), file->length,
                                  file->modified};
  }
  return backing_ != nullptr ? backing_->IdentityOf(path) : std::nullopt;
}

void FakeFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  int error = 0;
  bool partial = false;
  // The fault is counted against the destination path, not the source.
  if (Fails(Operation::kRename, to, error, partial)) Throw(Operation::kRename, error, to);
  std::lock_guard lock(mutex_);
  if (PathExists(to)) Throw(Operation::kRename, EEXIST, to);
  const std::shared_ptr<File> file = Find(from);
  if (!file) Throw(Operation::kRename, ENOENT, from);
  files_.erase(from);
  // The same record moves, so a handle still open on `from` keeps writing to the renamed file.
  files_[to] = file;
}

void FakeFileSystem::SyncFolderOf(const std::string& path) {
  int error = 0;
  bool partial = false;
  if (Fails(Operation::kSyncFolder, path, error, partial)) {
    Throw(Operation::kSyncFolder, error, path);
  }
}

bool FakeFileSystem::RemoveFile(const std::string& path) {
  if (Holds(path)) {
    Remove(path);
    return true;
  }
  return backing_ != nullptr && backing_->RemoveFile(path);
}

// The hook runs before the lock is taken, so it may change files, for instance by appending or
// adding one, just before the operation it sees. Faults are tried in order and counting stops at
// the first that strikes, so later faults do not count this call. With nth = 2 the first matching
// call passes and the second fails; with for_good every later one fails too.
bool FakeFileSystem::Fails(Operation operation, const std::string& path, int& error,
                           bool& partial) {
  if (before) before(operation, path);
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < faults_.size(); ++i) {
    const Fault& fault = faults_[i];
    if (fault.operations.count(operation) == 0) continue;
    const uint64_t n = ++counted_[i];
    if (n == fault.nth || (fault.for_good && n > fault.nth)) {
      ++injected_;
      error = fault.error;
      partial = fault.partial;
      return true;
    }
  }
  return false;
}

void FakeFileSystem::Throw(Operation operation, int error, const std::string& path) const {
  throw platform::FileError::FromErrno(error, ErrorOperation(operation), path);
}

std::shared_ptr<FakeFileSystem::File> FakeFileSystem::Find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : found->second;
}

// Serves at most what lies past `offset`: length 100, offset 90, count 16 gives 10. Stored bytes
// begin at `dropped`, hence the shifted index.
size_t FakeFileSystem::ReadAt(const File& file, uint64_t offset, uint8_t* out, size_t count) const {
  if (offset >= file.length) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, file.length - offset));
  if (file.generate) {
    file.generate(offset, out, n);
  } else if (n > 0) {
    std::memcpy(out, file.bytes.data() + (offset - file.dropped), n);
  }
  return n;
}

// Counts and length grow by every byte, even when none are kept.
void FakeFileSystem::Append(File& file, const uint8_t* data, size_t count) {
  bytes_written_ += count;
  file.length += count;
  if (file.keep == Keep::kCountOnly) {
    // Nothing is stored: every byte so far counts as dropped.
    file.dropped = file.length;
    return;
  }
  file.bytes.insert(file.bytes.end(), data, data + count);
  // Trims only once the stored bytes exceed twice the tail, so trimming is not done on every
  // write: with a tail of 100 and 201 stored, 101 are dropped and the last 100 kept.
  if (file.keep == Keep::kTail && file.bytes.size() > 2 * file.tail_bytes) {
    const size_t drop = file.bytes.size() - file.tail_bytes;
    file.bytes.erase(file.bytes.begin(), file.bytes.begin() + static_cast<ptrdiff_t>(drop));
    file.dropped += drop;
  }
}

}  // namespace test_support
