// The Matrix view of one switch.
#pragma once

#include "views/commonview.h"

class MatrixView : public CommonView {
    Q_OBJECT
public:
    MatrixView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
       Qt::WindowFlags flags = {});
    ~MatrixView() override;

public slots:
    void setRequireUpdate() override;
    void considerUpdating() override;
};
