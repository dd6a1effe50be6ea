#pragma once

#include <QString>

#include "model/msgkinds.h"

// Builders of the monitor message lines; each returns the whole line, CR LF
// included. Fields are written as plain decimal numbers.

// 01: one unit's SwitchState text (may be empty).
QString BuildMsg01(const QString &stateText);
// 02: the unit on that COM port is gone.
QString BuildMsg02(int comport, int unit);
// 03 / 04: success / failure of request number n.
QString BuildMsg03(int comport, int unit, int n);
QString BuildMsg04(int comport, int unit, int n);
// 03 / 04 answering a received request line: its c and s, 0 from the first
// that cannot be read on; n is the line's own number whenever its first two
// characters are one, also when its fields do not convert, else 0.
QString BuildMsg03ForRequest(const QString &request);
QString BuildMsg04ForRequest(const QString &request);
// 10 / 11: connect output to input for KVM / audio.
QString BuildMsg10(int comport, int unit, int output, int input);
QString BuildMsg11(int comport, int unit, int output, int input);
// 12 / 13: mute or unmute an input / output port.
QString BuildMsg12(int comport, int unit, int port, bool mute);
QString BuildMsg13(int comport, int unit, int port, bool mute);
// 14 / 15: volume of an input / output port.
QString BuildMsg14(int comport, int unit, int port, int volume);
QString BuildMsg15(int comport, int unit, int port, int volume);
// 16 / 17: save to / restore from a memory location.
QString BuildMsg16(int comport, int unit, int memory);
QString BuildMsg17(int comport, int unit, int memory);
// 18 / 19: connect every output to one input for KVM / audio.
QString BuildMsg18(int comport, int unit, int input);
QString BuildMsg19(int comport, int unit, int input);
// 20: read the web-server settings when settings is exactly "0", otherwise
// set the given items (such as "ip=10.0.0.5to=300") and read them back.
QString BuildMsg20(int comport, int unit, const QString &settings);
