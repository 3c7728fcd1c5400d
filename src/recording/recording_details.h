#pragma once

#include <functional>
#include <string>

#include "recording/channel_selection.h"

class LoadedRecording;

// The details of a loaded recording as the window and `info` show them: file size, subject,
// start and stop, counts, an empty line, then one line per channel
// ("%02d\t<name>\t<unit>\t@%6lgHz" plus " (NOT MERGED)" when the selection says so).
// An infinite rate (interval 0) prints as printf prints it: "@   infHz".
// Lines end with `line_end`. Looking names up may insert them into `selection` as not merged.
// Texts read from the file (subject, channel names and units) go through `shown` when given,
// so that a terminal can escape the control characters they may hold.
using ShownText = std::function<std::string(const std::string&)>;

// How many lines come before the first channel's: six of details and the empty line.
inline constexpr int kDetailsHeadingLines = 7;

std::string RecordingDetailsText(const LoadedRecording& recording, ChannelSelection& selection,
                                 const std::string& line_end, const ShownText& shown = {});
