// The address dialog and the configuration dialog.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "control/guiconfig.h"
#include "control/ipdialog.h"
#include "popupanswer.h"
#include "textswhole.h"

namespace {

// Finds a push button anywhere below parent by its exact text, mnemonic ampersand included (so
// "&Ok", not "Ok"); the first match wins, and null comes back when no button has that text.
QPushButton* ButtonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Each private slot is a Qt Test function; a slot named x_data supplies the rows that QFETCH and
// QTEST read in x, which then runs once for each row.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // The rows pin the whole-text rule: four dot-separated decimal parts, each 0 to 255, with no
    // part having a leading zero ("01", "00") and nothing before or after, so a trailing dot, a
    // trailing space, an empty text or a host name is refused.
    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lowest") << "0.0.0.0" << true;
        QTest::newRow("highest") << "255.255.255.255" << true;
        QTest::newRow("usual") << "10.0.0.1" << true;
        QTest::newRow("two hundreds") << "249.200.199.100" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("leading zero") << "01.1.1.1" << false;
        QTest::newRow("inner zero") << "10.00.0.1" << false;
        QTest::newRow("three parts") << "1.1.1" << false;
        QTest::newRow("trailing dot") << "1.1.1.1." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("host name") << "localhost" << false;
        QTest::newRow("blank") << "1.1.1.1 " << false;
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        IPDialog dialog(nullptr, nullptr, true);
        auto* edit = dialog.findChild<QLineEdit*>();
        QVERIFY(edit);
        // Set past the validator, as a paste of a whole text would be judged.
        edit->setText(typed);
        // Gets "title/text" of the box that Ok opens on a refused address; it stays empty for
        // accepted rows, as the last comparison expects.
        QString warning;
        if (!accepted) {
            // Armed only for refused rows, before exec starts; its 5 ms poll hands over whatever
            // modal is active and closes it, which lets the click that opened the warning return.
            AnswerNextModal([&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    warning = box->windowTitle() + '/' + box->text();
                modal->close();
            });
        }
        // The zero timer fires once exec's loop runs. An accepted address ends the dialog on the
        // click; a refused one leaves it open after the warning, so reject() ends exec with
        // Rejected rather than leaving it waiting.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(ButtonWithText(&dialog, "&Ok"), Qt::LeftButton);
            if (dialog.isVisible())
                dialog.reject();
        });
        const int result = dialog.exec();
        QCOMPARE(result == QDialog::Accepted, accepted);
        // GetAddress gives the typed text only when the dialog was accepted; a refused or
        // cancelled dialog gives an empty string.
        QCOMPARE(dialog.GetAddress(), accepted ? typed : QString());
        QCOMPARE(warning, accepted ? QString() : QString("Invalid Host Address/Invalid Host Address Entered"));
    }

    // Keys go one at a time through the edit's validator, which drops each key that would make
    // impossible text. For "2567", "25" stays, while "256" and "257" exceed 255, so the 6 and the
    // 7 are dropped. For "1.2.3.4.5" the fourth dot is dropped and the last 5 joins the fourth
    // part as "45".
    void typingRefusesImpossibleText_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("partial address") << "192.168." << "192.168.";
        QTest::newRow("letters") << "1a.b2" << "1.2";
        QTest::newRow("number too big") << "2567" << "25";
        QTest::newRow("fifth part") << "1.2.3.4.5" << "1.2.3.45";
    }
    void typingRefusesImpossibleText()
    {
        IPDialog dialog;
        auto* edit = dialog.findChild<QLineEdit*>();
        QFETCH(QString, keys);
        QTest::keyClicks(edit, keys);
        QTEST(edit->text(), "shown");
    }

    void cancelTakesNothing()
    {
        // A valid address is typed first, so an empty GetAddress shows that Cancel discards it,
        // not that there was nothing to take.
        IPDialog dialog(nullptr, nullptr, true);
        dialog.findChild<QLineEdit*>()->setText("10.0.0.1");
        QTimer::singleShot(0, &dialog,
                           [&] { QTest::mouseClick(ButtonWithText(&dialog, "&Cancel"), Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(dialog.GetAddress().isEmpty());
    }

    void addressDialogLooks()
    {
        IPDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("New Connection"));
        QVERIFY(dialog.minimumWidth() > 0);
        QCOMPARE(dialog.maximumSize(), dialog.minimumSize());
        CheckTextsWhole(&dialog, "ipdialog");
    }

    // SetValues gets the mode flag and the view numbers. "checked" lists the object names of
    // checked buttons in the fixed order lnr ro line matrix table, and "defaults" is what
    // GetDefaultViews returns: the known numbers in ascending order, so {3, 1} gives {1, 3} and
    // {4, 0, 2} keeps only 2.
    void configValues_data()
    {
        QTest::addColumn<bool>("remoteOnly");
        QTest::addColumn<QList<int>>("views");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QList<int>>("defaults");
        QTest::newRow("(3, 1)") << false << QList<int>{3, 1} << "lnr matrix table" << QList<int>{1, 3};
        QTest::newRow("remote-only, all") << true << QList<int>{2, 3, 1} << "ro line matrix table"
                                          << QList<int>{1, 2, 3};
        QTest::newRow("none") << false << QList<int>{} << "lnr" << QList<int>{};
        QTest::newRow("other numbers") << true << QList<int>{4, 0, 2} << "ro line" << QList<int>{2};
    }
    void configValues()
    {
        QFETCH(bool, remoteOnly);
        QFETCH(QList<int>, views);
        GuiConfig dialog;
        // Every check box set first, so SetValues must clear as well as set.
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            b->setChecked(true);
        dialog.SetValues(remoteOnly, views);
        QStringList checked;
        // This fixed button order, not the dialog's layout, sets the order of names in the
        // expected string.
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(dialog.lnr), static_cast<QAbstractButton*>(dialog.ro),
                                   static_cast<QAbstractButton*>(dialog.line), static_cast<QAbstractButton*>(dialog.matrix),
                                   static_cast<QAbstractButton*>(dialog.table)}) {
            if (b->isChecked())
                checked << b->objectName();
        }
        QTEST(checked.join(' '), "checked");
        QCOMPARE(dialog.IsRemoteOnly(), remoteOnly);
        QTEST(dialog.GetDefaultViews(), "defaults");
    }

    void configFormAsDesigned()
    {
        GuiConfig dialog;
        QCOMPARE(dialog.objectName(), QString("IGuiConfig"));
        GuiConfig named(nullptr, "mine");
        QCOMPARE(named.objectName(), QString("mine"));
        QCOMPARE(dialog.windowTitle(), QString("QNL Trevant Configuration"));
        QVERIFY(dialog.lnr->isChecked());
        QVERIFY(!dialog.isSizeGripEnabled());
        QVERIFY(dialog.buttonOk->isDefault());
        // The user picks any set of default views, radio buttons one mode.
        dialog.line->setChecked(true);
        dialog.table->setChecked(true);
        QVERIFY(dialog.line->isChecked() && dialog.table->isChecked());
        // lnr and ro act as one exclusive pair: checking ro unchecks lnr, while the view boxes
        // checked above stay checked together.
        dialog.ro->setChecked(true);
        QVERIFY(!dialog.lnr->isChecked());
    }

    // The focused widget varies to show that Return on a check box and keypad Enter on a mode
    // button both reach the default Ok, and that Escape rejects.
    void configKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on a check box") << "matrix" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("keypad Enter on the mode") << "lnr" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Escape") << "line" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void configKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        GuiConfig dialog(nullptr, nullptr, true);
        QTimer::singleShot(0, &dialog, [&] {
            auto* target = dialog.findChild<QWidget*>(focus);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
            // When the key did not end the dialog, done(-1) makes exec return -1, which matches no
            // expected result, so the row fails instead of blocking.
            if (dialog.isVisible())
                dialog.done(-1);
        });
        QTEST(dialog.exec(), "result");
    }

    void tabbingSkipsRemoteOnly()
    {
        GuiConfig dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.lnr->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Fourteen Tab presses go round the focus chain, collecting each focused widget's object
        // name; ro must never be among them.
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QVERIFY2(!order.contains("ro"), qPrintable(order.join(' ')));
        QCOMPARE(order.mid(0, 3), (QStringList{"lnr", "buttonOk", "buttonCancel"}));
        // Backwards neither.
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QVERIFY(QApplication::focusWidget()->objectName() != "ro");
        }
        // Even when it is the checked mode.
        dialog.ro->setChecked(true);
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget()->objectName() != "ro");
        }
    }

    void configDialogLooks()
    {
        GuiConfig dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() >= 377 && dialog.height() >= 151);
        CheckTextsWhole(&dialog, "guiconfig");
    }
};

// Makes the application the tests need and runs every private slot of TestDialogs in turn.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
