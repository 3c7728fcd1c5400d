#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/file_error.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/same_file.h"
#include "support/denied_file.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using platform::FileError;
using platform::PathKind;

// The operating system's files, through the implementation this system builds.
class FileSystemTest : public testing::Test {
 protected:
  // The error that opening `path` for reading raises.
  FileError OpenError(const std::string& path) {
    try {
      files_.OpenInput(path);
    } catch (const FileError& error) {
      return error;
    }
    ADD_FAILURE() << path << " opened";
    return FileError(0, "");
  }
  void MakeFolder(const std::string& path) {
    std::filesystem::create_directory(platform::NativePath(path));
  }

  test_support::TempDir dir_;
  platform::FileSystem& files_ = platform::DefaultFileSystem();
};

// Bytes pass unchanged: no line ends translated, and no Ctrl+Z taken for the end of a text file.
TEST_F(FileSystemTest, ReadsSeeksAndMeasures) {
  std::string path = dir_.Path("ten.bin");
  test_support::WriteBytes(path, {'\r', '\n', 0x1A, 3, '\n', 5, 6, 7, '\r', 9});
  auto file = files_.OpenInput(path);
  EXPECT_EQ(file->Length(), 10u);

  uint8_t buffer[8] = {};
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(buffer[1], '\n');
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(file->Position(), 4u);

  file->Seek(7);
  EXPECT_EQ(file->Read(buffer, 8), 3u);  // fewer only at the end
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1], '\r');
  EXPECT_EQ(file->Position(), 10u);
  EXPECT_EQ(file->Read(buffer, 8), 0u);

  file->Seek(1u << 20);  // past the end is allowed; reading there gives nothing
  EXPECT_EQ(file->Read(buffer, 1), 0u);
  file->Close();
}

// Offsets past 4 GiB are used as they are (a sparse file, no disk space taken where it allows).
TEST_F(FileSystemTest, SeeksPastFourGibibytes) {
  const std::string path = dir_.Path("large.bin");
  test_support::WriteBytes(path, {1});
  std::filesystem::resize_file(platform::NativePath(path), (uint64_t{5} << 30) + 2);
  auto file = files_.OpenInput(path);
  EXPECT_EQ(file->Length(), (uint64_t{5} << 30) + 2);
  file->Seek(uint64_t{5} << 30);
  uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(file->Read(buffer, 4), 2u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(file->Position(), (uint64_t{5} << 30) + 2);
}

TEST_F(FileSystemTest, OpenFailuresNameTheFile) {
  std::string missing = dir_.Path("missing.tsd");
  EXPECT_EQ(OpenError(missing).Text(), missing + " was not found.");
  EXPECT_EQ(OpenError(missing).SystemError(), ENOENT);
  EXPECT_EQ(OpenError(dir_.Path("missing/x.tsd")).Text(),
            dir_.Path("missing/x.tsd") + " was not found.");

  std::string folder = dir_.Path("folder.tsd");
  MakeFolder(folder);
  EXPECT_EQ(OpenError(folder).Text(), folder + " is a folder, not a file.");

  std::string long_name = dir_.Path(std::string(300, 'n'));
  EXPECT_EQ(OpenError(long_name).Text(), "The name " + long_name + " is too long.");
}

TEST_F(FileSystemTest, AFileAsAFolderIsNamedSo) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows says only that such a path is not found";
#else
  std::string file = dir_.Path("file");
  test_support::WriteBytes(file, {1});
  EXPECT_EQ(OpenError(file + "/x.tsd").Text(),
            "A folder in the path " + file + "/x.tsd is not a folder.");
#endif
}

TEST_F(FileSystemTest, UnreadableFileIsDenied) {
  std::string path = dir_.Path("denied");
  test_support::WriteBytes(path, {1});
  const test_support::ScopedDeniedFile denied(path);
  ASSERT_TRUE(denied.Ok());
  EXPECT_EQ(OpenError(path).Text(), "Access to " + path + " was denied.");
}

// Two files in a folder that may not be entered cannot be examined: they are two names, not one
// file, and opening either says why it fails.
TEST_F(FileSystemTest, PathsThatCannotBeExaminedAreNeverTheSameFile) {
#ifdef _WIN32
  GTEST_SKIP() << "closes a folder to its reader through its mode, which Windows does not have";
#else
  const std::string folder = dir_.Path("closed");
  MakeFolder(folder);
  test_support::WriteBytes(folder + "/a.tsd", {1});
  test_support::WriteBytes(folder + "/b.tsd", {2});
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  test_support::ScopedUnprivilegedUser user(dir_.Path("."));
  ASSERT_TRUE(user.Ok());
  EXPECT_FALSE(platform::SameFile(folder + "/a.tsd", folder + "/b.tsd", files_));
  EXPECT_FALSE(platform::FindRepeatedFile({folder + "/a.tsd", folder + "/b.tsd"}, files_));
  // The same name, spelled otherwise, is still the same file.
  EXPECT_TRUE(platform::SameFile(folder + "/a.tsd", folder + "/./a.tsd", files_));
  EXPECT_EQ(OpenError(folder + "/a.tsd").Text(), "Access to " + folder + "/a.tsd was denied.");
#endif
}

TEST_F(FileSystemTest, CreateOutputNeverReplacesAnExistingFile) {
  std::string path = dir_.Path("out.tsd");
  auto output = files_.CreateOutput(path);
  EXPECT_TRUE(output->Write("a\nc", 3));
  EXPECT_TRUE(output->Sync());
  EXPECT_TRUE(output->Close());
  EXPECT_EQ(test_support::ReadText(path), "a\nc");

  std::string folder = dir_.Path("folder");
  MakeFolder(folder);
  for (const std::string& taken : {path, folder}) {
    try {
      files_.CreateOutput(taken);
      ADD_FAILURE() << taken << " was opened for writing";
    } catch (const FileError& error) {
      EXPECT_EQ(error.SystemError(), EEXIST);
      EXPECT_NE(error.Text().find(taken), std::string::npos) << error.Text();
    }
  }
  EXPECT_EQ(test_support::ReadText(path), "a\nc");
}

TEST_F(FileSystemTest, RenameNeverReplacesWhatIsThere) {
  const std::string staged = dir_.Path("staged");
  const std::string taken = dir_.Path("taken");
  test_support::WriteText(staged, "new");
  test_support::WriteText(taken, "old");
  try {
    files_.RenameWithoutReplacing(staged, taken);
    ADD_FAILURE() << "renamed onto an existing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.SystemError(), EEXIST);
  }
  EXPECT_EQ(test_support::ReadText(taken), "old");
  EXPECT_EQ(test_support::ReadText(staged), "new");

  files_.RenameWithoutReplacing(staged, dir_.Path("free"));
  files_.SyncFolderOf(dir_.Path("free"));
  EXPECT_EQ(test_support::ReadText(dir_.Path("free")), "new");
  EXPECT_FALSE(files_.PathExists(staged));
}

// The log's file: appended to, created when missing, and only a regular file.
TEST_F(FileSystemTest, AppendingAddsToTheEnd) {
  const std::string path = dir_.Path("log");
  for (const char* line : {"one\n", "two\n"}) {
    auto log = files_.OpenForAppending(path);
    EXPECT_TRUE(log->Write(line, 4));
    EXPECT_TRUE(log->Close());
  }
  EXPECT_EQ(test_support::ReadText(path), "one\ntwo\n");

  const std::string folder = dir_.Path("folder");
  MakeFolder(folder);
  try {
    files_.OpenForAppending(folder);
    ADD_FAILURE() << "a folder was opened as a log";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Text(), folder + " is a folder, not a file.");
  }
}

TEST_F(FileSystemTest, TellsWhatANameLeadsTo) {
  std::string file = dir_.Path("file");
  test_support::WriteBytes(file, {});
  std::string folder = dir_.Path("folder");
  MakeFolder(folder);

  EXPECT_EQ(files_.KindOf(file), PathKind::kFile);
  EXPECT_EQ(files_.KindOf(folder), PathKind::kFolder);
  EXPECT_EQ(files_.KindOf(dir_.Path("nowhere")), PathKind::kNothing);
  EXPECT_EQ(files_.KindOf(""), PathKind::kNothing);
  EXPECT_TRUE(files_.IsFolder(folder));
  EXPECT_FALSE(files_.IsFolder(file));
  EXPECT_TRUE(files_.PathExists(file));
  EXPECT_TRUE(files_.PathExists(folder));
  EXPECT_FALSE(files_.PathExists(dir_.Path("nowhere")));
  EXPECT_FALSE(files_.PathExists(""));
  EXPECT_FALSE(files_.IsLink(file));
}

TEST_F(FileSystemTest, ALinkIsALinkAndLeadsOn) {
  std::string file = dir_.Path("file");
  test_support::WriteBytes(file, {});
  std::string dangling = dir_.Path("dangling");
  if (!test_support::MakeSymbolicLink(dir_.Path("nowhere"), dangling) ||
      !test_support::MakeSymbolicLink(file, dir_.Path("link"))) {
    GTEST_SKIP() << "no symbolic links can be made here";
  }

  EXPECT_TRUE(files_.IsLink(dangling));
  EXPECT_TRUE(files_.PathExists(dangling));  // creating over it fails too
  EXPECT_EQ(files_.KindOf(dangling), PathKind::kNothing);
  EXPECT_TRUE(files_.IsLink(dir_.Path("link")));
  EXPECT_EQ(files_.KindOf(dir_.Path("link")), PathKind::kFile);
  EXPECT_EQ(files_.IdentityOf(dir_.Path("link")), files_.IdentityOf(file));
}

// A file is known by its identity, whatever its name: batch finds a recording twice otherwise.
TEST_F(FileSystemTest, IdentityTellsFilesApart) {
  const std::string first = dir_.Path("first");
  const std::string second = dir_.Path("second");
  test_support::WriteText(first, "1");
  test_support::WriteText(second, "22");
  const auto a = files_.IdentityOf(first);
  const auto b = files_.IdentityOf(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(std::pair(a->device, a->inode), std::pair(b->device, b->inode));
  EXPECT_EQ(a->size, 1u);
  EXPECT_EQ(b->size, 2u);
  EXPECT_EQ(files_.OpenInput(second)->Identity(), *b);
  EXPECT_FALSE(files_.IdentityOf(dir_.Path("nowhere")));

  const std::string hard = dir_.Path("hard");
  std::filesystem::create_hard_link(platform::NativePath(first), platform::NativePath(hard));
  EXPECT_EQ(files_.IdentityOf(hard), a);
}

// A lock is held against every other taker (another handle of this process too) until it goes,
// names its holder meanwhile, and takes its file with it.
TEST_F(FileSystemTest, ALockIsHeldUntilItGoesAndTakesItsFileWithIt) {
  const std::string path = dir_.Path("group.lock");
  const std::string holder = "process " + std::to_string(platform::ProcessId());
  {
    const platform::LockAttempt taken = files_.TryLock(path);
    ASSERT_TRUE(taken.lock) << taken.system_error;
    EXPECT_EQ(files_.LockHolder(path), holder);
    const platform::LockAttempt again = files_.TryLock(path);
    EXPECT_FALSE(again.lock);
    EXPECT_TRUE(again.held_elsewhere);
    EXPECT_EQ(again.holder, holder);
  }
  EXPECT_FALSE(files_.PathExists(path));
  EXPECT_EQ(files_.LockHolder(path), std::nullopt);

  // A file that a killed holder left holds nothing: it is taken over.
  test_support::WriteText(path, "process 1");
  EXPECT_EQ(files_.LockHolder(path), std::nullopt);
  EXPECT_TRUE(files_.TryLock(path).lock);
  EXPECT_FALSE(files_.PathExists(path));

  // Never on what is not a file of its own: it would be removed with the lock.
  MakeFolder(path);
  const platform::LockAttempt on_folder = files_.TryLock(path);
  EXPECT_FALSE(on_folder.lock);
  EXPECT_FALSE(on_folder.held_elsewhere);
  EXPECT_NE(on_folder.system_error, 0);
  EXPECT_TRUE(files_.IsFolder(path));
}

TEST_F(FileSystemTest, ListsAFoldersNames) {
  test_support::WriteText(dir_.Path("b.tsd"), "");
  test_support::WriteText(dir_.Path("a.tsd"), "");
  MakeFolder(dir_.Path("sub"));
  std::vector<std::string> names;
  EXPECT_EQ(files_.ListFolder(dir_.Root(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.tsd", "b.tsd", "sub"}));
  EXPECT_EQ(files_.ListFolder(dir_.Path("missing"), names), ENOENT);
  EXPECT_TRUE(names.empty());
}

}  // namespace
