// The control program's configuration dialog: the operating mode and the
// views opened for every newly listed switch. It only shows and returns the
// values; the caller reads and stores the options.
#pragma once

#include <QDialog>
#include <QList>

#include "ui_iguiconfig.h"

// The form as designed; no behaviour of its own.
class IGuiConfig : public QDialog, public Ui::IGuiConfig {
    Q_OBJECT
public:
    explicit IGuiConfig(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags flags = {});
};

class GuiConfig : public IGuiConfig {
    Q_OBJECT
public:
    explicit GuiConfig(QWidget* parent = nullptr, const char* name = nullptr,
                       bool modal = false, Qt::WindowFlags flags = {});

    // viewTypes holds ViewType numbers: 1 matrix, 2 line, 3 table.
    void SetValues(bool remoteOnly, const QList<int>& viewTypes);
    bool IsRemoteOnly() const;
    // Matrix (1), line (2), table (3), each when checked, in this order.
    QList<int> GetDefaultViews() const;
};
