/*
 * Keeps the program's options in a per-user INI store, each option a constant that pairs a key
 * with a default and with the value its getter answers before Init. Every getter goes through
 * Read, which returns that before-Init value until an Init with a path has run, and afterwards the
 * stored value when it reads strictly as the option's type, or the default when the key is missing
 * or holds anything else. Every setter goes through Write, which does nothing before Init and
 * bounds ints to the int range. Toggles, run counters and the per-port COM flags are built on
 * these two, so they share the same gate and the same defaults.
 */
#include "model/settingshandler.h"

#include <QString>

#include <algorithm>
#include <limits>

// An option's key, its default when the key is missing or unreadable, and
// what the getter answers before Init.
struct SettingsHandler::IntOption {
    const char *key;
    int defaultValue;
    int beforeInit;
};

// Plays the same three roles as IntOption for a switch; the bool default serves a missing key and
// any text StrictBool rejects.
struct SettingsHandler::BoolOption {
    const char *key;
    bool defaultValue;
    bool beforeInit;
};

namespace {

using IntOption = SettingsHandler::IntOption;
using BoolOption = SettingsHandler::BoolOption;

// No option here is range-checked: any int within int's range is stored and returned as it is.
const IntOption smMaxComport{"/defaults/sm/options/maxcmpt", 4, 4};
const IntOption smFullScan{"/defaults/sm/options/fullscan", 15, 15};
const IntOption smKnownScan{"/defaults/sm/options/knownscan", 30, 30};
// The run counters answer 1 before Init, so that nothing takes an
// uninitialised handler for a first start.
const IntOption smRunTimes{"/defaults/sm/startup/usagenum", 0, 1};
const IntOption guiRunTimes{"/defaults/startup/usagenum", 0, 1};
const BoolOption remoteOnly{"/defaults/options/remoteonly", false, false};
// DefaultViewOption indexes this by view type minus one, so types 1, 2 and 3 map to the three keys
// in this order; only the first defaults to on once initialised, and all three read as off before
// Init.
const BoolOption defaultViews[] = {
    {"/defaults/options/defviews/matrixview", true, false},
    {"/defaults/options/defviews/lineview", false, false},
    {"/defaults/options/defviews/tableview", false, false},
};
const BoolOption highlightMouse{"/defaults/options/defviews/matrixview/highlight", true, true};
const BoolOption leftClickToAll{"/defaults/options/defviews/matrixview/lcc2all", false, false};
const IntOption xCoordinate{"/defaults/geometry/xcoord", 0, 0};
const IntOption yCoordinate{"/defaults/geometry/ycoord", 0, 0};
const IntOption width{"/defaults/geometry/width", 630, 630};
const IntOption height{"/defaults/geometry/height", 470, 470};
const IntOption smXCoordinate{"/defaults/sm/geometry/xcoord", 0, 0};
const IntOption smYCoordinate{"/defaults/sm/geometry/ycoord", 0, 0};
const IntOption smWidth{"/defaults/sm/geometry/width", 570, 570};
const IntOption smHeight{"/defaults/sm/geometry/height", 350, 350};
const BoolOption splashScreen{"/defaults/startup/splashscreen", false, false};
const BoolOption tooltips{"/defaults/options/tooltips", true, true};
const BoolOption findLocalSwitches{"/defaults/startup/findlocalswitches", true, true};
const BoolOption launchServer{"/defaults/startup/launchserver", false, false};
const IntOption guiServerPort{"/defaults/options/portused", 80, 80};
const BoolOption localControl{"/defaults/control/local", true, true};
const BoolOption clientControl{"/defaults/control/client", true, true};
const BoolOption doLog{"/defaults/options/logging", false, false};

// Matches guiServerPort's default, so UseDefaultGuiServerPort writes the same value that a missing
// key reads as.
constexpr int defaultGuiServerPort = 80;

// Per-port keys exist for COM1..COM19 only.
constexpr int firstListedComport = 1;
constexpr int lastListedComport = 19;
// Each family names a separate group of per-port keys under the comports key, built by ComportKey.
const char badComports[] = "bad";
const char dontAskComports[] = "dontask";

// The run counters restart at 10 once they pass this.
constexpr int runTimesWrapAbove = 4500;
constexpr int runTimesWrapTo = 10;

bool IsListedComport(int port)
{
    return port >= firstListedComport && port <= lastListedComport;
}

// Types 1..3 select entries 0..2; any other value gives null, which makes WriteView ignore the
// write and IsDefaultView answer false.
const BoolOption *DefaultViewOption(int viewType)
{
    return viewType >= 1 && viewType <= 3 ? &defaultViews[viewType - 1] : nullptr;
}

// The port is padded to two digits: family "bad" and port 7 give
// "/defaults/options/comports/bad/com07", and port 19 gives "com19".
QString ComportKey(const char *family, int port)
{
    return QStringLiteral("/defaults/options/comports/%1/com%2")
        .arg(QLatin1String(family))
        .arg(port, 2, 10, QLatin1Char('0'));
}

// Only what the store holds as a bool, or the texts true, false, 1 and 0,
// reads as a bool (a QVariant would take any other text for true).
bool StrictBool(const QVariant &v, bool *ok)
{
    *ok = true;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The texts are compared exactly, so "TRUE" or "yes" fails and the caller falls back to the
    // option's default.
    const QString s = v.toString();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

// Only a whole decimal number within int reads as an int.
int StrictInt(const QVariant &v, bool *ok)
{
    *ok = false;
    // A stored bool is refused rather than turned into 0 or 1, so an int option holding one reads
    // as its default.
    if (v.typeId() == QMetaType::Bool)
        return 0;
    // Base 10 only; text such as "12abc", or a number beyond int such as "3000000000", leaves ok
    // false.
    return v.toString().toInt(ok, 10);
}

}  // namespace

// The store is set up here in INI format at user scope; a null name leaves the object name unset.
SettingsHandler::SettingsHandler(QObject *parent, const char *name)
    : QObject(parent),
      store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
            QStringLiteral("Pellor2K"))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

SettingsHandler::~SettingsHandler()
{
    initialised = false;
}

// --- reading and writing -------------------------------------------------

int SettingsHandler::Read(const IntOption &option) const
{
    // Until Init the store is never consulted: a getter returns beforeInit even when its key
    // exists.
    if (!initialised)
        return option.beforeInit;
    const QVariant v = store.value(QLatin1String(option.key));
    bool ok = false;
    // A missing key gives an invalid variant and keeps ok false, so it reads as the default just
    // as an unreadable one does: a width key holding "abc" answers 630.
    const int value = v.isValid() ? StrictInt(v, &ok) : 0;
    return ok ? value : option.defaultValue;
}

bool SettingsHandler::Read(const BoolOption &option) const
{
    if (!initialised)
        return option.beforeInit;
    const QVariant v = store.value(QLatin1String(option.key));
    bool ok = false;
    // Bools fall back the same way: a missing highlight key answers true, and so does one holding
    // "maybe".
    const bool value = v.isValid() ? StrictBool(v, &ok) : false;
    return ok ? value : option.defaultValue;
}

void SettingsHandler::Write(const IntOption &option, qint64 value)
{
    // Writes before Init are dropped without any report, so values set then are lost.
    if (!initialised)
        return;
    // The 64-bit value coming from the counters is bounded to int: 3000000000 is stored as
    // 2147483647.
    const qint64 bounded = std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
    store.setValue(QLatin1String(option.key), int(bounded));
}

void SettingsHandler::Write(const BoolOption &option, bool value)
{
    if (initialised)
        store.setValue(QLatin1String(option.key), value);
}

void SettingsHandler::Toggle(const BoolOption &option)
{
    // Reads through Read, so a missing key toggles its default: with no tooltips key, Toggle
    // writes false. Before Init the read gives beforeInit and the write is dropped.
    Write(option, !Read(option));
}

void SettingsHandler::WriteView(int viewType, bool on)
{
    if (const BoolOption *option = DefaultViewOption(viewType))
        Write(*option, on);
}

void SettingsHandler::WriteComport(const char *family, int port, bool on)
{
    // Ports outside 1..19 have no key and are ignored.
    if (!IsListedComport(port))
        return;
    // The key's bytes live in this QByteArray; the temporary option only points at them for the
    // length of the call.
    const QByteArray key = ComportKey(family, port).toLatin1();
    Write(BoolOption{key.constData(), false, false}, on);
}

bool SettingsHandler::ReadComport(const char *family, int port) const
{
    // An unlisted port always reads false, and a listed one without a key also reads false, the
    // default given here.
    if (!IsListedComport(port))
        return false;
    const QByteArray key = ComportKey(family, port).toLatin1();
    return Read(BoolOption{key.constData(), false, false});
}

// --- run counters ---------------------------------------------------------
// Sums are taken in 64 bits, so no count overflows on its way to the bounds.

void SettingsHandler::Increment(const IntOption &counter)
{
    const int count = Read(counter);
    // Wraps past the limit: 4500 becomes 4501, and 4501 becomes 10 rather than 4502.
    Write(counter, count > runTimesWrapAbove ? runTimesWrapTo : qint64(count) + 1);
}

void SettingsHandler::Increment(const IntOption &counter, int n)
{
    const qint64 sum = qint64(Read(counter)) + n;
    // The wrap tests the sum, not the old count: 4400 plus 200 gives 4600, so 10 is stored. A
    // negative n lowers the count, with no floor but int's minimum in Write.
    Write(counter, sum > runTimesWrapAbove ? runTimesWrapTo : sum);
}

void SettingsHandler::Decrement(const IntOption &counter)
{
    const int count = Read(counter);
    // Only a count of exactly 0 stays where it is; any other value, a negative one included, goes
    // down by one.
    Write(counter, count == 0 ? 0 : qint64(count) - 1);
}

void SettingsHandler::Decrement(const IntOption &counter, int n)
{
    const qint64 rest = qint64(Read(counter)) - n;
    // Floored at 0, so a count of 5 less 8 gives 0. A negative n raises the count, and no wrap
    // applies here.
    Write(counter, rest > 0 ? rest : 0);
}

// --- getters --------------------------------------------------------------

int SettingsHandler::GetSmMaxComport() const { return Read(smMaxComport); }
int SettingsHandler::GetSmFullScanFrequency() const { return Read(smFullScan); }
int SettingsHandler::GetSmKnownScanFrequency() const { return Read(smKnownScan); }
int SettingsHandler::GetSmRunTimes() const { return Read(smRunTimes); }
// True before Init, because the counter answers 1 then; after Init a missing key reads 0 and gives
// false.
bool SettingsHandler::HasSmRunBefore() const { return GetSmRunTimes() > 0; }
int SettingsHandler::GetGuiRunTimes() const { return Read(guiRunTimes); }
bool SettingsHandler::HasGuiRunBefore() const { return GetGuiRunTimes() > 0; }
bool SettingsHandler::GetRemoteOnly() const { return Read(remoteOnly); }

bool SettingsHandler::IsDefaultView(int viewType) const
{
    const BoolOption *option = DefaultViewOption(viewType);
    // Short-circuits on an unknown type, so no read happens for it.
    return option && Read(*option);
}

QList<int> SettingsHandler::GetDefaultViewList() const
{
    // Always in ascending type order, whatever order the views were added in; empty before Init.
    QList<int> types;
    for (int type = 1; type <= 3; ++type)
        if (IsDefaultView(type))
            types << type;
    return types;
}

bool SettingsHandler::GetMatrixViewHighlightMouse() const { return Read(highlightMouse); }
bool SettingsHandler::GetMatrixViewLeftClickConnectToAll() const { return Read(leftClickToAll); }
int SettingsHandler::GetXCoordinate() const { return Read(xCoordinate); }
int SettingsHandler::GetYCoordinate() const { return Read(yCoordinate); }
// GetWidth and GetHeight answer 630 and 470 both before Init and for a missing or unreadable key.
int SettingsHandler::GetWidth() const { return Read(width); }
int SettingsHandler::GetHeight() const { return Read(height); }
int SettingsHandler::GetSmXCoordinate() const { return Read(smXCoordinate); }
int SettingsHandler::GetSmYCoordinate() const { return Read(smYCoordinate); }
int SettingsHandler::GetSmWidth() const { return Read(smWidth); }
int SettingsHandler::GetSmHeight() const { return Read(smHeight); }
bool SettingsHandler::GetSplashScreenOption() const { return Read(splashScreen); }
bool SettingsHandler::GetShowTooltips() const { return Read(tooltips); }
bool SettingsHandler::GetSearchForLocalSwitchesAtStartup() const { return Read(findLocalSwitches); }
bool SettingsHandler::GetGuiServerOnStartupOption() const { return Read(launchServer); }
int SettingsHandler::GetGuiServerPort() const { return Read(guiServerPort); }
bool SettingsHandler::GetLocalControlEnabled() const { return Read(localControl); }
bool SettingsHandler::GetClientControlEnabled() const { return Read(clientControl); }
bool SettingsHandler::GetDoLog() const { return Read(doLog); }

bool SettingsHandler::IsBadComport(int port) const
{
    // Before Init a port without a key counts as bad, one with a key as good.
    if (!initialised)
        return !IsListedComport(port);
    // After Init an unlisted port reads as not bad, so port 20 counts as bad before Init and as
    // good after it.
    return ReadComport(badComports, port);
}

bool SettingsHandler::IsDontAskForComport(int port) const
{
    // Before Init every port answers false here, since ReadComport's option has false as its
    // beforeInit value.
    return ReadComport(dontAskComports, port);
}

// --- slots ----------------------------------------------------------------

void SettingsHandler::Init() { Init(Windows); }

void SettingsHandler::Init(SettingsHandler::System system)
{
    // Every plain Init passes a non-null path, so it always switches the handler on.
    Init(system, "/Quenlor/Pellor2K");
}

// A null path leaves the handler uninitialised; the System value is not used.
void SettingsHandler::Init(SettingsHandler::System, const char *path)
{
    // The store's place is fixed at construction; the path only has to be
    // given for the handler to start working.
    if (path)
        initialised = true;
}

void SettingsHandler::SetSmMaxComport(int port) { Write(smMaxComport, port); }
void SettingsHandler::SetSmFullScanFrequency(int minutes) { Write(smFullScan, minutes); }
void SettingsHandler::SetSmKnownScanFrequency(int seconds) { Write(smKnownScan, seconds); }
void SettingsHandler::EnableGuiServerOnStartupOption() { Write(launchServer, true); }
void SettingsHandler::DisableGuiServerOnStartupOption() { Write(launchServer, false); }
void SettingsHandler::ToggleGuiServerOnStartupOption() { Toggle(launchServer); }
void SettingsHandler::SetGuiServerOnStartupOption(bool on) { Write(launchServer, on); }
void SettingsHandler::SetGuiServerPort(int port) { Write(guiServerPort, port); }
void SettingsHandler::UseDefaultGuiServerPort() { Write(guiServerPort, defaultGuiServerPort); }

// Nothing is checked against the screen: any pair of ints is stored, negative ones included.
void SettingsHandler::SaveXYCoordinates(int x, int y)
{
    Write(xCoordinate, x);
    Write(yCoordinate, y);
}

void SettingsHandler::SaveWidthHeight(int w, int h)
{
    Write(width, w);
    Write(height, h);
}

void SettingsHandler::SmSaveXYCoordinates(int x, int y)
{
    Write(smXCoordinate, x);
    Write(smYCoordinate, y);
}

void SettingsHandler::SmSaveWidthHeight(int w, int h)
{
    Write(smWidth, w);
    Write(smHeight, h);
}

void SettingsHandler::EnableSplashScreenOption() { Write(splashScreen, true); }
void SettingsHandler::DisableSplashScreenOption() { Write(splashScreen, false); }
void SettingsHandler::ToggleSplashScreenOption() { Toggle(splashScreen); }
void SettingsHandler::SetSplashScreenOption(bool on) { Write(splashScreen, on); }
void SettingsHandler::EnableTooltips() { Write(tooltips, true); }
void SettingsHandler::DisableTooltips() { Write(tooltips, false); }
void SettingsHandler::SetShowTooltips(bool on) { Write(tooltips, on); }
void SettingsHandler::ToggleTooltips() { Toggle(tooltips); }
void SettingsHandler::AddDefaultView(int viewType) { WriteView(viewType, true); }
void SettingsHandler::RemoveDefaultView(int viewType) { WriteView(viewType, false); }

// Every type 1..3 is written, so a type missing from the list is switched off: an empty list turns
// all three off, and values outside 1..3 in the list are ignored.
void SettingsHandler::SetDefaultViews(QList<int> viewTypes)
{
    for (int type = 1; type <= 3; ++type)
        WriteView(type, viewTypes.contains(type));
}

void SettingsHandler::SetSearchForLocalSwitchesAtStartup(bool on) { Write(findLocalSwitches, on); }
void SettingsHandler::EnableSearchForLocalSwitchesAtStartup() { Write(findLocalSwitches, true); }
void SettingsHandler::DisableSearchForLocalSwitchesAtStartup() { Write(findLocalSwitches, false); }
void SettingsHandler::ToggleSearchForLocalSwitchesAtStartup() { Toggle(findLocalSwitches); }
void SettingsHandler::IncrementGuiRunTimes() { Increment(guiRunTimes); }
void SettingsHandler::DecrementGuiRunTimes() { Decrement(guiRunTimes); }
void SettingsHandler::IncrementGuiRunTimes(int n) { Increment(guiRunTimes, n); }
void SettingsHandler::DecrementGuiRunTimes(int n) { Decrement(guiRunTimes, n); }
// Stored without the wrap: 9000 stays until the next single Increment, which writes 10.
void SettingsHandler::SetGuiRunTimes(int n) { Write(guiRunTimes, n); }
void SettingsHandler::ResetGuiRunTimes() { Write(guiRunTimes, 0); }
void SettingsHandler::IncrementSmRunTimes() { Increment(smRunTimes); }
void SettingsHandler::DecrementSmRunTimes() { Decrement(smRunTimes); }
void SettingsHandler::IncrementSmRunTimes(int n) { Increment(smRunTimes, n); }
void SettingsHandler::DecrementSmRunTimes(int n) { Decrement(smRunTimes, n); }
void SettingsHandler::SetSmRunTimes(int n) { Write(smRunTimes, n); }
void SettingsHandler::ResetSmRunTimes() { Write(smRunTimes, 0); }
void SettingsHandler::SetLocalControlEnabled(bool on) { Write(localControl, on); }
void SettingsHandler::EnableLocalControlEnabled() { Write(localControl, true); }
void SettingsHandler::DisableLocalControlEnabled() { Write(localControl, false); }
void SettingsHandler::ToggleLocalControlEnabled() { Toggle(localControl); }
void SettingsHandler::SetClientControlEnabled(bool on) { Write(clientControl, on); }
void SettingsHandler::EnableClientControlEnabled() { Write(clientControl, true); }
void SettingsHandler::DisableClientControlEnabled() { Write(clientControl, false); }
void SettingsHandler::ToggleClientControlEnabled() { Toggle(clientControl); }
void SettingsHandler::SetDoLog(bool on) { Write(doLog, on); }
void SettingsHandler::EnableDoLog() { Write(doLog, true); }
void SettingsHandler::DisableDoLog() { Write(doLog, false); }
void SettingsHandler::ToggleDoLog() { Toggle(doLog); }
void SettingsHandler::SetBadComport(int port) { WriteComport(badComports, port, true); }
void SettingsHandler::SetNotABadComport(int port) { WriteComport(badComports, port, false); }

// Writes false under each of the 19 keys rather than removing them, so afterwards every listed key
// exists.
void SettingsHandler::ClearAllBadComports()
{
    for (int port = firstListedComport; port <= lastListedComport; ++port)
        WriteComport(badComports, port, false);
}

void SettingsHandler::SetDontAskForComport(int port) { WriteComport(dontAskComports, port, true); }
void SettingsHandler::SetAskForComport(int port) { WriteComport(dontAskComports, port, false); }

// Works like ClearAllBadComports, for the dontask family.
void SettingsHandler::SetAskForAllComports()
{
    for (int port = firstListedComport; port <= lastListedComport; ++port)
        WriteComport(dontAskComports, port, false);
}

void SettingsHandler::SetMatrixViewHighlightMouse(bool on) { Write(highlightMouse, on); }
void SettingsHandler::ToggleMatrixViewHighlightMouse() { Toggle(highlightMouse); }
void SettingsHandler::EnableMatrixViewHighlightMouse() { Write(highlightMouse, true); }
void SettingsHandler::DisableMatrixViewHighlightMouse() { Write(highlightMouse, false); }
void SettingsHandler::SetMatrixViewLeftClickConnectToAll(bool on) { Write(leftClickToAll, on); }
void SettingsHandler::ToggleMatrixViewLeftClickConnectToAll() { Toggle(leftClickToAll); }
void SettingsHandler::EnableMatrixViewLeftClickConnectToAll() { Write(leftClickToAll, true); }
void SettingsHandler::DisableMatrixViewLeftClickConnectToAll() { Write(leftClickToAll, false); }
void SettingsHandler::SetRemoteOnly(bool on) { Write(remoteOnly, on); }

void SettingsHandler::RemoveAllVariablesFromSettings()
{
    // Kept for callers; the options are never wiped wholesale.
}
