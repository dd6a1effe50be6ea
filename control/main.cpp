// Entry of pellor2: "-sm" as the very first argument starts the switch
// monitor, "--help" or "--version" there prints and ends, anything else
// starts the control program.

#include <cstring>

#include "control/guimain.h"
#include "control/infooptions.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv)
{
    // Before the toolkit, a socket or a serial port takes a descriptor: none
    // of them may become standard input, output or error, where the debug
    // and error text of the program would go into it.
    if (!platform::OpenStandardDescriptors("pellor2"))
        return 1;
    if (AnswerInfoOption(argc, argv))
        return 0;
    // Decided before the toolkit sees the command line: only the first
    // argument counts, and only exactly "-sm".
    if (argc >= 2 && std::strcmp(argv[1], "-sm") == 0)
        return StartMonitor(argc, argv);
    return StartControlProgram(argc, argv);
}
