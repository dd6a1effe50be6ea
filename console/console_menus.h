// The console's start and exit, its four menus and the about screen.
#pragma once

#include "console/console_settings.h"
#include "console/key_entry.h"
#include "console/serial_link.h"

#include <cstdio>

class ConsoleMenus {
public:
    ConsoleMenus(ConsoleSettings& settings, SerialLink& link, KeyEntry& keys, std::FILE* out)
        : settings_(settings), link_(link), keys_(keys), out_(out) {}

    // Banner, port set-up, menus until the exit is confirmed, then the port
    // is closed. The result is the program's exit code.
    int Run();

    void MainMenu();
    void SetupMenu();
    void MatrixMenu();
    void EthernetMenu();
    void ShowAbout();

    // One menu item that reads up to two numbers and sends one command.
    struct CommandItem {
        enum Arg { None, Unit, First, Second, SecondAsFlag };
        int key;
        const char* prompts[2];
        unsigned digits[2];
        const char* format;   // "%02d"-style, with the fields of args in turn
        Arg args[3];
        bool showDataLine;    // the acknowledgement line after the echo
        bool showReplyText;   // the data line of a reading command
    };

private:
    void ParseRevision();
    // Reads the item's numbers, sends its command and shows the answer.
    void RunCommandItem(const CommandItem& item);
    // Sends a built command; after a good echo shows the data line when asked
    // and waits for the user. Returns the CheckEcho result.
    int Exchange(const char* command, bool showDataLine, bool showReplyText);
    // Reads a two-digit value; one from 1 to highest replaces setting.
    void ReadSetting(const char* prompt, int highest, std::int8_t& setting);
    void ChangeAllUnitsBaudRate();
    void SetAddressItem(const char* prompt, const char* code, unsigned char address[4]);
    void SetWebsiteTimeout();

    ConsoleSettings& settings_;
    SerialLink& link_;
    KeyEntry& keys_;
    std::FILE* out_;
    unsigned versionMajor_ = 0;
    unsigned versionMinor_ = 0;
    unsigned char ipAddress_[4] = {};
    unsigned char subnetMask_[4] = {};
    unsigned char gateway_[4] = {};
};
