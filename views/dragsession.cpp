#include "views/dragsession.h"

#include <QDrag>
#include <QEvent>
#include <QWidget>

#include "views/viewicon.h"

namespace {

class QtDragDriver : public ViewIconDragDriver {
public:
    Qt::DropAction exec(QDrag* drag) override { return drag->exec(Qt::CopyAction); }
    void cancel() override { QDrag::cancel(); }
};

QtDragDriver qtDriver;
ViewIconDragDriver* driver = &qtDriver;
DragSession* running = nullptr;

void RunQueued(QObject* context, const std::function<void()>& work)
{
    QMetaObject::invokeMethod(context, work, Qt::QueuedConnection);
}

} // namespace

DragSession::DragSession(ViewIcon* source, QDrag* drag) : m_source(source), m_drag(drag)
{
    running = this;
    // Freeing a widget that holds the tile would free the drag under Qt's
    // drag loop: every widget around the tile passes its deferred deletion
    // through this session first.
    for (QWidget* w = source->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

DragSession::~DragSession()
{
    running = nullptr;
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    for (const QPointer<QObject>& target : std::as_const(m_held)) {
        if (target)
            target->deleteLater();
    }
    for (const auto& [context, work] : std::as_const(m_afterwards)) {
        if (context)
            RunQueued(context, work);
    }
}

void DragSession::run(ViewIcon* source, QDrag* drag)
{
    DragSession session(source, drag);
    // Qt owns the drag from here on and may free it inside its loop (a box
    // run under the drag runs Qt's deferred deletion of it) or later.
    driver->exec(drag);
}

DragSession* DragSession::current()
{
    return running;
}

void DragSession::setDriver(ViewIconDragDriver* newDriver)
{
    driver = newDriver ? newDriver : &qtDriver;
}

void DragSession::whenIdle(QObject* context, std::function<void()> work)
{
    if (running)
        running->m_afterwards.append({QPointer<QObject>(context), std::move(work)});
    else
        RunQueued(context, work);
}

void DragSession::cancel()
{
    if (!m_cancelled) {
        m_cancelled = true;
        driver->cancel();
    }
}

void DragSession::tileGone(ViewIcon* tile)
{
    if (tile != m_source)
        return;
    // Qt's drag loop still holds the drag object, the tile's child: it must
    // outlive the tile. Qt frees it once the cancelled drag is over.
    m_source = nullptr;
    if (m_drag)
        m_drag->setParent(nullptr);
    cancel();
}

bool DragSession::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::DeferredDelete || !m_source)
        return QObject::eventFilter(watched, event);
    // The widget goes out of sight now and away once the drag is over.
    static_cast<QWidget*>(watched)->hide();
    if (!m_held.contains(watched))
        m_held.append(watched);
    cancel();
    return true;
}
