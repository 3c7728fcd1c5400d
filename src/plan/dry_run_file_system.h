#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

// The real files for reading, and an output that only counts its bytes: a merge run against it
// does all that a merge does, reads every input and ends the way the merge would, but writes
// nothing and changes no name. What exists under the output's name, or a staged name, still counts.
class DryRunFileSystem : public platform::FileSystem {
 public:
  // Hears the bytes the output is given, in order, one call at a time (from the merge's writer).
  using OutputTap = std::function<void(const uint8_t* data, size_t count)>;

  explicit DryRunFileSystem(platform::FileSystem& real, OutputTap tap = nullptr)
      : real_(real), tap_(std::move(tap)) {}

  // The bytes the output was given, the FATAL ERROR trailer of a failed run included.
  uint64_t BytesWritten() const { return written_.load(); }

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    return real_.OpenInput(path);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override;
  bool PathExists(const std::string& path) override { return real_.PathExists(path); }
  bool IsFolder(const std::string& path) override { return real_.IsFolder(path); }
  int CanCreate(const std::string& path) override { return real_.CanCreate(path); }
  std::string ResolvedPath(const std::string& path) override { return real_.ResolvedPath(path); }
  std::optional<platform::FileIdentity> IdentityOf(const std::string& path) override {
    return real_.IdentityOf(path);
  }
  std::vector<std::string> FolderEntries(const std::string& folder) override {
    return real_.FolderEntries(folder);
  }
  void RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  void SyncFolderOf(const std::string&) override {}

 private:
  platform::FileSystem& real_;
  const OutputTap tap_;
  std::atomic<uint64_t> written_ = 0;
};
