// Every input passes the checker as the merge reads it: each kind of damage is one warning that
// quotes the checker, the report counts the damaged inputs, and a strict run fails on them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_test_support.h"
#include "support/check_bytes.h"

namespace merge_test {
namespace {

using ::testing::ElementsAre;

class InputDamageTest : public MergeTest {
 protected:
  // Two segments whose start packets had a bit of their tag flipped: the merge drops them as
  // unknown structures, and each summary links to a start packet that is not there.
  std::vector<uint8_t> StartsFlipped() {
    RecordingBuilder builder;
    builder.Release(5).StartTime(StampAt(3600));
    builder.Channel({.name = "EEG", .unit = "uV", .index = 0x8000});
    builder.Channel({.name = "ECG", .unit = "mV", .index = 0x8001});
    std::vector<uint64_t> starts;
    for (uint32_t segment = 0; segment < 2; ++segment) {
      starts.push_back(builder.Offset());
      builder.Start(100000 * segment, StampAt(3600 + 100 * segment));
      builder.Data(0, 8).Data(1, 8);
      builder.Summary({.tick = 100000 * segment + 60000,
                       .stopTime = StampAt(3660 + 100 * segment),
                       .epochCount = 2 + segment});
    }
    std::vector<uint8_t> bytes = builder.Build();
    for (uint64_t start : starts) bytes[start] ^= 0x40;
    return bytes;
  }
};

TEST_F(InputDamageTest, WarnsOncePerKindQuotingTheChecker) {
  RecordingBuilder good = OneSegment(0, 0);
  const std::string first = Write(good);
  const std::vector<uint8_t> bytes = StartsFlipped();
  const CheckReport check = test_support::CheckBytes(bytes);
  ASSERT_TRUE(check.damaged);
  const std::string broken = Write(bytes);

  const MergeResult result = Merge({first, broken}, {{"EEG", true}, {"ECG", true}});

  // The output holds all that could be read: the run succeeds, and says what was wrong.
  EXPECT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.report.damaged_inputs, 1u);
  EXPECT_THAT(result.DamageLines(),
              ElementsAre("WARNING: " + broken + ": damaged: " + check.first_damage->message));
}

TEST_F(InputDamageTest, AStrictRunFailsOnTheFirstDamagedInput) {
  RecordingBuilder good = OneSegment(0, 0);
  const std::string first = Write(good);
  const std::vector<uint8_t> bytes = StartsFlipped();
  const std::string broken = Write(bytes);
  strict_ = true;

  const MergeResult result = Merge({first, broken}, {{"EEG", true}, {"ECG", true}});

  EXPECT_FALSE(result.ok);
  const std::string text =
      broken + ": damaged: " + test_support::CheckBytes(bytes).first_damage->message;
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_EQ(result.report.damaged_inputs, 1u);
  EXPECT_TRUE(EndsWith(result.output, Trailer(text)));
}

TEST_F(InputDamageTest, ValidInputsGiveNoWarning) {
  RecordingBuilder one = OneSegment(0, 0);
  RecordingBuilder two = OneSegment(3600, 5000);
  strict_ = true;

  const MergeResult result = Merge({Write(one), Write(two)}, {{"EEG", true}, {"ECG", true}});

  EXPECT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.report.damaged_inputs, 0u);
  EXPECT_THAT(result.DamageLines(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace merge_test
