#include "core/SettingsValues.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

namespace {

bool ReadInt64(const TXmlNode &Node, QByteArrayView Name, int64_t &Value)
{
    const TXmlNode child = Node.FindNode(Name);
    return child && TryStrToInt64(child.ValueAsString(), Value);
}

} // namespace

int64_t ReadIntRange(const TXmlNode &Node, QByteArrayView Name, int64_t Default, int64_t Min, int64_t Max)
{
    int64_t v = 0;
    return ReadInt64(Node, Name, v) && v >= Min && v <= Max ? v : Default;
}

uint32_t ReadColor(const TXmlNode &Node, QByteArrayView Name, uint32_t Default)
{
    return uint32_t(Node.ReadInteger(Name, int32_t(Default)));
}

void WriteColor(TXmlNode &Node, QByteArrayView Name, uint32_t Value)
{
    Node.WriteInteger(Name, int32_t(Value));
}

uint32_t ReadColorForm(const TXmlNode &Node, QByteArrayView Name, uint32_t Default)
{
    // "$1FFFFFFF" and plain integers alike; a colour that does not convert
    // takes its default rather than stopping the whole file.
    return uint32_t(Node.ReadInteger(Name, int32_t(Default)));
}

void WriteColorForm(TXmlNode &Node, QByteArrayView Name, uint32_t Value)
{
    Node.WriteString(Name, QLatin1Char('$') + IntToHex(Value, 8));
}

QStringList TextToLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && Text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

QString LinesToText(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QStringList ReadLines(const TXmlNode &Node, QByteArrayView Name, const QStringList &Default)
{
    const TXmlNode child = Node.FindNode(Name);
    return child ? TextToLines(child.ValueAsString()) : Default;
}

void WriteLines(TXmlNode &Node, QByteArrayView Name, const QStringList &Lines)
{
    Node.WriteString(Name, LinesToText(Lines));
}

QByteArray ReadBase64(const TXmlNode &Node)
{
    // Line breaks and other characters outside the alphabet are skipped.
    return QByteArray::fromBase64(Node.ValueAsString().toLatin1());
}

void WriteBase64(TXmlNode &Node, const QByteArray &Data)
{
    const QByteArray b64 = Data.toBase64();
    QByteArray text;
    text.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i)
            text += "\r\n";
        text += b64.mid(i, 76);
    }
    Node.SetValueAsString(QString::fromLatin1(text));
}

QString LinesToCommaText(const QStringList &Lines)
{
    if (Lines.size() == 1 && Lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype k = 0; k < Lines.size(); ++k) {
        const QString &s = Lines.at(k);
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        if (k)
            text += QLatin1Char(',');
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            text += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            text += s;
        }
    }
    return text;
}

QStringList CommaTextToLines(const QString &Text)
{
    QStringList lines;
    const qsizetype n = Text.size();
    auto blank = [&](qsizetype i) { return i < n && Text.at(i).unicode() >= 1 && Text.at(i).unicode() <= ' '; };
    qsizetype p = 0;
    while (blank(p))
        ++p;
    while (p < n) {
        QString s;
        if (Text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (Text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && Text.at(p + 1) == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += Text.at(p++);
            }
        } else {
            const qsizetype b = p;
            while (p < n && Text.at(p).unicode() > ' ' && Text.at(p) != QLatin1Char(','))
                ++p;
            s = Text.mid(b, p - b);
        }
        lines.append(s);
        while (blank(p))
            ++p;
        if (p < n && Text.at(p) == QLatin1Char(',')) {
            if (p + 1 == n)
                lines.append(QString());
            do
                ++p;
            while (blank(p));
        }
    }
    return lines;
}
