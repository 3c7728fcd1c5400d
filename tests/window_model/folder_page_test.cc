// The folder page: a folder's groups as the batch finds them, the checked ones merged, Stop and
// closing while they are, and the way between the folder and the recordings page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"
#include "window_model/model_fixture.h"

namespace model_test {
namespace {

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
