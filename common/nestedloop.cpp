#include "common/nestedloop.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

int depth = 0;
// Released objects until they are freed; those still to be handed to the
// event loop's deferred deletion have `pending` set.
struct Released {
    QPointer<QObject> object;
    bool pending;
};
QList<Released> released;
QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

void RunQueued(QObject* context, std::function<void()> work)
{
    // Checked again when it runs: the context may be released meanwhile.
    const QPointer<QObject> alive(context);
    QMetaObject::invokeMethod(
        context,
        [alive, work = std::move(work)] {
            if (alive && !NestedLoop::IsReleased(alive))
                work();
        },
        Qt::QueuedConnection);
}

void Prune()
{
    released.removeIf([](const Released& r) { return r.object.isNull(); });
}

} // namespace

NestedLoop::NestedLoop()
{
    ++depth;
}

NestedLoop::~NestedLoop()
{
    if (--depth > 0)
        return;
    // The outermost loop has returned. A deletion posted here is carried
    // out by the event loop above the code that ran it, never inside it.
    Prune();
    for (Released& r : released) {
        if (r.pending) {
            r.pending = false;
            r.object->deleteLater();
        }
    }
    const auto work = std::exchange(waiting, {});
    for (const auto& [context, run] : work) {
        if (context)
            RunQueued(context, run);
    }
}

bool NestedLoop::Running()
{
    return depth > 0;
}

void NestedLoop::Release(QObject* object)
{
    if (!object)
        return;
    Prune();
    for (Released& r : released) {
        if (r.object == object) {
            // Released before; its deletion, should it come up inside a
            // loop, waits for the loops again.
            r.pending = r.pending || depth > 0;
            if (depth == 0)
                object->deleteLater();
            return;
        }
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        // Menus, dialogs and boxes are windows of their own that hiding
        // their parent leaves on screen; hidden, their loops return.
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible())
                child->hide();
        }
        widget->hide();
    }
    released.append({QPointer<QObject>(object), depth > 0});
    if (depth == 0)
        object->deleteLater();
}

bool NestedLoop::IsReleased(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        for (const Released& r : std::as_const(released)) {
            if (r.object.data() == o)
                return true;
        }
    }
    return false;
}

void NestedLoop::WhenIdle(QObject* context, std::function<void()> work)
{
    if (depth > 0)
        waiting.append({QPointer<QObject>(context), std::move(work)});
    else
        RunQueued(context, std::move(work));
}
