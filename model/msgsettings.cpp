/*
 * Finds settings items in a 20 or 05 line. Each item has one compiled pattern, kept as a function
 * static, so each pattern is built once and reused on later calls.
 */
#include "model/msgsettings.h"

#include <QRegularExpression>

namespace {

QRegularExpression AddressItem(const char *key)
{
    // Greedy groups and a look-ahead that refuses a digit or a dot: no
    // shorter reading of a longer address can match.
    return QRegularExpression(QLatin1String(key)
                              + QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(?![\\d.])"));
}

const QRegularExpression &Pattern(SettingsItem item)
{
    static const QRegularExpression address = AddressItem("ip=");
    static const QRegularExpression mask = AddressItem("m=");
    static const QRegularExpression gateway = AddressItem("gw=");
    // The time-out takes any digit run, including none, so "to=" alone matches with an empty value
    // and ok true.
    static const QRegularExpression timeout(QStringLiteral("to=(\\d*)"));
    switch (item) {
    case SettingsItem::Address:
        return address;
    case SettingsItem::Mask:
        return mask;
    case SettingsItem::Gateway:
        return gateway;
    case SettingsItem::Timeout:
        // Timeout leaves the switch through break, so a value outside the enumerators also gets
        // the time-out pattern instead of no return.
        break;
    }
    return timeout;
}

}  // namespace

QString MsgSettingsItem(const QString &line, SettingsItem item, bool *ok)
{
    const QRegularExpressionMatch match = Pattern(item).match(line);
    if (ok)
        *ok = match.hasMatch();
    return match.hasMatch() ? match.captured(1) : QString();
}
