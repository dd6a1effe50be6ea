/*
 * Shows the console's setup screen in a loop and changes the shared settings_ from the keys read,
 * reopening or reconfiguring the serial link when the port or speed changes.
 */
#include "console/baud_rate.h"
#include "console/console_menus.h"

namespace {

constexpr int kEscape = 27;
const char* const kPortNames[] = {"COM1:", "COM2:", "COM3:", "COM4:"};

} // namespace

void ConsoleMenus::ReadSetting(const char* prompt, int highest, std::int8_t& setting)
{
    std::fprintf(out_, "%s", prompt);
    // Anything but a completed entry leaves the setting as it was.
    if (keys_.ReadDigits(2) != KeyEntry::kEntered)
        return;
    const int value = keys_.DigitsValue();
    // An out-of-range value leaves it too: "16" for the address, whose highest is 15, changes
    // nothing.
    if (value >= 1 && value <= highest)
        setting = static_cast<std::int8_t>(value);
}

void ConsoleMenus::SetupMenu()
{
    for (;;) {
        // Each pass begins a new screen and redraws the menu with the current values.
        keys_.StartScreen();
        std::fprintf(out_, "\n\n       **** SETUP OPTIONS ****\n\n");
        std::fprintf(out_, "   1) select Com port  (%s)\n", settings_.portName);
        std::fprintf(out_, "   2) select Baud rate (%s)\n", BaudRateName(settings_.baudRate));
        std::fprintf(out_, "   3) set unit Address (%d)\n", settings_.unitAddress);
        std::fprintf(out_, "   4) set read Timeout (%d)\n", settings_.replyTimeout);
        std::fprintf(out_, "\nESC/CR exits\nEnter value: ");
        switch (keys_.ReadMenuKey()) {
        case kEscape:
            return;
        case '1': case 'C': {
            std::fprintf(out_, "\n\nWhich COM PORT 1-4: ");
            const int key = keys_.ReadMenuKey();
            if (key >= '1' && key <= '4') {
                // The name is set before the reopen because OpenPort opens settings_.portName; key
                // '3' picks "COM3:".
                settings_.portName = kPortNames[key - '1'];
                std::fprintf(out_, " Please wait...");
                link_.ClosePort();
                link_.OpenPort();
            }
            break;
        }
        case '2': case 'B': {
            std::fprintf(out_, "\n\nEnter BAUD rate <9600,4800,2400,1200>: ");
            if (keys_.ReadDigits(4) != KeyEntry::kEntered)
                break;
            const int baudRate = BaudRateFromEntry(keys_.DigitsValue());
            // BaudRateFromEntry gives 0 for a speed it does not know, which keeps the old one; the
            // new speed is stored first because ConfigurePort reads it from settings_.
            if (baudRate != 0) {
                settings_.baudRate = baudRate;
                link_.ConfigurePort();
            }
            break;
        }
        case '3': case 'A':
            ReadSetting("\n\nEnter UNIT ADDRESS <1 - 15>: ", 15, settings_.unitAddress);
            break;
        case '4': case 'T':
            ReadSetting("\n\nEnter timeout (sec) <1 - 60>: ", 60, settings_.replyTimeout);
            break;
        default:
            break;
        }
    }
}
