#pragma once

#include <QChar>
#include <QString>

// Readers of received monitor message lines; a line may still carry its
// line end. They never throw. The ParseMsg functions set every out-value to
// 0 (false) first, read the fields in the order the line writes them and
// stop at the first one they cannot read, which stays 0; they answer true
// only when every field was read.

// The number of the line's first two characters; 0 (ok false) when the line
// is shorter than 3 characters or they are not a number.
int MsgNumber(const QString &line, bool *ok = nullptr);

// The decimal digits right after the first occurrence of the letter anywhere
// in the line; 0 (ok false) when the letter is missing or has no digits.
int MsgField(const QString &line, QChar letter, bool *ok = nullptr);
int MsgComport(const QString &line, bool *ok = nullptr);       // c
int MsgSwitchNumber(const QString &line, bool *ok = nullptr);  // s
int MsgOutput(const QString &line, bool *ok = nullptr);        // o
int MsgInput(const QString &line, bool *ok = nullptr);         // i
int MsgPort(const QString &line, bool *ok = nullptr);          // p
int MsgMute(const QString &line, bool *ok = nullptr);          // m
int MsgVolume(const QString &line, bool *ok = nullptr);        // v
int MsgMemory(const QString &line, bool *ok = nullptr);        // m

// The text between the first "(" after the number and the first "):" after
// it; false, with body unchanged, when the line has no such body.
bool ParseMsgBody(const QString &line, QString &body);

bool ParseMsgCs(const QString &line, int &comport, int &unit);
// The third value is the line's own number (a request's number on a request
// line), not its n field.
bool ParseMsg03(const QString &line, int &comport, int &unit, int &number);
bool ParseMsg04(const QString &line, int &comport, int &unit, int &number);
bool ParseMsg10(const QString &line, int &comport, int &unit, int &output, int &input);
bool ParseMsg11(const QString &line, int &comport, int &unit, int &output, int &input);
// mute is true only for m1.
bool ParseMsg12(const QString &line, int &comport, int &unit, int &port, bool &mute);
bool ParseMsg13(const QString &line, int &comport, int &unit, int &port, bool &mute);
bool ParseMsg14(const QString &line, int &comport, int &unit, int &port, int &volume);
bool ParseMsg15(const QString &line, int &comport, int &unit, int &port, int &volume);
bool ParseMsg16(const QString &line, int &comport, int &unit, int &memory);
bool ParseMsg17(const QString &line, int &comport, int &unit, int &memory);
bool ParseMsg18(const QString &line, int &comport, int &unit, int &input);
bool ParseMsg19(const QString &line, int &comport, int &unit, int &input);
// c and s only; the settings items are matched by the monitor itself.
bool ParseMsg20(const QString &line, int &comport, int &unit);
