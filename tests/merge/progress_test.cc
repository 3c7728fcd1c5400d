// The throttle of positions, and what the engine reports to its observer, in which order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/position_throttle.h"
#include "merge_test_support.h"

namespace merge_test {
namespace {

// A throttle on a scripted clock that records what it passes on.
struct ThrottleRun {
  explicit ThrottleRun(uint32_t now) { clock.now = now; }
  ScriptedClock clock;
  std::vector<int32_t> passed;
  PositionThrottle throttle{clock.Source(), [this](int32_t p) { passed.push_back(p); }};
};

TEST(PositionThrottle, FirstPositionAlwaysGoesAndAChangedOneGoesAtOnce) {
  for (int32_t position : {0, 37, 100}) {
    ThrottleRun run(0);
    run.throttle.Update(position);
    EXPECT_EQ(run.passed, std::vector<int32_t>{position});
  }
  ThrottleRun run(5000);
  run.throttle.Update(37);
  run.throttle.Update(37);
  run.throttle.Update(38);
  EXPECT_EQ(run.passed, (std::vector<int32_t>{37, 38}));
}

TEST(PositionThrottle, AnUnchangedPositionGoesAgainOnlyAfterMoreThan500Ms) {
  struct Case {
    const char* name;
    uint32_t reset_at;
    uint32_t update_at;
    bool passed_again;
  };
  const Case cases[] = {
      {"400 ms later", 1000, 1400, false},
      {"500 ms later", 1000, 1500, false},
      {"501 ms later", 1000, 1501, true},
      {"496 ms later, across the wrap", 0xFFFFFF00, 0xF0, false},
      {"512 ms later, across the wrap", 0xFFFFFF00, 0x100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrottleRun run(c.reset_at);
    run.throttle.Reset();
    run.clock.now = c.update_at;
    run.throttle.Update(0);
    EXPECT_EQ(run.passed.size(), c.passed_again ? 2u : 1u);
  }
}

TEST(PositionThrottle, TimeIsTakenWhenWhoeverShowsThePositionIsDone) {
  // Someone who takes 400 ms to show a position: the 500 ms count from when they are done.
  ScriptedClock clock;
  std::vector<int32_t> passed;
  PositionThrottle throttle(clock.Source(), [&](int32_t p) {
    passed.push_back(p);
    clock.now += 400;
  });
  throttle.Update(5);
  clock.now = 900;
  throttle.Update(5);
  EXPECT_EQ(passed.size(), 1u);
  clock.now = 901;
  throttle.Update(5);
  EXPECT_EQ(passed.size(), 2u);
}

TEST_F(MergeTest, EngineReportsEveryStepInOrder) {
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

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(CallsWithoutPositions(result.observer.calls),
            (std::vector<std::string>{
                "Step Creating output file: " + output,
                "File 0 " + f1,
                "Step Start merging: " + f1,
                "Step Reading header",
                "Step Reading packets...",
                "Warning illegal number of bytes in data packet (should be even)",
                "File 1 " + f2,
                "Step Start merging: " + f2,
                "Step Reading header",
                "Step Reading packets...",
                "Warning WARNING: shifting internal clock tick values",
                "Warning skipping FILTER packet (data invalid in this release)",
                "Step Ready",
            }));
  // The run and every file start at position 0 at once; the run ends at 100.
  const std::vector<std::string>& calls = result.observer.calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "Position 0");
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("File ", 0) == 0) {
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
  const std::vector<uint8_t> bytes = ThousandByteFile();
  ASSERT_EQ(bytes.size(), 1000u);

  MergeResult result = Merge({Write(bytes)}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  std::vector<int32_t> expected{0, 0};  // the run's start and the file's
  for (int32_t p : Range(51, 93)) expected.push_back(p);
  expected.push_back(100);  // done
  EXPECT_EQ(result.observer.positions, expected);
}

TEST_F(MergeTest, EngineRepeatsAPositionWhenMoreThan500MsHavePassed) {
  clock_.step = 501;  // every reading of the clock is 501 ms after the last

  MergeResult result = Merge({Write(ThousandByteFile())}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  std::vector<int32_t> expected{0, 0};
  for (int i = 0; i < 54; ++i) expected.push_back((512 + 8 * i) * 100 / 1000);
  expected.push_back(100);
  EXPECT_EQ(result.observer.positions, expected);
}

}  // namespace
}  // namespace merge_test
