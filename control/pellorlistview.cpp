#include "control/pellorlistview.h"

#include <QHeaderView>

PellorListView::PellorListView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QTreeWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    // Flat rows, never a tree.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Ascending by the first column until the user clicks another header:
    // switch texts carry a leading blank, so " 3" stands before "10".
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    header()->setSectionsMovable(false);
}

PellorListItem::PellorListItem(const QStringList& texts)
    : QTreeWidgetItem(texts)
{
}

bool PellorListItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* list = treeWidget();
    const int sorted = list ? list->sortColumn() : 0;
    const int first = QString::compare(text(sorted), other.text(sorted));
    if (first != 0)
        return first < 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (c == sorted)
            continue;
        const int order = QString::compare(text(c), other.text(c));
        if (order != 0)
            return order < 0;
    }
    return false;
}
