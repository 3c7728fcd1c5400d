#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "merge/merge_observer.h"
#include "merge/merge_setup.h"
#include "merge/stop_request.h"
#include "recording/drop_rules.h"
#include "recording/records.h"

// Packets of one file that the merge drops for one reason.
struct PlannedDrop {
  DropKind kind;
  uint64_t packets = 0;
  uint64_t bytes = 0;
};

// One recording as the merge would take it, in merge order.
struct PlannedFile {
  std::string path;
  bool loaded = false;  // header and summary read (with --raw a file may not load)
  std::string subject_id;
  KorTimeStamp start_time{};
  KorTimeStamp stop_time{};
  int64_t start_seconds = -1;
  int64_t stop_seconds = -1;
  uint64_t size = 0;
  size_t segments = 0;                 // summary packets the merge passed on
  std::optional<int64_t> gap_seconds;  // from the previous stop to this start; none for the first
  std::vector<uint32_t> tick_shifts;   // at each start packet, modulo 2^32 as applied
  std::vector<std::string> warnings;   // the merge's warning lines for it, in order
  std::vector<PlannedDrop> dropped;  // every reason the merge drops packets of it, first seen first
};

struct PlannedChannel {
  std::string name;
  bool merged = false;
  std::string reason;  // why it is left out; empty when merged
};

// The kinds of check, as the JSON names them.
namespace check_kind {
inline constexpr char kMixedSubjects[] = "mixed-subjects";
inline constexpr char kOverlap[] = "overlap";
inline constexpr char kSameStart[] = "same-start";
inline constexpr char kDuplicate[] = "duplicate";
inline constexpr char kAllChannelsDropped[] = "all-channels-dropped";
inline constexpr char kNewerRelease[] = "newer-release";
inline constexpr char kLongGap[] = "long-gap";
inline constexpr char kNotInTimeOrder[] = "not-in-time-order";
inline constexpr char kClockChange[] = "clock-change";
inline constexpr char kDamagedInput[] = "damaged-input";
}  // namespace check_kind

// Something about the recordings that a person should know before merging them.
struct PlanCheck {
  std::string kind;  // one of check_kind
  std::vector<std::string> files;
  std::string message;
};

// Counts over many segments, wide enough never to wrap.
struct CountTotals {
  uint64_t epochs = 0;
  uint64_t events = 0;
  uint64_t aux = 0;
};

// Everything a merge would do, found by running the engine against an output that only counts.
struct MergePlan {
  std::string output;
  std::string time_zone;     // the zone the recordings' local times were taken in
  uint64_t output_size = 0;  // what the merge would write, its trailer included when it fails
  bool would_succeed = false;
  std::string error;     // the error the merge would end with; empty when it would succeed
  bool refused = false;  // the merge would not start (recordings of several subjects)
  std::vector<PlannedFile> files;
  std::vector<PlannedChannel> channels;
  SegmentCounts final_counts;  // of the merged file's last summary
  CountTotals total_counts;    // over every summary of every input
  std::vector<PlanCheck> checks;

  bool Has(const std::string& kind) const;
};

// What can be told of the merge of `setup` (Ready()) without running it: the files with their
// times and gaps, the channels with their reasons, and the checks. Reads only what loading read
// (with --raw, the headers and summaries of the files that load).
MergePlan DescribeMerge(const MergeSetup& setup, const MergeRequest& request,
                        platform::FileSystem& file_system = platform::DefaultFileSystem());

// Why the channel named `name` is left out of the merge `plan` describes; empty when it is merged
// or not in the plan.
std::string ChannelReason(const MergePlan& plan, const std::string& name);

// What can be told when files of `setup` fail to load, so the merge would not start: the files
// in the order given (those that loaded described), the channels and checks of those, and the
// failures, in the reader's words, as the error.
MergePlan DescribeFailedLoad(const MergeSetup& setup, const MergeRequest& request);

// Why a merge of what `plan` describes must not start, or nothing: recordings of more than one
// subject, unless the request allows them.
std::optional<std::string> Refusal(const MergePlan& plan, const MergeRequest& request);

// All of it: DescribeMerge, then the engine run against an output that only counts, which adds
// the warnings and tick shifts per file, the counts, the output's size and the result. Writes
// nothing; the question about a newer recorder release is answered as the request says, or
// Ignore (a check says so).
// `stop`, when asked, ends the reading early (the plan then says the merge would fail).
// `output_tap` (may be empty) hears every byte the merge would write, in order.
MergePlan PlanMerge(MergeSetup& setup, const MergeRequest& request,
                    platform::FileSystem& file_system = platform::DefaultFileSystem(),
                    const StopRequest* stop = nullptr,
                    const std::function<void(const uint8_t*, size_t)>& output_tap = nullptr);

// The check that names an input the merge found damaged, with the first finding of each kind of
// damage, as a plan and a merge report it.
PlanCheck DamagedInputCheck(const std::string& path, const std::vector<std::string>& damage);
