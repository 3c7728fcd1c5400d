/*
 * Keeps input and output files in maps from path to shared byte vectors, behind the
 * platform::FileSystem interface. OpenInput and CreateOutput hand out streams that hold a
 * reference back to this object and a shared pointer to the bytes, so reads and writes go straight
 * to the maps' vectors and update the shared counters of bytes read, open files and refused
 * writes. A path can be created as an output only if neither map holds it. Each stream counts
 * itself in open_files_ from construction until its first Close or Abort, so a test can check that
 * nothing was left open; streams must not outlive this object.
 */
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_system.h"

// Files held in memory, so a fuzzer run costs no system calls and leaves nothing behind.
// Inputs are never changed; outputs may be given a capacity past which writes fail with ENOSPC.
class MemoryFileSystem : public platform::FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  // Replaces any input of the same path; a stream already open on the old bytes keeps reading them
  // through its own shared pointer.
  void AddInput(const std::string& path, Bytes bytes) {
    inputs_[path] = std::make_shared<const Bytes>(std::move(bytes));
  }
  // Throws std::out_of_range for a path never added, since map::at is used.
  const Bytes& Input(const std::string& path) const { return *inputs_.at(path); }
  // Returns null for a path never created as an output; inputs are not looked up here.
  const Bytes* Output(const std::string& path) const {
    auto found = outputs_.find(path);
    return found == outputs_.end() ? nullptr : found->second.get();
  }
  // 0: unlimited.
  void SetOutputCapacity(size_t bytes) { output_capacity_ = bytes; }
  // Lets the output stream write from its own thread, as it does with the system's files.
  void SetOutputThreaded(bool threaded) { output_threaded_ = threaded; }
  uint64_t BytesRead() const { return bytes_read_; }
  int OpenFiles() const { return open_files_; }
  int FailedWrites() const { return failed_writes_; }

  // Only inputs can be opened for reading; an output path gives ENOENT just like an unknown one.
  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    auto found = inputs_.find(path);
    if (found == inputs_.end()) {
      throw platform::FileError::FromErrno(ENOENT, platform::FileError::Operation::kOpen, path);
    }
    return std::make_unique<MemoryInput>(*this, found->second);
  }

  // EEXIST when the path is an input or an earlier output, so one output path can be created once
  // per instance.
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    if (PathExists(path)) {
      throw platform::FileError::FromErrno(EEXIST, platform::FileError::Operation::kCreate, path);
    }
    auto bytes = std::make_shared<Bytes>();
    outputs_[path] = bytes;
    return std::make_unique<MemoryOutput>(*this, bytes);
  }

  bool PathExists(const std::string& path) override {
    return inputs_.count(path) != 0 || outputs_.count(path) != 0;
  }

 private:
  class MemoryInput : public platform::InputFile {
   public:
    MemoryInput(MemoryFileSystem& owner, std::shared_ptr<const Bytes> bytes)
        : owner_(owner), bytes_(std::move(bytes)) {
      ++owner_.open_files_;
    }
    ~MemoryInput() override { Abort(); }

    // Clamps to the bytes left: 10 bytes, position 8, count 5 copies 2; at or past the end,
    // including after a Seek beyond the length, it returns 0.
    size_t Read(void* buffer, size_t count) override {
      const size_t left = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
      const size_t done = count < left ? count : left;
      if (done > 0) std::memcpy(buffer, bytes_->data() + position_, done);
      position_ += done;
      owner_.bytes_read_ += done;
      return done;
    }
    // Unbounded; Read treats any position past the end as no bytes left.
    void Seek(uint64_t offset) override { position_ = offset; }
    uint64_t Position() const override { return position_; }
    uint64_t Length() override { return bytes_->size(); }
    void Close() override { Abort(); }
    // open_ makes this run the decrement once, whether reached through Close, Abort or the
    // destructor.
    void Abort() noexcept override {
      if (open_) --owner_.open_files_;
      open_ = false;
    }

   private:
    MemoryFileSystem& owner_;
    std::shared_ptr<const Bytes> bytes_;
    uint64_t position_ = 0;
    bool open_ = true;
  };

  class MemoryOutput : public platform::OutputFile {
   public:
    MemoryOutput(MemoryFileSystem& owner, std::shared_ptr<Bytes> bytes)
        : owner_(owner), bytes_(std::move(bytes)) {
      ++owner_.open_files_;
    }
    ~MemoryOutput() override { Close(); }

    // A refused write appends nothing and leaves ENOSPC in error_ for SystemError; a later write
    // that fits still succeeds.
    bool Write(const void* buffer, size_t count) override {
      const size_t capacity = owner_.output_capacity_;
      if (capacity != 0 && bytes_->size() + count > capacity) {
        error_ = ENOSPC;
        ++owner_.failed_writes_;
        return false;
      }
      const auto* data = static_cast<const uint8_t*>(buffer);
      bytes_->insert(bytes_->end(), data, data + count);
      return true;
    }
    // Reports success every time, also on a second call.
    bool Close() override {
      if (open_) --owner_.open_files_;
      open_ = false;
      return true;
    }
    int SystemError() const override { return error_; }
    bool WritesFromAnyThread() const override { return owner_.output_threaded_; }

   private:
    MemoryFileSystem& owner_;
    std::shared_ptr<Bytes> bytes_;
    int error_ = 0;
    bool open_ = true;
  };

  std::map<std::string, std::shared_ptr<const Bytes>> inputs_;
  std::map<std::string, std::shared_ptr<Bytes>> outputs_;
  size_t output_capacity_ = 0;
  bool output_threaded_ = false;
  uint64_t bytes_read_ = 0;
  int open_files_ = 0;
  int failed_writes_ = 0;
};
