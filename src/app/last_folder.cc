#include "app/last_folder.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("lastFolder");

QSettings UserSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kormerge"),
                   QStringLiteral("kormerge"));
}

}  // namespace

QString LastFolder() {
  QString folder = UserSettings().value(kKey).toString();
  // A folder deleted since would be typed into the file name: its nearest parent is opened.
  while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) return {};
    folder = parent;
  }
  return folder;
}

void RememberLastFolder(const QString& folder) {
  UserSettings().setValue(kKey, folder);
}
