#include "views/dragsession.h"

#include <QDrag>
#include <QEvent>
#include <QWidget>

#include "common/nestedloop.h"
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

} // namespace

DragSession::DragSession(ViewIcon* source, QDrag* drag) : m_source(source), m_drag(drag)
{
    running = this;
    // Freeing a widget that holds the tile would free the drag under Qt's
    // drag loop: every widget around the tile passes its deferred deletion
    // through this session first, and its hiding ends the drag.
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
}

void DragSession::run(ViewIcon* source, QDrag* drag)
{
    NestedLoop loop;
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
    if (!m_source)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Hide) {
        cancel();
    } else if (event->type() == QEvent::DeferredDelete) {
        // The widget goes out of sight now and away once the drag is over.
        NestedLoop::Release(watched);
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
