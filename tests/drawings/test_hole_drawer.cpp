// Holes on a panel view (line types, axes, symbol fragments, numbers beside
// them) and their tables: the symbol table's rows and the coordinate
// table's cells, order and numbers.
#include "SheetDrawersFixture.h"

#include "draft2d/model/FontRenderer.h"
#include "drawings/DrawingsDrawersHoles.h"
#include "drawings/DrawingsSymbols.h"

#include <cmath>

using namespace drawings;

namespace {

class HoleDrawer : public SheetDrawersTest
{
protected:
    // The drawer's elements after drawing H with the shared data.
    const TOblBufer &DrawHole(const TDrilledHole &H)
    {
        FDrawer.Clear();
        FDrawer.Hole = &H;
        FDrawer.Data = &FData;
        FDrawer.Draw();
        return FDrawer.OblBufer();
    }
    // The cells of a row by the captions of the columns.
    static QString Cell(const TTableHolesCoordDrawer &T, const QString &Caption, int Row)
    {
        for (int c = 0; c < T.ColCount(); ++c)
            if (T.Cells(c, 0) == Caption)
                return T.Cells(c, Row);
        ADD_FAILURE() << "no column " << Caption.toStdString();
        return {};
    }

    THoleDrawer FDrawer;
    TContourDrawerAddData FData;
};

} // namespace

// Line types of face holes: hidden when drilled blind from the back, solid
// when drilled from the front or through; centre lines only when asked.
TEST_F(HoleDrawer, FaceHolesLineTypesAndAxes)
{
    struct TCase
    {
        const char *Name;
        TVector3d Dir;
        THoleDrillMode Mode;
        bool Axes;
        int LineType;
    };
    const TCase cases[] = {
        {"front blind", {0, 0, -1}, hdmBlind, false, 1},
        {"back blind", {0, 0, 1}, hdmBlind, false, 3},
        {"through from the back", {0, 0, 1}, hdmThrough, false, 1},
        {"front with axes", {0, 0, -1}, hdmBlind, true, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Adv().HoleAxisDraw = c.Axes;
        Adv().HoleAxisLength = 3;
        DraftState().mstb = 0.5;
        const TOblBufer &b = DrawHole(*Hole(100, 50, 8, 12, c.Dir, c.Mode));
        const auto blocks = Blocks(b);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_TRUE(blocks[0]->BlockName().startsWith(QStringLiteral("Отверстие D=8")));
        const auto circles = Of<TOkr>(blocks[0]->Structur, ekOkr);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->tipl, c.LineType);
        EXPECT_DOUBLE_EQ(circles[0]->TOk.RO, 4);
        const auto axes = Lines(blocks[0]->Structur);
        ASSERT_EQ(axes.size(), c.Axes ? 2u : 0u);
        for (const TLin *l : axes) {
            EXPECT_EQ(l->tipl, 4);
            // Radius plus 3 mm of paper at 1:2 on each side.
            EXPECT_NEAR(std::hypot(l->Tli.pl2.xp - l->Tli.pl1.xp, l->Tli.pl2.yp - l->Tli.pl1.yp), 2 * (4 + 6), 1e-9);
        }
    }
}

// An edge hole: a dashed channel of its depth and diameter.
TEST_F(HoleDrawer, EdgeHoleChannel)
{
    Adv().HoleAxisDraw = false;
    const TOblBufer &b = DrawHole(*Hole(0, 100, 8, 30, {1, 0, 0}));
    const auto blocks = Blocks(b);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->BlockName(), QStringLiteral("Торцевое отверстие"));
    const auto lines = Lines(blocks[0]->Structur);
    ASSERT_EQ(lines.size(), 4u);
    for (const TLin *l : lines)
        EXPECT_EQ(l->tipl, 3);
    EXPECT_NEAR(lines[1]->Tli.pl1.xp, 30, 1e-9);   // the bottom line
}

// A symbol whose fragment name is empty leaves the hole drawn as a hole.
TEST_F(HoleDrawer, SymbolWithoutFragmentDrawsThePlainHole)
{
    Adv().HolesFRGDraw = true;
    TVtFastSymbol *fs = Params().FastSymbols.Add();
    TVtHoleSymbol *hs = fs->Add();
    hs->Diameter = 8;
    hs->Depth = 12;
    hs->Blind = true;
    ASSERT_TRUE(Params().FastSymbols.FindHole(QString(), true, 12, 8));
    const TOblBufer &b = DrawHole(*Hole(100, 50, 8, 12));
    const auto blocks = Blocks(b);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0]->BlockName().startsWith(QStringLiteral("Отверстие")));
}

// The number of a hole faces the contour's centre; a hole level with the
// centre counts as below it; a hole not in the table gets none.
TEST_F(HoleDrawer, NumbersBesideTheHoles)
{
    Adv().TableHolesCoordDraw = true;
    Adv().TableHolesCoordDrawHoleNumbers = true;
    TTableHolesCoordDrawer table;
    struct TCase
    {
        const char *Name;
        double X, Y;
        bool Left, Below;   // where the number's text starts from the hole
    };
    const TCase cases[] = {
        {"upper right", 300, 400, true, true},
        {"upper left", 100, 400, false, true},
        {"lower right", 300, 200, true, false},
        {"lower left", 100, 200, false, false},
        {"level with the centre", 200, 300, false, false},
    };
    std::vector<TDrilledHole *> holes;
    for (const TCase &c : cases)
        holes.push_back(Hole(c.X, c.Y, 8, 12));
    table.SetAllHoles(holes);
    FData.TableCoord = &table;
    FData.ContourCenter = {200, 300};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase &c = cases[i];
        SCOPED_TRACE(c.Name);
        FData.HoleAddrInTableCoord = table.GetHoleAddr(*holes[i]);
        const auto texts = Texts(DrawHole(*holes[i]));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Tte.txt, QString::number(table.GetIndexByAddr(*holes[i]) + 1));
        EXPECT_EQ(texts[0]->Tte.tp.xp < c.X, c.Left);
        EXPECT_EQ(texts[0]->Tte.tp.yp < c.Y, c.Below);
    }
    FData.HoleAddrInTableCoord = nullptr;
    EXPECT_TRUE(Texts(DrawHole(*Hole(50, 50, 8, 12))).empty());
}

// A hinge cup and its two screw holes, standing along a door's side edge or
// lying along its bottom edge (a door drawn turned), with the contour's
// centre on either side of them, at 1:10: every number keeps half a
// millimetre of paper clear of the other numbers (two numbers side by side
// read as one: "5" and "2" as 52) and clear of the other holes with their
// centre lines.
TEST_F(HoleDrawer, NumbersKeepClearOfEachOtherAndOfOtherHoles)
{
    Adv().TableHolesCoordDraw = true;
    Adv().TableHolesCoordDrawHoleNumbers = true;
    Adv().HolesFRGDraw = false;
    Adv().HoleAxisDraw = true;
    Adv().HoleAxisLength = 2;
    DraftState().mstb = 0.1;
    struct TCase
    {
        const char *Name;
        Pnt Cup, Screw1, Screw2, Centre;
    };
    const TCase cases[] = {
        {"lying, centre above right", {100, 24.5}, {77.5, 34}, {122.5, 34}, {500, 300}},
        {"lying, centre above left", {500, 24.5}, {477.5, 34}, {522.5, 34}, {100, 300}},
        {"standing, centre above right", {24.5, 100}, {34, 77.5}, {34, 122.5}, {300, 500}},
        {"standing, centre below right", {24.5, 600}, {34, 577.5}, {34, 622.5}, {300, 100}},
    };
    const double apart = 0.5 / DraftState().mstb;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TDrilledHole *> holes = {Hole(c.Cup.xp, c.Cup.yp, 35, 12), Hole(c.Screw1.xp, c.Screw1.yp, 2.5, 10),
                                                   Hole(c.Screw2.xp, c.Screw2.yp, 2.5, 10)};
        TTableHolesCoordDrawer table;
        table.SetAllHoles(holes);
        TContourDrawerAddData data;
        data.TableCoord = &table;
        data.ContourCenter = c.Centre;
        data.NumberRoom.SetMarks({holes.begin(), holes.end()});
        FDrawer.Data = &data;
        // The box of each hole's number, drawing units.
        std::vector<TBoundRect2P> numbers;
        for (TDrilledHole *h : holes) {
            FDrawer.Clear();
            FDrawer.Hole = h;
            data.HoleAddrInTableCoord = table.GetHoleAddr(*h);
            FDrawer.Draw();
            const auto texts = Texts(FDrawer.OblBufer());
            ASSERT_EQ(texts.size(), 1u);
            const StrTxtNew &t = texts[0]->Tte;
            const double w = TextWidthMstb(t.FontName, false, t.txt, t.hsim, 1);
            numbers.emplace_back(t.tp.xp, t.tp.yp, t.tp.xp + w, t.tp.yp + t.hsim / DraftState().mstb);
        }
        const auto meets = [](const TBoundRect2P &A, const TBoundRect2P &B, double Gap) {
            return A.BottomLeft.xp - Gap < B.TopRight.xp && B.BottomLeft.xp - Gap < A.TopRight.xp &&
                   A.BottomLeft.yp - Gap < B.TopRight.yp && B.BottomLeft.yp - Gap < A.TopRight.yp;
        };
        for (size_t i = 0; i < holes.size(); ++i)
            for (size_t k = 0; k < holes.size(); ++k) {
                if (k == i)
                    continue;
                // The other hole's circle and its centre lines.
                const TDrilledHole &o = *holes[k];
                const double x = o.Position.x, y = o.Position.y, r = o.Radius, l = r + 2 / DraftState().mstb;
                for (const TBoundRect2P &mark : {TBoundRect2P(x - r, y - r, x + r, y + r), TBoundRect2P(x - l, y, x + l, y),
                                                 TBoundRect2P(x, y - l, x, y + l)})
                    EXPECT_FALSE(meets(numbers[i], mark, 0)) << "number of hole " << i << " on hole " << k;
                if (k > i)
                    EXPECT_FALSE(meets(numbers[i], numbers[k], apart)) << "numbers of holes " << i << " and " << k;
            }
    }
}

// Symbol rows: depths 0.0005 apart share a row; another kind of hole makes
// a row of its own.
TEST_F(HoleDrawer, SymbolTableRows)
{
    TTableFGRDrawer table;
    TVtHoleSymbol a, b;
    a.ShortName = b.ShortName = QStringLiteral("Конф");
    a.Diameter = b.Diameter = 5;
    a.Depth = 50;
    b.Depth = 50.0005;
    EXPECT_TRUE(table.Add(QStringLiteral("k.frw"), &a, tfhtFront));
    EXPECT_FALSE(table.Add(QStringLiteral("k.frw"), &b, tfhtFront));
    EXPECT_TRUE(table.Add(QStringLiteral("k.frw"), &b, tfhtBack));
    ASSERT_EQ(table.ItemsCount(), 2);
    ASSERT_EQ(table.RowCount(), 3);
    const QStringList header{QString(), "Наим.", "Тип", "D", "H", "n"};
    const QStringList row1{QString(), "Конф", "лиц.", "5", "50", "2"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(table.Cells(c, 0), header[c]);
        EXPECT_EQ(table.Cells(c, 1), row1[c]);
    }
    EXPECT_EQ(table.Cells(2, 2), QStringLiteral("обр."));
    table.Draw();
    const auto blocks = Blocks(table.OblBufer());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->BlockName(), QStringLiteral("Таблица условных обозначений отверстий"));
}

// The cells of hole rows: a through hole has no depth, a face hole no Z, an
// edge hole 8 below the upper face shows Z 8. With a column hidden the
// others keep their values.
TEST_F(HoleDrawer, CoordinateRowCells)
{
    Adv().TableHolesCoordGroup = false;
    Adv().TableHolesCoordSortByType = false;
    for (bool hideH : {false, true}) {
        SCOPED_TRACE(hideH);
        TTableHolesCoordDrawer table;
        if (hideH)
            table.Format().Item(2)->Visible = false;
        table.Data.ContourGabs = TBoundRect2P(0, 0, 600, 400);
        table.Data.Base = {sLeft, sBottom};
        table.Data.PanelHighZ = 16;
        table.Data.PanelLowZ = 0;
        table.SetAllHoles({Hole(100, 50, 8, 16, {0, 0, -1}, hdmThrough, 16), Hole(200, 60, 5, 12, {0, 0, -1},
                                                                                     hdmBlind, 16),
                           Hole(0, 300, 8, 30, {1, 0, 0}, hdmBlind, 8)});
        table.PreDraw();
        ASSERT_EQ(table.ColCount(), hideH ? 6 : 7);
        ASSERT_EQ(table.RowCount(), 4);
        // Sorted by diameter: the face hole first.
        EXPECT_EQ(Cell(table, "№", 1), "1");
        EXPECT_EQ(Cell(table, "D", 1), "5");
        EXPECT_EQ(Cell(table, "X", 1), "200");
        EXPECT_EQ(Cell(table, "Y", 1), "60");
        EXPECT_EQ(Cell(table, "Z", 1), "");
        EXPECT_EQ(Cell(table, "Тип", 1), "лиц.");
        EXPECT_EQ(Cell(table, "X", 2), "100");
        EXPECT_EQ(Cell(table, "Z", 2), "");
        EXPECT_EQ(Cell(table, "X", 3), "0");
        EXPECT_EQ(Cell(table, "Y", 3), "300");
        EXPECT_EQ(Cell(table, "Z", 3), "8");
        EXPECT_EQ(Cell(table, "Тип", 3), "торц.");
        if (!hideH) {
            EXPECT_EQ(Cell(table, "H", 1), "12");
            EXPECT_EQ(Cell(table, "H", 2), "");
            EXPECT_EQ(Cell(table, "H", 3), "30");
        }
    }
}

// No shown hole, no table; grouped rows numbered on, as beside the holes.
TEST_F(HoleDrawer, CoordinateTableGroupsAndNothingToShow)
{
    TTableHolesCoordDrawer none;
    none.SetAllHoles({Hole(10, 10, 5, 10, {0, 0, -1}, hdmBlind, 0, -1)});
    none.Draw();
    EXPECT_EQ(none.OblBufer().Count(), 0);

    Adv().TableHolesCoordGroup = true;
    Adv().TableHolesCoordSortByType = false;
    TTableHolesCoordDrawer table;
    table.Data.ContourGabs = TBoundRect2P(0, 0, 600, 400);
    table.Data.Base = {sLeft, sBottom};
    std::vector<TDrilledHole *> holes{Hole(300, 50, 8, 12), Hole(100, 50, 5, 12), Hole(200, 50, 5, 12),
                                      Hole(50, 50, 8, 12), Hole(150, 50, 5, 12)};
    table.SetAllHoles(holes);
    table.PreDraw();
    ASSERT_EQ(table.RowCount(), 8);
    EXPECT_TRUE(table.Cells(0, 1).startsWith(QStringLiteral("3")));   // "3отв ..." over the group
    EXPECT_EQ(table.Cells(0, 2), "1");
    EXPECT_EQ(table.Cells(0, 4), "3");
    EXPECT_TRUE(table.Cells(0, 5).startsWith(QStringLiteral("2")));
    EXPECT_EQ(table.Cells(0, 6), "4");
    EXPECT_EQ(table.Cells(0, 7), "5");
    for (int i = 0; i < 5; ++i) {
        const int n = table.GetIndexByAddr(*holes[size_t(i)]) + 1;
        bool found = false;
        for (int r = 1; r < table.RowCount(); ++r)
            if (table.Cells(0, r) == QString::number(n))
                found = Cell(table, "X", r) == FloatToStrRazmer(holes[size_t(i)]->Position.x);
        EXPECT_TRUE(found) << i;
    }
    table.Draw();
    const auto blocks = Blocks(table.OblBufer());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->BlockName(), QStringLiteral("Таблица координат отверстий"));
}

// Two tables: one width per column, the second 10 mm of paper below.
TEST_F(HoleDrawer, TwoCoordinateTables)
{
    TTableHolesCoordTwoDrawer two;
    two.Item1().SetAllHoles({Hole(100, 50, 5, 12)});
    two.Item2().SetAllHoles({Hole(12345.5, 50, 5, 12)});
    TTableHolesCoordDrawerData d;
    d.ContourGabs = TBoundRect2P(0, 0, 600, 400);
    d.Base = {sLeft, sBottom};
    two.Draw(d, d);
    const auto blocks = Blocks(two.OblBufer());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->BlockName(), QStringLiteral("Таблицы координат отверстий"));
    const auto tables = Blocks(blocks[0]->Structur);
    ASSERT_EQ(tables.size(), 2u);
    for (int c = 0; c < two.Item1().ColCount(); ++c)
        EXPECT_EQ(two.Item1().ColWidths(c), two.Item2().ColWidths(c));
    Pnt lo, hi;
    tables[1]->Gabarit(lo, hi);
    EXPECT_NEAR(hi.yp, -(two.Item1().Height() + 10), 1e-9);
}
