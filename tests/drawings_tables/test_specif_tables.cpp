// Specification tables: filling by column sets (headers, band legend and
// codes, side lists, empty columns, counts per product), their drawing with
// captions, header lines and footer, and the facing table of a panel.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificClasses.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <cmath>

using namespace drawings;

namespace {

// One entry of the column sets below; Columns turns a braced list of these into a format, keeping
// their order, so an item's place in the list is also its index in Item().
struct TStsItem
{
    TOutInfoColumnType Kind;
    const char *Caption;
    int Cols = 1;
    bool HideEmpty = false;
};

// Fixture for the table tests: the static helpers build column sets and rows and read back cells
// and drawn texts, while the scope members hold the drawing globals at known values for as long as
// one test runs.
class SpecifTables : public DrawingsTest
{
protected:
    // Text heights are given in paper millimetres, and dividing by this scale gives drawing units:
    // a line step of 1.4 * 3.5 on paper is 4.9 / 2 = 2.45 in the drawing.
    static constexpr double Mstb = 2;
    static constexpr double Htx = 3.5;

    // The body runs after the member initialisers below, so the globals are already set and
    // FDesigner already exists when the classes are registered.
    SpecifTables() { RegisterFurnitureClasses(); }

    // Builds the format that the FillTable calls take. The caller owns it and must keep it alive
    // while a table is being filled from it.
    static std::unique_ptr<TOutInfoFormat> Columns(std::initializer_list<TStsItem> Items)
    {
        auto f = std::make_unique<TOutInfoFormat>();
        for (const TStsItem &i : Items) {
            TOutInfoFormatItem *item = f->Add(i.Kind, i.Caption, true, cfNone);
            // One number serves both counts: an item with Cols = 2 asks for two columns and also
            // for two header rows, so a single pair is enough to make the whole table's header two
            // rows high.
            item->ColCount = item->RowCount = i.Cols;
            item->isHideEmpty = i.HideEmpty;
        }
        return f;
    }
    // Makes one edge band for a panel side. The thickness of 2 is what the legend prints as
    // "(2мм)". With OnSide false the side lists show a reference to the drawing in place of the
    // sign and article.
    static std::unique_ptr<TSpecifButt> Butt(const QString &Material, bool OnSide = true, const QString &Sign = {})
    {
        auto b = std::make_unique<TSpecifButt>();
        b->SetMaterial(Material);
        b->SetThickness(2);
        b->SetSign(Sign);
        b->OnSide = OnSide;
        return b;
    }
    // Adds a 600 x 400 x 16 panel and hands back a plain pointer for adding bands. The list owns
    // the row, so the pointer must not be deleted and is good only while L lives.
    static TSpecifPanel *PanelRow(TSpecifObjList &L, const QString &Pos, int Count = 1)
    {
        auto p = std::make_unique<TSpecifPanel>();
        p->Position = Pos;
        // The part before '\r' is the name and the part after it the article; the name column is
        // expected to show "Полка" alone.
        p->Name = QStringLiteral("Полка\rART-1");
        p->Material = QStringLiteral("ЛДСП белый\r1001");
        p->Count = Count;
        p->Thickness = 16;
        p->GabRaspilWidth = p->GabDetailWidth = 600;
        p->GabRaspilHeight = p->GabDetailHeight = 400;
        return static_cast<TSpecifPanel *>(L.Add(std::move(p)));
    }
    // Reads one row from left to right. Cells takes the column first and the row second; the
    // covered cells of a merged header come back as empty strings, so they must be written out in
    // the expected lists.
    static QStringList Row(const TStringTable &T, int R)
    {
        QStringList r;
        for (int c = 0; c < T.ColCount(); ++c)
            r << T.Cells(c, R);
        return r;
    }
    // Looks at the buffer's top level and does not enter blocks, so for a table wrapped in a block
    // the block's own buffer has to be passed. The pointers belong to B.
    static std::vector<const TText *> Texts(const TOblBufer &B)
    {
        std::vector<const TText *> out;
        // The element kind is compared before the cast, because static_cast itself would not
        // notice an element of another type.
        for (int i = 0; i < B.Count(); ++i)
            if (B.Items(i)->nom == ekText)
                out.push_back(static_cast<const TText *>(B.Items(i)));
        return out;
    }
    // Returns the first text that equals S as a whole, or nullptr; callers that read its position
    // have to assert the result first.
    static const TText *FindText(const TOblBufer &B, const QString &S)
    {
        for (const TText *t : Texts(B))
            if (t->Tte.txt == S)
                return t;
        return nullptr;
    }

    // The scopes are declared before FDesigner, so by the reverse order of destruction the
    // designer goes first, while these values are still in force.
    TDraftValueScope<double> FMstb{DraftState().mstb, Mstb};
    TDraftValueScope<double> FHtx{DraftState().ParRazmer80.htxtrn, Htx};
    TDraftValueScope<uint16_t> FDec{DraftState().ParRazmer.toslraz, uint16_t(1)};
    TDesigner3D FDesigner;
};

} // namespace

TEST_F(SpecifTables, TwoRowHeaderWithSizePairsAndCountsPerProduct)
{
    // The eight columns come from 1 + 2 + 2 + 2 + 1, and the three rows from two header rows and
    // one panel.
    auto cols = Columns({{ctNumber, "№"},
                         {octZagotovka, "Заготовка", 2},
                         {octGotovayaDetal, "Готовая деталь", 2},
                         {octCountInProduc, "Количество", 2},
                         {octCount, "Кол-во"}});
    const struct
    {
        // Order is the number of products ordered and Count the panel's total; InProduct is the
        // total divided by the order and rounded to a whole number, so 7 / 3 = 2.33 gives "2".
        int Order, Count;
        const char *InProduct;
    } cases[] = {
        {4, 10, "2"},   // 2.5 to the even 2
        {4, 14, "4"},   // 3.5 to the even 4
        {3, 7, "2"},
        {0, 7, "7"},    // no order quantity: one product
        {-2, 5, "5"},
    };
    for (const auto &c : cases) {
        // Has to be set before the table is filled, since the per-product column depends on it.
        Params().CountInZakaz = c.Order;
        TSpecifObjList rows;
        PanelRow(rows, QStringLiteral("1"), c.Count);
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, ffLDW, *cols, false);
        ASSERT_EQ(t.RowCount(), 3);
        ASSERT_EQ(t.ColCount(), 8);
        EXPECT_EQ(Row(t, 0), (QStringList{"№", "Заготовка", "", "Готовая деталь", "", "Количество", "", "Кол-во"}));
        EXPECT_EQ(Row(t, 1), (QStringList{"", "Длина[L]", "Ширина[W]", "Длина", "Ширина", "В изделии", "Всего", ""}));
        // Width 600 is expected under the length captions and height 400 under the width ones. The
        // total appears twice, in the second column of the count pair and in the plain count
        // column.
        EXPECT_EQ(Row(t, 2), (QStringList{"1", "600", "400", "600", "400", c.InProduct, QString::number(c.Count),
                                          QString::number(c.Count)}))
            << c.Order;
        // One-column items span both header rows, the pairs their two columns.
        int c1 = 0, r1 = 1, c2 = 0, r2 = 0, align = -5;
        // The arguments work both ways: c1 and r1 go in as the cell asked about and come out as
        // the range's first cell. Asking for (0, 1) yields column 0, rows 0 to 1. The odd starting
        // align of -5 shows that the alignment is written too.
        ASSERT_TRUE(t.MergedCells().GetMergeCell(c1, r1, c2, r2, align));
        EXPECT_EQ(std::vector<int>({c1, r1, c2, r2, align}), std::vector<int>({0, 0, 0, 1, 0}));
        // Asks from the second column of the first pair, so c1 must come back as 1. The values
        // left in c2 and r2 by the previous call are overwritten.
        c1 = 2, r1 = 0;
        ASSERT_TRUE(t.MergedCells().GetMergeCell(c1, r1, c2, r2, align));
        EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({1, 0, 2, 0}));
        // A column's kind is twice its item's kind plus its place inside the item, so the two
        // halves of a pair differ by one and a single column has the even value.
        EXPECT_EQ(t.ColKinds, (std::vector<int>{0, 2 * octZagotovka, 2 * octZagotovka + 1, 2 * octGotovayaDetal,
                                                 2 * octGotovayaDetal + 1, 2 * octCountInProduc,
                                                 2 * octCountInProduc + 1, 2 * octCount}));
    }
}

TEST_F(SpecifTables, BandCodesAndTheirLegend)
{
    auto cols = Columns({{octPosition, "Поз."}, {octOblicovkaLLWW, "Облицовка"}});
    // The code names the sides in the order top, bottom, left, right, with L for the first two and
    // W for the others. ffLDW puts the numbers between $ signs, ffTXT leaves them bare, and a side
    // without bands is left out, which is why Simple has no W.
    const struct
    {
        TSpecifFileFormat Format;
        const char *Simple, *Full;
    } cases[] = {
        {ffLDW, "L$1$L$1$", "L$1$L$1$W$2,3$W$*$"},
        {ffTXT, "L1L1", "L1L1W2,3W*"},
    };
    for (const auto &c : cases) {
        TSpecifObjList rows;
        TSpecifPanel *simple = PanelRow(rows, QStringLiteral("1"));
        // Top and bottom carry the same material, so they share legend number 1 and the footer has
        // one line for both.
        simple->ButtsTop.Add(Butt(QStringLiteral("Кромка A\rK-1")));
        simple->ButtsBottom.Add(Butt(QStringLiteral("Кромка A\rK-1")));
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, c.Format, *cols, false);
        EXPECT_EQ(t.Cells(1, 1), QString::fromUtf8(c.Simple));
        EXPECT_EQ(t.Footer, QStringList{"1 - Кромка A(2мм)"});

        // Two more materials on the left, a reference to the drawing on the right.
        TSpecifPanel *full = PanelRow(rows, QStringLiteral("2"));
        full->ButtsTop.Add(Butt(QStringLiteral("Кромка A\rK-1")));
        full->ButtsBottom.Add(Butt(QStringLiteral("Кромка A\rK-1")));
        full->ButtsLeft.Add(Butt(QStringLiteral("Кромка B")));
        full->ButtsLeft.Add(Butt(QStringLiteral("кромка C")));
        // An entry that points to the drawing instead of naming a material: its code is "*" and
        // its legend line comes last.
        full->ButtsRight.AddViewDrawingElem();
        // Fills the same table a second time. The expected footer has each line once, so a refill
        // must replace the earlier legend and not append to it.
        TTableSpecifExport::FillTable(t, rows, c.Format, *cols, false);
        EXPECT_EQ(t.Cells(1, 2), QString::fromUtf8(c.Full));
        EXPECT_EQ(t.Footer, (QStringList{"1 - Кромка A(2мм)", "2 - Кромка B(2мм)", "3 - кромка C(2мм)",
                                         "*  - (смотри чертеж)"}));
        // The index left on a band counts from zero while the printed number counts from one:
        // material 3 has index 2. The drawing reference takes the next index, 3, although it
        // prints as "*".
        EXPECT_EQ(full->ButtsLeft[1]->MaterialIndex, 2);
        EXPECT_EQ(full->ButtsRight[0]->MaterialIndex, 3);
    }
    // Without a band code column the legend is dropped.
    TSpecifObjList rows;
    PanelRow(rows, QStringLiteral("1"))->ButtsTop.Add(Butt(QStringLiteral("Кромка A")));
    TSpecificTable t;
    // The temporary format lives until the end of this full expression, so dereferencing it inside
    // the call is valid.
    TTableSpecifExport::FillTable(t, rows, ffLDW, *Columns({{octPosition, "Поз."}}), false);
    EXPECT_TRUE(t.Footer.isEmpty());
}

TEST_F(SpecifTables, SideListsTakeLinesOnSheetsAndSemicolonsInDbase)
{
    auto cols = Columns({{octPosition, "Поз."},
                         {octOblicovkaL1, "Обозн.[L1]"},
                         {octOblicovkeL1Art, "Арт.[L1]"},
                         {octCount, "Кол-во"}});
    // Gives the first panel three bands on one side, two with signs and one with OnSide false,
    // whose material "X" must not show up. The second panel has no bands and shows where the next
    // row starts.
    auto rowsWithBands = [](TSpecifObjList &L) {
        TSpecifPanel *p = PanelRow(L, QStringLiteral("1"));
        p->ButtsTop.Add(Butt(QStringLiteral("Кромка\rK1"), true, QStringLiteral("=")));
        p->ButtsTop.Add(Butt(QStringLiteral("Кромка 2\rK2"), true, QStringLiteral("#")));
        p->ButtsTop.Add(Butt(QStringLiteral("X"), false));
        PanelRow(L, QStringLiteral("2"));
    };
    {
        TSpecifObjList rows;
        rowsWithBands(rows);
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, ffDBF, *cols, false);
        ASSERT_EQ(t.RowCount(), 3);
        // Each panel keeps one record here, so the three entries of a side are joined in one cell,
        // in the order the bands were added.
        EXPECT_EQ(Row(t, 1), (QStringList{"1", "=;#;(Смотри чертеж)", "K1;K2;(Смотри чертеж)", "1"}));
    }
    {
        TSpecifObjList rows;
        rowsWithBands(rows);
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, ffLDW, *cols, false);
        ASSERT_EQ(t.RowCount(), 5);   // the first row takes three lines
        EXPECT_EQ(Row(t, 1), (QStringList{"1", "=", "K1", "1"}));
        // Continuation lines fill just the list columns; position and count stay on the first
        // line, so a panel is not counted again.
        EXPECT_EQ(Row(t, 2), (QStringList{"", "#", "K2", ""}));
        EXPECT_EQ(Row(t, 3), (QStringList{"", "(Смотри чертеж)", "(Смотри чертеж)", ""}));
        EXPECT_EQ(Row(t, 4), (QStringList{"2", "", "", "1"}));
    }
    // Unchecked bands are left out on a default sheet.
    TSpecifObjList rows;
    TSpecifPanel *p = PanelRow(rows, QStringLiteral("1"));
    p->ButtsTop.Add(Butt(QStringLiteral("A\rK1"), true, QStringLiteral("a")));
    // Add returns the band it took in, which lets the check mark be cleared after the list has
    // become its owner.
    p->ButtsTop.Add(Butt(QStringLiteral("B\rK2"), true, QStringLiteral("b")))->SetChecked(false);
    TSpecificTable t;
    TTableSpecifExport::FillTable(t, rows, ffLDW, *cols, false);
    // One header row and one line: the unchecked band adds neither text nor a blank continuation
    // line.
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Cells(1, 1), QStringLiteral("a"));
}

TEST_F(SpecifTables, OnlyButtsListsTheStripsNumberedFromOne)
{
    auto cols = Columns({{ctNumber, "№"}, {octPosition, "Поз."}, {octName, "Наименование"}});
    TSpecifObjList rows;
    PanelRow(rows, QStringLiteral("1"));
    // The strips stand after the panel in the same list, so the two passes below have to pick
    // their rows by kind.
    for (const char *pos : {"1(1)", "1(2)"}) {
        auto k = std::make_unique<TSpecifKromka>();
        k->Position = QString::fromUtf8(pos);
        k->Name = QStringLiteral("Кромка\rK");
        rows.Add(std::move(k));
    }
    for (const bool only : {true, false}) {
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, ffLDW, *cols, only);
        if (only) {
            ASSERT_EQ(t.RowCount(), 3);
            // Numbering follows the rows shown, not the places in the list: strip "1(1)" is the
            // second object but gets number 1.
            EXPECT_EQ(Row(t, 1), (QStringList{"1", "1(1)", "Кромка"}));
            EXPECT_EQ(Row(t, 2), (QStringList{"2", "1(2)", "Кромка"}));
        } else {
            ASSERT_EQ(t.RowCount(), 2);
            // Without the flag the strips are skipped and the panel is the one row left.
            EXPECT_EQ(Row(t, 1), (QStringList{"1", "1", "Полка"}));
        }
    }
}

TEST_F(SpecifTables, EmptyColumnsGoWhenTheirItemHidesThem)
{
    for (const bool hide : {true, false}) {
        // The set is built anew for each pass because filling writes isEmpty into its items.
        auto cols = Columns({{octPosition, "Поз."},
                             {ctDescription, "Примечание", 1, hide},
                             {octMaterial, "Материал", 1, hide},
                             {octCount, "Кол-во", 1, hide}});
        TSpecifObjList rows;
        PanelRow(rows, QStringLiteral("1"));
        TSpecificTable t;
        TTableSpecifExport::FillTable(t, rows, ffLDW, *cols, false);
        if (hide)
            EXPECT_EQ(Row(t, 0), (QStringList{"Поз.", "Материал", "Кол-во"}));
        else
            EXPECT_EQ(Row(t, 0), (QStringList{"Поз.", "Примечание", "Материал", "Кол-во"}));
        // The flag reports a column that was dropped, not merely a blank one: with hide false the
        // note column is just as blank, yet the flag stays false.
        EXPECT_EQ(cols->Item(1)->isEmpty, hide);
        EXPECT_FALSE(cols->Item(2)->isEmpty);
        // The column kinds follow the removal.
        EXPECT_EQ(t.ColKinds.size(), size_t(t.ColCount()));
        // The last column keeps the count's kind in both passes, so removing a column must take
        // out its own entry and not the one at the end.
        EXPECT_EQ(t.ColKinds.back(), 2 * octCount);
    }
}

TEST_F(SpecifTables, DeletingAColumnMovesMergedRanges)
{
    // Five columns by two rows. MergeCells takes first column, first row, last column, last row
    // and the text alignment.
    TSpecificTable t(5, 2);
    t.MergeCells(0, 0, 1, 0, 0);   // ends left of the column
    t.MergeCells(1, 1, 2, 1, 0);   // ends at it: dropped
    t.MergeCells(3, 0, 4, 0, 5);   // starts right of it: moves
    t.MergeCells(2, 0, 2, 1, 0);   // one column: dropped
    t.SetCells(4, 1, QStringLiteral("x"));
    // Everything right of column 2 moves one to the left: the range 3..4 becomes 2..3 with its
    // alignment 5 intact, and the text of cell (4, 1) is then found at (3, 1).
    t.DeleteColumn(2);
    ASSERT_EQ(t.MergedCells().Count(), 2);
    const TMergedCell &a = *t.MergedCells().Items(0), &b = *t.MergedCells().Items(1);
    EXPECT_EQ(std::vector<int>({a.Col1, a.Col2}), std::vector<int>({0, 1}));
    EXPECT_EQ(std::vector<int>({b.Col1, b.Col2, b.TextAlign}), std::vector<int>({2, 3, 5}));
    EXPECT_EQ(t.Cells(3, 1), QStringLiteral("x"));
}

TEST_F(SpecifTables, AssemblyAndStripTables)
{
    TSpecifObjList rows;
    auto a = std::make_unique<TSpecifAssembly>();
    a->Position = QStringLiteral("7");
    a->Name = QStringLiteral("Ящик\rЯ-1");
    a->Count = 8;
    rows.Add(std::move(a));
    // A strip in the same list as the assembly: the assembly table's first row must be the
    // assembly, and the strip table's first row the strip.
    auto k = std::make_unique<TSpecifKromka>();
    k->Position = QStringLiteral("1(1)");
    k->Name = QStringLiteral("=");
    k->Material = QStringLiteral("Кромка\rK5");
    k->Thickness = 2;
    // Printed with one decimal as 1012.3: here the half goes up, unlike the per-product counts,
    // where 2.5 goes to the even 2.
    k->GabRaspilWidth = 1012.25;
    k->GabRaspilHeight = 16;
    rows.Add(std::move(k));

    // With 8 pieces for 4 products the per-product count is 2.
    Params().CountInZakaz = 4;
    auto cols = Columns({{ctNumber, "№"},
                         {actPosition, "Поз."},
                         {actName, "Наименование"},
                         {actArticul, "Артикул"},
                         {actCountInProduc, "Количество", 2},
                         {ctDescription, "Примечание", 1, true}});
    for (const bool project : {false, true}) {
        // The mode decides what a two-column count item becomes: one column with the count per
        // product by default, or a per-product and total pair with a second header row in project
        // mode. That moves the data from row 1 to row 2.
        Params().SetMode(project ? dmSpecifProject : dmDefault);
        TSpecificTable t;
        TTableSpecifExport::FillTableAssembly(t, rows, *cols);
        if (!project) {
            EXPECT_EQ(Row(t, 0), (QStringList{"№", "Поз.", "Наименование", "Артикул", "Количество"}));
            EXPECT_EQ(Row(t, 1), (QStringList{"1", "7", "Ящик", "Я-1", "2"}));
        } else {
            EXPECT_EQ(Row(t, 1), (QStringList{"", "", "", "", "В изделии", "Всего"}));
            EXPECT_EQ(Row(t, 2), (QStringList{"1", "7", "Ящик", "Я-1", "2", "8"}));
        }
    }
    // The mode sits in the shared parameters, so it is put back before the strip table is filled.
    Params().SetMode(dmDefault);

    TSpecificTable t;
    // Takes no column set, so the table's own default columns apply.
    TTableSpecifExport::FillTableButts(t, rows);
    // The default strip columns; the note is kept although empty.
    EXPECT_EQ(Row(t, 0), (QStringList{"Поз.", "Обозн.", "Кол-во", "Длина", "Ширина", "Толщина", "Примечание"}));
    EXPECT_EQ(Row(t, 1), (QStringList{"1(1)", "=", "1", "1012.3", "16", "2", ""}));
}

// The grid's top edge lies at y = 0: caption and header lines have positive heights, while the
// footer lies below -Height().
TEST_F(SpecifTables, CaptionsHeaderLinesAndFooterAroundTheGrid)
{
    const double H = Htx, S = Mstb;
    for (const bool wide : {false, true}) {
        TSpecificTable t(2, 2);
        t.SetCells(0, 0, QStringLiteral("Поз."));
        t.SetCells(1, 0, QStringLiteral("Наименование"));
        const QString caption = wide ? QStringLiteral("Спецификация на очень длинное изделие с длинным названием")
                                     : QStringLiteral("Итог");
        t.AddCaptionLine(caption);
        t.AddHeaderLine(QStringLiteral("Заказ"), QStringLiteral("123"));
        t.AddHeaderLine(QStringLiteral("Изделие"), QStringLiteral("Шкаф"));
        t.AddFooterLine(QStringLiteral("1 - Кромка(2мм)"));
        t.Draw();
        const TOblBufer &B = t.OblBufer();
        const double right = t.Width();
        // The caption's natural width at 1.4 times the text height, which decides between the two
        // layouts: centred at full width when it fits, or starting at x = 0 and compressed by
        // right / tw when it does not.
        const double tw = TextWidthMstb(DraftState().ParRazmer80.FontName, DraftState().ParRazmer80.Italic, caption,
                                        1.4 * H, 1);
        const TText *cap = FindText(B, caption);
        ASSERT_NE(cap, nullptr);
        if (wide) {
            // Makes sure the long caption really is wider than the table; otherwise the
            // compression below would not be exercised.
            ASSERT_GT(tw, right);
            EXPECT_NEAR(cap->Tte.sug, right / tw, 1e-9);
            EXPECT_NEAR(cap->Tte.tp.xp, 0, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(cap->Tte.sug, 1);
            EXPECT_NEAR(cap->Tte.tp.xp, right / 2 - tw / 2, 1e-9);
        }
        // Header lines: the first the highest; the caption above them.
        const TText *order = FindText(B, QStringLiteral("Заказ 123"));
        const TText *product = FindText(B, QStringLiteral("Изделие Шкаф"));
        ASSERT_TRUE(order && product);
        // One line step, 1.4 * 3.5 / 2 = 2.45. Going up from the grid, the product line is at
        // 2.45, the order line at 4.9 and the caption at 7.35 + 0.7 = 8.05.
        const double p = 1.4 * H / S;
        EXPECT_NEAR(product->Tte.tp.yp, p, 1e-9);
        EXPECT_NEAR(order->Tte.tp.yp, 2 * p, 1e-9);
        EXPECT_NEAR(cap->Tte.tp.yp, 3 * p + 1.4 / S, 1e-9);
        // The value's underline reaches the right edge.
        const double nameW =
            TextWidthMstb(DraftState().ParRazmer80.FontName, DraftState().ParRazmer80.Italic, QStringLiteral("Заказ"), H, 1);
        bool underline = false;
        for (int i = 0; i < B.Count(); ++i)
            if (B.Items(i)->nom == ekLin) {
                const LIN &l = static_cast<const TLin *>(B.Items(i))->Tli;
                // The order line's underline lies 1.4 / 2 = 0.7 below its text, at 4.9 - 0.7 =
                // 4.2, and runs from the end of the name to the table's right edge.
                if (std::fabs(l.pl1.yp - (2 * p - 1.4 / S)) < 1e-9 && std::fabs(l.pl1.xp - nameW) < 1e-9 &&
                    std::fabs(l.pl2.xp - right) < 1e-9)
                    underline = true;
            }
        EXPECT_TRUE(underline);
        const TText *foot = FindText(B, QStringLiteral("1 - Кромка(2мм)"));
        ASSERT_NE(foot, nullptr);
        // The first footer line stands one full step below the grid's bottom edge, at its left
        // side.
        EXPECT_NEAR(foot->Tte.tp.yp, -t.Height() - p, 1e-9);
        EXPECT_NEAR(foot->Tte.tp.xp, 0, 1e-9);
    }
}

TEST_F(SpecifTables, TablesInBlocksWrapEverythingInOneBlock)
{
    TSpecificTable t(1, 1);
    t.SetCells(0, 0, QStringLiteral("x"));
    t.AddCaptionLine(QStringLiteral("Спецификация на шкаф"));
    t.AddFooterLine(QStringLiteral("1 - A"));
    // Has to be set before Draw, which builds the buffer examined below.
    t.TablesInBlocks = true;
    t.Draw();
    const TOblBufer &B = t.OblBufer();
    ASSERT_EQ(B.Count(), 1);
    ASSERT_EQ(B.Items(0)->nom, ekBlock);
    const auto *block = static_cast<const TBlock *>(B.Items(0));
    EXPECT_EQ(block->BlockName(), QStringLiteral("Таблица"));
    // The search is made in the block's own buffer, since FindText does not descend into blocks.
    EXPECT_NE(FindText(block->Structur, QStringLiteral("Спецификация на шкаф")), nullptr);
    EXPECT_NE(FindText(block->Structur, QStringLiteral("1 - A")), nullptr);
    EXPECT_NE(FindText(block->Structur, QStringLiteral("x")), nullptr);
}

TEST_F(SpecifTables, FacingTableFromTheFrontToTheBack)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
    p->MakeRectangleContour(600, 400);
    p->SetThickness(16);
    p->SetArtPos(QStringLiteral("12"));
    p->SetMaterialName(QStringLiteral("ЛДСП\r1001"));
    auto facing = [&](const QString &M, TFurnPanelFaceType Side) {
        TFurnPlastic *f = p->Plastics().Add();
        f->SetMaterial(M);
        f->SetThickness(0.5);
        f->SetSide(Side);
        return f;
    };
    // The order of adding matters: of two facings on one side the later one lies further out.
    // Letters also follow this order, so the inner front facing gets "а", the outer "б" and the
    // back one "в".
    facing(QStringLiteral("Внутренний\rI"), fpfFront);
    facing(QStringLiteral("Наружный\rO"), fpfFront);
    facing(QStringLiteral("Обратный\rB"), fpfBack);
    p->Build();
    TTablePlasticsListDrawer d;
    d.Draw(p->Plastics(), *p);
    ASSERT_EQ(d.RowCount(), 5);
    EXPECT_EQ(Row(d, 0), (QStringList{"Поз.", "Материал", "Артикул", "Толщина"}));
    // Rows run through the thickness from the outermost front facing to the back, so the letters
    // read б, а, none for the panel itself, then в.
    EXPECT_EQ(Row(d, 1), (QStringList{"12б", "Наружный", "O", "0.5"}));
    EXPECT_EQ(Row(d, 2), (QStringList{"12а", "Внутренний", "I", "0.5"}));
    EXPECT_EQ(Row(d, 3), (QStringList{"12", "ЛДСП", "1001", "16"}));
    EXPECT_EQ(Row(d, 4), (QStringList{"12в", "Обратный", "B", "0.5"}));
    ASSERT_EQ(d.OblBufer().Count(), 1);
    EXPECT_EQ(static_cast<const TBlock *>(d.OblBufer().Items(0))->BlockName(),
              QStringLiteral("Таблица облицовки пласти"));

    // A facing the panel's specification does not know.
    TFurnPanel *other = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
    other->MakeRectangleContour(100, 100);
    other->Build();
    // A list without an owning panel: its facing belongs to no panel, so the drawer cannot find it
    // in the specification of the one passed along.
    TFurnPlasticList foreign(nullptr);
    TFurnPlastic *f = foreign.Add();
    f->SetMaterial(QStringLiteral("Чужой"));
    // Caught by hand because the message is compared as well as the type. FAIL() records the
    // failure and returns, so reaching it does not lead into the handler.
    try {
        d.Draw(foreign, *other);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not found plastic in panel drawing"));
    }
}

TEST_F(SpecifTables, TextDrawerAlignments)
{
    const Pnt c{10, 20};
    const double h = 5;
    // Already in drawing units at the current scale, so it is subtracted from x as it is, whereas
    // the height h still has to be divided by Mstb.
    const double w = TextWidthMstb(DraftState().ParRazmer80.FontName, false, QStringLiteral("Текст"), h, 1);
    const struct
    {
        TAlignment H;
        TAlign V;
        // The expected lower left corner of the text. The height in the drawing is 5 / 2 = 2.5, so
        // alClient puts y at 20 - 1.25 = 18.75, alTop at 17.5, and alBottom leaves it at 20.
        double X, Y;
    } cases[] = {
        {TAlignment::taCenter, TAlign::alClient, c.xp - w / 2, c.yp - h / Mstb / 2},
        {TAlignment::taLeftJustify, TAlign::alBottom, c.xp, c.yp},
        {TAlignment::taRightJustify, TAlign::alTop, c.xp - w, c.yp - h / Mstb},
    };
    for (const auto &k : cases) {
        TOblBufer layer(DrawerLayerNumber);
        TTextDrawer::DrawText(layer, QStringLiteral("Текст"), c, h, k.H, k.V);
        ASSERT_EQ(layer.Count(), 1);
        const auto *t = static_cast<const TText *>(layer.Items(0));
        EXPECT_NEAR(t->Tte.tp.xp, k.X, 1e-9);
        EXPECT_NEAR(t->Tte.tp.yp, k.Y, 1e-9);
        // The element stores its height in paper millimetres; the scale affects its position
        // alone.
        EXPECT_DOUBLE_EQ(t->Tte.hsim, h);
    }
    TOblBufer layer(DrawerLayerNumber);
    // An empty string must add no element at all, not a text of zero width.
    TTextDrawer::DrawText(layer, QString(), c, h, TAlignment::taCenter, TAlign::alClient);
    EXPECT_EQ(layer.Count(), 0);
}
