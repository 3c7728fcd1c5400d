// The names a batch gives what it writes beside a group: the output in the -o folder, the lock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "batch/batch.h"
#include "batch/group_lock.h"
#include "samples/recording_builder.h"

namespace {

TEST(OutputNameInFolderTest, TellsTheSessionAndHoldsOnlyWhatANameCan) {
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 22, 5, 59);
  const struct {
    std::string subject;
    std::string name;
  } cases[] = {
      {"S001", "S001_2012-06-20_2205_merged.tsd"},
      {"a/b", "a_b_2012-06-20_2205_merged.tsd"},
      {"..", ".._2012-06-20_2205_merged.tsd"},
      {"x\ny\x7f", "x_y__2012-06-20_2205_merged.tsd"},
      {"c:\\d*?\"<>|", "c__d_______2012-06-20_2205_merged.tsd"},
      {"M\xc3\xbcller", "M\xc3\xbcller_2012-06-20_2205_merged.tsd"},  // bytes kept
      {"", "no-subject_2012-06-20_2205_merged.tsd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(OutputNameInFolder(c.subject, start), c.name);
  }
}

TEST(GroupLockPathTest, BesideTheOutputOrHashedWhereItsNameLeavesNoRoom) {
  EXPECT_EQ(GroupLockPath("/a/x_merged.tsd"), "/a/x_merged.tsd.kormerge-lock");
  const std::string longest(255 - 14, 'n');  // room for the suffix, just
  EXPECT_EQ(GroupLockPath("/a/" + longest), "/a/" + longest + ".kormerge-lock");
  const std::string lock = GroupLockPath("/a/" + longest + "x");
  // std::regex: GoogleTest's own expressions on Windows know no classes or counts.
  EXPECT_TRUE(std::regex_match(lock, std::regex("/a/kormerge-[0-9a-f]{16}\\.kormerge-lock")))
      << lock;
  EXPECT_EQ(GroupLockPath("/a/" + longest + "x"), lock);
  EXPECT_NE(GroupLockPath("/a/" + longest + "y"), lock);
}

}  // namespace
