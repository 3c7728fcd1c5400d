#pragma once

#include <string>

#include "platform/file_system.h"

class StopRequest;

// Passes everything on to another file system; the views below change one thing each.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  explicit ForwardingFileSystem(platform::FileSystem& real) : real_(real) {}

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    return real_.OpenInput(path);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    return real_.CreateOutput(path);
  }
  bool PathExists(const std::string& path) override { return real_.PathExists(path); }
  bool IsFolder(const std::string& path) override { return real_.IsFolder(path); }
  int CanCreate(const std::string& path) override { return real_.CanCreate(path); }
  void RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    real_.RenameWithoutReplacing(from, to);
  }
  void SyncFolderOf(const std::string& path) override { real_.SyncFolderOf(path); }
  std::string ResolvedPath(const std::string& path) override { return real_.ResolvedPath(path); }
  std::optional<platform::FileIdentity> IdentityOf(const std::string& path) override {
    return real_.IdentityOf(path);
  }
  std::vector<std::string> FolderEntries(const std::string& folder) override {
    return real_.FolderEntries(folder);
  }
  bool RemoveFile(const std::string& path) override { return real_.RemoveFile(path); }
  platform::LockAttempt TryLock(const std::string& path) override { return real_.TryLock(path); }
  std::optional<std::string> LockHolder(const std::string& path) override {
    return real_.LockHolder(path);
  }

 private:
  platform::FileSystem& real_;
};

// The files as they would be without what is under one name: a plan against it tells what a
// merge into that name would write, though an earlier output is there now.
class WithoutFileSystemEntry final : public ForwardingFileSystem {
 public:
  WithoutFileSystemEntry(platform::FileSystem& real, std::string hidden)
      : ForwardingFileSystem(real), hidden_(std::move(hidden)) {}

  bool PathExists(const std::string& path) override {
    return path != hidden_ && ForwardingFileSystem::PathExists(path);
  }
  bool IsFolder(const std::string& path) override {
    return path != hidden_ && ForwardingFileSystem::IsFolder(path);
  }
  std::optional<platform::FileIdentity> IdentityOf(const std::string& path) override {
    if (path == hidden_) return std::nullopt;
    return ForwardingFileSystem::IdentityOf(path);
  }

 private:
  const std::string hidden_;
};

// Once a stop is asked for, no staged file takes its output's name, the trailer of the run that
// was stopped included: an interrupted batch leaves no unfinished group's output under the
// group's name, so that the next run merges that group again instead of finding its name taken.
class StopGuardedFileSystem final : public ForwardingFileSystem {
 public:
  StopGuardedFileSystem(platform::FileSystem& real, const StopRequest& stop)
      : ForwardingFileSystem(real), stop_(stop) {}

  void RenameWithoutReplacing(const std::string& from, const std::string& to) override;

 private:
  const StopRequest& stop_;
};
