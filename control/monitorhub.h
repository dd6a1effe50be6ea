// The main window as the dialogs that talk to a monitor see it: every
// monitor message the window routes comes out of RmtSmMsgRecvd, and
// SendMsgToSm writes a request to the monitor of a host. Dialogs connect
// to both by member pointer, so a renamed or retyped end cannot build.
#pragma once

#include <QMainWindow>
#include <QString>

class MonitorHub : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

signals:
    // line, host ("127.0.0.1" for the local monitor)
    void RmtSmMsgRecvd(QString line, QString host);

public slots:
    // Drops the line when the host has no link.
    virtual void SendMsgToSm(QString line, QString host) = 0;
};
