/*
 * Keeps the pane's two lists: switch rows with host, comport and switch columns, and connection
 * rows with one host column. The public slots add, find and remove rows by comparing column texts.
 * Calls with the local monitor's address are passed to the local variants, whose rows show
 * kLocalHost instead. Adding a remote switch also adds its host's connection row. Every single-row
 * removal goes through DeleteRow, and each selection change re-runs DisableButtons, so the view
 * and Close buttons are on only while a row of their list is selected.
 */
#include "control/floatwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "common/localmonitor.h"
#include "control/connectionlistview.h"
#include "control/switchlistview.h"
#include "views/viewtype.h"

namespace {

// The local monitor's address and the host text its switch rows show.
const QLatin1String kLocalAddress(kLocalMonitorAddress);
const QLatin1String kLocalHost(kLocalHostText);

// The switch numbers 1 to kUnitCount that the clearing slots try one by one.
constexpr int kFirstSwitch = 1;
constexpr int kLastSwitch = kUnitCount;
constexpr int kViewButtonWidth = 40;

// A row leaves its list before it is deleted. The toolkit would make the
// next row current and selected; a removed selection stays empty instead,
// so the buttons that act on it turn off with it.
void DeleteRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    if (row->isSelected() || list->currentItem() == row) {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    // takeTopLevelItem only detaches the row; the delete frees it.
    delete list->takeTopLevelItem(list->indexOfTopLevelItem(row));
}

// Removes every row for which matches(row) holds.
template <typename Match>
void DeleteRows(QTreeWidget* list, Match matches)
{
    // From the end, so a deletion does not shift the rows still to be checked: with rows 0 to 2,
    // deleting row 2 leaves 0 and 1 where they were.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (matches(row))
            DeleteRow(list, row);
    }
}

QTreeWidgetItem* FindSwitchRow(QTreeWidget* list, const QString& host, int cmpt, int swch)
{
    const QString comport = SwitchRowComportText(cmpt);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // The comport is compared as its row text, and host and switch through the row helpers;
        // the first match wins.
        if (SwitchRowHost(row) == host && row->text(1) == comport && SwitchRowSwitch(row) == swch)
            return row;
    }
    return nullptr;
}

QSpacerItem* ExpandingSpacer()
{
    // Takes the free width, so the buttons before it stay at the left.
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace

FloatWindow::FloatWindow(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The order matters: the signals are connected to widgets that BuildUi makes, and
    // DisableButtons then turns off the buttons that need a selection, as none exists yet.
    BuildUi();
    ConnectSignals();
    DisableButtons();
}

SwitchListView* FloatWindow::SwitchList()
{
    return switchList;
}

void FloatWindow::AddConnection(QString addr)
{
    if (AlreadyInConnectionsList(addr))
        return;
    // The duplicate check above is exact and case-sensitive on the host column, the same as
    // RemoveConnection's search.
    connectionList->addTopLevelItem(new PellorListItem({addr}));
}

void FloatWindow::RemoveConnection(QString addr)
{
    // Only the first match is removed; AddConnection never adds a second.
    const QList<QTreeWidgetItem*> rows = connectionList->findItems(addr, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
    if (!rows.isEmpty())
        DeleteRow(connectionList, rows.first());
}

void FloatWindow::AddLocalSwitch(int cmpt, int swch)
{
    if (IsAlreadyInLocalList(cmpt, swch))
        return;
    switchList->addTopLevelItem(
        new PellorListItem({kLocalHost, SwitchRowComportText(cmpt), SwitchRowSwitchText(swch)}));
}

void FloatWindow::AddRemoteSwitch(QString addr, int cmpt, int swch)
{
    if (addr == kLocalAddress) {
        AddLocalSwitch(cmpt, swch);
        return;
    }
    if (IsAlreadyInRemoteList(addr, cmpt, swch))
        return;
    switchList->addTopLevelItem(
        new PellorListItem({addr, SwitchRowComportText(cmpt), SwitchRowSwitchText(swch)}));
    // Every remote host with a switch row gets a connection row; an existing one is kept.
    AddConnection(addr);
}

void FloatWindow::RemoveLocalSwitch(int cmpt, int swch)
{
    if (QTreeWidgetItem* row = FindSwitchRow(switchList, kLocalHost, cmpt, swch))
        DeleteRow(switchList, row);
}

void FloatWindow::RemoveRemoteSwitch(QString addr, int cmpt, int swch)
{
    if (addr == kLocalAddress) {
        RemoveLocalSwitch(cmpt, swch);
        return;
    }
    // The host's connection row stays, even when this was its last switch.
    if (QTreeWidgetItem* row = FindSwitchRow(switchList, addr, cmpt, swch))
        DeleteRow(switchList, row);
}

void FloatWindow::ClearLocalCOMPort(int cmpt)
{
    // Tries every possible switch number, each a search of the list; numbers without a row are
    // skipped.
    for (int n = kFirstSwitch; n <= kLastSwitch; ++n)
        RemoveLocalSwitch(cmpt, n);
}

void FloatWindow::ClearRemoteCOMPort(QString addr, int cmpt)
{
    if (addr == kLocalAddress) {
        ClearLocalCOMPort(cmpt);
        return;
    }
    for (int n = kFirstSwitch; n <= kLastSwitch; ++n)
        RemoveRemoteSwitch(addr, cmpt, n);
}

void FloatWindow::ClearRemoteHost(QString addr)
{
    if (addr == kLocalAddress) {
        // The local monitor has no connection row, so only its switch rows go.
        ClearAllLocal();
        return;
    }
    DeleteRows(switchList, [&addr](QTreeWidgetItem* row) { return SwitchRowHost(row) == addr; });
    RemoveConnection(addr);
}

void FloatWindow::ClearAllLocal()
{
    DeleteRows(switchList, [](QTreeWidgetItem* row) { return SwitchRowHost(row) == kLocalHost; });
}

void FloatWindow::ClearAllRemote()
{
    // Connection rows are kept; only the switch rows of every other host go.
    DeleteRows(switchList, [](QTreeWidgetItem* row) { return SwitchRowHost(row) != kLocalHost; });
}

void FloatWindow::ClearAll()
{
    // Empties the switch list in one step, not through DeleteRow; the connection list is
    // untouched.
    switchList->clear();
}

bool FloatWindow::IsAlreadyInLocalList(int cmpt, int swch)
{
    // Calls the remote check with the host text that local rows carry, not the address, which the
    // remote check would send back here.
    return IsAlreadyInRemoteList(kLocalHost, cmpt, swch);
}

bool FloatWindow::IsAlreadyInRemoteList(QString addr, int cmpt, int swch)
{
    if (addr == kLocalAddress)
        return IsAlreadyInLocalList(cmpt, swch);
    const QString comport = SwitchRowComportText(cmpt);
    const QString number = SwitchRowSwitchText(swch);
    for (int i = 0; i < switchList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = switchList->topLevelItem(i);
        // All three columns are compared as texts made the same way as when the row was added.
        if (row->text(0) == addr && row->text(1) == comport && row->text(2) == number)
            return true;
    }
    return false;
}

bool FloatWindow::AlreadyInConnectionsList(QString addr)
{
    return !connectionList->findItems(addr, Qt::MatchExactly | Qt::MatchCaseSensitive, 0).isEmpty();
}

void FloatWindow::BuildUi()
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto* viewButtons = new QWidget(this);
    auto* viewButtonsLayout = new QHBoxLayout(viewButtons);
    viewButtonsLayout->setContentsMargins(0, 0, 0, 0);
    viewButtonsLayout->setSpacing(3);
    lineButton = new QPushButton(tr("&Line"), viewButtons);
    matrixButton = new QPushButton(tr("&Matrix"), viewButtons);
    tableButton = new QPushButton(tr("&Table"), viewButtons);
    for (QPushButton* button : {lineButton, matrixButton, tableButton}) {
        // Fixed at 40 pixels, or wider where the font needs more room for
        // the whole text inside the button's frame.
        const int textWidth = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
        const int frame = 2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                               + button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        button->setFixedWidth(qMax(kViewButtonWidth, textWidth + frame));
        viewButtonsLayout->addWidget(button);
    }
    viewButtonsLayout->addItem(ExpandingSpacer());

    auto* linkButtons = new QWidget(this);
    auto* linkButtonsLayout = new QHBoxLayout(linkButtons);
    linkButtonsLayout->setContentsMargins(0, 0, 0, 0);
    linkButtonsLayout->setSpacing(3);
    openButton = new QPushButton(tr("&Open"), linkButtons);
    closeButton = new QPushButton(tr("&Close"), linkButtons);
    linkButtonsLayout->addWidget(openButton);
    linkButtonsLayout->addWidget(closeButton);
    linkButtonsLayout->addItem(ExpandingSpacer());

    switchList = new SwitchListView(this);
    switchList->setAllColumnsShowFocus(true);
    // The column order Host, Comport, Switch is what the row helpers and the searches read as
    // columns 0, 1 and 2.
    switchList->setHeaderLabels({tr("Host"), tr("Comport"), tr("Switch")});
    switchList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connectionList = new ConnectionListView(this);
    connectionList->setHeaderLabels({tr("Host")});

    auto* gap = new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* switchesLabel = new QLabel(tr("Switches:"), this);
    auto* connectionsLabel = new QLabel(tr("Connections:"), this);

    layout->addWidget(switchesLabel);
    layout->addWidget(switchList);
    layout->addWidget(viewButtons);
    layout->addItem(gap);
    layout->addWidget(connectionsLabel);
    layout->addWidget(connectionList);
    layout->addWidget(linkButtons);
    // Overrides the zero margins set at the start, so the outer edge gets 5 pixels.
    layout->setContentsMargins(5, 5, 5, 5);
}

void FloatWindow::ConnectSignals()
{
    // The Open button and the connection list's menu both end in OpenNewConnection.
    connect(openButton, &QPushButton::clicked, this, &FloatWindow::OpenNewConnection);
    connect(lineButton, &QPushButton::clicked, this, &FloatWindow::LineClicked);
    connect(matrixButton, &QPushButton::clicked, this, &FloatWindow::MatrixClicked);
    connect(tableButton, &QPushButton::clicked, this, &FloatWindow::TableClicked);
    connect(closeButton, &QPushButton::clicked, this, &FloatWindow::CloseClicked);
    connect(switchList, &QTreeWidget::itemSelectionChanged, this, &FloatWindow::DisableButtons);
    connect(connectionList, &QTreeWidget::itemSelectionChanged, this, &FloatWindow::DisableButtons);
    connect(connectionList, &ConnectionListView::OpenNewConnection, this, &FloatWindow::OpenNewConnection);
    // The switch list's menu requests pass on unchanged as the remote signals.
    connect(switchList, &SwitchListView::OpenRemoteLineView, this, &FloatWindow::OpenRemoteLineView);
    connect(switchList, &SwitchListView::OpenRemoteMatrixView, this, &FloatWindow::OpenRemoteMatrixView);
    connect(switchList, &SwitchListView::OpenRemoteTableView, this, &FloatWindow::OpenRemoteTableView);
    connect(connectionList, &ConnectionListView::CloseConnection, this, &FloatWindow::CloseConnection);
}

void FloatWindow::LineClicked()
{
    OpenSelectedSwitch(LineViewType);
}

void FloatWindow::MatrixClicked()
{
    OpenSelectedSwitch(MatrixViewType);
}

void FloatWindow::TableClicked()
{
    OpenSelectedSwitch(TableViewType);
}

void FloatWindow::OpenSelectedSwitch(int viewType)
{
    QTreeWidgetItem* row = switchList->SelectedRow();
    if (!row)
        return;
    struct Requests {
        void (FloatWindow::*local)(int, int);
        void (FloatWindow::*remote)(QString, int, int);
    };
    Requests requests;
    switch (viewType) {
    // Each view type picks its pair of signals; an unknown type emits nothing.
    case LineViewType: requests = {&FloatWindow::OpenLocalLineView, &FloatWindow::OpenRemoteLineView}; break;
    case MatrixViewType: requests = {&FloatWindow::OpenLocalMatrixView, &FloatWindow::OpenRemoteMatrixView}; break;
    case TableViewType: requests = {&FloatWindow::OpenLocalTableView, &FloatWindow::OpenRemoteTableView}; break;
    default: return;
    }
    const int cmpt = SwitchRowComport(row);
    const int swch = SwitchRowSwitch(row);
    // A local row emits the local signal without a host; any other row sends its host text as the
    // address.
    if (SwitchRowHost(row) == kLocalHost)
        emit (this->*requests.local)(cmpt, swch);
    else
        emit (this->*requests.remote)(SwitchRowHost(row), cmpt, swch);
}

void FloatWindow::CloseClicked()
{
    // Does nothing without a selected connection; the row's host text is the address sent.
    if (QTreeWidgetItem* row = connectionList->SelectedRow())
        emit CloseConnection(row->text(0));
}

void FloatWindow::DisableButtons()
{
    const bool switchSelected = switchList->SelectedRow() != nullptr;
    lineButton->setEnabled(switchSelected);
    matrixButton->setEnabled(switchSelected);
    tableButton->setEnabled(switchSelected);
    closeButton->setEnabled(connectionList->SelectedRow() != nullptr);
    // Open needs no selection, so it stays on.
    openButton->setEnabled(true);
}
