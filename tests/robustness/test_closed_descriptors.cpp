// lintrop and the monitor started with one of their standard descriptors
// closed (`prog <&-`, as some launchers and scripts leave them): the serial
// line never takes its number, so no key comes from the line, no text goes
// onto it, and the line hears commands only.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

#include "emulator_control.h"

namespace {

constexpr int kEndMs = 15000;
// The monitor's discovery of one unit: some 2 s, longer on a busy machine.
constexpr int kScanMs = 60000;

// What descriptor fd of process pid is open on.
QString DescriptorTarget(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// Every line the host sent is a command: two letters and two-digit fields.
bool OnlyCommands(const QList<QByteArray>& log)
{
    static const QRegularExpression command(QStringLiteral("^[A-Z]{2} \\d\\d(,\\d\\d)*$"));
    for (const QByteArray& line : log) {
        if (!command.match(QString::fromLatin1(line)).hasMatch())
            return false;
    }
    return true;
}

QString Shown(const QList<QByteArray>& log)
{
    QStringList lines;
    for (const QByteArray& line : log)
        lines << QString::fromLatin1(line.left(200).toPercentEncoding(" ,:;(){}'"));
    return lines.join(QLatin1Char('|'));
}

} // namespace

class TestClosedDescriptors : public QObject {
    Q_OBJECT

    SwitchEmulator emu_;

    // The program with descriptor fd closed, COM1 on the emulated line.
    void start(QProcess& program, const QString& path, const QStringList& arguments, int fd,
               QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        env.insert(QStringLiteral("COM1"), emu_.ptyPath());
        program.setProcessEnvironment(env);
        program.setChildProcessModifier([fd] { close(fd); });
        program.start(path, arguments);
        QVERIFY(program.waitForStarted());
    }

    void runLintrop(int fd);
    void runMonitor(int fd);

private slots:
    void cleanup() { emu_.stop(); }

    void lineTakesNoStandardDescriptor_data();
    void lineTakesNoStandardDescriptor();
};

void TestClosedDescriptors::lineTakesNoStandardDescriptor_data()
{
    QTest::addColumn<bool>("monitor"); // else lintrop
    QTest::addColumn<int>("fd");
    const char* const names[] = {"standard input", "standard output", "standard error"};
    for (const bool monitor : {false, true}) {
        for (int fd = 0; fd <= 2; ++fd) {
            const QByteArray row = QByteArray(monitor ? "monitor" : "lintrop") + ", no " + names[fd];
            QTest::newRow(row.constData()) << monitor << fd;
        }
    }
}

void TestClosedDescriptors::lineTakesNoStandardDescriptor()
{
    QFETCH(bool, monitor);
    QFETCH(int, fd);
    QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
    QVERIFY(emu_.addUnit(1, 4, 4));
    if (monitor)
        runMonitor(fd);
    else
        runLintrop(fd);
}

// Without standard input lintrop ends as at the end of its input, whatever
// the line sends; without standard output or error it runs a menu item from
// its keys and the line hears that command alone.
void TestClosedDescriptors::runLintrop(int fd)
{
    QProcess lintrop;
    start(lintrop, QStringLiteral(LINTROP_BIN), {}, fd);
    if (QTest::currentTestFailed())
        return;
    QByteArray out;
    const auto readOut = [&] { out += lintrop.readAllStandardOutput(); };
    if (fd == 0) {
        // Keys for "reset all units", should the line be read for keys.
        const bool menuShown = QTest::qWaitFor(
            [&] {
                readOut();
                return out.contains("Enter value: ") || lintrop.state() != QProcess::Running;
            },
            kEndMs);
        QVERIFY(menuShown);
        QVERIFY(emu_.sendUnasked("1e\r"));
    } else {
        lintrop.write("1f"); // "read unit size"; the pipe stays open
        QVERIFY2(QTest::qWaitFor([&] { return !emu_.logCommands().isEmpty(); }, kEndMs),
                 "lintrop sent no command");
        QCOMPARE(DescriptorTarget(lintrop.processId(), fd), QStringLiteral("/dev/null"));
        lintrop.closeWriteChannel();
    }
    QVERIFY(lintrop.state() == QProcess::NotRunning || lintrop.waitForFinished(kEndMs));
    readOut();
    QCOMPARE(lintrop.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lintrop.exitCode(), 0);
    if (fd != 1)
        QVERIFY2(out.endsWith("Are you sure? <Y/N> \n"), out.right(300).constData());
    if (fd == 2)
        QVERIFY2(out.contains("RU 01<CR>\nRU 01<CR>\n\n*<CR>\n\n04,04<CR>"), out.right(600).constData());
    const QList<QByteArray> log = emu_.logCommands();
    QVERIFY2(log == (fd == 0 ? QList<QByteArray>{} : QList<QByteArray>{"RU 01"}), qPrintable(Shown(log)));
}

// The monitor finds the unit and carries out a client's request, which it
// announces to its clients and on standard error; the descriptor that was
// closed is /dev/null, and the line hears commands only.
void TestClosedDescriptors::runMonitor(int fd)
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    for (int n = 2; n <= 10; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), QStringLiteral("/nonexistent/com%1").arg(n));
    QProcess pellor2;
    pellor2.setWorkingDirectory(home.path());
    start(pellor2, QStringLiteral(PELLOR2_BIN), {QStringLiteral("-sm")}, fd, env);
    if (QTest::currentTestFailed())
        return;
    // The scan has gone on to address 2: unit 1 is known.
    const bool scanned = QTest::qWaitFor(
        [&] { return emu_.logCommands().contains("RU 02") || pellor2.state() != QProcess::Running; },
        kScanMs);
    QVERIFY2(scanned && pellor2.state() == QProcess::Running,
             qPrintable("the monitor did not scan; it says: " + pellor2.readAllStandardError()));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
    QVERIFY(client.waitForConnected(kEndMs));
    client.write("10:(c1,s1,o1,i1):\r\n");
    QByteArray answers;
    const bool announced = QTest::qWaitFor(
        [&] {
            answers += client.readAll();
            return answers.contains("01:(c1;s1;");
        },
        kScanMs);
    QVERIFY2(announced, answers.constData());
    QCOMPARE(DescriptorTarget(pellor2.processId(), fd), QStringLiteral("/dev/null"));
    QVERIFY(kill(pid_t(pellor2.processId()), SIGTERM) == 0);
    QVERIFY(pellor2.waitForFinished(kEndMs));
    QCOMPARE(pellor2.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pellor2.exitCode(), 0);
    const QByteArray err = pellor2.readAllStandardError();
    if (fd != 2)
        QVERIFY2(err.contains("01:(c1;s1;i4;o4;"), err.constData());
    const QList<QByteArray> log = emu_.logCommands();
    QVERIFY2(OnlyCommands(log), qPrintable(Shown(log)));
}

QTEST_GUILESS_MAIN(TestClosedDescriptors)
#include "test_closed_descriptors.moc"
