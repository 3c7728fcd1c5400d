#pragma once

#include <string>

// The lock that a run holds on a group while it merges the group: a file beside the output,
// "<output>.kormerge-lock", or "kormerge-<hash of the name>.kormerge-lock" in the output's folder
// when the output's name leaves no room for the suffix. Every run names it the same way, so that
// two runs on one archive (the window's too) never merge a group twice.
std::string GroupLockPath(const std::string& output);

// Why a group is busy: "another run is merging it (process 1234 holds <lock>)"; `holder` is what
// the holder wrote into the lock.
std::string BusyReason(const std::string& holder, const std::string& lock_path);
