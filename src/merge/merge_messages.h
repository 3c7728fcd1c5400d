#pragma once

#include <cstdint>
#include <string>

#include "merge/stop_request.h"
#include "platform/abort_retry_ignore.h"
#include "recording/header_rules.h"

// The merge engine's texts, as users and log readers know them: every line the engine gives to
// the activity log, and every error that ends a run, is written here.

inline constexpr char kCreatingOutputFile[] = "Creating output file: ";
inline constexpr char kStartMerging[] = "Start merging: ";
inline constexpr char kReadingHeader[] = "Reading header";
inline constexpr char kReadingPackets[] = "Reading packets...";
inline constexpr char kMissingChannelHeaders[] = "ERROR: missing one or more channel headers";
inline constexpr char kReady[] = "Ready";

// Failures of the run (after "<path>: ").
// Before the output's own problem (merge/output_name.h): "Aborted: output file already exists".
inline constexpr char kAborted[] = "Aborted: ";
inline constexpr char kCannotOpenOutput[] = "Cannot open output file";
// Then "<first> to <last> (delete them)".
inline constexpr char kStalePartialFiles[] =
    "Cannot open output file: partial files of earlier runs are in the way: ";
inline constexpr char kCouldntWriteOutput[] = "ERROR: Couldn't write to output file";
// A header that fails: recording/header_rules.h (HeaderWording::kMerge).
inline constexpr char kPacketTagIncomplete[] =
    "unexpected end of file; packet tag incomplete (read %d bytes, needed %d)";
inline constexpr char kPacketIncomplete[] =
    "unexpected end of file; packet incomplete (read %d bytes, needed %d)";
inline constexpr char kInputShrank[] =
    "unexpected end of file; the file became shorter while it was read";
inline constexpr char kInvalidPacketSize[] = "invalid packet size: %d bytes";
inline constexpr char kNoSummaryAtEnd[] = "the file does not end with its summary packet";
inline constexpr char kChangedSinceLoaded[] = "changed since it was loaded";
inline constexpr char kChangedWhileRead[] = "the file changed while it was read";
inline constexpr char kOutputAppeared[] =
    "Aborted: output file appeared during the merge; the merged recording is in ";
inline constexpr char kOutputFailsItsCheck[] = "the merged file fails its check: ";
inline constexpr char kCannotRenameOutput[] =
    "Cannot give the merged recording the output's name; it is in ";
inline constexpr char kInterrupted[] = "interrupted";
inline constexpr char kStoppedByUser[] = "stopped by the user";
inline constexpr char kLogFailed[] = "stopped: the activity log cannot be written";
inline constexpr char kReportFailed[] = "stopped: the merge's messages cannot be written";
// Before the checker's finding in an input, as a warning ("WARNING: " + path + kDamaged) and as
// the error that --strict makes of it (after "<path>: ").
inline constexpr char kDamaged[] = "damaged: ";
inline constexpr char kChannelNameRepeated[] =
    "two channels of this file carry the name of a chosen channel, which cannot be merged: '";
inline constexpr char kOffsetsBeyond4GiB[] =
    "ERROR: merged file reaches 4 GiB; segment offsets beyond it cannot be recorded";

// Lines of packets that are dropped, the run going on: recording/drop_rules.h.

// Warnings of the segment chain: files out of order, a long gap, clock ticks moved.
inline constexpr char kFilesNotSorted[] = "WARNING: files are not sorted chronological";
inline constexpr char kGapTooLarge[] =
    "WARNING: time between recordings is too large (>2 days): concatenating data.";
inline constexpr char kShiftingTicks[] = "WARNING: shifting internal clock tick values";

// The question asked before reading `path`, written by recorder release `release` (newer than
// this program knows); the line that records the answer; the error when the answer is Abort.
std::string NewerReleaseQuestionText(const std::string& path, uint32_t release);
std::string NewerReleaseAnswerLine(uint32_t release, platform::Answer answer);
std::string NewerReleaseAbortedText(uint32_t release);

// printf-style composition of the messages above that carry numbers.
std::string FormatMessage(const char* format, size_t first, size_t second = 0);

// Why a run was stopped, as its error (no file is named).
const char* StopMessage(StopReason reason);
