// The widget base of the three switch views: the switch shown, the redraw
// protocol with the view window, the request signals every view emits, and
// what all views share (class-wide pictures and menu icons, line colours,
// the connect-to-all confirmation, the look, the desktop scale, guarded
// requests, menus and the redraw tick). Each view keeps only its layout,
// its painting and the contents of its menus.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "model/ct.h"

class QMenu;
class QTimer;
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

    // What every view looks like: its background and the family of its
    // fixed-pitch font.
    static QColor backgroundColor();
    static QString fontFamily();
    // The desktop's width: that of the screen the views open on, 0 without
    // a screen. The one reading of it for every view.
    static int desktopWidth();
    // The scale of a view on a desktop that wide: 0.8 at exactly 800
    // pixels, 0.66 at 640 or less, 1.0 at every other width and without a
    // screen.
    static double desktopScaleFor(int desktopWidth);
    // Port names are the user's text: in a menu an ampersand in one shows as
    // itself and never becomes a shortcut.
    static QString menuText(const QString& portName);
    // A class-wide icon, or an empty one.
    static QIcon iconOf(const QIcon* icon);

    // Requests leave as signals whose receivers may delete the view (the
    // monitor link closes, the switch goes). Each returns false when the
    // view is gone after it, and then nothing of the view may be touched.
    //
    // doConnection, then the view is marked for redraw. Nothing without a
    // switch or for an output below 1.
    bool requestConnection(int output, int input, CT type);
    // KVM first, audio after it while the view still stands.
    bool requestBothConnections(int output, int input);
    // After the confirmation box: doConnectionToAll for KVM and/or audio,
    // KVM first.
    bool requestConnectionToAll(int input, bool kvm, bool audio);

    // The redraw record of setRequireUpdate and considerUpdating.
    bool redrawDue() const { return m_redrawDue; }
    void setRedrawDue(bool due) { m_redrawDue = due; }
    // The repeating 50 ms tick that calls considerUpdating; none without a
    // switch.
    QTimer* redrawTimer() const { return m_redrawTimer; }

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
    // Makes the redraw tick, child of the view, with that object name.
    void startRedrawTimer(const QString& name);
    // For setRequireUpdate: records the redraw and pushes the tick back, so
    // a burst of changes redraws once. Nothing before the tick exists.
    void markRedrawDue();
    // For considerUpdating: true, and the record cleared, when a redraw is
    // due.
    bool takeRedrawDue();

    // A popup menu of the view, with that object name when one is given.
    QMenu* newMenu(const char* name = nullptr);
    // Runs the menu at the position and frees it, then does the chosen
    // item's work (items are added with AddMenuItem, common/childmenu.h).
    // False when the view is gone or released by then, else the view
    // repaints and true.
    bool runMenu(QMenu* menu, const QPoint& globalPos);
    // Adds "Adjust Volume Settings" with a volume control for that port,
    // set up to the port's values before it reports anything; its reports
    // leave as viewVolumeChanged and viewMuteChanged. Nothing for a port
    // the switch does not have.
    void addVolumeMenu(QMenu* menu, int port, bool output, const char* name = nullptr);

    VirtualSwitch* m_switch;

private:
    static void acquireImages();
    static void releaseImages();

    QTimer* m_redrawTimer = nullptr;
    bool m_redrawDue = true;
};
