// The requirements' paragraph numbering, the DOS-text repair, and the text
// files of the requirements and specifications: code pages, byte-order
// marks, line ends.
#include "draft2d/annotation/KomTT.h"

#include "platform/SysUtils.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList TTLines(std::initializer_list<const char *> L)
{
    QStringList out;
    for (const char *s : L)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

TEST(KomTT, Numbering)
{
    enum TOp { Renumber, Insert, Delete };
    struct Case
    {
        const char *Name;
        TOp Op;
        int Line;
        QStringList In, Out;
    };
    const Case cases[] = {
        {"a deleted paragraph: the next follows on", Renumber, 0,
         TTLines({"    1. Первый", "    3. Третий"}), TTLines({"    1. Первый", "    2. Третий"})},
        {"renumbering keeps continuation lines", Renumber, 0,
         TTLines({"    1. Один", "продолжение", "    5.   Два"}), TTLines({"    1. Один", "продолжение", "    2. Два"})},
        {"a number that is no integer counts as 0", Renumber, 0, TTLines({"    x. Текст"}),
         TTLines({"    1. Текст"})},
        {"insert on a continuation line between 1 and 2", Insert, 1,
         TTLines({"    1. Один", "вставка", "    2. Два"}), TTLines({"    1. Один", "    2. вставка", "    3. Два"})},
        {"insert on a numbered line does nothing", Insert, 0, TTLines({"    1. Один"}), TTLines({"    1. Один"})},
        {"insert on the first line", Insert, 0, TTLines({"Один", "    1. Два"}),
         TTLines({"    1. Один", "    2. Два"})},
        {"delete number 1 of 3", Delete, 0, TTLines({"    1. Один", "    2. Два", "    3. Три"}),
         TTLines({"Один", "    1. Два", "    2. Три"})},
        {"delete on a continuation line does nothing", Delete, 1, TTLines({"    1. Один", "ещё"}),
         TTLines({"    1. Один", "ещё"})},
    };
    for (const Case &c : cases) {
        QStringList l = c.In;
        switch (c.Op) {
        case Renumber:
            TTRenumber(l);
            break;
        case Insert:
            TTInsertNumber(l, c.Line);
            break;
        case Delete:
            TTDeleteNumber(l, c.Line);
            break;
        }
        EXPECT_EQ(l, c.Out) << c.Name;
    }
}

// DOS text read as Windows-1251 comes back as the Cyrillic it was.
TEST(KomTT, DosTextRepaired)
{
    const QString original = QStringLiteral("Привет, ЁЖИК ёжик 123 абвгдежзийклмнопрстуфхцчшщъыьэюя");
    QStringEncoder dos("IBM866");
    const QByteArray bytes = dos.encode(original);
    ASSERT_FALSE(dos.hasError());
    QStringList lines{AnsiToUnicode(bytes)};
    ASSERT_NE(lines[0], original);
    TTDosToWindows(lines);
    // ё and Ё lie outside the rule's ranges in DOS (0xF0, 0xF1).
    QString want = original;
    want.replace(QChar(u'ё'), AnsiToUnicode(QByteArray("\xF1")));
    want.replace(QChar(u'Ё'), AnsiToUnicode(QByteArray("\xF0")));
    EXPECT_EQ(lines[0], want);
    // A character with no Windows-1251 code stays as it is.
    QStringList other{QStringLiteral("€→")};
    TTDosToWindows(other);
    EXPECT_EQ(other[0].at(1), QChar(u'→'));
}

TEST(KomTT, TextFiles)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        QStringList Lines;
    };
    const Case cases[] = {
        {"Windows-1251, CR LF", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\nB\r\n"), TTLines({"Привет", "", "B"})},
        {"LF and a last line without end", QByteArray("a\nb"), TTLines({"a", "b"})},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF\xD0\x96\r\n"), TTLines({"Ж"})},
        // The specification lists of this system: UTF-8 without a mark.
        {"UTF-8 without a mark", QByteArray("\xD0\x96\xD0\xB4\r\n"), TTLines({"Жд"})},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE\x16\x04\r\0\n\0", 8), TTLines({"Ж"})},
        {"empty", QByteArray(), QStringList{}},
        // A mark after the file's mark is text; half a surrogate pair alone
        // reads as the replacement character.
        {"UTF-16 BE mark twice", QByteArray("\xFE\xFF\xFE\xFF\0A", 6), QStringList{QStringLiteral("\uFEFFA")}},
        {"UTF-16 BE lone surrogate", QByteArray("\xFE\xFF\xDF\xDF\0A", 6), QStringList{QStringLiteral("\uFFFDA")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeTextLines(c.Bytes), c.Lines) << c.Name;
        EXPECT_EQ(DecodeTextLines(EncodeTextLines(c.Lines)), c.Lines) << c.Name;
    }

    // Written in Windows-1251 with CR LF; what it cannot hold goes as UTF-8
    // with a mark rather than as question marks.
    EXPECT_EQ(EncodeTextLines(TTLines({"Привет", ""})), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n"));
    const QStringList wide = TTLines({"Ø 10 ± 0,1 ∅", "Ж"});
    const QByteArray bytes = EncodeTextLines(wide);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeTextLines(bytes), wide);
    // Code-page bytes that would read as UTF-8 go as UTF-8 with a mark too.
    const QStringList lookalike = TTLines({"Р–"});
    EXPECT_EQ(DecodeTextLines(EncodeTextLines(lookalike)), lookalike);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("тт.txt"));
    WriteTextLines(name, wide);
    EXPECT_EQ(ReadTextLines(name), wide);
    EXPECT_THROW(ReadTextLines(dir.filePath(QStringLiteral("нет.txt"))), EReadError);
    EXPECT_THROW(WriteTextLines(dir.filePath(QStringLiteral("нет/тт.txt")), wide), EWriteError);
}
