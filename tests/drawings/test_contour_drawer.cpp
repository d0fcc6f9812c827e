// The panel view's small drawers: the bent panel's view along its bend and
// the grain arrows.
#include "PanelDrawersTestSupport.h"

#include "drawings/DrawingsDrawersBent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace drawings;

namespace {

// Both bend tests of the outline work on what the drawer left in its buffer: Bent builds the
// panel, Facing adds layers to it before Draw, and Outline boils the drawn lines down to y values
// that can be compared with plain numbers.
class ContourDrawerBent : public PanelDrawersTest
{
protected:
    // A panel bent along a 100 mm straight line on the x axis.
    TFurnPanel *Bent(TFurnPanelFaceType Direction)
    {
        TFurnPanel *p = Panel(100, 300, 16);
        T2DElemList bend;
        bend.AddLine(0, 0, 100, 0);
        p->SetBentContour(&bend);
        p->SetBentDirection(Direction);
        // Each facing takes up its own thickness plus this 0.2, so the 0.8 facings used below move
        // the outline by a round 1.0.
        p->SetInterlayerThickness(0.2);
        return p;
    }
    static void Facing(TFurnPanel *P, TFurnPanelFaceType Side, double Thickness)
    {
        TFurnPlastic *f = P->Plastics().Add();
        f->SetSide(Side);
        f->SetThickness(Thickness);
    }
    // The y of the lines along the bend and the ends of the closing lines.
    struct TOutline
    {
        std::vector<double> Along;
        std::vector<std::pair<double, double>> Closing;
    };
    // Keeps only the lines of the bent view's block and sorts them by slope: constant y means a
    // line along the bend, anything else closes an end. This holds only for a bend parallel to the
    // x axis; a sloping or curved one would land in Closing.
    static TOutline Outline(const TPanelBentViewDrawer &D)
    {
        TOutline r;
        for (const TPdElem &e : PdElems(D.OblBufer())) {
            if (e.Kind != ekLin || e.Block != QStringLiteral("Вид гнутой панели"))
                continue;
            EXPECT_EQ(e.LineType, 1);
            if (std::abs(e.P1.yp - e.P2.yp) < 1e-9)
                r.Along.push_back(std::round(e.P1.yp * 1000) / 1000);
            else
                r.Closing.emplace_back(std::min(e.P1.yp, e.P2.yp), std::max(e.P1.yp, e.P2.yp));
        }
        // Sorting makes Along independent of drawing order; Closing stays in the order drawn, as
        // both of its entries are expected to be equal.
        std::sort(r.Along.begin(), r.Along.end());
        return r;
    }
};

} // namespace

// A panel without facings is drawn first to learn which way the thickness is laid off; the
// expected values of the cases are then signed by that result, so the test does not fix the side
// itself.
TEST_F(ContourDrawerBent, LayersOfTheBendAndTheirClosingLines)
{
    struct TCase
    {
        const char *Name;
        TFurnPanelFaceType Direction;
        std::vector<std::pair<TFurnPanelFaceType, double>> Facings;
        std::vector<double> Along;
        std::pair<double, double> Closing;
    };
    // The offset side of the bend line: the front's thickness lies on one
    // side of it, the back's on the other.
    TFurnPanel *probe = Bent(fpfFront);
    TPanelBentViewDrawer d0;
    d0.SetBentContour(*probe->BentContour());
    d0.Draw(*probe);
    const TOutline o0 = Outline(d0);
    ASSERT_EQ(o0.Along.size(), 2u);
    const double s = o0.Along.front() < 0 ? -1 : 1;

    // A facing adds 0.8 + 0.2 = 1. On the front it lies beyond the core, at 16 to 17; on the back
    // it lies across the bend line, at -1 to 0. Bending to the back flips the sign of the whole
    // stack.
    const TCase cases[] = {
        {"front facing", fpfFront, {{fpfFront, 0.8}}, {0, 16 * s, 17 * s}, {0, 17 * s}},
        {"bent to the back", fpfBack, {{fpfFront, 0.8}}, {0, -16 * s, -17 * s}, {0, -17 * s}},
        {"back facing", fpfFront, {{fpfBack, 0.8}}, {-1 * s, 0, 16 * s}, {-1 * s, 16 * s}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFurnPanel *p = Bent(c.Direction);
        for (const auto &[side, t] : c.Facings)
            Facing(p, side, t);
        TPanelBentViewDrawer d;
        d.SetBentContour(*p->BentContour());
        d.Draw(*p);
        const TOutline o = Outline(d);
        // With s = -1 the listed values run downwards, so they are sorted the same way as Outline
        // sorts its own.
        std::vector<double> want = c.Along;
        std::sort(want.begin(), want.end());
        // Must stop the test on a mismatch, because the loop below indexes o.Along by the size of
        // want.
        ASSERT_EQ(o.Along.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(o.Along[i], want[i], 1e-6);
        // One closing line for each end of the bend, and each has to span the full stack, facing
        // included, not one layer at a time.
        ASSERT_EQ(o.Closing.size(), 2u);
        for (const auto &[lo, hi] : o.Closing) {
            EXPECT_NEAR(lo, std::min(c.Closing.first, c.Closing.second), 1e-6);
            EXPECT_NEAR(hi, std::max(c.Closing.first, c.Closing.second), 1e-6);
        }
    }
}

TEST_F(ContourDrawerBent, CaptionAboveTheView)
{
    // Has to be set before Draw. At this scale 3 mm on paper is 3 / 0.2 = 15 units of the drawing.
    DraftState().mstb = 0.2;
    TFurnPanel *p = Bent(fpfFront);
    TPanelBentViewDrawer d;
    d.SetBentContour(*p->BentContour());
    d.Draw(*p);
    const std::vector<TPdElem> all = PdElems(d.OblBufer());
    ASSERT_EQ(all.front().Kind, ekBlock);
    EXPECT_EQ(all.front().Text, QStringLiteral("Вид гнутой панели"));
    const auto texts = PdSelect(all, [](const TPdElem &e) { return e.Kind == ekText; });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, QStringLiteral("Вид гнутой панели"));
    // 3 mm of paper above the outline's top (16 below or above the bend).
    double top = 0;
    for (const TPdElem &e : all)
        if (e.Kind == ekLin)
            top = std::max({top, e.P1.yp, e.P2.yp});
    EXPECT_NEAR(texts[0].P1.yp, top + 3 / 0.2, 1e-6);
}

// The chain (0,0), (100,0), (100,50) mirrors to (0,0), (-100,0), (-100,50). Reversing it as well
// gives (-100,50), (-100,0), (0,0), which is why the first point is expected at the far end of the
// original second line.
TEST_F(ContourDrawerBent, TransformMirrorsAndKeepsTheRunningDirection)
{
    TPanelBentViewDrawer d;
    T2DElemList bend;
    bend.AddLine(0, 0, 100, 0);
    bend.AddLine(100, 0, 100, 50);
    d.SetBentContour(bend);
    d.Transform(sAxisX, 0);
    const T2DElemList &b = d.BentContour();
    ASSERT_EQ(b.Count(), 2);
    // Mirrored in x and reversed: still one chain, now starting at the
    // mirrored end.
    T2DPoint s0, e0, s1;
    // PointOn takes 0 for the start of an element and 1 for its end, so e0 and s1 are the two
    // sides of the joint between the lines.
    b.Objects(0)->PointOn(0, s0);
    b.Objects(0)->PointOn(1, e0);
    b.Objects(1)->PointOn(0, s1);
    EXPECT_NEAR(Distance2D(e0, s1), 0, 1e-9);
    EXPECT_NEAR(s0.x, -100, 1e-9);
    EXPECT_NEAR(s0.y, 50, 1e-9);
}

TEST_F(ContourDrawerBent, TextureArrows)
{
    struct TCase
    {
        FurnEnums::TFurnTextureOrientation Orientation;
        std::vector<std::array<double, 4>> Lines;   // x1 y1 x2 y2
    };
    // In the 900 x 300 rectangle each arrow covers the middle third along the grain, and the pair
    // sits a tenth of the cross size either side of the centre. Horizontal: x 300 to 600, y 150 ±
    // 30. Vertical: y 100 to 200, x 450 ± 90.
    const TCase cases[] = {
        {ftoHorizontal, {{300, 180, 600, 180}, {300, 120, 600, 120}}},
        {ftoVertical, {{540, 100, 540, 200}, {360, 100, 360, 200}}},
        {ftoNone, {}},
        {ftoCustom, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Orientation));
        TTexturDirectionDrawer d;
        // The four points are the midpoints of the sides: left, right, top and bottom.
        d.Rect = TBoundRect4P{Pnt{0, 150}, Pnt{900, 150}, Pnt{450, 300}, Pnt{450, 0}};
        d.TextureOrientation = c.Orientation;
        d.DrawAsArrows();
        const std::vector<TPdElem> all = PdElems(d.OblBufer());
        // Without a drawable direction the buffer must stay completely empty, so not even the
        // block's own element may be added.
        if (c.Lines.empty()) {
            EXPECT_TRUE(all.empty());
            continue;
        }
        // The block element comes first and the two arrows follow, hence the i + 1 below.
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0].Text, QStringLiteral("Направление текстуры"));
        for (size_t i = 0; i < 2; ++i) {
            const TPdElem &l = all[i + 1];
            EXPECT_EQ(l.Kind, ekLin);
            EXPECT_EQ(l.LineType, 2);
            EXPECT_EQ(l.StartEnd, 1);
            EXPECT_EQ(l.EndEnd, 1);
            EXPECT_EQ(l.Color, 0x808080u);
            EXPECT_FALSE(l.ByLayer);
            EXPECT_NEAR(l.P1.xp, c.Lines[i][0], 1e-9);
            EXPECT_NEAR(l.P1.yp, c.Lines[i][1], 1e-9);
            EXPECT_NEAR(l.P2.xp, c.Lines[i][2], 1e-9);
            EXPECT_NEAR(l.P2.yp, c.Lines[i][3], 1e-9);
        }
    }
}

// ---------------------------------------------------------------------------
// The panel contour drawer

#include "drawings/DrawingsDrawersContour.h"

namespace {

class ContourDrawer : public PanelDrawersTest
{
protected:
    // A 600 x 400 view, 16 thick, its bottom edge element 0.
    static void Fill(TContourDrawer &D)
    {
        T2DElemList c;
        c.AddRectangle(0, 0, 600, 400);
        D.SetContWithButts(c);
        T2DElemList blank;
        blank.AddRectangle(-2, -2, 602, 402);
        D.SetContWithOutButts(blank);
        // With the panel from z = 0 to 16 its mid-plane is at 8; the end view cases depend on
        // that, and the mirror test on the two limits changing places.
        D.FPanelLowZ = 0;
        D.FPanelHighZ = 16;
    }
    // The caller owns the hole. SetAllHoles receives raw pointers, so the tests keep the owners in
    // a vector declared next to the drawer.
    static std::unique_ptr<TDrilledHole> Hole(double X, double Y, double Z, const TVector3d &Dir)
    {
        auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
        h->Position = TVector3d(X, Y, Z);
        h->Direction = Dir;
        h->SetDiameter(8);
        h->Depth = 30;
        h->DrillMode = hdmBlind;
        return h;
    }
    static bool HasBlock(const TContourDrawer &D, const QString &Name)
    {
        for (const TPdElem &e : PdElems(D.OblBufer()))
            if (e.Kind == ekBlock && e.Text == Name)
                return true;
        return false;
    }
};

// Writes the set of sides as letters, always in the order L, R, T, B whatever order the set was
// built in. Expected results must follow it: left and top is "LT", never "TL", and an empty set
// gives an empty string.
QString CdBase(TSizedBase B)
{
    QString s;
    for (auto [g, c] : {std::pair{sLeft, 'L'}, std::pair{sRight, 'R'}, std::pair{sTop, 'T'}, std::pair{sBottom, 'B'}})
        if (B.Has(g))
            s += QLatin1Char(c);
    return s;
}

} // namespace

TEST_F(ContourDrawer, TransformDataTurnsTheDimensionSidesAndTheGrain)
{
    const double pi = std::numbers::pi;
    struct TCase
    {
        const char *Name;
        TSizedBase Base;
        std::vector<std::pair<TSortAxis, double>> Steps;
        QString Result;
        bool Rotated;
        FurnEnums::TFurnTextureOrientation Texture;
    };
    // A positive angle turns counter-clockwise: right goes to top and bottom to right, so "RB"
    // becomes "RT". A second turn gives "LT", the same as one half turn. The rotated flag and the
    // swapped grain remain only after an odd number of quarter turns; mirroring changes neither.
    const TCase cases[] = {
        {"mirror in x", {sLeft, sTop}, {{sAxisX, 0}}, "RT", false, ftoHorizontal},
        {"mirror in y", {sLeft, sTop}, {{sAxisY, 0}}, "LB", false, ftoHorizontal},
        {"quarter turn", {sRight, sBottom}, {{sNone, pi / 2}}, "RT", true, ftoVertical},
        {"two quarter turns", {sRight, sBottom}, {{sNone, pi / 2}, {sNone, pi / 2}}, "LT", false, ftoHorizontal},
        {"half turn", {sRight, sBottom}, {{sNone, pi}}, "LT", false, ftoHorizontal},
        {"three quarters", {sLeft}, {{sNone, 3 * pi / 2}}, "T", true, ftoVertical},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TContourDrawer d;
        Fill(d);
        d.FSizedBase = c.Base;
        d.FTextureOrientation = ftoHorizontal;
        // The steps build on each other in the same drawer, which is how two quarter turns are
        // compared with a half turn.
        for (const auto &[axis, angle] : c.Steps)
            d.TransformData(axis, angle);
        EXPECT_EQ(CdBase(d.FSizedBase), c.Result);
        EXPECT_EQ(d.FIsRotated, c.Rotated);
        EXPECT_EQ(d.FTextureOrientation, c.Texture);
    }
}

// Mirroring in x means looking at the panel from behind, so depth, facings, contour and holes all
// have to change together.
TEST_F(ContourDrawer, MirrorShowsTheOtherFace)
{
    TContourDrawer d;
    Fill(d);
    TFurnPlasticList facings(nullptr);
    facings.Add()->SetSide(fpfFront);
    // A facing with the default side is turned to the front like one on the back would be, as the
    // check of the second list entry shows.
    facings.Add()->SetSide(fpfDefault);
    d.SetPlasticList(facings);
    std::vector<std::unique_ptr<TDrilledHole>> own;
    own.push_back(Hole(100, 50, 16, TVector3d(0, 0, -1)));
    d.SetAllHoles({own[0].get()});
    d.TransformData(sAxisX, 0);
    // The z range is negated and its ends swapped: 0 to 16 becomes -16 to 0, which keeps the low
    // limit below the high one.
    EXPECT_DOUBLE_EQ(d.FPanelLowZ, -16);
    EXPECT_DOUBLE_EQ(d.FPanelHighZ, 0);
    EXPECT_FALSE(d.FIsFrontSide);
    EXPECT_EQ(d.PlasticList()[0]->Side(), fpfBack);
    EXPECT_EQ(d.PlasticList()[1]->Side(), fpfFront);
    const TBoundRect2P g = d.ContourGabarits();
    EXPECT_NEAR(g.BottomLeft.xp, -600, 1e-9);
    EXPECT_NEAR(g.TopRight.xp, 0, 1e-9);
    // Only x changes sign, for the hole as for the contour, so the hole keeps its place relative
    // to the outline.
    EXPECT_NEAR(d.AllHoles()[0]->Position.x, -100, 1e-9);
    EXPECT_NEAR(d.AllHoles()[0]->Position.y, 50, 1e-9);
}

TEST_F(ContourDrawer, BandedElementAsWideAsItsBands)
{
    // Line type 8 is the one that keeps a width of its own.
    Adv().ButtsLineType = 8;
    TContourDrawer d;
    Fill(d);
    TDrButtList bands;
    for (double t : {0.4, 2.0}) {
        TFurnButt b;
        // Both bands go on element 0, the bottom edge; the other three edges have none and must
        // keep line type 1.
        b.SetElemIndex(0);
        b.SetThickness(t);
        bands.AddNew(b, d.ContWithButts().Objects(0));
    }
    d.SetButtList(bands);
    d.Draw();
    const auto part = PdSelect(PdElems(d.OblBufer()), [](const TPdElem &e) {
        return e.Kind == ekLin && e.Block == QStringLiteral("Контур детали");
    });
    ASSERT_EQ(part.size(), 4u);
    EXPECT_EQ(part[0].LineType, 8);
    EXPECT_NEAR(part[0].Width, 2.4, 1e-12);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(part[i].LineType, 1);
}

// The part's own contour has to appear in every mode; the setting decides only about the blank's.
TEST_F(ContourDrawer, BlankContourOnlyWhenAsked)
{
    for (TContourBlankType t : {cbtNotDraw, cbtDraw, cbtDraw2Layer}) {
        SCOPED_TRACE(int(t));
        Adv().ContourBlankType = t;
        TContourDrawer d;
        Fill(d);
        d.Draw();
        EXPECT_EQ(HasBlock(d, QStringLiteral("Контур заготовки")), t != cbtNotDraw);
        EXPECT_TRUE(HasBlock(d, QStringLiteral("Контур детали")));
    }
}

TEST_F(ContourDrawer, EndViewsOfSidesWithHoles)
{
    Adv().DrawTorecViews = true;
    struct TCase
    {
        const char *Name;
        double Z;
        bool NotCenterOnly;
        TSizedBase Base;
        bool Drawn;
    };
    // Z = 4 is off the mid-plane at 8, so it counts under either setting. A hole at 8 gets a view
    // only when centred holes are not filtered out, and without dimension sides there is none at
    // all.
    const TCase cases[] = {
        {"off-centre hole", 4, true, {sBottom, sLeft}, true},
        {"centred hole, any hole asked", 8, false, {sBottom, sLeft}, true},
        {"centred hole, off-centre ones asked", 8, true, {sBottom, sLeft}, false},
        {"no dimension sides", 4, true, {}, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Adv().DrawTorecViewsForHolesNotCenterOnly = c.NotCenterOnly;
        TContourDrawer d;
        Fill(d);
        d.FMainView = true;
        d.FSizedBase = c.Base;
        std::vector<std::unique_ptr<TDrilledHole>> own;
        // Lies on the edge y = 0 and points along +y, so it is drilled into the bottom end, one of
        // the sides named in the drawn cases.
        own.push_back(Hole(100, 0, c.Z, TVector3d(0, 1, 0)));
        d.SetAllHoles({own[0].get()});
        d.Draw();
        EXPECT_EQ(HasBlock(d, QStringLiteral("Вид торца")), c.Drawn);
        // Only the main view gets end views.
        d.FMainView = false;
        d.Draw();
        EXPECT_FALSE(HasBlock(d, QStringLiteral("Вид торца")));
    }
}

TEST_F(ContourDrawer, TurnedOverCaptionInTheEditorOnly)
{
    // The mode is switched before ActiveSet is read, so that the caption is turned on in the set
    // active for the editor.
    Params().SetMode(dmContourEditor);
    TCreateDrawingsParamsDrawingAdvanced &adv = *Params().ActiveSet()->Drawing->AdvParams;
    adv.DrawSideText = true;
    for (bool front : {true, false}) {
        TContourDrawer d;
        Fill(d);
        d.FIsFrontSide = front;
        d.Draw();
        const auto texts = PdSelect(PdElems(d.OblBufer()), [](const TPdElem &e) {
            return e.Kind == ekText && e.Text == QStringLiteral("Перевернута");
        });
        EXPECT_EQ(texts.size(), front ? 0u : 1u);
    }
    // Puts the mode back. The loop uses only EXPECT checks, so a failed one still reaches this
    // line.
    Params().SetMode(dmDefault);
}

// Built with true, the container has its drawers from the start; built with false, its left drawer
// is null until one is supplied.
TEST_F(ContourDrawer, ContainerGathersItsViewsInOrder)
{
    TContourDrawers all(true);
    ASSERT_NE(all.LeftDrawer(), nullptr);
    ASSERT_NE(all.BottomDrawer(), nullptr);
    Fill(*all.LeftDrawer());
    Fill(*all.BottomDrawer());
    all.LeftDrawer()->Draw();
    all.BottomDrawer()->Draw();
    // Leaves a null drawer in the container, so the Draw below also shows that a missing view is
    // passed over.
    all.ClearRightDrawer();
    EXPECT_EQ(all.RightDrawer(), nullptr);
    all.Draw();
    // The total equals the left and bottom buffers alone, so views that were cleared or never
    // filled must add nothing.
    EXPECT_EQ(all.OblBufer().Count(), all.LeftDrawer()->OblBufer().Count() + all.BottomDrawer()->OblBufer().Count());
    TContourDrawers lent(false);
    EXPECT_EQ(lent.LeftDrawer(), nullptr);
}
