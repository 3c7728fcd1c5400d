/*
 * Exercises PosixFileSystem on a real temporary folder. The tests cover reading, seeking and
 * measuring an opened file, and the FileError wording for each way an open fails. They also check
 * that CreateOutput refuses an existing file and that PathExists answers for files, folders and
 * dangling links. Tests that depend on permissions switch to an unprivileged user, since a
 * privileged process can read mode-0 files anyway. OpenError expects OpenInput to throw and
 * returns the error.
 */
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_error.h"
#include "platform/same_file.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

namespace {

using platform::FileError;

class PosixFileSystemTest : public testing::Test {
 protected:
  // The error that opening `path` for reading raises.
  FileError OpenError(const std::string& path) {
    try {
      files_.OpenInput(path);
    } catch (const FileError& error) {
      return error;
    }
    // An open that succeeds marks the test failed but goes on; the empty error then fails the
    // caller's text check as well.
    ADD_FAILURE() << path << " opened";
    return FileError(0, "");
  }

  test_support::TempDir dir_;
  platform::PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, ReadsSeeksAndMeasures) {
  std::string path = dir_.Path("ten.bin");
  test_support::WriteBytes(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  auto file = files_.OpenInput(path);
  EXPECT_EQ(file->Length(), 10u);

  uint8_t buffer[8] = {};
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(file->Position(), 4u);

  file->Seek(7);
  // Asking for 8 bytes at position 7 of a 10-byte file gives 3, and the position stops at 10.
  EXPECT_EQ(file->Read(buffer, 8), 3u);  // fewer only at the end
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(file->Position(), 10u);
  EXPECT_EQ(file->Read(buffer, 8), 0u);

  // 1u << 20 is 1 MiB, far past the 10 bytes written.
  file->Seek(1u << 20);  // past the end is allowed; reading there gives nothing
  EXPECT_EQ(file->Read(buffer, 1), 0u);
  file->Close();
}

TEST_F(PosixFileSystemTest, OpenFailuresNameTheFile) {
  std::string missing = dir_.Path("missing.tsd");
  // Each check opens again, so text and errno come from separate failures.
  EXPECT_EQ(OpenError(missing).Text(), missing + " was not found.");
  EXPECT_EQ(OpenError(missing).SystemError(), ENOENT);

  std::string folder = dir_.Path("folder.tsd");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(OpenError(folder).Text(), folder + " is a folder, not a file.");

  std::string file = dir_.Path("file");
  test_support::WriteBytes(file, {1});
  // Treating a regular file as a folder on the way to a name gets its own wording.
  EXPECT_EQ(OpenError(file + "/x.tsd").Text(),
            "A folder in the path " + file + "/x.tsd is not a folder.");

  // A 300-character name is longer than common POSIX file systems allow for one component.
  std::string long_name = dir_.Path(std::string(300, 'n'));
  EXPECT_EQ(OpenError(long_name).Text(), "The name " + long_name + " is too long.");
}

TEST_F(PosixFileSystemTest, UnreadableFileIsDenied) {
  std::string path = dir_.Path("mode000");
  test_support::WriteBytes(path, {1});
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Without dropping privileges the mode-0 file would still open; the test stops if the switch did
  // not take effect.
  test_support::ScopedUnprivilegedUser user(dir_.Path("."));
  ASSERT_TRUE(user.Ok());
  EXPECT_EQ(OpenError(path).Text(), "Access to " + path + " was denied.");
}

// Two files in a folder that may not be entered cannot be examined: they are two names, not one
// file, and opening either says why it fails.
TEST_F(PosixFileSystemTest, PathsThatCannotBeExaminedAreNeverTheSameFile) {
  const std::string folder = dir_.Path("closed");
  std::filesystem::create_directory(folder);
  test_support::WriteBytes(folder + "/a.tsd", {1});
  test_support::WriteBytes(folder + "/b.tsd", {2});
  // Mode 0700 leaves the folder to its owner, so once the test runs as another user neither file
  // inside can be examined.
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  test_support::ScopedUnprivilegedUser user(dir_.Path("."));
  ASSERT_TRUE(user.Ok());
  // Two paths that cannot be examined count as different, and FindRepeatedFile finds no repeat
  // among them.
  EXPECT_FALSE(platform::SameFile(folder + "/a.tsd", folder + "/b.tsd", files_));
  EXPECT_FALSE(platform::FindRepeatedFile({folder + "/a.tsd", folder + "/b.tsd"}, files_));
  // The same name, spelled otherwise, is still the same file.
  EXPECT_TRUE(platform::SameFile(folder + "/a.tsd", folder + "/./a.tsd", files_));
  // The open still reports the denial, not a missing file.
  EXPECT_EQ(OpenError(folder + "/a.tsd").Text(), "Access to " + folder + "/a.tsd was denied.");
}

TEST_F(PosixFileSystemTest, CreateOutputNeverReplacesAnExistingFile) {
  std::string path = dir_.Path("out.tsd");
  auto output = files_.CreateOutput(path);
  EXPECT_TRUE(output->Write("abc", 3));
  EXPECT_TRUE(output->Close());
  EXPECT_EQ(test_support::ReadText(path), "abc");

  // A second CreateOutput on the same path must throw EEXIST and leave the earlier bytes in place.
  try {
    files_.CreateOutput(path);
    ADD_FAILURE() << "an existing file was opened for writing";
  } catch (const FileError& error) {
    EXPECT_EQ(error.SystemError(), EEXIST);
    // Only the presence of the path in the message is required, not its exact wording.
    EXPECT_NE(error.Text().find(path), std::string::npos) << error.Text();
  }
  EXPECT_EQ(test_support::ReadText(path), "abc");
}

TEST_F(PosixFileSystemTest, PathExistsForAnythingUnderTheName) {
  std::string file = dir_.Path("file");
  test_support::WriteBytes(file, {});
  std::string folder = dir_.Path("folder");
  std::filesystem::create_directory(folder);
  std::string dangling = dir_.Path("dangling");
  // The link targets a name that is never created, so it dangles.
  std::filesystem::create_symlink(dir_.Path("nowhere"), dangling);

  EXPECT_TRUE(files_.PathExists(file));
  EXPECT_TRUE(files_.PathExists(folder));
  // A dangling link counts, because the name itself exists even though its target does not.
  EXPECT_TRUE(files_.PathExists(dangling));
  EXPECT_FALSE(files_.PathExists(dir_.Path("nowhere")));
  // An empty path names nothing.
  EXPECT_FALSE(files_.PathExists(""));
}

}  // namespace
