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
