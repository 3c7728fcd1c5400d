#include "batch/session_grouping.h"

#include <algorithm>

namespace {

bool Dated(const ScannedRecording& recording) {
  return recording.start_seconds >= 0 && recording.stop_seconds >= 0;
}

}  // namespace

std::vector<Session> GroupIntoSessions(std::vector<ScannedRecording> recordings,
                                       int64_t max_gap_seconds) {
  // The merge's own order within a subject (an undated start first), so that a session's files
  // are already in the order the merge will take them.
  std::stable_sort(recordings.begin(), recordings.end(), [](const auto& a, const auto& b) {
    if (a.subject_id != b.subject_id) return a.subject_id < b.subject_id;
    return a.start_seconds < b.start_seconds;
  });
  std::vector<Session> sessions;
  int64_t session_stop = 0;  // the latest stop so far: a recording inside a longer one ends nothing
  bool session_dated = false;
  for (ScannedRecording& recording : recordings) {
    const bool continues = !sessions.empty() && session_dated && Dated(recording) &&
                           sessions.back().front().subject_id == recording.subject_id &&
                           recording.start_seconds - session_stop <= max_gap_seconds;
    if (continues) {
      session_stop = std::max(session_stop, recording.stop_seconds);
    } else {
      sessions.emplace_back();
      session_stop = recording.stop_seconds;
      session_dated = Dated(recording);
    }
    sessions.back().push_back(std::move(recording));
  }
  return sessions;
}
