// The web-server settings dialog against a stand-in main window: what it
// sends for each button and how monitor answers fill and mark its fields.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "control/monitorhub.h"
#include "control/wizard.h"

// Stands in for the main window: answers as a monitor would, and records
// every request line with its host.
class FakeMainWindow : public MonitorHub {
    Q_OBJECT
public:
    // Each line passed to SendMsgToSm, in the order sent; tests clear it just before the step they
    // check, so that earlier requests such as the constructor's read do not count.
    QStringList lines;
    // Host of each recorded line, kept at the same index as the matching entry in lines.
    QStringList hosts;

    void Answer(const QString& line, const QString& host = QStringLiteral("127.0.0.1"))
    {
        emit RmtSmMsgRecvd(line, host);
    }
    // Returns an empty string when nothing has been sent, so a comparison fails cleanly instead of
    // taking last() of an empty list.
    QString Last() const { return lines.isEmpty() ? QString() : lines.last(); }

public slots:
    // Records the request instead of passing it on. This is how every test observes what the
    // wizard sends and where it sends it.
    void SendMsgToSm(QString line, QString host) override
    {
        lines << line;
        hosts << host;
    }
};

namespace {

// This is the baseline answer most tests read first: dotted addresses with three-digit groups and
// a time-out of 900.
const QString kAnswer = QStringLiteral(
    "05:(c1,s1,n20,ip=192.168.001.020,m=255.255.255.000,gw=192.168.001.001,to=900):\r\n");
// A time-out longer than its field holds.
const QString kLongAnswer = QStringLiteral(
    "05:(c1,s1,n20,ip=192.168.001.020,m=255.255.255.000,gw=192.168.001.001,"
    "to=00000000000000300):\r\n");

// Italic text is how the tests tell that a field was sent and is waiting for the unit's answer.
bool Italic(const QLineEdit* f) { return f->font().italic(); }

// Types text into an emptied field the way a user does, through the
// field's validator.
void Type(QLineEdit* field, const QString& text)
{
    // The field is cleared first so that the keystrokes replace the old text rather than append to
    // it. Each key then passes through the validator, so refused characters never appear.
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Each slot builds its own FakeMainWindow and Wizard, so no state carries over between tests; a
// slot ending in _data supplies the rows for the slot of the same name.
class TestWizard : public QObject {
    Q_OBJECT
private slots:
    void sendsReadRequestOnOpenAndRead_data();
    void sendsReadRequestOnOpenAndRead();
    void answerFillsFields();
    void answerWithEmptyValuesTouchesOnlyTimeout();
    void foreignLinesChangeNothing_data();
    void foreignLinesChangeNothing();
    void timeoutIsRoundedToOfferedValue_data();
    void timeoutIsRoundedToOfferedValue();
    void onlyEditedFieldIsSentAndMarked();
    void okSendsOnlyWhatChanged();
    void answerKeepsWhatTheUserTyped_data();
    void answerKeepsWhatTheUserTyped();
    void sentFieldTakesTheAnswerUntilTypedAgain();
    void overLongValueIsShownCutAndKept();
    void eachEditSendsThatFieldAlone_data();
    void eachEditSendsThatFieldAlone();
    void submitButtonFollowsFields();
    void fieldsRefuseImpossibleInput_data();
    void fieldsRefuseImpossibleInput();
    void impossibleAddressIsNeverSent();
    void modalRunTakesAnswerAndEnterFinishes();
    void shortcutsSubmitAndRead();
    void cancelSendsNothing();
    void tracesOnlyWhenTurnedOn();
    void showsEveryTextWhole();
};

void TestWizard::sendsReadRequestOnOpenAndRead_data()
{
    QTest::addColumn<QString>("rowHost");
    QTest::addColumn<int>("comport");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("line");
    QTest::newRow("local row") << "Local" << 2 << 7 << "127.0.0.1" << "20:(c2,s7):\r\n";
    QTest::newRow("remote row") << "10.0.0.9" << 10 << 15 << "10.0.0.9" << "20:(c10,s15):\r\n";
}

void TestWizard::sendsReadRequestOnOpenAndRead()
{
    QFETCH(QString, rowHost);
    QFETCH(int, comport);
    QFETCH(int, unit);
    QFETCH(QString, host);
    QFETCH(QString, line);
    FakeMainWindow main;
    // The constructor sends the read request at once, which is why one line is already recorded
    // before any click.
    Wizard w(&main, rowHost, comport, unit);
    QCOMPARE(w.host(), host);
    QCOMPARE(main.lines, QStringList{line});
    QCOMPARE(main.hosts, QStringList{host});

    // Read repeats exactly the same request to the same host.
    w.readButton()->click();
    QCOMPARE(main.lines, (QStringList{line, line}));
    QCOMPARE(main.hosts.last(), host);
}

void TestWizard::answerFillsFields()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    for (QLineEdit* f : {w.addressField(), w.maskField(), w.gatewayField(), w.timeoutField()})
        QVERIFY(f->text().isEmpty());
    // With every field empty there is nothing whole to submit, so Submit starts disabled.
    QVERIFY(!w.submitButton()->isEnabled());

    main.Answer(kAnswer);
    QCOMPARE(w.addressField()->text(), QString("192.168.001.020"));
    QCOMPARE(w.maskField()->text(), QString("255.255.255.000"));
    QCOMPARE(w.gatewayField()->text(), QString("192.168.001.001"));
    QCOMPARE(w.timeoutField()->text(), QString("900"));
    QVERIFY(w.submitButton()->isEnabled());

    // The answer's c and s fields name no unit: any 05 of this host counts.
    main.Answer("05:(c1,s1,n20,ip=10.0.0.2,m=,gw=,to=60):\r\n");
    QCOMPARE(w.addressField()->text(), QString("10.0.0.2"));
    // An empty m= leaves the mask as it was rather than clearing it.
    QCOMPARE(w.maskField()->text(), QString("255.255.255.000"));

    // A malformed address is no value: neither a shorter part of it shows
    // nor does it count as read, so nothing is sent for the fields.
    main.Answer("05:(c1,s1,n20,ip=10.0.0.123456,m=255.255.255.0000,gw=1.2.3.4.5,to=60):\r\n");
    QCOMPARE(w.addressField()->text(), QString("10.0.0.2"));
    QCOMPARE(w.maskField()->text(), QString("255.255.255.000"));
    QCOMPARE(w.gatewayField()->text(), QString("192.168.001.001"));
    main.lines.clear();
    w.okButton()->click();
    // OK still sends a request when nothing changed, with an empty field list after the trailing
    // comma. Read's request has no such comma.
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
}

void TestWizard::answerWithEmptyValuesTouchesOnlyTimeout()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer(kAnswer);
    main.Answer("05:(c1,s1,n20,ip=,m=,gw=,to=):\r\n");
    QCOMPARE(w.addressField()->text(), QString("192.168.001.020"));
    QCOMPARE(w.gatewayField()->text(), QString("192.168.001.001"));
    // Unlike ip, m and gw, an empty to= does clear the time-out field.
    QCOMPARE(w.timeoutField()->text(), QString());

    // The empty time-out is now the value read, so it is not sent; the
    // address fields equal theirs too. Submit waits for a whole time-out.
    QVERIFY(!w.submitButton()->isEnabled());
    main.lines.clear();
    w.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
}

void TestWizard::foreignLinesChangeNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("host");
    QTest::newRow("other host") << kAnswer << "10.0.0.9";
    // The reply's host is compared with the resolved address, not with the row text "Local".
    QTest::newRow("Local is not a host text") << kAnswer << "Local";
    QTest::newRow("switch description") << "01:(c1;s1;i4;o4;t1;ip=1.2.3.4;to=5):\r\n" << "127.0.0.1";
    QTest::newRow("failed request") << "04:(c1,s1,n20):\r\n" << "127.0.0.1";
    // The missing closing ")" makes the line unreadable as an answer.
    QTest::newRow("unclosed answer") << "05:(c1,s1,n20,ip=1.2.3.4,to=300\r\n" << "127.0.0.1";
}

void TestWizard::foreignLinesChangeNothing()
{
    QFETCH(QString, line);
    QFETCH(QString, host);
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer(line, host);
    for (QLineEdit* f : {w.addressField(), w.maskField(), w.gatewayField(), w.timeoutField()})
        QVERIFY(f->text().isEmpty());

    // Nothing counts as read: a typed address is still sent.
    Type(w.addressField(), "1.2.3.4");
    main.lines.clear();
    w.submitButton()->click();
    // Because no value was read, the typed address differs from the read one and is sent alone.
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,ip=1.2.3.4):\r\n"});
}

void TestWizard::timeoutIsRoundedToOfferedValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    // A typed time-out rounds up to the next offered value: 0 and an empty field give 60, 61 gives
    // 300, and 18001 gives 28800. Above the top value, 30000 comes down to 28800.
    QTest::newRow("0") << "0" << "60";
    QTest::newRow("60") << "60" << "60";
    QTest::newRow("61") << "61" << "300";
    QTest::newRow("18000") << "18000" << "18000";
    QTest::newRow("18001") << "18001" << "28800";
    QTest::newRow("30000 stands as intermediate") << "30000" << "28800";
    QTest::newRow("28800") << "28800" << "28800";
    // The comma is refused while typing, so "28,800" arrives as 28800.
    QTest::newRow("group separator refused") << "28,800" << "28800";
    QTest::newRow("typed then cleared") << "" << "60";
}

void TestWizard::timeoutIsRoundedToOfferedValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    FakeMainWindow main;
    Wizard w(&main, "Local", 3, 4);
    // A read time-out of 7 is none of the sent values, so every row's result differs from what was
    // read and goes out.
    main.Answer("05:(c1,s1,n20,ip=10.0.0.1,m=255.0.0.0,gw=10.0.0.254,to=7):\r\n");
    // This keystroke makes the field user-edited, even in the row that then types nothing after
    // the clear.
    QTest::keyClicks(w.timeoutField(), "1");
    Type(w.timeoutField(), typed);
    // OK submits as well, even while Submit waits for a whole number.
    main.lines.clear();
    w.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c3,s4,to=" + sent + "):\r\n"});
    // After OK the field shows the rounded value that was sent, not what was typed.
    QCOMPARE(w.timeoutField()->text(), sent);
    QVERIFY(Italic(w.timeoutField()));
    QVERIFY(!Italic(w.addressField()));
}

void TestWizard::onlyEditedFieldIsSentAndMarked()
{
    FakeMainWindow main;
    Wizard w(&main, "10.0.0.9", 1, 2);
    // The answer must come from the row's own host to be taken.
    main.Answer(kAnswer, "10.0.0.9");
    Type(w.maskField(), "255.255.0.0");
    main.lines.clear();
    main.hosts.clear();
    w.submitButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s2,m=255.255.0.0):\r\n"});
    QCOMPARE(main.hosts, QStringList{"10.0.0.9"});
    QVERIFY(Italic(w.maskField()));
    QVERIFY(!Italic(w.addressField()));
    QVERIFY(!Italic(w.gatewayField()));
    QVERIFY(!Italic(w.timeoutField()));

    // The mark stays until an answer fills the field again; one that leaves
    // the mask out keeps it.
    main.Answer("05:(c1,s1,n20,ip=1.1.1.1,to=60):\r\n", "10.0.0.9");
    QVERIFY(Italic(w.maskField()));
    main.Answer("05:(c1,s1,n20,ip=1.1.1.1,m=255.255.0.0,gw=1.1.1.254,to=60):\r\n", "10.0.0.9");
    QVERIFY(!Italic(w.maskField()));

    // All changed fields go together, in the unit's order.
    Type(w.gatewayField(), "1.1.1.1");
    Type(w.addressField(), "1.1.1.2");
    Type(w.timeoutField(), "300");
    main.lines.clear();
    w.submitButton()->click();
    // The parts appear in the order address, gateway, time-out, although they were typed gateway,
    // address, time-out.
    QCOMPARE(main.lines, QStringList{"20:(c1,s2,ip=1.1.1.2gw=1.1.1.1to=300):\r\n"});
}

void TestWizard::okSendsOnlyWhatChanged()
{
    // Before any answer the empty time-out is no request to change it.
    FakeMainWindow main;
    Wizard before(&main, "Local", 1, 1);
    main.lines.clear();
    before.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
    // OK accepts the dialog even when it has nothing to change.
    QCOMPARE(before.result(), int(QDialog::Accepted));
    QVERIFY(!Italic(before.timeoutField()));

    Wizard after(&main, "Local", 1, 1);
    main.Answer(kAnswer);
    main.lines.clear();
    after.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
}

void TestWizard::answerKeepsWhatTheUserTyped_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("answeredFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    // The field column indexes the list address, mask, gateway, time-out.
    QTest::newRow("address before any answer") << 0 << false << "10.0.0.7" << "ip=10.0.0.7";
    QTest::newRow("time-out before any answer") << 3 << false << "300" << "to=300";
    QTest::newRow("gateway between answers") << 2 << true << "10.0.0.254" << "gw=10.0.0.254";
    QTest::newRow("typed as the answer has it") << 1 << false << "255.0.0.0" << "";
}

// An answer that arrives after the user typed into a field (the first one
// can take seconds) fills the other fields only; OK then sends what was
// typed, unless the unit has that value already.
void TestWizard::answerKeepsWhatTheUserTyped()
{
    QFETCH(int, field);
    QFETCH(bool, answeredFirst);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    const QList<QLineEdit*> fields{w.addressField(), w.maskField(), w.gatewayField(),
                                   w.timeoutField()};
    if (answeredFirst)
        main.Answer(kAnswer);
    Type(fields.at(field), typed);
    // Every value here differs from kAnswer's, so a field the answer leaves alone is easy to see.
    main.Answer("05:(c1,s1,n20,ip=10.1.1.1,m=255.0.0.0,gw=10.1.1.254,to=600):\r\n");
    const QStringList read{"10.1.1.1", "255.0.0.0", "10.1.1.254", "600"};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fields.at(i)->text(), i == field ? typed : read.at(i));

    main.lines.clear();
    w.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1," + sent + "):\r\n"});
}

// A sent value waits for the unit's answer, which shows what the unit took;
// typed over before that, the field is the user's again.
void TestWizard::sentFieldTakesTheAnswerUntilTypedAgain()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer(kAnswer);
    Type(w.maskField(), "255.255.0.0");
    main.lines.clear();
    w.submitButton()->click();
    // No answer yet (a dropped link, say): Submit sends it again.
    w.submitButton()->click();
    // Two identical requests: the pending mask is re-sent while no answer has come.
    QCOMPARE(main.lines, QStringList(2, "20:(c1,s1,m=255.255.0.0):\r\n"));
    QVERIFY(Italic(w.maskField()));

    Type(w.maskField(), "255.255.255.0");
    // Typing over a sent value takes away its waiting mark.
    QVERIFY(!Italic(w.maskField()));
    main.Answer("05:(c1,s1,n20,ip=1.1.1.1,m=255.255.0.0,gw=1.1.1.254,to=60):\r\n");
    QCOMPARE(w.maskField()->text(), QString("255.255.255.0"));
    main.lines.clear();
    w.submitButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,m=255.255.255.0):\r\n"});

    main.Answer("05:(c1,s1,n20,ip=1.1.1.1,m=255.255.254.0,gw=1.1.1.254,to=60):\r\n");
    QCOMPARE(w.maskField()->text(), QString("255.255.254.0"));
    QVERIFY(!Italic(w.maskField()));
    main.lines.clear();
    w.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
}

void TestWizard::overLongValueIsShownCutAndKept()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer(kLongAnswer);
    // The 17-character value "00000000000000300" keeps its first 15 characters, giving
    // "000000000000003".
    QCOMPARE(w.timeoutField()->text(), QString("000000000000003"));
    // What the field shows is what was read: nothing to send back.
    main.lines.clear();
    w.submitButton()->click();
    w.okButton()->click();
    // Both Submit and OK send an empty field list, because the cut text counts as the value read.
    QCOMPARE(main.lines, (QStringList{"20:(c1,s1,):\r\n", "20:(c1,s1,):\r\n"}));
    QCOMPARE(w.timeoutField()->text(), QString("000000000000003"));
    QVERIFY(!Italic(w.timeoutField()));
}

void TestWizard::eachEditSendsThatFieldAlone_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("address") << 0 << "10.0.0.7" << "ip=10.0.0.7";
    QTest::newRow("mask") << 1 << "255.255.0.0" << "m=255.255.0.0";
    QTest::newRow("gateway") << 2 << "10.0.0.254" << "gw=10.0.0.254";
    QTest::newRow("cut time-out") << 3 << "600" << "to=600";
    // Retyping the cut text matches the value read, so nothing is sent and no field is marked.
    QTest::newRow("cut time-out retyped as shown") << 3 << "000000000000003" << "";
}

void TestWizard::eachEditSendsThatFieldAlone()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer(kLongAnswer);
    const QList<QLineEdit*> fields{w.addressField(), w.maskField(), w.gatewayField(),
                                   w.timeoutField()};
    Type(fields.at(field), typed);
    main.lines.clear();
    w.okButton()->click();
    QCOMPARE(main.lines, QStringList{"20:(c1,s1," + sent + "):\r\n"});
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(Italic(fields.at(i)), i == field && !sent.isEmpty());
}

void TestWizard::submitButtonFollowsFields()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    QVERIFY(!w.submitButton()->isEnabled());
    Type(w.addressField(), "10.0.0.1");
    QVERIFY(w.submitButton()->isEnabled());
    // Each of the other fields judges only its own new text.
    Type(w.maskField(), "255.255.");
    QVERIFY(!w.submitButton()->isEnabled());
    Type(w.addressField(), "10.0.0.2");
    QVERIFY(w.submitButton()->isEnabled());
    // "10.0" is not a whole address, so Submit turns off again.
    Type(w.addressField(), "10.0");
    QVERIFY(!w.submitButton()->isEnabled());
    Type(w.timeoutField(), "300");
    QVERIFY(w.submitButton()->isEnabled());
    // An answer leaves typed fields as they are, the button with them; one
    // that empties an untyped time-out ends on that field's judgement.
    main.Answer("05:(c1,s1,n20,ip=1.2.3.4,m=,gw=,to=):\r\n");
    QCOMPARE(w.timeoutField()->text(), QString("300"));
    QVERIFY(w.submitButton()->isEnabled());
    // This second wizard has no typed fields; its Submit state follows the answers alone.
    Wizard untyped(&main, "Local", 1, 1);
    main.Answer(kAnswer);
    QVERIFY(untyped.submitButton()->isEnabled());
    main.Answer("05:(c1,s1,n20,ip=1.2.3.4,m=,gw=,to=):\r\n");
    QVERIFY(!untyped.submitButton()->isEnabled());
}

void TestWizard::fieldsRefuseImpossibleInput_data()
{
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole address") << false << "255.255.255.255" << "255.255.255.255";
    QTest::newRow("leading zeros") << false << "010.000.000.005" << "010.000.000.005";
    // After "25" the 6 would make the group exceed 255, so it is refused.
    QTest::newRow("256 in a group") << false << "10.256.1.1" << "10.25.1.1";
    // A group holds at most three digits, so the fourth 0 is refused.
    QTest::newRow("four digits") << false << "1.2.3.1000" << "1.2.3.100";
    // A fourth dot is refused, so the 5 joins the last group and gives 45.
    QTest::newRow("fifth group") << false << "1.2.3.4.5" << "1.2.3.45";
    // The minus sign and the letter are refused, while the digits and the dot stay.
    QTest::newRow("letters and sign") << false << "-1a.2" << "1.2";
    QTest::newRow("negative time-out") << true << "-300" << "300";
    QTest::newRow("group separator") << true << "28,800" << "28800";
    // The time-out takes at most five digits, so the final 0 is refused.
    QTest::newRow("six digits") << true << "300000" << "30000";
    QTest::newRow("letters") << true << "12a" << "12";
}

void TestWizard::fieldsRefuseImpossibleInput()
{
    QFETCH(bool, timeout);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    // Only the address and time-out fields are checked here.
    QLineEdit* field = timeout ? w.timeoutField() : w.addressField();
    Type(field, typed);
    QCOMPARE(field->text(), shown);
}

void TestWizard::impossibleAddressIsNeverSent()
{
    // An answer can put any three-digit groups into a field; a group above
    // 255 still never goes out.
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    main.Answer("05:(c1,s1,n20,ip=999.1.1.1,m=255.0.0.0,gw=,to=60):\r\n");
    // The answer's text is shown as it stands, even with a group of 999.
    QCOMPARE(w.addressField()->text(), QString("999.1.1.1"));
    // setText skips the validator, which puts impossible addresses into the fields directly.
    w.addressField()->setText("999.1.1.2");
    w.maskField()->setText("1.2.3.4.5");
    w.gatewayField()->setText("10.0.0");
    main.lines.clear();
    w.okButton()->click();
    // None of the three impossible values is sent, and since the address was not sent it carries
    // no mark.
    QCOMPARE(main.lines, QStringList{"20:(c1,s1,):\r\n"});
    QVERIFY(!Italic(w.addressField()));
}

void TestWizard::modalRunTakesAnswerAndEnterFinishes()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 5);
    QString shownAddress;
    // A zero-delay timer runs inside exec's event loop, once the modal dialog is running.
    QTimer::singleShot(0, &w, [&] {
        main.Answer(kAnswer);
        shownAddress = w.addressField()->text();
        Type(w.gatewayField(), "192.168.1.2");
        // Return finishes the dialog, and the typed gateway goes out as it does.
        QTest::keyClick(w.gatewayField(), Qt::Key_Return);
    });
    // This guard rejects the dialog after 5 seconds, so a dialog that fails to finish makes the
    // test fail instead of hang.
    QTimer::singleShot(5000, &w, [&] { w.reject(); });
    QCOMPARE(w.exec(), int(QDialog::Accepted));
    QCOMPARE(shownAddress, QString("192.168.001.020"));
    // Only the gateway was typed, so it is the only part in the final request.
    QCOMPARE(main.Last(), QString("20:(c1,s5,gw=192.168.1.2):\r\n"));
}

void TestWizard::shortcutsSubmitAndRead()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    w.show();
    w.activateWindow();
    // The Alt shortcuts need the dialog to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    main.Answer(kAnswer);
    Type(w.addressField(), "10.0.0.7");
    w.addressField()->setFocus();

    main.lines.clear();
    QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
    // Alt+Right reads: it sends the bare request with no trailing comma. QTRY_COMPARE keeps
    // processing events until the line arrives.
    QTRY_COMPARE(main.lines, QStringList{"20:(c1,s1):\r\n"});
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(main.lines.size(), 2);
    QCOMPARE(main.lines.last(), QString("20:(c1,s1,ip=10.0.0.7):\r\n"));
    // Submitting through Alt+Left leaves the dialog open.
    QVERIFY(w.isVisible());

    // A disabled Submit takes no shortcut either.
    Type(w.maskField(), "255.");
    QVERIFY(!w.submitButton()->isEnabled());
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
    // This gives any stray request time to arrive before asserting that none did.
    QTest::qWait(300);
    QCOMPARE(main.lines.size(), 2);
}

void TestWizard::cancelSendsNothing()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    // The dialog is shown so that the later check can see Cancel hide it.
    w.show();
    main.Answer(kAnswer);
    Type(w.addressField(), "10.0.0.7");
    main.lines.clear();
    w.cancelButton()->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
    // Cancel sends nothing, even with a typed address that differs from the value read.
    QVERIFY(main.lines.isEmpty());
}

namespace {
// Collects "category: text" for each debug message; each pass clears it.
QStringList traces;
void RecordTrace(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only debug messages are kept; others are dropped and not forwarded to the previous handler.
    if (type == QtDebugMsg)
        traces << QString::fromLatin1(context.category) + ": " + text;
}
} // namespace

void TestWizard::tracesOnlyWhenTurnedOn()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    // The handler is installed after construction, so traces from the constructor's read are not
    // collected.
    const QtMessageHandler previous = qInstallMessageHandler(RecordTrace);
    // The first pass uses the default filter rules, and the second turns on debug output for
    // pellor2.trace.
    const QStringList rules{QString(), QStringLiteral("pellor2.trace.debug=true")};
    QList<QStringList> seen;
    for (const QString& rule : rules) {
        QLoggingCategory::setFilterRules(rule);
        traces.clear();
        main.Answer(kAnswer);
        Type(w.addressField(), "10.0.0.7");
        w.submitButton()->click();
        seen << traces;
    }
    qInstallMessageHandler(previous);
    // Restoring the handler and rules leaves logging unchanged for the tests that run later.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(seen.at(0), QStringList{});
    QCOMPARE(seen.at(1), (QStringList{"pellor2.trace: Got it", "pellor2.trace: Got it submit",
                                      "pellor2.trace: Send a new IP10.0.0.7"}));
}

void TestWizard::showsEveryTextWhole()
{
    FakeMainWindow main;
    Wizard w(&main, "Local", 1, 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Pictures are saved only when WIZARD_SHOTS names a directory.
    const QString dir = qEnvironmentVariable("WIZARD_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath("wizard-before.png"));

    // The widest possible values stress every field's width.
    main.Answer("05:(c1,s1,n20,ip=255.255.255.255,m=255.255.255.255,gw=255.255.255.255,to=28800):\r\n");
    Type(w.maskField(), "255.255.255.254");
    Type(w.timeoutField(), "28000");
    w.submitButton()->click();
    // The two edited fields carry the mark, so the "after" picture shows italic text.
    QVERIFY(Italic(w.maskField()) && Italic(w.timeoutField()));
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath("wizard-after.png"));

    // Labels and buttons must be at least as wide as their size hints.
    for (QLabel* label : w.findChildren<QLabel*>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    for (QPushButton* button : w.findChildren<QPushButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    // Each line edit's inner area must be strictly wider than its text, so no character is cut
    // off.
    for (QLineEdit* field : w.findChildren<QLineEdit*>()) {
        const int textWidth = field->fontMetrics().horizontalAdvance(field->text());
        QVERIFY2(field->contentsRect().width() > textWidth, qPrintable(field->text()));
    }
}

// QTEST_MAIN creates the application object and runs each private slot, with its _data rows where
// present.
QTEST_MAIN(TestWizard)
#include "test_wizard.moc"
