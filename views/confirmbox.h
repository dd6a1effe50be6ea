// The views' modal warning box with "&Yes", "&No" (the default) and
// "Cancel" (Escape).
#pragma once

#include <QString>

class QWidget;

// True only when the user chose "&Yes". The box lives on the heap as a
// child of the parent: when the parent is deleted while the box is open,
// the box goes with it exactly once and the answer is false, so a caller
// that gets true may still touch the parent.
bool AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text);
