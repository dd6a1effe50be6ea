// The Table view of one switch.
#pragma once

#include "views/commonview.h"

class TableView : public CommonView {
    Q_OBJECT
public:
    TableView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
       Qt::WindowFlags flags = {});
    ~TableView() override;

public slots:
    void setRequireUpdate() override;
    void considerUpdating() override;
};
