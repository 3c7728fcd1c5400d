/*
 * Recovers the on-disk bytes of a path that a Qt dialog handed over as text, and takes local file
 * paths out of a dropped URI list. PathBytes first tries the plain encoding. Only when the path
 * holds U+FFFD and that encoding names nothing does it rebuild the path part by part, matching
 * each damaged part against its folder's entries through EntryReadingAs.
 */
#include "mainwindow/widgets/path_bytes.h"

#include <QFile>
#include <QStringList>

namespace {

// The entry of `folder` whose name reads as `part`, when exactly one does.
std::string EntryReadingAs(const std::string& folder, const QString& part,
                           platform::FileSystem& file_system) {
  std::string found;
  // Matches are counted so that two entries decoding to the same text give no answer rather than a
  // guess.
  int matches = 0;
  for (const std::string& entry : file_system.FolderEntries(folder)) {
    if (QFile::decodeName(entry.c_str()) == part) {
      found = entry;
      ++matches;
    }
  }
  return matches == 1 ? found : std::string();
}

}  // namespace

std::string PathBytes(const QString& path, platform::FileSystem& file_system) {
  const std::string plain = QFile::encodeName(path).toStdString();
  if (!path.contains(QChar::ReplacementCharacter) || file_system.PathExists(plain)) return plain;
  std::string bytes;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes += '/';
    const QString& part = parts[i];
    std::string name = QFile::encodeName(part).toStdString();
    if (part.contains(QChar::ReplacementCharacter) && !file_system.PathExists(bytes + name)) {
      // For "/x/y" the first part is empty, so `bytes` is already "/" when "x" is looked up; only
      // the first part of a relative path sees an empty prefix and searches ".".
      const std::string folder = bytes.empty() ? std::string(".") : bytes;
      const std::string entry = EntryReadingAs(folder, part, file_system);
      if (!entry.empty()) name = entry;
    }
    bytes += name;
  }
  return bytes;
}

QList<QByteArray> LocalFilesOfUriList(const QByteArray& uriList) {
  QList<QByteArray> files;
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // file:///path or file://localhost/path; a file on another host is not ours to read.
    QByteArray rest;
    if (line.startsWith("file:///")) {
      rest = line.mid(7);
    } else if (line.startsWith("file://localhost/")) {
      rest = line.mid(16);
    } else {
      continue;
    }
    // Percent escapes are decoded straight to bytes, never through text, so a name that is not
    // UTF-8 keeps its bytes.
    files << QByteArray::fromPercentEncoding(rest);
  }
  return files;
}
