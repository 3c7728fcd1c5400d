// The progress interface's own behaviour (throttled positions, Reset, Finish, ReportError) and
// what the engine reports through it, in which order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/progress_interface.h"
#include "merge_test_support.h"

namespace merge_test {
namespace {

TEST(UpdatePosition, FirstCallIsAlwaysForwarded) {
  ScopedScriptedClock clock(0);
  for (int32_t position : {0, 37, 100}) {
    LoggingProgress progress;
    progress.UpdatePosition(position);
    EXPECT_EQ(progress.positions, std::vector<int32_t>{position});
  }
}

TEST(UpdatePosition, ChangedPositionIsForwardedAtOnceAndARepeatIsNot) {
  ScopedScriptedClock clock(5000);
  LoggingProgress progress;
  progress.UpdatePosition(37);
  progress.UpdatePosition(37);
  progress.UpdatePosition(38);
  EXPECT_EQ(progress.positions, (std::vector<int32_t>{37, 38}));
}

TEST(UpdatePosition, UnchangedPositionIsRepeatedOnlyAfterMoreThan500Ms) {
  ScopedScriptedClock clock(1000);
  LoggingProgress progress;
  progress.Reset();
  EXPECT_EQ(progress.m_lastPosition, 0);
  EXPECT_EQ(progress.m_lastTick, 1000u);
  for (uint32_t now : {1400u, 1500u}) {
    ScriptedClock::now = now;
    progress.UpdatePosition(0);
  }
  EXPECT_EQ(progress.positions, std::vector<int32_t>{0}) << "only Reset's";
  ScriptedClock::now = 1501;
  progress.UpdatePosition(0);
  EXPECT_EQ(progress.positions, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(progress.m_lastTick, 1501u);
  ScriptedClock::now = 2001;
  progress.UpdatePosition(0);
  EXPECT_EQ(progress.positions.size(), 2u);
}

TEST(UpdatePosition, ElapsedTimeIsCountedAcrossTheClockWrap) {
  ScopedScriptedClock clock(0xFFFFFF00);
  LoggingProgress progress;
  progress.UpdatePosition(5);
  ScriptedClock::now = 0xF0;  // 496 ms later
  progress.UpdatePosition(5);
  EXPECT_EQ(progress.positions.size(), 1u);
  ScriptedClock::now = 0x100;  // 512 ms later
  progress.UpdatePosition(5);
  EXPECT_EQ(progress.positions.size(), 2u);
}

// A window that takes 400 ms to repaint: the 500 ms count from when it is done.
class SlowProgress : public LoggingProgress {
 public:
  void SetPosition(int32_t position) override {
    LoggingProgress::SetPosition(position);
    ScriptedClock::now += 400;
  }
};

TEST(UpdatePosition, TimeIsTakenAfterSetPositionReturns) {
  ScopedScriptedClock clock(0);
  SlowProgress progress;
  progress.UpdatePosition(5);
  EXPECT_EQ(progress.m_lastTick, 400u);
  ScriptedClock::now = 900;
  progress.UpdatePosition(5);
  EXPECT_EQ(progress.positions.size(), 1u);
  ScriptedClock::now = 901;
  progress.UpdatePosition(5);
  EXPECT_EQ(progress.positions.size(), 2u);

  progress.Reset();
  EXPECT_EQ(progress.m_lastTick, 1701u);
}

TEST(ProgressInterface, FinishAndReportErrorGoThroughTheVirtualCalls) {
  ScopedScriptedClock clock(700);
  LoggingProgress failed;
  failed.m_lastPosition = 42;
  failed.m_lastTick = 7;
  failed.Finish(true);
  EXPECT_EQ(failed.calls, std::vector<std::string>{"Finish failed"});

  LoggingProgress done;
  done.m_lastPosition = 42;
  done.m_lastTick = 7;
  done.Finish(false);
  EXPECT_EQ(done.calls, (std::vector<std::string>{"Finish ok", "Add Ready", "Position 100"}));
  EXPECT_EQ(done.m_lastPosition, 42);
  EXPECT_EQ(done.m_lastTick, 7u);

  LoggingProgress error;
  error.ReportError("it broke");
  EXPECT_EQ(error.calls, (std::vector<std::string>{"Error it broke", "Add it broke"}));
  EXPECT_EQ(error.log_only_messages, 0);
}

TEST_F(MergeTest, EngineReportsEveryStepInOrder) {
  ScopedScriptedClock clock(0);
  RecordingBuilder first = OneSegment(0, 0, 5, [](RecordingBuilder& b) {
    b.Packet(0x8000, {1, 2, 3});  // odd size
  });
  RecordingBuilder second = OneSegment(3600, 0, 1, [](RecordingBuilder& b) {
    b.Packet(kTagFilter, {});  // invalid in release 1
  });
  const std::string f1 = Write(first), f2 = Write(second);
  const std::string output = FreshPath("out");
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {f1, f2}, selection);

  ASSERT_TRUE(result.ok) << result.report.errorText;
  EXPECT_EQ(CallsWithoutPositions(result.progress.calls),
            (std::vector<std::string>{
                "Reset",
                "Add Creating output file: " + output,
                "Reset",
                "Add Start merging: " + f1,
                "Add Reading header",
                "Add Reading packets...",
                "Add illegal number of bytes in data packet (should be even)",
                "Reset",
                "Add Start merging: " + f2,
                "Add Reading header",
                "Add Reading packets...",
                "Add WARNING: shifting internal clock tick values",
                "Add skipping FILTER packet (data invalid in this release)",
                "Finish ok",
                "Add Ready",
            }));
  EXPECT_EQ(result.progress.log_only_messages, 0);
  // Every Reset puts the position to 0 at once; the run ends at 100.
  const std::vector<std::string>& calls = result.progress.calls;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == "Reset") {
      ASSERT_LT(i + 1, calls.size());
      EXPECT_EQ(calls[i + 1], "Position 0");
    }
  }
  EXPECT_EQ(calls.back(), "Position 100");
}

// 512 header bytes, 53 packets of 8 bytes and the 64-byte summary make 1000 bytes: the packets
// start at 51.2 %, 52.0 %, ... 93.6 % of the file.
std::vector<uint8_t> ThousandByteFile() {
  RecordingBuilder builder;
  for (int i = 0; i < 53; ++i) builder.Packet(kTagFilter, {1, 2, 3, 4});
  builder.Summary({});
  return builder.Build();
}

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> values;
  for (int32_t v = from; v <= to; ++v) values.push_back(v);
  return values;
}

TEST_F(MergeTest, EngineForwardsEachNewPositionOnceWhileTheClockStands) {
  ScopedScriptedClock clock(0);
  const std::vector<uint8_t> bytes = ThousandByteFile();
  ASSERT_EQ(bytes.size(), 1000u);

  MergeResult result = Merge({Write(bytes)}, {});

  ASSERT_TRUE(result.ok) << result.report.errorText;
  std::vector<int32_t> expected{0, 0};  // the run's Reset and the file's
  for (int32_t p : Range(51, 93)) expected.push_back(p);
  expected.push_back(100);  // Finish
  EXPECT_EQ(result.progress.positions, expected);
}

TEST_F(MergeTest, EngineRepeatsAPositionWhenMoreThan500MsHavePassed) {
  ScopedScriptedClock clock(0, 501);  // every reading of the clock is 501 ms after the last

  MergeResult result = Merge({Write(ThousandByteFile())}, {});

  ASSERT_TRUE(result.ok) << result.report.errorText;
  std::vector<int32_t> expected{0, 0};
  for (int i = 0; i < 54; ++i) expected.push_back((512 + 8 * i) * 100 / 1000);
  expected.push_back(100);
  EXPECT_EQ(result.progress.positions, expected);
}

}  // namespace
}  // namespace merge_test
