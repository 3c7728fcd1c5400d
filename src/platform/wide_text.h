#pragma once

#include <string>
#include <string_view>

namespace platform {

// Windows' own text is UTF-16; everything outside src/platform is UTF-8. Text that is not valid
// UTF-8 (a name from a Linux file system) keeps every valid part; each invalid byte becomes
// U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace platform
