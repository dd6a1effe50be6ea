// Entry of pellor2: "-sm" as the very first argument starts the switch
// monitor, anything else the control program.

#include <cstring>

#include "control/guimain.h"

int main(int argc, char** argv)
{
    // Decided before the toolkit sees the command line: only the first
    // argument counts, and only exactly "-sm".
    if (argc >= 2 && std::strcmp(argv[1], "-sm") == 0)
        return StartMonitor(argc, argv);
    return StartControlProgram(argc, argv);
}
