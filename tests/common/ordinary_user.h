// Programs that a test runs as an ordinary user: user and group 65534 with
// no other group when the test runs as root (root passes every permission
// check and would hide what an ordinary user meets), else the test's own
// user as it is.
//
// User 65534 may not be able to enter the folders the build lies in: a
// clone inside a folder that only its owner may enter (as `mktemp -d` makes
// one) is out of its reach. So the programs, and the files that the test's
// environment names for them (the offscreen platform's screen file, the
// sanitizers' suppressions), are copied into a fresh folder that every user
// may enter, removed with this object; and that user's access to every copy
// is checked at once, so that a test fails saying why instead of waiting on
// a program that never ran.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

class OrdinaryUser {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    static bool DropsRights() { return ::geteuid() == 0; }

    // Copies the programs (given by their paths) and checks the copies;
    // Error() then says what failed, if anything.
    explicit OrdinaryUser(const QStringList& programs = {})
    {
        if (!DropsRights())
            return;
        if (!dir_.isValid()
            || !QFile::setPermissions(dir_.path(), kEveryoneEnters)) {
            error_ = QStringLiteral("no folder for the ordinary user's copies in %1: %2")
                         .arg(QDir::tempPath(), dir_.errorString());
            return;
        }
        for (const QString& program : programs)
            programs_ << Copy(program, kEveryoneEnters);
        CopyNamedFiles();
        if (error_.isEmpty())
            Check();
    }

    // Empty when the ordinary user can run every program given.
    const QString& Error() const { return error_; }

    // What starts the program (one of those given, by its own path, or a
    // system program) with these arguments as the ordinary user.
    Command Run(const QString& program, const QStringList& arguments = {}) const
    {
        const int index = originals_.indexOf(program);
        return As(index >= 0 ? copies_.at(index) : program, arguments, settings_);
    }

    // The copy of a program given (its own path when none was made), and
    // the variables that name the copied files, "VARIABLE=value": for a
    // test that runs the copies as users of its own.
    QString CopyOf(const QString& program) const
    {
        const int index = originals_.indexOf(program);
        return index >= 0 ? copies_.at(index) : program;
    }
    const QStringList& Settings() const { return settings_; }

    // Whether the ordinary user may open the device for reading and writing
    // (and closes it at once): what the next program of any user needs.
    static bool CanOpen(const QString& device)
    {
        const Command open = As(QStringLiteral("sh"),
                                {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\""), device});
        QProcess opener;
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start(open.program, open.arguments);
        return opener.waitForFinished(kCheckMs) && opener.exitStatus() == QProcess::NormalExit
               && opener.exitCode() == 0;
    }

private:
    static constexpr QFile::Permissions kEveryoneEnters =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    static constexpr QFile::Permissions kEveryoneReads =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    static constexpr int kCheckMs = 30000;
    inline static const QStringList kDropRights = {
        QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
        QStringLiteral("--clear-groups")};

    // The program as the ordinary user, with these variables set for it.
    static Command As(const QString& program, const QStringList& arguments,
                      const QStringList& settings = {})
    {
        if (!DropsRights())
            return {program, arguments};
        QStringList args = kDropRights + QStringList{QStringLiteral("--"), program} + arguments;
        if (settings.isEmpty())
            return {QStringLiteral("setpriv"), args};
        return {QStringLiteral("env"), settings + QStringList{QStringLiteral("setpriv")} + args};
    }

    // A copy in a folder of its own, so that it keeps its name.
    QString Copy(const QString& file, QFile::Permissions permissions)
    {
        const QString folder = dir_.filePath(QString::number(copies_.size()));
        const QString copy = folder + QLatin1Char('/') + QFileInfo(file).fileName();
        if (!QDir().mkdir(folder) || !QFile::setPermissions(folder, kEveryoneEnters)
            || !QFile::copy(file, copy) || !QFile::setPermissions(copy, permissions)) {
            if (error_.isEmpty())
                error_ = QStringLiteral("%1 could not be copied to %2").arg(file, copy);
        }
        originals_ << file;
        copies_ << copy;
        return copy;
    }

    // Variables whose value names a file by "key=path" in a list of items
    // that colons part, as Qt's platform and the sanitizers read them.
    void CopyNamedFiles()
    {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QList<QPair<QString, QString>> named = {
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("configfile=")},
            {QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=")},
            {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("suppressions=")},
            {QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("suppressions=")}};
        for (const auto& [variable, key] : named) {
            QStringList items = env.value(variable).split(QLatin1Char(':'));
            bool copied = false;
            for (QString& item : items) {
                if (item.startsWith(key) && QFileInfo(item.mid(key.size())).isFile()) {
                    item = key + Copy(item.mid(key.size()), kEveryoneReads);
                    copied = true;
                }
            }
            if (copied)
                settings_ << variable + QLatin1Char('=') + items.join(QLatin1Char(':'));
        }
    }

    // One run as the ordinary user that reads every copy and finds every
    // program executable; the first that fails is named.
    void Check()
    {
        QStringList args = {QStringLiteral("-c"),
                            QStringLiteral("n=$1; shift; for f; do "
                                           "if [ $n -gt 0 ]; then [ -x \"$f\" ]; else [ -r \"$f\" ]; fi "
                                           "|| { echo \"$f\"; exit 1; }; n=$((n - 1)); done"),
                            QStringLiteral("sh"), QString::number(programs_.size())};
        args += copies_;
        const Command check = Run(QStringLiteral("sh"), args);
        QProcess probe;
        probe.start(check.program, check.arguments);
        if (!probe.waitForFinished(kCheckMs) || probe.exitStatus() != QProcess::NormalExit) {
            error_ = QStringLiteral("This machine cannot run a program as an ordinary user "
                                    "(setpriv --reuid=65534 failed or is missing)");
            return;
        }
        const QString denied = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
        if (probe.exitCode() == 0)
            return;
        if (denied.isEmpty()) {
            error_ = QStringLiteral("This machine cannot run a program as an ordinary user "
                                    "(setpriv --reuid=65534: %1)")
                         .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
            return;
        }
        error_ = QStringLiteral("user 65534 cannot use %1 (a copy of %2): every user must be able "
                                "to enter the folder for temporary files, %3")
                     .arg(denied, originals_.value(copies_.indexOf(denied)), QDir::tempPath());
    }

    QTemporaryDir dir_;
    QStringList originals_;
    QStringList copies_;
    QStringList programs_;
    QStringList settings_; // "VARIABLE=value" for the copied files
    QString error_;
};
