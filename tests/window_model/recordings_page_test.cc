// The recordings page before a merge: what is listed, what the checks and the status say, what
// stands in the way of Merge and what can be done about it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "window_model/model_fixture.h"

namespace model_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// A data packet of size 0: the merge cannot go past it, the header reader never sees it.
const std::vector<uint8_t> kZeroSizePacket = {0x00, 0x80, 0x00, 0x00};

class RecordingsPageTest : public ModelTest {};

// A chosen file that does not load stays listed after the recordings, marked with its reason, and
// blocks the merge until it is removed; then the others merge.
TEST_F(RecordingsPageTest, AFileThatDoesNotLoadBlocksTheMergeUntilRemoved) {
  const std::string rec1 = Recording("rec1.tsd", 9), rec2 = Recording("rec2.tsd", 10),
                    rec3 = Recording("rec3.tsd", 11);
  const std::string missing = Path("missing.tsd"), notes = Path("notes.tsd");
  files_.AddFile(notes, {'n', 'o', 't', 'e', 's'});
  Open({rec3, missing, rec1, notes, rec2});

  const std::string missingReason = missing + " was not found.";
  const std::string notesReason = notes + ": Couldn't read file header";
  EXPECT_THAT(RowTexts(),
              ElementsAre(rec1, rec2, rec3, "NOT LOADED: " + missing + " (" + missingReason + ")",
                          "NOT LOADED: " + notes + " (" + notesReason + ")"));
  EXPECT_EQ(View().recordings[3].mark, RowMark::kNotLoaded);
  EXPECT_THAT(View().recordings[3].tip, HasSubstr("Not loaded: " + missingReason));
  EXPECT_EQ(Recordings().Files(), (std::vector<std::string>{rec1, rec2, rec3}));
  // Each with the reader's words, which name the file; lines end with a line feed alone.
  EXPECT_EQ(View().details,
            "The following file(s) failed to load:\n" + missingReason + "\n" + notesReason + "\n");
  EXPECT_EQ(View().status,
            "2 chosen files did not load: remove them (Delete) to merge the others.");
  EXPECT_FALSE(View().merge.enabled);
  Recordings().MergePressed();
  EXPECT_THAT(Run(), IsEmpty());

  // Selected, a failed row says why; Remove takes it and the selection stays on its place.
  Recordings().RowSelected(3);
  EXPECT_THAT(View().details,
              AllOf(StartsWith("This file did not load"), HasSubstr(missingReason)));
  Recordings().RemovePressed();
  Run();
  EXPECT_EQ(View().selected, 3);
  EXPECT_EQ(focus_, Focusable::kRecordings);
  EXPECT_THAT(View().recordings[3].text, StartsWith("NOT LOADED: " + notes));
  Recordings().RemovePressed();
  Run();
  EXPECT_THAT(RowTexts(), ElementsAre(rec1, rec2, rec3));
  EXPECT_EQ(View().selected, 2);
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_EQ(View().status, "");
  EXPECT_EQ(View().output, Path("rec1_merged.tsd"));
}

// The details before a selection: what to do first, or the files that failed.
TEST_F(RecordingsPageTest, DetailsBeforeASelection) {
  Open({});
  EXPECT_EQ(View().details,
            "Add the recordings of one subject (Add...), or drop them on the list above.");
  EXPECT_EQ(View().status,
            "At least two recordings are needed: use Add... or drop files on the "
            "list.");
  Open({Recording("b.tsd", 10), Recording("a.tsd", 9)});
  EXPECT_EQ(View().details, "Select a file from the list above to display recording information");
  Open({Path("missing.tsd"), dir_.Root()});
  EXPECT_EQ(View().details, "The following file(s) failed to load:\n" + Path("missing.tsd") +
                                " was not found.\n" + dir_.Root() + " is a folder, not a file.\n");
  EXPECT_EQ(View().output, "");
  EXPECT_THAT(View().channels, IsEmpty());
}

// The details of a recording, its channels' lines carrying why one is not merged.
TEST_F(RecordingsPageTest, DetailsOfASelectedRecording) {
  const std::string first = Recording(
      "first.tsd", 9, 0,
      {{.name = "EEG", .index = 0x8000}, {.name = "EMG", .sampleInterval = 8, .index = 0x8001}});
  const std::string second = Recording(
      "second.tsd", 10, 0,
      {{.name = "EEG", .index = 0x8000}, {.name = "EMG", .sampleInterval = 2, .index = 0x8001}});
  Open({second, first});
  Recordings().RowSelected(1);
  const std::vector<std::string> lines = test_support::Lines(View().details);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_THAT(lines[0], StartsWith("File size:\t"));
  EXPECT_EQ(lines[7], "00\tEEG\t\t@   250Hz\t");
  EXPECT_EQ(lines[8], "01\tEMG\t\t@   500Hz\t (NOT MERGED)");
  EXPECT_THAT(View().details, Not(HasSubstr("\r")));
  ASSERT_EQ(View().detail_tips.size(), 9u);
  EXPECT_EQ(View().detail_tips[7], "");
  EXPECT_EQ(View().detail_tips[8],
            "sample interval 2 ms in " + second + ", 8 ms in the earliest recording");
}

TEST_F(RecordingsPageTest, EqualStartTimesKeepTheChosenOrder) {
  const std::string later = Recording("rec2.tsd", 10), b = Recording("b.tsd", 9),
                    a = Recording("a.tsd", 9);
  Open({later, b, a});
  EXPECT_THAT(RowTexts(), ElementsAre(b, a, later));
  EXPECT_EQ(View().output, Path("b_merged.tsd"));
}

// The earliest recording decides; the rows sort without regard to case, each saying whether its
// channel is merged and why not.
TEST_F(RecordingsPageTest, ChannelRows) {
  const std::string first = Recording("first.tsd", 8, 0,
                                      {{.name = "EMG", .index = 0x8000},
                                       {.name = "eeg", .index = 0x8001},
                                       {.name = "Resp", .index = 0x8002, .active = 0},
                                       {.name = "Zeta", .index = 0x8003}});
  // A file name in UTF-8: the reasons name it as it is.
  const std::string second = Recording(
      "s\xC3\xA9"
      "cond.tsd",
      9, 0,
      {{.name = "EMG", .index = 0x8000},
       {.name = "eeg", .sampleInterval = 8, .index = 0x8001},
       {.name = "Alpha", .index = 0x8002}});
  Open({second, first});
  std::vector<std::string> rows;
  const RecordingsView view = View();
  for (const ChannelRow& channel : view.channels) rows.push_back(channel.text);
  const std::string notMerged = " \u2014 not merged: ";
  EXPECT_THAT(
      rows,
      ElementsAre("Alpha" + notMerged + "only in " + second + ", not in the earliest recording",
                  "eeg" + notMerged + "sample interval 8 ms in " + second +
                      ", 4 ms in the earliest recording",
                  "EMG", "Resp" + notMerged + "not active in the earliest recording", "Zeta"));
}

// Each name typed: what the status says (%s: the test's folder), and whether Merge can be
// pressed. Only a name the merge could create lets it.
TEST_F(RecordingsPageTest, TheStatusSaysWhatIsTrueOfTheOutputName) {
  const std::string exists = "Output file already exists: choose another name.";
  const std::string isInput = "Output file is one of the recordings to merge: choose another name.";
  const std::string slash = "Output file name ends with \"/\"; give the name of a file to create.";
  struct Case {
    std::string name;
    std::string status;
    bool merge;
  };
  const std::string d = dir_.Root();
  const Case cases[] = {
      {d + "/out.tsd", "", true},
      {"", "Output file name is empty: type or choose a name for the merged recording.", false},
      {d + "/old.tsd", exists, false},
      {d + "/folder", "Output file is a folder; give the name of a file to create.", false},
      {d + "/dangling", exists, false},
      {d + "/folder/", slash, false},
      {d + "/b.rec.tsd", isInput, false},
      {"   ",
       "Output file name is only white space: type or choose a name for the merged "
       "recording.",
       false},
      {d + "/link-to-a.tsd", isInput, false},
      {d + "/missing/out.tsd", "Output folder does not exist: " + d + "/missing", false},
      {d + "/old.tsd/out.tsd", "Output folder is not a folder: " + d + "/old.tsd", false},
      // A relative name is taken beside the earliest recording, wherever the program started.
      {"out.tsd", "The merged recording goes beside the earliest recording: " + d + "/out.tsd",
       true},
      {"old.tsd", exists, false},
      {"folder/", slash, false},
      {d + "/" + std::string(300, 'x'),
       "Output file name is too long for the file system (File name too long)", false},
  };
  const std::string a = Recording("a.rec.tsd", 9), b = Recording("b.rec.tsd", 10);
  test_support::WriteText(Path("old.tsd"), "x");
  std::filesystem::create_directory(Path("folder"));
  std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));
  std::filesystem::create_symlink(a, Path("link-to-a.tsd"));
  Open({a, b});
  EXPECT_EQ(View().output, Path("a.rec_merged.tsd"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recordings().OutputTyped(c.name);
    EXPECT_EQ(View().status, c.status);
    EXPECT_EQ(View().merge.enabled, c.merge);
  }
}

// The status follows the name as it is typed, and takes a warning back.
TEST_F(RecordingsPageTest, TheStatusFollowsTheTyping) {
  Open({Recording("a.tsd", 9), Recording("b.tsd", 10)});
  test_support::WriteText(Path("old"), "x");
  const struct {
    std::string typed;
    bool taken;
  } steps[] = {{Path("ol"), false}, {Path("old"), true}, {Path("older.tsd"), false}};
  for (const auto& step : steps) {
    Recordings().OutputTyped(step.typed);
    EXPECT_EQ(View().status.empty(), !step.taken) << step.typed;
    EXPECT_EQ(View().merge.enabled, !step.taken) << step.typed;
  }
}

// An earlier try left its output under the proposed name: the next free name is proposed. A
// name the person typed or chose stays when the set changes.
TEST_F(RecordingsPageTest, TheProposalIsFreeAndGivesWayToTheNameChosen) {
  test_support::WriteText(Path("a_merged.tsd"), "old");
  test_support::WriteText(Path("a_merged-2.tsd"), "old");
  const std::string a = Recording("a.tsd", 9), b = Recording("b.tsd", 10);
  Open({a, b});
  EXPECT_EQ(View().output, Path("a_merged-3.tsd"));
  EXPECT_TRUE(View().merge.enabled);

  chosen_outputs_ = {std::nullopt, Path("chosen.tsd")};
  Recordings().BrowsePressed();  // cancelled
  EXPECT_THAT(Run(), ElementsAre("ChooseOutput " + Path("a_merged-3.tsd")));
  EXPECT_EQ(View().output, Path("a_merged-3.tsd"));
  Recordings().BrowsePressed();
  Run();
  EXPECT_EQ(View().output, Path("chosen.tsd"));
  chosen_files_ = {{Recording("early.tsd", 8)}};
  Recordings().AddPressed();
  Run();
  EXPECT_EQ(View().recordings.size(), 3u);
  EXPECT_EQ(View().output, Path("chosen.tsd"));
}

// Add opens where the listed recordings are; the set is loaded and ordered again, the earliest
// deciding the channels and the proposal; a file chosen twice counts once.
TEST_F(RecordingsPageTest, AddedRecordingsAreLoadedAndOrderedAgain) {
  const std::string rec1 = Recording("rec1.tsd", 9, 0, {{.name = "EEG", .index = 0x8000}});
  const std::string rec2 = Recording("rec2.tsd", 10), rec3 = Recording("rec3.tsd", 11);
  Open({rec3, rec2});
  chosen_files_ = {{rec3, rec1, Path("missing.tsd")}};
  Recordings().AddPressed();
  EXPECT_THAT(Run(), ElementsAre("ChooseFiles " + dir_.Root()));
  EXPECT_THAT(RowTexts(), ElementsAre(rec1, rec2, rec3,
                                      "NOT LOADED: " + Path("missing.tsd") + " (" +
                                          Path("missing.tsd") + " was not found.)"));
  EXPECT_EQ(View().output, Path("rec1_merged.tsd"));
  ASSERT_EQ(View().channels.size(), 2u);
  EXPECT_TRUE(View().channels[0].merged);   // EEG
  EXPECT_FALSE(View().channels[1].merged);  // EMG, not in the earliest
}

// Dropped on the list: a folder opens the folder page; a file that is no recording is refused
// with the reader's reason instead of blocking the merge; a recording cut short is listed.
TEST_F(RecordingsPageTest, DroppedFilesFoldersAndWhatIsNoRecording) {
  const std::string a = Recording("a.tsd", 9), b = Recording("b.tsd", 10);
  const std::string cut = CutShort("cut.tsd", 11);
  files_.AddFile(Path("notes.tsd"), {'n', 'o', 't', 'e', 's', '\n'});
  Open({a});
  Recordings().FilesDropped({b, Path("notes.tsd"), cut});
  EXPECT_THAT(Run(), ElementsAre("Tell"));
  EXPECT_THAT(told_.back(), HasSubstr(Path("notes.tsd") + ": Couldn't read file header"));
  EXPECT_THAT(RowTexts(), ElementsAre(a, b, "CUT SHORT: " + cut + " \u2014 Repair a copy..."));

  std::filesystem::create_directory(Path("archive"));
  Recordings().FilesDropped({Path("archive")});
  EXPECT_THAT(Run(), Contains("ScanFolder " + Path("archive")));
  EXPECT_EQ(model_.CurrentPage(), Page::kFolder);
}

// A recording damaged in the middle: the plan read whole says the merge would fail on it, so its
// row and a check of its own say so, and Merge stays disabled until it is removed.
TEST_F(RecordingsPageTest, ARecordingTheMergeWouldFailOnBlocksTheMerge) {
  const std::string good = Recording("good.tsd", 9);
  const std::string damaged =
      Recording("damaged.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0, kZeroSizePacket);
  const std::string later = Recording("later.tsd", 11);
  Open({good, damaged, later});

  const std::string reason = "invalid packet size: 0 bytes";
  EXPECT_EQ(View().recordings[1].mark, RowMark::kDamaged);
  EXPECT_EQ(View().recordings[1].text, "DAMAGED: " + damaged + " (" + reason + ")");
  ASSERT_FALSE(View().checks.empty());
  const CheckRow check = View().checks.front();
  EXPECT_EQ(check.weight, WindowWeight::kBlocks);
  EXPECT_EQ(check.text, "The merge would fail on " + damaged + ": " + reason +
                            ". Remove it (Delete) to merge the others.");
  EXPECT_EQ(View().status, "The merge would fail on damaged.tsd: remove it (Delete).");
  EXPECT_FALSE(View().merge.enabled);
  Recordings().MergePressed();
  EXPECT_THAT(Run(), IsEmpty());

  // The check leads to the recording; removed, the others merge.
  Recordings().CheckActivated(0);
  Run();
  EXPECT_EQ(View().selected, 1);
  EXPECT_EQ(focus_, Focusable::kRecordings);
  EXPECT_THAT(View().details, HasSubstr("The merge would fail on this recording: " + reason));
  Recordings().RemovePressed();
  Run();
  EXPECT_THAT(RowTexts(), ElementsAre(good, later));
  EXPECT_TRUE(View().merge.enabled);
}

// Too little room in the output's folder is a check of its own, which leads to the output dialog.
TEST_F(RecordingsPageTest, TooLittleSpaceBlocksTheMergeAndOffersAnotherFolder) {
  files_.SetFreeBytes(1000);
  Open({Recording("a.tsd", 9), Recording("b.tsd", 10)});
  ASSERT_FALSE(View().checks.empty());
  EXPECT_EQ(View().checks.front().kind, "too-little-space");
  EXPECT_THAT(View().checks.front().text, StartsWith("Too little free space: " + dir_.Root() +
                                                     " has 1000 bytes free, the "
                                                     "merged recording needs "));
  EXPECT_EQ(View().status,
            "Too little free space in " + dir_.Root() + ": choose another folder (...).");
  EXPECT_FALSE(View().merge.enabled);
  Recordings().CheckActivated(0);
  EXPECT_THAT(Run(), ElementsAre("ChooseOutput " + Path("a_merged.tsd")));

  files_.SetFreeBytes(1 << 30);
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_EQ(View().status, "");
}

// The plan's checks in the window's words, each with what it means for Merge; the packets the
// merge drops stay listed when an earlier output holds the proposed name.
TEST_F(RecordingsPageTest, ChecksInTheWindowsWordsWithTheirWeight) {
  test_support::WriteText(Path("a_merged.tsd"), "an earlier merge");
  const std::string a = Recording("a.tsd", 9);
  const std::string b = Recording("b.tsd", 9, 0, {{.name = "X", .index = 0x8000}});
  const std::string newer = Recording("newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
  Open({a, b, newer});
  std::map<std::string, WindowWeight> weights;
  const RecordingsView view = View();
  for (const CheckRow& check : view.checks) {
    weights[check.kind] = check.weight;
    // Kinds are keys: no option of the command line, no kind's name in a row.
    EXPECT_THAT(check.text, Not(HasSubstr("--"))) << check.text;
    EXPECT_THAT(check.text, Not(HasSubstr("-not-merged"))) << check.text;
  }
  EXPECT_EQ(weights["same-start"], WindowWeight::kNote);
  EXPECT_EQ(weights["all-channels-dropped"], WindowWeight::kWarning);
  EXPECT_EQ(weights["newer-release"], WindowWeight::kWarning);
  EXPECT_EQ(weights["dropped"], WindowWeight::kNote);
  EXPECT_THAT(CheckTexts(),
              Contains("b.tsd: the merge drops data packets of channels that are not merged: 3 "
                       "(204 bytes)"));
  EXPECT_THAT(CheckTexts(), Contains(newer + " was written by a newer recorder release than this "
                                             "program knows: the merge asks before it reads it. "
                                             "Ignore merges it, dropping what this program "
                                             "cannot read of it; Abort stops the merge."));
}

// An earlier merge into the proposed name failed and left its incomplete output: the check list
// says so and offers to delete it and use the name. Typed, that name blocks the merge.
TEST_F(RecordingsPageTest, AnEarlierFailedMergeIsNamedAndItsOutputDeletedOnAsking) {
  const std::string failed = FailedOutput("a_merged.tsd");
  const std::string a = Recording("a.tsd", 9), b = Recording("b.tsd", 10);
  Open({a, b});
  EXPECT_EQ(View().output, Path("a_merged-2.tsd"));
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_THAT(CheckTexts(), Contains("An earlier merge into a_merged.tsd failed: " + failed +
                                     " holds its incomplete output, which ends with the error. "
                                     "Delete it (Alt+D) to use the name."));
  EXPECT_TRUE(View().delete_partial.shown);

  Recordings().OutputTyped(failed);
  EXPECT_EQ(View().status,
            "An earlier merge into this name failed: delete its incomplete output "
            "(Alt+D) or choose another name.");
  EXPECT_EQ(View().checks.front().weight, WindowWeight::kBlocks);
  EXPECT_FALSE(View().merge.enabled);

  answers_ = {kNo};
  Recordings().DeletePartialPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask DeleteEarlierOutput"));
  EXPECT_TRUE(files_.Holds(failed));
  answers_ = {kYes};
  Recordings().DeletePartialPressed();
  EXPECT_THAT(Run(), ElementsAre("Ask DeleteEarlierOutput", "DeleteFile " + failed));
  EXPECT_FALSE(files_.Holds(failed));
  EXPECT_TRUE(View().merge.enabled);
  EXPECT_FALSE(View().delete_partial.shown);
}

// A file that merely exists under the name is no failed merge's: nothing offers to delete it.
TEST_F(RecordingsPageTest, OnlyAFailedMergesOutputIsOfferedForDeletion) {
  test_support::WriteText(Path("a_merged.tsd"), "FATAL ERROR: in the middle\nof a text\n");
  Open({Recording("a.tsd", 9), Recording("b.tsd", 10)});
  EXPECT_FALSE(View().delete_partial.shown);
  Recordings().OutputTyped(Path("a_merged.tsd"));
  EXPECT_EQ(View().status, "Output file already exists: choose another name.");
  Recordings().DeletePartialPressed();
  EXPECT_THAT(Run(), IsEmpty());
}

}  // namespace
}  // namespace model_test
