/*
 * Ethernet menu of the console: items 1 to 3 read a dotted address into the matching member buffer
 * and send it with the unit address, item 4 sends a website timeout only when it is one of the
 * listed values, and items 5 to 8 are table reads that show the unit's reply. Every command goes
 * through Exchange.
 */
#include "console/console_menus.h"

namespace {

constexpr int kEscape = 27;

using Item = ConsoleMenus::CommandItem;

// Read items take no numbers; the unit address fills their one field, so unit 3 gives RA 03.
const Item kReadItems[] = {
    {'5', {nullptr, nullptr}, {0, 0}, "RA %02d", {Item::Unit, Item::None, Item::None}, true, true},
    {'6', {nullptr, nullptr}, {0, 0}, "RM %02d", {Item::Unit, Item::None, Item::None}, true, true},
    {'7', {nullptr, nullptr}, {0, 0}, "RG %02d", {Item::Unit, Item::None, Item::None}, true, true},
    {'8', {nullptr, nullptr}, {0, 0}, "RT %02d", {Item::Unit, Item::None, Item::None}, true, true},
};

// The seconds that SetWebsiteTimeout accepts; any other entry is rejected before anything is sent.
const int kWebsiteTimeouts[] = {60, 300, 600, 900, 1800, 3600, 7200, 18000, 28800};

} // namespace

void ConsoleMenus::SetAddressItem(const char* prompt, const char* code, unsigned char address[4])
{
    std::fprintf(out_, "%s", prompt);
    std::fprintf(out_, "xxx.xxx.xxx.xxx>: ");
    const int result = keys_.ReadDottedQuad(address);
    // ESC, or ENTER on an empty entry, leaves without a message; a malformed address is reported
    // and nothing is sent.
    if (result == KeyEntry::kCancelled)
        return;
    if (result != KeyEntry::kEntered) {
        std::fprintf(out_, "\nWrong value\n");
        return;
    }
    std::fprintf(out_, "\n");
    char command[32];
    std::snprintf(command, sizeof command, "%s %02d,%d.%d.%d.%d", code, settings_.unitAddress,
                  address[0], address[1], address[2], address[3]);
    Exchange(command, true, false);
}

void ConsoleMenus::SetWebsiteTimeout()
{
    std::fprintf(out_, "\nEnter Timeout <60,300,600,900,1800,3600,7200,18000,28800>: ");
    // Five digits are enough for the largest listed value, 28800.
    if (keys_.ReadDigits(5) != KeyEntry::kEntered)
        return;
    std::fprintf(out_, "\n");
    const int seconds = keys_.DigitsValue();
    bool listed = false;
    // Example: 300 is listed and sends ET 01,300 for unit 1; 30 is not listed and gives Wrong
    // value.
    for (int t : kWebsiteTimeouts)
        listed = listed || t == seconds;
    if (!listed) {
        std::fprintf(out_, "\nWrong value\n");
        return;
    }
    char command[32];
    std::snprintf(command, sizeof command, "ET %02d,%d", settings_.unitAddress, seconds);
    Exchange(command, true, false);
}

void ConsoleMenus::EthernetMenu()
{
    for (;;) {
        keys_.StartScreen();
        std::fprintf(out_, "\n\n         **** ETHERNET OPERATIONS ****\n\n");
        std::fprintf(out_, "  1) Set Unit IP Address\n");
        std::fprintf(out_, "  2) Set Unit Subnet Mask\n");
        std::fprintf(out_, "  3) Set Unit Default Gateway\n");
        std::fprintf(out_, "  4) Set Unit Website Timeout\n");
        std::fprintf(out_, "  5) Read Unit IP Address\n");
        std::fprintf(out_, "  6) Read Unit Subnet Mask\n");
        std::fprintf(out_, "  7) Read Unit Default Gateway\n");
        std::fprintf(out_, "  8) Read Unit Website Timeout\n");
        std::fprintf(out_, "\nESC/CR exits\nEnter value: ");
        const int key = keys_.ReadMenuKey();
        switch (key) {
        case kEscape: return;
        case '1': SetAddressItem("\nEnter IP Address <", "EA", ipAddress_); break;
        case '2': SetAddressItem("\nEnter IP Mask <", "EM", subnetMask_); break;
        case '3': SetAddressItem("\nEnter Gateway <", "EG", gateway_); break;
        case '4': SetWebsiteTimeout(); break;
        default:
            for (const Item& item : kReadItems) {
                if (item.key == key)
                    RunCommandItem(item);
            }
            break;
        }
    }
}
