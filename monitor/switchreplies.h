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

#include <QString>
#include <QStringList>

// Splits at every CR, drops empty pieces and gives each piece its CR back.
// Returns the number of lines.
int SplitReply(const QString &reply, QStringList &lines);

// Setting commands (CS, AS, AN, AM, AW, AV, CA, AA): echo and "*" only.
bool ParseAck(const QString &command, const QString &reply);

// CC, RC, RO, AO: one data line that begins with two digits.
bool ParseTwoDigitValue(const QString &command, const QString &reply, int &value);

// RU: one data line holding "inputs,outputs".
bool ParseUnitSize(const QString &command, const QString &reply, int &inputs, int &outputs);

// AT, AR: one data line "mute,volume"; each field may be "XX" (not supported).
bool ParseMuteVolume(const QString &command, const QString &reply, bool &muteSupported,
                     bool &volumeSupported, bool &muted, int &volume);

// RV: the whole data line, its CR included, is the version.
bool ParseVersionLine(const QString &command, const QString &reply, QString &version);

// GM, GB: n data lines "output:input". inputs holds n entries, indexed by
// output - 1; only the outputs 1..n that the answer names are written. True
// when at least one data line has that form, whatever output it names.
bool ParseBlock(const QString &command, const QString &reply, int n, unsigned char *inputs);

// RA, RM, RG: the dotted address that opens the one data line.
bool ParseDottedQuad(const QString &command, const QString &reply, QString &text);

// RT: the digits that open the one data line, possibly none (also an empty
// data line).
bool ParseStarNumber(const QString &command, const QString &reply, QString &text);

// EA, EM, EG, ET: the echo and "*"; no data lines are looked at. The reply
// is what the unit has sent so far, which may come over several windows.
bool ParseSettingAck(const QString &command, const QString &reply);
