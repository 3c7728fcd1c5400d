#include "app/last_folder.h"

#include <QSettings>

namespace {

const QString kKey = QStringLiteral("lastFolder");

QSettings UserSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kormerge"),
                   QStringLiteral("kormerge"));
}

}  // namespace

QString LastFolder() {
  return UserSettings().value(kKey).toString();
}

void RememberLastFolder(const QString& folder) {
  UserSettings().setValue(kKey, folder);
}
