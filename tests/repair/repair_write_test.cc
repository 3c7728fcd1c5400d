// How Repair writes: never over the recording, never replacing the output, nothing left behind
// when it fails, and a file that changed since it was planned is not trusted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "merge/stop_request.h"
#include "repair/repair_test_support.h"

namespace {

using repair_test::Bytes;
using test_support::FakeFileSystem;
using test_support::Operation;
using ::testing::HasSubstr;

// Each test starts from one recording of three segments with its last 30 bytes cut off, held as
// /cut.tsd; the tests expect this copy to be repairable.
class RepairWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed, so every test sees the same recording.
    std::mt19937 random(3);
    original_ = repair_test::RandomRecording(random, 0, 3);
    cut_ = Bytes(original_.begin(), original_.end() - 30);
    files_.AddFile("/cut.tsd", cut_);
  }
  // Small buffers make the copy span several reads and writes.
  RepairResult RepairTo(const std::string& output, const StopRequest* stop = nullptr) {
    return Repair("/cut.tsd", output,
                  {.file_system = &files_, .stop = stop, .buffer_capacity = 16384});
  }
  // Nothing but the recording and what the test put there.
  void ExpectNothingStaged() {
    // Looks for both the staging name and its "-2" variant beside /out.tsd, and checks the
    // recording itself was never altered.
    for (int n = 1; n <= 2; ++n) {
      const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
      EXPECT_FALSE(files_.Holds("/out.tsd.kormerge-partial" + suffix));
    }
    EXPECT_EQ(files_.Contents("/cut.tsd"), cut_);
  }

  Bytes original_;
  Bytes cut_;
  FakeFileSystem files_;
};

TEST_F(RepairWriteTest, WritesTheRepairedFileUnderTheOutputsName) {
  const RepairResult result = RepairTo("/out.tsd");
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(files_.Size("/out.tsd"), result.plan.OutputSize());
  ExpectNothingStaged();
}

// The output naming the recording itself, an existing file, and malformed names; `usage` marks the
// malformed ones.
TEST_F(RepairWriteTest, RefusesNamesThatCannotBeUsedBeforeReadingAnything) {
  files_.AddFile("/taken.tsd", Bytes{1, 2, 3});
  struct {
    const char* output;
    const char* error;
    bool usage;
  } const rows[] = {
      {"/cut.tsd", "the recording to repair", false},
      {"/taken.tsd", "already exists", false},
      {"", "empty", true},
      {"  ", "white space", true},
      {"/folder/", "ends with \"/\"", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.output);
    const RepairResult result = RepairTo(row.output);
    EXPECT_FALSE(result.written);
    EXPECT_THAT(result.error, HasSubstr(row.error));
    EXPECT_EQ(result.usage, row.usage);
  }
  // Not a byte of the recording was read, so every name was refused before the recording was read.
  EXPECT_EQ(files_.BytesRead(), 0u);
  EXPECT_EQ(files_.Contents("/taken.tsd"), (Bytes{1, 2, 3}));
  ExpectNothingStaged();
}

TEST_F(RepairWriteTest, NothingToRepairWritesNothing) {
  files_.AddFile("/whole.tsd", original_);
  const RepairResult result = Repair("/whole.tsd", "/out.tsd", {.file_system = &files_});
  EXPECT_EQ(result.plan.verdict, RepairVerdict::kNothingToRepair);
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(result.error.empty());
  EXPECT_FALSE(files_.Holds("/out.tsd"));
}

TEST_F(RepairWriteTest, AFailedWriteLeavesNothingBehind) {
  // The write that would carry the total past half the cut's size fails whole, with none of its
  // bytes appended.
  files_.FailWritesAfter(cut_.size() / 2, ENOSPC);
  const RepairResult result = RepairTo("/out.tsd");
  EXPECT_FALSE(result.written);
  EXPECT_THAT(result.error, HasSubstr("could not write"));
  EXPECT_EQ(result.system_error, ENOSPC);
  EXPECT_FALSE(files_.Holds("/out.tsd"));
  ExpectNothingStaged();
}

// Each operation in turn fails once with EIO, on a fresh file system holding only the cut
// recording.
TEST_F(RepairWriteTest, EveryFailingOperationLeavesNothingHalfWritten) {
  for (const Operation operation :
       {Operation::kOpenInput, Operation::kRead, Operation::kCreateOutput, Operation::kWrite,
        Operation::kSync, Operation::kCloseOutput, Operation::kRename}) {
    SCOPED_TRACE(static_cast<int>(operation));
    FakeFileSystem files;
    files.AddFile("/cut.tsd", cut_);
    // The plan opens the file and reads it in two reads first: fail the write's own.
    const uint64_t nth = operation == Operation::kOpenInput ? 2
                         : operation == Operation::kRead    ? 3
                                                            : 1;
    files.Fail({.operations = {operation}, .nth = nth, .error = EIO});
    const RepairResult result =
        Repair("/cut.tsd", "/out.tsd", {.file_system = &files, .buffer_capacity = 16384});
    // Proves the nth call was reached, so the fault struck during the run and the checks below are
    // about it.
    EXPECT_TRUE(files.FaultInjected());
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(files.Holds("/out.tsd"));
    // A whole, checked copy that could not be renamed is kept, and said to be.
    if (operation == Operation::kRename) {
      EXPECT_EQ(result.kept_at, "/out.tsd.kormerge-partial");
      EXPECT_EQ(files.Size(result.kept_at), result.plan.OutputSize());
    } else {
      EXPECT_FALSE(files.Holds("/out.tsd.kormerge-partial"));
    }
    EXPECT_EQ(files.Contents("/cut.tsd"), cut_);
  }
}

TEST_F(RepairWriteTest, AFileThatChangedSincePlannedIsNotTrusted) {
  int opened = 0;
  // On the second open of the recording, the one after planning, two zero bytes are appended,
  // changing its length and modified time.
  files_.before = [&](Operation operation, const std::string& path) {
    if (operation == Operation::kOpenInput && path == "/cut.tsd" && ++opened == 2) {
      files_.Append("/cut.tsd", {0, 0});
    }
  };
  const RepairResult result = RepairTo("/out.tsd");
  EXPECT_FALSE(result.written);
  EXPECT_THAT(result.error, HasSubstr("changed since it was read"));
  EXPECT_FALSE(files_.Holds("/out.tsd"));
}

TEST_F(RepairWriteTest, ANameTakenDuringTheRepairIsKept) {
  // Makes /out.tsd appear just before the rename, which then finds the name taken.
  files_.before = [&](Operation operation, const std::string&) {
    if (operation == Operation::kRename) files_.AddFile("/out.tsd", Bytes{9});
  };
  const RepairResult result = RepairTo("/out.tsd");
  EXPECT_FALSE(result.written);
  EXPECT_THAT(result.error, HasSubstr("output file appeared"));
  // The file that appeared is left as it was.
  EXPECT_EQ(files_.Contents("/out.tsd"), Bytes{9});
  EXPECT_EQ(result.kept_at, "/out.tsd.kormerge-partial");
  EXPECT_EQ(files_.Size(result.kept_at), result.plan.OutputSize());
}

TEST_F(RepairWriteTest, AStopRequestEndsItWithNothingLeft) {
  // Stop is requested before the repair begins.
  StopRequest stop;
  stop.Request(StopReason::kInterrupted);
  const RepairResult result = RepairTo("/out.tsd", &stop);
  EXPECT_FALSE(result.written);
  EXPECT_THAT(result.error, HasSubstr("interrupted"));
  EXPECT_FALSE(files_.Holds("/out.tsd"));
  ExpectNothingStaged();
}

// The window plans a file it lists off its own thread and must be able to end that read.
TEST_F(RepairWriteTest, AStopRequestEndsThePlanBeforeTheFileIsReadWhole) {
  StopRequest stop;
  stop.Request(StopReason::kStoppedByUser);
  const RepairPlan plan = PlanRepair("/cut.tsd", files_, &stop);
  EXPECT_EQ(plan.verdict, RepairVerdict::kUnreadable);
  EXPECT_THAT(plan.reason, HasSubstr("stopped by the user"));
  // Without the stop the same file plans as repairable, so the stop alone made it unreadable.
  EXPECT_TRUE(PlanRepair("/cut.tsd", files_).Repairable());
}

}  // namespace
