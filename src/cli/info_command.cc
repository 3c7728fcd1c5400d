/*
 * Runs the info command. It loads all given paths as one set, matches each path back to its own
 * loaded recording or load failure, and prints them as text or as one JSON array. The set's
 * channel selection is passed by reference to each printer, so every channel can be marked as
 * merged or not. Load failures go to the error stream after standard output is flushed, each
 * followed by a repair hint when one is found. The command returns kExitUsage when any file
 * failed.
 */
#include "cli/info_command.h"

#include <cmath>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/load_failures.h"
#include "cli/repair_hint.h"
#include "cli/terminal_text.h"
#include "platform/local_time.h"
#include "recording/recording_details.h"
#include "recording/recording_set.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

// What became of one path given on the command line: exactly one of the two is set.
struct Described {
  const LoadedRecording* recording = nullptr;
  const LoadFailure* failure = nullptr;
};

// The set holds recordings in start-time order; give each path back its own outcome.
std::vector<Described> InGivenOrder(const std::vector<std::string>& paths,
                                    const RecordingSet& set) {
  // Outcomes are queued per path, so a path given twice takes its first outcome at its first
  // mention and the next one at its second, instead of both getting the same one.
  std::map<std::string, std::deque<const LoadedRecording*>> loaded;
  std::map<std::string, std::deque<const LoadFailure*>> failed;
  for (const auto& recording : set.recordings)
    loaded[recording->FilePath()].push_back(recording.get());
  for (const LoadFailure& failure : set.failures) failed[failure.path].push_back(&failure);
  std::vector<Described> result;
  for (const std::string& path : paths) {
    Described described;
    // A loaded recording is taken first; a failure is looked at only when no recording is left for
    // the path. Indexing with [] adds an empty queue for an unseen path, which then matches
    // nothing.
    if (auto& queue = loaded[path]; !queue.empty()) {
      described.recording = queue.front();
      queue.pop_front();
    } else if (auto& failures = failed[path]; !failures.empty()) {
      described.failure = failures.front();
      failures.pop_front();
    }
    result.push_back(described);
  }
  return result;
}

Json ChannelJson(size_t position, const KorChannelHeader& channel, ChannelSelection& selection) {
  Json json;
  json["position"] = position;
  json["index"] = channel.index();
  json["name"] = channel.name();
  json["unit"] = channel.unit();
  json["sampleInterval"] = channel.sampleInterval();
  const double rate = SampleRateHz(channel);
  // An infinite rate is written as null, since JSON has no infinity.
  json["rateHz"] = std::isinf(rate) ? Json(nullptr) : Json(rate);
  json["active"] = channel.active() != 0;
  json["merged"] = selection[channel.name()];
  return json;
}

Json RecordingJson(const std::string& path, const LoadedRecording& recording,
                   ChannelSelection& selection) {
  const KorFileHeader& header = *recording.Header();
  const KorSummary& summary = *recording.Summary();
  Json json = VersionedObject();
  PutName(json, "path", path);
  json["fileSize"] = recording.FileSize();
  json["subjectId"] = header.subjectId();
  json["startTime"] = FormatTimeStamp(header.startTime());
  json["stopTime"] = FormatTimeStamp(summary.stopTime());
  json["startSeconds"] = TimeStampToSeconds(header.startTime());
  json["events"] = summary.eventCount();
  json["epochs"] = summary.epochCount();
  // Each recording carries the local time zone in which its start and stop times are read.
  json["timeZone"] = platform::LocalTimeZoneName();
  json["channels"] = Json::array();
  for (size_t i = 0; i < recording.ChannelCount(); ++i) {
    json["channels"].push_back(ChannelJson(i, recording.Channel(i), selection));
  }
  return json;
}

void PrintJson(const std::vector<std::string>& paths, const std::vector<Described>& described,
               ChannelSelection& selection, std::ostream& out) {
  Json array = Json::array();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (described[i].recording != nullptr) {
      array.push_back(RecordingJson(paths[i], *described[i].recording, selection));
    } else {
      Json failure = VersionedObject();
      PutName(failure, "path", paths[i]);
      // A path with no recorded failure gets an empty error string.
      failure["error"] = described[i].failure != nullptr ? described[i].failure->error_text : "";
      array.push_back(failure);
    }
  }
  out << JsonReportText(array);
}

void PrintText(const std::vector<std::string>& paths, const std::vector<Described>& described,
               ChannelSelection& selection, std::ostream& out) {
  bool first = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Paths that did not load are left out of the text; RunInfo writes their errors to err.
    if (described[i].recording == nullptr) continue;
    if (!first) out << '\n';
    first = false;
    out << Escaped(paths[i]) << '\n'
        << RecordingDetailsText(*described[i].recording, selection, "\n", &Escaped);
  }
  // The start and stop times above are the recorder's local times, read in this zone.
  if (!first) out << "\nTime zone:\t" << Escaped(platform::LocalTimeZoneName()) << '\n';
}

}  // namespace

int RunInfo(const InfoCommandOptions& options, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& paths = options.files;
  // The set is loaded in start-time order, and InGivenOrder restores the order given on the
  // command line.
  RecordingSet set = LoadRecordingSet(paths, MergeOrder::kByStartTime);
  const std::vector<Described> described = InGivenOrder(paths, set);
  if (options.json) {
    PrintJson(paths, described, set.selection, out);
  } else {
    PrintText(paths, described, set.selection, out);
  }
  // Standard output is flushed before the load failures go to err, so everything described is
  // written out before any error.
  out.flush();
  for (const LoadFailure& failure : set.failures) {
    // Each failure is printed on its own so that its repair hint can follow it directly.
    PrintLoadFailures({failure}, err);
    // A file that fails to load because its end is missing can be repaired: say how.
    if (const auto hint = FindRepairHint(failure.path))
      err << Escaped(RepairHintLine(*hint)) << '\n';
  }
  return set.failures.empty() ? kExitDone : kExitUsage;
}
