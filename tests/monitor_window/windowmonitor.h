// A monitor for the window tests: the recording monitor of the server tests
// plus a launch counter in place of starting the control program, and views
// of the members these tests look at.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>

#include <functional>

#include "tests/common/open_loops.h"
#include "tests/monitor_server/monitorfixture.h"

class WindowMonitor : public TestMonitor {
public:
    ~WindowMonitor() override = default;

    QTimer* FullTimer() const { return fullScanTimer; }
    QTimer* KnownTimer() const { return knownScanTimer; }
    int MaxComport() const { return maxComport; }
    int FullScanFrequency() const { return fullScanFrequency; }
    int KnownScanFrequency() const { return knownScanFrequency; }
    QWidget* HelpViewer() const { return helpBrowser; }

    template <typename T>
    T* Child(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }
    QListWidget* SwitchList() const { return Child<QListWidget>("switchbox"); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }

    int launches = 0;

protected:
    void LaunchControlProgram() override { ++launches; }
};

// Both scan timers: running with the given interval, or stopped where the
// interval is negative.
inline void VerifyScanTimers(const WindowMonitor& monitor, int fullIntervalMs,
                             int knownIntervalMs)
{
    QCOMPARE(monitor.FullTimer()->isActive(), fullIntervalMs >= 0);
    QCOMPARE(monitor.KnownTimer()->isActive(), knownIntervalMs >= 0);
    if (fullIntervalMs >= 0)
        QCOMPARE(monitor.FullTimer()->interval(), fullIntervalMs);
    if (knownIntervalMs >= 0)
        QCOMPARE(monitor.KnownTimer()->interval(), knownIntervalMs);
}

// Entries of a list widget, top to bottom.
inline QStringList Entries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; list && i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Calls handle once with the next modal widget that opens (within 5 s), from
// inside its own event loop; handle must end it.
inline void OnNextModal(std::function<void(QWidget*)> handle)
{
    auto* poll = new QTimer(qApp);
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, handle] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete started;
        if (modal)
            AnswerInLoop(modal, handle);
    });
    poll->start(10);
}

// The options store the monitor's handler uses.
inline QSettings OptionsStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
                     QStringLiteral("Pellor2K"));
}

// Empties the options store, so that every getter answers its default.
inline void ClearOptions()
{
    QSettings store = OptionsStore();
    store.clear();
    store.sync();
}
