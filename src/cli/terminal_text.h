#pragma once

#include <string>
#include <string_view>

// Text from files and the command line, made safe to print: control characters (a newline in a
// file name, an escape sequence in a channel name) are shown as C escapes ("\n", "\x1b") instead
// of moving the cursor or changing the terminal.
std::string Escaped(std::string_view text);
