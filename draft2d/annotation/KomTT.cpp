/*
 * Keeps the paragraph numbers inside a list of text lines in order, and converts such lists to and
 * from file bytes. Numbering state is not stored anywhere: the four leading blanks alone mark a
 * numbered line, and its number is read from or written into the text. File reading and writing go
 * through DecodeTextLines and EncodeTextLines, which are matched so that written text is read back
 * in the same encoding.
 */
#include "draft2d/annotation/KomTT.h"

#include "core/Localization.h"
#include "platform/MarkedText.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString &KomTTIndent()
{
    static const QString s(4, QLatin1Char(' '));
    return s;
}

// The text after the first full stop, leading blanks dropped.
QString KomTTBody(const QString &Line)
{
    // "    12. Text" gives "Text"; a line without a full stop is returned whole with its outer
    // blanks removed.
    const qsizetype dot = Line.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return Line.trimmed();
    QString rest = Line.mid(dot + 1);
    qsizetype i = 0;
    while (i < rest.size() && rest[i] == QLatin1Char(' '))
        ++i;
    return rest.mid(i);
}

} // namespace

QString TTNumberPrefix(int N)
{
    return KomTTIndent() + QString::number(N) + QStringLiteral(". ");
}

bool TTIsNumbered(const QString &Line)
{
    return Line.startsWith(KomTTIndent());
}

// "    12. Text" gives 12, while "    abc" gives 0, which TTRenumber takes as a wrong number.
int TTLineNumber(const QString &Line)
{
    const qsizetype k = Line.indexOf(QStringLiteral(". "));
    const QString head = (k < 0 ? Line : Line.left(k)).trimmed();
    bool ok = false;
    const int n = head.toInt(&ok);
    return ok ? n : 0;
}

// Lines with the right number are left untouched. A line with four blanks but no number still
// counts: "    abc" in first place becomes "    1. abc".
void TTRenumber(QStringList &Lines)
{
    int i = 0;
    for (QString &line : Lines) {
        if (!TTIsNumbered(line))
            continue;
        ++i;
        if (TTLineNumber(line) != i)
            line = TTNumberPrefix(i) + KomTTBody(line);
    }
}

void TTInsertNumber(QStringList &Lines, int N)
{
    if (N < 0 || N >= Lines.size() || TTIsNumbered(Lines[N]))
        return;
    int above = 0;
    for (int i = 0; i < N; ++i)
        if (TTIsNumbered(Lines[i]))
            ++above;
    // With two numbered lines above, line N becomes 3 and the numbered ones below are rewritten as
    // 4, 5 and on. The old text of N is kept in full, as it had no prefix to strip.
    Lines[N] = TTNumberPrefix(above + 1) + Lines[N];
    int next = above + 1;
    for (int i = N + 1; i < Lines.size(); ++i)
        if (TTIsNumbered(Lines[i]))
            Lines[i] = TTNumberPrefix(++next) + KomTTBody(Lines[i]);
}

void TTDeleteNumber(QStringList &Lines, int N)
{
    if (N < 0 || N >= Lines.size() || !TTIsNumbered(Lines[N]))
        return;
    // The body loses its leading blanks, so the line no longer counts as numbered when the rest is
    // renumbered.
    Lines[N] = KomTTBody(Lines[N]);
    TTRenumber(Lines);
}

// The shift is meant for a single run: 0xA0 becomes 0xE0, and a second run would turn that into
// 0xF0.
void TTDosToWindows(QStringList &Lines)
{
    QStringEncoder enc("windows-1251");
    QStringDecoder dec("windows-1251");
    for (QString &line : Lines) {
        // Characters with no Windows-1251 code are not DOS text: kept as they are.
        QString out;
        out.reserve(line.size());
        for (const QChar c : line) {
            // Encoding one character at a time confines a failure to that character; the error
            // state must be reset, or it would affect the ones after it.
            QByteArray b = enc.encode(QStringView(&c, 1));
            if (enc.hasError() || b.size() != 1) {
                enc.resetState();
                out += c;
                continue;
            }
            auto v = uint8_t(b[0]);
            if ((v >= 0x80 && v <= 0xAF))
                v = uint8_t(v + 0x40);
            else if (v >= 0xE0 && v <= 0xEF)
                v = uint8_t(v + 0x10);
            const char ch = char(v);
            out += dec.decode(QByteArrayView(&ch, 1));
        }
        line = out;
    }
}

QStringList DecodeTextLines(const QByteArray &Bytes)
{
    QString text;
    if (Bytes.startsWith("\xEF\xBB\xBF")) {
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(3), TTextMark::Utf8);
    } else if (Bytes.startsWith("\xFF\xFE")) {
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(2), TTextMark::Utf16LE);
    } else if (Bytes.startsWith("\xFE\xFF")) {
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(2), TTextMark::Utf16BE);
    } else {
        text = AnsiToUnicode(Bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one line end; without this step it would add an empty line after each
        // line.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A closing line end adds no empty line: "a", CR LF, "b", CR LF gives two lines, and empty
    // input gives an empty list.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QByteArray EncodeTextLines(const QStringList &Lines)
{
    QString text;
    for (const QString &l : Lines)
        text += l + QStringLiteral("\r\n");
    QStringEncoder enc("windows-1251");
    QByteArray bytes = enc.encode(text);
    // Code-page text that begins like a byte-order mark would be read back
    // in another encoding.
    const bool markLike = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                          bytes.startsWith("\xFE\xFF");
    // The check reads the bytes back with the same AnsiToUnicode that DecodeTextLines calls for
    // unmarked text, so what it would read differently goes out as marked UTF-8.
    if (!enc.hasError() && !markLike && AnsiToUnicode(bytes) == text)
        return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QStringList ReadTextLines(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(TranslateFormat("Не удалось прочитать файл %s: %s", FileName, f.errorString()));
    return DecodeTextLines(f.readAll());
}

void WriteTextLines(const QString &FileName, const QStringList &Lines)
{
    QSaveFile file(FileName);
    const QByteArray bytes = EncodeTextLines(Lines);
    // The old file is replaced at commit. If opening, a full write or the commit fails, the
    // exception leaves it as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(TranslateFormat("Не удалось записать файл %s: %s", FileName, file.errorString()));
}
