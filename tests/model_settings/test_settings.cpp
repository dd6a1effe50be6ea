/*
 * Tests SettingsHandler against a real INI store kept in a temporary folder. initTestCase points
 * XDG_CONFIG_HOME at that folder before any QSettings exists, init wipes the store before every
 * slot, and the helpers Raw and Stored read and write the same file from outside the handler. Each
 * slot checks one rule: fixed answers before Init and defaults when no key exists, no writes until
 * Init, how run counters wrap and saturate, the sorted list of default views, strict typing of
 * stored values, and the absence of caching between handlers. Function pointers travel through
 * QFETCH, which is why the two Q_DECLARE_METATYPE lines are needed.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include "model/settingshandler.h"

using Action = void (*)(SettingsHandler &);
using IntGetter = int (*)(const SettingsHandler &);
// QTest::addColumn and QFETCH need a type known to the meta-type system, so both function-pointer
// aliases are declared here.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(IntGetter)

namespace {

// These extremes let the run-counter rows check that adding or subtracting neither overflows nor
// underflows.
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// The store as another program would see it, for writing raw values and
// checking what the handler wrote.
QSettings Raw()
{
    // Uses the same format, scope and organization/application names as the handler's store, so
    // with XDG_CONFIG_HOME set this opens the file whose path
    // storeIsAnIniFileInTheConfigurationFolder checks.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Quenlor", "Pellor2K");
}

// A stored value as text; "absent" when the key is missing.
QString Stored(const QString &key)
{
    const QSettings raw = Raw();
    // toString turns a stored bool into "true" or "false" and an int into its digits, which is the
    // form the slotWrites rows expect.
    return raw.contains(key) ? raw.value(key).toString() : QStringLiteral("absent");
}

}  // namespace

// configHome lives as long as the test object, so the temporary folder and its INI file last
// through every slot and are removed when the object is destroyed.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir configHome;

private slots:
    void initTestCase()
    {
        // Before the first QSettings: it fixes its folders on first use.
        QVERIFY(configHome.isValid());
        // On Unix a UserScope INI file is placed under XDG_CONFIG_HOME, which is why the path
        // check expects the organization folder directly inside configHome.
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    }

    void init()
    {
        // Clearing and syncing before every slot means each one starts from an empty store, so
        // rows that expect "absent" or a default are not affected by earlier writes.
        QSettings raw = Raw();
        raw.clear();
        raw.sync();
    }

    void storeIsAnIniFileInTheConfigurationFolder()
    {
        // The constructor takes a parent and an object name; Init has to run before the setter for
        // the value to reach the file.
        SettingsHandler h(nullptr, "settingshandler");
        QCOMPARE(h.objectName(), QStringLiteral("settingshandler"));
        h.Init();
        h.SetSmMaxComport(7);
        QSettings raw = Raw();
        // sync flushes pending writes so the file is complete on disk before it is opened
        // directly.
        raw.sync();
        QCOMPARE(raw.fileName(), configHome.path() + "/Quenlor/Pellor2K.ini");
        QFile file(raw.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In the INI format QSettings makes the first path segment, here defaults, the section and
        // writes the remaining slashes as backslashes, so /defaults/sm/options/maxcmpt appears as
        // sm\options\maxcmpt.
        QVERIFY(file.readAll().contains("sm\\options\\maxcmpt=7"));
    }

    // Every getter (a bool one as 0 or 1): the fixed answer before Init,
    // the default with no key, and a value stored under its key.
    void getters_data()
    {
        QTest::addColumn<IntGetter>("get");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("beforeInit");
        QTest::addColumn<QVariant>("stored");

        // Int rows store 1234, which equals none of the listed defaults, so the last checks prove
        // the key was really read; bool rows store the opposite of the default for the same
        // reason.
        auto row = [](const char *name, IntGetter get, const char *key, int def, int before) {
            QTest::newRow(name) << get << QString(key) << def << before << QVariant(1234);
        };
        auto boolRow = [](const char *name, IntGetter get, const char *key, bool def, bool before) {
            QTest::newRow(name) << get << QString(key) << int(def) << int(before) << QVariant(!def);
        };
        row("maxcmpt", [](const SettingsHandler &h) { return h.GetSmMaxComport(); },
            "/defaults/sm/options/maxcmpt", 4, 4);
        row("fullscan", [](const SettingsHandler &h) { return h.GetSmFullScanFrequency(); },
            "/defaults/sm/options/fullscan", 15, 15);
        row("knownscan", [](const SettingsHandler &h) { return h.GetSmKnownScanFrequency(); },
            "/defaults/sm/options/knownscan", 30, 30);
        // The two run counters answer 1 before Init and 0 after it; for every other int the answer
        // before Init equals the default.
        row("sm usagenum", [](const SettingsHandler &h) { return h.GetSmRunTimes(); },
            "/defaults/sm/startup/usagenum", 0, 1);
        row("usagenum", [](const SettingsHandler &h) { return h.GetGuiRunTimes(); },
            "/defaults/startup/usagenum", 0, 1);
        row("xcoord", [](const SettingsHandler &h) { return h.GetXCoordinate(); },
            "/defaults/geometry/xcoord", 0, 0);
        row("ycoord", [](const SettingsHandler &h) { return h.GetYCoordinate(); },
            "/defaults/geometry/ycoord", 0, 0);
        row("width", [](const SettingsHandler &h) { return h.GetWidth(); },
            "/defaults/geometry/width", 630, 630);
        row("height", [](const SettingsHandler &h) { return h.GetHeight(); },
            "/defaults/geometry/height", 470, 470);
        row("sm xcoord", [](const SettingsHandler &h) { return h.GetSmXCoordinate(); },
            "/defaults/sm/geometry/xcoord", 0, 0);
        row("sm ycoord", [](const SettingsHandler &h) { return h.GetSmYCoordinate(); },
            "/defaults/sm/geometry/ycoord", 0, 0);
        row("sm width", [](const SettingsHandler &h) { return h.GetSmWidth(); },
            "/defaults/sm/geometry/width", 570, 570);
        row("sm height", [](const SettingsHandler &h) { return h.GetSmHeight(); },
            "/defaults/sm/geometry/height", 350, 350);
        row("portused", [](const SettingsHandler &h) { return h.GetGuiServerPort(); },
            "/defaults/options/portused", 80, 80);
        boolRow("remoteonly", [](const SettingsHandler &h) { return int(h.GetRemoteOnly()); },
            "/defaults/options/remoteonly", false, false);
        // IsDefaultView reads matrixview for 1, lineview for 2 and tableview for 3. Only
        // matrixview defaults to true, and it is the only bool whose answer before Init differs
        // from its default.
        boolRow("matrixview", [](const SettingsHandler &h) { return int(h.IsDefaultView(1)); },
            "/defaults/options/defviews/matrixview", true, false);
        boolRow("lineview", [](const SettingsHandler &h) { return int(h.IsDefaultView(2)); },
            "/defaults/options/defviews/lineview", false, false);
        boolRow("tableview", [](const SettingsHandler &h) { return int(h.IsDefaultView(3)); },
            "/defaults/options/defviews/tableview", false, false);
        // The highlight and lcc2all keys sit below the matrixview key, so that path is both a
        // value and a group in the store.
        boolRow("highlight",
            [](const SettingsHandler &h) { return int(h.GetMatrixViewHighlightMouse()); },
            "/defaults/options/defviews/matrixview/highlight", true, true);
        boolRow("lcc2all",
            [](const SettingsHandler &h) { return int(h.GetMatrixViewLeftClickConnectToAll()); },
            "/defaults/options/defviews/matrixview/lcc2all", false, false);
        boolRow("splashscreen", [](const SettingsHandler &h) { return int(h.GetSplashScreenOption()); },
            "/defaults/startup/splashscreen", false, false);
        boolRow("tooltips", [](const SettingsHandler &h) { return int(h.GetShowTooltips()); },
            "/defaults/options/tooltips", true, true);
        boolRow("findlocalswitches",
            [](const SettingsHandler &h) { return int(h.GetSearchForLocalSwitchesAtStartup()); },
            "/defaults/startup/findlocalswitches", true, true);
        boolRow("launchserver",
            [](const SettingsHandler &h) { return int(h.GetGuiServerOnStartupOption()); },
            "/defaults/startup/launchserver", false, false);
        boolRow("local", [](const SettingsHandler &h) { return int(h.GetLocalControlEnabled()); },
            "/defaults/control/local", true, true);
        boolRow("client", [](const SettingsHandler &h) { return int(h.GetClientControlEnabled()); },
            "/defaults/control/client", true, true);
        boolRow("logging", [](const SettingsHandler &h) { return int(h.GetDoLog()); },
            "/defaults/options/logging", false, false);
        // Comport keys use two digits: port 1 reads com01 and port 19 reads com19.
        boolRow("bad com01", [](const SettingsHandler &h) { return int(h.IsBadComport(1)); },
            "/defaults/options/comports/bad/com01", false, false);
        boolRow("dontask com19", [](const SettingsHandler &h) { return int(h.IsDontAskForComport(19)); },
            "/defaults/options/comports/dontask/com19", false, false);
    }
    void getters()
    {
        QFETCH(IntGetter, get);
        QFETCH(QString, key);
        QFETCH(int, defaultValue);
        QFETCH(int, beforeInit);
        QFETCH(QVariant, stored);

        SettingsHandler h;
        QCOMPARE(get(h), beforeInit);
        h.Init();
        QCOMPARE(get(h), defaultValue);
        // The temporary QSettings is destroyed at the end of this statement, and its destructor
        // writes the value out before the handler reads it.
        Raw().setValue(key, stored);
        QCOMPARE(get(h), stored.toInt());
        h.Init(SettingsHandler::Windows, nullptr);  // a later null path changes nothing
        QCOMPARE(get(h), stored.toInt());
    }

    // Each slot writes its own key; Toggle flips what is read (the default
    // when nothing is stored).
    void slotWrites_data()
    {
        QTest::addColumn<Action>("act");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");

        auto row = [](const char *name, Action act, const char *key, const char *stored) {
            QTest::newRow(name) << act << QString(key) << QString(stored);
        };
        row("SetSmMaxComport", [](SettingsHandler &h) { h.SetSmMaxComport(10); },
            "/defaults/sm/options/maxcmpt", "10");
        row("SetSmFullScanFrequency", [](SettingsHandler &h) { h.SetSmFullScanFrequency(5); },
            "/defaults/sm/options/fullscan", "5");
        row("SetSmKnownScanFrequency", [](SettingsHandler &h) { h.SetSmKnownScanFrequency(9); },
            "/defaults/sm/options/knownscan", "9");
        // With nothing stored, a toggle flips the default: launchserver (default false) becomes
        // true and tooltips (default true) becomes false.
        row("ToggleGuiServerOnStartupOption",
            [](SettingsHandler &h) { h.ToggleGuiServerOnStartupOption(); },
            "/defaults/startup/launchserver", "true");
        row("EnableGuiServerOnStartupOption",
            [](SettingsHandler &h) { h.EnableGuiServerOnStartupOption(); },
            "/defaults/startup/launchserver", "true");
        // UseDefaultGuiServerPort writes 80 explicitly, so the row expects "80" rather than
        // "absent".
        row("UseDefaultGuiServerPort", [](SettingsHandler &h) { h.UseDefaultGuiServerPort(); },
            "/defaults/options/portused", "80");
        row("SetGuiServerPort", [](SettingsHandler &h) { h.SetGuiServerPort(8080); },
            "/defaults/options/portused", "8080");
        row("SaveWidthHeight width", [](SettingsHandler &h) { h.SaveWidthHeight(800, 600); },
            "/defaults/geometry/width", "800");
        row("SaveWidthHeight height", [](SettingsHandler &h) { h.SaveWidthHeight(800, 600); },
            "/defaults/geometry/height", "600");
        // Negative coordinates such as -4 are stored unchanged.
        row("SaveXYCoordinates y", [](SettingsHandler &h) { h.SaveXYCoordinates(3, -4); },
            "/defaults/geometry/ycoord", "-4");
        row("SmSaveXYCoordinates x", [](SettingsHandler &h) { h.SmSaveXYCoordinates(11, 12); },
            "/defaults/sm/geometry/xcoord", "11");
        row("SmSaveWidthHeight height", [](SettingsHandler &h) { h.SmSaveWidthHeight(1, 2); },
            "/defaults/sm/geometry/height", "2");
        row("ToggleSplashScreenOption", [](SettingsHandler &h) { h.ToggleSplashScreenOption(); },
            "/defaults/startup/splashscreen", "true");
        row("ToggleTooltips", [](SettingsHandler &h) { h.ToggleTooltips(); },
            "/defaults/options/tooltips", "false");
        row("EnableTooltips", [](SettingsHandler &h) { h.EnableTooltips(); },
            "/defaults/options/tooltips", "true");
        row("ToggleSearchForLocalSwitchesAtStartup",
            [](SettingsHandler &h) { h.ToggleSearchForLocalSwitchesAtStartup(); },
            "/defaults/startup/findlocalswitches", "false");
        row("ToggleLocalControlEnabled", [](SettingsHandler &h) { h.ToggleLocalControlEnabled(); },
            "/defaults/control/local", "false");
        row("DisableClientControlEnabled",
            [](SettingsHandler &h) { h.DisableClientControlEnabled(); },
            "/defaults/control/client", "false");
        row("ToggleDoLog", [](SettingsHandler &h) { h.ToggleDoLog(); },
            "/defaults/options/logging", "true");
        // Two toggles read and write the store each time, so logging ends back at false but is now
        // stored rather than absent.
        row("ToggleDoLog twice", [](SettingsHandler &h) { h.ToggleDoLog(); h.ToggleDoLog(); },
            "/defaults/options/logging", "false");
        row("ToggleMatrixViewHighlightMouse",
            [](SettingsHandler &h) { h.ToggleMatrixViewHighlightMouse(); },
            "/defaults/options/defviews/matrixview/highlight", "false");
        row("ToggleMatrixViewLeftClickConnectToAll",
            [](SettingsHandler &h) { h.ToggleMatrixViewLeftClickConnectToAll(); },
            "/defaults/options/defviews/matrixview/lcc2all", "true");
        row("SetRemoteOnly", [](SettingsHandler &h) { h.SetRemoteOnly(true); },
            "/defaults/options/remoteonly", "true");
        row("SetBadComport", [](SettingsHandler &h) { h.SetBadComport(3); },
            "/defaults/options/comports/bad/com03", "true");
        // SetBadComport(20) leaves com20 absent, while ClearAllBadComports writes false under
        // com19 and SetAskForAllComports writes false under com01.
        row("SetBadComport 20", [](SettingsHandler &h) { h.SetBadComport(20); },
            "/defaults/options/comports/bad/com20", "absent");
        row("ClearAllBadComports", [](SettingsHandler &h) { h.ClearAllBadComports(); },
            "/defaults/options/comports/bad/com19", "false");
        row("SetDontAskForComport", [](SettingsHandler &h) { h.SetDontAskForComport(12); },
            "/defaults/options/comports/dontask/com12", "true");
        row("SetAskForAllComports", [](SettingsHandler &h) { h.SetAskForAllComports(); },
            "/defaults/options/comports/dontask/com01", "false");
        // AddDefaultView(4) writes no matrixview key, and RemoveDefaultView(1) stores false
        // instead of removing the key.
        row("AddDefaultView 4", [](SettingsHandler &h) { h.AddDefaultView(4); },
            "/defaults/options/defviews/matrixview", "absent");
        row("RemoveDefaultView 1", [](SettingsHandler &h) { h.RemoveDefaultView(1); },
            "/defaults/options/defviews/matrixview", "false");
        // SetDefaultViews({2}) writes all three view keys: true for the listed view and false for
        // the other two.
        row("SetDefaultViews {2}: matrix", [](SettingsHandler &h) { h.SetDefaultViews({2}); },
            "/defaults/options/defviews/matrixview", "false");
        row("SetDefaultViews {2}: line", [](SettingsHandler &h) { h.SetDefaultViews({2}); },
            "/defaults/options/defviews/lineview", "true");
        row("SetDefaultViews {2}: table", [](SettingsHandler &h) { h.SetDefaultViews({2}); },
            "/defaults/options/defviews/tableview", "false");
        // This row expects logging to remain stored as true after RemoveAllVariablesFromSettings.
        row("RemoveAllVariablesFromSettings",
            [](SettingsHandler &h) { h.SetDoLog(true); h.RemoveAllVariablesFromSettings(); },
            "/defaults/options/logging", "true");
    }
    void slotWrites()
    {
        QFETCH(Action, act);
        QFETCH(QString, key);
        QFETCH(QString, stored);

        SettingsHandler idle;
        act(idle);  // not initialised: writes nothing
        QCOMPARE(Stored(key), QStringLiteral("absent"));

        // The key was absent after the idle handler ran, so whatever is now stored can only have
        // come from this act.
        SettingsHandler h;
        h.Init();
        act(h);
        QCOMPARE(Stored(key), stored);
    }

    void runCounters_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<Action>("act");
        QTest::addColumn<int>("result");

        auto row = [](const char *name, int start, Action act, int result) {
            QTest::newRow(name) << start << act << result;
        };
        const Action inc = [](SettingsHandler &h) { h.IncrementGuiRunTimes(); };
        const Action dec = [](SettingsHandler &h) { h.DecrementGuiRunTimes(); };
        // Worked expectations: 4500 plus one gives 4501 and 4501 plus one wraps to 10; 4400 plus
        // 100 gives 4500 and plus 101 gives 10; intMax plus intMax gives 10; intMin plus intMin
        // stays at intMin.
        row("increment", 0, inc, 1);
        row("increment at 4500", 4500, inc, 4501);
        row("increment at 4501 wraps", 4501, inc, 10);
        // Decrements stop at 0 (0 stays 0, 3 minus 5 gives 0) but a start of intMin stays intMin,
        // and subtracting intMin from 5 saturates to intMax instead of overflowing.
        row("decrement at 0", 0, dec, 0);
        row("decrement at 7", 7, dec, 6);
        row("decrement at int min", intMin, dec, intMin);
        row("decrement 5 at 3", 3, [](SettingsHandler &h) { h.DecrementGuiRunTimes(5); }, 0);
        row("decrement 2 at 3", 3, [](SettingsHandler &h) { h.DecrementGuiRunTimes(2); }, 1);
        row("decrement int min", 5, [](SettingsHandler &h) { h.DecrementGuiRunTimes(intMin); },
            intMax);
        row("increment 100 at 4400", 4400, [](SettingsHandler &h) { h.IncrementGuiRunTimes(100); },
            4500);
        row("increment 101 at 4400", 4400, [](SettingsHandler &h) { h.IncrementGuiRunTimes(101); },
            10);
        row("increment int max at int max", intMax,
            [](SettingsHandler &h) { h.IncrementGuiRunTimes(intMax); }, 10);
        row("increment int min at int min", intMin,
            [](SettingsHandler &h) { h.IncrementGuiRunTimes(intMin); }, intMin);
        row("set", 3, [](SettingsHandler &h) { h.SetGuiRunTimes(42); }, 42);
        row("reset", 3, [](SettingsHandler &h) { h.ResetGuiRunTimes(); }, 0);
    }
    void runCounters()
    {
        QFETCH(int, start);
        QFETCH(Action, act);
        QFETCH(int, result);

        SettingsHandler h;
        h.Init();
        h.SetGuiRunTimes(start);
        act(h);
        // GetGuiRunTimes reads back through the store after act, and HasGuiRunBefore has to match
        // a count above zero for every row, including the extremes.
        QCOMPARE(h.GetGuiRunTimes(), result);
        QCOMPARE(h.HasGuiRunBefore(), result > 0);
    }

    // The monitor's counter runs by the same rules under its own key.
    void monitorRunCounter()
    {
        SettingsHandler h;
        h.Init();
        QVERIFY(!h.HasSmRunBefore());
        // 4501 plus one wraps to 10, adding intMax to 10 gives 10 again, and 10 minus 4 minus 1
        // then gives 5.
        h.SetSmRunTimes(4501);
        h.IncrementSmRunTimes();
        QCOMPARE(h.GetSmRunTimes(), 10);
        h.IncrementSmRunTimes(intMax);
        QCOMPARE(h.GetSmRunTimes(), 10);
        h.DecrementSmRunTimes(4);
        h.DecrementSmRunTimes();
        QCOMPARE(h.GetSmRunTimes(), 5);
        h.ResetSmRunTimes();
        QVERIFY(!h.HasSmRunBefore());
        // Resetting the monitor's counter leaves the GUI counter at 0, so the two counters use
        // separate keys.
        QCOMPARE(h.GetGuiRunTimes(), 0);
    }

    void beforeInit()
    {
        SettingsHandler h;
        // Before Init the answers are fixed values: the run counters report 1, there are no
        // default views, ports 0 and 20 count as bad and port 19 does not.
        QCOMPARE(h.GetGuiRunTimes(), 1);
        QVERIFY(h.HasGuiRunBefore());
        QVERIFY(h.HasSmRunBefore());
        QVERIFY(!h.IsDefaultView(1));
        QVERIFY(h.GetDefaultViewList().isEmpty());
        QVERIFY(h.IsBadComport(20));
        QVERIFY(h.IsBadComport(0));
        QVERIFY(!h.IsBadComport(19));
        h.Init(SettingsHandler::Windows, nullptr);
        QCOMPARE(h.GetGuiRunTimes(), 1);  // still not initialised
        // A non-null path does initialise the handler: the counter then reads 0 from the empty
        // store and port 20 no longer counts as bad.
        h.Init(SettingsHandler::Unix, "/Quenlor/Pellor2K");
        QCOMPARE(h.GetGuiRunTimes(), 0);
        QVERIFY(!h.IsBadComport(20));
    }

    void defaultViews()
    {
        SettingsHandler h;
        h.Init();
        // Without stored keys the list is {1}. GetDefaultViewList returns views in ascending order
        // and drops numbers outside 1..3, so {3, 1, 7} gives {1, 3}, and AddDefaultView(2) adds to
        // the current set rather than replacing it.
        QCOMPARE(h.GetDefaultViewList(), QList<int>({1}));
        QVERIFY(!h.IsDefaultView(4));
        QVERIFY(!h.IsDefaultView(0));
        h.SetDefaultViews({2});
        QCOMPARE(h.GetDefaultViewList(), QList<int>({2}));
        h.SetDefaultViews({3, 1, 7});
        QCOMPARE(h.GetDefaultViewList(), QList<int>({1, 3}));
        h.AddDefaultView(2);
        QCOMPARE(h.GetDefaultViewList(), QList<int>({1, 2, 3}));
    }

    // Only values that read as the option's type count; anything else gives
    // the default.
    void strictTyping_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");

        const QString tooltips = "/defaults/options/tooltips";  // bool, default true
        const QString logging = "/defaults/options/logging";    // bool, default false
        const QString width = "/defaults/geometry/width";       // int, default 630
        // A bool is read only from the lowercase text true/false or from "1"/"0"; "True", the
        // number 2, garbage and an empty string give the default, which is false for logging and
        // true for tooltips.
        QTest::newRow("bool garbage") << logging << QVariant("garbage") << 0;
        QTest::newRow("bool empty") << tooltips << QVariant("") << 1;
        QTest::newRow("bool True") << logging << QVariant("True") << 0;
        QTest::newRow("bool 2") << logging << QVariant(2) << 0;
        QTest::newRow("bool text true") << logging << QVariant("true") << 1;
        QTest::newRow("bool text 1") << logging << QVariant("1") << 1;
        QTest::newRow("bool text 0") << tooltips << QVariant("0") << 0;
        QTest::newRow("bool text false") << tooltips << QVariant("false") << 0;
        // An int must read fully as a number within int range: trailing text, a bool, the word
        // true, 99999999999 or a list all give the default 630, while "-12" gives -12.
        QTest::newRow("int garbage") << width << QVariant("12x") << 630;
        QTest::newRow("int bool") << width << QVariant(true) << 630;
        QTest::newRow("int text true") << width << QVariant("true") << 630;
        QTest::newRow("int overflow") << width << QVariant("99999999999") << 630;
        QTest::newRow("int list") << width << QVariant(QStringList{"1", "2"}) << 630;
        QTest::newRow("int text") << width << QVariant("-12") << -12;
    }
    void strictTyping()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, read);

        // The value is written before the handler exists, so Init starts with a store that already
        // holds it.
        Raw().setValue(key, stored);
        SettingsHandler h;
        h.Init();
        // The key's suffix selects the getter, so a new row must use one of the three keys
        // declared in the data function.
        const int got = key.endsWith("width") ? h.GetWidth()
                        : key.endsWith("tooltips") ? int(h.GetShowTooltips())
                                                   : int(h.GetDoLog());
        QCOMPARE(got, read);
    }

    // Nothing is cached: a toggle in one handler is seen by the next read of
    // another, and by a handler made after the first is gone.
    void instancesShareTheStore()
    {
        SettingsHandler a(this, "settingshandler");
        SettingsHandler b;
        a.Init();
        b.Init();
        QVERIFY(b.GetMatrixViewHighlightMouse());
        // Each toggle reads the current stored value, so a's toggle turns highlight off for b and
        // b's toggle turns it back on for a.
        a.ToggleMatrixViewHighlightMouse();
        QVERIFY(!b.GetMatrixViewHighlightMouse());
        b.ToggleMatrixViewHighlightMouse();
        QVERIFY(a.GetMatrixViewHighlightMouse());
        {
            // c is destroyed before a reads, so a value written by one handler must outlast that
            // handler.
            SettingsHandler c;
            c.Init();
            c.SetSmKnownScanFrequency(45);
        }
        QCOMPARE(a.GetSmKnownScanFrequency(), 45);
    }
};

// QTEST_GUILESS_MAIN runs the slots in declaration order, each _data function before its slot, and
// calls init before every slot.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
