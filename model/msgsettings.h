#pragma once

#include <QString>

// The web-server settings items that a 20 write request and a 05 answer
// carry: "ip=", "m=" and "gw=" with a dotted address, "to=" with seconds.
enum class SettingsItem { Address, Mask, Gateway, Timeout };

// The value of the item's first whole occurrence anywhere in the line; ok
// false and an empty text when there is none. An address counts only when
// its four groups of one to three digits are not followed by another digit
// or a dot, so "ip=10.0.0.123456" or "gw=1.2.3.4.5" is no item at all
// rather than a shorter address. Items may follow each other without a
// separator ("ip=10.0.0.5m=255.0.0.0to=300"). The time-out is the run of
// digits after "to=", which may be empty.
QString MsgSettingsItem(const QString &line, SettingsItem item, bool *ok = nullptr);
