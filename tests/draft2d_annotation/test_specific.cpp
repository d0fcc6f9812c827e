// The specification table without its window: the .spc file both ways,
// sections sorted and numbered, repeated positions found, the word wrap that
// keeps standards with their numbers, the sheet counts, and the sheets drawn
// into a document.
#include "ShtampFixture.h"
#include "TempSettings.h"

#include "draft2d/annotation/KomSpecific.h"
#include "draft2d/annotation/KomTT.h"

#include <gtest/gtest.h>

namespace {

// Cell 1 and the cells from 6 on stay empty, so comparing whole rows also checks that nothing
// turned up there.
TSpecRow SpecR(const char *Format, const char *Pos, const char *Designation, const char *Name, const char *Qty = "")
{
    TSpecRow r;
    r[0] = QString::fromUtf8(Format);
    r[2] = QString::fromUtf8(Pos);
    r[3] = QString::fromUtf8(Designation);
    r[4] = QString::fromUtf8(Name);
    r[5] = QString::fromUtf8(Qty);
    return r;
}

TSpecRow SpecTitle(const char *Title)
{
    return SpecR("", "", "", Title);
}

// Rows are written by index into a table of SpecDefaultRows, so Last must not exceed that size.
// The one-word name keeps each row to a single line when sheets are counted.
TSpecRows SpecFilled(int Last)
{
    TSpecRows rows(SpecDefaultRows);
    for (int i = 0; i < Last; ++i)
        rows[size_t(i)] = SpecR("A4", "", "X", "Деталь");
    return rows;
}

class Specific : public ::testing::Test
{
protected:
    TTempSettings Settings;
};

} // namespace

TEST_F(Specific, SavedFile)
{
    TSpecRows rows(SpecDefaultRows);
    rows[0] = SpecR("A4", "1", "АБВ.001", "Корпус", "2");
    rows[1] = SpecTitle("Детали");
    rows[3][6] = QStringLiteral(" примечание ");
    const QStringList lines = DecodeTextLines(EncodeSpcFile(rows));
    // The header plus rows 0 to 3. The empty row 2 is still written, as seven TABs, so that later
    // rows keep their index; the empty rows behind the last filled one are left out.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("*Таблица Vorta v60*"));
    EXPECT_EQ(lines[1], QStringLiteral("A4\t\t1\tАБВ.001\tКорпус\t2\t\t"));
    EXPECT_EQ(lines[2], QStringLiteral("\t\t\t\tДетали\t\t\t"));
    EXPECT_EQ(lines[3], QString(7, QLatin1Char('\t')));
    EXPECT_EQ(lines[4], QStringLiteral("\t\t\t\t\t\t примечание \t"));
    // Windows-1251 with CR LF.
    EXPECT_TRUE(EncodeSpcFile(rows).startsWith(QByteArray("*\xD2\xE0\xE1\xEB\xE8\xF6\xE0 Vorta v60*\r\n")));
}

TEST_F(Specific, ReadFiles)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        int Version;
        std::vector<TSpecRow> Want;   // the first rows after reading
    };
    TSpecRow three;
    three[0] = QStringLiteral("a");
    three[1] = QStringLiteral("b");
    three[2] = QStringLiteral("c");
    TSpecRow seven;
    for (int i = 0; i < 7; ++i)
        seven[size_t(i)] = QString::number(i + 1);
    // The header bytes are written out in Windows-1251, so reading is checked without the encoder.
    // The v35 line separates its fields, six bars for seven cells, while v60 closes each cell with
    // a TAB.
    const Case cases[] = {
        {"v60: three TABs fill three cells", QByteArray("*\xD2\xE0\xE1\xEB\xE8\xF6\xE0 Vorta v60*\r\na\tb\tc\t\r\n"), 60,
         {three}},
        {"v35: seven fields at |", QByteArray("*\xD2\xE0\xE1\xEB\xE8\xF6\xE0 Vorta*\r\n1|2|3|4|5|6|7\r\n"), 35, {seven}},
        {"unknown header", QByteArray("Spec\r\na\tb\r\n"), 0, {SpecR("keep", "", "", "")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSpecRows rows(SpecDefaultRows);
        // Row 0 shows whether the file's first line was taken over, and row 7 lies behind the data
        // of each case. With an unknown header both must still hold their text.
        rows[0] = SpecR("keep", "", "", "");
        rows[7] = SpecR("keep", "", "", "");
        EXPECT_EQ(DecodeSpcFile(c.Bytes, rows), c.Version);
        for (size_t i = 0; i < c.Want.size(); ++i)
            EXPECT_EQ(rows[i], c.Want[i]);
        // A file read clears the rows it does not fill.
        EXPECT_EQ(rows[7].at(0).isEmpty(), c.Version != 0);
    }
}

// A file longer than the table makes it grow instead of writing past it.
TEST_F(Specific, LongFileGrowsTheTable)
{
    QStringList lines{QStringLiteral("*Таблица Vorta v60*")};
    for (int i = 0; i < 620; ++i)
        lines << QStringLiteral("%1\t").arg(i + 1);
    TSpecRows rows(SpecDefaultRows);
    // DecodeSpcFile resizes rows itself. The size is asserted next because row 619 is then indexed
    // and would lie past the end of a shorter table.
    ASSERT_EQ(DecodeSpcFile(EncodeTextLines(lines), rows), 60);
    ASSERT_EQ(rows.size(), 620u);
    EXPECT_EQ(rows[619][0], QStringLiteral("620"));
    EXPECT_EQ(SpecLastRow(rows), 620);
    EXPECT_EQ(DecodeTextLines(EncodeSpcFile(rows)).size(), 621);
}

TEST_F(Specific, SortBySections)
{
    TSpecRows rows(SpecDefaultRows);
    // Rows before the first heading belong to no section and keep their order, Я ahead of А.
    rows[0] = SpecR("", "", "Я-вне", "вне разделов");
    rows[1] = SpecR("", "", "А-вне", "тоже вне");
    rows[2] = SpecTitle("Детали");
    // The names run я, б, а with an empty row between the last two. The positions 3, 1, 2 show
    // that whole rows move, not just the names.
    rows[3] = SpecR("", "3", "Вб", "я");
    rows[4] = SpecR("", "1", "Ба", "б");
    rows[6] = SpecR("", "2", "Аб", "а");
    rows[7] = SpecTitle("Материалы");
    rows[8] = SpecR("", "", "1", "лист");
    rows[9] = SpecR("", "", "2", "Ёлка");   // Ё (U+0401) before А (U+0410) by code units
    rows[10] = SpecR("", "", "3", "Брус");
    rows[11] = SpecR("", "", "4", "брус");   // lower case after every capital
    SpecSortSections(rows);
    EXPECT_EQ(rows[0][3], QStringLiteral("Я-вне"));
    EXPECT_EQ(rows[1][3], QStringLiteral("А-вне"));
    EXPECT_EQ(rows[2][4], QStringLiteral("Детали"));
    EXPECT_EQ(rows[3], SpecR("", "2", "Аб", "а"));
    EXPECT_EQ(rows[4], SpecR("", "1", "Ба", "б"));
    EXPECT_EQ(rows[5], SpecR("", "3", "Вб", "я"));
    // The empty row moves behind the filled rows of its section but stays inside it, so the next
    // heading is still at index 7.
    EXPECT_TRUE(SpecRowEmpty(rows[6]));
    EXPECT_EQ(rows[7][4], QStringLiteral("Материалы"));
    QStringList names;
    for (int i = 8; i < 12; ++i)
        names << rows[size_t(i)][4];
    // The designations 1 to 4 run against this order, so here the name decides. Names compare by
    // code unit: Ё U+0401, Б U+0411, б U+0431, л U+043B.
    EXPECT_EQ(names, (QStringList{"Ёлка", "Брус", "брус", "лист"}));
}

TEST_F(Specific, PositionsAndRepeats)
{
    TSpecRows rows(SpecDefaultRows);
    rows[0] = SpecTitle("Детали");
    rows[1] = SpecR("", "", "А", "а");
    rows[2] = SpecR("", "", "Б", "б");
    rows[4] = SpecR("", "", "В", "в");
    rows[5] = SpecTitle("Материалы");
    rows[6] = SpecR("", "", "Г", "г");
    // Row numbers passed in count from 1, so the call on this copy starts on the heading itself
    // and must change nothing.
    TSpecRows onTitle = rows;
    SpecSetPositions(onTitle, 1, 1, 1);
    EXPECT_EQ(onTitle, rows);
    // Starts at row 2 with position 1. The empty row gets no number and uses none up, so В becomes
    // 3, and the next heading ends the run before Г.
    SpecSetPositions(rows, 2, 1, 1);
    EXPECT_EQ(rows[1][2], QStringLiteral("1"));
    EXPECT_EQ(rows[2][2], QStringLiteral("2"));
    EXPECT_TRUE(rows[3][2].isEmpty());
    EXPECT_EQ(rows[4][2], QStringLiteral("3"));
    EXPECT_TRUE(rows[6][2].isEmpty());
    SpecSetPositions(rows, 7, 3, 5);
    EXPECT_EQ(rows[6][2], QStringLiteral("3"));
    // Row 7 repeats row 5's position; nothing after it.
    EXPECT_EQ(SpecRepeatedPosition(rows, 0), 7);
    // The search goes on after the given row, so passing in the last hit looks for the next one; 0
    // means there is none.
    EXPECT_EQ(SpecRepeatedPosition(rows, 7), 0);
}

TEST_F(Specific, WordWrapKeepsStandardsWithTheirNumbers)
{
    struct Case
    {
        const char *Text;
        int N;
        QStringList Lines;
    };
    // In the first case "Винт М4х10 ГОСТ" is 15 characters and would fit in 17, but that would
    // part ГОСТ from its number, so the break moves ahead of it. "слово слово" is exactly 11: it
    // is accepted as the rest of the text, yet not as a line with more to follow. A word longer
    // than N is not cut and gets a line of its own.
    const Case cases[] = {
        {"Винт М4х10 ГОСТ 17473-80", 17, {"Винт М4х10", "ГОСТ 17473-80"}},
        {"Шайба ОСТ 1234", 10, {"Шайба", "ОСТ 1234"}},
        {"Лента ТУ 12-34", 8, {"Лента", "ТУ 12-34"}},
        {"короткий", 20, {"короткий"}},
        {"слово слово слово", 11, {"слово", "слово слово"}},
        {"длинноеслово хвост", 5, {"длинноеслово", "хвост"}},
        // A standard that begins the rest stays on its line, so the wrap ends.
        {"ГОСТ 17473-80 болт", 5, {"ГОСТ", "17473-80", "болт"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpecWrapText(QString::fromUtf8(c.Text), c.N), c.Lines) << c.Text;
}

TEST_F(Specific, SheetCounts)
{
    struct Case
    {
        int Last, Sheets;
    };
    // The first sheet holds 27 rows and each later one here 30, so the count steps up after 27, 57
    // and 87. With one-line rows both functions must agree.
    for (const Case c : {Case{1, 1}, Case{27, 1}, Case{28, 2}, Case{57, 2}, Case{58, 3}, Case{87, 3}, Case{88, 4}}) {
        EXPECT_EQ(SpecSheetCountUnwrapped(c.Last), c.Sheets) << c.Last;
        EXPECT_EQ(SpecSheetCount(SpecFilled(c.Last), c.Last, 3.5), c.Sheets) << c.Last;
    }
    // Rows that wrap take more room than the plain count knows.
    TSpecRows rows = SpecFilled(27);
    rows[0][4] = QStringLiteral("очень длинное наименование детали которое займёт несколько строк таблицы");
    EXPECT_EQ(SpecSheetCountUnwrapped(27), 1);
    EXPECT_EQ(SpecSheetCount(rows, 27, 3.5), 2);
}

// Two sheets into two documents: form 3 then form 4 in the sheet view, the
// texts of the dialog's list carried over, the table in view 1.
TEST_F(Specific, SheetsDrawn)
{
    TShtampSheet source(3, 4, 1, 1, false);
    source.Cell("Номер детали").s[0] = QStringLiteral("АБВ.001");
    source.Cell("Наименование детали").s = {QStringLiteral("Шкаф"), QString(), QString()};
    EXPECT_EQ(SpecSheetCaption(source.List(), QStringLiteral("файл")), QStringLiteral("АБВ.001 Шкаф"));
    TListStamp empty(3);
    EXPECT_EQ(SpecSheetCaption(empty, QStringLiteral("файл")), QStringLiteral("файл"));

    const TSpecRows rows = SpecFilled(30);
    // j is the next row to draw, counted from 1, and passes from sheet to sheet: 1 goes in, 28
    // comes back after 27 rows, then 31 after the last three.
    int j = 1;
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        auto doc = NewOblOkn();
        j = DrawSpecificationSheet(*doc, source.List(), rows, j, 30, k == 1, 3.5);
        EXPECT_EQ(j, k == 1 ? 28 : 31);
        EXPECT_EQ(doc->ListStampOkn->NomerStamp, k == 1 ? 3 : 4);
        const TOblBufer &sheetLayer = *doc->Items(0)->Items(1);
        ASSERT_EQ(sheetLayer.Count(), 1);
        ASSERT_EQ(sheetLayer.Items(0)->nom, ekStamp);
        const auto *stamp = static_cast<const TStamp *>(sheetLayer.Items(0));
        EXPECT_EQ(stamp->Width, 210);
        EXPECT_EQ(stamp->Height, 297);
        bool designation = false;
        for (const StrTxtNew *t : ShtampTexts(stamp->Structur))
            designation = designation || t->txt == QStringLiteral("АБВ.001");
        EXPECT_TRUE(designation);
        const TOblBufer &table = *doc->TekBufer();
        // Each filled row carries the name once, so 27 and 3 add up to 30 only if no row is lost
        // or drawn twice at the sheet break.
        int deta = 0;
        for (const StrTxtNew *t : ShtampTexts(table))
            deta += t->txt == QStringLiteral("Деталь");
        EXPECT_EQ(deta, k == 1 ? 27 : 3);
    }
}
