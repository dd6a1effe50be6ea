// What the user must hear of the port-name file (a damaged file kept aside,
// a save that failed) also shows in a box over the main window, from the
// event loop. Not once the program is ending: that stays prompt, standard
// error has every such text, and the next start shows what the end left
// in its notes.
#include <QCoreApplication>
#include <QMessageBox>

#include "common/endonsignals.h"
#include "common/nestedloop.h"
#include "control/matrixswitcher.h"
#include "model/namefile/notes.h"
#include "model/namefile/session.h"
#include "views/baseswitchview.h"

void MatrixSwitcher::WatchNameFile()
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { ending = true; });
    SetNameFileNotice([this](const QString& text) { ShowNameFileNotice(text); });
}

void MatrixSwitcher::ShowNameFileNotice(const QString& text)
{
    if (ending || EndSignalArrived())
        return;
    NestedLoop::WhenIdle(this, [this, text] {
        if (ending || EndSignalArrived())
            return;
        InNestedLoop([this, &text] { return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok); });
    });
}

void MatrixSwitcher::ShowEndNotes()
{
    const QString notes = TakeNameFileNotes(BaseSwitchView::NameFile());
    if (!notes.isEmpty())
        ShowNameFileNotice(QStringLiteral("When the program last ended:\n\n") + notes);
}
