// The Table view of one switch: one row per output, the output's number on
// the left and, to its right, the number of the input it is on, once per
// connection type the switch supports. Clicking a number offers the inputs
// in a menu; a choice leaves as a connection request, never as a change of
// the model.
#pragma once

#include <QList>
#include <QPoint>

#include "views/commonview.h"

class QFrame;
class ViewIcon;

class TableView : public CommonView {
    Q_OBJECT
public:
    TableView(VirtualSwitch* vswitch, QWidget* parent = nullptr, const char* name = nullptr,
              Qt::WindowFlags flags = {});
    ~TableView() override;

    // Read by the view's owner and its tests; the lists do not own the tiles
    // (they are children of the view's frames).
    const QList<ViewIcon*>& outputTiles() const { return outputCells; }
    const QList<ViewIcon*>& kvmTiles() const { return kvmCells; }
    const QList<ViewIcon*>& audioTiles() const { return audioCells; }

public slots:
    void setRequireUpdate() override;
    void considerUpdating() override;
    void recalculateAndRedraw();
    void outputLeftClicked(ViewIcon* tile, QPoint globalPos);
    void inputLeftClickedKvm(ViewIcon* tile, QPoint globalPos);
    void inputLeftClickedAudio(ViewIcon* tile, QPoint globalPos);
    void inputRightClickedKvm(ViewIcon* tile, QPoint globalPos);
    void inputRightClickedAudio(ViewIcon* tile, QPoint globalPos);
    void outputRightClicked(ViewIcon* tile, QPoint globalPos);
    void popupConnectInputToOutputAudio(int input);
    void popupConnectInputToOutputKvm(int input);
    void popupConnectOutputToInputKvm(int input);
    void popupConnectOutputToInputAudio(int input);
    void popupConnectOutputToInputBoth(int input);

private:
    enum class Side { Outputs, Inputs };

    QFrame* buildTable();
    QFrame* buildColumn(QWidget* parent, Side side, QFrame** header);
    QFrame* buildColumnHeader(QWidget* parent, Side side);
    QFrame* buildColumnBody(QWidget* parent, Side side);
    ViewIcon* makeCell(QWidget* parent, Side side, int number, CT type);
    void inputMenu(ViewIcon* tile, const QPoint& globalPos, CT type);
    void connectClickedInputRow(int input, CT type);

    QList<ViewIcon*> outputCells;
    QList<ViewIcon*> kvmCells;
    QList<ViewIcon*> audioCells;
    int clickedOutput = 0;
    ViewIcon* clickedInputTile = nullptr;
};
