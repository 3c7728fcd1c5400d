#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_error.h"
#include "platform/file_system.h"

// Wraps a real file system: counts what its input files read and how many are still open, and
// fails on request the way a disk or the operating system would (FileError with an errno).
class InstrumentedFileSystem : public platform::FileSystem {
 public:
  struct Faults {
    int open_error = 0;             // errno raised by OpenInput
    int read_error = 0;             // errno raised by a Read that would pass read_error_after
    uint64_t read_error_after = 0;  // bytes all input files may read before read_error
    int length_error = 0;           // errno raised by Length
  };

  explicit InstrumentedFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  Faults faults;
  uint64_t BytesRead() const { return bytes_read_; }
  int OpenInputs() const { return open_inputs_; }

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    if (faults.open_error != 0) {
      throw platform::FileError::FromErrno(faults.open_error, platform::FileError::Operation::kOpen,
                                           path);
    }
    auto file = std::make_unique<File>(*this, inner_.OpenInput(path), path);
    ++open_inputs_;
    return file;
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    return inner_.CreateOutput(path);
  }
  bool PathExists(const std::string& path) override { return inner_.PathExists(path); }

 private:
  class File : public platform::InputFile {
   public:
    File(InstrumentedFileSystem& owner, std::unique_ptr<platform::InputFile> inner,
         std::string path)
        : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}
    ~File() override { MarkClosed(); }

    size_t Read(void* buffer, size_t count) override {
      const Faults& faults = owner_.faults;
      if (faults.read_error != 0 && owner_.bytes_read_ + count > faults.read_error_after) {
        Fail(faults.read_error, platform::FileError::Operation::kRead);
      }
      size_t read = inner_->Read(buffer, count);
      owner_.bytes_read_ += read;
      return read;
    }
    void Seek(uint64_t offset) override { inner_->Seek(offset); }
    uint64_t Position() const override { return inner_->Position(); }
    uint64_t Length() override {
      if (owner_.faults.length_error != 0) {
        Fail(owner_.faults.length_error, platform::FileError::Operation::kRead);
      }
      return inner_->Length();
    }
    void Close() override {
      MarkClosed();
      inner_->Close();
    }
    void Abort() noexcept override {
      MarkClosed();
      inner_->Abort();
    }

   private:
    [[noreturn]] void Fail(int error, platform::FileError::Operation operation) {
      throw platform::FileError::FromErrno(error, operation, path_);
    }
    void MarkClosed() {
      if (open_) --owner_.open_inputs_;
      open_ = false;
    }

    InstrumentedFileSystem& owner_;
    std::unique_ptr<platform::InputFile> inner_;
    std::string path_;
    bool open_ = true;
  };

  platform::FileSystem& inner_;
  uint64_t bytes_read_ = 0;
  int open_inputs_ = 0;
};
