/*
 * Tests ScanArchive on recordings written into a temporary folder and read through the real file
 * system. Each case builds small one-channel recordings with the fixture's Recording helper, scans
 * paths with an optional excluded folder, and checks which paths are found, in what order, and
 * what ends up as earlier outputs or unloadable files with their reasons.
 */
#include "batch/archive_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ArchiveScanTest : public ::testing::Test {
 protected:
  // Writes a minimal recording (subject, one EEG channel with data, a closing summary) at a path
  // inside the temporary folder. It creates any missing parent folders first, so names with
  // subfolders work, and the file's name never changes its content.
  std::string Recording(const std::string& name) {
    const std::string path = folder_.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    RecordingBuilder builder;
    builder.StartTime(MakeTimeStamp(2012, 6, 20, 22, 0, 0)).Subject("S");
    builder.Channel({.name = "EEG"}).Start(0, MakeTimeStamp(2012, 6, 20, 22, 0, 0)).Data(0, 4);
    builder.Summary({.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, 22, 1, 0)});
    builder.WriteFile(path);
    return path;
  }
  // With no excluded folder given, the excluded argument is an empty string.
  ArchiveScan Scan(const std::vector<std::string>& paths, const std::string& excluded = "") {
    return ScanArchive(paths, excluded, platform::DefaultFileSystem());
  }
  // Keeps only the paths of the found recordings, in the scan's order, so expectations can be
  // written as lists of paths.
  static std::vector<std::string> Paths(const ArchiveScan& scan) {
    std::vector<std::string> paths;
    for (const ScannedRecording& recording : scan.recordings) paths.push_back(recording.path);
    return paths;
  }

  test_support::TempDir folder_;
};

TEST_F(ArchiveScanTest, FindsRecordingNamesInAnyCaseThroughSubfoldersInNameOrder) {
  const std::string b = Recording("b.tsd");
  const std::string a = Recording("sub/deeper/a.TsD");
  const std::string c = Recording("c.TSD");
  test_support::WriteText(folder_.Path("notes.txt"), "");
  // A valid recording whose name does not match the recording extension; the folder scan must pass
  // it by.
  Recording("named-otherwise.dat");
  // A link from inside the tree back to its root: the scan must still end, and still find each of
  // the three recordings once.
  test_support::MakeSymbolicLink(folder_.Root(), folder_.Path("sub/loop"), true);

  const ArchiveScan scan = Scan({folder_.Root()});
  // The expected order follows the full paths: "b.tsd" and "c.TSD" come before the file under
  // "sub/".
  EXPECT_THAT(Paths(scan), ElementsAre(b, c, a));
  EXPECT_THAT(scan.unloadable, IsEmpty());
  // A file named as a PATH is taken whatever its name.
  EXPECT_THAT(Paths(Scan({folder_.Path("named-otherwise.dat")})),
              ElementsAre(folder_.Path("named-otherwise.dat")));
}

TEST_F(ArchiveScanTest, AFileFoundTwiceCountsOnceUnderItsOwnName) {
  const std::string real = Recording("z-real.tsd");
  // The link case runs only where a symbolic link can be made; the hard link part below runs
  // either way.
  if (test_support::MakeSymbolicLink(real, folder_.Path("a-link.tsd"))) {
    // The link comes first in name order; the file's own name is kept all the same.
    EXPECT_THAT(Paths(Scan({folder_.Path("a-link.tsd"), folder_.Root(), real})), ElementsAre(real));
  }
  // Two names of one file, neither a link: the first found.
  const std::string hard = folder_.Path("other/hard.tsd");
  std::filesystem::create_directory(folder_.Path("other"));
  // A hard link gives the same file a second name in another folder.
  std::filesystem::create_hard_link(real, hard);
  EXPECT_THAT(Paths(Scan({real, hard})), ElementsAre(real));
}

TEST_F(ArchiveScanTest, EarlierOutputsAndTheOutputFolderAreNoInputs) {
  const std::string part = Recording("night/part1.tsd");
  const std::string merged = Recording("night/part1_merged.tsd");
  const std::string lone = Recording("night/other_merged.tsd");  // no "other.tsd": an input
  const std::string in_outputs = Recording("outputs/x_merged.tsd");
  const std::string hidden = Recording("outputs/deeper/y.tsd");

  // "outputs" is excluded, so x_merged.tsd is reported only as an earlier output and y.tsd only as
  // unloadable.
  const ArchiveScan scan = Scan({folder_.Root()}, folder_.Path("outputs"));
  // other_merged.tsd sorts before part1.tsd by name and is kept as an input because no "other.tsd"
  // sits beside it.
  EXPECT_THAT(Paths(scan), ElementsAre(lone, part));
  ASSERT_EQ(scan.earlier_outputs.size(), 2u);
  EXPECT_EQ(scan.earlier_outputs[0].path, in_outputs);
  EXPECT_EQ(scan.earlier_outputs[1].path, merged);
  EXPECT_EQ(scan.earlier_outputs[1].reason, "the merged output of " + part);
  // The output folder is not searched, but a recording in it is named, not left out unsaid.
  ASSERT_EQ(scan.unloadable.size(), 1u);
  EXPECT_EQ(scan.unloadable[0].path, hidden);
}

TEST_F(ArchiveScanTest, WhatDoesNotLoadIsListedWithItsReasonAndTheScanGoesOn) {
  const std::string good = Recording("good.tsd");
  test_support::WriteText(folder_.Path("text.tsd"), "not a recording");
#ifndef _WIN32
  // Windows has no FIFOs in its folders.
  ASSERT_EQ(::mkfifo(folder_.Path("pipe.tsd").c_str(), 0600), 0);
#endif

  // The missing path comes first, so its failure is the first reason, and text.tsd, which is found
  // in the folder, has the last.
  const ArchiveScan scan = Scan({folder_.Path("missing"), folder_.Root()});
  EXPECT_THAT(Paths(scan), ElementsAre(good));
  std::vector<std::string> reasons;
  for (const LoadFailure& failure : scan.unloadable) reasons.push_back(failure.error_text);
  // At least two failures on every platform; the FIFO adds a third only where it could be made.
  ASSERT_GE(reasons.size(), 2u);
  EXPECT_EQ(reasons.front(), folder_.Path("missing") + " was not found.");
  EXPECT_EQ(scan.unloadable.back().path, folder_.Path("text.tsd"));
#ifndef _WIN32
  ASSERT_EQ(reasons.size(), 3u);
  EXPECT_EQ(reasons[1], folder_.Path("pipe.tsd") + " is not a regular file.");
#endif
}

}  // namespace
