// The common base of the sidebar's two lists: a flat list of rows with
// column headers, sorted ascending on its first column from the start.
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>

// A row of the lists. Rows that tie on the sorted column stand in the
// order of their other columns, left to right, so a host's switches read
// in port and switch order (" 3" before "10").
class PellorListItem : public QTreeWidgetItem {
public:
    explicit PellorListItem(const QStringList& texts);
    bool operator<(const QTreeWidgetItem& other) const override;
};

class PellorListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit PellorListView(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = {});
};
