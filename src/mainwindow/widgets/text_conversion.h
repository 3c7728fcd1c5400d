#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

// File names, and texts that carry them (log lines, error texts): the file system's encoding.
inline QString FromPath(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
inline std::string ToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Texts stored inside recordings (channel names, units, subject): one byte per character, so
// that a name read back from a widget is byte for byte the name in the file.
inline QString FromRecordingText(const std::string& text) {
  return QString::fromLatin1(text);
}
inline std::string ToRecordingText(const QString& text) {
  return text.toLatin1().toStdString();
}
