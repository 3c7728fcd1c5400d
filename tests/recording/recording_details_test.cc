/*
 * Checks the text RecordingDetailsText builds from a loaded recording and a channel selection. It
 * has six header lines and a blank line, then one line per channel with its index, name, unit,
 * rate and whether it is merged. Each line ends with the separator given.
 */
#include "recording/recording_details.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "recording/load_recording.h"

namespace {

TEST(RecordingDetailsText, ShowsHeaderSummaryAndOneLinePerChannel) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Subject("Patient 7")
      .StartTime(MakeTimeStamp(2012, 6, 20, 9, 3, 7))
      .Channel({.name = "EEG", .unit = "uV", .sampleInterval = 4, .index = 0x8000})
      .Channel({.name = "EMG", .unit = "mV", .sampleInterval = 3, .index = 0x8001})
      .Summary({.stopTime = MakeTimeStamp(2012, 6, 20, 10, 30, 15),
                .epochCount = 34,
                .eventCount = 0xFFFFFFFF});
  auto recording = LoadRecording(dir, "rec.tsd", builder);
  ChannelSelection selection = {{"EEG", true}, {"EMG", false}};

  // 704 bytes is 576 plus 64 for each channel header, and 0xFFFFFFFF prints unsigned. The rate is
  // padded to six characters, so 250 gets three spaces while 333.333 runs past the width.
  EXPECT_EQ(RecordingDetailsText(*recording, selection, "\r\n"),
            "File size:\t704 bytes\r\n"
            "Subject ID:\tPatient 7\r\n"
            "Started at:\t2012-06-20 09:03:07\r\n"
            "Stopped at:\t2012-06-20 10:30:15\r\n"
            "#events:\t4294967295\r\n"
            "#epochs:\t34\r\n"
            "\r\n"
            "00\tEEG\tuV\t@   250Hz\t\r\n"
            "01\tEMG\tmV\t@333.333Hz\t (NOT MERGED)\r\n");
}

TEST(RecordingDetailsText, RecordingWithoutChannelsShowsSevenLines) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Summary({});
  auto recording = LoadRecording(dir, "rec.tsd", builder);
  ChannelSelection selection;

  const std::string text = RecordingDetailsText(*recording, selection, "\n");
  // The window puts each channel's reason on its line by counting these.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kDetailsHeadingLines);
  // Zero stop-time fields print as 1900-01-00 because the fields are formatted without
  // normalising. The subject and start are the builder's defaults.
  EXPECT_EQ(text,
            "File size:\t576 bytes\n"
            "Subject ID:\tSUBJ-001\n"
            "Started at:\t2012-06-20 09:00:00\n"
            "Stopped at:\t1900-01-00 00:00:00\n"
            "#events:\t0\n"
            "#epochs:\t0\n"
            "\n");
}

TEST(RecordingDetailsText, InfiniteRateAndUnknownNames) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Channel({.name = "RESP", .unit = "", .sampleInterval = 0, .index = 0x8004}).Summary({});
  auto recording = LoadRecording(dir, "rec.tsd", builder);
  ChannelSelection selection;  // RESP absent: looked up as not merged

  std::string text = RecordingDetailsText(*recording, selection, "\r\n");
  EXPECT_TRUE(text.ends_with("\r\n\r\n00\tRESP\t\t@   infHz\t (NOT MERGED)\r\n")) << text;
  // Looking up a channel missing from the selection adds it as not merged, which changes the
  // selection passed in.
  EXPECT_EQ(selection, (ChannelSelection{{"RESP", false}}));
}

}  // namespace
