// The main window's left pane: the switches the connected monitors reported
// and the remote monitors the program is connected to. The main window keeps
// the lists current through the public slots; the buttons and the lists'
// context menus become the signals below. Host "127.0.0.1" is the local
// monitor, whose switch rows read "Local" and which never has a connection
// row.
#pragma once

#include <QFrame>
#include <QString>

class ConnectionListView;
class QPushButton;
class SwitchListView;

class FloatWindow : public QFrame {
    Q_OBJECT
public:
    explicit FloatWindow(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags flags = {});

    virtual SwitchListView* SwitchList();

public slots:
    virtual void AddConnection(QString addr);
    virtual void RemoveConnection(QString addr);
    virtual void AddLocalSwitch(int cmpt, int swch);
    virtual void AddRemoteSwitch(QString addr, int cmpt, int swch);
    virtual void RemoveLocalSwitch(int cmpt, int swch);
    virtual void RemoveRemoteSwitch(QString addr, int cmpt, int swch);
    virtual void ClearLocalCOMPort(int cmpt);
    virtual void ClearRemoteCOMPort(QString addr, int cmpt);
    virtual void ClearRemoteHost(QString addr);
    virtual void ClearAllLocal();
    virtual void ClearAllRemote();
    virtual void ClearAll();
    virtual bool IsAlreadyInLocalList(int cmpt, int swch);
    virtual bool IsAlreadyInRemoteList(QString addr, int cmpt, int swch);
    virtual bool AlreadyInConnectionsList(QString addr);

signals:
    void OpenLocalMatrixView(int cmpt, int swch);
    void OpenLocalTableView(int cmpt, int swch);
    void OpenLocalLineView(int cmpt, int swch);
    void OpenRemoteMatrixView(QString addr, int cmpt, int swch);
    void OpenRemoteTableView(QString addr, int cmpt, int swch);
    void OpenRemoteLineView(QString addr, int cmpt, int swch);
    void OpenNewConnection();
    void CloseConnection(QString addr);
    void ListChanged();

protected:
    virtual void BuildUi();
    virtual void ConnectSignals();

protected slots:
    virtual void LineClicked();
    virtual void MatrixClicked();
    virtual void TableClicked();
    virtual void CloseClicked();
    virtual void DisableButtons();

private:
    // The three view buttons: the selected switch's view of that type
    // (views/viewtype.h), local or remote by its row.
    void OpenSelectedSwitch(int viewType);

    SwitchListView* switchList = nullptr;
    ConnectionListView* connectionList = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* lineButton = nullptr;
    QPushButton* matrixButton = nullptr;
    QPushButton* tableButton = nullptr;
};
