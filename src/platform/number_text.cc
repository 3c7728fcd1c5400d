/*
 * Formats numbers with std::to_chars, which does not go through printf, then pads or trims the
 * text. DecimalText and HexText zero-pad to a minimum width. GeneralText picks fixed or exponent
 * form from the exponent after rounding to six significant digits, then trims trailing zeros; it
 * builds the fixed form with FixedText, which in turn hands infinities and NaNs back to
 * GeneralText for their spellings.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

std::string Chars(const char* begin, const char* end) {
  return std::string(begin, end);
}

// "1.50000" -> "1.5", "2.000" -> "2"; an exponent after the digits stays.
std::string WithoutTrailingZeros(const std::string& text) {
  const size_t exponent = text.find('e');
  std::string digits = text.substr(0, exponent);
  if (digits.find('.') != std::string::npos) {
    // Only text with a point loses zeros, so "1000" stays whole; "2.000" becomes "2.", whose point
    // goes next.
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
  }
  return exponent == std::string::npos ? digits : digits + text.substr(exponent);
}

}  // namespace

std::string DecimalText(int64_t value, int digits) {
  char buffer[32];
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  std::string text = Chars(buffer, end);
  // The minus sign counts toward the width, as with %0Nd: DecimalText(-5, 3) pads "5" to "05" and
  // gives "-05".
  const size_t wanted = digits > 0 ? static_cast<size_t>(digits) - (value < 0 ? 1 : 0) : 0;
  if (text.size() < wanted) text.insert(0, wanted - text.size(), '0');
  return value < 0 ? "-" + text : text;
}

std::string HexText(uint64_t value, int digits, bool upper_case) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text = Chars(buffer, end);
  if (upper_case) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  if (text.size() < static_cast<size_t>(digits)) {
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  }
  return text;
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return GeneralText(value);
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return Chars(buffer, end);
}

std::string GeneralText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  constexpr int kPrecision = 6;
  // The exponent that the value has once rounded to six digits decides the form.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::scientific, kPrecision - 1);
  const std::string scientific = Chars(buffer, end);
  // 999999.5 rounds to "1.00000e+06", so the exponent is 6 and the result "1e+06", though the
  // unrounded value's exponent is 5.
  const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
  if (exponent < -4 || exponent >= kPrecision) return WithoutTrailingZeros(scientific);
  // Decimals chosen for six significant digits: 123.456 has exponent 2, so 3 decimals; 0.0001 has
  // exponent -4, so 9 decimals, "0.000100000", trimmed to "0.0001".
  return WithoutTrailingZeros(FixedText(value, kPrecision - 1 - exponent));
}

std::string RightAligned(const std::string& text, size_t width) {
  // Text at or over the width comes back unchanged, never cut.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace platform
