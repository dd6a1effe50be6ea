// The line view of one switch: input and output ports stand in columns of
// port rows, and every connection is a coloured line between an input row
// and an output row, solid for KVM and dashed for audio. Dropping a port
// tile on a tile of the other kind, or the tiles' context menus, turn into
// connection, rename, volume and mute requests.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>

#include "views/commonview.h"

class ConnectionArea;
class Port;
class QFrame;
class QHBoxLayout;
class QMenu;
class QTimer;
class ViewIcon;

class LineView : public CommonView {
    Q_OBJECT
public:
    LineView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
             Qt::WindowFlags flags = {});
    ~LineView() override;

    QFrame* createIconRow(QWidget* parent, Port* port, const QPixmap& picture, int code);
    QFrame* createInputPanel(QWidget* parent, const QString& title, int first, int last, int code);
    QFrame* createOutputPanel(QWidget* parent, const QString& title, int first, int last,
                              int code);

    // Emits doConnection and marks the view for redraw.
    void requestConnection(int output, int input, CT type);

    ConnectionArea* firstArea() const { return m_firstArea; }
    ConnectionArea* secondArea() const { return m_secondArea; }
    QFrame* leftInputPanel() const { return m_leftInputPanel; }
    QFrame* rightInputPanel() const { return m_rightInputPanel; }
    QFrame* outputPanel() const { return m_outputPanel; }
    // How many times the lines were computed; the redraw tick coalesces.
    int redrawCount() const { return m_redrawCount; }

    // Row k holds port k+1; the rows belong to their panels.
    QList<QWidget*> outputRows;
    QList<QWidget*> inputRows;
    bool needsRedraw = true;
    int clickedInput = 0;
    int clickedOutput = 0;
    int scalePercent = 100;
    int droppedInput = 0;
    int droppedOutput = 0;

public slots:
    void VolumeMuteControlForOutput();
    void VolumeMuteControlForInput();
    void setRequireUpdate() override;
    void considerUpdating() override;
    void slotDNDConnection(const char* dropped, const char* target);
    void inputRightClicked(ViewIcon* tile, QPoint globalPos);
    void popupConnectInputToOutputKvm(int output);
    void popupConnectInputToOutputAudio(int output);
    void popupConnectInputToOutputAll(int output);
    void outputRightClicked(ViewIcon* tile, QPoint globalPos);
    void popupConnectOutputToInputKvm(int input);
    void popupConnectOutputToInputAudio(int input);
    void popupConnectOutputToInputAll(int input);
    void handleChangedInputPortName(int input);
    void handleChangedOutputPortName(int output);
    void recalculateAndRedraw();
    void popupInputMenu_connectInputToOutputBoth();
    void popupInputMenu_connectInputToOutputKvm();
    void popupInputMenu_connectInputToOutputAudio();
    void connectInputToAllOutputsKvm(int input);
    void connectInputToAllOutputsAudio(int input);
    void connectInputToAllOutputsAll(int input);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void portsRebuilt();

private:
    QFrame* createPanel(QWidget* parent, const QString& title, int first, int last, int code,
                        bool inputs);
    void openDropPopup(int output, int input, QPoint globalPos);
    void addVolumeEntry(QMenu* menu, Port* port, bool output);
    void runMenu(QMenu* menu, QPoint globalPos);
    static void resetRow(const QList<QWidget*>& rows, int number);

    ConnectionArea* m_firstArea = nullptr;
    ConnectionArea* m_secondArea = nullptr;
    QTimer* m_timer = nullptr;
    QHBoxLayout* m_mainLayout = nullptr;
    QFrame* m_leftInputPanel = nullptr;
    QFrame* m_rightInputPanel = nullptr;
    QFrame* m_outputPanel = nullptr;
    // Input rows held by the left panel: inputs above them are drawn in the
    // second area.
    int m_leftInputRows = 0;
    int m_redrawCount = 0;
};
