/*
 * Rewrites text for printing so that control bytes become C escapes, while every other byte,
 * including each byte of a multi-byte UTF-8 character, is copied as it is.
 */
#include "cli/terminal_text.h"

#include "platform/number_text.h"

std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as printable, so UTF-8 sequences pass whole; only bytes below 0x20
    // and DEL are escaped.
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    switch (c) {
      case '\n':
        shown += "\\n";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\r':
        shown += "\\r";
        break;
      default:
        // Any other control byte, such as DEL or 0x1b, becomes \x followed by two hex digits.
        shown += "\\x" + platform::HexText(byte, 2, false);
    }
  }
  return shown;
}
