/*
 * Tests TDbfIII, a table held in memory with its field descriptors and raw record bytes, against
 * files and records built byte by byte from the format's rules. The helpers produce headers,
 * descriptors and whole small files, also with deliberately false counts or lengths. The tests go
 * from adding fields, through writing and reading values, to loading, saving and sorting. Two
 * kinds of failure run through them: a refused field call leaves a code in KodErr, while text that
 * is no value, a truncated file or an exceeded limit raises an exception.
 */
#include "core/DBFDat.h"

#include "core/MessageDialogs.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "NullDialogs.h"
#include "TestFiles.h"

namespace {

// A table file made by the format's rules: header, 32-byte descriptors,
// 0x0D, the records, 0x1A.
struct TField
{
    const char *Name;
    char Tip;
    // One byte each, as in the descriptor on disk, so a length here ends at 255.
    uint8_t Dlina, Tos;
};

// Puts the date in bytes 1 to 3, the record count in 4 to 7, the header length in 8 and 9 and the
// record length in 10 and 11, little-endian on every host. The arguments are not checked against
// each other, which lets tests build headers that lie.
QByteArray DbfHeader(int32_t Count, uint16_t DlZagol, uint16_t DlRecord, const QByteArray &Date = QByteArray(3, '\0'))
{
    QByteArray h(32, '\0');
    h[0] = 3;
    h.replace(1, 3, Date);
    qToLittleEndian<int32_t>(Count, h.data() + 4);
    qToLittleEndian<uint16_t>(DlZagol, h.data() + 8);
    qToLittleEndian<uint16_t>(DlRecord, h.data() + 10);
    return h;
}

// Each descriptor has its name at byte 0, padded with zeros, the type at 11, the length at 16 and
// the decimals at 17. The closing carriage return is the 0x0D that ends the list.
QByteArray DbfFields(std::initializer_list<TField> Fields)
{
    QByteArray b;
    for (const TField &f : Fields) {
        QByteArray d(32, '\0');
        d.replace(0, int(strlen(f.Name)), f.Name);
        d[11] = f.Tip;
        d[16] = char(f.Dlina);
        d[17] = char(f.Tos);
        b += d;
    }
    return b + '\r';
}

// A file of two fields NAME C 6 and KOL N 4 1 (records of 11 bytes).
QByteArray SmallFile(const QList<QByteArray> &Records, int32_t Count = -1)
{
    // The header length 97 is 32 + 2 * 32 + 1, and the record length 11 is the flag byte + 6 + 4.
    // A negative Count means the true number of records; another value is written as given, even
    // if it is wrong.
    QByteArray b = DbfHeader(Count < 0 ? int32_t(Records.size()) : Count, 97, 11)
                   + DbfFields({{"NAME", 'C', 6, 0}, {"KOL", 'N', 4, 1}});
    for (const QByteArray &r : Records)
        b += r;
    return b + '\x1A';
}

QByteArray TodayBytes()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    // The year is stored as years since 1900 in one byte, so 2024 becomes 124.
    const char b[3] = {char(y - 1900), char(m), char(d)};
    return QByteArray(b, 3);
}

using TBoxes = TBoxRecorder;

// The table's records as bytes, one after the other.
QByteArray Records(const TDbfIII &T)
{
    // Massiv counts records from 0, while the ReadField and WriteField methods count them from 1.
    QByteArray b;
    for (int32_t i = 0; i < T.SpRecord.Count(); ++i)
        b += QByteArray(T.SpRecord.Massiv(i), T.SpRecord.RecordSize());
    return b;
}

} // namespace

// --- fields ---------------------------------------------------------------------

TEST(DbfIIIFields, AddDescriptorNormalisesTheField)
{
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("name"), u'c', 20, 3);
    EXPECT_EQ(t.KodErr, 0);
    ASSERT_EQ(t.SpDeskriptor.size(), 1u);
    EXPECT_EQ(t.SpDeskriptor[0].Name, QStringLiteral("NAME"));
    EXPECT_EQ(t.SpDeskriptor[0].Tip, 'C');
    EXPECT_EQ(t.SpDeskriptor[0].Dlina, 20);
    // A text field has no decimals, so the 3 passed in is dropped.
    EXPECT_EQ(t.SpDeskriptor[0].Tos, 0);
    // 65 is the 32-byte header, one 32-byte descriptor and the end mark; the record length 21 is
    // the flag byte plus 20.
    EXPECT_EQ(t.Zagolovok.DlZagol, 65);
    EXPECT_EQ(t.Zagolovok.DlRecord, 21);
    EXPECT_EQ(t.Zagolovok.DeckriptorCount, 1);

    t.AddDescriptor(QStringLiteral("Дата"), u'D', 3, 2);
    t.AddDescriptor(QStringLiteral("flag"), u'l', 40, 1);
    t.AddDescriptor(QStringLiteral("averyverylongname"), u'N', 10, 10);
    EXPECT_EQ(t.SpDeskriptor[1].Name, QStringLiteral("ДАТА"));
    // Dates get length 8 and logicals length 1 whatever was asked for, here 3 and 40.
    EXPECT_EQ(t.SpDeskriptor[1].Dlina, 8);
    EXPECT_EQ(t.SpDeskriptor[1].Tos, 0);
    EXPECT_EQ(t.SpDeskriptor[2].Dlina, 1);
    // Names are cut to 11 characters after being put in upper case.
    EXPECT_EQ(t.SpDeskriptor[3].Name, QStringLiteral("AVERYVERYLO"));
    // Decimals may equal the length; 4 decimals in a length of 3 are refused in the next test.
    EXPECT_EQ(t.SpDeskriptor[3].Tos, 10);
    EXPECT_EQ(t.Zagolovok.DlRecord, 21 + 8 + 1 + 10);
    EXPECT_EQ(t.Zagolovok.DlZagol, 33 + 4 * 32);
}

TEST(DbfIIIFields, RefusedFieldsAddNothing)
{
    struct Case
    {
        const char *name;
        QChar tip;
        int dlina, tos;
        int32_t kod;
    };
    // The label doubles as the name of the field to add, which is how the last case collides with
    // NAME. The type in the second case is the Cyrillic letter that looks like a Latin C.
    const Case cases[] = {
        {"memo", u'M', 10, 0, dbfErrTip},
        {"cyrillic", u'С', 10, 0, dbfErrTip},
        {"decimals", u'N', 3, 4, dbfErrTos},
        {"name", u'N', 5, 0, dbfErrDupName},   // a name the table has, any case
    };
    for (const Case &c : cases) {
        TDbfIII t;
        t.AddDescriptor(QStringLiteral("NAME"), u'C', 5, 0);
        // A record exists before the refused call, so the test also sees whether the record layout
        // was touched: it must stay at 1 + 5 = 6 bytes.
        t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("a"));
        t.AddDescriptor(QString::fromLatin1(c.name), c.tip, c.dlina, c.tos);
        EXPECT_EQ(t.KodErr, c.kod) << c.name;
        EXPECT_EQ(t.SpDeskriptor.size(), 1u) << c.name;
        EXPECT_EQ(t.Zagolovok.DlRecord, 6) << c.name;
        EXPECT_EQ(t.Zagolovok.DlZagol, 65) << c.name;
        EXPECT_EQ(t.SpRecord.RecordSize(), 6) << c.name;
    }
    TDbfIII t;
    for (int i = 0; i < 255; ++i)
        t.AddDescriptor(QStringLiteral("F%1").arg(i), u'C', 1, 0);
    EXPECT_EQ(t.Zagolovok.DlZagol, 33 + 255 * 32);
    // 255 fields are the limit. One more raises instead of setting KodErr, and the list stays as
    // it was.
    EXPECT_THROW(t.AddDescriptor(QStringLiteral("ONEMORE"), u'C', 1, 0), ERangeError);
    EXPECT_EQ(t.SpDeskriptor.size(), 255u);
    EXPECT_THROW(t.AddDescriptor(QStringLiteral("WIDE"), u'C', 256, 0), ERangeError);
}

TEST(DbfIIIFields, ValuesAreStoredAsTheFormatSays)
{
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("NAME"), u'C', 8, 0);
    t.AddDescriptor(QStringLiteral("PRICE"), u'N', 10, 2);
    t.AddDescriptor(QStringLiteral("DAT"), u'D', 0, 0);
    t.AddDescriptor(QStringLiteral("OK"), u'L', 0, 0);
    // Record number 0 appends a new record, and the later writes address it as record 1. The field
    // is found although its name is given in lower case.
    t.WriteFieldSym(QStringLiteral("name"), 0, QStringLiteral("Дверь"));
    ASSERT_EQ(t.Count(), 1);
    t.WriteFieldNum(QStringLiteral("PRICE"), 1, 12.5);
    t.WriteFieldData(QStringLiteral("DAT"), 1, EncodeDate(2024, 3, 7));
    t.WriteFieldLog(QStringLiteral("OK"), 1, true);
    EXPECT_EQ(t.KodErr, 0);
    // Blank flag, OEM text padded with blanks, the number right-aligned.
    EXPECT_EQ(Records(t), QByteArray(" \x84\xa2\xa5\xe0\xec   " "     12.50" "20240307" "T"));

    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 1, true), QStringLiteral("Дверь"));
    // Without the conversion the bytes are taken as the system code page.
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 1, false), AnsiToUnicode("\x84\xa2\xa5\xe0\xec"));
    EXPECT_EQ(t.ReadFieldNum(QStringLiteral("PRICE"), 1), 12.5);
    EXPECT_EQ(t.ReadFieldData(QStringLiteral("DAT"), 1), EncodeDate(2024, 3, 7));
    EXPECT_TRUE(t.ReadFieldLog(QStringLiteral("OK"), 1));

    // A new record per write with 0; the others go into it by number.
    t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("  Ящик очень длинный"));
    t.WriteFieldNum(QStringLiteral("PRICE"), t.Count(), -0.004);
    t.WriteFieldLog(QStringLiteral("OK"), t.Count(), false);
    EXPECT_EQ(t.Count(), 2);
    // The text is first cut to the 8 characters of the field, leading blanks included, which
    // leaves "  Ящик о"; the blanks are gone when it is read.
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 2, true), QStringLiteral("Ящик о"));
    // 0.0 and -0.0 compare equal, so this line says nothing about the sign. The byte check below
    // does: -0.004 rounds to 0.00 and is stored without a minus.
    EXPECT_EQ(t.ReadFieldNum(QStringLiteral("PRICE"), 2), -0.0);
    EXPECT_FALSE(t.ReadFieldLog(QStringLiteral("OK"), 2));
    // Offset 9 skips the flag and the 8 bytes of NAME.
    EXPECT_EQ(QByteArray(t.SpRecord.Massiv(1) + 9, 10), QByteArray("      0.00"));
}

TEST(DbfIIIFields, NumbersThatDoNotFitAreMarkedNotCut)
{
    struct Case
    {
        int dlina, tos;
        double num;
        QByteArray stored;
    };
    // The width must hold the sign, the point and all decimals: 123.4 with two decimals is
    // "123.40", six characters for a field of five, and so is "-12.50". "-12" just fills its
    // three. What does not fit, and what is not finite, fills the whole field with stars.
    const Case cases[] = {
        {5, 2, 12.345, "12.35"},
        {5, 2, 123.4, "*****"},
        {5, 2, -12.5, "*****"},
        {3, 0, -12, "-12"},
        {4, 1, std::nan(""), "****"},
        {4, 1, std::numeric_limits<double>::infinity(), "****"},
        {6, 0, 1234567, "******"},
    };
    for (const Case &c : cases) {
        TDbfIII t;
        t.AddDescriptor(QStringLiteral("N"), u'N', c.dlina, c.tos);
        t.WriteFieldNum(QStringLiteral("N"), 0, c.num);
        EXPECT_EQ(QByteArray(t.SpRecord.Massiv(0) + 1, c.dlina), c.stored) << c.num;
    }
    // A marked field is no number: reading it is an error, never a value.
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("N"), u'N', 3, 0);
    t.WriteFieldNum(QStringLiteral("N"), 0, 1000);
    // 1000 needs four digits, so the field holds three stars and the reader cannot convert them.
    EXPECT_THROW(t.ReadFieldNum(QStringLiteral("N"), 1), EConvertError);
}

TEST(DbfIIIFields, FailedAccessSetsTheCodeAndLeavesTheTable)
{
    TDbfIII t;
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 1, true), QString());
    EXPECT_EQ(t.KodErr, dbfErrNoField);   // no fields at all

    t.AddDescriptor(QStringLiteral("NAME"), u'C', 4, 0);
    t.AddDescriptor(QStringLiteral("KOL"), u'N', 4, 0);
    t.AddDescriptor(QStringLiteral("DAT"), u'D', 8, 0);
    t.AddDescriptor(QStringLiteral("OK"), u'L', 1, 0);
    t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("abc"));
    // The cases below share one table, so this copy must still match after each of them.
    const QByteArray before = Records(t);

    struct Case
    {
        const char *name;
        std::function<void(TDbfIII &)> op;
        int32_t kod;
    };
    // Only record number 0 appends; a number above the count is an error, even the next one. The
    // cases with a wrong type or field name pass 0, so the unchanged count shows that nothing is
    // appended before the field is checked.
    const Case cases[] = {
        {"read above the count", [](TDbfIII &d) { EXPECT_EQ(d.ReadFieldSym("NAME", 2, true), QString()); }, dbfErrRecord},
        {"read record 0", [](TDbfIII &d) { EXPECT_EQ(d.ReadFieldNum("KOL", 0), 0); }, dbfErrRecord},
        {"read a negative record", [](TDbfIII &d) { EXPECT_FALSE(d.ReadFieldLog("OK", -5)); }, dbfErrRecord},
        {"write above the count", [](TDbfIII &d) { d.WriteFieldSym("NAME", 2, "x"); }, dbfErrRecord},
        {"write far above", [](TDbfIII &d) { d.WriteFieldNum("KOL", 1000000, 1); }, dbfErrRecord},
        {"text op on N", [](TDbfIII &d) { d.WriteFieldSym("KOL", 0, "x"); }, dbfErrNotSym},
        {"date op on C", [](TDbfIII &d) { d.WriteFieldData("NAME", 0, 45000); }, dbfErrNotSym},
        {"number op on C", [](TDbfIII &d) { d.WriteFieldNum("NAME", 0, 1); }, dbfErrNotNum},
        {"logical op on N", [](TDbfIII &d) { d.WriteFieldLog("KOL", 0, true); }, dbfErrNotLog},
        {"no such field", [](TDbfIII &d) { d.WriteFieldSym("NAMES", 0, "x"); }, dbfErrNoField},
    };
    for (const Case &c : cases) {
        c.op(t);
        EXPECT_EQ(t.KodErr, c.kod) << c.name;
        EXPECT_EQ(t.Count(), 1) << c.name;
        EXPECT_EQ(Records(t), before) << c.name;
    }
    // Failed reads give the stated defaults.
    EXPECT_EQ(t.ReadFieldData(QStringLiteral("DAT"), 7), Date());
    EXPECT_EQ(t.KodErr, dbfErrRecord);
    t.ReadFieldSym(QStringLiteral("name"), 1, true);
    // A successful call resets the code, so it has to be looked at before the next call.
    EXPECT_EQ(t.KodErr, 0);
}

TEST(DbfIIIFields, TextsThatAreNoValuesRaise)
{
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("DAT"), u'D', 8, 0);
    t.AddDescriptor(QStringLiteral("KOL"), u'N', 5, 0);
    t.AddDescriptor(QStringLiteral("OK"), u'L', 1, 0);
    t.WriteFieldData(QStringLiteral("DAT"), 0, EncodeDate(2024, 1, 1));
    // The bytes are changed directly, as no write method would store them: DAT starts at offset 1,
    // KOL at 9 and OK at 14.
    std::memcpy(t.SpRecord.Massiv(0) + 1, "20241341", 8);   // month 13
    EXPECT_THROW(t.ReadFieldData(QStringLiteral("DAT"), 1), EConvertError);
    std::memcpy(t.SpRecord.Massiv(0) + 9, "1.2.3", 5);
    EXPECT_THROW(t.ReadFieldNum(QStringLiteral("KOL"), 1), EConvertError);
    std::memcpy(t.SpRecord.Massiv(0) + 9, "     ", 5);
    // A blank number is the one non-number that reads as 0 without an exception.
    EXPECT_EQ(t.ReadFieldNum(QStringLiteral("KOL"), 1), 0);
    t.SpRecord.Massiv(0)[14] = 'Y';
    // An unexpected letter in a logical field reads as false and does not raise.
    EXPECT_FALSE(t.ReadFieldLog(QStringLiteral("OK"), 1));
}

// --- files ----------------------------------------------------------------------

TEST(DbfIIIFiles, SaveWritesTheFormatsBytes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("prices.dbf"));
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("NAME"), u'C', 6, 0);
    t.AddDescriptor(QStringLiteral("KOL"), u'N', 4, 1);
    t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("Фасад"));
    t.WriteFieldNum(QStringLiteral("KOL"), 1, 2);
    // KOL is never written for this second record. Its four bytes stay blank in the file and are
    // read back as 0.
    t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("Top"));
    ASSERT_TRUE(t.SaveToFile(name));

    const QByteArray expected = DbfHeader(2, 97, 11, TodayBytes()) + DbfFields({{"NAME", 'C', 6, 0}, {"KOL", 'N', 4, 1}})
                                + QByteArray(" \x94\xa0\xe1\xa0\xa4 ") + QByteArray(" 2.0") + QByteArray(" Top      ")
                                + QByteArray(" ") + '\x1A';
    // Hex text makes a mismatch readable byte by byte.
    EXPECT_EQ(FileBytes(name).toHex(' '), expected.toHex(' '));

    TDbfIII back;
    ASSERT_TRUE(back.LoadFromFile(name));
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.ReadFieldSym(QStringLiteral("NAME"), 1, true), QStringLiteral("Фасад"));
    EXPECT_EQ(back.ReadFieldNum(QStringLiteral("KOL"), 1), 2.0);
    EXPECT_EQ(back.ReadFieldSym(QStringLiteral("NAME"), 2, true), QStringLiteral("Top"));
    EXPECT_EQ(back.ReadFieldNum(QStringLiteral("KOL"), 2), 0.0);
    EXPECT_EQ(Records(back), Records(t));
    EXPECT_EQ(back.SpDeskriptor[1].Tos, 1);
}

TEST(DbfIIIFiles, LoadingTakesTheHeaderAtItsWord)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.dbf"));
    // A deleted record is dropped.
    PutFile(name, SmallFile({" first  1.0", "*gone   2.0", " third  3.5"}));
    TDbfIII t;
    ASSERT_TRUE(t.LoadFromFile(name));
    EXPECT_EQ(t.Count(), 2);
    // The records that remain are numbered anew: the third in the file is now record 2.
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 2, true), QStringLiteral("third"));
    EXPECT_EQ(t.ReadFieldNum(QStringLiteral("KOL"), 2), 3.5);

    // Records wider than their fields (other software pads them) keep their
    // width, and a longer header is skipped.
    QByteArray wide = DbfHeader(1, 97 + 20, 20) + DbfFields({{"NAME", 'C', 6, 0}, {"KOL", 'N', 4, 1}})
                      + QByteArray(20, '\0') + QByteArray(" wide   9.0 padding ") + '\x1A';
    // The header claims 117 bytes, 20 more than its fields need, and records of 20 bytes where the
    // fields take 11. The last nine, " padding ", belong to no field.
    PutFile(name, wide);
    ASSERT_TRUE(t.LoadFromFile(name));
    EXPECT_EQ(t.SpRecord.RecordSize(), 20);
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 1, true), QStringLiteral("wide"));
    EXPECT_EQ(t.ReadFieldNum(QStringLiteral("KOL"), 1), 9.0);
    // Saved, the header says what is written.
    ASSERT_TRUE(t.SaveToFile(name));
    TDbfIII again;
    ASSERT_TRUE(again.LoadFromFile(name));
    // The extra 20 header bytes are gone after saving, while the padding inside the records is
    // kept.
    EXPECT_EQ(again.Zagolovok.DlZagol, 97);
    EXPECT_EQ(Records(again), QByteArray(" wide   9.0 padding "));

    // A file nobody may write is read all the same.
    PutFile(name, SmallFile({" ro     1.0"}));
    QFile::setPermissions(name, QFile::ReadOwner);
    ASSERT_TRUE(t.LoadFromFile(name));
    EXPECT_EQ(t.ReadFieldSym(QStringLiteral("NAME"), 1, true), QStringLiteral("ro"));
}

TEST(DbfIIIFiles, DamagedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bad.dbf"));
    const QByteArray fields = DbfFields({{"NAME", 'C', 6, 0}, {"KOL", 'N', 4, 1}});
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // These headers contradict themselves, so loading returns false and does not raise. The field
    // lengths need 11 bytes, hence 10 is too short; a header of 32 has no room for the end mark;
    // 8225 is 33 + 256 * 32, one descriptor more than the limit of 255.
    const Case refused[] = {
        {"short header", QByteArray(31, '\0')},
        // A record too short for its fields would read beyond each record.
        {"record length below the fields", DbfHeader(1, 97, 10) + fields + QByteArray(" abcdef1.0") + '\x1A'},
        {"record length 0", DbfHeader(0, 97, 0) + fields},
        {"header length too small", DbfHeader(0, 32, 1)},
        {"header length too large", DbfHeader(0, 8225, 1) + QByteArray(8200, '\0')},
        {"negative count", DbfHeader(-1, 97, 11) + fields},
    };
    for (const Case &c : refused) {
        PutFile(name, c.bytes);
        TDbfIII t;
        EXPECT_FALSE(t.LoadFromFile(name)) << c.name;
        EXPECT_EQ(t.Count(), 0) << c.name;
    }
    // Files shorter than their header promises raise; a huge count does not
    // make the reader allocate for it.
    const Case truncated[] = {
        {"records missing", SmallFile({" one    1.0"}, 2)},
        {"huge count", SmallFile({" one    1.0"}, std::numeric_limits<int32_t>::max())},
        {"descriptors missing", DbfHeader(0, 97, 11) + fields.left(40)},
    };
    // Here the header itself is plausible and the data runs out later: two records promised and
    // one stored, or only 40 of the 65 bytes that the descriptors and their end mark take. That is
    // why these raise EReadError and do not return false.
    for (const Case &c : truncated) {
        PutFile(name, c.bytes);
        TDbfIII t;
        EXPECT_THROW(t.LoadFromFile(name), EReadError) << c.name;
    }
    TDbfIII t;
    EXPECT_FALSE(t.LoadFromFile(dir.filePath(QStringLiteral("missing.dbf"))));
    // A folder is refused like a missing file, with false and no exception.
    EXPECT_FALSE(t.LoadFromFile(dir.path()));
}

TEST(DbfIIIFiles, DescriptorsOfAFileDescribeTheTableHeld)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.dbf"));
    PutFile(src, SmallFile({" one    1.0", " two    2.0"}));
    TDbfIII t;
    // Takes over the structure only, so a new table can be filled with the same fields.
    t.LoadDeskriptorFromFile(src);
    ASSERT_EQ(t.SpDeskriptor.size(), 2u);
    EXPECT_EQ(t.SpDeskriptor[1].Name, QStringLiteral("KOL"));
    // The file's records are not loaded, so the table holds none.
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Zagolovok.DlRecord, 11);
    t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("new"));
    EXPECT_EQ(t.Count(), 1);
    const QString dest = dir.filePath(QStringLiteral("dest.dbf"));
    ASSERT_TRUE(t.SaveToFile(dest));
    TDbfIII back;
    ASSERT_TRUE(back.LoadFromFile(dest));
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back.ReadFieldSym(QStringLiteral("NAME"), 1, true), QStringLiteral("new"));

    // Unlike LoadFromFile, which returns false for a missing file, this method raises.
    EXPECT_THROW(t.LoadDeskriptorFromFile(dir.filePath(QStringLiteral("missing.dbf"))), EFOpenError);
    PutFile(src, DbfHeader(0, 20, 1));
    EXPECT_THROW(t.LoadDeskriptorFromFile(src), EReadError);
    // A failed load must leave the earlier descriptors in place; the header length of 20 is less
    // than the header itself.
    EXPECT_EQ(t.SpDeskriptor.size(), 2u);
}

TEST(DbfIIIFiles, SavesThatCannotStartTellTheUserAndKeepTheFile)
{
    QTemporaryDir dir;
    // Collects the message texts, so the three refused saves can be checked in order below.
    TBoxes boxes;
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("NAME"), u'C', 4, 0);
    EXPECT_FALSE(t.SaveToFile(dir.filePath(QStringLiteral("no/folder/t.dbf"))));
    EXPECT_FALSE(t.SaveToFile(QString()));
    const QString locked = dir.filePath(QStringLiteral("locked.dbf"));
    PutFile(locked, "old");
    QFile::setPermissions(locked, QFile::ReadOwner);
    EXPECT_FALSE(t.SaveToFile(locked));
    EXPECT_EQ(boxes.Texts, (QStringList{QStringLiteral("Недопустимое имя файла"), QStringLiteral("Недопустимое имя файла"),
                                        QStringLiteral("Файл занят другим приложением")}));
    // The old content survives, so a save must not empty the target before it knows that it can
    // write to it.
    EXPECT_EQ(FileBytes(locked), QByteArray("old"));
}

// --- sorting -----------------------------------------------------------------------

TEST(DbfIIISort, SortsByTheFirstFieldAsNumbersOrTexts)
{
    // ROW numbers the records from 1 in the order they were added. After a sort, the ROW values
    // read in sequence therefore spell out which record went where.
    auto table = [](std::initializer_list<const char *> Keys) {
        auto t = std::make_unique<TDbfIII>();
        t->AddDescriptor(QStringLiteral("KEY"), u'C', 6, 0);
        t->AddDescriptor(QStringLiteral("ROW"), u'N', 3, 0);
        int row = 0;
        for (const char *k : Keys) {
            t->WriteFieldSym(QStringLiteral("KEY"), 0, QString::fromUtf8(k));
            // The write with 0 has just appended the record, so Count() is its number.
            t->WriteFieldNum(QStringLiteral("ROW"), t->Count(), ++row);
        }
        return t;
    };
    auto rows = [](TDbfIII &t) {
        QString r;
        for (int32_t i = 1; i <= t.Count(); ++i)
            r += QString::number(t.ReadFieldNum(QStringLiteral("ROW"), i));
        return r;
    };
    // Numbers, with a point or a comma, blank as 0.
    auto t = table({"10", "9,5", "", "-1", "9.75"});
    t->SortField(QStringLiteral("key"));
    EXPECT_EQ(t->KodErr, 0);
    // In order the keys are -1, blank as 0, 9.5, 9.75 and 10, which were added as rows 4, 3, 2, 5
    // and 1.
    EXPECT_EQ(rows(*t), QStringLiteral("43251"));
    // The numeric keys stay available after the sort, counted from 0 in the new order.
    EXPECT_EQ(t->SpRecord.Num(4), 10);
    // One text that is no number makes it a text sort.
    t = table({"10", "9", "б", "a", "Б"});
    t->SortField(QStringLiteral("KEY"));
    // As texts "10" comes before "9", then follow "a", "Б" and "б", the capital first: rows 1, 2,
    // 4, 5 and 3.
    EXPECT_EQ(rows(*t), QStringLiteral("12453"));
    EXPECT_EQ(t->SpRecord.Ctr(0), QStringLiteral("10"));
    // Another name sorts by the keys of the last sort: a record added since
    // has the empty key.
    t->WriteFieldSym(QStringLiteral("KEY"), 0, QStringLiteral("zzz"));
    t->WriteFieldNum(QStringLiteral("ROW"), t->Count(), 6);
    t->SortField(QStringLiteral("ROW"));
    // Comparing the ROW values would have given 123456. Instead record 6, with its empty key,
    // moves to the front and the others keep their order.
    EXPECT_EQ(rows(*t), QStringLiteral("612453"));
    // Without fields there is nothing to sort by.
    TDbfIII empty;
    // The sort reports this through KodErr and does not raise.
    empty.SortField(QStringLiteral("KEY"));
    EXPECT_EQ(empty.KodErr, dbfErrNoField);
}
