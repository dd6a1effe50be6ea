// The widget base of the three switch views: the switch shown, the redraw
// protocol with the view window, the request signals every view emits, and
// what all views share (class-wide pictures and menu icons, line colours,
// the connect-to-all confirmation).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "model/ct.h"

class VirtualSwitch;

class CommonView : public QWidget {
    Q_OBJECT
public:
    CommonView(VirtualSwitch* vswitch, QWidget* parent, const char* name,
               Qt::WindowFlags flags = {});
    ~CommonView() override;

    // 0 without a switch.
    int numInputs() const;
    int numOutputs() const;
    VirtualSwitch* virtualSwitch() const { return m_switch; }

    // Numbers 1..32 cycle through eight colours, every other number is black.
    static QColor lineColor(int n);
    // Modal warning box over the view; true only for "&Yes". The box runs
    // its own event loop in which the view may be deleted: callers guard
    // `this` (QPointer) before they go on, and a view deleted meanwhile
    // answers false.
    bool confirmConnectToAll();

    // The class-wide images: made by the first view, freed with the last.
    static QPixmap* inputPixmap;
    static QPixmap* outputPixmap;
    static QPixmap* connectBothPixmap;
    static QPixmap* connectAudioPixmap;
    static QPixmap* connectKvmPixmap;
    static QPixmap* connectAllBothPixmap;
    static QPixmap* connectAllAudioPixmap;
    static QPixmap* connectAllKvmPixmap;
    static QIcon* connectBothIcon;
    static QIcon* connectAudioIcon;
    static QIcon* connectKvmIcon;
    static QIcon* connectAllBothIcon;
    static QIcon* connectAllAudioIcon;
    static QIcon* connectAllKvmIcon;

    // Use count of one class-wide image: 0..7 the pixmaps and 8..13 the icon
    // sets, in the order above.
    static int imageUseCount(int image);

public slots:
    // Records that a redraw is due and restarts the view's redraw timer.
    virtual void setRequireUpdate() = 0;
    // Redraws if, and only if, a redraw was recorded, and clears the record.
    virtual void considerUpdating() = 0;

signals:
    void doConnection(int output, int input, CT type);
    void doConnectionToAll(int input, CT type);
    void pleaseRenameInput(int input);
    void pleaseRenameOutput(int output);
    // Re-emitted from the volume control of a port menu (line and matrix
    // views); the table view never emits them.
    void viewVolumeChanged(int volume, int port, bool output);
    void viewMuteChanged(bool muted, int port, bool output);

protected:
    VirtualSwitch* m_switch;

private:
    static void acquireImages();
    static void releaseImages();
};
