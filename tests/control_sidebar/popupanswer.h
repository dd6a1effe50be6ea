// Answers the popup menus and modal dialogs that the code under test runs
// in nested event loops: a zero-delay timer finds the popup or dialog once
// the loop is running and acts on it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

#include "tests/common/open_loops.h"

// Runs open(); a popup menu shown meanwhile has its entry texts recorded and
// the entry whose text is `choose` triggered (or is closed when no entry
// has that text). Returns the texts; "no menu" is an empty list.
inline QStringList RunPopup(const std::function<void()>& open, const QString& choose = {})
{
    QStringList texts;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        answered = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen) {
            // Keyboard activation closes the menu before the entry's slot
            // runs, as a user's choice does.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    open();
    // With no menu shown the timer has not fired yet; let it, so it never
    // acts later on another test's state.
    QDeadlineTimer deadline(20000);
    while (!answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return texts;
}

// Arms a timer that, once a modal dialog runs, hands it to `act` (which
// must end it). Polls, since the dialog may open after further nested
// loops; gives up after 30 s.
inline void AnswerNextModal(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(30000);
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            AnswerInLoop(modal, act);
        }
    });
    timer->start();
}
