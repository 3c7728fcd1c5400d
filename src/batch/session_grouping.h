#pragma once

#include <cstdint>
#include <vector>

#include "batch/archive_scan.h"

// The recordings of one subject that follow each other closely enough to be one session.
using Session = std::vector<ScannedRecording>;

// Groups recordings into sessions: the same subject ID (byte for byte), in start-time order
// (equal starts keep the order given); a new session starts when a recording starts more than
// `max_gap_seconds` after the session so far stops. Sessions come by subject ID, then by time.
// A recording whose times cannot be represented is a session of its own: its gap is unknown.
std::vector<Session> GroupIntoSessions(std::vector<ScannedRecording> recordings,
                                       int64_t max_gap_seconds);
