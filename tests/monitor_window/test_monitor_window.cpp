// The monitor window without a server: its form, the two lists, the
// configuration dialog, the help viewer and closing during a scan.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include <unistd.h>

#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "monitor/smconfig.h"
#include "tests/common/odd_file.h"
#include "windowmonitor.h"

namespace {

QString StateText(int comPort, int unit, int inputs, int outputs)
{
    SwitchState state(comPort, unit);
    state.SetSize(quint8(inputs), quint8(outputs));
    return SwitchStateToText(state);
}

bool IsMonitorMessage01(const QString& trace)
{
    return trace.startsWith(QLatin1String("01:("));
}

// Every text of a shown window has its room: labels (wrapped ones at the
// width they got), buttons and group box titles, each inside the window.
void VerifyTextsWhole(QWidget* window)
{
    // Every child rect is mapped into window coordinates and must fit inside the window's own
    // rect, which starts at 0,0. A failing QVERIFY2 returns only from the lambda or from this
    // helper, so the calling test function still runs on afterwards.
    const QRect inside = window->rect();
    auto within = [&](QWidget* w) {
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(r), qPrintable(w->objectName() + " lies outside the window"));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString what = label->objectName() + ": " + label->text();
        within(label);
        // Wrapped labels are checked at the width they actually got: the height they need at that
        // width, and their minimum width. Unwrapped labels must fit their full size hint both
        // ways.
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
            QVERIFY2(label->minimumSizeHint().width() <= label->width(), qPrintable(what));
        } else {
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(what));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(what));
        }
    }
    // Buttons are checked only for width. Group boxes are checked against their minimum size hint
    // width, which takes their title into account.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        within(button);
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        within(box);
        QVERIFY2(box->minimumSizeHint().width() <= box->width(), qPrintable(box->title()));
    }
}

} // namespace

// Each private slot is a Qt Test function run by QTEST_MAIN. A slot ending in _data supplies rows
// for the function of the same name, initTestCase runs once, and init runs before every test
// function.
class TestMonitorWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowForm_data();
    void windowForm();
    void switchEntryText_data();
    void switchEntryText();
    void switchListKeepsOneEntryPerUnit();
    void connectionListAllowsDuplicates();
    void buttonsWorkOnceTheLoopRuns();

    void configDialogValues_data();
    void configDialogValues();
    void configDialogRefusesTypedPorts();
    void runConfig_data();
    void runConfig();
    void runConfigKeepsNoPortUntilChosen_data();
    void runConfigKeepsNoPortUntilChosen();

    void helpNotFound_data();
    void helpNotFound();
    void helpViewerOpensOnceThenReshows();
    void helpFileThatIsNoFile_data();
    void helpFileThatIsNoFile();

    void quitWithHelpViewerOpenEndsTheProgram();

    void closingDuringScanEndsIt_data();
    void closingDuringScanEndsIt();

    void textsShowWhole_data();
    void textsShowWhole();

private:
    // The working directory at start. Several tests switch into temporary folders that are deleted
    // when those tests end, so init returns here each time.
    QString originalDir;
};

void TestMonitorWindow::initTestCase()
{
    IsolateEnvironment();
    originalDir = QDir::currentPath();
}

void TestMonitorWindow::init()
{
    // Stored options are cleared before each test, so values written by one test do not reach the
    // next. An example is the maxcmpt key that runConfig writes.
    ClearOptions();
    QDir::setCurrent(originalDir);
}

void TestMonitorWindow::windowForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("close") << "close" << "Close &Connection";
    QTest::newRow("configure") << "configure" << "Con&figure";
    QTest::newRow("discover") << "discover" << "&Discover";
    QTest::newRow("help") << "help" << "&Help";
    // The quit button is looked up by the object name "Quit", capitalised unlike the other
    // buttons; the other tests use the same name.
    QTest::newRow("quit") << "Quit" << "&Quit";
}

void TestMonitorWindow::windowForm()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // isVisible is checked without any show() call, so the constructor shows the window itself.
    WindowMonitor monitor;
    QCOMPARE(monitor.objectName(), QStringLiteral("ismgui"));
    QCOMPARE(monitor.windowTitle(), QStringLiteral("QNL Switch Monitor v1.0"));
    QVERIFY(monitor.isVisible());
    QCOMPARE(monitor.size(), QSize(500, 200));
    QVERIFY(monitor.SwitchList());
    QVERIFY(monitor.Child<QListWidget>("connectionsbox"));
    QVERIFY(monitor.Child<QObject>("settingshandler"));
    // No timer runs before the first full scan.
    QVERIFY(!monitor.FullTimer()->isActive());
    QVERIFY(!monitor.KnownTimer()->isActive());
    QPushButton* button = monitor.Button(qPrintable(name));
    QVERIFY(button);
    QCOMPARE(button->text(), text);
}

void TestMonitorWindow::switchEntryText_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("entry");
    // Outputs before inputs.
    QTest::newRow("com2 unit5 8 in 4 out")
        << StateText(2, 5, 8, 4) << "COM2 - Switch 5 - Size: 4x8";
    // Port 10, unit 15 and 32 inputs with 1 output give "Size: 1x32": outputs come first.
    QTest::newRow("largest") << StateText(10, 15, 32, 1) << "COM10 - Switch 15 - Size: 1x32";
    // An empty state text and an unreadable one both give the all-zero entry rather than a
    // failure.
    QTest::newRow("empty") << QString() << "COM0 - Switch 0 - Size: 0x0";
    QTest::newRow("unreadable") << "nonsense" << "COM0 - Switch 0 - Size: 0x0";
}

void TestMonitorWindow::switchEntryText()
{
    QFETCH(QString, state);
    QFETCH(QString, entry);
    // Called without a window, so the entry text depends on the state text alone.
    QCOMPARE(SmGui::SwitchEntryText(state), entry);
}

void TestMonitorWindow::switchListKeepsOneEntryPerUnit()
{
    WindowMonitor monitor;
    // Same port, units 1 and 10: the text "COM1 - Switch 1" is a prefix of the unit 10 entry.
    // Matching must therefore be exact, or the second add or the remove would hit the wrong entry.
    const QString unit1 = StateText(1, 1, 4, 4);
    const QString unit10 = StateText(1, 10, 4, 4);
    monitor.AddSwitchToList(unit1);
    monitor.AddSwitchToList(unit10);
    monitor.AddSwitchToList(unit1);  // announced again: no second entry
    QCOMPARE(Entries(monitor.SwitchList()),
             (QStringList{"COM1 - Switch 1 - Size: 4x4", "COM1 - Switch 10 - Size: 4x4"}));

    // Removing unit 1 leaves unit 10. Removing it again, or removing a unit never added (port 3,
    // unit 3), changes nothing.
    monitor.RemoveSwitchFromList(unit1);
    QCOMPARE(Entries(monitor.SwitchList()), QStringList{"COM1 - Switch 10 - Size: 4x4"});
    monitor.RemoveSwitchFromList(unit1);  // gone already: nothing
    monitor.RemoveSwitchFromList(StateText(3, 3, 2, 2));
    QCOMPARE(Entries(monitor.SwitchList()), QStringList{"COM1 - Switch 10 - Size: 4x4"});
}

void TestMonitorWindow::connectionListAllowsDuplicates()
{
    WindowMonitor monitor;
    monitor.AddConnectionToList(QStringLiteral("127.0.0.12"));
    monitor.AddConnectionToList(QStringLiteral("127.0.0.1"));
    monitor.AddConnectionToList(QStringLiteral("10.0.0.2"));
    // Unlike the switch list, a repeated address is appended, and entries keep the order in which
    // they were added.
    monitor.AddConnectionToList(QStringLiteral("127.0.0.1"));
    QStringList entries;
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, (QStringList{"127.0.0.12", "127.0.0.1", "10.0.0.2", "127.0.0.1"}));

    // The first equal entry goes, not one that merely begins with the address.
    monitor.RemoveConnectionFromList(QStringLiteral("127.0.0.1"));
    // An address that is not listed removes nothing.
    monitor.RemoveConnectionFromList(QStringLiteral("192.168.7.7"));
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, (QStringList{"127.0.0.12", "10.0.0.2", "127.0.0.1"}));
}

void TestMonitorWindow::buttonsWorkOnceTheLoopRuns()
{
    WindowMonitor monitor;
    // Spies count emissions of the window's two signals without needing a receiver.
    QSignalSpy closeConnection(&monitor, &SmGui::CloseConnection);
    QSignalSpy quit(&monitor, &SmGui::QuitApplication);
    // Wired by a zero-delay single shot: not before the loop ran.
    monitor.Button("close")->click();
    QCOMPARE(closeConnection.count(), 0);
    // Runs the pending zero-delay single shot that connects the buttons. Only after this does the
    // second click emit CloseConnection once.
    QCoreApplication::processEvents();
    monitor.Button("close")->click();
    QCOMPARE(closeConnection.count(), 1);

    // Quit emits QuitApplication, hides the window and sets the quitting flag, all within the
    // click.
    monitor.Button("Quit")->click();
    QCOMPARE(quit.count(), 1);
    QVERIFY(!monitor.isVisible());
    QVERIFY(monitor.IsQuitting());
}

void TestMonitorWindow::configDialogValues_data()
{
    QTest::addColumn<int>("maxComport");
    QTest::addColumn<int>("fullScan");
    QTest::addColumn<int>("knownScan");
    QTest::addColumn<QString>("shownPort");
    QTest::addColumn<int>("readPort");
    QTest::addColumn<int>("readFull");
    QTest::addColumn<int>("readKnown");
    QTest::newRow("defaults") << 4 << 15 << 30 << "COM4" << 4 << 15 << 30;
    // Values at the upper ends are kept as they are.
    QTest::newRow("upper ends") << 10 << 99 << 6000 << "COM10" << 10 << 99 << 6000;
    // Above the list the monitor watches up to COM10; at 0 or below it
    // watches none, and OK keeps that until the user chooses a port.
    QTest::newRow("above ranges") << 11 << 150 << 7000 << "COM10" << 10 << 99 << 6000;
    QTest::newRow("below ranges") << 0 << -3 << -1 << "None" << 0 << 0 << 0;
    // Port -5 shows None, and ReadValues keeps -5: with None selected, the held port stays
    // whatever it was.
    QTest::newRow("negative port") << -5 << 15 << 30 << "None" << -5 << 15 << 30;
}

void TestMonitorWindow::configDialogValues()
{
    QFETCH(int, maxComport);
    QFETCH(int, fullScan);
    QFETCH(int, knownScan);
    QFETCH(QString, shownPort);
    QFETCH(int, readPort);
    QFETCH(int, readFull);
    QFETCH(int, readKnown);

    SmConfig dialog(maxComport, fullScan, knownScan);
    QCOMPARE(dialog.objectName(), QStringLiteral("ISmConfig"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("QNL Switch Monitor Configuration"));
    auto* ports = dialog.findChild<QComboBox*>(QStringLiteral("comports"));
    QVERIFY(ports);
    // COM1..COM10, after the entry for no port where that is in use.
    const int first = ports->count() - 10;
    // With None present the box has 11 items and COM1 is at index 1; otherwise it has 10 items and
    // COM1 is at index 0.
    QCOMPARE(first, shownPort == QLatin1String("None") ? 1 : 0);
    QCOMPARE(ports->itemText(first), QStringLiteral("COM1"));
    QCOMPARE(ports->itemText(first + 9), QStringLiteral("COM10"));
    QCOMPARE(ports->currentText(), shownPort);
    // The held values change only through ReadValues.
    QCOMPARE(dialog.GetMaxComport(), maxComport);
    dialog.ReadValues();
    QCOMPARE(dialog.GetMaxComport(), readPort);
    QCOMPARE(dialog.GetFullScanFrequency(), readFull);
    QCOMPARE(dialog.GetKnownScanFrequency(), readKnown);
}

void TestMonitorWindow::configDialogRefusesTypedPorts()
{
    SmConfig dialog(4, 15, 30);
    dialog.show();
    auto* ports = dialog.findChild<QComboBox*>(QStringLiteral("comports"));
    QVERIFY(ports && ports->isEditable());
    ports->setFocus();
    ports->lineEdit()->selectAll();
    // Text is typed over the selection in the editable box and then confirmed with Return.
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("COM12"));
    QTest::keyClick(ports->lineEdit(), Qt::Key_Return);
    // The typed COM12 adds no item and does not change the selection. Since the starting port 4 is
    // above 0, there is no None item either.
    QCOMPARE(ports->count(), 10);
    QCOMPARE(ports->currentText(), QStringLiteral("COM4"));
    dialog.ReadValues();
    QCOMPARE(dialog.GetMaxComport(), 4);
}

void TestMonitorWindow::runConfig_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<int>("fullScan");
    QTest::addColumn<int>("knownScan");
    QTest::addColumn<int>("fullIntervalMs");   // -1: stopped
    QTest::addColumn<int>("knownIntervalMs");  // -1: stopped
    // Port index 1 is COM2, because stored port 7 gives no None item. The pairs 5 with 300000 ms
    // and 7 with 7000 ms show that the full scan counts 60000 ms per unit and the known scan 1000
    // ms.
    QTest::newRow("ok") << true << 1 << 5 << 7 << 300000 << 7000;
    // Index 9 is COM10. Zero for both frequencies stops both timers, marked -1.
    QTest::newRow("ok, last port, both off") << true << 9 << 0 << 0 << -1 << -1;
    // Cancel leaves the 3000 ms and 4000 ms timers started below untouched, even though zeros were
    // entered.
    QTest::newRow("cancel") << false << 9 << 0 << 0 << 3000 << 4000;
}

void TestMonitorWindow::runConfig()
{
    QFETCH(bool, confirm);
    QFETCH(int, portIndex);
    QFETCH(int, fullScan);
    QFETCH(int, knownScan);
    QFETCH(int, fullIntervalMs);
    QFETCH(int, knownIntervalMs);

    // The dialog starts from the stored options, not from the members.
    OptionsStore().setValue(QStringLiteral("/defaults/sm/options/maxcmpt"), 7);
    WindowMonitor monitor;
    // Distinct running intervals let the cancel row prove that neither timer was restarted or
    // stopped.
    monitor.FullTimer()->start(3000);
    monitor.KnownTimer()->start(4000);

    QString shownPort;
    QString dialogName;
    // The handler fills in and closes the modal dialog. Its captured values are read once the
    // configure click has returned.
    OnNextModal([&](QWidget* modal) {
        dialogName = modal->objectName();
        auto* ports = modal->findChild<QComboBox*>(QStringLiteral("comports"));
        shownPort = ports->currentText();
        ports->setCurrentIndex(portIndex);
        modal->findChild<QSpinBox*>(QStringLiteral("fullscanSpinbox"))->setValue(fullScan);
        modal->findChild<QSpinBox*>(QStringLiteral("knownscanSpinbox"))->setValue(knownScan);
        modal->findChild<QPushButton*>(confirm ? QStringLiteral("buttonOk")
                                               : QStringLiteral("buttonCancel"))
            ->click();
    });
    monitor.Button("configure")->click();

    // The window renames its dialog; a plain SmConfig carries "ISmConfig", as configDialogValues
    // shows.
    QCOMPARE(dialogName, QStringLiteral("Sm config dialog"));
    QCOMPARE(shownPort, QStringLiteral("COM7"));
    QVERIFY(!monitor.findChild<SmConfig*>());  // deleted after it ended

    QSettings store = OptionsStore();
    // Stored port 7 gives no None item, so index n means COM(n+1). After Cancel the stored 7
    // stays.
    const int expectedPort = confirm ? portIndex + 1 : 7;
    QCOMPARE(store.value(QStringLiteral("/defaults/sm/options/maxcmpt")).toInt(), expectedPort);
    // The full scan key is written only on OK.
    QCOMPARE(store.contains(QStringLiteral("/defaults/sm/options/fullscan")), confirm);
    if (confirm) {
        QCOMPARE(monitor.MaxComport(), expectedPort);
        QCOMPARE(monitor.FullScanFrequency(), fullScan);
        QCOMPARE(monitor.KnownScanFrequency(), knownScan);
        QCOMPARE(store.value(QStringLiteral("/defaults/sm/options/knownscan")).toInt(),
                 knownScan);
    }
    VerifyScanTimers(monitor, fullIntervalMs, knownIntervalMs);
}

void TestMonitorWindow::helpNotFound_data()
{
    QTest::addColumn<QByteArray>("helpFile");  // empty: no file
    QTest::newRow("no file") << QByteArray();
    // Long as HTML, short as text.
    QTest::newRow("almost no text")
        << QByteArray("<html><head><title>Switch Monitor Help</title>"
                      "<style>p { margin: 4px; }</style></head>"
                      "<body><p>Nothing here.</p></body></html>");
}

void TestMonitorWindow::helpNotFound()
{
    QFETCH(QByteArray, helpFile);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("help")));
    // Files are written only for rows with content. The QFile closes when the if block ends,
    // before the directory switch.
    if (!helpFile.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("help/smhelp.htm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(helpFile);
    }
    QVERIFY(QDir::setCurrent(folder.path()));

    WindowMonitor monitor;
    // Each press tries again and shows the box again.
    for (int press = 0; press < 2; ++press) {
        QString caption;
        QString text;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            QCOMPARE(box->buttons().size(), 1);
            box->button(QMessageBox::Ok)->click();
        });
        monitor.Button("help")->click();
        QCOMPARE(caption, QStringLiteral("Help File Not Found"));
        // The folder that was searched, not a path of another system.
        QCOMPARE(text, QStringLiteral(
            "<p>The help file was not found.  See if there is a HELP folder in the directory "
            "in which the TVT was installed (usually %1/help/).  If there "
            "isn't, then reinstall the TVT.").arg(QFileInfo(folder.path()).canonicalFilePath()));
        // The viewer object exists after a failed attempt, but stays hidden.
        QVERIFY(monitor.HelpViewer());
        QVERIFY(!monitor.HelpViewer()->isVisible());
    }
}

void TestMonitorWindow::helpViewerOpensOnceThenReshows()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("help")));
    const QString helpPath = folder.filePath(QStringLiteral("help/smhelp.htm"));
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_HELP_FILE), helpPath));
    QVERIFY(QDir::setCurrent(folder.path()));

    WindowMonitor monitor;
    monitor.Button("help")->click();
    auto* viewer = qobject_cast<QTextBrowser*>(monitor.HelpViewer());
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isWindow());
    QCOMPARE(viewer->objectName(), QStringLiteral("help file viewer"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Switch Monitor Help File"));
    QCOMPARE(viewer->size(), QSize(630, 470));
    QCOMPARE(viewer->pos(), QPoint(0, 0));
    QVERIFY(viewer->toPlainText().contains(QLatin1String("Discover")));

    // Shown again as it is: no reload, no new place or size.
    const QString shownText = viewer->toPlainText();
    QFile file(helpPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<html><body><p>A different page that is long enough.</p></body></html>");
    file.close();
    viewer->hide();
    viewer->resize(300, 200);
    monitor.Button("help")->click();
    QCOMPARE(monitor.HelpViewer(), viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->size(), QSize(300, 200));
    QCOMPARE(viewer->toPlainText(), shownText);
}

void TestMonitorWindow::helpFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("oddName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("found");
    QTest::newRow("page a named pipe") << "smhelp.htm" << int(OddFile::Kind::Pipe) << false;
    QTest::newRow("page a directory") << "smhelp.htm" << int(OddFile::Kind::Directory) << false;
    QTest::newRow("page a device") << "smhelp.htm" << int(OddFile::Kind::Device) << false;
    // A page that is there, with a picture that is a pipe: the page shows.
    QTest::newRow("picture a named pipe") << "picture.png" << int(OddFile::Kind::Pipe) << true;
}

// Whatever stands in the help folder, "&Help" answers at once, and the
// monitor keeps serving its clients.
void TestMonitorWindow::helpFileThatIsNoFile()
{
    QFETCH(QString, oddName);
    QFETCH(int, kind);
    QFETCH(bool, found);

    QTemporaryDir folder;
    const QDir help(folder.filePath(QStringLiteral("help")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("help")));
    if (found) {
        QFile page(help.filePath(QStringLiteral("smhelp.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h1>Switch Monitor</h1><img src=\"picture.png\">"
                   "<p>How the monitor finds and watches the switches.</p></body></html>");
    }
    const OddFile odd(help.filePath(oddName), OddFile::Kind(kind));
    QVERIFY(odd.ok());
    QVERIFY(QDir::setCurrent(folder.path()));

    WindowMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient client;
    // Waits up to 20 s for the monitor to count exactly one client.
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    // A request, answered at once without a unit: time from its sending to
    // the answer's arrival.
    auto answerMs = [&] {
        QElapsedTimer clock;
        clock.start();
        client.Send("10:(c11,s1,o1,i1):\r\n");
        return WaitUntil([&] { return client.received.contains('\n'); }, 1000, {&client})
                   ? clock.elapsed() : -1;
    };

    // A read that blocks would never return: end the test instead of hanging.
    ::alarm(60);
    QString caption;
    qint64 answeredInBox = -1;
    if (!found) {
        // The answer is timed while the box is still open, so the client must be served during the
        // modal box.
        OnNextModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            answeredInBox = answerMs();
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
    }
    monitor.Button("help")->click();
    ::alarm(0);

    if (found) {
        QVERIFY(monitor.HelpViewer()->isVisible());
        QVERIFY(qobject_cast<QTextBrowser*>(monitor.HelpViewer())
                    ->toPlainText().contains(QLatin1String("watches the switches")));
        // Here the page is shown; the client is then checked once the viewer is up.
        QVERIFY2(answerMs() >= 0, "no answer within 1 s");
        return;
    }
    QCOMPARE(caption, QStringLiteral("Help File Not Found"));
    QVERIFY(!monitor.HelpViewer()->isVisible());
    QVERIFY2(answeredInBox >= 0, "no answer within 1 s");
}

// The help viewer, a window of its own, goes with the monitor window, so
// the program ends as the role start runs it: quitting with its last window.
void TestMonitorWindow::quitWithHelpViewerOpenEndsTheProgram()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("help")));
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_HELP_FILE),
                        folder.filePath(QStringLiteral("help/smhelp.htm"))));
    QVERIFY(QDir::setCurrent(folder.path()));

    WindowMonitor monitor;
    // Lets the zero-delay single shot connect the buttons before Help and Quit are clicked.
    QCoreApplication::processEvents();
    monitor.Button("help")->click();
    QVERIFY(monitor.HelpViewer() && monitor.HelpViewer()->isVisible());

    // The program's own ending is reproduced: closing the last window quits the loop.
    QMetaObject::Connection quit =
        connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    // Quit is clicked from inside the running loop. The 5 s timer exits with 1, so a result of 0
    // means the loop ended through lastWindowClosed.
    QTimer::singleShot(0, &monitor, [&] { monitor.Button("Quit")->click(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    const int result = QCoreApplication::exec();
    // Disconnected so that later tests closing windows do not quit the application.
    disconnect(quit);
    QCOMPARE(result, 0);
    QVERIFY(!monitor.isVisible());
    QVERIFY(!monitor.HelpViewer()->isVisible());
}

void TestMonitorWindow::closingDuringScanEndsIt_data()
{
    QTest::addColumn<bool>("closeDuringScan");
    QTest::addColumn<int>("maxComport");
    QTest::newRow("not closed") << false << 4;
    QTest::newRow("closed") << true << 4;
    // No port step at all: only the last loop could announce.
    QTest::newRow("closed, no COM port to scan") << true << 0;
}

void TestMonitorWindow::closingDuringScanEndsIt()
{
    QFETCH(bool, closeDuringScan);
    QFETCH(int, maxComport);
    WindowMonitor monitor;
    // Above the highest port: touched by no port step, only announced by the
    // pass's last loop.
    monitor.AddUnit(7, 3);
    // Zero leaves no port step, so the unit can appear only through the pass's last loop.
    monitor.SetMaxComport(maxComport);
    bool discoverEnabledDuringScan = true;
    Qt::CursorShape cursorDuringScan = Qt::ArrowCursor;
    // This zero-delay shot can fire only while FullScan processes events. The values it records
    // are therefore those seen mid-scan, and the Quit click lands during the scan.
    QTimer::singleShot(0, &monitor, [&] {
        discoverEnabledDuringScan = monitor.Button("discover")->isEnabled();
        cursorDuringScan = monitor.cursor().shape();
        if (closeDuringScan)
            monitor.Button("Quit")->click();
    });
    monitor.FullScan();

    QVERIFY(!discoverEnabledDuringScan);
    QCOMPARE(cursorDuringScan, Qt::WaitCursor);
    // After the scan the cursor is back to the arrow and Discover is enabled again, including
    // after Quit.
    QCOMPARE(monitor.cursor().shape(), Qt::ArrowCursor);

    QCOMPARE(monitor.IsQuitting(), closeDuringScan);
    QCOMPARE(monitor.isVisible(), !closeDuringScan);
    const int announced = int(std::count_if(monitor.traces.cbegin(), monitor.traces.cend(),
                                            IsMonitorMessage01));
    // Without Quit, the unit on port 7 unit 3 gives one trace starting "01:(" and one list entry.
    // With Quit it gives neither.
    QCOMPARE(announced, closeDuringScan ? 0 : 1);
    QCOMPARE(monitor.SwitchList()->count(), closeDuringScan ? 0 : 1);
    QVERIFY(monitor.Button("discover")->isEnabled());

    // Later passes end at once.
    monitor.traces.clear();
    // Once quitting, a known-switch pass leaves no trace at all.
    monitor.KnownSwitchScan();
    QCOMPARE(monitor.traces.isEmpty(), closeDuringScan);
}

void TestMonitorWindow::runConfigKeepsNoPortUntilChosen_data()
{
    QTest::addColumn<QString>("chosen");  // empty: only OK
    QTest::addColumn<int>("stored");
    QTest::newRow("OK alone") << QString() << 0;
    QTest::newRow("a port chosen") << "COM3" << 3;
}

void TestMonitorWindow::runConfigKeepsNoPortUntilChosen()
{
    QFETCH(QString, chosen);
    QFETCH(int, stored);
    // Stored port 0 makes the dialog show None.
    OptionsStore().setValue(QStringLiteral("/defaults/sm/options/maxcmpt"), 0);
    WindowMonitor monitor;
    QString shownPort;
    OnNextModal([&](QWidget* modal) {
        auto* ports = modal->findChild<QComboBox*>(QStringLiteral("comports"));
        shownPort = ports->currentText();
        // When CONFIG_SHOTS names a folder, a picture of the dialog is saved there. Otherwise
        // nothing is written.
        const QString dir = qEnvironmentVariable("CONFIG_SHOTS");
        if (!dir.isEmpty())
            modal->grab().save(QDir(dir).filePath("config-no-port.png"));
        if (!chosen.isEmpty())
            ports->setCurrentIndex(ports->findText(chosen));
        modal->findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
    });
    monitor.Button("configure")->click();

    QCOMPARE(shownPort, QStringLiteral("None"));
    QCOMPARE(OptionsStore().value(QStringLiteral("/defaults/sm/options/maxcmpt")).toInt(), stored);
    QCOMPARE(monitor.MaxComport(), stored);
}

void TestMonitorWindow::textsShowWhole_data()
{
    QTest::addColumn<int>("pointSize"); // 0: the default font
    QTest::newRow("default font") << 0;
    QTest::newRow("large font") << 16;
}

void TestMonitorWindow::textsShowWhole()
{
    QFETCH(int, pointSize);
    // The application font is kept so that the large-font row can restore it at the end.
    const QFont original = QApplication::font();
    if (pointSize > 0) {
        QFont large = original;
        large.setPointSize(pointSize);
        QApplication::setFont(large);
    }
    {
        SmConfig dialog(4, 15, 30);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The form's size is the least it takes.
        QVERIFY(dialog.width() >= 402 && dialog.height() >= 213);
        VerifyTextsWhole(&dialog);
    }
    {
        WindowMonitor monitor;
        // An entry using the largest port, unit and sizes is added before the texts are checked.
        monitor.AddSwitchToList(StateText(10, 15, 32, 32));
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        // The window must keep at least its 500x200 form size.
        QVERIFY(monitor.width() >= 500 && monitor.height() >= 200);
        VerifyTextsWhole(&monitor);
    }
    QApplication::setFont(original);
}

QTEST_MAIN(TestMonitorWindow)
#include "test_monitor_window.moc"
