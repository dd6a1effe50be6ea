#include "common/childmenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "common/nestedloop.h"

namespace {

// The work of one item, a child of its action; marked when the item is
// triggered, by the menu or by trigger(), which ends the menu as a click
// on the item does.
class MenuWork : public QObject {
public:
    MenuWork(QAction* item, std::function<void()> work) : QObject(item), work(std::move(work))
    {
        connect(item, &QAction::triggered, this, [this, item] {
            chosen = true;
            for (QObject* o = item->parent(); qobject_cast<QMenu*>(o); o = o->parent())
                static_cast<QMenu*>(o)->hide();
        });
    }
    std::function<void()> work;
    bool chosen = false;
};

} // namespace

QAction* AddMenuItem(QMenu* menu, const QString& text, std::function<void()> work)
{
    QAction* item = menu->addAction(text);
    new MenuWork(item, std::move(work));
    return item;
}

QAction* AddMenuItem(QMenu* menu, const QIcon& icon, const QString& text,
                     std::function<void()> work)
{
    QAction* item = menu->addAction(icon, text);
    new MenuWork(item, std::move(work));
    return item;
}

bool ExecChildMenu(QMenu* menu, const QPoint& globalPos)
{
    QObject* const owner = menu->parent();
    const QPointer<QObject> parent(owner);
    const QPointer<QMenu> alive(menu);
    {
        NestedLoop loop;
        menu->exec(globalPos);
    }
    // The menu's loop has returned and none of its code runs any more.
    std::function<void()> work;
    if (alive) {
        // MenuWork has no meta-object of its own: told apart by its type.
        for (QObject* child : menu->findChildren<QObject*>()) {
            auto* item = dynamic_cast<MenuWork*>(child);
            if (item && item->chosen) {
                work = std::move(item->work);
                break;
            }
        }
        delete alive.data();
    }
    const auto ownerStands = [&] { return !owner || (parent && !NestedLoop::IsReleased(parent)); };
    if (!ownerStands())
        return false;
    if (work)
        work();
    return ownerStands();
}
