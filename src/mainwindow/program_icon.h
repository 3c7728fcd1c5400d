#pragma once

#include <QIcon>

// The program's icon, drawn from resources/kormerge.svg at the sizes window managers ask for.
QIcon ProgramIcon();
