// The common base of the sidebar's two lists: a flat list of rows with
// column headers, sorted ascending on its first column from the start.
#pragma once

#include <QTreeWidget>

class PellorListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit PellorListView(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = {});
};
