/*
 * Returns in content the text between the n-th opening <tag> and the nearest </tag> after it,
 * across line breaks, and false with content empty when n < 1 or too few tags exist.
 */
#include "model/tagcontent.h"

#include <QRegularExpression>

bool TagContent(const QString& text, const QString& tag, int n, QString& content)
{
    content.clear();
    if (text.isEmpty() || n < 1)
        return false;
    const QString t = QRegularExpression::escape(tag);
    const QRegularExpression re(QStringLiteral("<%1>(.*)</%2>").arg(t, t),
                                QRegularExpression::DotMatchesEverythingOption
                                    | QRegularExpression::InvertedGreedinessOption);
    QRegularExpressionMatch match;
    qsizetype from = 0;
    for (int i = 0; i < n; ++i) {
        match = re.match(text, from);
        if (!match.hasMatch())
            return false;
        // The next search starts one past this match's start, so nested openings count:
        // "<a><a>x</a></a>" with n=2 gives "x".
        from = match.capturedStart() + 1;
    }
    content = match.captured(1);
    return true;
}
