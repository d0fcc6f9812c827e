/*
 * Exercises an ini reader and writer, mostly in memory through an empty file name and SetStrings,
 * then through temporary files. Text is parsed into sections of lines, looked up or changed by
 * section and key, and given back by GetStrings or written by UpdateFile. The last tests check the
 * bytes on disk, where line breaks, the blank line after a section and the encoding mark matter.
 * The decimal separator is program-wide, so it is changed within a scope object.
 */
#include "core/VorIniFiles.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that can't be opened records a test failure and yields an empty array; the calling test
// goes on.
QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Returns nothing because ASSERT_TRUE leaves the function with a bare return. The QFile destructor
// closes the file, so the bytes are written out before the caller reads them.
void WriteAll(const QString &FileName, const QByteArray &Bytes)
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Restores the program-wide decimal separator.
struct TSeparatorScope
{
    // The initializer runs before the constructor's body, so it catches the old separator before C
    // replaces it.
    QChar Saved = FormatSettings.DecimalSeparator;
    explicit TSeparatorScope(QChar C) { FormatSettings.DecimalSeparator = C; }
    ~TSeparatorScope() { FormatSettings.DecimalSeparator = Saved; }
};

} // namespace

TEST(VtIniFile, KeysAreTrimmedValuesKeptAndCommentsDropped)
{
    TVtIniFile ini{QString()};
    // A key ahead of the first section has nowhere to go and is dropped. The blanks inside "[ Size
    // ]" are cut.
    ini.SetStrings({QStringLiteral("orphan=1"), QStringLiteral("[ Size ]"), QStringLiteral("  Width = 10 "),
                    QStringLiteral("; comment"), QString(), QStringLiteral("plain line"),
                    QStringLiteral("Height==5")});
    EXPECT_EQ(ini.ReadString("Size", "Width", "x"), QStringLiteral(" 10 "));
    EXPECT_EQ(ini.ReadString("size", "WIDTH", "x"), QStringLiteral(" 10 "));   // case-insensitive by default
    // The line splits at its first '=', so the second one belongs to the value.
    EXPECT_EQ(ini.ReadString("Size", "Height", "x"), QStringLiteral("=5"));
    EXPECT_EQ(ini.ReadString("Size", "plain line", "x"), QStringLiteral("x"));
    EXPECT_EQ(ini.ReadString("Size", "Depth", "d"), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString("Other", "Width", "o"), QStringLiteral("o"));

    QStringList lines;
    ini.GetStrings(lines);
    // Comments and blank input lines are gone, the line without '=' keeps its place, and an empty
    // line is added after the section.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[Size]"), QStringLiteral("Width= 10 "),
                                   QStringLiteral("plain line"), QStringLiteral("Height==5"), QString()}));
    ini.ReadSection("Size", lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Width"), QStringLiteral("Height")}));
    ini.ReadSectionValues("Size", lines);
    // Counts the lines of the section, "plain line" among them, where ReadSection listed just the
    // two keys.
    EXPECT_EQ(lines.size(), 3);
}

TEST(VtIniFile, WritesReplaceOrAppendAndDisableCheckAppends)
{
    TVtIniFile ini{QString()};
    ini.WriteString("A", "k", "1");
    ini.WriteString("A", "K", "2");
    ini.WriteInteger("B", "n", 7);
    // With checking off, a write doesn't look for an existing key but appends, so equal keys can
    // stand side by side.
    ini.SetDisableCheck(true);
    ini.WriteString("A", "k", "3");
    QStringList lines;
    ini.ReadSectionValues("A", lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("K=2"), QStringLiteral("k=3")}));   // a replaced line takes the name as written
    EXPECT_EQ(ini.ReadString("A", "k", QString()), QStringLiteral("2"));   // the first of equal keys
    EXPECT_EQ(ini.ReadInteger("B", "n", 0), 7);

    ini.DeleteKey("A", "k");
    // Deleting took the first of the two equal keys; the second now answers.
    EXPECT_EQ(ini.ReadString("A", "k", QString()), QStringLiteral("3"));
    ini.EraseSection("A");
    ini.ReadSections(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("B")});
}

TEST(VtIniFile, CaseSensitivityCanBeSwitchedOn)
{
    TVtIniFile ini{QString()};
    ini.WriteString("S", "Width", "1");
    // Switching affects lookups in content already held, for section names as well as keys.
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("S", "width", "none"), QStringLiteral("none"));
    EXPECT_EQ(ini.ReadString("s", "Width", "none"), QStringLiteral("none"));
    ini.WriteString("S", "width", "2");
    EXPECT_EQ(ini.ReadString("S", "Width", QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("S", "width", QString()), QStringLiteral("2"));
    ini.SetCaseSensitive(false);
    EXPECT_EQ(ini.ReadString("S", "WIDTH", QString()), QStringLiteral("1"));
}

TEST(VtIniFile, ReadFloatTakesEitherSeparator)
{
    TVtIniFile ini{QString()};
    ini.SetStrings({QStringLiteral("[F]"), QStringLiteral("a=1,25"), QStringLiteral("b=1.25"),
                    QStringLiteral("c="), QStringLiteral("d=abc")});
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        TSeparatorScope scope(sep);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "a", 0), 1.25);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "b", 0), 1.25);
        // An empty value counts as missing and gives the default, while text that is no number
        // throws.
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "c", 9), 9);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "missing", 8), 8);
        EXPECT_THROW(ini.ReadFloat("F", "d", 0), EConvertError);
    }
}

TEST(VtIniFile, FileRoundTripKeepsDuplicateSectionsAndEncoding)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("VorPar.ini");
    // Windows-1251 without a mark, CR LF, CR and LF breaks mixed.
    WriteAll(name, QByteArray("[Mat]\r\nName=") + UnicodeToAnsi(QStringLiteral("ДСП")) +
                       "\r\n[Mat]\rName=b\n[Other]\nx=1");
    {
        TVtIniFile ini(name);
        EXPECT_EQ(ini.Encoding(), ieAnsi);
        EXPECT_EQ(ini.ReadString("Mat", "Name", QString()), QStringLiteral("ДСП"));
        ini.UpdateFile();
    }
    // Both [Mat] sections stay apart, in order; lookups above found the first. Breaks are now CR
    // LF throughout, with a blank line closing each section.
    EXPECT_EQ(ReadAll(name), QByteArray("[Mat]\r\nName=") + UnicodeToAnsi(QStringLiteral("ДСП")) +
                                 "\r\n\r\n[Mat]\r\nName=b\r\n\r\n[Other]\r\nx=1\r\n\r\n");

    // Windows-1251 has no Ω, so this value survives only in a Unicode encoding.
    const QStringList expected{QStringLiteral("[S]"), QStringLiteral("k=Ω"), QString()};
    for (const QByteArray &bom : {QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF")}) {
        // The size tells the three-byte UTF-8 mark from the two-byte ones, then the first byte
        // gives the UTF-16 order. The file already exists in another encoding; the one passed here
        // decides what is written.
        TVtIniFile out(name, bom.size() == 3 ? ieUTF8 : bom[0] == '\xFF' ? ieUTF16LE : ieUTF16BE);
        out.SetStrings(expected);
        out.UpdateFile();
        EXPECT_TRUE(ReadAll(name).startsWith(bom));
        // Opened without an encoding, so it has to be recognised from the mark.
        TVtIniFile in(name);
        EXPECT_EQ(in.Encoding(), out.Encoding());
        QStringList lines;
        in.GetStrings(lines);
        EXPECT_EQ(lines, expected);
    }
}

TEST(VtIniFile, MissingOrEmptyFileGivesEmptyContent)
{
    QTemporaryDir dir;
    TVtIniFile missing(dir.filePath("none.ini"));
    QStringList sections;
    missing.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
    WriteAll(dir.filePath("empty.ini"), QByteArray());
    TVtIniFile empty(dir.filePath("empty.ini"));
    empty.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
}
