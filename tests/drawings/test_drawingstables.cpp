// String tables: sizes, merged ranges, fitted widths, index errors, the grid
// drawn with shared borders once and the placement of the texts.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsDrawersTables.h"
#include "drawings/DrawingsOutInfoFormat.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "platform/SysUtils.h"

#include <array>
#include <cmath>

using namespace drawings;

namespace {

using GtbSeg = std::array<double, 4>;

// Sheet scale 2, text height 3.5 mm, a known current colour.
class DrawingsTables : public DrawingsTest
{
protected:
    // Paper millimetres divided by Mstb give drawing units, which is why the expectations are
    // written as n / Mstb. The text height of 3.5 mm becomes 1.75 units.
    static constexpr double Mstb = 2;
    static constexpr double Htx = 3.5;

    // Measures S with the font and height now in the draft state, at width factor 1. Expected
    // widths are built from this measurement, so they follow whatever font is in force instead of
    // fixed numbers.
    static double TextW(const QString &S)
    {
        const Tparraz80 &st = DraftState().ParRazmer80;
        return TextWidthMstb(st.FontName, false, S, st.htxtrn, 1);
    }
    // The lines of the layer as segments rounded to 1e-6, each from its
    // lower-left end, sorted.
    static std::vector<GtbSeg> Lines(const TOblBufer &B)
    {
        std::vector<GtbSeg> out;
        for (int i = 0; i < B.Count(); ++i)
            if (B.Items(i)->nom == ekLin) {
                const LIN &l = static_cast<const TLin *>(B.Items(i))->Tli;
                Pnt a = l.pl1, b = l.pl2;
                // Compares x first and y second, so a vertical line starts at its lower end and
                // the direction it was drawn in does not matter.
                if (std::tie(b.xp, b.yp) < std::tie(a.xp, a.yp))
                    std::swap(a, b);
                // Adding 0.0 turns a rounded -0.0 into 0, which keeps a minus sign off the zeros
                // in failure messages.
                const auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
                out.push_back({r(a.xp), r(a.yp), r(b.xp), r(b.yp)});
            }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The pointers are borrowed from the buffer, so the table that holds it must outlive the
    // result.
    static std::vector<const TText *> Texts(const TOblBufer &B)
    {
        std::vector<const TText *> out;
        for (int i = 0; i < B.Count(); ++i)
            if (B.Items(i)->nom == ekText)
                out.push_back(static_cast<const TText *>(B.Items(i)));
        return out;
    }

    // These are fixture members, so they are in force before a test body builds its first table.
    // The default cell sizes depend on the scale and the text height.
    TDraftValueScope<double> FMstb{DraftState().mstb, Mstb};
    TDraftValueScope<double> FHtx{DraftState().ParRazmer80.htxtrn, Htx};
    TDraftValueScope<TPColor> FColour{DraftState().CurrentColor, TPColor{0x123456, false}};
};

} // namespace

TEST_F(DrawingsTables, SizesCountsAndIndexErrors)
{
    // The column count comes first, then the row count. A default column is 1 / Mstb = 0.5 wide
    // and a default row two text heights, 3.5, so the table is 1.5 by 7.
    TStringTable t(3, 2);
    EXPECT_DOUBLE_EQ(t.Width(), 3 / Mstb);
    EXPECT_DOUBLE_EQ(t.Height(), 4 * Htx / Mstb);

    // Growing keeps the cells and gives the new ones the default sizes.
    t.SetCells(2, 1, QStringLiteral("x"));
    t.SetColWidths(0, 10);
    t.SetColCount(4);
    t.SetRowCount(3);
    EXPECT_EQ(t.Cells(2, 1), QStringLiteral("x"));
    // Column 3 and row 2 are both new, so this corner cell did not exist before the growth.
    EXPECT_TRUE(t.Cells(3, 2).isEmpty());
    EXPECT_DOUBLE_EQ(t.ColWidths(0), 10);
    EXPECT_DOUBLE_EQ(t.ColWidths(3), 1 / Mstb);
    EXPECT_DOUBLE_EQ(t.RowHeights(2), 2 * Htx / Mstb);
    // Resets every existing column and row, including column 0 that was set to 10: 4 * 7 = 28 wide
    // and 3 * 7 = 21 high.
    t.SetDefaultCellSize(7);
    EXPECT_DOUBLE_EQ(t.Width(), 28);
    EXPECT_DOUBLE_EQ(t.Height(), 21);

    TStringTable two(3, 2);
    const struct
    {
        // Each case breaks one index only. Row 2 and column 3 equal the counts, so they are the
        // first values out of range.
        int Col, Row;
        const char *Message;
    } bad[] = {
        {0, 5, "Строка = 5 не найдена в таблице. Всего строк = 2"},
        {0, 2, "Строка = 2 не найдена в таблице. Всего строк = 2"},
        {3, 1, "Колонка = 3 не найдена в таблице. Всего колонок = 3"},
        {7, 0, "Колонка = 7 не найдена в таблице. Всего колонок = 3"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.Message);
        // Caught by hand because the user's message is compared word for word; the failure after
        // the read reports a call that does not throw.
        try {
            (void)two.Cells(c.Col, c.Row);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        EXPECT_THROW(two.SetCells(c.Col, c.Row, QStringLiteral("y")), Exception);
    }
    // The size accessors report a bad index as ERangeError, both just past the end and below zero.
    EXPECT_THROW((void)two.ColWidths(3), ERangeError);
    EXPECT_THROW((void)two.RowHeights(-1), ERangeError);

    TStringTableMerged m(2, 2);
    // Leaves a range in the list, so the check after Clear shows that ranges go together with the
    // cells.
    m.MergeCells(0, 0, 1, 0, 0);
    m.Clear();
    EXPECT_EQ(m.ColCount(), 0);
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_EQ(m.MergedCells().Count(), 0);
}

TEST_F(DrawingsTables, MergedRangesAndShownTexts)
{
    TStringTableMerged t(3, 3);
    // Arguments are the first column and row, the last column and row (inclusive), then the
    // alignment.
    t.MergeCells(0, 0, 2, 0, 2);
    // A second range from the same top-left cell does not add an entry. The larger extent wins in
    // each direction and the newer alignment is taken: columns max(2, 1) = 2, rows max(0, 1) = 1,
    // alignment 5.
    t.MergeCells(0, 0, 1, 1, 5);
    ASSERT_EQ(t.MergedCells().Count(), 1);
    const TMergedCell &m = *t.MergedCells().Items(0);
    EXPECT_EQ(std::vector<int>({m.Col1, m.Row1, m.Col2, m.Row2, m.TextAlign}), std::vector<int>({0, 0, 2, 1, 5}));

    t.AlignCell(1, 2, 9);
    EXPECT_EQ(t.MergedCells().Count(), 2);
    EXPECT_EQ(t.MergedCells().FindMergedCell(1, 2)->TextAlign, 9);
    // FindMergedCell matches a range by its top-left cell only. Cell (1, 1) lies inside the first
    // range but does not start it, so the answer is null.
    EXPECT_EQ(t.MergedCells().FindMergedCell(1, 1), nullptr);

    // The first range holding the cell, its values handed back.
    int c1 = 2, r1 = 1, c2 = -1, r2 = -1, a = -1;
    ASSERT_TRUE(t.MergedCells().GetMergeCell(c1, r1, c2, r2, a));
    EXPECT_EQ(std::vector<int>({c1, r1, c2, r2, a}), std::vector<int>({0, 0, 2, 1, 5}));
    c1 = 0, r1 = 2;
    EXPECT_FALSE(t.MergedCells().GetMergeCell(c1, r1, c2, r2, a));

    t.SetCells(0, 0, QStringLiteral("Заголовок"));
    t.SetCells(1, 1, QStringLiteral("своё"));
    // A covered cell shows the text of the range's top-left cell, and its own text stays stored
    // behind it.
    EXPECT_EQ(t.ShownText(1, 1), QStringLiteral("Заголовок"));
    EXPECT_EQ(t.ShownText(0, 0), QStringLiteral("Заголовок"));
    EXPECT_EQ(t.ShownText(0, 2), QString());
    // A range that takes no text of its top-left cell.
    t.MergeCells(0, 0, 2, 1, -1);
    EXPECT_EQ(t.ShownText(1, 1), QStringLiteral("своё"));
}

TEST_F(DrawingsTables, FitColWidths)
{
    const QString text = QStringLiteral("Длинный текст ячейки");
    // Each side of the text has a margin of 2 mm of paper, together 4 / Mstb = 2 units.
    const double need = TextW(text) + 4 / Mstb;
    {
        SCOPED_TRACE("a range of two columns shares the need");
        TStringTableMerged t(3, 2);
        t.SetCells(0, 1, text);
        t.MergeCells(0, 1, 1, 1, 0);
        t.SetColWidths(2, 50);
        t.FitColWidths();
        EXPECT_NEAR(t.ColWidths(0), need / 2, 1e-9);
        EXPECT_NEAR(t.ColWidths(1), need / 2, 1e-9);
        // An empty column keeps a width wider than its need.
        EXPECT_DOUBLE_EQ(t.ColWidths(2), 50);
    }
    // The cap of the output column set: WidthCol (mm of paper) below 1 does
    // not cap.
    const struct
    {
        // In paper millimetres for the whole output column. It is divided by the sub-columns and
        // then by the scale: 60 / 2 / 2 = 15 units. At 500 the cap is wider than the need and
        // changes nothing.
        double Width;
        int SubCols;
        double Expected;
    } caps[] = {{0, 1, need}, {0.5, 1, need}, {30, 1, 30 / Mstb}, {60, 2, 30 / Mstb}, {500, 1, need}};
    for (const auto &c : caps) {
        SCOPED_TRACE(c.Width);
        // Declared before the table, which keeps only a pointer to it.
        TOutInfoFormat columns;
        columns.AddNew()->SetWidth(c.Width);
        columns.Item(0)->ColCount = c.SubCols;
        TStringTableMerged t(1, 1);
        t.SetCells(0, 0, text);
        t.ColumnAdapter = &columns;
        // Without this the capped cases would pass even if the cap were ignored.
        ASSERT_GT(need, 30 / Mstb);
        t.FitColWidths();
        EXPECT_NEAR(t.ColWidths(0), c.Expected, 1e-9);
    }
}

TEST_F(DrawingsTables, GridSharesBordersInLineType2)
{
    TStringTableMerged t(2, 2);
    t.SetColWidths(0, 10);
    t.SetColWidths(1, 20);
    t.SetRowHeights(0, 5);
    t.SetRowHeights(1, 5);
    t.MergeCells(0, 1, 1, 1, 0);
    // The origin is the top-left corner and y runs downwards as negative values, so this table
    // covers x 0 to 30 and y -10 to 0.
    t.Draw();
    // Every border once, the sides of neighbouring cells joined; the merged
    // bottom row has no inner border.
    EXPECT_EQ(Lines(t.OblBufer()), (std::vector<GtbSeg>{{0, -10, 0, 0},
                                                        {0, -10, 30, -10},
                                                        {0, -5, 30, -5},
                                                        {0, 0, 30, 0},
                                                        {10, -5, 10, 0},
                                                        {30, -10, 30, 0}}));
    for (int i = 0; i < t.OblBufer().Count(); ++i) {
        const TElement &e = *t.OblBufer().Items(i);
        EXPECT_EQ(e.tipl, 2);
        EXPECT_EQ(e.ColorEl, (TPColor{0x123456, false}));
    }
    EXPECT_TRUE(Texts(t.OblBufer()).empty());

    // A table without rows or without columns draws nothing.
    for (auto [cols, rows] : {std::pair{3, 0}, {0, 2}, {0, 0}}) {
        TStringTableMerged e(cols, rows);
        e.Draw();
        EXPECT_FALSE(e.Visible()) << cols << "x" << rows;
    }
}

// Where each alignment puts the text of a range of two columns and two rows,
// and of a range of one row.
TEST_F(DrawingsTables, TextPlacementByAlignment)
{
    const QString text = QStringLiteral("ab");
    const double w = TextW(text), m = 2 / Mstb, th = Htx / Mstb;
    // The text must fit between the margins, or the width factor of 1 checked below would not
    // hold.
    ASSERT_LT(w, 40 - 2 * m);
    struct TCase
    {
        // 1 to 3 are top, 4 to 6 middle and 7 to 9 bottom, each from left to right. 0 centres both
        // ways. -1 and 10 do not act on the range: the text is placed as in a single cell.
        int Align;
        int Rows;   // of the range
        // The left end of the text and its baseline, even for centred and right-aligned texts; Gde
        // records the side separately.
        double X, Y;
        int Gde;
    };
    // The middle of a first row 10 high, lowered by half the text height: -5 - 0.875 = -5.875.
    const double singleY = -5 - th / 2;
    const TCase cases[] = {
        {1, 2, m, -th - m, 0},
        {2, 2, 20 - w / 2, -th - m, 1},
        {3, 2, 40 - w - m, -th - m, 2},
        {4, 2, m, -10 - th / 2, 0},
        {5, 2, 20 - w / 2, -10 - th / 2, 1},
        {6, 2, 40 - w - m, -10 - th / 2, 2},
        {7, 2, m, -20 + m, 0},
        {8, 2, 20 - w / 2, -20 + m, 1},
        {9, 2, 40 - w - m, -20 + m, 2},
        {0, 2, 20 - w / 2, -10 - th / 2, 1},
        {0, 1, 20 - w / 2, singleY, 1},
        {-1, 2, m, singleY, 0},
        {10, 2, m, singleY, 0},
        {3, 1, 40 - w - m, -th - m, 2},
        {8, 1, 20 - w / 2, -10 + m, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.Align << ", rows " << c.Rows);
        TStringTableMerged t(3, 3);
        t.SetDefaultCellSize(10);
        // Must follow SetDefaultCellSize, which would put the widths back to 10.
        for (int i = 0; i < 3; ++i)
            t.SetColWidths(i, 20);
        t.SetCells(0, 0, text);
        t.MergeCells(0, 0, 1, c.Rows - 1, c.Align);
        t.Draw();
        const auto texts = Texts(t.OblBufer());
        ASSERT_EQ(texts.size(), 1u);
        const StrTxtNew &tt = texts[0]->Tte;
        EXPECT_NEAR(tt.tp.xp, c.X, 1e-9);
        EXPECT_NEAR(tt.tp.yp, c.Y, 1e-9);
        EXPECT_EQ(tt.gde_tp, c.Gde);
        EXPECT_DOUBLE_EQ(tt.sug, 1);
        EXPECT_DOUBLE_EQ(tt.hsim, Htx);
        EXPECT_DOUBLE_EQ(tt.nakstr, 0);
    }
    {
        SCOPED_TRACE("a single cell");
        TStringTableMerged t(3, 3);
        t.SetDefaultCellSize(10);
        t.SetCells(2, 1, text);
        t.Draw();
        const auto texts = Texts(t.OblBufer());
        ASSERT_EQ(texts.size(), 1u);
        // Read after Draw, because Draw fits the column widths itself.
        const double left = t.ColWidths(0) + t.ColWidths(1);
        EXPECT_NEAR(texts[0]->Tte.tp.xp, left + m, 1e-9);
        EXPECT_NEAR(texts[0]->Tte.tp.yp, -15 - th / 2, 1e-9);
        EXPECT_EQ(texts[0]->Tte.gde_tp, 0);
    }
}

// A text wider than its cell is compressed, never below a tenth: a column
// capped narrower than the text margins would otherwise turn the factor
// negative (a mirrored text) or zero.
TEST_F(DrawingsTables, TextWidthFactor)
{
    const QString text = QStringLiteral("Очень длинное наименование");
    const double w = TextW(text), m = 2 / Mstb;
    ASSERT_GT(w, 40 / Mstb);
    const struct
    {
        // With the 2 mm margins, 40 mm leaves 20 - 2 = 18 units for the text. 3 mm gives 1.5 - 2 =
        // -0.5, so the lower limit of 0.1 applies. 0 sets no cap, and the column grows to the
        // text.
        double CapMm;
        double Expected;
    } cases[] = {
        {0, 1},
        {40, (40 / Mstb - 2 * m) / w},
        {5, std::max(0.1, (5 / Mstb - 2 * m) / w)},
        {3, 0.1},
        {1, 0.1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.CapMm);
        TOutInfoFormat columns;
        columns.AddNew()->SetWidth(c.CapMm);
        TStringTableMerged t(1, 1);
        t.ColumnAdapter = &columns;
        t.SetCells(0, 0, text);
        t.Draw();
        const auto texts = Texts(t.OblBufer());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0]->Tte.sug, c.Expected, 1e-9);
        EXPECT_GT(texts[0]->Tte.sug, 0);
    }
}
