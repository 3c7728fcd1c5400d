#pragma once

// What the programs' exit status says, the same for every command of every program (what each
// command of kormerge-cli means by it, and the help text made from that: cli/exit_codes.cc).
inline constexpr int kExitDone = 0;
// What was asked for ran and failed (a merge, or a plan's merge; `check` found damage), or its
// result could not be written (standard output, the log).
inline constexpr int kExitFailed = 1;
// A usage error, a file that does not load or cannot be read, fewer than two recordings.
inline constexpr int kExitUsage = 2;
// A merge ended by a signal: 128 + the signal's number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
inline constexpr int kExitSignalBase = 128;
