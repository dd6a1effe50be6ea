/*
 * Runs the matrix menu from one table of command items, each with its menu key, prompts, digit
 * counts, format and field order, carried out by RunCommandItem. Key C is the only one handled
 * here: it changes the speed of all units and then of the local port. The menu text shows the
 * current unit address, speed and port name, so it is redrawn after every choice.
 */
#include "console/baud_rate.h"
#include "console/console_menus.h"

namespace {

constexpr int kEscape = 27;

using Item = ConsoleMenus::CommandItem;

// Connections take the output first and send the input first.
const Item kMatrixItems[] = {
    {'1', {"\nEnter KVM Output: ", "\nEnter KVM Input: "}, {2, 2},
     "CS %02d,%02d,%02d", {Item::Unit, Item::Second, Item::First}, true, false},
    {'2', {"\nEnter KVM Input: ", nullptr}, {2, 0},
     "CA %02d,%02d", {Item::Unit, Item::First, Item::None}, true, false},
    {'3', {"\nEnter Audio Output: ", "\nEnter Audio Input: "}, {2, 2},
     "AS %02d,%02d,%02d", {Item::Unit, Item::Second, Item::First}, true, false},
    {'4', {"\nEnter Audio Input: ", nullptr}, {2, 0},
     "AA %02d,%02d", {Item::Unit, Item::First, Item::None}, true, false},
    {'5', {"\nEnter Audio Output: ", "\nEnter <1> for Mute, <0> for UnMute: "}, {2, 2},
     "AM %02d,%02d,%02d", {Item::Unit, Item::First, Item::SecondAsFlag}, true, false},
    {'6', {"\nEnter Audio Output: ", "\nEnter Volume <0..99>: "}, {2, 2},
     "AV %02d,%02d,%02d", {Item::Unit, Item::First, Item::Second}, true, false},
    {'7', {"\nEnter KVM Output: ", nullptr}, {2, 0},
     "RO %02d,%02d", {Item::Unit, Item::First, Item::None}, true, true},
    {'8', {"\nEnter Audio Output: ", nullptr}, {2, 0},
     "AO %02d,%02d", {Item::Unit, Item::First, Item::None}, true, true},
    {'9', {"\nEnter Audio Output: ", nullptr}, {2, 0},
     "AR %02d,%02d", {Item::Unit, Item::First, Item::None}, true, true},
    {'A', {"\nEnter Unit Memory Bank <1-9>: ", nullptr}, {1, 0},
     "CC %02d,%02d", {Item::Unit, Item::First, Item::None}, true, true},
    {'B', {"\nEnter Unit Memory Bank <0-9>: ", nullptr}, {1, 0},
     "RC %02d,%02d", {Item::Unit, Item::First, Item::None}, true, true},
    {'D', {nullptr, nullptr}, {0, 0},
     "RS %02d", {Item::Unit, Item::None, Item::None}, true, false},
    {'E', {nullptr, nullptr}, {0, 0},
     "RS 00", {Item::None, Item::None, Item::None}, false, false},
    {'F', {nullptr, nullptr}, {0, 0},
     "RU %02d", {Item::Unit, Item::None, Item::None}, true, true},
    {'G', {nullptr, nullptr}, {0, 0},
     "RV %02d,00", {Item::Unit, Item::None, Item::None}, true, true},
    {'H', {"\nEnter Unit Memory Bank <1-9>: ", nullptr}, {1, 0},
     "CC 00,%02d", {Item::First, Item::None, Item::None}, false, false},
    {'I', {"\nEnter Unit Memory Bank <0-9>: ", nullptr}, {1, 0},
     "RC 00,%02d", {Item::First, Item::None, Item::None}, false, false},
};

} // namespace

void ConsoleMenus::ChangeAllUnitsBaudRate()
{
    std::fprintf(out_, "\nEnter BAUD rate <9600,4800,2400,1200>: ");
    // Four digits take either the short code or the full speed: BaudRateFromEntry maps both 9 and
    // 9600 to 9600, while 96 gives 0.
    if (keys_.ReadDigits(4) != KeyEntry::kEntered)
        return;
    const int baudRate = BaudRateFromEntry(keys_.DigitsValue());
    // The wait keeps Wrong value on the screen before the menu is drawn again.
    if (baudRate == 0) {
        std::fprintf(out_, "\nWrong value\n");
        keys_.WaitContinue();
        return;
    }
    std::fprintf(out_, "\n");
    char command[16];
    // The field is the speed in hundreds, so 9600 gives CB 00,96 and 1200 gives CB 00,12; the unit
    // field is 00, as in the other all-units items.
    std::snprintf(command, sizeof command, "CB 00,%02d", baudRate / 100);
    link_.SendCommand(command);
    // The command is sent and its echo read at the old speed, before the port is changed below.
    link_.CheckEcho(command, false);
    // The units change speed whatever their echo said; follow them.
    settings_.baudRate = baudRate;
    // The setting is changed before ConfigurePort, which is given no speed of its own.
    link_.ConfigurePort();
    keys_.WaitContinue();
}

void ConsoleMenus::MatrixMenu()
{
    for (;;) {
        keys_.StartScreen();
        std::fprintf(out_, "\n\n         **** MATRIX OPERATIONS ****\n\n");
        // The current unit address is shown in item d, since that reset goes only to that unit.
        std::fprintf(out_, " 1) Connect KVM Output/User to an Input/CPU       d) Reset Unit (%d)\n",
                     settings_.unitAddress);
        std::fprintf(out_, " 2) Connect All KVM Outputs/Users to an Input     e) Reset All Units\n");
        std::fprintf(out_, " 3) Connect Audio Output/User to an Input/CPU     f) Read Unit Size\n");
        std::fprintf(out_, " 4) Connect All Audio Outputs/Users to an Input   g) Read Unit Version/Revision\n");
        std::fprintf(out_, " 5) Change Mute Status for Audio Output/User\n");
        std::fprintf(out_, " 6) Change Volume for Audio Output/User\n");
        std::fprintf(out_, " 7) Read Connection for KVM Output/User\n");
        std::fprintf(out_, " 8) Read Connection for Audio Output/User\n");
        std::fprintf(out_, " 9) Read Mute and Volume for Audio Output/User\n");
        std::fprintf(out_, " a) Save I/O Connections into Unit Memory         h) Save All Units Connections\n");
        std::fprintf(out_, " b) Restore I/O Connections from Unit Memory      i) Restore All Units Connctns\n");
        // Speed and port name come from the settings, so a change made by item c shows on the next
        // redraw.
        std::fprintf(out_, " c) Change All Units Baud Rate (%d/%s)\n", settings_.baudRate, settings_.portName);
        std::fprintf(out_, "\nESC/CR exits\nEnter value: ");
        const int key = keys_.ReadMenuKey();
        // ESC also stands for CR, the blank and end of input.
        if (key == kEscape)
            return;
        // C is checked before the table, which has no C entry.
        if (key == 'C') {
            ChangeAllUnitsBaudRate();
            continue;
        }
        // Keys that are not in the table, including 0 for function keys, only redraw the menu.
        for (const Item& item : kMatrixItems) {
            if (item.key == key) {
                RunCommandItem(item);
                break;
            }
        }
    }
}
