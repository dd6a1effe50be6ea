// Running a context menu that is the child of a widget which its items, or
// anything the menu's loop runs, may take away (see common/nestedloop.h).
#pragma once

#include <functional>

class QAction;
class QIcon;
class QMenu;
class QPoint;
class QString;

// Adds an item to `menu` (or one of its submenus) whose work runs only once
// the menu's loop has returned and Qt's handler that chose it has unwound.
QAction* AddMenuItem(QMenu* menu, const QString& text, std::function<void()> work);
QAction* AddMenuItem(QMenu* menu, const QIcon& icon, const QString& text,
                     std::function<void()> work);

// Runs `menu` at `globalPos` as a nested loop, frees it unless its parent
// took it along meanwhile, then does the work of the item chosen, if any,
// while the parent still exists and has not been released. Call it with a
// fresh menu on the heap; nothing of the menu is valid afterwards. False
// when the parent is gone or released.
bool ExecChildMenu(QMenu* menu, const QPoint& globalPos);
