// How a panel is placed on its drawing: angles, mirror and turn decisions,
// the mirror transforms, the panel's type, view orientation and base
// corner, holes into panel coordinates, and the contour helpers.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersSizes.h"

#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "geometry/ContourCompare2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"

#include <cmath>
#include <numbers>

using namespace drawings;

namespace {

constexpr double GplPi = std::numbers::pi;

// The fixture supplies panels and loose holes. Panels are created in the model of FDesigner, while
// holes are built directly, with no panel or fastener behind them, so a test can state position,
// direction and mode exactly. The tests work with raw pointers that stay valid until the fixture
// goes, because it holds the owners.
class DrawingsPlacement : public DrawingsTest
{
protected:
    DrawingsPlacement() { RegisterFurnitureClasses(); }
    // Makes a blind or through hole of diameter 5 and depth 10. The returned pointer survives
    // later calls: when FHoles grows it moves the unique_ptr, not the hole it points to.
    TDrilledHole *Hole(const TVector3d &Pos, const TVector3d &Dir, THoleDrillMode Mode, bool Unused = false)
    {
        THole *fh = FFastHoles.emplace_back(std::make_unique<THole>()).get();
        // A tag of -1 on the fastener's hole marks the drilled hole as left out. The mirror
        // decision has to skip such holes, which MirrorDecision checks by mixing them into each
        // list.
        fh->Tag = Unused ? -1 : 0;
        auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
        h->OldHole = fh;
        h->Position = Pos;
        h->Direction = Dir;
        h->DrillMode = Mode;
        h->SetDiameter(5);
        h->Depth = 10;
        FHoles.push_back(std::move(h));
        return FHoles.back().get();
    }
    // Makes a 600 x 400 panel, 16 thick. Build comes last, after contour, thickness and matrix are
    // set. The tests take local z = 16 as the face and z = 0 as the back.
    TFurnPanel *Panel(const TMatrix4 &M = IdentityMatrix)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->SetLocalMatrix(M);
        p->Build();
        return p;
    }
    // A panel turned so that its normal points along N (one of the six axes).
    TFurnPanel *PanelFacing(const TVector3d &N)
    {
        // One candidate for each axis direction: no turn keeps +z, a half turn about x gives -z,
        // the quarter turns about x give the two y directions and those about y the two x
        // directions. Which sign gives which direction need not be known here, because the loop
        // measures the normal.
        const TMatrix4 turns[] = {IdentityMatrix,
                                  MakeRotationMatrixX(GplPi),
                                  MakeRotationMatrixX(GplPi / 2),
                                  MakeRotationMatrixX(-GplPi / 2),
                                  MakeRotationMatrixY(GplPi / 2),
                                  MakeRotationMatrixY(-GplPi / 2)};
        for (const TMatrix4 &m : turns) {
            // Each candidate is a real panel in the model, and those that don't match are not
            // removed. A test that counts or enumerates panels should therefore call Panel rather
            // than PanelFacing.
            TFurnPanel *p = Panel(m);
            const TVector3d n = p->N3DObjectToGlobal(TVector3d(0, 0, 1));
            // A tolerance is needed because the cosine of a floating-point quarter turn is not
            // exactly zero.
            if (std::fabs(n.x - N.x) < 1e-9 && std::fabs(n.y - N.y) < 1e-9 && std::fabs(n.z - N.z) < 1e-9)
                return p;
        }
        ADD_FAILURE() << "no turn for the normal";
        // ADD_FAILURE records the failure but does not stop the test, so an unturned panel is
        // returned to keep callers from dereferencing null.
        return Panel();
    }

    TDesigner3D FDesigner;
    // Holes in FHoles point to these through OldHole. Members are destroyed in reverse order, so
    // declaring FFastHoles before FHoles makes the drilled holes go first and leaves no OldHole
    // dangling.
    std::vector<std::unique_ptr<THole>> FFastHoles;
    std::vector<std::unique_ptr<TDrilledHole>> FHoles;
};

void GplExpectPoint(const TVector3d &P, double X, double Y, double Z)
{
    EXPECT_NEAR(P.x, X, 1e-9);
    EXPECT_NEAR(P.y, Y, 1e-9);
    EXPECT_NEAR(P.z, Z, 1e-9);
}

} // namespace

TEST_F(DrawingsPlacement, AngleNormalize)
{
    // Whole rounds are added or removed until the angle lies from 0 up to 2 pi: 5 pi loses two
    // rounds and gives pi, -5 pi / 2 gains two and gives 3 pi / 2. An angle just short of a full
    // round, here by 0.0005, snaps to 0, so it does not count as a turn.
    const struct
    {
        double In, Out;
    } cases[] = {
        {-GplPi / 2, 3 * GplPi / 2},
        {2 * GplPi - 0.0005, 0},
        {5 * GplPi, GplPi},
        {2 * GplPi, 0},
        {0, 0},
        {GplPi, GplPi},
        // More than a round below zero still lands in 0..2 pi.
        {-5 * GplPi / 2, 3 * GplPi / 2},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TDrawingCalc::AngleNormalize(c.In), c.Out, 1e-12) << c.In;
}

TEST_F(DrawingsPlacement, MirrorDecision)
{
    // These are drilling directions, not face normals: a hole entering the face at z = 16 runs
    // towards -z, one entering the back at z = 0 runs towards +z.
    const TVector3d front(0, 0, -1), back(0, 0, 1);
    // Builds a list with the given number of holes per side and mode, then adds five left-out
    // holes from the back, three through and two blind. Counting those would change results: "as
    // many back holes" would compare 4 with 2 instead of 2 with 2 and ask for a mirror.
    auto holes = [&](int Front, int Back, int ThroughFromFace, int ThroughFromBack) {
        std::vector<TDrilledHole *> r;
        for (int i = 0; i < Front; ++i)
            r.push_back(Hole({10, 10, 16}, front, hdmBlind));
        for (int i = 0; i < Back; ++i)
            r.push_back(Hole({10, 10, 0}, back, hdmBlind));
        for (int i = 0; i < ThroughFromFace; ++i)
            r.push_back(Hole({10, 10, 16}, front, hdmThrough));
        for (int i = 0; i < ThroughFromBack; ++i)
            r.push_back(Hole({10, 10, 0}, back, hdmThrough));
        // Left-out holes never count.
        for (int i = 0; i < 5; ++i)
            r.push_back(Hole({10, 10, 0}, back, i % 2 ? hdmBlind : hdmThrough, true));
        return r;
    };
    struct TCase
    {
        const char *Name;
        TFirstViewMirror Mode;
        std::vector<TDrilledHole *> Holes;
        // One entry per groove: true when it is cut on the face, false when on the back.
        std::vector<bool> CutsOnFace;
        bool Expected;
    };
    // Each comparison is strict, so a tie means no mirror. For fvmMaxCuts the grooves come first:
    // one on the face against two on the back mirrors the panel even with three face holes and no
    // back hole. When the groove counts are equal, or there are no grooves, the blind holes
    // decide, as with 1 on the face against 3 on the back.
    const TCase cases[] = {
        {"more grooves on the back", fvmMaxCuts, holes(3, 0, 0, 0), {true, false, false}, true},
        {"more grooves on the face", fvmMaxCuts, holes(0, 3, 0, 0), {true, true, false}, false},
        {"equal grooves: the back holes decide", fvmMaxCuts, holes(1, 3, 0, 0), {true, true, false, false}, true},
        {"equal grooves, more face holes", fvmMaxCuts, holes(3, 1, 0, 0), {true, false}, false},
        {"no grooves: the back holes decide", fvmMaxCuts, holes(0, 1, 0, 0), {}, true},
        {"more back holes", fvmMaxBackHoles, holes(1, 2, 0, 0), {}, true},
        {"as many back holes", fvmMaxBackHoles, holes(2, 2, 0, 0), {}, false},
        {"fewer back holes", fvmMinBackHoles, holes(2, 1, 0, 0), {}, true},
        {"more through holes from the back", fvmMaxSkvoznHoles, holes(0, 0, 1, 2), {}, true},
        {"more through holes from the face", fvmMaxSkvoznHoles, holes(0, 3, 2, 1), {}, false},
        {"never", fvmNone, holes(0, 5, 0, 5), {false}, false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TDrawingCalc::NeedMirrorPanel(c.Mode, c.Holes, c.CutsOnFace), c.Expected) << c.Name;
}

TEST_F(DrawingsPlacement, TurnDecisions)
{
    // The length modes look at the sides: rpLengthAxisX turns 300 x 600 so that the long side lies
    // along x, and leaves 600 x 300 alone. The texture modes look at the grain instead:
    // rpTextureAxisX turns a vertical grain even at 600 x 300, where the long side already lies
    // along x.
    const struct
    {
        TRotatePanel Mode;
        double W, H;
        TFurnTextureOrientation Texture;
        bool Rotate;
    } turns[] = {
        {rpLengthAxisX, 600, 300, ftoNone, false},   {rpLengthAxisX, 300, 600, ftoNone, true},
        {rpLengthAxisY, 600, 300, ftoNone, true},    {rpLengthAxisY, 300, 600, ftoNone, false},
        {rpTextureAxisX, 600, 300, ftoVertical, true}, {rpTextureAxisX, 600, 300, ftoHorizontal, false},
        {rpTextureAxisY, 300, 600, ftoHorizontal, true}, {rpTextureAxisY, 300, 600, ftoVertical, false},
        {rpAuto, 300, 600, ftoVertical, false},      {rpModel, 300, 600, ftoVertical, false},
    };
    for (const auto &c : turns)
        EXPECT_EQ(TDrawingCalc::NeedRotatePanel(c.Mode, c.W, c.H, c.Texture), c.Rotate)
            << int(c.Mode) << " " << c.W << "x" << c.H;
    // A vertical texture swaps the sizes even when the width is already the larger. Without a
    // texture they are swapped when the width is the smaller, as for 300 x 600. Horizontal and
    // custom textures keep 300 x 600 as it is.
    const struct
    {
        TFurnTextureOrientation Texture;
        double W, H;
        bool Exchange;
    } gabs[] = {
        {ftoVertical, 600, 300, true}, {ftoNone, 300, 600, true},       {ftoNone, 600, 300, false},
        {ftoHorizontal, 300, 600, false}, {ftoCustom, 300, 600, false},
    };
    for (const auto &c : gabs)
        EXPECT_EQ(TDrawingCalc::NeedExchangeGabs(c.Texture, c.W, c.H), c.Exchange) << int(c.Texture);
}

TEST_F(DrawingsPlacement, MirrorTransforms)
{
    for (TSortAxis axis : {sNone, sAxisX, sAxisY})
        for (double a : {0.0, 0.3, GplPi / 2, -2.0, 7.0}) {
            SCOPED_TRACE(testing::Message() << int(axis) << " " << a);
            const T2DMatrix there = TDrawingCalc::GetMirror2DMatrixNorm(axis, a);
            // The inverse takes the negated angle, so a caller undoing a placement must pass -a
            // with the same axis. Passing a again would turn twice instead of back.
            const T2DMatrix back = TDrawingCalc::GetMirror2DMatrixObr(axis, -a);
            const T2DMatrix id = Multiply2DMatrix(back, there);
            EXPECT_NEAR(id.m11, 1, 1e-12);
            EXPECT_NEAR(id.m22, 1, 1e-12);
            EXPECT_NEAR(id.m21, 0, 1e-12);
            EXPECT_NEAR(id.m12, 0, 1e-12);
            // A mirror about either axis flips the handedness of the plane, while a plain turn
            // keeps it.
            EXPECT_EQ(there.IsReflected(), axis != sNone);
        }
    // The turn first, then the mirror: (1, 0) a quarter turn is (0, 1), then
    // y negated.
    const T2DMatrix m = TDrawingCalc::GetMirror2DMatrixNorm(sAxisY, GplPi / 2);
    // Points are rows here: x' = x * m11 + y * m21 and y' = x * m12 + y * m22. The result (0, -1)
    // also proves the order, since mirroring (1, 0) first would change nothing and the turn would
    // then give (0, 1).
    EXPECT_NEAR(m.m11 * 1 + m.m21 * 0, 0, 1e-12);
    EXPECT_NEAR(m.m12 * 1 + m.m22 * 0, -1, 1e-12);

    // 3D: a half turn about y negates x and z, about x negates y and z; then
    // the turn about z.
    GplExpectPoint(VectorTransform(TVector3d(1, 2, 3), TDrawingCalc::GetMirror3DMatrix(sAxisX, 0)), -1, 2, -3);
    GplExpectPoint(VectorTransform(TVector3d(1, 2, 3), TDrawingCalc::GetMirror3DMatrix(sAxisY, 0)), 1, -2, -3);
    const TVector3d turned = VectorTransform(TVector3d(1, 0, 0), TDrawingCalc::GetMirror3DMatrix(sNone, GplPi / 2));
    // Taking the absolute value leaves the sense of the turn open; what is checked is that x has
    // gone over into y.
    EXPECT_NEAR(std::fabs(turned.y), 1, 1e-12);

    std::vector<TDrilledHole *> hs{Hole({1, 2, 3}, {0, 0, -1}, hdmBlind)};
    // The right-hand matrix acts first: (1, 2, 3) turns to (-1, 2, -3), and the shift then gives
    // (9, 22, 27). The direction is turned but not shifted, so (0, 0, -1) becomes (0, 0, 1).
    TDrawingCalc::TransformHoles(MatrixMultiply(MakeTranslationMatrix(10, 20, 30), MakeRotationMatrixY(GplPi)), hs);
    GplExpectPoint(hs[0]->Position, 9, 22, 27);
    GplExpectPoint(hs[0]->Direction, 0, 0, 1);
}

TEST_F(DrawingsPlacement, PanelTypeViewOrientationAndBaseCorner)
{
    struct TCase
    {
        TVector3d Normal;
        int Type;
        bool Mirrored;
    };
    // The world axis along the normal fixes the type: y horizontal, x vertical, z frontal. Of each
    // opposite pair one is mirrored, and for x it is the positive direction, unlike y and z.
    const TCase cases[] = {
        {{0, 1, 0}, ptHorizontal, false}, {{0, -1, 0}, ptHorizontal, true},
        {{1, 0, 0}, ptVertical, true},    {{-1, 0, 0}, ptVertical, false},
        {{0, 0, 1}, ptFrontal, false},    {{0, 0, -1}, ptFrontal, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Normal.x << " " << c.Normal.y << " " << c.Normal.z);
        TFurnPanel *p = PanelFacing(c.Normal);
        EXPECT_EQ(PanelTypeByOrientation(*p), c.Type);
        // PanelViewOrientation returns its result as a series of calls, each a turn (sNone with an
        // angle) or a mirror about an axis. They are recorded in order because the order is part
        // of the result.
        std::vector<std::pair<TSortAxis, double>> calls;
        PanelViewOrientation(*p, [&](TSortAxis Axis, double Angle) { calls.emplace_back(Axis, Angle); });
        // A mirror has to be the last step and about y. One reported earlier would count as
        // missing here.
        const bool mirrored = !calls.empty() && calls.back().first == sAxisY;
        EXPECT_EQ(mirrored, c.Mirrored);
        for (const auto &[axis, angle] : calls)
            if (axis == sNone) {
                // Both bounds are strict: a turn by nothing must not be reported at all, and a
                // negative angle must already be brought into 0..2 pi.
                EXPECT_GT(angle, 0);
                EXPECT_LT(angle, 2 * GplPi);
            }
    }
    // A frontal panel turned about its normal is turned back so that the
    // world's up shows up on the sheet.
    for (double a : {0.0, GplPi / 2, GplPi, 3 * GplPi / 2}) {
        SCOPED_TRACE(a);
        TFurnPanel *p = Panel(MakeRotationMatrixZ(a));
        // The world's up seen from the panel. Taking it from the panel's own matrix keeps the
        // check independent of which way MakeRotationMatrixZ turns.
        const TVector3d up = p->N3DGlobalToObject(TVector3d(0, 1, 0));
        std::vector<double> turns;
        PanelViewOrientation(*p, [&](TSortAxis Axis, double Angle) {
            EXPECT_EQ(Axis, sNone);
            turns.push_back(Angle);
        });
        const double t = turns.empty() ? 0 : turns[0];
        EXPECT_LE(turns.size(), 1u);
        EXPECT_EQ(turns.empty(), a == 0);
        // Turning the up vector by the reported angle must give (0, 1). If up is (1, 0) in the
        // panel, t = pi / 2 is needed: x becomes cos t = 0 and y becomes sin t = 1.
        EXPECT_NEAR(std::cos(t) * up.x - std::sin(t) * up.y, 0, 1e-9);
        EXPECT_NEAR(std::sin(t) * up.x + std::cos(t) * up.y, 1, 1e-9);
    }

    // The base corner by panel type and base.
    const TSizedBase lt{sLeft, sTop}, rt{sRight, sTop}, lb{sLeft, sBottom}, rb{sRight, sBottom}, none;
    // Rows are indexed by panel type and columns by the numeric value of TBaseType, so reordering
    // either enumeration breaks the table. The last four bases give an empty corner for all three
    // types.
    const TSizedBase table[3][12] = {
        {lt, rt, lt, rt, lb, rb, lb, rb, none, none, none, none},   // horizontal
        {lb, lb, lt, lt, rb, rb, rt, rt, none, none, none, none},   // vertical
        {lb, rb, lt, rt, lb, rb, lt, rt, none, none, none, none},   // frontal
    };
    for (int type = 0; type < 3; ++type)
        for (int base = 0; base < 12; ++base)
            EXPECT_EQ(PanelBaseCorner(type, TBaseType(base)), table[type][base]) << type << " " << base;
    // A corner is a set of bits, one per side: left 2, right 4, top 8, bottom 16. Left and top
    // together give 10, right and bottom 20.
    EXPECT_EQ(lt.Bits, 10);
    EXPECT_EQ(rt.Bits, 12);
    EXPECT_EQ(lb.Bits, 18);
    EXPECT_EQ(rb.Bits, 20);
    // The panel form reads the active set's base.
    Params().ActiveSet()->Drawing->CurrentBase = btFrontTopRight;
    // The type is not passed in this form but worked out from the panel: facing +y it is
    // horizontal, so the first row of the table applies.
    EXPECT_EQ(PanelBaseCorner(*PanelFacing({0, 1, 0})), rb);

    // The component with the largest absolute value wins and becomes a unit vector with its sign
    // kept: in (0.2, -3, 1) the -3 beats the 1 and gives (0, -1, 0).
    const struct
    {
        TVector3d V, Expected;
    } dirs[] = {{{0.2, -3, 1}, {0, -1, 0}}, {{5, 1, -4}, {1, 0, 0}}, {{0, 0.1, -0.3}, {0, 0, -1}}};
    for (const auto &d : dirs) {
        const TVector3d r = PrincipalDirection(d.V);
        GplExpectPoint(r, d.Expected.x, d.Expected.y, d.Expected.z);
    }
}

TEST_F(DrawingsPlacement, HolesIntoPanelCoordinates)
{
    {
        SCOPED_TRACE("a flat panel");
        // The panel is shifted but not turned, so the expected values follow by subtraction: (150,
        // 260, 316) less (100, 200, 300) is (50, 60, 16).
        TFurnPanel *p = Panel(MakeTranslationMatrix(100, 200, 300));
        TDrilledHole *round = Hole({150, 260, 316}, {0, 0, -1}, hdmBlind);
        TDrilledHole *shapedFront = Hole({150, 260, 316}, {0, 0, -1}, hdmBlind);
        TDrilledHole *shapedBack = Hole({150, 260, 300}, {0, 0, 1}, hdmBlind);
        for (TDrilledHole *h : {shapedFront, shapedBack}) {
            T2DElemList outline;
            outline.AddLine(0, 0, 10, 0);
            outline.AddLine(10, 0, 0, 5);
            outline.AddLine(0, 5, 0, 0);
            h->SetContour(&outline);
        }
        HolesToPanelCoords({round, shapedFront, shapedBack}, *p);
        GplExpectPoint(round->Position, 50, 60, 16);
        GplExpectPoint(round->Direction, 0, 0, -1);
        T2DPoint a{}, b{};
        // Gabarits returns the lowest corner in a and the highest in b. The triangle spans x from
        // 0 to 10, so mirrored its lowest x is -10, while the one drilled from the back keeps 0 to
        // 10.
        shapedFront->Contour()->Gabarits(a, b);
        EXPECT_NEAR(a.x, -10, 1e-9) << "drilled from the face: mirrored in x";
        shapedBack->Contour()->Gabarits(a, b);
        EXPECT_NEAR(a.x, 0, 1e-9);
        EXPECT_NEAR(b.x, 10, 1e-9);
    }
    {
        SCOPED_TRACE("a bent panel");
        TFurnPanel *p = Panel();
        T2DElemList bend;
        // The bend is a straight line as long as the panel, so the bent path is taken while
        // positions stay where they were and can be compared directly.
        bend.AddLine(0, 0, 600, 0);
        p->SetBentContour(&bend);
        p->SetBent(true);
        // Face holes go straight across whatever their direction; an edge
        // hole keeps its direction along the panel.
        TDrilledHole *face = Hole({100, 100, 16}, {0.3, 0, -0.9}, hdmBlind);
        TDrilledHole *back = Hole({100, 100, 0}, {0, 0.2, 0.9}, hdmBlind);
        // At z = 8 this hole lies halfway through the thickness, on neither face, and its
        // direction runs in the panel's plane.
        TDrilledHole *edge = Hole({0, 200, 8}, {1, 0, 0}, hdmBlind);
        HolesToPanelCoords({face, back, edge}, *p);
        GplExpectPoint(face->Direction, 0, 0, -1);
        GplExpectPoint(back->Direction, 0, 0, 1);
        GplExpectPoint(edge->Direction, 1, 0, 0);
        GplExpectPoint(edge->Position, 0, 200, 8);
        EXPECT_NEAR(face->Position.z, 16, 1e-9);
    }
}

TEST_F(DrawingsPlacement, ContourHelpers)
{
    {
        SCOPED_TRACE("an offset of -3 is the reversed contour's offset of 3");
        T2DElemList a, b;
        a.AddRectangle(0, 0, 100, 50);
        b.AddRectangle(0, 0, 100, 50);
        // The side an offset goes to depends on the contour's direction, so reversing the contour
        // must have the same effect as changing the sign.
        b.InvertDirection();
        TDrawingCalc::EkvidistContour(a, -3);
        TDrawingCalc::EkvidistContour(b, 3);
        // The counts are asserted, not just expected, because the loop below indexes both contours
        // with the same i.
        ASSERT_EQ(a.Count(), 4);
        ASSERT_EQ(a.Count(), b.Count());
        for (int i = 0; i < a.Count(); ++i)
            EXPECT_TRUE(TContourComparator::CompareElems(*a.Objects(i), *b.Objects(i))) << i;
        T2DPoint mn{}, mx{};
        a.Gabarits(mn, mx);
        // One of the two sides of the rectangle, 3 away.
        EXPECT_NEAR(std::fabs(mx.x - mn.x - 100), 6, 1e-9);
        EXPECT_NEAR(std::fabs(mx.y - mn.y - 50), 6, 1e-9);
        T2DElemList empty;
        TDrawingCalc::EkvidistContour(empty, 3);
        EXPECT_EQ(empty.Count(), 0);
    }
    {
        T2DElemList l;
        l.AddLine(0, 0, 10, 0);
        // A segment 1e-11 long counts as degenerate and must be dropped, leaving the two real
        // lines.
        l.AddLine(10, 0, 10, 1e-11);
        l.AddLine(10, 1e-11, 10, 10);
        TDrawingCalc::DeleteInvalidsElemsInContour(l);
        EXPECT_EQ(l.Count(), 2);
    }
    T2DElemList panel;
    panel.AddRectangle(0, 0, 100, 50);
    {
        SCOPED_TRACE("a groove wholly outside the panel");
        // The lines are 30, 80 and about 85.4 long. With nothing inside the panel to measure, the
        // choice falls back to the longest whole element, the third.
        T2DElemList groove;
        groove.AddLine(200, 0, 230, 0);
        groove.AddLine(230, 0, 230, 80);
        groove.AddLine(230, 80, 200, 0);
        auto e = TDrawingCalc::GetMaxLengthElem(groove, panel);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(TContourComparator::CompareElems(*e, *groove.Objects(2)));
        // The result is a separate element with the same geometry, so the caller can own it
        // without taking it from the groove.
        EXPECT_NE(e.get(), groove.Objects(2));
    }
    {
        SCOPED_TRACE("the longest piece inside the panel");
        T2DElemList groove;
        // The full line is 110 long. Clipping at x = 0 leaves 60, which still beats the 30 of the
        // second line.
        groove.AddLine(-50, 10, 60, 10);   // 60 of it inside
        groove.AddLine(60, 10, 60, 40);
        auto e = TDrawingCalc::GetMaxLengthElem(groove, panel);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->ObjLength(), 60, 1e-9);
        // An empty groove gives null, so callers must test the result before using it.
        EXPECT_EQ(TDrawingCalc::GetMaxLengthElem(T2DElemList(), panel), nullptr);
    }
    // Of p and q, p is lower in x but higher in y, so comparing by the wrong axis would return the
    // other point. r shares its x with p, which sets up the ties below.
    const T2DPoint p{1, 5}, q{3, 2}, r{1, 7};
    EXPECT_EQ(TDrawingCalc::MaxPnt(p, q, sAxisX).x, 3);
    EXPECT_EQ(TDrawingCalc::MaxPnt(p, q, sAxisY).y, 5);
    EXPECT_EQ(TDrawingCalc::MinPnt(p, q, sAxisX).x, 1);
    EXPECT_EQ(TDrawingCalc::MinPnt(p, q, sNone).y, 2);
    // Ties give the second point.
    EXPECT_EQ(TDrawingCalc::MaxPnt(p, r, sAxisX).y, 7);
    EXPECT_EQ(TDrawingCalc::MinPnt(p, r, sAxisX).y, 7);
}

// Holes drilled into a panel of a model file: into the panel's coordinates,
// then a chain and the mirror decision.
TEST_F(DrawingsPlacement, HolesOfAModelFileIntoAChain)
{
    TFurnPanel *p = Panel(MakeTranslationMatrix(100, 0, 50));
    auto *fast = TObject3D::CreateOwned<TFastener>(FDesigner.Model());
    fast->SetName(QStringLiteral("Конфирмат"));
    auto add = [&](double X, double Y, double Z, double Dz) {
        THole *h = fast->Holes().NewHole();
        h->Position = TVector3d(X, Y, Z);
        h->Direction = TVector3d(0, 0, Dz);
        h->SetDiameter(8);
        h->Depth = 10;
        h->DrillMode = hdmBlind;
    };
    // HighZ and LowZ are in the panel's own coordinates, while the holes are given in the model's,
    // so the panel's shift of 50 is added.
    const double face = 50 + p->HighZ(), back = 50 + p->LowZ();
    add(132, 368, face, -1);
    // In x this hole is 0.0004 off the first one. That is close enough for both to share one
    // position in the chain.
    add(132.0004, 200, face, -1);
    add(164, 368, face, -1);
    add(400, 100, back, 1);
    const QString file = FSettings.Dir("panel.q3d");
    {
        TXBS3DFile doc(&FDesigner);
        doc.WriteHeader();
        doc.SaveList(FDesigner.Model(), doc.ModelNode());
        doc.SaveToFile(file);
    }
    // Reading goes into a second designer, so whatever is found there came through the file and
    // not from the objects built above.
    TDesigner3D read;
    TXBS3DFile doc(&read);
    doc.LoadFromFile(file);
    doc.LoadList(doc.ModelNode(), read.Model());
    TFurnPanel *panel = nullptr;
    for (TObject3D *o : T3DRecursiveEnumerator(read.Model(), TFurnPanel::StaticClass()))
        panel = static_cast<TFurnPanel *>(o);
    ASSERT_NE(panel, nullptr);
    panel->Build();

    THoleDrilling drilling;
    // Bodies and fasteners are both registered before DrillHoles, which matches one against the
    // other and leaves the resulting holes in each body's info.
    drilling.AddBodies(read.Model());
    drilling.AddFasteners(read.Model());
    drilling.DrillHoles();
    TBodyDrillInfo *info = drilling.Bodies.FindBodyInfo(panel);
    ASSERT_NE(info, nullptr);
    std::vector<TDrilledHole *> holes = HoleVector(info->Holes);
    ASSERT_EQ(holes.size(), 4u);
    // The holes are changed in place, so this must run once per hole: a second call would subtract
    // the shift again and move x from 32 to -68.
    HolesToPanelCoords(holes, *panel);

    std::vector<TDrilledHole *> front;
    for (TDrilledHole *h : holes)
        if (THoleType::IsFrontHole(*h))
            front.push_back(h);
    ASSERT_EQ(front.size(), 3u);
    TSizesList chains;
    chains.TopList().AddSizeFromHoles(front);
    ASSERT_EQ(chains.TopList().Count(), 1);
    const TSize &chain = *chains.TopList()[0];
    // The three face holes give two positions, x = 32 with two holes and x = 64 with one.
    ASSERT_EQ(chain.Count(), 2);
    EXPECT_EQ(chain[0]->Count(), 2);
    // The tolerance of 1e-6 is finer than the 0.0004 between the two holes, so the first item must
    // be the one at exactly 32, not its neighbour or their average.
    EXPECT_NEAR(chain[0]->Items(0)->Position.x, 32, 1e-6);
    EXPECT_NEAR(chain[1]->Items(0)->Position.x, 64, 1e-6);
    EXPECT_NEAR(chain[1]->Items(0)->Position.y, 368, 1e-6);

    // All four holes go in here, three from the face and one from the back. 1 is not more than 3,
    // so fvmMaxBackHoles keeps the panel as it is; 1 is less than 3, so fvmMinBackHoles mirrors
    // it.
    EXPECT_FALSE(TDrawingCalc::NeedMirrorPanel(fvmMaxBackHoles, holes, {}));
    EXPECT_TRUE(TDrawingCalc::NeedMirrorPanel(fvmMinBackHoles, holes, {}));
}
