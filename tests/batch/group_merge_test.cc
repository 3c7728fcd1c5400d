#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/file_system_views.h"
#include "merge/stop_request.h"
#include "platform/file_system.h"
#include "samples/recording_builder.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// An output file that asks the batch to stop once it is whole and closed: the stop comes while
// the merged file waits to take its name.
class StopOnClose final : public platform::OutputFile {
 public:
  StopOnClose(std::unique_ptr<platform::OutputFile> real, StopRequest& stop)
      : real_(std::move(real)), stop_(stop) {}
  bool Write(const void* buffer, size_t count) override { return real_->Write(buffer, count); }
  bool Sync() override { return real_->Sync(); }
  bool Close() override {
    const bool closed = real_->Close();
    stop_.Request(StopReason::kInterrupted);
    return closed;
  }
  int SystemError() const override { return real_->SystemError(); }

 private:
  std::unique_ptr<platform::OutputFile> real_;
  StopRequest& stop_;
};

class StopAfterWriting final : public ForwardingFileSystem {
 public:
  explicit StopAfterWriting(StopRequest& stop)
      : ForwardingFileSystem(platform::DefaultFileSystem()), stop_(stop) {}
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    return std::make_unique<StopOnClose>(ForwardingFileSystem::CreateOutput(path), stop_);
  }

 private:
  StopRequest& stop_;
};

void WriteRecording(const std::string& path, int minute) {
  RecordingBuilder builder;
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 22, minute, 0);
  builder.StartTime(start).Subject("S").Channel({.name = "EEG"});
  builder.Start(0, start).Data(0, 4);
  builder.Summary({.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, 22, minute + 1, 0)});
  builder.WriteFile(path);
}

// A batch stopped once a group's merged file is whole, before it takes the output's name, removes
// that file; the group's reason says so, and neither that the file is still somewhere nor that it
// was incomplete.
TEST(GroupMergeTest, AStopBeforeTheMergedFileTakesItsNameIsToldAsItIs) {
  test_support::TempDir folder;
  WriteRecording(folder.Path("a.tsd"), 0);
  WriteRecording(folder.Path("b.tsd"), 2);
  StopRequest stop;
  StopAfterWriting file_system(stop);
  BatchRunOptions run;
  run.stop = &stop;
  run.file_system = &file_system;
  Batch batch = PrepareBatch({folder.Root()}, BatchOptions{}, run);
  ASSERT_EQ(batch.groups.size(), 1u);
  RunBatch(batch, run);

  const BatchGroup& group = batch.groups[0];
  EXPECT_EQ(group.state, GroupState::kFailed);
  EXPECT_THAT(group.reason, HasSubstr("interrupted"));
  EXPECT_THAT(group.reason, HasSubstr("the merged file was removed before it took the name"));
  EXPECT_THAT(group.reason, Not(HasSubstr(".kormerge-partial")));
  EXPECT_THAT(group.reason, Not(HasSubstr("incomplete")));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre("a.tsd", "b.tsd"));
}

}  // namespace
