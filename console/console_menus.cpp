/*
 * Drives the console session: Run prints the banner, opens the port through the serial link and
 * repeats the main menu until the exit is confirmed, and each submenu loops until ESC. Table items
 * go through RunCommandItem, which reads their numbers, fills the command fields and hands the
 * text to Exchange, which sends it, checks the echo and waits for the user. The revision numbers
 * are parsed once and shown in the banner and on the about screen.
 */
#include "console/console_menus.h"

namespace {

constexpr int kEscape = 27;
const char kRevision[] = "$Revision: 1.5 $";

} // namespace

// Skips the first word of kRevision, then stores 1 and 5 in versionMajor_ and versionMinor_;
// %u.%03u shows them as 1.005.
void ConsoleMenus::ParseRevision()
{
    char word[32];
    char tail[32];
    std::sscanf(kRevision, "%31s%u.%u%31s", word, &versionMajor_, &versionMinor_, tail);
}

int ConsoleMenus::Run()
{
    settings_.portName = "COM1:";
    std::fprintf(out_, "Quenlor\n");
    ParseRevision();
    std::fprintf(out_, "Serial Test/Control for QNL Switches - v.%u.%03u", versionMajor_, versionMinor_);
    link_.OpenPort();
    for (;;) {
        MainMenu();
        std::fprintf(out_, "Are you sure? <Y/N> ");
        // After end of input ReadMenuKey gives ESC rather than Y, so InputEnded is what keeps this
        // loop from asking forever.
        if (keys_.ReadMenuKey() == 'Y' || keys_.InputEnded())
            break;
    }
    std::fprintf(out_, "\n");
    link_.ClosePort();
    std::fflush(out_);
    return 0;
}

void ConsoleMenus::MainMenu()
{
    for (;;) {
        keys_.StartScreen();
        std::fprintf(out_, "\n\n       **** MAIN OPTIONS **** \n\n");
        std::fprintf(out_, "   1) Matrix operations\n");
        std::fprintf(out_, "   2) Ethernet operations\n");
        std::fprintf(out_, "   3) Setup options\n");
        std::fprintf(out_, "   4) About Lintrop\n");
        std::fprintf(out_, "\nESC/CR exits\nEnter value: ");
        const int key = keys_.ReadMenuKey();
        switch (key) {
        case '1': case 'M': MatrixMenu(); break;
        case '2': case 'E': EthernetMenu(); break;
        case '3': case 'S': SetupMenu(); break;
        case '4': case 'A': ShowAbout(); break;
        default: break;
        }
        std::fprintf(out_, "\n\n");
        // A submenu returns on an ESC it read itself, so only an ESC typed here leaves the main
        // menu; any other key redraws it.
        if (key == kEscape)
            return;
    }
}

void ConsoleMenus::ShowAbout()
{
    keys_.StartScreen();
    std::fprintf(out_, "\n\n       **** ABOUT LINTROP ****\n\n");
    std::fprintf(out_, "Lintrop - Serial Test/Control for QNL Switches - v.%u.%03u\n\n",
                 versionMajor_, versionMinor_);
    std::fprintf(out_, "Copyright (c) Quenlor. All rights reserved.\n");
    std::fprintf(out_, "A test tool: it sends single commands to one switch unit over\n"
                       "one serial port and shows the unit's answers as they arrive.\n");
    keys_.WaitContinue();
}

int ConsoleMenus::Exchange(const char* command, bool showDataLine, bool showReplyText)
{
    link_.SendCommand(command);
    const int result = link_.CheckEcho(command, showDataLine);
    if (result == 0) {
        if (showReplyText)
            link_.ShowReplyText();
        keys_.WaitContinue();
    }
    return result;
}

void ConsoleMenus::RunCommandItem(const CommandItem& item)
{
    int values[2] = {0, 0};
    for (int i = 0; i < 2 && item.prompts[i]; ++i) {
        std::fprintf(out_, "%s", item.prompts[i]);
        // A cancel at either prompt drops the item, and nothing is sent.
        if (keys_.ReadDigits(item.digits[i]) != KeyEntry::kEntered)
            return;
        values[i] = keys_.DigitsValue();
    }
    int fields[3] = {0, 0, 0};
    // Example: matrix item 1 with unit 1, output 3 and input 7 gives fields 1, 7, 3 and the
    // command CS 01,07,03.
    for (int i = 0; i < 3; ++i) {
        switch (item.args[i]) {
        case CommandItem::None: break;
        case CommandItem::Unit: fields[i] = settings_.unitAddress; break;
        case CommandItem::First: fields[i] = values[0]; break;
        case CommandItem::Second: fields[i] = values[1]; break;
        case CommandItem::SecondAsFlag: fields[i] = values[1] != 0 ? 1 : 0; break;
        }
    }
    std::fprintf(out_, "\n");
    char command[64];
    std::snprintf(command, sizeof command, item.format, fields[0], fields[1], fields[2]);
    Exchange(command, item.showDataLine, item.showReplyText);
}
