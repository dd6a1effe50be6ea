// The program's small window icon: a 16 x 16 picture in two colours.
#pragma once

#include <QPixmap>

QPixmap ProgramIcon();
