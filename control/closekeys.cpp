/*
 * Gives a frame one extra action holding only those of Ctrl+F4 and Ctrl+W that the platform's
 * Close bindings lack; triggering the action closes the frame.
 */
#include "control/closekeys.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMdiSubWindow>

void AddCloseKeys(QMdiSubWindow* frame)
{
    const QList<QKeySequence> bound = QKeySequence::keyBindings(QKeySequence::Close);
    QList<QKeySequence> missing;
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        if (!bound.contains(key))
            missing.append(key);
    }
    if (missing.isEmpty())
        return;
    // Parented to the frame, so the action goes with it.
    auto* close = new QAction(frame);
    close->setShortcuts(missing);
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    frame->addAction(close);
    QObject::connect(close, &QAction::triggered, frame, &QMdiSubWindow::close);
}
