/*
 * Tests a file name against a wildcard mask by translating the mask into a case-insensitive
 * regular expression: "[!a-c]*.txt" becomes "[^a-c].*\.txt".
 */
#include "platform/Masks.h"

#include <QRegularExpression>

bool MatchesMask(const QString &FileName, const QString &Mask)
{
    // Masks name files, not paths: "*" crosses "/" as well.
    QString pattern;
    pattern.reserve(Mask.size() * 2 + 4);
    for (qsizetype i = 0; i < Mask.size(); ++i) {
        const QChar c = Mask.at(i);
        if (c == QLatin1Char('*')) {
            pattern += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            pattern += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = Mask.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                // Without a closing bracket the rest of the mask is literal text, so the "*" in
                // "a[b*" is no wildcard.
                pattern += QRegularExpression::escape(Mask.mid(i));
                break;
            }
            QString set = Mask.mid(i + 1, close - i - 1);
            bool negate = set.startsWith(QLatin1Char('!'));
            if (negate)
                set.remove(0, 1);
            QString body;
            // The hyphen stays unescaped so that "a-c" remains a range; escaping the rest keeps
            // characters such as "^" or "\" from acting as set syntax.
            for (QChar s : set)
                body += s == QLatin1Char('-') ? QString(s) : QRegularExpression::escape(QString(s));
            pattern += (negate ? QStringLiteral("[^") : QStringLiteral("[")) + body + QLatin1Char(']');
            i = close;
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    // Anchoring makes the mask cover the whole name: "*.txt" does not match "a.txt.bak".
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(FileName).hasMatch();
}
