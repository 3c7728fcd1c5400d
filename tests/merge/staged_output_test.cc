// Where the merged file lives while it is written, and what a run leaves behind when it ends
// well, fails, is stopped, or dies: the output's name only ever holds a recording that is whole
// and on the disk, or a failed run's output that says so in its trailer.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "merge/merge_messages.h"
#include "merge/stop_request.h"
#include "merge_test_support.h"

namespace merge_test {
namespace {

using test_support::Operation;

constexpr char kOutput[] = "/data/night.tsd";
constexpr char kStaged[] = "/data/night.tsd.kormerge-partial";

class StagedOutputTest : public MergeTest {
 protected:
  StagedOutputTest() {
    files_.AddFile(paths_[0], OneSegment(0, 0).Build());
    files_.AddFile(paths_[1], OneSegment(60, 60000).Build());
  }

  // Merges the two inputs into kOutput, recording the file operations on the output's side.
  MergeResult Run(const StopRequest* stop = nullptr) {
    files_.before = [this](Operation operation, const std::string& path) {
      if (operation != Operation::kRead && operation != Operation::kOpenInput) {
        operations_.push_back(Name(operation) + " " + path);
      }
      if (on_operation_) on_operation_(operation, path);
    };
    MergeResult result;
    ChannelSelection selection{{"EEG", true}};
    result.ok = MergeRecordings(kOutput, paths_, selection,
                                MergeOptions{.file_system = &files_,
                                             .report = &result.report,
                                             .observer = &result.observer,
                                             .stop = stop});
    result.output = files_.Contents(kOutput);
    return result;
  }
  static std::string Name(Operation operation) {
    switch (operation) {
      case Operation::kCreateOutput:
        return "create";
      case Operation::kWrite:
        return "write";
      case Operation::kSync:
        return "sync";
      case Operation::kCloseOutput:
        return "close";
      case Operation::kRename:
        return "rename";
      case Operation::kSyncFolder:
        return "sync-folder";
      default:
        return "input";
    }
  }
  // The operations on the output, without the input's and with repeated writes as one.
  std::vector<std::string> OutputOperations() const {
    std::vector<std::string> kept;
    for (const std::string& operation : operations_) {
      if (operation.rfind("input", 0) == 0) continue;
      if (!kept.empty() && kept.back() == operation) continue;
      kept.push_back(operation);
    }
    return kept;
  }

  const std::vector<std::string> paths_ = {"/data/part1.tsd", "/data/part2.tsd"};
  FakeFileSystem files_;
  std::vector<std::string> operations_;
  std::function<void(Operation, const std::string&)> on_operation_;
};

TEST_F(StagedOutputTest, WholeOutputIsSyncedBeforeItTakesItsNameAndTheNameIsSyncedAfter) {
  bool checked_before_rename = false;
  on_operation_ = [&](Operation operation, const std::string&) {
    if (operation != Operation::kRename) return;
    // What a crash right here leaves: the whole file on the disk under its own name only.
    EXPECT_FALSE(files_.Holds(kOutput));
    EXPECT_TRUE(ParseRecording(files_.Contents(kStaged)).rest.empty());
    checked_before_rename = true;
  };

  MergeResult result = Run();

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_TRUE(checked_before_rename);
  EXPECT_EQ(OutputOperations(),
            (std::vector<std::string>{
                "create " + std::string(kStaged), "write " + std::string(kStaged),
                "sync " + std::string(kStaged), "close " + std::string(kStaged),
                "rename " + std::string(kOutput), "sync-folder " + std::string(kOutput)}));
  EXPECT_FALSE(files_.Holds(kStaged));
  EXPECT_EQ(result.observer.Texts().front(), "Creating output file: " + std::string(kOutput));
}

TEST_F(StagedOutputTest, NameLeftByAKilledRunIsNeverReused) {
  files_.AddFile(kStaged, {'o', 'l', 'd'});

  MergeResult result = Run();

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(files_.Contents(kStaged), (std::vector<uint8_t>{'o', 'l', 'd'}));
  const std::vector<std::string> operations = OutputOperations();
  ASSERT_GE(operations.size(), 2u);
  EXPECT_EQ(operations[0], "create " + std::string(kStaged));
  EXPECT_EQ(operations[1], "create " + std::string(kStaged) + "-2");
  EXPECT_FALSE(files_.Holds(std::string(kStaged) + "-2"));
}

// Every name beside the output taken: the run says that stale partial files are in the way, and
// where, instead of "File exists".
TEST_F(StagedOutputTest, StalePartialFilesInTheWayAreNamed) {
  files_.AddFile(kStaged, {'o', 'l', 'd'});
  for (int n = 2; n <= 100; ++n) files_.AddFile(kStaged + ("-" + std::to_string(n)), {'o'});

  MergeResult result = Run();

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.error_text, std::string(kOutput) + ": " + kStalePartialFiles + kStaged +
                                          " to " + kStaged + "-100 (delete them)");
  EXPECT_EQ(result.report.system_error, 0);
  EXPECT_FALSE(files_.Holds(kOutput));
  EXPECT_EQ(files_.Contents(kStaged), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// After the output is complete: the file stays whole, without a trailer, and the run says where.
TEST_F(StagedOutputTest, FailuresOfTheNameFailTheRunAndKeepTheFileWhole) {
  struct Case {
    const char* name;
    Operation operation;
    bool at_output_name;
    std::string text;
  };
  const Case cases[] = {
      {"rename", Operation::kRename, false,
       std::string(kOutput) + ": " + kCannotRenameOutput + kStaged},
      {"folder sync", Operation::kSyncFolder, true,
       std::string(kOutput) + ": " + kCouldntWriteOutput},
  };
  const std::vector<uint8_t> whole = Run().output;
  ASSERT_FALSE(whole.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.Remove(kOutput);
    files_.Fail({.operations = {c.operation}, .error = EIO});

    MergeResult result = Run();

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.report.error_text, c.text);
    EXPECT_EQ(result.report.system_error, EIO);
    EXPECT_EQ(files_.Holds(kOutput), c.at_output_name);
    EXPECT_EQ(result.report.kept_at, c.at_output_name ? "" : kStaged);
    EXPECT_EQ(files_.Contents(c.at_output_name ? kOutput : kStaged), whole);
    files_.Remove(kStaged);
  }
}

// A stop, from a signal or the window, ends the run at the next packet like any failure: the
// trailer names the reason alone, and the partial output takes the output's name.
TEST_F(StagedOutputTest, StoppedRunEndsAsAFailureWithItsReason) {
  for (StopReason reason : {StopReason::kInterrupted, StopReason::kStoppedByUser}) {
    files_.Remove(kOutput);
    StopRequest stop;
    int reads = 0;
    on_operation_ = [&](Operation operation, const std::string&) {
      if (operation == Operation::kRead && ++reads == 1) stop.Request(reason);
    };

    MergeResult result = Run(&stop);

    EXPECT_FALSE(result.ok);
    const std::string text =
        reason == StopReason::kInterrupted ? "interrupted" : "stopped by the user";
    EXPECT_EQ(result.report.error_text, text);
    EXPECT_EQ(result.report.error_subject, "");
    EXPECT_EQ(result.report.Description(), text);
    EXPECT_TRUE(EndsWith(result.output, "\nFATAL ERROR: " + text + "\n"));
    EXPECT_FALSE(files_.Holds(kStaged));
    EXPECT_EQ(result.observer.files.size(), 1u) << "the second file is never started";
  }
}

// A stop that comes once the merged file is whole and closed is too late to take anything back:
// the run finishes with the whole file under its name (it once wrote a trailer after the close
// and waited for ever for a writer thread that had gone).
TEST_F(StagedOutputTest, StopAfterTheOutputIsCompleteIsTooLate) {
  files_.SetThreadedWrites(true);
  StopRequest stop;
  on_operation_ = [&](Operation operation, const std::string&) {
    if (operation == Operation::kCloseOutput) stop.Request(StopReason::kStoppedByUser);
  };

  MergeResult result = Run(&stop);

  EXPECT_TRUE(result.ok) << result.report.error_text;
  EXPECT_TRUE(stop.Requested());
  EXPECT_FALSE(files_.Holds(kStaged));
  EXPECT_EQ(ToText(result.output).find("FATAL ERROR"), std::string::npos);
}

}  // namespace
}  // namespace merge_test
