// The content of one switch window: the toolbar above one view of a
// VirtualSwitch. Redraws the view on model changes, passes the view's
// requests on with the switch attached and runs the toolbar's and the
// renaming dialogs.
#pragma once

#include <QFrame>
#include <QString>

#include "model/ct.h"

class CommonView;
class ViewToolbar;
class VirtualSwitch;

class ViewWindow : public QFrame {
    Q_OBJECT
public:
    ViewWindow(int viewType, VirtualSwitch* vswitch, QWidget* parent = nullptr,
               const char* name = nullptr, Qt::WindowFlags flags = {});

    ViewToolbar* toolbar() const { return m_toolbar; }
    CommonView* view() const { return m_view; }
    int viewType() const { return m_viewType; }

    // A typed name as the rename dialog stores it: without '<' and '>',
    // which would break the port-name file, then cut to 12 characters.
    static QString CleanPortName(const QString& text);

public slots:
    void switchDisappeared();
    void updateView();
    void Vs_MadeConnection(int output, int input, CT type);
    void Vs_ChangedSize(int outputs, int inputs);
    void Vs_ChangedValidity(bool valid);
    void Vs_ChangedSwitchNumber(int switchNumber);
    void Vs_ChangedOutputPortName(int output);
    void Vs_ChangedInputPortName(int input);
    void saveToFile();
    void loadFromFile();
    void saveToSwitch();
    void loadFromSwitch();
    void revertToPoweron();
    void viewMakeConnectionToAll(int input, CT type);
    void viewMakeConnection(int output, int input, CT type);
    void handleRenameInput(int input);
    void handleRenameOutput(int output);

signals:
    void mySwitchDisappeared(VirtualSwitch* vswitch);
    void pleaseSaveNamesFile();
    void makeConnectionToAll(VirtualSwitch* vswitch, int input, CT type);
    void makeConnection(VirtualSwitch* vswitch, int output, int input, CT type);
    void saveToSwitch(VirtualSwitch* vswitch, int memory);
    void loadFromSwitch(VirtualSwitch* vswitch, int memory);
    void revertToPowerOnState(VirtualSwitch* vswitch);
    void vwVolumeChanged(int volume, int port, bool output);
    void vwMuteChanged(bool muted, int port, bool output);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCaption();
    void showNotImplemented(const QString& text);
    // The memory location chooser from `first` to 9; false when cancelled
    // or when the window went away meanwhile.
    bool chooseMemory(const char* name, const QString& caption, const QString& prompt, int first,
                      int& memory);
    void renamePort(bool output, int number);

    ViewToolbar* m_toolbar = nullptr;
    QFrame* m_viewFrame = nullptr;
    CommonView* m_view = nullptr;
    int m_viewType;
    bool m_closeAccepted = false;
    VirtualSwitch* m_switch;
};
