#include "control/connectionlistview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidgetItem>

#include "common/childmenu.h"

ConnectionListView::ConnectionListView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : PellorListView(parent, name, flags)
{
}

QTreeWidgetItem* ConnectionListView::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void ConnectionListView::contextMenuEvent(QContextMenuEvent* event)
{
    // On the heap as the list's child: a list deleted while the menu runs
    // takes the menu along, once.
    auto* menu = new QMenu(this);
    if (SelectedRow())
        AddMenuItem(menu, tr("&Close Connection"), [this] { slotCloseConnection(); });
    AddMenuItem(menu, tr("&Open New Connection..."), [this] { slotOpenNewConnection(); });
    event->accept();
    ExecChildMenu(menu, event->globalPos());
}

void ConnectionListView::slotOpenNewConnection()
{
    emit OpenNewConnection();
}

void ConnectionListView::slotCloseConnection()
{
    // Rows can change while the menu runs: read the selection now.
    if (QTreeWidgetItem* row = SelectedRow())
        emit CloseConnection(row->text(0));
}
