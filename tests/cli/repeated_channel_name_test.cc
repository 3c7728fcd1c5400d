// A channel name that two channels of one recording carry. The merge chooses channels by name,
// so it cannot tell them apart: such a channel is never merged, naming it is a usage error, and
// plan and check say why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "samples/recording_builder.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;

class RepeatedChannelNameTest : public ::testing::Test {
 protected:
  // A recording starting at `hour` with a data packet for each of its channels.
  std::string Recording(const std::string& name, int hour,
                        const std::vector<std::string>& channels) {
    RecordingBuilder builder;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, 0, 0);
    builder.StartTime(start).Subject("SUBJ");
    for (size_t i = 0; i < channels.size(); ++i) {
      builder.Channel({.name = channels[i], .index = static_cast<uint16_t>(0x8000 | i)});
    }
    builder.Start(0, start);
    for (size_t i = 0; i < channels.size(); ++i) builder.Data(static_cast<uint16_t>(i), 4);
    builder.Summary({.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, hour, 1, 0)});
    const std::string path = scratch_.Path(name);
    builder.WriteFile(path);
    return path;
  }

  test_support::TempDir scratch_;
};

TEST_F(RepeatedChannelNameTest, IsNeverMergedAndNamingItIsAUsageError) {
  const std::string twice = Recording("twice.tsd", 9, {"EEG", "EMG", "EMG"});
  const std::string later = Recording("later.tsd", 10, {"EEG", "EMG"});
  const std::string output = scratch_.Path("out.tsd");
  const std::string reason = "used by 2 channels of " + twice;

  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--channels", "EMG"}, std::vector<std::string>{"--channel", "EMG"},
        std::vector<std::string>{"--channels", "EEG,EMG"}}) {
    SCOPED_TRACE(choice[0] + " " + choice[1]);
    std::vector<std::string> arguments = {"merge", "-q", "-o", output};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    arguments.insert(arguments.end(), {twice, later});
    const test_support::ProcessResult merged = RunCli(arguments);
    EXPECT_EQ(merged.exit_code, 2) << merged.err;
    EXPECT_THAT(merged.err, HasSubstr("channel 'EMG' cannot be merged: " + reason));
    EXPECT_FALSE(std::filesystem::exists(output));
  }

  const test_support::ProcessResult plan = RunCli({"plan", "--json", twice, later});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  const nlohmann::json channels = nlohmann::json::parse(plan.out)["channels"];
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[1]["name"], "EMG");
  EXPECT_EQ(channels[1]["merged"], false);
  EXPECT_EQ(channels[1]["reason"], reason);

  // Without a choice the merge leaves it out: the output has one channel, EEG.
  const test_support::ProcessResult merged = RunCli({"merge", "-q", "-o", output, twice, later});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  const nlohmann::json info = nlohmann::json::parse(RunCli({"info", "--json", output}).out);
  ASSERT_EQ(info[0]["channels"].size(), 1u);
  EXPECT_EQ(info[0]["channels"][0]["name"], "EEG");

  const test_support::ProcessResult check = RunCli({"check", twice});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_THAT(check.out, HasSubstr("channel-name-repeated"));
}

}  // namespace
