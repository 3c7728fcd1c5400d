// The folder page: a folder's groups as the batch finds them, the checked ones merged, Stop and
// closing while they are, and the way between the folder and the recordings page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "batch/group_lock.h"
#include "support/files.h"
#include "window_model/model_fixture.h"
#include "window_model/window_texts.h"

namespace model_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A row as a person reads it: subject, recordings, state, and its check box ("-": none).
std::vector<std::string> Rows(const FolderPageView& view) {
  std::vector<std::string> rows;
  for (const GroupRow& row : view.groups) {
    rows.push_back(row.subject + " " + row.recordings + " " + row.state + " " +
                   (!row.checkable ? "-"
                    : row.checked  ? "[x]"
                                   : "[ ]"));
  }
  return rows;
}

class FolderPageTest : public ModelTest {
 protected:
  void SetUp() override {
    // ALPHA: one session in two pieces, in a subfolder; BRAVO: two pieces; CHARLIE: one
    // recording; DELTA: two pieces of the same time; and a file that is no recording.
    RecordingOnDisk("alpha/a1.tsd", 10, 0, "ALPHA");
    RecordingOnDisk("alpha/a2.tsd", 10, 2, "ALPHA");
    RecordingOnDisk("b1.tsd", 11, 0, "BRAVO");
    RecordingOnDisk("b2.tsd", 11, 3, "BRAVO");
    RecordingOnDisk("c1.tsd", 12, 0, "CHARLIE");
    RecordingOnDisk("d1.tsd", 13, 0, "DELTA");
    RecordingOnDisk("d2.tsd", 13, 0, "DELTA");
    test_support::WriteText(Path("broken.tsd"), "not a recording");
  }

  FolderPage& Folder() { return model_.Folder(); }
  FolderPageView FolderView() const { return model_.Folder().View(); }

  // The checked groups merged as far as their starts; returns how many were asked for.
  size_t StartMerging() {
    Folder().MergePressed();
    Run();
    EXPECT_TRUE(batch_.has_value());
    for (size_t i = 0; batch_ && i < batch_->groups.size(); ++i)
      Folder().GroupStarted(i, batch_->groups[i]);
    return batch_ ? batch_->groups.size() : 0;
  }
};

TEST_F(FolderPageTest, TheGroupsAsTheBatchFindsThem) {
  model_.ShowFolder(dir_.Root());
  EXPECT_THAT(Run(), ElementsAre("ScanFolder " + dir_.Root()));
  EXPECT_EQ(model_.CurrentPage(), Page::kFolder);
  EXPECT_EQ(model_.Title(), "KorMerge - Merge a folder");
  EXPECT_EQ(focus_, Focusable::kGroupTable);
  const FolderPageView view = FolderView();
  EXPECT_THAT(Rows(view), ElementsAre("ALPHA 2 planned [x]", "BRAVO 2 planned [x]",
                                      "CHARLIE 1 single -", "DELTA 2 refused -"));
  EXPECT_EQ(view.groups[0].output, "a1_merged.tsd");
  EXPECT_EQ(view.groups[0].start, "2012-06-20 10:00:00");
  EXPECT_THAT(view.groups[3].tip, StartsWith("refused: "));
  EXPECT_EQ(view.status,
            "4 group(s): 2 planned, 1 refused, 1 single. 1 file(s) did not load "
            "(see the log).");
  EXPECT_THAT(Folder().Log(), ElementsAre(StartsWith("Not loaded: " + Path("broken.tsd"))));
  EXPECT_TRUE(view.merge.enabled);
  EXPECT_EQ(view.stop.text, "S&top");
  EXPECT_EQ(view.close.text, "&Close");

  // Again: the log does not tell the same files twice.
  Folder().Rescan();
  Run();
  EXPECT_EQ(Folder().Log().size(), 1u);
}

// The rows show the batch's own states and reasons: a group another run holds, the output of a
// failed merge, one that a merge now would not write, a session with a recording cut short (its
// tip names the repair). The log tells each file that is no input, and a group's partial files
// with the command that removes them, once.
TEST_F(FolderPageTest, TheBatchsStatesAndWhatTheLogTells) {
  const platform::LockAttempt held =
      platform::DefaultFileSystem().TryLock(GroupLockPath(Path("alpha/a1_merged.tsd")));
  ASSERT_NE(held.lock, nullptr);
  test_support::WriteText(Path("b1_merged.tsd"), "KOR2 partial\nFATAL ERROR: interrupted\n");
  RecordingOnDisk("e1.tsd", 14, 0, "ECHO");
  std::filesystem::resize_file(RecordingOnDisk("e2.tsd", 14, 2, "ECHO"),
                               std::filesystem::file_size(Path("e1.tsd")) - 10);
  RecordingOnDisk("f1.tsd", 15, 0, "FOXTROT");
  RecordingOnDisk("f2.tsd", 15, 2, "FOXTROT");
  test_support::WriteText(Path("f1_merged.tsd"), "an older merge");
  test_support::WriteText(Path("f1_merged.tsd.kormerge-partial"), "killed");
  // A recording cut short beside its repaired copy: the copy is merged in its place.
  RecordingOnDisk("g1.tsd", 16, 0, "GOLF");
  RecordingOnDisk("g2.tsd", 16, 2, "GOLF");
  std::filesystem::resize_file(Path("g1.tsd"), std::filesystem::file_size(Path("g1.tsd")) - 10);
  ASSERT_TRUE(Repair(Path("g1.tsd"), Path("g1_repaired.tsd")).written);

  model_.ShowFolder(dir_.Root());
  Run();
  const FolderPageView view = FolderView();
  EXPECT_THAT(Rows(view), ElementsAre("ALPHA 2 busy -", "BRAVO 2 failed-earlier -",
                                      "CHARLIE 1 single -", "DELTA 2 refused -", "ECHO 2 refused -",
                                      "FOXTROT 2 outdated -", "GOLF 2 planned [x]"));
  EXPECT_THAT(view.groups[0].tip, StartsWith("busy: another run is merging it"));
  EXPECT_THAT(view.groups[1].tip,
              HasSubstr("ends with the FATAL ERROR line of a failed merge: interrupted"));
  EXPECT_THAT(view.groups[4].tip, HasSubstr("kormerge-cli repair " + Path("e2.tsd")));
  EXPECT_THAT(view.groups[5].tip, StartsWith("outdated: "));
  EXPECT_EQ(view.status,
            "7 group(s): 1 planned, 1 outdated, 1 failed-earlier, 1 busy, 2 refused, 1 single. "
            "1 file(s) did not load (see the log).");
  const std::vector<std::string> log = Folder().Log();
  EXPECT_THAT(log, Contains(StartsWith("Not an input: " + Path("b1_merged.tsd") + ": ")));
  EXPECT_THAT(log, Contains(StartsWith("Not an input: " + Path("g1.tsd") + ": ")));
  EXPECT_THAT(log, Contains("Partial files of merges that never finished, unused; remove them "
                            "with: rm -- " +
                            Path("f1_merged.tsd.kormerge-partial")));

  // Again: nothing new to tell.
  Folder().Rescan();
  Run();
  EXPECT_EQ(Folder().Log(), log);
}

// A group's tip says why its session starts apart from the one before when the times alone do
// not show it.
TEST(GroupToolTipTest, SaysANewSessionOnlyWhereTheTimesDoNotShowWhy) {
  const struct {
    SessionBreak why;
    bool said;
  } cases[] = {{SessionBreak::kFirst, false},
               {SessionBreak::kGap, false},
               {SessionBreak::kUnknownTimes, true},
               {SessionBreak::kStopBeforeStart, true}};
  for (const auto& c : cases) {
    BatchGroup group;
    group.state = GroupState::kPlanned;
    group.output = "s_merged.tsd";
    group.session_break = c.why;
    group.session_break_text = "why it starts";
    EXPECT_EQ(GroupToolTip(group), c.said
                                       ? "planned\nNew session: why it starts\nOutput: s_merged.tsd"
                                       : "planned\nOutput: s_merged.tsd")
        << static_cast<int>(c.why);
  }
}

// After the merges, the status counts how each group ended: what a merge found instead of
// merging (another run had it, or merged it meanwhile) by its state's name.
TEST_F(FolderPageTest, TheEndOfARunCountsEachWayAGroupEnded) {
  const struct {
    GroupState first, second;
    std::string status;
  } cases[] = {
      {GroupState::kMerged, GroupState::kMerged, "2 merged, 0 failed."},
      {GroupState::kMerged, GroupState::kBusy, "1 merged, 0 failed, 1 busy."},
      {GroupState::kAlreadyMerged, GroupState::kNotStarted,
       "0 merged, 0 failed, 1 already-merged, 1 not started."},
      {GroupState::kFailed, GroupState::kFailedEarlier, "0 merged, 1 failed, 1 failed-earlier."},
  };
  model_.ShowFolder(dir_.Root());
  Run();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Folder().Rescan();
    Run();
    ASSERT_EQ(StartMerging(), 2u);
    BatchGroup first = batch_->groups[0], second = batch_->groups[1];
    first.state = c.first;
    second.state = c.second;
    Folder().GroupFinished(0, first);
    Folder().GroupFinished(1, second);
    Folder().MergesEnded();
    // A run that leaves nothing to merge again adds that nothing is checked.
    EXPECT_THAT(FolderView().status, StartsWith(c.status));
  }
}

// A folder that is not there is said to be missing, not "1 file(s) did not load".
TEST_F(FolderPageTest, AMissingFolderIsNamed) {
  model_.ShowFolder(Path("nowhere"));
  EXPECT_THAT(Run(), IsEmpty());
  EXPECT_EQ(FolderView().status, Path("nowhere") + " was not found.");
  model_.ShowFolder(Path("broken.tsd"));
  EXPECT_EQ(FolderView().status, Path("broken.tsd") + " is not a folder.");
  EXPECT_THAT(FolderView().groups, IsEmpty());
}

// With nothing checked, Merge checked cannot be pressed and the status says why.
TEST_F(FolderPageTest, NothingCheckedSaysSo) {
  model_.ShowFolder(dir_.Root());
  Run();
  Folder().SetChecked(0, false);
  Folder().SetChecked(1, false);
  Folder().SetChecked(2, true);  // single: takes no mark
  EXPECT_FALSE(FolderView().merge.enabled);
  EXPECT_THAT(FolderView().status, HasSubstr("No group is checked: check the groups to merge"));
  Folder().MergePressed();
  EXPECT_THAT(Run(), IsEmpty());
}

// Stop asks as closing does; the stopped group can be merged again and stays checked, as do the
// groups a stop kept from starting.
TEST_F(FolderPageTest, StopAsksAndAStoppedGroupCanBeMergedAgain) {
  model_.ShowFolder(dir_.Root());
  Run();
  ASSERT_EQ(StartMerging(), 2u);
  EXPECT_EQ(FolderView().groups[0].state, "merging");
  EXPECT_FALSE(FolderView().back.enabled);
  answers_ = {kYes};
  Folder().StopPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask StopGroups", "StopGroups"));
  EXPECT_FALSE(FolderView().stop.enabled);
  BatchGroup stopped = batch_->groups[0];
  stopped.state = GroupState::kFailed;
  stopped.reason = "stopped by the user; the incomplete output was removed";
  BatchGroup waiting = batch_->groups[1];
  waiting.state = GroupState::kNotStarted;
  Folder().GroupFinished(0, stopped);
  Folder().GroupFinished(1, waiting);
  Folder().MergesEnded();
  EXPECT_THAT(Rows(FolderView()), ElementsAre("ALPHA 2 failed [x]", "BRAVO 2 not-started [x]",
                                              "CHARLIE 1 single -", "DELTA 2 refused -"));
  EXPECT_EQ(FolderView().status, "0 merged, 1 failed, 1 not started.");
  EXPECT_TRUE(FolderView().merge.enabled);
  Folder().MergePressed();
  EXPECT_THAT(Run(), ElementsAre("MergeGroups 2"));
}

// Closing while groups are merged asks, and closes once they have stopped; a merge that ends
// first withdraws the question.
TEST_F(FolderPageTest, ClosingWhileGroupsAreMerged) {
  model_.ShowFolder(dir_.Root());
  Run();
  StartMerging();
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask StopGroupsAndClose"));
  Folder().MergesEnded();
  EXPECT_THAT(Run(), ElementsAre("Withdraw StopGroupsAndClose"));
  EXPECT_FALSE(closed_);

  StartMerging();
  answers_ = {kYes};
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask StopGroupsAndClose", "StopGroups"));
  Folder().MergesEnded();
  EXPECT_THAT(Run(), ElementsAre("Close"));
}

// A group opens on the recordings page; back on the folder after a merge there, the groups are
// looked for again. Merge a folder... opens where the listed recordings are.
TEST_F(FolderPageTest, BetweenTheFolderAndTheRecordings) {
  model_.ShowFolder(dir_.Root());
  Run();
  model_.OpenGroup(1);
  Run();
  EXPECT_EQ(model_.CurrentPage(), Page::kRecordings);
  EXPECT_EQ(Recordings().Files(), (std::vector<std::string>{Path("b1.tsd"), Path("b2.tsd")}));
  EXPECT_TRUE(model_.RecordingsPageView().back_to_folder.shown);

  model_.BackToFolder();
  EXPECT_THAT(Run(), IsEmpty());  // nothing merged: the groups are as they were
  model_.OpenGroup(1);
  Recordings().MergePressed();
  Run();
  Recordings().MergeEnded(true, {});
  model_.BackToFolder();
  EXPECT_THAT(Run(), ElementsAre("ScanFolder " + dir_.Root()));

  model_.BackToRecordings();
  Recordings().NewMergePressed();
  Open({Path("b1.tsd")});
  model_.FolderPressed();
  EXPECT_THAT(Run(), ElementsAre("ChooseFolder " + dir_.Root()));
}

}  // namespace
}  // namespace model_test
