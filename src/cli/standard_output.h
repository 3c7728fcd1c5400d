#pragma once

// Makes sure that what a command wrote to standard output got there: a write or flush that
// failed (a full disk, a closed or broken descriptor) is reported on standard error, and a
// command that otherwise succeeded then fails. Returns the exit code to end with.
int FinishStandardOutput(int exit_code, bool output_was_closed);
