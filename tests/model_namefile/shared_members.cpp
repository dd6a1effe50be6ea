/*
 * Sets up, as root, a temporary base folder holding a shared folder and one private home per
 * member, then starts programs as a chosen member through setpriv and a shell that applies the
 * umask. The constructor does all the setup once. Check Error() before relying on Folder(), Home()
 * or Start(), because a failed step leaves the tree only partly made. Every per-member accessor
 * indexes the same kMembers table by the Member value, so the table's order must stay A, B, C, D.
 */
#include "tests/model_namefile/shared_members.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One member: the user and primary group setpriv switches to, and the name of its home under the
// base folder.
struct Identity {
    uid_t uid;
    gid_t group; // its own primary group
    const char* home;
};

// Indexed by Member, so the entries stay in the order A, B, C, D; each primary group number equals
// its user number.
const Identity kMembers[] = {
    {65534, 65534, "home-a"}, {4302, 4302, "home-b"}, {4303, 4303, "home-c"}, {4304, 4304, "home-d"}};
// The group given to the shared folder and passed to setpriv as each member's only supplementary
// group.
constexpr gid_t kSharedGroup = 4342;

} // namespace

bool SharedMembers::Possible()
{
    return ::geteuid() == 0;
}

SharedMembers::SharedMembers(const QStringList& programs) : m_copies(programs)
{
    if (!Possible()) {
        m_error = QStringLiteral("only root can set up users of a shared folder");
        return;
    }
    m_error = m_copies.Error();
    if (!m_error.isEmpty())
        return;
    // The base is opened to 0755 so members other than root can pass through it into the shared
    // folder and their homes.
    const QByteArray base = QFile::encodeName(m_base.path());
    const QByteArray shared = QFile::encodeName(Folder());
    // The shared folder is made with mode 0 and opened only after its chown, so it grants nothing
    // before its group is set. The && chain stops at the first failure, and every later step is
    // skipped.
    bool made = m_base.isValid() && ::chmod(base.constData(), 0755) == 0 && ::mkdir(shared.constData(), 0) == 0
        && ::chown(shared.constData(), 0, kSharedGroup) == 0 && ::chmod(shared.constData(), 02775) == 0;
    for (const Identity& member : kMembers) {
        const QByteArray home = base + '/' + member.home;
        // Each home is 0700 and owned by its member alone, so no member can enter another's home.
        made = made && ::mkdir(home.constData(), 0700) == 0 && ::chown(home.constData(), member.uid, member.group) == 0;
    }
    if (!made)
        m_error = QStringLiteral("the shared folder and the homes could not be made in %1").arg(m_base.path());
}

QString SharedMembers::Folder() const
{
    return m_base.filePath(QStringLiteral("shared"));
}

QString SharedMembers::Home(Member member) const
{
    return m_base.filePath(QString::fromLatin1(kMembers[member].home));
}

uid_t SharedMembers::Uid(Member member) const
{
    return kMembers[member].uid;
}

gid_t SharedMembers::Group() const
{
    return kSharedGroup;
}

QString SharedMembers::Name(Member member) const
{
    // Only A is expected to have a passwd entry; B, C and D give an empty name.
    const passwd* entry = ::getpwuid(Uid(member));
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

void SharedMembers::Start(QProcess& process, Member member, mode_t umask, const QString& program,
                          const QStringList& arguments) const
{
    const Identity& who = kMembers[member];
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = Home(member);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Each setting is split at its first '=': "K=a=b" sets K to "a=b".
    for (const QString& setting : m_copies.Settings())
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Folder());
    // setpriv keeps the umask it is given; a shell sets the member's.
    QStringList args = {QStringLiteral("--reuid=%1").arg(who.uid), QStringLiteral("--regid=%1").arg(who.group),
                        QStringLiteral("--groups=%1").arg(kSharedGroup), QStringLiteral("--"),
                        QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("umask \"$0\" && exec \"$@\""),
                        QStringLiteral("%1").arg(umask, 4, 8, QLatin1Char('0')), m_copies.CopyOf(program)};
    process.start(QStringLiteral("setpriv"), args + arguments);
}

QString SharedMembers::Run(Member member, mode_t umask, const QString& program, const QStringList& arguments,
                           int waitMs) const
{
    QProcess process;
    Start(process, member, umask, program, arguments);
    // A program still running after waitMs is killed and reaped, so no child outlives the call.
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("<no end>");
    }
    // Output and error are joined, not interleaved: all of stdout comes first.
    return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
}
