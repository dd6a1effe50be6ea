// The matrix view of one switch: a grid with one row per output and one
// column per input, where a cell shows by its fill and picture whether that
// output is on that input for KVM, audio or both. The grid is drawn into a
// clean picture that paint events copy; the cells between the headers and
// the mouse pointer are outlined on top. Clicks on cells and headers turn
// into connection requests and port menus; the view never changes the model.
#pragma once

#include <QPoint>
#include <QPointer>

#include "views/commonview.h"

class MatrixLayout;
class QMenu;
class QMouseEvent;
class QPixmap;
class SettingsHandler;

class MatrixView : public CommonView {
    Q_OBJECT
public:
    MatrixView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
               Qt::WindowFlags flags = {});
    ~MatrixView() override;

    // One value for every matrix view of the process, read from the options
    // by each new view and written back by the toggles.
    static bool highlightMouse;
    static bool leftClickConnectsToAll;

    // Geometry of this view; none for a view without a switch.
    const MatrixLayout* matrixLayout() const { return layout; }

    // The targets under a point. The in/out argument is a hint tried first;
    // a miss sets it to 0.
    bool hitCell(const QPoint& p, int& r, int& c) const;
    bool hitInputNumber(const QPoint& p, int& c) const;
    bool hitInputPicture(const QPoint& p, int& c) const;
    bool hitOutputNumber(const QPoint& p, int& r) const;
    bool hitOutputPicture(const QPoint& p, int& r) const;
    bool hitOutputName(const QPoint& p, int& r) const;

public slots:
    void VolumeMuteControlForInput();
    void VolumeMuteControlForOutput();
    void recalculateAndRedraw();
    void popupConnectionMenu_connectOutputToSingleInputKvm();
    void popupConnectionMenu_connectOutputToSingleInputAudio();
    void popupConnectionMenu_connectOutputToSingleInputBoth();
    void popupConnectionMenu_connectInputToAllOutputsKvm();
    void popupConnectionMenu_connectInputToAllOutputsAudio();
    void popupConnectionMenu_connectInputToAllOutputsBoth();
    void popupInputMenu_connectInputToAllOutputsBoth();
    void popupInputMenu_connectInputToAllOutputsKvm();
    void popupInputMenu_connectInputToAllOutputsAudio();
    void connectInputToAllOutputsAudio(int input);
    void connectInputToAllOutputsKvm(int input);
    void connectInputToAllOutputsBoth(int input);
    void considerUpdating() override;
    void toggleHighlight();
    void toggleInputLeftClickMeansConnectToAll();
    void setRequireUpdate() override;
    void approveHighlighting();
    // From the output menu the argument is an input, from the input menu an
    // output.
    void popupConnectionViaOutputMenuKvm(int input);
    void popupConnectionViaInputMenuKvm(int output);
    void popupConnectionViaOutputMenuBoth(int input);
    void popupConnectionViaInputMenuBoth(int output);
    void popupConnectionViaOutputMenuAudio(int input);
    void popupConnectionViaInputMenuAudio(int output);
    void handleChangedInputPortName(int input);
    void handleChangedOutputPortName(int output);
    void popupConnectOutputToInputType(int type);
    void popupConnectOutputToInputAllType();

private slots:
    void highlightIcons();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCell(QPainter& painter, int r, int c);
    void highlightAt(const QPoint& p);
    void wipeHighlight();
    bool sameCell(const QPoint& p, const QPoint& q) const;
    int rowAt(const QPoint& p) const;
    int columnAt(const QPoint& p) const;
    void applyFixedSize();

    void rightClicked(QMouseEvent* event, const QPoint& pressed);
    void leftClicked(QMouseEvent* event, const QPoint& pressed);
    void popupCellHighlightMenu(QMouseEvent* event);
    void popupCellConnectMenu(QMouseEvent* event, int output, int input);
    void popupInputLeftClickMenu(QMouseEvent* event, int input);
    void popupInputMenu(QMouseEvent* event, int input);
    void popupOutputMenu(QMouseEvent* event, int output);

    // Menu parts shared by the port menus.
    void addHighlightItem(QMenu* menu);
    void addVolumeItems(QMenu* menu, int port, bool output);
    // Lets the view repaint and pending work run; false when the view went
    // away meanwhile.
    bool pumpEvents();

    QPixmap* cleanImage = nullptr;
    MatrixLayout* layout = nullptr;
    QPoint pressPosition;
    int pressButton = 0;
    int pendingOutput = 0;
    int pendingInput = 0;
    int menuOutput = 0;
    int menuInput = 0;
    bool highlightApproved = false;
    QPoint lastMousePosition;
    SettingsHandler* options = nullptr;

    // The highlight drawn over the clean picture: the point it was drawn for.
    bool highlightShown = false;
    QPoint highlightPoint;
};
