// The sidebar's list of remote monitors the program is connected to: one
// "Host" column with the monitor's address.
#pragma once

#include "control/pellorlistview.h"

class QContextMenuEvent;
class QTreeWidgetItem;

class ConnectionListView : public PellorListView {
    Q_OBJECT
public:
    explicit ConnectionListView(QWidget* parent = nullptr, const char* name = nullptr,
                                Qt::WindowFlags flags = {});

    // The selected row, or null.
    QTreeWidgetItem* SelectedRow() const;

signals:
    void OpenNewConnection();
    void CloseConnection(QString addr);

protected slots:
    virtual void slotOpenNewConnection();
    virtual void slotCloseConnection();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
