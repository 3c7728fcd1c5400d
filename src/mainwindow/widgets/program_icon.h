#pragma once

#include <QIcon>

// The program's icon: the drawing of resources/kormerge.svg, at any size.
QIcon ProgramIcon();
