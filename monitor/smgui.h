// The monitor window's logic on top of its generated form: the Connections
// and Switches lists and the two signals of its buttons.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ismgui;
}

class SmGui : public QWidget {
    Q_OBJECT

public:
    explicit SmGui(QWidget* parent = nullptr, const char* name = nullptr,
                   Qt::WindowFlags flags = {});
    ~SmGui() override;

    // "COM%1 - Switch %2 - Size: %3x%4" for a unit's state text.
    static QString SwitchEntryText(const QString& stateText);

public slots:
    void Init();
    void AddSwitchToList(QString stateText);
    void AddConnectionToList(QString address);
    void RemoveSwitchFromList(QString stateText);
    void RemoveConnectionFromList(QString address);

signals:
    void CloseConnection();
    void QuitApplication();

protected:
    // The window size to use in place of wanted: wanted, grown where the
    // frame has grown beyond it to show its texts whole.
    QSize SizeShowingFrame(const QSize& wanted) const;

    // The widgets of the form (lists and buttons by their object names).
    std::unique_ptr<Ui::ismgui> form;
};
