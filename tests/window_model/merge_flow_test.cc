// The recordings page from Merge on: the questions before it, the run, Stop and closing during
// it, what a failure leaves and what becomes of it, the repair of a recording cut short, and
// what comes after Finish.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "merge/merge_engine.h"
#include "support/files.h"
#include "window_model/model_fixture.h"

namespace model_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kStopped = "stopped by the user";

// Shown and enabled, of the buttons that come and go: "merge+ stop+ close- ..." for the ones
// shown ("+" enabled).
std::string Buttons(const RecordingsView& view) {
  std::string text;
  const std::pair<const char*, const ButtonView*> buttons[] = {
      {"merge", &view.merge},           {"stop", &view.stop},         {"close", &view.close},
      {"delete", &view.delete_partial}, {"keep", &view.keep_partial}, {"again", &view.try_again},
      {"new", &view.new_merge},         {"open", &view.open_folder},  {"add", &view.add},
      {"remove", &view.remove}};
  for (const auto& [name, button] : buttons) {
    if (!button->shown) continue;
    text += (text.empty() ? "" : " ") + std::string(name) + (button->enabled ? "+" : "-");
  }
  return text;
}

std::vector<std::string> LastLines(const std::vector<std::string>& log, size_t count) {
  return {log.end() - long(std::min(count, log.size())), log.end()};
}

class MergeFlowTest : public ModelTest {
 protected:
  void SetUp() override {
    a_ = Recording("a.tsd", 9);
    b_ = Recording("b.tsd", 10);
    Open({b_, a_});
    output_ = Path("a_merged.tsd");
  }

  // Merge pressed, and the merge running on its first file.
  void StartRunning() {
    Recordings().MergePressed();
    ASSERT_THAT(Run(), ElementsAre("StartMerge " + output_));
    Recordings().MergeFileStarted(0, a_);
  }

  // The run stopped, leaving its incomplete output under the output's name.
  void StopWithPartial() {
    files_.AddFile(output_, {'x', '\n'});
    EndMerge(false, FailedReport(kStopped, output_));
    Run();
  }

  std::string a_, b_, output_;
};

TEST_F(MergeFlowTest, MergeHandsTheRecordingsOverAndShowsTheRun) {
  EXPECT_EQ(Buttons(View()), "merge+ close+ add+ remove-");
  Recordings().MergePressed();
  EXPECT_THAT(Run(), ElementsAre("StartMerge " + output_));
  ASSERT_TRUE(job_.has_value());
  EXPECT_EQ(job_->files, (std::vector<std::string>{a_, b_}));
  EXPECT_EQ(job_->sizes.size(), 2u);
  EXPECT_EQ(job_->loaded.size(), 2u);
  EXPECT_EQ(job_->selection, (ChannelSelection{{"EEG", true}, {"EMG", true}}));
  // While the engine runs nothing can start a second run or change the inputs.
  const RecordingsView view = View();
  EXPECT_EQ(view.stage, MergeStage::kMerging);
  EXPECT_EQ(Buttons(view), "merge- stop+ close- add- remove-");
  EXPECT_FALSE(view.recordings_enabled);
  EXPECT_FALSE(view.output_enabled);
  EXPECT_FALSE(view.browse.enabled);
  EXPECT_FALSE(view.folder.enabled);
  EXPECT_TRUE(view.log_shown && view.progress_shown && !view.choosing_shown);
  EXPECT_EQ(focus_, Focusable::kStopMerge);
  Recordings().MergePressed();
  Recordings().AddPressed();
  EXPECT_THAT(Run(), IsEmpty());
}

// One bar over the whole merge, each file counting by its bytes; the status says which file of
// how many, with the latest warning.
TEST_F(MergeFlowTest, ProgressAndStatusDuringTheRun) {
  Recordings().MergePressed();
  Run();
  Recordings().MergeLine(LineKind::kStep, "Creating output file: " + output_);
  EXPECT_EQ(View().status, "Creating output file: " + output_);
  Recordings().MergeFileStarted(1, b_);
  EXPECT_EQ(View().progress_file, "File 2 of 2");
  EXPECT_EQ(View().status, "File 2 of 2: b.tsd");
  // Two recordings of one size: half of the second is three quarters of all.
  Recordings().MergePosition(50);
  EXPECT_EQ(View().progress, 75);
  Recordings().MergeLine(LineKind::kStep, "Reading packets...");
  EXPECT_EQ(View().status, "File 2 of 2: b.tsd");
  Recordings().MergeLine(LineKind::kWarning, "WARNING: two\r\nlines");
  EXPECT_EQ(View().status, "File 2 of 2: b.tsd \u2014 WARNING: two\r\nlines");
  EXPECT_THAT(LastLines(Recordings().Log(), 3),
              ElementsAre("Reading packets...", "WARNING: two", "lines"));
}

// After a successful merge: where it is, Finish, and the way to a new merge or to the folder.
TEST_F(MergeFlowTest, AfterFinishANewMergeOrTheFolder) {
  StartRunning();
  EndMerge(true);
  Run();
  EXPECT_EQ(View().stage, MergeStage::kMerged);
  EXPECT_EQ(Recordings().Log().back(),
            "The merged recording is complete, verified and on disk: " + output_);
  EXPECT_EQ(View().status, "Merged into " + output_);
  EXPECT_EQ(View().close.text, "&Finish");
  EXPECT_EQ(Buttons(View()), "merge- close+ new+ open+ add- remove-");
  EXPECT_EQ(focus_, Focusable::kCloseWindow);

  Recordings().OpenFolderPressed();
  EXPECT_THAT(Run(), ElementsAre("OpenFolder " + dir_.Root()));
  const uint64_t generation = Recordings().LogGeneration();
  Recordings().NewMergePressed();
  Run();
  EXPECT_EQ(View().stage, MergeStage::kChoosing);
  EXPECT_THAT(View().recordings, IsEmpty());
  EXPECT_EQ(View().output, "");
  EXPECT_THAT(Recordings().Log(), IsEmpty());
  EXPECT_NE(Recordings().LogGeneration(), generation);
  EXPECT_TRUE(View().add.enabled && View().folder.enabled);
  EXPECT_EQ(focus_, Focusable::kRecordings);
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Close"));
}

// Merge looks again when it is pressed: a name taken since, or a set of fewer than two, starts
// nothing; what the plan found opens the log of the merge that starts.
TEST_F(MergeFlowTest, MergeStartsOnlyWhatCanBeMergedAndLogsTheChecksFirst) {
  EXPECT_TRUE(View().merge.enabled);
  files_.AddFile(output_, {'t', 'a', 'k', 'e', 'n'});
  Recordings().MergePressed();
  EXPECT_THAT(Run(), IsEmpty());
  EXPECT_EQ(View().status, "Output file already exists: choose another name.");
  files_.Remove(output_);

  Open({a_});
  Recordings().MergePressed();
  EXPECT_THAT(Run(), IsEmpty());

  const std::string same = Recording("same.tsd", 9, 0, TwoChannels(), "OTHER");
  Open({a_, same});
  answers_ = {kYes, kYes};
  Recordings().MergePressed();
  EXPECT_THAT(Run(), Contains(StartsWith("StartMerge ")));
  ASSERT_FALSE(Recordings().Log().empty());
  EXPECT_THAT(Recordings().Log().front(), StartsWith("WARNING: Recordings of 2 subjects"));
}

// Each channel the merge leaves out is warned of before it starts (its name in the recording's
// characters); after it, one line says what was left out and dropped, as the engine counted it.
TEST_F(MergeFlowTest, WhatTheMergeLeavesOutIsToldBeforeAndAfter) {
  const std::string first = Recording(
      "first.tsd", 8, 0,
      {{.name = "EEG", .index = 0x8000}, {.name = "R\xE9sp", .index = 0x8001, .active = 0}});
  const std::string second = Recording(
      "second.tsd", 9, 0, {{.name = "EEG", .index = 0x8000}, {.name = "R\xE9sp", .index = 0x8001}});
  Open({first, second});
  Recordings().MergePressed();
  Run();
  ASSERT_TRUE(job_.has_value());
  EXPECT_THAT(Recordings().Log(),
              ElementsAre("WARNING: channel R\u00E9sp is not merged: not active in the earliest "
                          "recording; its packets are dropped"));
  MergeReport report;
  ASSERT_TRUE(MergeRecordings(job_->output, job_->files, job_->selection,
                              {.file_system = &files_, .report = &report}));
  EndMerge(true, report);
  // The channel's header in the first recording, and its three data packets in each.
  EXPECT_THAT(LastLines(Recordings().Log(), 2),
              ElementsAre("The merged recording is complete, verified and on disk: " +
                              Path("first_merged.tsd"),
                          "1 channel left out; dropped: 7 channel-not-merged packets"));
}

// Several subjects, then overlapping or repeated recordings, are merged only after a Yes; No, the
// default, leaves the window as it was.
TEST_F(MergeFlowTest, QuestionsBeforeMergingHaveNoAsTheirDefault) {
  const std::string alice = Recording("alice.tsd", 12, 0, TwoChannels(), "ALICE");
  const std::string bob = Recording("bob.tsd", 13, 0, TwoChannels(), "BOB");
  const std::string again = Recording("again.tsd", 13, 0, TwoChannels(), "BOB");
  Open({alice, bob, again});
  answers_ = {kNo};
  Recordings().MergePressed();
  EXPECT_THAT(Run(), ElementsAre("Ask MixedSubjects"));
  const Question& subjects = questions_.begin()->second;
  EXPECT_EQ(subjects.text,
            "These recordings belong to different subjects:\n\n\"ALICE\": "
            "alice.tsd\n\"BOB\": bob.tsd, again.tsd\n\nMerge anyway?");
  EXPECT_EQ(subjects.answers[subjects.default_answer], "&No");
  EXPECT_EQ(View().stage, MergeStage::kChoosing);

  answers_ = {kYes, kNo};
  Recordings().MergePressed();
  EXPECT_THAT(Run(), ElementsAre("Ask MixedSubjects", "Ask Overlap"));
  EXPECT_THAT(questions_.rbegin()->second.text,
              StartsWith("These recordings overlap or repeat one another:\n\n" + again));
  EXPECT_EQ(View().stage, MergeStage::kChoosing);
  answers_ = {kYes, kYes};
  Recordings().MergePressed();
  EXPECT_THAT(Run(), ElementsAre("Ask MixedSubjects", "Ask Overlap",
                                 "StartMerge " + Path("alice_merged.tsd")));
}

// Stop asks; Yes stops the run, once; what the stopped run left is named, and the window offers
// to delete it (the default) or keep it, and to try again.
TEST_F(MergeFlowTest, AStoppedMergeSaysWhatItLeftAndOffersToDeleteIt) {
  StartRunning();
  answers_ = {kNo};
  Recordings().StopPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask StopMerge"));
  EXPECT_THAT(questions_.rbegin()->second.text, StartsWith("Stop the merge?\n\n"));
  answers_ = {kYes};
  Recordings().StopPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask StopMerge", "StopMerge"));
  EXPECT_FALSE(View().stop.enabled);
  Recordings().StopPressed();
  EXPECT_THAT(Run(), IsEmpty());

  Recordings().MergeLine(LineKind::kError, kStopped);
  StopWithPartial();
  const std::string left = "The incomplete output is in " + output_ +
                           ": it ends with the error and must not be used as a recording.";
  EXPECT_THAT(LastLines(Recordings().Log(), 3), ElementsAre(kStopped, left, "FAILED!"));
  EXPECT_EQ(View().status, left);
  EXPECT_EQ(Buttons(View()), "merge- close+ delete+ keep+ again+ add- remove-");
  EXPECT_EQ(View().delete_partial.text, "&Delete it");
  EXPECT_EQ(focus_, Focusable::kDeleteIncomplete);

  Recordings().DeletePartialPressed();
  EXPECT_THAT(Run(), ElementsAre("DeleteFile " + output_));
  EXPECT_FALSE(files_.Holds(output_));
  EXPECT_EQ(View().status, "Deleted the incomplete output " + output_);
  EXPECT_EQ(Buttons(View()), "merge- close+ again+ add- remove-");
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Close"));
}

// Closing while the incomplete output is undecided asks the same, Delete the default; Cancel
// keeps the window, Keep closes it with the file kept.
TEST_F(MergeFlowTest, ClosingAsksAboutTheIncompleteOutput) {
  struct Case {
    const char* name;
    size_t answer;
    std::vector<std::string> then;
    bool kept;
  };
  for (const Case& c :
       {Case{"delete", kDeleteIt, {"DeleteFile " + output_, "Close"}, false},
        Case{"keep", kKeepIt, {"Close"}, true}, Case{"cancel", kCancel, {}, true}}) {
    SCOPED_TRACE(c.name);
    Open({a_, b_});
    StartRunning();
    StopWithPartial();
    answers_ = {c.answer};
    model_.CloseAsked();
    std::vector<std::string> expected{"Ask DeletePartialAndClose"};
    expected.insert(expected.end(), c.then.begin(), c.then.end());
    EXPECT_EQ(Run(), expected);
    const Question& asked = questions_.rbegin()->second;
    EXPECT_EQ(asked.answers[asked.default_answer], "&Delete it");
    EXPECT_EQ(asked.answers[asked.escape_answer], "Cancel");
    EXPECT_THAT(asked.text, HasSubstr(output_));
    EXPECT_EQ(files_.Holds(output_), c.kept);
    if (c.answer == kKeepIt) {
      EXPECT_EQ(View().status,
                "Kept the incomplete output " + output_ + ": it must not be used as a recording.");
    }
    closed_ = false;
    files_.Remove(output_);
  }
}

// The file to delete is the one the merge left: gone since, it is said to be gone; another file
// under its name since is left alone, and the window stays.
TEST_F(MergeFlowTest, OnlyTheIncompleteOutputTheMergeLeftIsDeleted) {
  StartRunning();
  StopWithPartial();
  files_.Remove(output_);
  answers_ = {kDeleteIt};
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask DeletePartialAndClose", "DeleteFile " + output_, "Close"));
  EXPECT_EQ(View().status, "The incomplete output " + output_ + " is not there any more.");

  closed_ = false;
  Open({a_, b_});
  StartRunning();
  StopWithPartial();
  files_.Remove(output_);
  files_.AddFile(output_, {'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e'});
  Recordings().DeletePartialPressed();
  EXPECT_THAT(Run(), ElementsAre("Tell"));
  EXPECT_THAT(told_.back(), HasSubstr("is not the merge's to delete"));
  EXPECT_TRUE(files_.Holds(output_));
  answers_ = {kDeleteIt};
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask DeletePartialAndClose", "Tell"));
  EXPECT_FALSE(closed_);
}

// Closing during the merge: Yes stops it, and the window closes only once the person has said
// what becomes of the incomplete output.
TEST_F(MergeFlowTest, StopAndCloseAsksAboutTheIncompleteOutputBeforeClosing) {
  StartRunning();
  answers_ = {kYes};
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask StopMergeAndClose", "StopMerge"));
  EXPECT_THAT(questions_.rbegin()->second.text,
              StartsWith("Stop the merge and close the window?\n\n"));
  // Asked again while it stops: no second question, it closes when it has stopped.
  model_.CloseAsked();
  EXPECT_THAT(Run(), IsEmpty());
  answers_ = {kDeleteIt};
  StopWithPartial();
  EXPECT_THAT(all_, Contains("Ask DeletePartialAndClose"));
  EXPECT_THAT(all_, Contains("DeleteFile " + output_));
  EXPECT_TRUE(closed_);
  EXPECT_FALSE(files_.Holds(output_));
}

// A question whose subject has ended is withdrawn, and a late answer does nothing: the result is
// shown and the window stays.
TEST_F(MergeFlowTest, AQuestionAboutAMergeThatEndedIsWithdrawn) {
  struct Case {
    const char* name;
    bool byClosing;
    bool merged;
  };
  for (const Case& c : {Case{"stop, merged", false, true}, Case{"close, merged", true, true},
                        Case{"close, failed", true, false}}) {
    SCOPED_TRACE(c.name);
    Open({a_, b_});
    StartRunning();
    if (c.byClosing) {
      model_.CloseAsked();
    } else {
      Recordings().StopPressed();
    }
    Run();
    const QuestionTopic topic =
        c.byClosing ? QuestionTopic::kStopMergeAndClose : QuestionTopic::kStopMerge;
    ASSERT_EQ(open_.count(topic), 1u);
    const int question = open_[topic];
    EndMerge(c.merged, c.merged ? MergeReport{} : FailedReport("a.tsd: damaged", ""));
    EXPECT_THAT(Run(), ElementsAre(std::string("Withdraw ") + TopicName(topic)));
    model_.Answer(question, kYes);
    EXPECT_THAT(Run(), IsEmpty());
    EXPECT_FALSE(closed_);
    EXPECT_EQ(View().stage, c.merged ? MergeStage::kMerged : MergeStage::kFailed);
    if (!c.merged) {
      EXPECT_EQ(View().status, "The merge failed before it wrote an output file.");
    }
  }
}

// Escape during the merge asks to stop it, without closing; after it, Escape closes.
TEST_F(MergeFlowTest, EscapeStopsAMergeAndClosesOtherwise) {
  StartRunning();
  model_.EscapePressed();
  EXPECT_THAT(Run(), ElementsAre("Ask StopMerge"));
  EndMerge(true);
  Run();
  model_.EscapePressed();
  EXPECT_THAT(Run(), ElementsAre("Close"));
}

// The newer-release question: Abort the default; the answer goes back to the merge; withdrawn
// when the run ends before it is answered.
TEST_F(MergeFlowTest, TheNewerReleaseQuestion) {
  StartRunning();
  answers_ = {kIgnore};
  Recordings().NewerReleaseAsked({b_, 0x00020000, "b.tsd was written by a newer release"});
  EXPECT_THAT(Run(), ElementsAre("Ask NewerRelease"));
  const Question& asked = questions_.rbegin()->second;
  EXPECT_EQ(asked.answers, (std::vector<std::string>{"&Abort", "&Retry", "&Ignore"}));
  EXPECT_EQ(asked.default_answer, kAbort);
  EXPECT_EQ(Recordings().NewerReleaseAnswer(), platform::Answer::kIgnore);

  Recordings().NewerReleaseAsked({b_, 0x00020000, "again"});
  EXPECT_EQ(Recordings().NewerReleaseAnswer(), platform::Answer::kAbort);
  EndMerge(false, FailedReport(kStopped, ""));
  EXPECT_THAT(Run(), ElementsAre("Ask NewerRelease", "Withdraw NewerRelease"));
}

// Every text about an incomplete output says what is true of that file: one that the disk would
// not take the error line at its end does not end with it.
TEST_F(MergeFlowTest, TheIncompleteOutputIsDescribedAsItIs) {
  StartRunning();
  const std::string staged = output_ + ".kormerge-partial";
  MergeReport report =
      FailedReport(output_ + ": ERROR: Couldn't write to output file", staged, false);
  report.error_subject = output_;
  report.error_message = "ERROR: Couldn't write to output file";
  report.system_error = ENOSPC;
  report.kept_at = staged;
  EndMerge(false, report);
  Run();
  const std::string left = "The incomplete output is in " + staged +
                           ": it breaks off where the writing failed and must not be used as a "
                           "recording.";
  EXPECT_THAT(LastLines(Recordings().Log(), 4),
              ElementsAre(output_ + ": ERROR: Couldn't write to output file",
                          "No space left on device", left, "FAILED!"));
  EXPECT_EQ(View().status, left);
}

// Try again: the same recordings, read again, with a name that is free now; the undecided output
// of the failed run is still asked about when the window closes.
TEST_F(MergeFlowTest, TryAgainKeepsTheRecordingsAndTheQuestionAboutWhatWasLeft) {
  StartRunning();
  StopWithPartial();
  Recordings().TryAgainPressed();
  Run();
  EXPECT_EQ(View().stage, MergeStage::kChoosing);
  EXPECT_THAT(RowTexts(), ElementsAre(a_, b_));
  EXPECT_EQ(View().output, Path("a_merged-2.tsd"));
  EXPECT_THAT(Recordings().Log(), IsEmpty());
  EXPECT_TRUE(View().folder.enabled);
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask DeletePartialAndClose"));
}

class RepairFlowTest : public ModelTest {
 protected:
  void SetUp() override {
    rec1_ = Recording("rec1.tsd", 9);
    cut_ = CutShort("night.tsd", 11);
    Open({rec1_, cut_});
    repaired_ = Path("night_repaired.tsd");
  }
  std::string rec1_, cut_, repaired_;
};

// A recording cut short offers a repair on its row; the repair runs off the window's thread and
// holds the merge; its copy takes the row's place.
TEST_F(RepairFlowTest, ARecordingCutShortIsRepairedInItsPlace) {
  EXPECT_EQ(View().recordings[1].text, "CUT SHORT: " + cut_ + " \u2014 Repair a copy...");
  EXPECT_EQ(View().recordings[1].mark, RowMark::kCutShort);
  EXPECT_EQ(View().status, "A file was cut short: repair a copy (Alt+P) or remove it (Delete).");
  EXPECT_TRUE(View().repair.shown);
  EXPECT_FALSE(View().repair.enabled);  // until its row is selected
  Recordings().RowSelected(1);
  EXPECT_TRUE(View().repair.enabled);
  EXPECT_THAT(View().details, HasSubstr("It was cut short: "));

  answers_ = {kYes};
  Recordings().RepairPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask Repair", "StartRepair " + repaired_));
  EXPECT_THAT(questions_.rbegin()->second.text, StartsWith("Repair a copy of " + cut_ + "?"));
  EXPECT_EQ(View().status, "Writing a repaired copy of night.tsd...");
  EXPECT_FALSE(View().repair.enabled);
  EXPECT_FALSE(View().merge.enabled);

  // Done as the window's thread would.
  const RepairResult result = Repair(cut_, repaired_, {.file_system = &files_});
  ASSERT_TRUE(result.written) << result.error;
  Recordings().RepairEnded(cut_, repaired_, result);
  EXPECT_THAT(Run(), ElementsAre("Tell"));
  EXPECT_THAT(told_.back(), StartsWith("Repaired " + cut_ + " into " + repaired_));
  EXPECT_THAT(RowTexts(), ElementsAre(rec1_, repaired_));
  EXPECT_EQ(View().selected, 1);
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_FALSE(View().repair.shown);
  EXPECT_EQ(Recordings().Log().back(), "The original, " + cut_ + ", is not changed.");
}

// What the added summary packet counts, in the question and in the log: the recorder's own
// counts when the cut left them readable, else 0.
TEST_F(RepairFlowTest, TheClosingSummarysCountsAreSaidAsTheyAre) {
  const struct {
    size_t cut;
    std::string counts;
  } cases[] = {
      {10, "its 2 epochs, 3 events and 0 aux are those of its own summary packet"},
      {50,
       "its epoch, event and aux counts are 0: the recorder's counts were lost with the end "
       "of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    files_.Remove(cut_);
    files_.Remove(repaired_);
    CutShort("night.tsd", 11, c.cut);
    Open({rec1_, cut_});
    Recordings().RowSelected(1);
    answers_ = {kYes};
    Recordings().RepairPressed();
    ASSERT_THAT(Run(), ElementsAre("Ask Repair", "StartRepair " + repaired_));
    EXPECT_THAT(questions_.rbegin()->second.text, HasSubstr("; " + c.counts + ".\n"));
    const RepairResult result = Repair(cut_, repaired_, {.file_system = &files_});
    ASSERT_TRUE(result.written) << result.error;
    Recordings().RepairEnded(cut_, repaired_, result);
    Run();
    EXPECT_THAT(Recordings().Log(), Contains(AllOf(StartsWith("Closed by the repair: "),
                                                   EndsWith("; " + c.counts + "."))));
  }
}

// Closing during a repair asks; a repair that ends while the question is open withdraws it.
TEST_F(RepairFlowTest, ClosingDuringARepair) {
  Recordings().RowSelected(1);
  answers_ = {kYes};
  Recordings().RepairPressed();
  Run();
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask StopRepairAndClose"));
  EXPECT_THAT(questions_.rbegin()->second.text,
              StartsWith("Stop the repair and close the window?"));
  Recordings().RepairEnded(cut_, repaired_, Repair(cut_, repaired_, {.file_system = &files_}));
  EXPECT_THAT(Run(), ElementsAre("Withdraw StopRepairAndClose", "Tell"));
  EXPECT_FALSE(closed_);

  // Once more, answered Yes: the repair stops and the window closes.
  files_.Remove(repaired_);
  Open({rec1_, cut_});
  Recordings().RowSelected(1);
  answers_ = {kYes, kYes};
  Recordings().RepairPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask Repair", "StartRepair " + repaired_));
  model_.CloseAsked();
  EXPECT_THAT(Run(), ElementsAre("Ask StopRepairAndClose", "StopRepair", "Close"));
}

// A repair that fails says why and leaves the row as it was; a repair whose row was removed goes
// on, holds the merge until it ends, and its copy is not listed then. Only a file cut short is
// offered a repair.
TEST_F(RepairFlowTest, WhatARepairLeavesWhenItFailsOrItsRowWentAway) {
  const std::string rec2 = Recording("rec2.tsd", 10);
  Open({rec1_, rec2, cut_, Path("missing.tsd")});
  const std::vector<std::string> rows = RowTexts();
  Recordings().RowSelected(3);
  EXPECT_FALSE(View().repair.enabled);
  Recordings().RowActivated(3);
  EXPECT_THAT(Run(), IsEmpty());

  Recordings().RowSelected(2);
  answers_ = {kYes};
  Recordings().RepairPressed();
  Run();
  RepairResult failed;
  failed.error = "output folder does not exist: /nowhere";
  Recordings().RepairEnded(cut_, repaired_, failed);
  EXPECT_THAT(Run(), ElementsAre("Tell"));
  EXPECT_THAT(told_.back(), HasSubstr("failed: output folder does not exist: /nowhere."));
  EXPECT_THAT(told_.back(), HasSubstr("The original is not changed."));
  EXPECT_EQ(RowTexts(), rows);
  EXPECT_TRUE(View().repair.enabled);

  answers_ = {kYes};
  Recordings().RepairPressed();
  Run();
  Recordings().RowSelected(3);
  Recordings().RemovePressed();
  Recordings().RowSelected(2);
  Recordings().RemovePressed();
  Run();
  EXPECT_THAT(RowTexts(), ElementsAre(rec1_, rec2));
  EXPECT_FALSE(View().merge.enabled);
  EXPECT_EQ(View().status, "Writing a repaired copy of night.tsd...");
  Recordings().RepairEnded(cut_, repaired_, Repair(cut_, repaired_, {.file_system = &files_}));
  Run();
  EXPECT_THAT(RowTexts(), ElementsAre(rec1_, rec2));
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_FALSE(View().repair.shown);
}

// <name>_repaired.tsd is there: when it is a repaired copy of this file the window offers to use
// it; otherwise the save dialog opens at a free name and its title says why.
TEST_F(RepairFlowTest, ATakenRepairedNameSaysWhy) {
  const RepairResult copy = Repair(cut_, repaired_, {.file_system = &files_});
  ASSERT_TRUE(copy.written);
  Recordings().RowSelected(1);
  answers_ = {0};  // Use it
  Recordings().RepairPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask RepairedCopyExists"));
  EXPECT_THAT(questions_.rbegin()->second.text,
              StartsWith(repaired_ + " is there already, and it is a repaired copy of " + cut_));
  EXPECT_THAT(RowTexts(), ElementsAre(rec1_, repaired_));

  // Something else under the name: asked where, from a free name.
  files_.Remove(repaired_);
  files_.AddFile(repaired_, {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  Open({rec1_, cut_});
  Recordings().RowSelected(1);
  chosen_outputs_ = {std::nullopt};
  Recordings().RepairPressed();
  EXPECT_THAT(Run(), ElementsAre("ChooseOutput " + Path("night_repaired-2.tsd")));
  EXPECT_EQ(output_title_, "KorMerge - night_repaired.tsd is taken: save the repaired copy as");
}

}  // namespace
}  // namespace model_test
