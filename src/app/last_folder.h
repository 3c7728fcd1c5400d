#pragma once

#include <QString>

// The folder in which recordings were last chosen (or, when it is gone, its nearest parent): the
// one setting the program keeps, in the user's configuration folder
// ($XDG_CONFIG_HOME/kormerge/kormerge.conf).
QString LastFolder();
void RememberLastFolder(const QString& folder);
