// Pictures of the main window's menus and toolbar. The window icon is the
// program's own (ProgramIcon).
#pragma once

#include <QPixmap>

QPixmap ConnectionIcon();  // 16 x 16
QPixmap CloseAllIcon();    // 32 x 32
