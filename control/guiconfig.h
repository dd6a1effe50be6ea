// The control program's configuration dialog: the operating mode and the
// views opened for every newly listed switch. It only shows and returns the
// values; the caller reads and stores the options.
#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The form as designed (forms/iguiconfig.ui); no behaviour of its own. The
// members point at the form's widgets and layouts, which the dialog owns.
class IGuiConfig : public QDialog {
    Q_OBJECT
public:
    explicit IGuiConfig(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags flags = {});

    QVBoxLayout* IGuiConfigLayout = nullptr;
    QHBoxLayout* Layout22 = nullptr;
    QGroupBox* ButtonGroup4 = nullptr;
    QRadioButton* lnr = nullptr;
    QRadioButton* ro = nullptr;
    QGroupBox* ButtonGroup6 = nullptr;
    QCheckBox* line = nullptr;
    QCheckBox* matrix = nullptr;
    QCheckBox* table = nullptr;
    QHBoxLayout* Layout1 = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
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
