#pragma once

#include <QString>

// A tool tip is read, not scanned: lines of at most this many characters.
inline constexpr int kReadableColumns = 72;

// `text` with line breaks put in so that no line is longer than `columns` characters: between
// words where it can, after a "/" or anywhere in a word (a long path) where it must. The line
// breaks already in `text` stay.
QString WrappedText(const QString& text, int columns = kReadableColumns);
