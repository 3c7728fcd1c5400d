#pragma once

#include "platform/file_system.h"

namespace platform {

// Files through the Win32 API: UTF-16 names (converted from UTF-8), handles opened for binary
// access, 64-bit sizes and offsets, identity by volume serial number and file index.
class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<OutputFile> OpenForAppending(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  PathKind KindOf(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  int CanCreate(const std::string& path) override;
  std::string ResolvedPath(const std::string& path) override;
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  std::vector<std::string> FolderEntries(const std::string& folder) override;
  int ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  void RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  void SyncFolderOf(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  LockAttempt TryLock(const std::string& path) override;
  std::optional<std::string> LockHolder(const std::string& path) override;
};

}  // namespace platform
