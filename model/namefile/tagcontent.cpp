/*
 * Finds the n-th opening tag by searching again one character past each match, then takes the text
 * up to the next closing tag. For example, "<a>x</a><a>y</a>" with n 2 gives "y".
 */
#include "model/namefile/tagcontent.h"

bool TagContent(const QString& text, const QString& tag, int n, QString& content)
{
    content.clear();
    if (text.isEmpty() || n < 1)
        return false;
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(open, at + 1);
        if (at < 0)
            return false;
    }
    const qsizetype begin = at + open.size();
    const qsizetype end = text.indexOf(close, begin);
    if (end < 0)
        return false;
    content = text.mid(begin, end - begin);
    return true;
}
