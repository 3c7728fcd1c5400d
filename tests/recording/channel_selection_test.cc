/*
 * Checks BuildChannelSelection and ExplainChannelSelection. BuildChannelSelection maps every
 * channel name found in a list of loaded recordings to whether it is merged.
 * ExplainChannelSelection gives the reason for each name left out. The cases expect a channel to
 * merge when the earliest recording has it active with a nonzero interval, and each later
 * recording either lacks it or holds it once, active, at that interval. Recordings are built with
 * RecordingBuilder and loaded from a temp folder through LoadedRecordings.
 */
#include "recording/channel_selection.h"

#include <gtest/gtest.h>

#include <map>

#include "recording/load_recording.h"

namespace {

using Fields = RecordingBuilder::ChannelFields;
using Channels = std::vector<Fields>;

// The index sets the 0x8000 bit on the channel number, so two channels sharing a name still get
// distinct indexes.
Fields At(const char* name, uint32_t interval, uint16_t channel_number = 0) {
  return {.name = name,
          .sampleInterval = interval,
          .index = static_cast<uint16_t>(0x8000 | channel_number)};
}

Fields Inactive(const char* name, uint32_t interval) {
  Fields fields = At(name, interval);
  // Only the active flag changes, so name and interval match At.
  fields.active = 0;
  return fields;
}

// Recordings with the given channels, written into `dir` under fresh names and loaded.
class LoadedRecordings {
 public:
  LoadedRecordings(const test_support::TempDir& dir, const std::vector<Channels>& recordings) {
    // The counter is static, so files keep distinct names across every LoadedRecordings in the
    // process, and a shared TempDir never has a file rewritten.
    static int file_number = 0;
    for (const Channels& channels : recordings) {
      RecordingBuilder builder;
      for (const Fields& fields : channels) builder.Channel(fields);
      // Each file ends with a default summary, which reading requires.
      builder.Summary({});
      owned_.push_back(LoadRecording(dir, "r" + std::to_string(++file_number) + ".tsd", builder));
      // pointers_ stays parallel to owned_ in the form the functions under test take; the pointers
      // stay valid while this object lives.
      pointers_.push_back(owned_.back().get());
    }
  }
  const std::vector<const LoadedRecording*>& Pointers() const { return pointers_; }

 private:
  std::vector<std::unique_ptr<LoadedRecording>> owned_;
  std::vector<const LoadedRecording*> pointers_;
};

TEST(BuildChannelSelection, MergesWhatTheEarliestHasAndNoneContradicts) {
  struct Case {
    const char* name;
    std::vector<Channels> recordings;  // merge order, earliest first
    ChannelSelection expected;
  } cases[] = {
      {"no recordings", {}, {}},
      {"same channel everywhere", {{At("X", 4)}, {At("X", 4)}}, {{"X", true}}},
      {"a channel only in a later recording",
       {{At("X", 4)}, {At("X", 4), At("Y", 4, 1)}},
       {{"X", true}, {"Y", false}}},
      {"inactive in the earliest",
       {{Inactive("X", 4)}, {At("X", 4)}, {At("X", 4)}},
       {{"X", false}}},
      {"inactive in a later one", {{At("X", 4)}, {Inactive("X", 4)}}, {{"X", false}}},
      {"interval 0 in the earliest", {{At("X", 0)}, {At("X", 0)}}, {{"X", false}}},
      {"4, 8, 4", {{At("X", 4)}, {At("X", 8)}, {At("X", 4)}}, {{"X", false}}},
      {"4, absent, 4", {{At("X", 4)}, {At("Z", 2)}, {At("X", 4)}}, {{"X", true}, {"Z", false}}},
      {"twice in one recording at different intervals",
       {{At("X", 4), At("X", 8, 1)}},
       {{"X", false}}},
      // Chosen by name, either channel could be meant: neither is merged.
      {"twice in one recording at the same interval",
       {{At("X", 4), At("X", 4, 1)}, {At("X", 4)}},
       {{"X", false}}},
      {"names differing in case",
       {{At("EEG", 4)}, {At("EEG", 4), At("eeg", 4, 1)}},
       {{"EEG", true}, {"eeg", false}}},
      {"a name filling its field", {{At("ABCDEFGH", 4)}}, {{"ABCDEFGH", true}}},
  };

  // One temp folder serves every case; the static counter keeps the file names apart.
  test_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedRecordings recordings(dir, c.recordings);
    // The expected map lists every name seen in any recording, merged or not.
    EXPECT_EQ(BuildChannelSelection(recordings.Pointers()), c.expected);
  }
}

// Each reason names the file and the value that decided it; "{n}" stands for the n-th file.
TEST(ExplainChannelSelection, GivesTheReasonForEveryChannelLeftOut) {
  struct Case {
    const char* name;
    std::vector<Channels> recordings;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"merged", {{At("X", 4)}, {At("X", 4)}}, {{"X", ""}}},
      {"another interval later",
       {{At("X", 4)}, {At("X", 2)}},
       {{"X", "sample interval 2 ms in {2}, 4 ms in the earliest recording"}}},
      {"inactive later",
       {{At("X", 4)}, {At("X", 4)}, {Inactive("X", 4)}},
       {{"X", "inactive in {3}"}}},
      {"only in later ones",
       {{At("X", 4)}, {At("Y", 4)}, {At("Y", 4)}},
       {{"X", ""}, {"Y", "only in {2} and {3}, not in the earliest recording"}}},
      {"not active in the earliest",
       {{Inactive("X", 4)}, {At("X", 4)}},
       {{"X", "not active in the earliest recording"}}},
      {"no rate in the earliest",
       {{At("X", 0)}},
       {{"X", "sample interval 0 ms in the earliest recording"}}},
      {"twice in the earliest",
       {{At("X", 4), At("X", 4, 1)}},
       {{"X", "used by 2 channels of {1}"}}},
      {"three times in a later one, whatever the earliest says",
       {{Inactive("X", 4)}, {At("X", 4), At("X", 4, 1), At("X", 4, 2)}},
       {{"X", "used by 3 channels of {2}"}}},
      {"the first disagreement is the reason",
       {{At("X", 4)}, {At("X", 8)}, {Inactive("X", 4)}},
       {{"X", "sample interval 8 ms in {2}, 4 ms in the earliest recording"}}},
  };
  test_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedRecordings recordings(dir, c.recordings);
    std::map<std::string, std::string> expected;
    // The pair is taken by value, so replacing marks in reason leaves the case table untouched.
    // Each {n} becomes the path of recording n, counted from 1.
    for (auto [name, reason] : c.expected) {
      for (size_t i = 0; i < recordings.Pointers().size(); ++i) {
        const std::string mark = "{" + std::to_string(i + 1) + "}";
        const std::string& path = recordings.Pointers()[i]->FilePath();
        // The loop runs until no copy of the mark is left.
        for (size_t at; (at = reason.find(mark)) != std::string::npos;) {
          reason.replace(at, mark.size(), path);
        }
      }
      expected[name] = reason;
    }
    // Merged names map to an empty reason.
    EXPECT_EQ(ExplainChannelSelection(recordings.Pointers()), expected);
  }
}

TEST(BuildChannelSelection, OrdersNamesByUnsignedBytes) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Channel(At("\xC4KG", 4))
      .Channel(At("z", 4, 1))
      .Channel(At("Z", 4, 2))
      .Channel(At("ZZ", 4, 3));
  builder.Summary({});
  auto recording = LoadRecording(dir, "rec.tsd", builder);
  std::vector<std::string> names;
  // 0xC4 sorts after every ASCII letter only when bytes compare unsigned; as a signed char it
  // would be negative and come first. Uppercase "Z" (0x5A) precedes "ZZ", which precedes "z"
  // (0x7A).
  for (const auto& [name, merged] : BuildChannelSelection({recording.get()})) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Z", "ZZ", "z", "\xC4KG"}));
}

}  // namespace
