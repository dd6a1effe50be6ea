#pragma once

#include <QList>
#include <QObject>
#include <QSettings>

// Typed access to the persistent options of both roles. The store is an INI
// file of organization "Quenlor", application "Pellor2K" in the user's
// configuration folder (XDG_CONFIG_HOME); keys stand under "defaults/", the
// monitor's under "defaults/sm/". Nothing is cached: every getter reads the
// store, so several handlers in one process see each other's writes at once.
//
// Until Init (with a path) every slot does nothing and every getter answers
// a fixed value. A key that is missing, or whose value does not read as the
// option's type, answers the option's default.
class SettingsHandler : public QObject {
    Q_OBJECT
public:
    // The platform store the owner asks for; this store is the same INI file
    // whichever it names.
    enum System { Unix = 0, Windows, Mac };
    Q_ENUM(System)

    explicit SettingsHandler(QObject *parent = nullptr, const char *name = nullptr);
    ~SettingsHandler() override;

    int GetSmMaxComport() const;
    int GetSmFullScanFrequency() const;   // minutes
    int GetSmKnownScanFrequency() const;  // seconds
    int GetSmRunTimes() const;
    bool HasSmRunBefore() const;
    int GetGuiRunTimes() const;
    bool HasGuiRunBefore() const;
    bool GetRemoteOnly() const;
    bool IsDefaultView(int viewType) const;  // 1 matrix, 2 line, 3 table
    QList<int> GetDefaultViewList() const;   // ascending
    bool GetMatrixViewHighlightMouse() const;
    bool GetMatrixViewLeftClickConnectToAll() const;
    int GetXCoordinate() const;
    int GetYCoordinate() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetSmXCoordinate() const;
    int GetSmYCoordinate() const;
    int GetSmWidth() const;
    int GetSmHeight() const;
    bool GetSplashScreenOption() const;
    bool GetShowTooltips() const;
    bool GetSearchForLocalSwitchesAtStartup() const;
    bool GetGuiServerOnStartupOption() const;
    int GetGuiServerPort() const;
    bool GetLocalControlEnabled() const;
    bool GetClientControlEnabled() const;
    bool GetDoLog() const;
    bool IsBadComport(int port) const;
    bool IsDontAskForComport(int port) const;

public slots:
    void Init();
    void Init(SettingsHandler::System system);
    void Init(SettingsHandler::System system, const char *path);
    void SetSmMaxComport(int port);
    void SetSmFullScanFrequency(int minutes);
    void SetSmKnownScanFrequency(int seconds);
    void EnableGuiServerOnStartupOption();
    void DisableGuiServerOnStartupOption();
    void ToggleGuiServerOnStartupOption();
    void SetGuiServerOnStartupOption(bool on);
    void SetGuiServerPort(int port);
    void UseDefaultGuiServerPort();
    void SaveXYCoordinates(int x, int y);
    void SaveWidthHeight(int width, int height);
    void SmSaveXYCoordinates(int x, int y);
    void SmSaveWidthHeight(int width, int height);
    void EnableSplashScreenOption();
    void DisableSplashScreenOption();
    void ToggleSplashScreenOption();
    void SetSplashScreenOption(bool on);
    void EnableTooltips();
    void DisableTooltips();
    void SetShowTooltips(bool on);
    void ToggleTooltips();
    void AddDefaultView(int viewType);
    void RemoveDefaultView(int viewType);
    void SetDefaultViews(QList<int> viewTypes);
    void SetSearchForLocalSwitchesAtStartup(bool on);
    void EnableSearchForLocalSwitchesAtStartup();
    void DisableSearchForLocalSwitchesAtStartup();
    void ToggleSearchForLocalSwitchesAtStartup();
    void IncrementGuiRunTimes();
    void DecrementGuiRunTimes();
    void IncrementGuiRunTimes(int n);
    void DecrementGuiRunTimes(int n);
    void SetGuiRunTimes(int n);
    void ResetGuiRunTimes();
    void IncrementSmRunTimes();
    void DecrementSmRunTimes();
    void IncrementSmRunTimes(int n);
    void DecrementSmRunTimes(int n);
    void SetSmRunTimes(int n);
    void ResetSmRunTimes();
    void SetLocalControlEnabled(bool on);
    void EnableLocalControlEnabled();
    void DisableLocalControlEnabled();
    void ToggleLocalControlEnabled();
    void SetClientControlEnabled(bool on);
    void EnableClientControlEnabled();
    void DisableClientControlEnabled();
    void ToggleClientControlEnabled();
    void SetDoLog(bool on);
    void EnableDoLog();
    void DisableDoLog();
    void ToggleDoLog();
    void SetBadComport(int port);
    void SetNotABadComport(int port);
    void ClearAllBadComports();
    void SetDontAskForComport(int port);
    void SetAskForComport(int port);
    void SetAskForAllComports();
    void SetMatrixViewHighlightMouse(bool on);
    void ToggleMatrixViewHighlightMouse();
    void EnableMatrixViewHighlightMouse();
    void DisableMatrixViewHighlightMouse();
    void SetMatrixViewLeftClickConnectToAll(bool on);
    void ToggleMatrixViewLeftClickConnectToAll();
    void EnableMatrixViewLeftClickConnectToAll();
    void DisableMatrixViewLeftClickConnectToAll();
    void SetRemoteOnly(bool on);
    void RemoveAllVariablesFromSettings();

public:
    struct IntOption;
    struct BoolOption;

private:
    int Read(const IntOption &option) const;
    bool Read(const BoolOption &option) const;
    void Write(const IntOption &option, qint64 value);  // clamped to int
    void Write(const BoolOption &option, bool value);
    void Toggle(const BoolOption &option);
    void WriteView(int viewType, bool on);
    void WriteComport(const char *family, int port, bool on);
    bool ReadComport(const char *family, int port) const;
    void Increment(const IntOption &counter);
    void Increment(const IntOption &counter, int n);
    void Decrement(const IntOption &counter);
    void Decrement(const IntOption &counter, int n);

    QSettings store;
    bool initialised = false;
};
