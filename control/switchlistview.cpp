#include "control/switchlistview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidgetItem>

#include "common/childmenu.h"
#include "common/localmonitor.h"
#include "common/nestedloop.h"
#include "control/monitorhub.h"
#include "control/wizard.h"
#include "views/viewtype.h"

namespace {

constexpr int kHostColumn = 0;
constexpr int kComportColumn = 1;
constexpr int kSwitchColumn = 2;

} // namespace

QString SwitchRowComportText(int cmpt)
{
    return QStringLiteral("COM%1").arg(cmpt);
}

QString SwitchRowSwitchText(int swch)
{
    return QStringLiteral("%1").arg(swch, 2);
}

QString SwitchRowHost(const QTreeWidgetItem* row)
{
    return row ? row->text(kHostColumn) : QString();
}

int SwitchRowComport(const QTreeWidgetItem* row)
{
    return row ? row->text(kComportColumn).mid(3).trimmed().toInt() : 0;
}

int SwitchRowSwitch(const QTreeWidgetItem* row)
{
    return row ? row->text(kSwitchColumn).trimmed().toInt() : 0;
}

SwitchListView::SwitchListView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : PellorListView(parent, name, flags)
{
}

QTreeWidgetItem* SwitchListView::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void SwitchListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a selected row the event goes on to the parent widgets.
    if (!SelectedRow()) {
        event->ignore();
        return;
    }
    // On the heap as the list's child: a list deleted while the menu runs
    // takes the menu along, once.
    auto* menu = new QMenu(this);
    AddMenuItem(menu, tr("Open &Line View"), [this] { slotOpenLineView(); });
    AddMenuItem(menu, tr("Open &Matrix View"), [this] { slotOpenMatrixView(); });
    AddMenuItem(menu, tr("Open &Table View"), [this] { slotOpenTableView(); });
    AddMenuItem(menu, tr("Config &WebServer"), [this] { slotConfigWebServer(); });
    event->accept();
    ExecChildMenu(menu, event->globalPos());
}

namespace {

// The host a request goes to: the row's text, or the local monitor's
// address for a "Local" row.
QString RequestHost(const QTreeWidgetItem* row)
{
    const QString host = SwitchRowHost(row);
    return host == QLatin1String(kLocalHostText) ? QString::fromLatin1(kLocalMonitorAddress) : host;
}

} // namespace

void SwitchListView::slotConfigWebServer()
{
    // Rows can change while a menu runs: read the selection now.
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    // The row's host text goes unchanged: the wizard itself reads "Local"
    // as the local monitor. Requests and answers pass through the window
    // that holds the sidebar.
    QPointer<Wizard> wizard = new Wizard(qobject_cast<MonitorHub*>(window()), SwitchRowHost(row),
                                         SwitchRowComport(row), SwitchRowSwitch(row), this, nullptr);
    InNestedLoop([&] { return wizard->exec(); });
    // The list (and the wizard with it) may be gone once the run ends.
    delete wizard.data();
}

void SwitchListView::slotOpenLineView()
{
    OpenSelectedSwitch(LineViewType);
}

void SwitchListView::slotOpenMatrixView()
{
    OpenSelectedSwitch(MatrixViewType);
}

void SwitchListView::slotOpenTableView()
{
    OpenSelectedSwitch(TableViewType);
}

void SwitchListView::OpenSelectedSwitch(int viewType)
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    void (SwitchListView::*request)(QString, int, int) = nullptr;
    switch (viewType) {
    case LineViewType: request = &SwitchListView::OpenRemoteLineView; break;
    case MatrixViewType: request = &SwitchListView::OpenRemoteMatrixView; break;
    case TableViewType: request = &SwitchListView::OpenRemoteTableView; break;
    default: return;
    }
    emit (this->*request)(RequestHost(row), SwitchRowComport(row), SwitchRowSwitch(row));
}
