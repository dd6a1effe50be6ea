// Opening, tracking and closing the switch views; the configuration dialog.

#include "control/matrixswitcher.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/nestedloop.h"
#include "control/closekeys.h"
#include "control/guiconfig.h"
#include "control/floatwindow.h"
#include "model/settingshandler.h"
#include "views/baseswitchview.h"
#include "views/viewtype.h"

void MatrixSwitcher::slot_OpenLocalMatrixView(int comport, int switchNumber)
{
    slot_OpenRemoteMatrixView(QString::fromLatin1(kLocalHost), comport, switchNumber);
}

void MatrixSwitcher::slot_OpenLocalTableView(int comport, int switchNumber)
{
    slot_OpenRemoteTableView(QString::fromLatin1(kLocalHost), comport, switchNumber);
}

void MatrixSwitcher::slot_OpenLocalLineView(int comport, int switchNumber)
{
    slot_OpenRemoteLineView(QString::fromLatin1(kLocalHost), comport, switchNumber);
}

void MatrixSwitcher::slot_OpenRemoteMatrixView(QString host, int comport, int switchNumber)
{
    OpenView(MatrixViewType, host, comport, switchNumber);
}

void MatrixSwitcher::slot_OpenRemoteTableView(QString host, int comport, int switchNumber)
{
    OpenView(TableViewType, host, comport, switchNumber);
}

void MatrixSwitcher::slot_OpenRemoteLineView(QString host, int comport, int switchNumber)
{
    OpenView(LineViewType, host, comport, switchNumber);
}

bool MatrixSwitcher::IsViewOpen(int viewType, const QString& host, int comport,
                                int switchNumber) const
{
    for (const BaseSwitchView* view : openViews) {
        if (view->GetViewType() == viewType && view->GetHost() == host
            && view->GetComport() == comport && view->GetSwitchNumber() == switchNumber
            && view->IsRemote())
            return true;
    }
    return false;
}

bool MatrixSwitcher::IsMatrixViewOpen(const QString& host, int comport, int switchNumber) const
{
    return IsViewOpen(MatrixViewType, host, comport, switchNumber);
}

bool MatrixSwitcher::IsLineViewOpen(const QString& host, int comport, int switchNumber) const
{
    return IsViewOpen(LineViewType, host, comport, switchNumber);
}

bool MatrixSwitcher::IsTableViewOpen(const QString& host, int comport, int switchNumber) const
{
    return IsViewOpen(TableViewType, host, comport, switchNumber);
}

void MatrixSwitcher::OpenView(int viewType, const QString& host, int comport, int switchNumber)
{
    // One view of each kind per switch; the open one is left as it is.
    if (IsViewOpen(viewType, host, comport, switchNumber))
        return;

    auto* view = new BaseSwitchView(viewType, host, comport, switchNumber, nullptr, nullptr);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* frame = workspace->addSubWindow(view);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    AddCloseKeys(frame);
    // The view shows its frame once its first description arrived; until
    // then there is nothing to see.
    frame->hide();
    // A view deleted on its own (switch gone, link lost, all views closed)
    // takes its frame with it.
    connect(view, &QObject::destroyed, frame, &QObject::deleteLater);

    ConnectView(view);
    openViews.append(view);
    view->RecvRemoteSmMsg(FindSwitchInfo(host, comport, switchNumber), host);
}

void MatrixSwitcher::ConnectView(BaseSwitchView* view)
{
    connect(this, &MatrixSwitcher::RmtSmMsgRecvd, view, &BaseSwitchView::RecvRemoteSmMsg);
    connect(view, &BaseSwitchView::SendMsgToSm, this, &MatrixSwitcher::SendMsgToSm);
    connect(view, &QObject::destroyed, this, &MatrixSwitcher::slot_bsv_destroyed);
}

void MatrixSwitcher::slot_bsv_destroyed(QObject* view)
{
    // The object is past its own destructor here: compare addresses only.
    for (qsizetype i = 0; i < openViews.size(); ++i) {
        if (static_cast<QObject*>(openViews.at(i)) == view) {
            openViews.removeAt(i);
            return;
        }
    }
}

QList<BaseSwitchView*> MatrixSwitcher::TakeViews(const QString& host, int comport,
                                                 int switchNumber)
{
    QList<BaseSwitchView*> taken;
    for (qsizetype i = 0; i < openViews.size();) {
        BaseSwitchView* view = openViews.at(i);
        const bool match = view->GetHost() == host
                           && (comport == 0
                               || (view->GetComport() == comport
                                   && view->GetSwitchNumber() == switchNumber));
        if (match) {
            taken.append(view);
            openViews.removeAt(i);
        } else {
            ++i;
        }
    }
    return taken;
}

void MatrixSwitcher::DeleteViews(const QList<BaseSwitchView*>& views)
{
    // A view may be taken away from under its own code: a request that
    // finds its link failing, a menu, slider, dialog or event pump of its
    // own. Each is hidden at once and goes once the outermost nested loop
    // has returned (common/nestedloop.h), writing its port names as it goes.
    for (BaseSwitchView* view : views)
        view->Retire();
}

void MatrixSwitcher::CloseAllOpenViews()
{
    const QList<BaseSwitchView*> views = openViews;
    openViews.clear();
    DeleteViews(views);
}

void MatrixSwitcher::RunConfig()
{
    // The dialog is the window's child: nothing is read from it unless it
    // outlived its loop.
    QPointer<GuiConfig> dialog = new GuiConfig(this, nullptr, false, {});
    dialog->SetValues(settings->GetRemoteOnly(), settings->GetDefaultViewList());
    const bool accepted = InNestedLoop([&] { return dialog->exec(); }) == QDialog::Accepted;
    if (!dialog)
        return;
    if (accepted) {
        // The operating mode takes effect at the next start; the default
        // views are read whenever a switch is newly listed.
        settings->SetRemoteOnly(dialog->IsRemoteOnly());
        settings->SetDefaultViews(dialog->GetDefaultViews());
    }
    delete dialog.data();
}
