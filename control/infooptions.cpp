/*
 * Answers the two information options before either role starts, looking only at argv[1].
 * "--version" prints one line. "--help" prints the fixed usage text and then the three file
 * locations for the current user and working folder. Only the help branch creates a
 * QCoreApplication, which it needs to work out those locations, and that application is destroyed
 * on return. Both answering branches return true, so the caller ends without opening a window, a
 * port or a socket.
 */
#include "control/infooptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstring>

#include "common/helpfolder.h"

namespace {

// Printed as is with fputs, so a '%' in it needs no escaping. It ends in a blank line because the
// printf below adds the file list directly after it.
const char kUsage[] =
    "Usage: pellor2 [-sm]\n"
    "       pellor2 --help | --version\n"
    "\n"
    "Quenlor matrix switch monitor and control program.\n"
    "\n"
    "  pellor2       the control program: shows and operates the units of the\n"
    "                switch monitor on this machine (TCP port 9901; when none\n"
    "                answers it starts \"pellor2 -sm\" in its own working folder)\n"
    "                and of monitors on other machines\n"
    "  pellor2 -sm   the switch monitor: owns the serial ports COM1 up to the\n"
    "                highest one set with its Configure button (COM4 by default),\n"
    "                finds and polls the units on them and serves control\n"
    "                programs on TCP port 9901; without a display run it with\n"
    "                QT_QPA_PLATFORM=offscreen\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Only the first argument chooses: \"-sm\" there starts the monitor (later\n"
    "arguments are ignored), any other command line the control program.\n"
    "\n"
    "Serial ports: COMn (n = 1 to 10) is the device that the environment\n"
    "variable COMn names, for example COM1=/dev/ttyUSB0; when it is not set,\n"
    "/dev/ttyS<n-1> (COM1 is /dev/ttyS0). A path that does not exist is a port\n"
    "without units.\n"
    "\n"
    "The system service pellor2.service runs the monitor in /var/lib/pellor2,\n"
    "which holds its options, and takes its COM ports from the file\n"
    "/etc/default/pellor2 only: a port not set there has no device.\n"
    "\n";

} // namespace

bool AnswerInfoOption(int argc, char** argv)
{
    // With no argument at all (argc 1), neither option applies and the roles decide.
    if (argc < 2)
        return false;
    // The comparison is exact, so "--version=1" or "-v" is no information option and ends in the
    // return false below.
    if (std::strcmp(argv[1], "--version") == 0) {
        // PELLOR2_VERSION fills a %s, so it must expand to a C string.
        std::printf("pellor2 %s\n", PELLOR2_VERSION);
        return true;
    }
    // Any other first argument, "-sm" included, leaves the choice of role to the caller.
    if (std::strcmp(argv[1], "--help") != 0)
        return false;

    // No toolkit beyond the core: the paths below need the application's
    // own folder and the settings' place for this user, nothing more.
    int coreArgc = 1;
    // coreArgc is a separate 1, so the toolkit sees only the program name and never parses the
    // later arguments. It must outlive app, which keeps a reference to it.
    QCoreApplication app(coreArgc, argv);
    // The same store as the options of both roles; nothing is read or written.
    const QSettings options(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
                            QStringLiteral("Pellor2K"));
    std::fputs(kUsage, stdout);
    // config.dat is resolved against the current working folder, so the path shown changes with
    // the folder pellor2 is started in.
    std::printf("Files, for this user in this working folder:\n"
                "  options     %s\n"
                "  port names  %s (the control program's)\n"
                "  manuals     %s\n",
                qPrintable(QDir::toNativeSeparators(options.fileName())),
                qPrintable(QDir::current().absoluteFilePath(QStringLiteral("config.dat"))),
                qPrintable(HelpFolder()));
    return true;
}
