/*
 * Turns a message line into a one-line terminal form: it drops a closing CR LF and escapes control
 * characters and backslashes.
 */
#include "monitor/terminaltrace.h"

QString TerminalTraceText(const QString& message)
{
    const QLatin1String lineEnd("\r\n");
    const qsizetype length =
        message.endsWith(lineEnd) ? message.size() - lineEnd.size() : message.size();
    QString shown;
    shown.reserve(length + 8);
    for (qsizetype i = 0; i < length; ++i) {
        const QChar ch = message.at(i);
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\r': shown += QLatin1String("\\r"); break;
        case u'\n': shown += QLatin1String("\\n"); break;
        case u'\t': shown += QLatin1String("\\t"); break;
        case u'\\': shown += QLatin1String("\\\\"); break;
        default:
            // C0 controls, DEL and C1 controls become \x with at least two hex digits, for example
            // ESC (0x1B) as \x1b and 0x85 as \x85.
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
                shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            else
                shown += ch;
        }
    }
    return shown;
}
