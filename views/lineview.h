// The Line view of one switch.
#pragma once

#include "views/commonview.h"

class LineView : public CommonView {
    Q_OBJECT
public:
    LineView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
       Qt::WindowFlags flags = {});
    ~LineView() override;

public slots:
    void setRequireUpdate() override;
    void considerUpdating() override;
};
