// The drag of a port tile: at most one runs in the process, from the tile's
// mouse move until the drag loop returns. The session lives on the stack of
// the call that runs the drag and is the one place that knows about it:
// which tile started it and how to cancel it. Its loop is a nested loop of
// common/nestedloop.h like any other.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDrag;
class ViewIcon;

// Runs a tile's drag. Qt's own drag loop by default; tests put in one whose
// loop they control, since an offscreen drag returns at once.
class ViewIconDragDriver {
public:
    virtual ~ViewIconDragDriver() = default;
    // Takes the drag over as QDrag::exec does: from here on the driver (Qt)
    // frees it, possibly inside the loop or long after it has returned.
    virtual Qt::DropAction exec(QDrag* drag) = 0;
    // Ends the running drag as if the user had cancelled it.
    virtual void cancel() = 0;
};

class DragSession : public QObject {
    Q_OBJECT
public:
    // Runs the drag of `source` (its child `drag`) through the driver and
    // returns once the loop has returned and the session's end was handled.
    // `source` and `drag` may be gone by then; the drag is never freed here.
    static void run(ViewIcon* source, QDrag* drag);

    // The running session, or null.
    static DragSession* current();
    // Null restores Qt's own drag loop. The driver is not owned.
    static void setDriver(ViewIconDragDriver* driver);

    // The tile the drag started from; null once that tile is gone.
    ViewIcon* source() const { return m_source; }
    // Ends the drag as if the user had cancelled it; the driver hears it
    // once however many parts of a view ask.
    void cancel();
    // Called by a tile's destructor.
    void tileGone(ViewIcon* tile);

protected:
    // A widget around the source tile that goes out of sight, or whose
    // deferred deletion comes up, ends the drag; the deletion is held
    // back until no nested loop runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DragSession(ViewIcon* source, QDrag* drag);
    ~DragSession() override;

    ViewIcon* m_source;
    // Qt frees the drag when it sees fit, even inside a box that a failing
    // link opens during the drag loop.
    QPointer<QDrag> m_drag;
    bool m_cancelled = false;
    QList<QPointer<QWidget>> m_watched;
};
