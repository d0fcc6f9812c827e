/*
 * Pins down the byte layout that TVtStreamWrapper writes and reads, and the file handling of
 * TVtFileWriter and TVtFileReader built on the same calls. Expected bytes are given as hex text,
 * and most checks run on memory streams. The data carries no type tags, so values have to be read
 * in the order and with the widths they were written in. Later tests feed truncated or oversized
 * input and expect exceptions, then check when a writer replaces a file and when it leaves the old
 * one alone.
 */
#include "core/VtReaderWriter.h"

#include "core/LibManager.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <stdexcept>
#include "TestFiles.h"

namespace {

QByteArray Hex(const char *hex)
{
    // fromHex skips characters that are not hex digits, so the blanks in the literals merely set
    // fields apart.
    return QByteArray::fromHex(hex);
}

// Runs the given writes on a fresh memory stream and returns all the bytes they produced.
QByteArray Written(const std::function<void(TVtStreamWrapper &)> &Write)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    Write(w);
    return ms.ToByteArray();
}

// A stream that reports a position beyond 32 bits.
class TFarStream : public TMemoryStream
{
public:
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Only the query for the current position is faked. It gives 2147483648, one more than a
        // signed 32-bit integer can hold; other seeks go to the real stream.
        return origin == TSeekOrigin::soCurrent && offset == 0 ? int64_t(1) << 31 : TMemoryStream::Seek(offset, origin);
    }
};

} // namespace

// --- encodings ------------------------------------------------------------------

TEST(VtStreamWrapper, ValuesAreLittleEndianWithTheirWidths)
{
    struct Case
    {
        const char *name;
        std::function<void(TVtStreamWrapper &)> write;
        QByteArray bytes;
    };
    // The count before a UTF-8 text is in bytes, not letters: "Яa" takes two bytes plus one, hence
    // 3. An empty text is just a count of zero.
    const Case cases[] = {
        {"byte", [](TVtStreamWrapper &w) { w.WriteByte(0xFE); }, Hex("FE")},
        {"shortint", [](TVtStreamWrapper &w) { w.WriteShortInt(-2); }, Hex("FE")},
        {"booleans", [](TVtStreamWrapper &w) { w.WriteBoolean(true); w.WriteBoolean(false); }, Hex("0100")},
        {"word", [](TVtStreamWrapper &w) { w.WriteWord(0xABCD); }, Hex("CDAB")},
        {"smallint", [](TVtStreamWrapper &w) { w.WriteSmallInt(-2); }, Hex("FEFF")},
        {"integer", [](TVtStreamWrapper &w) { w.WriteInteger(0x01020304); }, Hex("04030201")},
        {"system colour", [](TVtStreamWrapper &w) { w.WriteColor(0x8000000F); }, Hex("0F000080")},
        {"double", [](TVtStreamWrapper &w) { w.WriteDouble(-2.0); }, Hex("00000000000000C0")},
        {"block", [](TVtStreamWrapper &w) { w.WriteBlock("xyz", 3); }, Hex("78797A")},
        {"utf8", [](TVtStreamWrapper &w) { w.WriteStringUTF8(QStringLiteral("Яa")); }, Hex("03000000 D0AF 61")},
        {"empty utf8", [](TVtStreamWrapper &w) { w.WriteStringUTF8(QString()); }, Hex("00000000")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Written(c.write).toHex(' '), c.bytes.toHex(' ')) << c.name;
}

TEST(VtStreamWrapper, FixedWidthFieldsHaveTheirWidths)
{
    // Pairs each writer with its reader. The byte count includes the length byte, so Alf3 takes 1
    // + 3 = 4.
    struct Case
    {
        const char *name;
        std::function<void(TVtStreamWrapper &)> write;
        std::function<QString(TVtStreamWrapper &)> read;
        int bytes;
    };
    const QString t = QStringLiteral("Текст");
    const Case cases[] = {
        {"Alf3", [&](auto &w) { w.WriteAlf3(t); }, [](auto &r) { return r.ReadAlf3(); }, 4},
        {"Alf4", [&](auto &w) { w.WriteAlf4(t); }, [](auto &r) { return r.ReadAlf4(); }, 5},
        {"AlfKW", [&](auto &w) { w.WriteAlfKW(t); }, [](auto &r) { return r.ReadAlfKW(); }, 7},
        {"String10", [&](auto &w) { w.WriteString10(t); }, [](auto &r) { return r.ReadString10(); }, 11},
        {"Alf15", [&](auto &w) { w.WriteAlf15(t); }, [](auto &r) { return r.ReadAlf15(); }, 16},
        {"String40", [&](auto &w) { w.WriteString40(t); }, [](auto &r) { return r.ReadString40(); }, 41},
        {"AlfOld", [&](auto &w) { w.WriteAlfOld(t); }, [](auto &r) { return r.ReadAlfOld(); }, 81},
        {"KommentF", [&](auto &w) { w.WriteKommentF(t); }, [](auto &r) { return r.ReadKommentF(); }, 81},
        {"ShortString", [&](auto &w) { w.WriteShortString(t); }, [](auto &r) { return r.ReadShortString(); }, 256},
    };
    // Each field is written twice and read twice: a width that is wrong on either side would shift
    // the second copy and spoil its text.
    for (const Case &c : cases) {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        c.write(w);
        c.write(w);
        ASSERT_EQ(ms.Size(), 2 * c.bytes) << c.name;
        w.Seek(0);
        // The sample has five letters, each one byte in the field. Alf3 has room for 3 of them and
        // Alf4 for 4; the wider fields keep all five.
        const int keep = std::min(5, c.bytes - 1);
        EXPECT_EQ(c.read(w), t.left(keep)) << c.name;
        // Reading moves past the whole field, filler included, and not just past the letters.
        EXPECT_EQ(w.Position(), c.bytes) << c.name;
        EXPECT_EQ(c.read(w), t.left(keep)) << c.name;
        EXPECT_TRUE(w.Eof()) << c.name;
    }
}

TEST(VtStreamWrapper, TextFieldsFollowTheLengthByte)
{
    // Five letters, then filler up to the width.
    EXPECT_EQ(Written([](auto &w) { w.WriteString10(QStringLiteral("Hello")); }).toHex(' '),
              Hex("05 48656C6C6F 0000000000").toHex(' '));
    // A longer text is cut to the width.
    EXPECT_EQ(Written([](auto &w) { w.WriteString10(QStringLiteral("Hello world!!")); }).toHex(' '),
              Hex("0A 48656C6C6F20776F726C").toHex(' '));
    // Windows-1251, whatever the process locale.
    EXPECT_EQ(Written([](auto &w) { w.WriteAlf3(QStringLiteral("Ёж")); }).toHex(' '), Hex("02 A8E6 00").toHex(' '));
    const QByteArray empty = Written([](auto &w) { w.WriteShortString(QString()); });
    EXPECT_EQ(empty, QByteArray(256, '\0'));
    // Never more than 255 characters, even in a wider field.
    const QByteArray wide = Written([](auto &w) { w.WriteString(QString(300, QLatin1Char('a')), 300); });
    // One length byte plus 300 bytes of field. The length byte can count no further than 255, so
    // the last 45 bytes stay filler.
    ASSERT_EQ(wide.size(), 301);
    EXPECT_EQ(uint8_t(wide[0]), 255);
    EXPECT_EQ(wide.mid(1, 255), QByteArray(255, 'a'));
    EXPECT_EQ(wide.mid(256), QByteArray(45, '\0'));

    // Other software's fields: filler of any value, length bytes beyond the
    // width read as the whole width and no further.
    const QByteArray other = Hex("FF 414243444546474849 4A") + Hex("02 5859 FFFF");
    TPointerStream ps(other.constData(), other.size());
    TVtStreamWrapper r(&ps);
    // The length byte says 255 but the field holds ten letters. Ten are returned and eleven bytes
    // consumed, which leaves the stream exactly at the next field.
    EXPECT_EQ(r.ReadString10(), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(r.ReadAlf4(), QStringLiteral("XY"));
    EXPECT_TRUE(r.Eof());
}

TEST(VtStreamWrapper, ReadsGiveBackWhatWasWritten)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    w.WriteByte(200);
    w.WriteShortInt(-100);
    w.WriteBoolean(true);
    w.WriteWord(65535);
    w.WriteSmallInt(-32768);
    w.WriteInteger(std::numeric_limits<int32_t>::min());
    w.WriteColor(0x00FF8040);
    w.WriteDouble(0.1);
    const std::array<double, 4> arr{1.5, -0.0, 1e300, 2};
    w.WriteDoubleArray(arr);
    w.WriteStringUTF8(QStringLiteral("Дверь \U0001F6AA"));
    w.WriteByte(7);   // any non-zero byte reads as true
    // The 32 is four doubles. The text takes a count of 4 bytes and then 15: five Cyrillic letters
    // at two bytes, one blank and a four-byte symbol.
    EXPECT_EQ(ms.Size(), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 32 + 4 + 15 + 1);

    w.Seek(0);
    EXPECT_EQ(w.ReadByte(), 200);
    EXPECT_EQ(w.ReadShortInt(), -100);
    EXPECT_TRUE(w.ReadBoolean());
    EXPECT_EQ(w.ReadWord(), 65535);
    EXPECT_EQ(w.ReadSmallInt(), -32768);
    EXPECT_EQ(w.ReadInteger(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(w.ReadColor(), 0x00FF8040u);
    EXPECT_EQ(w.ReadDouble(), 0.1);
    std::array<double, 4> back{};
    w.ReadDoubleArray(back);
    EXPECT_EQ(back, arr);
    EXPECT_EQ(w.ReadStringUTF8(), QStringLiteral("Дверь \U0001F6AA"));
    EXPECT_TRUE(w.ReadBoolean());
    EXPECT_TRUE(w.Eof());
}

TEST(VtStreamWrapper, UntaggedTextsAndEmptyCounts)
{
    // Two counts, 0 and -5 in little-endian order, followed by texts that have no length of their
    // own: six Latin letters and two Windows-1251 letters.
    const QByteArray bytes = Hex("00000000 FBFFFFFF 4B4C4D4E4F50 C0E1");
    TPointerStream ps(bytes.constData(), bytes.size());
    TVtStreamWrapper r(&ps);
    // A count of 0 (or below) is empty text and nothing further is read.
    EXPECT_EQ(r.ReadStringUTF8(), QString());
    // Only the count itself was consumed. The negative one below must likewise move the position
    // by 4 and never backwards.
    EXPECT_EQ(r.Position(), 4);
    EXPECT_EQ(r.ReadStringUTF8(), QString());
    EXPECT_EQ(r.Position(), 8);
    EXPECT_EQ(r.ReadStringNL6(), QStringLiteral("KLMNOP"));
    // Here the caller supplies the length, since nothing in the stream tells where the text ends.
    EXPECT_EQ(r.ReadStringNL(2), QStringLiteral("Аб"));
    EXPECT_TRUE(r.Eof());
}

// --- damaged input --------------------------------------------------------------

TEST(VtStreamWrapper, ShortStreamsRaiseReadErrors)
{
    // Each entry holds fewer bytes than its reader needs, down to none at all.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::function<void(TVtStreamWrapper &)> read;
    };
    // A field is read at full width: String10 needs 11 bytes, so four fail even though the length
    // byte asks for more letters than are there. The huge count is 2147483647 with a single byte
    // behind it.
    const Case cases[] = {
        {"integer", Hex("010203"), [](auto &r) { r.ReadInteger(); }},
        {"double", Hex("00000000000000"), [](auto &r) { r.ReadDouble(); }},
        {"word", Hex("01"), [](auto &r) { r.ReadWord(); }},
        {"byte", QByteArray(), [](auto &r) { r.ReadByte(); }},
        {"field", Hex("05 414243"), [](auto &r) { r.ReadString10(); }},
        {"field without length byte", QByteArray(), [](auto &r) { r.ReadAlf3(); }},
        {"untagged text", Hex("4142"), [](auto &r) { r.ReadStringNL6(); }},
        {"array", Hex("000000000000F03F"), [](auto &r) { std::array<double, 2> a; r.ReadDoubleArray(a); }},
        {"block", Hex("0102"), [](auto &r) { char b[3]; r.ReadBlock(b, 3); }},
        // A huge count must fail before anything is allocated for it.
        {"utf8 count beyond the stream", Hex("FFFFFF7F 41"), [](auto &r) { r.ReadStringUTF8(); }},
        {"utf8 bytes missing", Hex("03000000 4142"), [](auto &r) { r.ReadStringUTF8(); }},
    };
    for (const Case &c : cases) {
        TPointerStream ps(c.bytes.constData(), c.bytes.size());
        TVtStreamWrapper r(&ps);
        EXPECT_THROW(c.read(r), EReadError) << c.name;
    }
}

TEST(VtStreamWrapper, PositionsBeyond32BitsAndBadWidthsAreRangeErrors)
{
    TFarStream far;
    TVtStreamWrapper w(&far);
    // The position is handed out as a 32-bit number, so a larger one must raise instead of
    // wrapping to a negative value.
    EXPECT_THROW(w.Position(), ERangeError);

    TMemoryStream ms;
    TVtStreamWrapper m(&ms);
    EXPECT_THROW(m.WriteString(QStringLiteral("a"), -1), ERangeError);
    EXPECT_THROW(m.ReadString(-1), ERangeError);
    // The negative width was refused before anything reached the stream, not even a length byte.
    EXPECT_EQ(ms.Size(), 0);
}

TEST(VtStreamWrapper, TruncateEmptiesTheStream)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    w.WriteInteger(5);
    // The position stood at 4 after the write, yet afterwards the stream must be both empty and at
    // its end.
    w.TrunCate();
    EXPECT_EQ(ms.Size(), 0);
    EXPECT_TRUE(w.Eof());
}

// --- files ------------------------------------------------------------------------

TEST(VtFileReaderWriter, FilesRoundTripAndGivenStreamsStayTheCallers)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("old.dat"));
    {
        // The inner block ends the writer's life before the file is examined.
        TVtFileWriter w(name);
        w.WriteString40(QStringLiteral("Шкаф"));
        w.WriteInteger(42);
        w.Commit();
    }
    // String40 takes 41 bytes and the integer 4.
    EXPECT_EQ(FileBytes(name).size(), 45);
    {
        TVtFileReader r(name);
        EXPECT_TRUE(r.ReadError.isEmpty());
        EXPECT_EQ(r.ReadString40(), QStringLiteral("Шкаф"));
        EXPECT_EQ(r.ReadInteger(), 42);
        EXPECT_TRUE(r.Eof());
    }
    // Destroying the writer finishes the file as well.
    {
        TVtFileWriter w(name);
        w.WriteByte(1);
    }
    // The new content replaces the earlier 45 bytes as a whole; writing over the start of the old
    // file would have left 44 of them behind.
    EXPECT_EQ(FileBytes(name), Hex("01"));

    TMemoryStream ms;
    {
        TVtFileWriter w(&ms);
        w.WriteWord(1);
        // Writer and reader share one stream and so one position. After the word it stands at 2,
        // which is why the reader has to seek back first.
        TVtFileReader r(&ms);
        r.Seek(0);
        EXPECT_EQ(r.ReadWord(), 1);
    }
    // Both wrappers are gone by now, so this shows that neither destroyed a stream it was merely
    // given.
    EXPECT_EQ(ms.Size(), 2);   // still there and usable
    ms.SetPosition(0);
}

TEST(VtFileReaderWriter, AFailedWritingKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("old.dat"));
    PutFile(name, "previous");
    try {
        TVtFileWriter w(name);
        w.WriteString10(QStringLiteral("half"));
        // The exception destroys the writer while the stack unwinds. Unlike an ordinary end of
        // scope, which finishes the file, this must discard what was written.
        throw std::runtime_error("the caller failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(FileBytes(name), QByteArray("previous"));
    // A writer never committed by its caller leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.dat")});
}

TEST(VtFileReaderWriter, NamesThatCannotBeOpenedRaise)
{
    QTemporaryDir dir;
    EXPECT_THROW(TVtFileReader(dir.filePath(QStringLiteral("missing.dat"))), EFOpenError);
    // Missing folders are not created on the way; the writer fails in its constructor.
    EXPECT_THROW(TVtFileWriter(dir.filePath(QStringLiteral("no/such/folder.dat"))), EFCreateError);
    // A document of a library that is not there.
    const QString inLib = dir.filePath(QStringLiteral("missing.qyf")) + QStringLiteral("\\\\doc.dat");
    // Two backslashes part the library from the document in it. The braces matter: with
    // parentheses the statement would declare a variable named inLib instead of building a reader
    // from it.
    EXPECT_THROW(TVtFileReader{inLib}, ELibraryError);
    EXPECT_THROW(TVtFileWriter{inLib}, ELibraryError);
}
