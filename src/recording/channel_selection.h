#pragma once

#include <map>
#include <string>
#include <vector>

class LoadedRecording;

// Channel name (bytes, case-sensitive, byte-wise order) to whether the merge writes it.
// Looking up an absent name with operator[] inserts it as not merged.
using ChannelSelection = std::map<std::string, bool>;

// Derives the selection from recordings in merge order (the first is the earliest): a channel
// is merged when the earliest recording has it active with a non-zero interval and no header of
// that name in any recording disagrees (inactive or another interval). A recording without the
// channel does not count against it; a name first seen later is listed but never merged.
ChannelSelection BuildChannelSelection(const std::vector<const LoadedRecording*>& recordings);

// The same rule with its reasons: for every channel name, empty when it is merged, else why not,
// in words that name the file and the value ("sample interval 2 ms in part2.tsd, 4 ms in the
// earliest recording", "inactive in part3.tsd", "only in part2.tsd, not in the earliest
// recording", "not active in the earliest recording"). A name that two channels of one recording
// carry is never merged ("used by 2 channels of part1.tsd"): the merge chooses channels by name.
std::map<std::string, std::string> ExplainChannelSelection(
    const std::vector<const LoadedRecording*>& recordings);

// The names that two or more channels of one recording carry, each with why it cannot be merged
// ("used by 2 channels of part1.tsd", the first recording that repeats it): the merge selects
// channels by name, and could not tell them apart.
std::map<std::string, std::string> RepeatedChannelNames(
    const std::vector<const LoadedRecording*>& recordings);
