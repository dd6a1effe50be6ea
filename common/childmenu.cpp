#include "common/childmenu.h"

#include <QMenu>
#include <QPointer>

void ExecChildMenu(QMenu* menu, const QPoint& globalPos)
{
    const QPointer<QMenu> alive(menu);
    menu->exec(globalPos);
    // The menu's loop has returned: none of its code is running any more.
    delete alive.data();
}
