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

    ConnectionArea* firstArea() const { return m_firstArea; }
    ConnectionArea* secondArea() const { return m_secondArea; }
    QFrame* leftInputPanel() const { return m_leftInputPanel; }
    QFrame* rightInputPanel() const { return m_rightInputPanel; }
    QFrame* outputPanel() const { return m_outputPanel; }
    // How many times the lines were computed; the redraw tick coalesces.
    int redrawCount() const { return m_redrawCount; }

    // Row k holds port k+1; the rows belong to their panels.
    const QList<QWidget*>& outputRows() const { return m_outputRows; }
    const QList<QWidget*>& inputRows() const { return m_inputRows; }
    bool needsRedraw() const { return redrawDue(); }
    // The ports of the last right-clicked tiles and of the last drop.
    int clickedInput() const { return m_clickedInput; }
    int clickedOutput() const { return m_clickedOutput; }
    int droppedInput() const { return m_droppedInput; }
    int droppedOutput() const { return m_droppedOutput; }
    // 100, 80 or 66 by the desktop; the least width of each area.
    int scalePercent() const { return m_scalePercent; }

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
    static void resetRow(const QList<QWidget*>& rows, int number);

    QList<QWidget*> m_outputRows;
    QList<QWidget*> m_inputRows;
    int m_clickedInput = 0;
    int m_clickedOutput = 0;
    int m_scalePercent = 100;
    int m_droppedInput = 0;
    int m_droppedOutput = 0;
    ConnectionArea* m_firstArea = nullptr;
    ConnectionArea* m_secondArea = nullptr;
    QHBoxLayout* m_mainLayout = nullptr;
    QFrame* m_leftInputPanel = nullptr;
    QFrame* m_rightInputPanel = nullptr;
    QFrame* m_outputPanel = nullptr;
    // Input rows held by the left panel: inputs above them are drawn in the
    // second area.
    int m_leftInputRows = 0;
    int m_redrawCount = 0;
};
