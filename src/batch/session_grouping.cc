/*
 * Sorts scanned recordings by subject and start, then cuts them into sessions wherever the next
 * start lies beyond the allowed gap after the latest stop so far. Each later session of a subject
 * gets its break explained by ExplainBreak, which reports undated neighbours and, when the
 * previous session holds a recording that stops before it starts, notes that the gap may be
 * overstated. GapText writes the gaps in those explanations.
 */
#include "batch/session_grouping.h"

#include <algorithm>

#include "batch/duration.h"
#include "recording/time_stamp.h"

namespace {

bool Dated(const ScannedRecording& recording) {
  // A negative start or stop counts as not dated.
  return recording.start_seconds >= 0 && recording.stop_seconds >= 0;
}

std::string TwoDigits(int64_t value) {
  // Pads 0 to 9 with a leading zero; for example, 6 gives "06".
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// A recording whose summary stops before it starts, in the session that a gap ended: its stop
// made the gap look longer than it may be.
const ScannedRecording* StoppingBeforeStarting(const Session& session) {
  for (const ScannedRecording& recording : session.recordings) {
    if (Dated(recording) && recording.stop_seconds < recording.start_seconds) return &recording;
  }
  return nullptr;
}

void ExplainBreak(const Session& before, int64_t before_stop, Session& session,
                  int64_t max_gap_seconds) {
  // first opens the new session and last closes the one before; if either is undated, the gap is
  // unknown.
  const ScannedRecording& first = session.recordings.front();
  const ScannedRecording& last = before.recordings.back();
  if (!Dated(first) || !Dated(last)) {
    const ScannedRecording& undated = Dated(first) ? last : first;
    session.why = SessionBreak::kUnknownTimes;
    session.why_text = "the start or stop of " + undated.path +
                       " cannot be represented as a time (before 1970), so the gap between " +
                       last.path + " and " + first.path + " is unknown";
    return;
  }
  session.why = SessionBreak::kGap;
  session.why_text = first.path + " starts " + GapText(first.start_seconds - before_stop) +
                     " after the session before it stops, more than --max-gap " +
                     DurationText(max_gap_seconds);
  // Only the session before the break is searched, because the gap was measured from its stop.
  if (const ScannedRecording* odd = StoppingBeforeStarting(before)) {
    session.why = SessionBreak::kStopBeforeStart;
    session.why_text += "; but " + odd->path + " stops (" + FormatTimeStamp(odd->stop_time) +
                        ") before it starts (" + FormatTimeStamp(odd->start_time) +
                        "), so that session may end later";
  }
}

}  // namespace

std::vector<Session> GroupIntoSessions(std::vector<ScannedRecording> recordings,
                                       int64_t max_gap_seconds) {
  // The merge's own order within a subject (an undated start first), so that a session's files
  // are already in the order the merge will take them.
  std::stable_sort(recordings.begin(), recordings.end(), [](const auto& a, const auto& b) {
    // Comparing start_seconds as numbers puts undated (negative) starts before dated ones of the
    // same subject; stable_sort keeps the input order for equal starts.
    if (a.subject_id != b.subject_id) return a.subject_id < b.subject_id;
    return a.start_seconds < b.start_seconds;
  });
  std::vector<Session> sessions;
  int64_t session_stop = 0;  // the latest stop so far: a recording inside a longer one ends nothing
  bool session_dated = false;
  for (ScannedRecording& recording : recordings) {
    const bool same_subject =
        !sessions.empty() && sessions.back().recordings.front().subject_id == recording.subject_id;
    // A recording continues the session only when it and the session's first recording are dated
    // and it starts within max_gap_seconds of the latest stop: with stop 3600 and max gap 1800, a
    // start at 5400 continues and 5401 does not.
    const bool continues = same_subject && session_dated && Dated(recording) &&
                           recording.start_seconds - session_stop <= max_gap_seconds;
    if (continues) {
      // Taking the maximum keeps a short recording nested inside a longer one from pulling the
      // session's stop back.
      session_stop = std::max(session_stop, recording.stop_seconds);
      sessions.back().recordings.push_back(std::move(recording));
      continue;
    }
    // Saved before session_stop is reset below, so the explanation measures from the previous
    // session's stop.
    const int64_t stop_before = session_stop;
    sessions.emplace_back();
    sessions.back().recordings.push_back(std::move(recording));
    // A subject's first session keeps kFirst and an empty text.
    if (same_subject) {
      ExplainBreak(sessions[sessions.size() - 2], stop_before, sessions.back(), max_gap_seconds);
    }
    session_stop = sessions.back().recordings.front().stop_seconds;
    session_dated = Dated(sessions.back().recordings.front());
  }
  return sessions;
}

std::string GapText(int64_t seconds) {
  // Example: 97261 seconds is 1 day, 3 hours, 1 minute and 1 second, giving "1d 3h01m01s"; hours
  // are not padded.
  const int64_t days = seconds / 86400;
  const int64_t hours = seconds / 3600 % 24;
  const int64_t minutes = seconds / 60 % 60;
  std::string text = days > 0 ? std::to_string(days) + "d " : "";
  text += std::to_string(hours) + "h" + TwoDigits(minutes) + "m";
  if (seconds % 60 != 0) text += TwoDigits(seconds % 60) + "s";
  return text;
}
