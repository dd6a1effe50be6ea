// The client side of one viewed switch of one monitor: filters the monitor's
// lines down to its switch, applies its descriptions to the model, closes
// itself when the switch is gone, and turns every request of its view
// window into a monitor request line sent with its host.
#pragma once

#include <QFrame>
#include <QString>

#include "model/ct.h"
#include "model/namefile/record.h"

class SwitchState;
class VirtualSwitch;
class ViewWindow;

class BaseSwitchView : public QFrame {
    Q_OBJECT
public:
    BaseSwitchView(int viewType, const QString& host, int comport, int switchNumber,
                   QWidget* parent = nullptr, const char* name = nullptr,
                   Qt::WindowFlags flags = {});
    // A view of the local monitor without host; the system never makes one.
    BaseSwitchView(int viewType, int comport, int switchNumber, QWidget* parent = nullptr,
                   const char* name = nullptr, Qt::WindowFlags flags = {});
    ~BaseSwitchView() override;

    void SendWebServerRequest(const QString& settings);
    // Gone for the user (its switch or its host's link is gone): hidden at
    // once with its window, it sends nothing more and is freed, writing its
    // port names, once no nested loop runs (common/nestedloop.h).
    void Retire();

    // The port-name file of every view.
    static QString NameFile();
    // Stores the names changed since they were loaded or last stored, now,
    // as the view's deletion would. False when the save failed: the change
    // then waits in the run's name-file session (model/namefile/session.h),
    // not in the view.
    bool StoreNames();
    // The view goes without storing its names: the user ends without them.
    void ForgetNames();

    int GetComport() const { return m_comport; }
    int GetSwitchNumber() const { return m_switchNumber; }
    QString GetHost() const { return m_host; }
    int GetViewType() const { return m_viewType; }
    bool IsLocal() const { return m_local; }
    bool IsRemote() const { return !m_local; }

    VirtualSwitch* virtualSwitch() const { return m_switch; }
    ViewWindow* viewWindow() const { return m_viewWindow; }

public slots:
    virtual void RecvRemoteSmMsg(QString line, QString host);
    virtual void RecvLocalSmMsg(QString line);
    void makeConnectionToAll(VirtualSwitch* vswitch, int input, CT type);
    void makeConnection(VirtualSwitch* vswitch, int output, int input, CT type);
    void saveToSwitch(VirtualSwitch* vswitch, int memory);
    void loadFromSwitch(VirtualSwitch* vswitch, int memory);
    void revertToPowerOnState(VirtualSwitch* vswitch);
    void VolumeChanged(int volume, int port, bool output);
    void MuteChanged(bool muted, int port, bool output);

signals:
    void SendMsgToSm(QString line, QString host);

protected:
    virtual void Setup(const QString& description);
    virtual void UpdateSwitchInfo(const QString& description);
    virtual void CommandSucceeded(int comport, int switchNumber, int request);
    virtual void CommandFailed(int comport, int switchNumber, int request);
    virtual void LoadPortNames();

private:
    void Dispatch(const QString& line);
    // Model and window from one description, as the first one builds them.
    void Build(const SwitchState& state);
    void FitToWindow();
    void ApplyDescription(const QString& description);
    // A unit announced at another size: the model and window of the old
    // size go, their names stored, and new ones of the new size are built.
    // The old window's ports and tiles may be held by a menu, dialog or
    // drag of the view, so this waits until no nested loop runs, and then
    // takes the latest description.
    void RebuildWhenIdle();
    void Rebuild();
    void Send(const QString& line);
    // Closing and showing act on the workspace window around the view when
    // there is one.
    QWidget* frameWidget();
    bool namesStorable() const;

    bool m_local = false;
    int m_switchNumber;
    int m_comport;
    QString m_host;
    int m_viewType;
    QString m_lastDescription;
    VirtualSwitch* m_switch = nullptr;
    ViewWindow* m_viewWindow = nullptr;
    // The port names as loaded from the file; on deletion only the names
    // changed since then are written back.
    NameFileRecord m_loadedNames;
    bool m_namesLoaded = false;
    bool m_namesForgotten = false;
    // The latest description of another size than the model's, and whether
    // its rebuild is queued.
    QString m_pendingDescription;
    bool m_rebuildScheduled = false;
};
