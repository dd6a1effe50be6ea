#pragma once
// Tests and parsers of the units' answers.
//
// An answer is CR-ended lines: the echo of the command (CR included), the
// acknowledgement "*" and the command's data lines. "command" is the text as
// sent, "reply" the block of text read after it. Every parser reports success
// as a bool and leaves its outputs cleared when it fails (ParseBlock and the
// two text parsers write their outputs only on success). Every test first
// checks that line 0 is the command as sent: nothing else tells the answer
// to this command from a late answer to the one before.
//
// The line has no checksum: a byte garbled on the way is seen only when it
// breaks a line's form. So every numeric data line must have exactly the
// form of its reader, values within range, or the answer is refused and the
// command tried again; a line that merely contains a value is no value.

#include <QString>
#include <QStringList>

// Splits at every CR, drops empty pieces and gives each piece its CR back.
// Returns the number of lines.
int SplitReply(const QString &reply, QStringList &lines);

// Setting commands (CS, AS, AN, AM, AW, AV, CA, AA): echo and "*" only.
bool ParseAck(const QString &command, const QString &reply);

// CC, RC, RO, AO: one data line of exactly two digits, a value within
// 0..maxValue (RO, AO: an input of the unit, 0 for none).
bool ParseTwoDigitValue(const QString &command, const QString &reply, int &value,
                        int maxValue = 99);

// RU: one data line of exactly "II,OO", inputs and outputs each two digits
// within 1..32, the ports a state record holds.
bool ParseUnitSize(const QString &command, const QString &reply, int &inputs, int &outputs);

// AT, AR: one data line of exactly "mute,volume": mute "00", "01" or "XX"
// (not supported), volume "00".."99" or "XX".
bool ParseMuteVolume(const QString &command, const QString &reply, bool &muteSupported,
                     bool &volumeSupported, bool &muted, int &volume);

// RV: the whole data line, its CR included, is the version.
bool ParseVersionLine(const QString &command, const QString &reply, QString &version);

// GM, GB: n data lines, each exactly "OO:II": every output 1..n once, in
// any order, each with an input within 0..maxInput (0: none). inputs holds
// n entries, indexed by output - 1, and is written only when the whole
// answer passes; a refused answer leaves it as it was.
bool ParseBlock(const QString &command, const QString &reply, int n, int maxInput,
                unsigned char *inputs);

// RA, RM, RG: the dotted address that opens the one data line.
bool ParseDottedQuad(const QString &command, const QString &reply, QString &text);

// RT: the digits that open the one data line, possibly none (also an empty
// data line).
bool ParseStarNumber(const QString &command, const QString &reply, QString &text);

// EA, EM, EG, ET: the echo and "*"; no data lines are looked at. The reply
// is what the unit has sent so far, which may come over several windows.
bool ParseSettingAck(const QString &command, const QString &reply);
