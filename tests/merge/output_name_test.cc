// The one rule on an output's name, on the real file system: every way a name can be unusable,
// what it is called, and that nothing is created or changed to find out.

#include "merge/output_name.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

namespace {

using test_support::TempDir;

// Builds, in a fresh temporary folder, every kind of name the cases below need: an input, an
// existing file, an empty file, an empty folder and, where the platform allows, two symbolic
// links.
class OutputNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The single input that every Check passes, so "input.tsd" and any link to it count as the
    // input.
    test_support::WriteBytes(dir_.Path("input.tsd"), {'K', 'O', 'R', '2'});
    // Its bytes are read back at the end to show that checking a name changed nothing.
    test_support::WriteBytes(dir_.Path("existing.tsd"), {'k', 'e', 'e', 'p'});
    // An empty plain file, used as the parent folder of "file/out.tsd" to give kNotAFolder.
    test_support::WriteBytes(dir_.Path("file"), {});
    // Must still be empty after all the cases, showing that the check created nothing inside a
    // folder.
    std::filesystem::create_directory(dir_.Path("folder.tsd"));
    // True only if both links were made. "dangling.tsd" points at "nowhere", which is never
    // created, yet it still counts as an existing output.
    links_ = test_support::MakeSymbolicLink(dir_.Path("nowhere"), dir_.Path("dangling.tsd")) &&
             test_support::MakeSymbolicLink(dir_.Path("input.tsd"), dir_.Path("link-to-input.tsd"));
  }
  // Each check uses the same single input and the real file system, so results depend only on the
  // output name given.
  OutputVerdict Check(const std::string& output) {
    return CheckOutputName(output, {dir_.Path("input.tsd")}, platform::DefaultFileSystem());
  }

  TempDir dir_;
  bool links_ = false;  // whether links can be made here
};

TEST_F(OutputNameTest, EveryUnusableNameIsNamedForWhatIsWrong) {
  // Far more characters than common file systems allow in one name, so the name itself fails while
  // its folder exists.
  const std::string long_name(300, 'n');
  struct Case {
    std::string name;
    std::string output;
    OutputProblem problem;
    std::string text;
    bool link = false;   // needs a symbolic link
    bool posix = false;  // needs what only POSIX has
  };
  // The first row is the one usable name; its text is empty because there is no problem to
  // describe.
  const Case cases[] = {
      {"new name", dir_.Path("new.tsd"), OutputProblem::kNone, ""},
      {"empty", "", OutputProblem::kEmpty, "output file name is empty"},
      {"white space", "   ", OutputProblem::kBlankName, "output file name is only white space"},
      {"ends with a slash", dir_.Path("new/"), OutputProblem::kFolderName,
       "output file name ends with \"/\"; give the name of a file to create"},
      {"an input", dir_.Path("input.tsd"), OutputProblem::kIsInput,
       "output file is one of the recordings to merge"},
      {"an input through a link", dir_.Path("link-to-input.tsd"), OutputProblem::kIsInput,
       "output file is one of the recordings to merge", true},
      {"a folder", dir_.Path("folder.tsd"), OutputProblem::kIsFolder,
       "output file is a folder; give the name of a file to create"},
      {"an existing file", dir_.Path("existing.tsd"), OutputProblem::kExists,
       "output file already exists"},
      {"a dangling link", dir_.Path("dangling.tsd"), OutputProblem::kExists,
       "output file already exists", true},
      {"a missing folder", dir_.Path("missing/out.tsd"), OutputProblem::kNoFolder,
       "output folder does not exist: " + dir_.Path("missing")},
      {"a file as its folder", dir_.Path("file/out.tsd"), OutputProblem::kNotAFolder,
       "output folder is not a folder: " + dir_.Path("file")},
      {"a name too long", dir_.Path(long_name), OutputProblem::kNameTooLong,
       "output file name is too long for the file system"},
      {"in the kernel's /proc", "/proc/out.tsd", OutputProblem::kFolderNotWritable,
       "output folder cannot be written: /proc", false, true},
  };
  // SCOPED_TRACE labels any failure with the case's name, since every case shares the same two
  // expectations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // "/proc" exists only on POSIX systems, so that row is skipped on Windows.
    if (c.posix) continue;
#endif
    // Link rows are skipped, not failed, where the platform or user cannot make symbolic links.
    if (c.link && !links_) continue;
    const OutputVerdict verdict = Check(c.output);
    EXPECT_EQ(verdict.problem, c.problem);
    EXPECT_EQ(OutputProblemText(verdict), c.text);
  }
  // Finding out created nothing and changed nothing.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("new.tsd")));
  // "existing.tsd" still holds exactly the bytes written in SetUp.
  EXPECT_EQ(test_support::ReadBytes(dir_.Path("existing.tsd")),
            (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("folder.tsd")));
}

TEST_F(OutputNameTest, AFolderThatCannotBeWrittenIsNamedWithTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows tells a folder that may not be written only when a file is created in "
                  "it (its access rules are not read beforehand)";
#else
  // Mode 0555 lets anyone list and enter the folder but lets no one create files in it.
  const std::string closed = dir_.Path("closed");
  std::filesystem::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  OutputVerdict verdict;
  {
    // A privileged user may write despite 0555, so the check runs as an unprivileged user; leaving
    // the block ends that before the expectations run.
    const test_support::ScopedUnprivilegedUser nobody(dir_.Root());
    ASSERT_TRUE(nobody.Ok());
    verdict = Check(closed + "/out.tsd");
  }
  EXPECT_EQ(verdict.problem, OutputProblem::kFolderNotWritable);
  // The reason is the system's error number, here permission denied.
  EXPECT_EQ(verdict.system_error, EACCES);
  EXPECT_EQ(OutputProblemText(verdict), "output folder cannot be written: " + closed);
  ::chmod(closed.c_str(), 0755);
#endif
}

// Only names that are wrong as typed (empty, blank, ending in "/" or naming a folder) report true;
// an existing file or a missing folder is a problem of the file system, not of the name.
TEST_F(OutputNameTest, OnlyProblemsWithTheTypedNameAreAboutTheName) {
  EXPECT_TRUE(Check("").IsAboutTheName());
  EXPECT_TRUE(Check(" ").IsAboutTheName());
  EXPECT_TRUE(Check(dir_.Path("x/")).IsAboutTheName());
  EXPECT_TRUE(Check(dir_.Path("folder.tsd")).IsAboutTheName());
  EXPECT_FALSE(Check(dir_.Path("existing.tsd")).IsAboutTheName());
  EXPECT_FALSE(Check(dir_.Path("missing/out.tsd")).IsAboutTheName());
}

}  // namespace
