/*
 * Answers --help and --version by comparing only the first argument; anything else, or no argument
 * at all, is left to the console, which ignores it.
 */
#include "console/info_options.h"

#include <cstring>

namespace {

const char kUsage[] =
    "Usage: lintrop\n"
    "       lintrop --help | --version\n"
    "\n"
    "Serial test console for Quenlor matrix switches: drives one unit over one\n"
    "serial port from text menus, one command at a time, and shows the unit's\n"
    "answers. It takes no arguments; port, speed, unit address and reply wait\n"
    "are chosen in its Setup menu (COM1, 9600 baud and unit 1 at start) and\n"
    "are not kept.\n"
    "\n"
    "Serial ports: COMn (n = 1 to 4) is the device that the environment\n"
    "variable COMn names, for example COM1=/dev/ttyUSB0; when it is not set,\n"
    "/dev/ttyS<n-1> (COM1 is /dev/ttyS0). Ports are opened for exclusive use:\n"
    "stop a switch monitor (pellor2 -sm) that watches the same port first.\n";

} // namespace

bool AnswerInfoOption(int argc, char** argv, std::FILE* out)
{
    // Only argv[1] is looked at, so later arguments never change the answer.
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        // PELLOR2_VERSION must expand to a string, since it fills the %s.
        std::fprintf(out, "lintrop %s\n", PELLOR2_VERSION);
        return true;
    }
    // Matching is exact: forms such as -h or --help=x are not answered.
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, out);
        return true;
    }
    return false;
}
