/*
 * Builds the text block describing a loaded recording: six detail lines, an empty line, then one
 * line per channel in header order. Each line ends with line_end, and texts from the file pass
 * through the shown function.
 */
#include "recording/recording_details.h"

#include "platform/number_text.h"
#include "recording/loaded_recording.h"
#include "recording/time_stamp.h"

namespace {

std::string ChannelLine(size_t position, const KorChannelHeader& channel, bool merged,
                        const ShownText& shown) {
  // Interval 4 ms gives 250, right-aligned in six columns: "@   250Hz".
  const std::string rate =
      "@" + platform::RightAligned(platform::GeneralText(SampleRateHz(channel)), 6) + "Hz";
  // The tab before the suffix is appended for merged channels too, so their line ends in a tab.
  return platform::DecimalText(static_cast<int64_t>(position), 2) + "\t" + shown(channel.name()) +
         "\t" + shown(channel.unit()) + "\t" + rate + "\t" + (merged ? "" : " (NOT MERGED)");
}

}  // namespace

std::string RecordingDetailsText(const LoadedRecording& recording, ChannelSelection& selection,
                                 const std::string& line_end, const ShownText& shown_text) {
  // An empty shown_text falls back to returning the text unchanged.
  const ShownText shown = shown_text ? shown_text : [](const std::string& text) { return text; };
  // Both pointers are null unless the header's tag is 1, so only a recording that passed that
  // check may be passed in.
  const KorFileHeader& header = *recording.Header();
  const KorSummary& summary = *recording.Summary();
  std::string text;
  text += "File size:\t" + std::to_string(recording.FileSize()) + " bytes" + line_end;
  text += "Subject ID:\t" + shown(header.subjectId()) + line_end;
  text += "Started at:\t" + FormatTimeStamp(header.startTime()) + line_end;
  text += "Stopped at:\t" + FormatTimeStamp(summary.stopTime()) + line_end;
  text += "#events:\t" + std::to_string(summary.eventCount()) + line_end;
  text += "#epochs:\t" + std::to_string(summary.epochCount()) + line_end;
  text += line_end;
  for (size_t i = 0; i < recording.ChannelCount(); ++i) {
    const KorChannelHeader& channel = recording.Channel(i);
    // Indexing the selection by name may insert a missing name as not merged.
    text += ChannelLine(i, channel, selection[channel.name()], shown) + line_end;
  }
  return text;
}
