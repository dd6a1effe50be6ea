// Running a context menu that is the child of a widget which its actions, or
// anything the menu's loop runs, may delete.
#pragma once

class QMenu;
class QPoint;

// Runs `menu` at `globalPos`, then frees it unless its parent took it along
// meanwhile. Call it with a fresh menu on the heap; nothing of the menu is
// valid afterwards.
void ExecChildMenu(QMenu* menu, const QPoint& globalPos);
