// The control program against the real monitor (in this process) on an
// emulated switch line: the switch is listed and viewed, both ends of the
// link send each write at once, a view's request drives the unit, and the
// answer reaches the view; an output that another
// client puts on no input shows on none in an open and a new view.

#include <QImage>
#include <QLabel>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "control/floatwindow.h"
#include "control/monitorlink.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "model/switchstate.h"
#include "model/virtualswitch.h"
#include "monitor/smclientconnection.h"
#include "monitorfixture.h"
#include "views/baseswitchview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewicon.h"
#include "views/viewwindow.h"

namespace {

// The control program and the monitor on an emulated line with one 4x4
// KVM and audio unit at address 1, whose matrix view opens by default.
struct Session {
    ControlEnvironment env;
    SwitchEmulator emu;
    TestMonitor monitor;
    int launches = 0;
    std::unique_ptr<MatrixSwitcher> window;
    BaseSwitchView* view = nullptr;

    // Check QTest::currentTestFailed() after it.
    void Start()
    {
        SettingsHandler options;
        options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
        options.SetGuiRunTimes(1);
        options.SetRemoteOnly(false);
        options.SetDefaultViews({1});

        QVERIFY2(emu.start(), qPrintable(emu.lastError()));
        QVERIFY(emu.addUnit(1, 4, 4));
        PointComPortsAt(emu.ptyPath().toLocal8Bit());

        monitor.SetMaxComport(1);
        // The unit's power-on state: every output on the input of its number.
        SwitchState* record = monitor.AddUnit(1, 1);
        record->SetAudioSwitching(TriState::Yes);
        for (int o = 1; o <= 4; ++o) {
            record->SetKVMConnection(o, quint8(o));
            record->SetAudioConnection(o, quint8(o));
        }
        QVERIFY(monitor.Listen());

        window = MakeWindow(&launches);
        window->Go();
        QTRY_COMPARE(window->OpenViews().size(), 1);
        view = window->OpenViews().at(0);
        QVERIFY(view->virtualSwitch());
    }

    ~Session()
    {
        window.reset();
        qputenv("COM1", "/nonexistent/com1");
    }
};

// The cells of a matrix row that show a connection (not white inside).
QList<int> LitCells(MatrixView* matrix, int row)
{
    const QImage image = matrix->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<int> lit;
    for (int c = 1; c <= matrix->numInputs(); ++c) {
        const QRect inside = matrix->matrixLayout()->CellRect(row, c).adjusted(1, 1, -1, -1);
        bool white = true;
        for (int y = inside.top(); y <= inside.bottom() && white; ++y)
            for (int x = inside.left(); x <= inside.right() && white; ++x)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        if (!white)
            lit << c;
    }
    return lit;
}

QStringList Texts(const QList<ViewIcon*>& tiles)
{
    QStringList texts;
    for (ViewIcon* tile : tiles)
        texts << tile->label()->text();
    return texts;
}

// Nagle's rule off: a write does not wait for the peer's acknowledgement of
// the one before (a delayed acknowledgement takes 40 ms or more).
bool SendsAtOnce(const QTcpSocket* socket)
{
    int on = 0;
    socklen_t size = sizeof on;
    return socket
           && ::getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size)
                  == 0
           && on != 0;
}

} // namespace

class TestControlWithMonitor : public QObject {
    Q_OBJECT
private slots:
    void viewDrivesTheUnit();
    void outputOnNoInputFromAnotherClient();
};

void TestControlWithMonitor::viewDrivesTheUnit()
{
    Session s;
    s.Start();
    if (QTest::currentTestFailed())
        return;

    QTreeWidget* switches = s.window->Sidebar()->SwitchList();
    QTRY_COMPARE(switches->topLevelItemCount(), 1);
    QCOMPARE(switches->topLevelItem(0)->text(0), QStringLiteral("Local"));
    QCOMPARE(switches->topLevelItem(0)->text(1), QStringLiteral("COM1"));
    QCOMPARE(switches->topLevelItem(0)->text(2), QStringLiteral(" 1"));
    // The monitor's answer and the state lines after it are two writes; so
    // are two requests in a row.
    QCOMPARE(s.monitor.Clients().size(), 1);
    QVERIFY(SendsAtOnce(s.monitor.Clients().first()->findChild<QTcpSocket*>()));
    const auto* link = s.window->findChild<MonitorLink*>();
    QVERIFY(link && link->IsUp());
    QVERIFY(SendsAtOnce(link->Socket()));
    VirtualSwitch* model = s.view->virtualSwitch();
    QVERIFY(model->GetConnectedInputNumber(2, CT::Kvm) != 3);

    s.view->makeConnection(model, 2, 3, CT::Kvm);
    QTRY_COMPARE_WITH_TIMEOUT(s.emu.unitState(1).kvm.value(1), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(model->GetConnectedInputNumber(2, CT::Kvm), 3, 30000);
    QCOMPARE(s.launches, 0);
}

// Another client disconnects output 2 for KVM and for audio: the open matrix
// view lights no cell in row 2, and a table view opened afterwards shows
// no input numbers for output 2.
void TestControlWithMonitor::outputOnNoInputFromAnotherClient()
{
    Session s;
    s.Start();
    if (QTest::currentTestFailed())
        return;
    auto* matrix = qobject_cast<MatrixView*>(s.view->viewWindow()->view());
    QVERIFY(matrix);
    VirtualSwitch* model = s.view->virtualSwitch();
    QTRY_VERIFY(model->IsValid());
    // Power-on state: output 2 on input 2 for both types.
    QTRY_COMPARE(LitCells(matrix, 2), QList<int>{2});

    RawClient client;
    QVERIFY(WaitUntil([&] { return s.monitor.Clients().size() == 2; }, 30000));
    for (const char* request : {"10:(c1,s1,o2,i0):\r\n", "11:(c1,s1,o2,i0):\r\n"}) {
        client.Send(request);
        const QByteArray answer = QByteArray("03:(c1,s1,n") + QByteArray(request).left(2) + "):";
        QVERIFY2(WaitUntil([&] { return client.received.contains(answer); }, 30000, {&client}),
                 request);
    }
    QCOMPARE(s.emu.unitState(1).kvm.value(1), 0);
    QCOMPARE(s.emu.unitState(1).audio.value(1), 0);

    QTRY_COMPARE_WITH_TIMEOUT(LitCells(matrix, 2), QList<int>{}, 30000);
    QCOMPARE(LitCells(matrix, 1), QList<int>{1});
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Kvm), 0);
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Audio), 0);

    s.window->slot_OpenLocalTableView(1, 1);
    BaseSwitchView* tableClient = nullptr;
    QTRY_VERIFY(tableClient = FindView(s.window.get(), QStringLiteral("127.0.0.1"), 3));
    TableView* table = nullptr;
    QTRY_VERIFY(table = qobject_cast<TableView*>(tableClient->viewWindow()->view()));
    QCOMPARE(Texts(table->kvmTiles()), (QStringList{"1", "", "3", "4"}));
    QCOMPARE(Texts(table->audioTiles()), (QStringList{"1", "", "3", "4"}));
    QCOMPARE(s.launches, 0);
}

QTEST_MAIN(TestControlWithMonitor)
#include "test_control_with_monitor.moc"
