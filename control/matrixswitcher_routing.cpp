// The monitors' lines: reading them off the links, routing them to the
// sidebar, the views and the warnings; the latest description of each
// switch; the views' requests back to their monitor.

#include "control/matrixswitcher.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "common/localmonitor.h"
#include "control/floatwindow.h"
#include "control/monitorlink.h"
#include "model/debugtrace.h"
#include "model/msgkinds.h"
#include "model/msgparsers.h"
#include "model/settingshandler.h"
#include "views/baseswitchview.h"

namespace {

constexpr int kMinComport = 1;
constexpr int kMaxComport = kComPortCount;
constexpr int kMinSwitch = 1;
constexpr int kMaxSwitch = kUnitCount;

bool IsSwitchAddress(int comport, int switchNumber)
{
    return comport >= kMinComport && comport <= kMaxComport && switchNumber >= kMinSwitch
           && switchNumber <= kMaxSwitch;
}

QString WarningKey(const QString& host, int comport, int switchNumber)
{
    return QStringLiteral("%1 %2 %3").arg(host).arg(comport).arg(switchNumber);
}

} // namespace

void MatrixSwitcher::slot_readyRead()
{
    MonitorLink* link = SendingLink();
    if (!link)
        return;
    // Every complete line is read first, then each is handled in order;
    // lines are labelled with the address the link was opened with.
    const QString host = link->Host();
    const QStringList lines = link->TakeLines();
    for (const QString& line : lines)
        ProcessRemoteMessage(host, line);
}

void MatrixSwitcher::ProcessLocalMessage(const QString& line)
{
    ProcessRemoteMessage(QString::fromLatin1(kLocalHost), line);
}

void MatrixSwitcher::ProcessRemoteMessage(const QString& host, const QString& line)
{
    // The line counts only when its c field can be read; a missing number
    // or s reads as 0.
    bool ok = false;
    const int number = MsgNumber(line, &ok);
    const int switchNumber = MsgSwitchNumber(line, &ok);
    const int comport = MsgComport(line, &ok);
    if (!ok)
        return;

    switch (number) {
    case SwitchInfoMsg:
        if (!IsSwitchAddress(comport, switchNumber))
            return;
        // Every description replaces the cached one: a view opened later
        // starts from the switch as it is now, not as it was first seen.
        StoreSwitchInfo(host, comport, switchNumber, line);
        if (!sidebar->IsAlreadyInRemoteList(host, comport, switchNumber)) {
            sidebar->AddRemoteSwitch(host, comport, switchNumber);
            if (settings->IsDefaultView(1))
                slot_OpenRemoteMatrixView(host, comport, switchNumber);
            if (settings->IsDefaultView(2))
                slot_OpenRemoteLineView(host, comport, switchNumber);
            if (settings->IsDefaultView(3))
                slot_OpenRemoteTableView(host, comport, switchNumber);
        }
        emit RmtSmMsgRecvd(line, host);
        break;
    case SwitchRemovedMsg:
        if (!IsSwitchAddress(comport, switchNumber))
            return;
        sidebar->RemoveRemoteSwitch(host, comport, switchNumber);
        // The views of the switch close themselves on the line.
        TakeViews(host, comport, switchNumber);
        emit RmtSmMsgRecvd(line, host);
        ShowCommunicationWarning(host, comport, switchNumber);
        break;
    case CommandSucceededMsg:
    case CommandFailedMsg:
    case WebInfoMsg:
        emit RmtSmMsgRecvd(line, host);
        break;
    default:
        qCDebug(debugTrace, "bad command received from SM");
        break;
    }
}

void MatrixSwitcher::ShowCommunicationWarning(const QString& host, int comport, int switchNumber)
{
    // One window per switch: a unit that keeps dropping out must not pile
    // windows up on an unattended station.
    const QString key = WarningKey(host, comport, switchNumber);
    if (QDialog* open = warnings.value(key)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }

    auto* dialog = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint
                                         | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("warning"));
    dialog->setModal(false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QString text;
    if (host == QLatin1String(kLocalHost))
        text = QStringLiteral("Communication with Switch %1 on COM%2 has been delayed or lost.  "
                              "Verify connections and then press 'Discover' to attempt to "
                              "reestablish communication.")
                   .arg(switchNumber)
                   .arg(comport);
    else
        text = QStringLiteral("Communication with Switch %1, COM%2 on %3 has been delayed or "
                              "lost.  Verify connections and then press 'Discover' to attempt "
                              "to reestablish communication.")
                   .arg(switchNumber)
                   .arg(comport)
                   .arg(host);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, dialog);
    label->setMargin(4);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(5, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(QStringLiteral("&Ok"), dialog);
    row->addWidget(ok);
    row->addItem(new QSpacerItem(5, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // accept() only hides; the window is freed once it is done with.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);

    dialog->setWindowTitle(QStringLiteral("QNL Trevant"));
    dialog->setFixedWidth(408);
    // The wrapped text decides the height at that width.
    dialog->setFixedHeight(qMax(dialog->minimumSizeHint().height(),
                                layout->totalHeightForWidth(408)));
    for (auto it = warnings.begin(); it != warnings.end();)
        it = it.value() ? std::next(it) : warnings.erase(it);
    warnings.insert(key, dialog);
    dialog->show();
}

QList<QDialog*> MatrixSwitcher::Warnings() const
{
    QList<QDialog*> open;
    for (const QPointer<QDialog>& dialog : warnings) {
        if (dialog && dialog->isVisible())
            open.append(dialog.data());
    }
    return open;
}

void MatrixSwitcher::SendMsgToSm(QString line, QString host)
{
    MonitorLink* link = nullptr;
    if (host == QLatin1String(kLocalHost)) {
        link = localLink;
    } else {
        const int index = RemoteLinkIndex(host);
        if (index >= 0)
            link = remoteLinks.at(index);
    }
    // A request for a host without a live link is dropped.
    if (link)
        link->Send(line.toLatin1());
}

QString MatrixSwitcher::FindSwitchInfo(const QString& host, int comport, int switchNumber) const
{
    for (const CachedSwitchInfo& info : switchInfoCache) {
        if (info.host == host && info.comport == comport && info.switchNumber == switchNumber)
            return info.line;
    }
    return QString();
}

void MatrixSwitcher::StoreSwitchInfo(const QString& host, int comport, int switchNumber,
                                     const QString& line)
{
    for (CachedSwitchInfo& info : switchInfoCache) {
        if (info.host == host && info.comport == comport && info.switchNumber == switchNumber) {
            info.line = line;
            return;
        }
    }
    switchInfoCache.append(CachedSwitchInfo{host, comport, switchNumber, line});
}
