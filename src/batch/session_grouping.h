#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/archive_scan.h"

// Why a session does not go on from the one before it, of the same subject.
enum class SessionBreak {
  kFirst,            // the subject's first session
  kGap,              // it starts more than the longest gap after the one before stops
  kUnknownTimes,     // a time of its first recording, or of the one before, cannot be represented
  kStopBeforeStart,  // a gap as kGap, after a recording whose summary stops before it starts
};

// Whether a report should say why a session starts: the times show a gap longer than the
// longest; unknown times, and a stop before a start, they do not.
inline bool IsWorthSaying(SessionBreak why) {
  return why == SessionBreak::kUnknownTimes || why == SessionBreak::kStopBeforeStart;
}

// The recordings of one subject that follow each other closely enough to be one session.
struct Session {
  std::vector<ScannedRecording> recordings;
  SessionBreak why = SessionBreak::kFirst;
  std::string why_text;  // the break in words, naming the files and times; empty for the first
};

// Groups recordings into sessions: the same subject ID (byte for byte), in start-time order
// (equal starts keep the order given); a new session starts when a recording starts more than
// `max_gap_seconds` after the session so far stops. Sessions come by subject ID, then by time.
// A recording whose times cannot be represented is a session of its own: its gap is unknown.
std::vector<Session> GroupIntoSessions(std::vector<ScannedRecording> recordings,
                                       int64_t max_gap_seconds);

// A length of time between two recordings: "7h06m", "2d 3h00m", "6h00m01s".
std::string GapText(int64_t seconds);
