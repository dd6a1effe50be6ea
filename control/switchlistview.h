// The sidebar's list of switches: one row per switch a monitor reported,
// with the columns "Host", "Comport" and "Switch". A row's texts are the
// only record of its switch; the helpers below write and read them.
#pragma once

#include "control/pellorlistview.h"

class QContextMenuEvent;
class QTreeWidgetItem;

// Column texts of a switch row.
QString SwitchRowComportText(int cmpt);   // "COM%1"
QString SwitchRowSwitchText(int swch);    // width 2, right-aligned
// Reading a row back; a text that is not a number reads as 0.
QString SwitchRowHost(const QTreeWidgetItem* row);
int SwitchRowComport(const QTreeWidgetItem* row);
int SwitchRowSwitch(const QTreeWidgetItem* row);

class SwitchListView : public PellorListView {
    Q_OBJECT
public:
    explicit SwitchListView(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = {});

    // The selected row, or null.
    QTreeWidgetItem* SelectedRow() const;

signals:
    void OpenRemoteMatrixView(QString addr, int cmpt, int swch);
    void OpenRemoteTableView(QString addr, int cmpt, int swch);
    void OpenRemoteLineView(QString addr, int cmpt, int swch);

protected slots:
    virtual void slotConfigWebServer();
    virtual void slotOpenLineView();
    virtual void slotOpenMatrixView();
    virtual void slotOpenTableView();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The menu's three open items: the selected switch's view of that type
    // (views/viewtype.h).
    void OpenSelectedSwitch(int viewType);
};
