// lintrop: drives one switch unit over one serial port from text menus.
#include "console/console_menus.h"
#include "console/device_port.h"
#include "platform/terminal_input.h"

#include <cstdio>

int main()
{
    platform::TerminalInput input;
    platform::ConsoleKeyDecoder keys(input);
    DevicePort port;
    ConsoleSettings settings;
    SerialLink link(port, settings, stdout);
    KeyEntry entry(keys, stdout);
    ConsoleMenus menus(settings, link, entry, stdout);
    return menus.Run();
}
