#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Numbers as text, byte for byte the same on every system: the C library's printf differs
// between them (mingw's "%6lg" of 1000 is "1000", glibc's "  1000").

// printf's "%0Nd": at least `digits` digits, zeros in front, a minus sign before them.
std::string DecimalText(int64_t value, int digits = 1);
// printf's "%0NX" (upper case) or "%0Nx".
std::string HexText(uint64_t value, int digits, bool upper_case = true);
// printf's "%.Nf": `decimals` digits after the point, rounded.
std::string FixedText(double value, int decimals);
// printf's "%g": six significant digits, without trailing zeros, in exponent form ("1e+06")
// when the exponent is below -4 or above 5; "inf", "-inf", "nan".
std::string GeneralText(double value);
// printf's field width: `text` after blanks, at least `width` characters.
std::string RightAligned(const std::string& text, size_t width);

}  // namespace platform
