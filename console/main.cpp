// lintrop: drives one switch unit over one serial port from text menus.
#include "console/console_menus.h"
#include "console/device_port.h"
#include "console/info_options.h"
#include "console/screen_record.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_input.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // First of all: the serial port must never become standard input (keys
    // read from the switch line) or output (menus written onto it).
    if (!platform::OpenStandardDescriptors("lintrop"))
        return 1;
    // Before the terminal is switched to single keys and COM1 is opened.
    if (AnswerInfoOption(argc, argv, stdout))
        return 0;
    // Kept for the whole run: a continue after a stop shows the screen again.
    ScreenRecord screen(stdout);
    std::FILE* out = screen.file() ? screen.file() : stdout;
    platform::TerminalInput input;
    platform::ConsoleKeyDecoder keys(input);
    DevicePort port;
    ConsoleSettings settings;
    SerialLink link(port, settings, out);
    KeyEntry entry(keys, out, &screen);
    ConsoleMenus menus(settings, link, entry, out);
    return menus.Run();
}
