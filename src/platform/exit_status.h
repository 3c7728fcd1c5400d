#pragma once

// What the programs' exit status says, the same for every command of every program (what each
// command of kormerge-cli means by it, and the help text made from that: cli/exit_codes.cc).
inline constexpr int kExitDone = 0;
// What was asked for ran and failed (a merge, or a plan's merge; `check` found damage), or its
// result could not be written (standard output, the log).
inline constexpr int kExitFailed = 1;
// A usage error, a file that does not load or cannot be read, fewer than two recordings.
inline constexpr int kExitUsage = 2;

#ifdef _WIN32
// A merge ended by a console control event: the status Windows gives every program that Ctrl+C
// ends (STATUS_CONTROL_C_EXIT; cmd.exe shows it as -1073741510), whichever event it was.
inline constexpr int kExitInterrupted = static_cast<int>(0xC000013Au);
// How the exit codes' help names it, and what stops a run (in short, and in full).
inline constexpr char kExitInterruptedText[] = "0xC000013A";
inline constexpr char kInterruptText[] = "Ctrl+C, Ctrl+Break or the console's closing";
inline constexpr char kInterruptsText[] =
    "Ctrl+C, Ctrl+Break or the console's closing (CTRL_C_EVENT, CTRL_BREAK_EVENT, "
    "CTRL_CLOSE_EVENT)";
#else
// A merge ended by a signal: 128 + the signal's number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
inline constexpr int kExitSignalBase = 128;
inline constexpr char kExitInterruptedText[] = "128+N";
inline constexpr char kInterruptText[] = "signal N";
inline constexpr char kInterruptsText[] = "signal N (SIGINT, SIGTERM, SIGHUP)";
#endif
