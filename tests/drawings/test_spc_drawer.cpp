// Hole notes and position leaders: a note with a leader to every hole of a
// group, the position lines of a panel with facings, the notes of a view
// beside its rows, and the guide lines that are no longer drawn.
#include "SheetDrawersFixture.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersSPC.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/model/typeStrih.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

using namespace drawings;

namespace {

class SPCDrawer : public SheetDrawersTest
{
protected:
    static std::vector<TSpecznak *> Signs(const TOblBufer &B) { return Of<TSpecznak>(B, ekSpecznak); }
};

} // namespace

// Four holes: one note, four leaders ending at the holes with an arrow,
// one shelf and the text once.
TEST_F(SPCDrawer, NoteOfAHoleGroup)
{
    const std::vector<TDrilledHole *> holes{Hole(10, 10), Hole(30, 10), Hole(50, 10), Hole(70, 10)};
    for (TSizedGroup side : {sLeft, sRight}) {
        SCOPED_TRACE(int(side));
        Layer.AllClear();
        const Pnt c{100, 100};
        ASSERT_TRUE(TSPCDrawer::Draw(Layer, holes, c, side));
        const auto signs = Signs(Layer);
        ASSERT_EQ(signs.size(), 1u);
        const auto lines = Lines(signs[0]->Structur);
        ASSERT_EQ(lines.size(), 5u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i]->Tli.pl1.xp, c.xp);
            EXPECT_EQ(lines[i]->Tli.pl2.xp, holes[i]->Position.x);
            EXPECT_EQ(lines[i]->tipks, 1);
        }
        // The shelf runs to the side's direction.
        EXPECT_EQ(lines[4]->Tli.pl2.xp > c.xp, side == sRight);
        const auto texts = Texts(signs[0]->Structur);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Tte.txt, TDrawingCalc::GetHolesText(*holes[0], 4, true, true));
    }
    EXPECT_FALSE(TSPCDrawer::Draw(Layer, {}, {0, 0}, sLeft));
}

// A panel at position 12 with two facings: 12, 12а and 12б.
TEST_F(SPCDrawer, PositionLinesOfAPanelWithFacings)
{
    RegisterFurnitureClasses();
    TDesigner3D designer;
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(designer.Model());
    panel->SetArtPos(QStringLiteral("12"));
    panel->Plastics().Add();
    panel->Plastics().Add();
    TSpecznak *sign = static_cast<TSpecznak *>(TSPCDrawer::DrawAssembly(Layer, {0, 0}, {40, 30}, *panel));
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->nom, ekSpecznak);
    EXPECT_EQ(ReadBackTextList(*sign), (QStringList{"12", "12а", "12б"}));
    // A text of several lines gives a line each.
    auto *two = static_cast<TSpecznak *>(TSPCDrawer::DrawAssembly(Layer, {0, 0}, {40, 30}, QStringLiteral("3\n4")));
    EXPECT_EQ(ReadBackTextList(*two), (QStringList{"3", "4"}));
}

// The position in a circle: the text inside the circle of the text height.
TEST_F(SPCDrawer, PositionInACircle)
{
    DraftState().mstb = 0.5;
    ASSERT_TRUE(TSPCDrawer::DrawAssemblyCircle(Layer, {10, 10}, QStringLiteral("7")));
    const auto signs = Signs(Layer);
    ASSERT_EQ(signs.size(), 1u);
    const auto circles = Of<TOkr>(signs[0]->Structur, ekOkr);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_DOUBLE_EQ(circles[0]->TOk.RO, 3.5 / 0.5);
    const auto texts = Texts(signs[0]->Structur);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LT(texts[0]->Tte.tp.xp, 10);
    EXPECT_DOUBLE_EQ(texts[0]->Tte.tp.yp, 10 - 3.5);
}

// Left rows of 20 and right rows of 30: every note goes left, one step
// apart from the level of the top when the base is at the bottom.
TEST_F(SPCDrawer, NotesOfAViewBesideItsRows)
{
    TSizesList sizes;
    auto row = [&](TGroupSizes &G, double Height) {
        auto s = std::make_unique<TSize>(G.Group);
        s->AddNew()->AddHole(*Hole(1, 1));
        s->Height = Height;
        G.Add(std::move(s));
    };
    row(sizes.LeftList(), 20);
    row(sizes.RightList(), 30);
    const double left = sizes.LeftList().GetAllSizeHeight(false, true);
    TTextedHolesList groups;
    groups.AddHolesGroup({Hole(100, 100), Hole(120, 100)});
    groups.AddHolesGroup({Hole(200, 300, 8)});
    const TBoundRect4P bounds{Pnt{0, 200}, Pnt{600, 200}, Pnt{300, 400}, Pnt{300, 0}};
    DrawTextedHoles(groups, bounds, {sLeft, sBottom}, sizes, Layer);
    const auto signs = Signs(Layer);
    ASSERT_EQ(signs.size(), 2u);
    const double step = 2 * 3.5;
    for (int i = 0; i < 2; ++i) {
        const auto lines = Lines(signs[size_t(i)]->Structur);
        ASSERT_FALSE(lines.empty());
        EXPECT_DOUBLE_EQ(lines[0]->Tli.pl1.xp, -left - 2 * step);
        EXPECT_DOUBLE_EQ(lines[0]->Tli.pl1.yp, 400 - i * step);
        EXPECT_LT(lines.back()->Tli.pl2.xp, lines.back()->Tli.pl1.xp);   // shelf to the left
    }
}

TEST_F(SPCDrawer, TraceLineDrawsNothing)
{
    DrawTraceLine(Layer, {0, 0}, {10, 10}, 255);
    EXPECT_EQ(Layer.Count(), 0);
}
