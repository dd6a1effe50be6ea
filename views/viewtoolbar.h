// The button strip above a switch view.
#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;

// A frameless bar whose buttons are public members, so the owning window connects their clicked
// signals and hides buttons itself.
class ViewToolbar : public QFrame {
    Q_OBJECT
public:
    explicit ViewToolbar(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags flags = {});

    QPushButton* savePresetButton;
    QPushButton* loadPresetButton;
    QPushButton* revertButton;
    QPushButton* closeViewButton;
    QPushButton* versionStringButton;
    QHBoxLayout* myLayout;
};
