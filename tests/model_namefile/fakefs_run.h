// A test program started again as its own child, with the file system the
// variables ask of the preloaded shim (fakefs_shim.c, FAKEFS_SHIM its
// path).
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "tests/common/ordinary_user.h"

// Starts this program with the settings ("VARIABLE=value") and arguments;
// as the ordinary user (tests/common/ordinary_user.h) when `ordinary`.
inline void StartOnFakeFs(QProcess& child, const QStringList& settings, const QStringList& args,
                          bool ordinary = false)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString shim = QStringLiteral(FAKEFS_SHIM);
    static const OrdinaryUser user({self, shim});
    OrdinaryUser::Command run {self, args};
    if (ordinary) {
        if (!user.Error().isEmpty())
            qWarning("%s", qPrintable(user.Error()));
        run = user.Run(self, args);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), ordinary ? user.CopyOf(shim) : shim);
    // The sanitizers' runtime would refuse a library preloaded before it.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    for (const QString& setting : settings)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.start(run.program, run.arguments);
}
