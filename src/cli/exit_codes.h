#pragma once

// What kormerge-cli's exit status says, for every command.
inline constexpr int kExitDone = 0;
// The merge ran (or would run) and failed, `check` found damage, or what was asked for could not
// be written (standard output, the log).
inline constexpr int kExitFailed = 1;
// A usage error, a file that does not load or cannot be read, fewer than two recordings.
inline constexpr int kExitUsage = 2;
// A merge ended by a signal: 128 + the signal's number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
inline constexpr int kExitSignalBase = 128;
