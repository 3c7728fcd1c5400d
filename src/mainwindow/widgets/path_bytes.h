#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <string>

#include "platform/file_system.h"

// File names are bytes, and need not be UTF-8. Qt's dialogs hand names over as text, where a
// byte that is not UTF-8 has become U+FFFD; these get the bytes of the file that was meant.

// The bytes of `path` as a dialog gave it: where a part of it holds U+FFFD, the one entry of
// its folder that reads the same is the one meant. Parts that match nothing (a file to create)
// keep their UTF-8 bytes.
std::string PathBytes(const QString& path, platform::FileSystem& file_system);

// The local files of a dropped text/uri-list, decoded from its percent-escapes straight to
// bytes; other URLs are left out.
QList<QByteArray> LocalFilesOfUriList(const QByteArray& uriList);
