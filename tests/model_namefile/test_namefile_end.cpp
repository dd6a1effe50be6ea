// The notes an end of the control program leaves for the next start: shown
// once, in the order left, and never held up by something that is not a
// file of ours in their place (a pipe there is passed over, the note goes
// to the user's data folder).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "model/namefile/notes.h"

class TestNameFileEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notesShowOnce_data();
    void notesShowOnce();

private:
    QTemporaryDir data;
};

void TestNameFileEnd::initTestCase()
{
    QVERIFY(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
}

void TestNameFileEnd::notesShowOnce_data()
{
    QTest::addColumn<bool>("pipeBeside");
    QTest::newRow("beside the file") << false;
    QTest::newRow("a pipe beside it: in the data folder") << true;
}

void TestNameFileEnd::notesShowOnce()
{
    QFETCH(bool, pipeBeside);
    QTemporaryDir work;
    const QString file = QDir(work.path()).filePath(QStringLiteral("config.dat"));
    const QString beside = file + QStringLiteral(".end-notes");
    if (pipeBeside)
        QVERIFY(::mkfifo(QFile::encodeName(beside).constData(), 0600) == 0);

    QElapsedTimer clock;
    clock.start();
    const QString first = LeaveNameFileNote(file, QStringLiteral("First note."));
    QVERIFY(!first.isEmpty());
    QCOMPARE(LeaveNameFileNote(file, QStringLiteral("Second note,\nover two lines.\n")), first);
    QCOMPARE(first == beside, !pipeBeside);
    QCOMPARE(TakeNameFileNotes(file), QStringLiteral("First note.\n\nSecond note,\nover two lines."));
    QVERIFY(!QFile::exists(first));
    QCOMPARE(TakeNameFileNotes(file), QString());
    QVERIFY(clock.elapsed() < 5000);
    // The pipe is not ours to remove.
    QCOMPARE(QFileInfo(beside).exists(), pipeBeside);
}

QTEST_GUILESS_MAIN(TestNameFileEnd)
#include "test_namefile_end.moc"
