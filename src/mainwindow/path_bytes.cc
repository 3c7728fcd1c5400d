/*
 * Turns displayed paths back into the bytes on disk, and picks local file paths out of a dropped
 * URI list. A path whose text holds replacement characters has lost bytes in decoding. PathBytes
 * rebuilds such a path part by part: each unreadable part that does not exist as encoded becomes
 * the one folder entry whose decoded name matches it.
 */
#include "mainwindow/path_bytes.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>
#include <memory>

#include "platform/file_system.h"

namespace {

bool Exists(const std::string& path) {
  return platform::DefaultFileSystem().PathExists(path);
}

// The entry of `folder` whose name reads as `part`, when exactly one does.
std::string EntryReadingAs(const std::string& folder, const QString& part) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(
      ::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!listing) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (QFile::decodeName(entry->d_name) == part) {
      found = entry->d_name;
      ++matches;
    }
  }
  // Several entries can decode to the same text, so an ambiguous or unlistable folder yields
  // empty, and the caller keeps its own encoding.
  return matches == 1 ? found : std::string();
}

}  // namespace

std::string PathBytes(const QString& path) {
  const std::string plain = QFile::encodeName(path).toStdString();
  // A path without replacement characters, or one that exists as encoded, needs no search.
  if (!path.contains(QChar::ReplacementCharacter) || Exists(plain)) return plain;
  std::string bytes;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes += '/';
    const QString& part = parts[i];
    std::string name = QFile::encodeName(part).toStdString();
    if (part.contains(QChar::ReplacementCharacter) && !Exists(bytes + name)) {
      const std::string folder = bytes.empty() ? std::string(".") : bytes;
      const std::string entry = EntryReadingAs(folder, part);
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
    files << QByteArray::fromPercentEncoding(rest);
  }
  return files;
}
