// Answers to menus and dialogs run inside the loop of the code under test
// that opened them. A failing check in such an answer returns from it early
// and leaves the menu or dialog open, so that loop, and the test with it,
// would wait for the runner's time-out; AnswerInLoop closes what is still
// open then, and the test ends with its failure at once.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>

// Ends every popup menu and modal dialog still open, innermost first: each
// one's loop returns (a dialog as rejected, a menu with no choice).
inline void CloseOpenLoops()
{
    // Bounded: a widget that refuses to go must not keep this running.
    for (int k = 0; k < 32; ++k) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else
            w->hide();
    }
}

// Runs `answer` on `w` from inside w's own loop; when a check in it failed,
// closes what is left open so every loop returns.
inline void AnswerInLoop(QWidget* w, const std::function<void(QWidget*)>& answer)
{
    answer(w);
    if (QTest::currentTestFailed())
        CloseOpenLoops();
}
