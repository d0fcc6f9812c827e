// Drawing tables without the dialog: separated lines split and written, the
// file encodings, the grid's edits, the range exchange lines, and the table
// built into a buffer measured against its rules.
#include "draft2d/annotation/KomTablica.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a grid from literal rows, so that each test can state its starting contents in one line.
TTableGrid TableOf(const std::vector<QStringList> &Rows)
{
    TTableGrid g;
    g.SetRows(Rows);
    return g;
}

} // namespace

TEST(TableSeparated, LinesSplitAtTheSeparator)
{
    // An empty field inside a line is returned as one blank, not as an empty string.
    const QString blank = QStringLiteral(" ");
    const struct
    {
        const char *Line;
        char Sep;
        // A separator closes a field and does not open a new one. So "a;b;" gives two fields just
        // like "a;b", ";" gives a single blank one, and an empty line gives none.
        QStringList Fields;
    } cases[] = {
        {"a;b;;c", ';', {"a", "b", blank, "c"}},
        {"a;b;", ';', {"a", "b"}},
        {"a;b", ';', {"a", "b"}},
        {"", ';', {}},
        {";", ';', {blank}},
        {";;x", ';', {blank, blank, "x"}},
        {"a\tb\t", '\t', {"a", "b"}},
        {"один два", ' ', {"один", "два"}},
        {"a;b", ',', {"a;b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitSeparatedLine(QString::fromUtf8(c.Line), QLatin1Char(c.Sep)), c.Fields) << c.Line;
}

TEST(TableSeparated, EveryCellIsFollowedByTheSeparator)
{
    const std::vector<QStringList> rows{{"a", "b"}, {"c", "d"}};
    // The last cell of a row gets its separator too, and the reader depends on that rule: a
    // closing separator adds no extra field, so the round trip below gives two columns and not
    // three.
    EXPECT_EQ(WriteSeparatedText(rows, QLatin1Char(',')), QByteArray("a,b,\r\nc,d,\r\n"));
    // What was written reads back as the same grid.
    EXPECT_EQ(ReadSeparatedText(WriteSeparatedText(rows, QLatin1Char(',')), QLatin1Char(',')), rows);
}

TEST(TableSeparated, EncodingsOnReadingAndWriting)
{
    const QChar sep = QLatin1Char(';');
    // Windows-1251 without a mark; a byte-order mark picks its own encoding.
    EXPECT_EQ(ReadSeparatedText(QByteArray("\xC4\xE0;\xED\xE5\xF2;\r\n"), sep),
              (std::vector<QStringList>{{QStringLiteral("Да"), QStringLiteral("нет")}}));
    // The omega does not exist in Windows-1251, so it only survives if the mark switches the
    // reader to UTF-8.
    EXPECT_EQ(ReadSeparatedText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Да;ω;").toUtf8(), sep),
              (std::vector<QStringList>{{QStringLiteral("Да"), QStringLiteral("ω")}}));
    QByteArray utf16("\xFF\xFE");
    const QString t = QStringLiteral("x;y");
    // Each QChar is two bytes, hence the doubled size. The units are copied in the machine's own
    // byte order, which matches the FF FE mark on a little-endian machine. The text has neither a
    // closing separator nor a line end and still yields both fields.
    utf16.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    EXPECT_EQ(ReadSeparatedText(utf16, sep), (std::vector<QStringList>{{"x", "y"}}));

    // Cyrillic stays in the code page; a character it lacks makes the file
    // UTF-8 with a mark instead of losing it.
    EXPECT_EQ(WriteSeparatedText({{QStringLiteral("Да")}}, sep), QByteArray("\xC4\xE0;\r\n"));
    // One character outside the code page is enough to move the whole text to UTF-8, including the
    // Cyrillic that would have fitted.
    const QByteArray mixed = WriteSeparatedText({{QStringLiteral("ω€Да")}}, sep);
    EXPECT_TRUE(mixed.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ReadSeparatedText(mixed, sep), (std::vector<QStringList>{{QStringLiteral("ω€Да")}}));
    // Nor is a first cell that would read as a byte-order mark.
    for (const QString &cell : {QStringLiteral("яюя"), QStringLiteral("юяx"), QStringLiteral("п»їа")}) {
        // In Windows-1251 the letters "я" and "ю" are the bytes FF and FE, so a file starting with
        // "яю" would open like UTF-16 and be read as something else. The round trip shows that
        // such cells come back unchanged.
        const std::vector<QStringList> rows{{cell, QStringLiteral("б")}};
        EXPECT_EQ(ReadSeparatedText(WriteSeparatedText(rows, sep), sep), rows) << cell.toStdString();
    }
}

TEST(TableSeparated, FilesAreWrittenWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("таблица.txt"));
    // The second row is shorter than the first; rows are written at their own length and are not
    // padded to a common width.
    WriteSeparatedFile(name, {{"1", "2"}, {"3"}}, QLatin1Char('\t'));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1\t2\t\r\n3\t\r\n"));
    EXPECT_EQ(ReadSeparatedFile(name, QLatin1Char('\t')), (std::vector<QStringList>{{"1", "2"}, {"3"}}));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The folder is missing here, so the file cannot be created. Callers of both functions have to
    // expect an Exception and not a return value.
    EXPECT_THROW(WriteSeparatedFile(dir.filePath(QStringLiteral("нет/x.txt")), {{"1"}}, QLatin1Char(';')), Exception);
    EXPECT_THROW(ReadSeparatedFile(dir.filePath(QStringLiteral("нет.txt")), QLatin1Char(';')), Exception);
}

TEST(TableSeparated, ExchangeFileIsInTheTemporaryFolder)
{
    EXPECT_EQ(QFileInfo(TableExchangeFileName()).fileName(), QStringLiteral("Tablica.tmp"));
    // Both sides go through QFileInfo, so a difference in how the temporary path is spelled does
    // not fail the test.
    EXPECT_EQ(QFileInfo(TableExchangeFileName()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
}

TEST(TableGrid, Edits)
{
    // Transposing 3 columns by 1 row gives the values down one column.
    TTableGrid g = TableOf({{"a", "b", "c"}});
    g.Transpose();
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"a"}, {"b"}, {"c"}}));
    // A grid that is not square shows that the dimensions are swapped as well: 2 columns by 3 rows
    // become 3 by 2.
    g = TableOf({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    g.Transpose();
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"a", "c", "e"}, {"b", "d", "f"}}));

    // The only row or column is never deleted.
    TTableGrid one = TableOf({{"x", "y"}});
    // Rows and columns count from 1. A refused deletion returns false and leaves the contents as
    // they were, so the grid keeps at least one cell.
    EXPECT_FALSE(one.DeleteRow(1));
    EXPECT_EQ(one.Rows(), (std::vector<QStringList>{{"x", "y"}}));
    TTableGrid col = TableOf({{"x"}, {"y"}});
    EXPECT_FALSE(col.DeleteCol(1));
    EXPECT_EQ(col.Rows(), (std::vector<QStringList>{{"x"}, {"y"}}));

    g = TableOf({{"a", "b", "c"}, {"d", "e", "f"}});
    EXPECT_TRUE(g.DeleteCol(2));
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"a", "c"}, {"d", "f"}}));
    EXPECT_TRUE(g.DeleteRow(1));
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"d", "f"}}));
    EXPECT_FALSE(g.DeleteRow(2));   // beyond the grid

    // Inserting puts an empty row or column before the current one.
    g = TableOf({{"a", "b"}, {"c", "d"}});
    // The row that was second moves to third place; nothing is overwritten.
    g.InsertRow(2);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"a", "b"}, {"", ""}, {"c", "d"}}));
    g.InsertCol(1);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"", "a", "b"}, {"", "", ""}, {"", "c", "d"}}));

    // Growing empties what comes in; shrinking and growing again loses it.
    g = TableOf({{"a", "b"}, {"c", "d"}});
    // Columns come first and rows second, so the next call makes 2 columns by 3 rows. Only "a"
    // outlives the shrinking: the cells that come back are empty and do not hold their old values.
    g.SetSize(1, 1);
    g.SetSize(2, 3);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"a", ""}, {"", ""}, {"", ""}}));

    // A dragged row or column takes its new place.
    g = TableOf({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    // The row is taken out and put back at position 3, and the rows between close up by one. It is
    // not a swap, which would leave row 2 where it was.
    g.MoveRow(1, 3);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"4", "5", "6"}, {"7", "8", "9"}, {"1", "2", "3"}}));
    // Moving towards the front works the same way: the third column becomes the first and the
    // other two shift right.
    g.MoveCol(3, 1);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{"6", "4", "5"}, {"9", "7", "8"}, {"3", "1", "2"}}));
}

TEST(TableGrid, RangeExchange)
{
    TTableGrid g = TableOf({{"a", "b", "c"}, {"d", "e", "f"}});
    // The range is given as left column, top row, right column, bottom row, with both ends
    // included. Here that is columns 2 to 3 of rows 1 to 2, with a tab after every cell.
    EXPECT_EQ(g.RangeLines(2, 1, 3, 2), (QStringList{"b\tc\t", "e\tf\t"}));
    // Blanked cells hold a single space, unlike the empty strings that inserting or growing brings
    // in.
    g.BlankRange(1, 1, 2, 1);
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{" ", " ", "c"}, {"d", "e", "f"}}));
    // Pasted lines grow the grid from the current cell on.
    g.PasteLines(3, 2, {"x\ty\t", "z\t"});
    // Pasting starts at column 3, row 2, so "x" replaces "f" while "y" needs a fourth column and
    // "z" a third row. New cells that no pasted value reaches stay empty.
    EXPECT_EQ(g.Rows(), (std::vector<QStringList>{{" ", " ", "c", ""}, {"d", "e", "x", "y"}, {"", "", "z", ""}}));
}

namespace {

struct TableBuild : ::testing::Test
{
    // Has to stay the first member: the scopes below are initialised from it, and members are
    // constructed in the order of their declaration.
    TDraftState &s = DraftState();
    TDraftValueScope<double> Scale{s.mstb, 1.0};
    // Line types 1 and 2 get different colours so that the tests can tell whether lines and texts
    // each took the right one.
    TDraftValueScope<TPColor> Color1{s.LineTypeColors[1], TPColor{0x0000FF, false}};
    TDraftValueScope<TPColor> Color2{s.LineTypeColors[2], TPColor{0x00FF00, false}};
    TOblBufer Buffer{TempLayerNumber};
    TTableTextStyle Style;

    void SetUp() override
    {
        Style.Height = 5;
        Style.Italic = false;
    }
    // The whole table arrives in the buffer as one element, and its lines and texts sit in that
    // element's nested buffer. The check is an EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    const TOblBufer &Block()
    {
        EXPECT_EQ(Buffer.Count(), 1);
        return *Buffer.Items(0)->NestedBufer();
    }
    // Picks out the lines in drawing order, which the tests index by. The kind in nom is what
    // makes the cast valid. The pointers still belong to the buffer and must not outlive it.
    std::vector<const TLin *> Lines()
    {
        std::vector<const TLin *> out;
        const TOblBufer &b = Block();
        for (int i = 0; i < b.Count(); ++i)
            if (b.Items(i)->nom == ekLin)
                out.push_back(static_cast<const TLin *>(b.Items(i)));
        return out;
    }
    std::vector<const TText *> Texts()
    {
        std::vector<const TText *> out;
        const TOblBufer &b = Block();
        for (int i = 0; i < b.Count(); ++i)
            if (b.Items(i)->nom == ekText)
                out.push_back(static_cast<const TText *>(b.Items(i)));
        return out;
    }
    // Measures with the same font settings as the table, so expected column widths hold for
    // whatever font is installed.
    double Width(const QString &T) { return TextWidthMstb(Style.FontName, Style.Italic, T, Style.Height, 1); }
};

} // namespace

TEST_F(TableBuild, RowsColumnsAndStyle)
{
    TTableGrid g = TableOf({{"Длинный текст", "1"}, {"", "22"}});
    BuildTable(Buffer, g, QStringLiteral("Заголовок"), Style);
    ASSERT_EQ(Buffer.Count(), 1);
    EXPECT_EQ(Buffer.Items(0)->nom, ekBlock);
    EXPECT_EQ(Buffer.Items(0)->BlockName(), QStringLiteral("Таблица"));

    // A column is as wide as its widest text plus a margin of 2 on either side.
    const double w1 = Width(QStringLiteral("Длинный текст")) + 4;
    const double w2 = std::max(Width("1"), Width("22")) + 4;
    // Height 5 at scale 1: rows 9 high; the borders and one line per row.
    std::vector<std::array<double, 4>> expected{{0, 0, 0, -18}, {w1, 0, w1, -18}, {w1 + w2, 0, w1 + w2, -18},
                                                {0, 0, w1 + w2, 0}, {0, -9, w1 + w2, -9}, {0, -18, w1 + w2, -18}};
    // Vertical lines come first from left to right, then horizontal ones from the top down.
    const std::vector<const TLin *> lines = Lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const LIN &l = lines[i]->Tli;
        EXPECT_NEAR(l.pl1.xp, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(l.pl1.yp, expected[i][1], 1e-9) << i;
        EXPECT_NEAR(l.pl2.xp, expected[i][2], 1e-9) << i;
        EXPECT_NEAR(l.pl2.yp, expected[i][3], 1e-9) << i;
        EXPECT_EQ(lines[i]->tipl, 1);
        EXPECT_EQ(lines[i]->ColorEl, s.LineTypeColors[1]);
    }
    // The empty cell adds nothing; baselines 7 and 16 below the top; the
    // title 2 above it.
    const std::vector<const TText *> texts = Texts();
    // The loop below indexes the four expected entries by text, so a different count has to stop
    // the test here.
    ASSERT_EQ(texts.size(), 4u);
    const struct
    {
        double X, Y;
        // Cell texts come row by row and the title last. A baseline is the margin of 2 plus the
        // height of 5 below the top of its row: 7 in the first row, 9 + 7 = 16 in the second.
        const char *Text;
    } at[] = {{2, -7, "Длинный текст"}, {w1 + 2, -7, "1"}, {w1 + 2, -16, "22"}, {0, 2, "Заголовок"}};
    for (size_t i = 0; i < texts.size(); ++i) {
        const StrTxtNew &t = texts[i]->Tte;
        EXPECT_EQ(t.txt, QString::fromUtf8(at[i].Text));
        EXPECT_NEAR(t.tp.xp, at[i].X, 1e-9) << i;
        EXPECT_NEAR(t.tp.yp, at[i].Y, 1e-9) << i;
        EXPECT_EQ(t.hsim, 5);
        EXPECT_EQ(t.nakstr, 0);
        EXPECT_EQ(t.gde_tp, 0);
        EXPECT_EQ(texts[i]->ColorEl, s.LineTypeColors[2]);
    }
}

TEST_F(TableBuild, PaperSizesFollowTheScale)
{
    // The scale must be set before the table is built. Sizes meant for paper are then divided by
    // 2: the margin of 2 becomes 1, and the baseline is (2 + 3) / 2 = 2.5 below the top.
    s.mstb = 2;
    Style.Height = 3;
    BuildTable(Buffer, TableOf({{"x"}}), QString(), Style);
    const std::vector<const TText *> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);   // no title
    EXPECT_NEAR(texts[0]->Tte.tp.xp, 1, 1e-9);
    EXPECT_NEAR(texts[0]->Tte.tp.yp, -2.5, 1e-9);
    const std::vector<const TLin *> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[0]->Tli.pl2.yp, -3.5, 1e-9);   // (3 + 4) / 2
    // The second line is the right border. Both margins together shrink from 4 to 2, added to the
    // measured width of the text.
    EXPECT_NEAR(lines[1]->Tli.pl1.xp, Width("x") + 2, 1e-9);
}
