// The user's own end of the program ("E&xit", Ctrl+Q, closing the main
// window): every open view's port names are saved before any window goes.
// While a save fails the user is asked, naming the file and the system's
// reason, to retry (once the file can be written) or to end without the
// names. An end on a signal asks nothing: the program's teardown puts the
// names that cannot be saved in a file of their own (control/guimain.cpp).
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "common/endonsignals.h"
#include "common/nestedloop.h"
#include "control/matrixswitcher.h"
#include "model/namefile/session.h"
#include "views/baseswitchview.h"

namespace {

// Views retired but not yet freed hold names too.
QList<BaseSwitchView*> AllViews(QObject* window)
{
    return window->findChildren<BaseSwitchView*>();
}

} // namespace

void MatrixSwitcher::EndByUser()
{
    // The box, if one is needed, opens once the menu's or the key's handler
    // has returned.
    NestedLoop::WhenIdle(this, [this] {
        if (askingToEnd)
            return;
        if (endAgreed || StoreNamesForEnd() || AskUntilNamesSaved()) {
            endAgreed = true;
            QCoreApplication::quit();
        }
    });
}

void MatrixSwitcher::closeEvent(QCloseEvent* event)
{
    // The application's quit closes every window: on a signal, or once the
    // user's end has its names.
    if (endAgreed || EndSignalArrived() || (!askingToEnd && StoreNamesForEnd())) {
        endAgreed = true;
        event->accept();
        return;
    }
    event->ignore();
    if (askingToEnd)
        return;
    NestedLoop::WhenIdle(this, [this] {
        if (!askingToEnd && AskUntilNamesSaved()) {
            endAgreed = true;
            close();
        }
    });
}

bool MatrixSwitcher::StoreNamesForEnd()
{
    // From here on no save says its names are saved later.
    BeginNameFileEnd();
    for (BaseSwitchView* view : AllViews(this))
        view->StoreNames();
    return !NamesWaiting(BaseSwitchView::NameFile());
}

bool MatrixSwitcher::AskUntilNamesSaved()
{
    const QString file = BaseSwitchView::NameFile();
    QString reason;
    askingToEnd = true;
    while (!EndSignalArrived() && NamesWaiting(file, &reason)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("The port names could not be saved to %1:\n%2.\n\n"
                                       "Retry once the file can be written, or end without saving: "
                                       "the names typed will be lost.")
                            .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), reason),
                        QMessageBox::NoButton, this);
        QPushButton* retry = box.addButton(QMessageBox::Retry);
        QPushButton* discard = box.addButton(QStringLiteral("&End Without Saving"), QMessageBox::DestructiveRole);
        box.setDefaultButton(retry);
        // Escape, and the application's quit on a signal, ask again rather
        // than lose the names.
        box.setEscapeButton(retry);
        InNestedLoop([&box] { return box.exec(); });
        if (EndSignalArrived())
            break;
        if (box.clickedButton() == discard) {
            DropPendingNames(file);
            for (BaseSwitchView* view : AllViews(this))
                view->ForgetNames();
            break;
        }
        RetryPendingNames(file);
    }
    askingToEnd = false;
    return !EndSignalArrived();
}
