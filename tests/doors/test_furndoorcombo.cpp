// The frame door builder: where each frame type lays its profiles and what
// it leaves as the filling box, the inserts of the top profile, the corner
// fasteners, the preview's filling, the depth taken from a sealing profile,
// the parts, the progress reports, and bodies that are closed and as large
// as their sections times their lengths.
#include "doors/DoorsFurnDoorCombo.h"

#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include "FurnBuildChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using C = TDoorParamsCombo;

struct TSection
{
    double X1, X2, Y1, Y2, T;
};

// Each profile of its own size, so that a mix-up shows.
constexpr TSection HighVert{40, 10, 20, 5, 10}, HighTop{60, 12, 22, 6, 10}, HighBottom{80, 14, 24, 7, 10};
constexpr TSection LowVert{30, 8, 14, 3, 4}, LowTop{30, 8, 14, 3, 4}, LowBottom{30, 8, 14, 3, 4};

std::unique_ptr<TParamFurnProfileEnd> Profile(const TSection &S)
{
    auto p = std::make_unique<TParamFurnProfileEnd>();
    p->SetX1(S.X1);
    p->SetX2(S.X2);
    p->SetY1(S.Y1);
    p->SetY2(S.Y2);
    p->SetT(S.T);
    return p;
}

double Area(const TSection &S)
{
    return S.X1 * S.Y1 - S.X2 * S.T;
}

// What a 45-degree cut at one end takes off: the integral of x over the
// section (x from the outer edge).
double MitreLoss(const TSection &S)
{
    return S.Y1 * S.X1 * S.X1 / 2 - S.T * (S.X1 * S.X1 - (S.X1 - S.X2) * (S.X1 - S.X2)) / 2;
}

TRange3d Box(const TObject3D *O)
{
    TRange3d r{};
    O->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

// A builder of its own for one door of 1000 x 2000 at the front of a 600
// deep niche, its filling AThickness thick.
struct TOneDoor
{
    TDesigner3D DS;
    TFurnDoorCombo B;

    TOneDoor(TDoorParamsCombo &P, double AThickness)
    {
        FineCircles(DS);
        B.ParamsBase = &P;
        B.SetOwner(DS.Model());
        B.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {1000, 2000, 600}}, 1, P.GetPreviewDepth());
        Box().CuttingThickness = AThickness;
    }
    TGabaritsDoor &Box() { return *B.GabaritsDoors()[0]; }
    TBuiltFurn Made()
    {
        TBuiltFurn r;
        r.Gather(Box().DoorBlock);
        return r;
    }
};

struct FurnDoorComboTest : ::testing::Test
{
    FurnDoorComboTest()
    {
        RegisterDoorClasses();
        FineCircles(DS);
        for (auto [slot, s] : {std::pair{C::psHighVert, HighVert}, {C::psHighTop, HighTop},
                               {C::psHighBottom, HighBottom}, {C::psLowVert, LowVert}, {C::psLowTop, LowTop},
                               {C::psLowBottom, LowBottom}})
            Params.SetProfile(slot, Profile(s).get());
        Params.SetDefaults();
        Params.SetName(QStringLiteral("Рама"));
    }

    TDesigner3D DS;
    TDoorParamsCombo Params;
    TFurnDoorCombo Builder;
    std::vector<QString> Reports;
    int CancelAt = -1;

    // One door of 1000 x 2000 at the front of a 600 deep niche, its filling
    // AThickness thick.
    void Start(double AThickness, int ADoors = 1)
    {
        Builder.ParamsBase = &Params;
        Builder.SetOwner(DS.Model());
        Builder.OnProgress = [this](double, bool &Cancel, const QString &Info) {
            Reports.push_back(Info);
            Cancel = int(Reports.size()) - 1 == CancelAt;
        };
        Builder.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {1000.0 * ADoors, 2000, 600}}, ADoors,
                                                  Params.GetPreviewDepth());
        for (int i = 0; i < ADoors; ++i)
            Builder.GabaritsDoors()[i]->CuttingThickness = AThickness;
    }

    TBuiltFurn Door(int I = 0) const
    {
        TBuiltFurn r;
        r.Gather(Builder.GabaritsDoors()[I]->DoorBlock);
        return r;
    }
    static std::vector<TExtrusionBody *> Named(const TBuiltFurn &B, const QString &Name)
    {
        std::vector<TExtrusionBody *> r;
        for (TExtrusionBody *b : B.Bodies)
            if (b->Name() == Name)
                r.push_back(b);
        return r;
    }
};

void ExpectBox(const TRange3d &Got, const TRange3d &Want)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Got.Min.V[k], Want.Min.V[k], 1e-6) << "axis " << k;
        EXPECT_NEAR(Got.Max.V[k], Want.Max.V[k], 1e-6) << "axis " << k;
    }
}

} // namespace

TEST_F(FurnDoorComboTest, EachFrameTypeLaysItsProfilesAndLeavesTheFilling)
{
    // The door box is x 0..1000, y 0..2000, z 576..600 (24: the deepest
    // profile). A 10 mm filling takes the high set.
    struct TCase
    {
        C::TDoorParamsComboFrameType Type;
        // The profile bodies' world boxes, by name: verticals, top, bottom.
        std::vector<TRange3d> Vert, Top, Bottom;
        TRange3d Filling;
        // FrameInsert left, right, top, bottom (-1: left as it was, 7).
        double Left, Right, TopIns, BottomIns;
    };
    const double z0 = 576 + 7; // the deepest Y2 of the three
    const std::vector<TCase> cases = {
        {C::ftFullVert,
         {{{0, 0, z0 - 5}, {40, 2000, z0 + 15}}, {{960, 0, z0 - 5}, {1000, 2000, z0 + 15}}},
         {{{40, 1940, z0 - 6}, {960, 2000, z0 + 16}}},
         {{{40, 0, z0 - 7}, {960, 80, z0 + 17}}},
         {{30, 66, z0}, {970, 1952, z0 + 10}}, 0, 0, 0, 0},
        {C::ftFullHoriz,
         {{{0, 80, z0 - 5}, {40, 1940, z0 + 15}}, {{960, 80, z0 - 5}, {1000, 1940, z0 + 15}}},
         {{{0, 1940, z0 - 6}, {1000, 2000, z0 + 16}}},
         {{{0, 0, z0 - 7}, {1000, 80, z0 + 17}}},
         {{30, 66, z0}, {970, 1952, z0 + 10}}, 0, 0, 0, 0},
        // One profile runs round: the vertical one; the filling still stands
        // as deep as the design's top and bottom profiles ask.
        {C::ftAngle45,
         {{{0, 0, z0 - 5}, {40, 2000, z0 + 15}}, {{960, 0, z0 - 5}, {1000, 2000, z0 + 15}}},
         {{{0, 1960, z0 - 5}, {1000, 2000, z0 + 15}}},
         {{{0, 0, z0 - 5}, {1000, 40, z0 + 15}}},
         {{30, 30, z0}, {970, 1970, z0 + 10}}, 0, 0, 0, 0},
        {C::ftOnlyVert,
         {{{0, 0, 576}, {40, 2000, 596}}, {{960, 0, 576}, {1000, 2000, 596}}},
         {},
         {},
         {{30, 0, 581}, {970, 2000, 591}}, 0, 0, -1, -1},
        {C::ftOnlyHoriz,
         {},
         {{{0, 1940, 577}, {1000, 2000, 599}}},
         {{{0, 0, 576}, {1000, 80, 600}}},
         {{0, 66, 583}, {1000, 1952, 593}}, -1, -1, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Type));
        Params.FrameType = c.Type;
        TOneDoor one(Params, 10);
        TGabaritsDoor &g = one.Box();
        g.FrameInsert = T2DRect{7, 7, 7, 7};
        ASSERT_TRUE(one.B.Make());
        const TBuiltFurn made = one.Made();
        const std::vector<TExtrusionBody *> vert = Named(made, Params.Name_Profile_Vert);
        std::vector<TExtrusionBody *> horiz = Named(made, Params.Name_Profile_Top);
        ASSERT_EQ(vert.size(), c.Vert.size());
        // Top and bottom share their default name: the top comes first.
        ASSERT_EQ(horiz.size(), c.Top.size() + c.Bottom.size());
        for (size_t i = 0; i < vert.size(); ++i)
            ExpectBox(Box(vert[i]), c.Vert[i]);
        for (size_t i = 0; i < horiz.size(); ++i)
            ExpectBox(Box(horiz[i]), i < c.Top.size() ? c.Top[i] : c.Bottom[i - c.Top.size()]);
        EXPECT_EQ(made.Bodies.size(), vert.size() + horiz.size());

        ExpectBox(g.Gabs, c.Filling);
        EXPECT_EQ(g.Profile_Vert, c.Vert.empty() ? nullptr : Params.Profile_High_Vert());
        EXPECT_EQ(g.Profile_Top, c.Top.empty() ? nullptr
                                 : c.Type == C::ftAngle45 ? Params.Profile_High_Vert()
                                                          : Params.Profile_High_Top());
        const double ins[4] = {g.FrameInsert.Left, g.FrameInsert.Right, g.FrameInsert.Top, g.FrameInsert.Bottom};
        const double want[4] = {c.Left, c.Right, c.TopIns, c.BottomIns};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ins[k], want[k] < 0 ? 7 : want[k]) << "insert " << k;

        // Closed and oriented, each as large as its section along its length
        // less the mitres.
        EXPECT_EQ(made.Watertight(), "");
        for (TExtrusionBody *body : made.Bodies) {
            const bool isVert = std::find(vert.begin(), vert.end(), body) != vert.end();
            const bool isTop = !isVert && body == horiz.front() && !c.Top.empty();
            const TSection s = c.Type == C::ftAngle45 || isVert ? HighVert : isTop ? HighTop : HighBottom;
            const double loss = c.Type == C::ftAngle45 ? 2 * MitreLoss(s) : 0;
            EXPECT_NEAR(TBuiltFurn::Volume(body), Area(s) * body->Thickness() - loss, 1e-3 * Area(s));
        }

        // Full frames: the faces of the profiles and the clear opening tile
        // the door's face.
        if (c.Type == C::ftFullVert || c.Type == C::ftFullHoriz) {
            double area = 0;
            std::vector<TRange3d> faces;
            for (TExtrusionBody *body : made.Bodies)
                faces.push_back(Box(body));
            for (size_t i = 0; i < faces.size(); ++i) {
                area += faces[i].Width() * faces[i].Height();
                for (size_t j = i + 1; j < faces.size(); ++j) {
                    const double ox = std::min(faces[i].Max.x, faces[j].Max.x) - std::max(faces[i].Min.x, faces[j].Min.x);
                    const double oy = std::min(faces[i].Max.y, faces[j].Max.y) - std::max(faces[i].Min.y, faces[j].Min.y);
                    EXPECT_FALSE(ox > 1e-6 && oy > 1e-6) << i << " overlaps " << j;
                }
            }
            const double open = (g.Gabs.Width() - 2 * HighVert.X2) * (g.Gabs.Height() - HighTop.X2 - HighBottom.X2);
            EXPECT_NEAR(area + open, 1000.0 * 2000, 1e-3);
        }
        // Nothing lies outside the door box.
        for (TExtrusionBody *body : made.Bodies) {
            const TRange3d r = Box(body);
            EXPECT_GE(r.Min.x, -1e-6);
            EXPECT_LE(r.Max.x, 1000 + 1e-6);
            EXPECT_GE(r.Min.z, 576 - 1e-6);
            EXPECT_LE(r.Max.z, 600 + 1e-6);
        }
    }
}

TEST_F(FurnDoorComboTest, InsertedTopProfileRunsIntoBothVerticals)
{
    Params.ProfileInsertTopEnabled = true;
    Params.ProfileInsertTop = 5;
    Params.ProfileInsertBottom = 3; // not enabled: no effect
    Start(10);
    ASSERT_TRUE(Builder.Make());
    std::vector<TExtrusionBody *> horiz = Named(Door(), Params.Name_Profile_Top);
    ASSERT_EQ(horiz.size(), 2u);
    // 2 × 5 longer than the 920 between the verticals, starting 5 inside the left one.
    EXPECT_NEAR(horiz[0]->Thickness(), 930, 1e-9);
    EXPECT_NEAR(Box(horiz[0]).Min.x, 35, 1e-6);
    EXPECT_NEAR(Box(horiz[0]).Max.x, 965, 1e-6);
    EXPECT_NEAR(horiz[1]->Thickness(), 920, 1e-9);

    // Other frame types ignore the insert.
    Params.FrameType = C::ftFullHoriz;
    TOneDoor one(Params, 10);
    ASSERT_TRUE(one.B.Make());
    EXPECT_NEAR(Named(one.Made(), Params.Name_Profile_Top)[0]->Thickness(), 1000, 1e-9);
}

TEST_F(FurnDoorComboTest, ThinFillingsTakeTheLowSetAndSealingProfilesSetTheDepth)
{
    struct TCase
    {
        double Thickness;
        bool Equals;
        double Seal; // Y1 of the high sealing profile, 0: none placed
        double VertWidth, Depth, FrameOffset;
    };
    const TCase cases[] = {
        {5.99, false, 0, LowVert.X1, 5.99, 3},  // below SeparateValueFrame 6
        {5.9995, false, 0, HighVert.X1, 5.9995, 7},
        {4, true, 0, HighVert.X1, 4, 7},         // one set for every filling
        {10, false, 12, HighVert.X1, 12, 7},     // the high sealing profile holds it
        {8.9995, false, 12, HighVert.X1, 12, 7}, // within the tolerance of 9
        {8.99, false, 12, HighVert.X1, 8.99, 7}, // the middle one would, but is not placed
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Thickness);
        Params.SetupEqualsProfiles = c.Equals;
        TAdvCuttingParams &cut = *Params.CuttingParams();
        cut.Profile_High_Setup = c.Seal > 0;
        auto seal = Profile({20, 5, c.Seal, 2, 4});
        cut.SetProfile_High(c.Seal > 0 ? seal.get() : nullptr);
        TOneDoor one(Params, c.Thickness);
        const TGabaritsDoor &g = one.Box();
        ASSERT_TRUE(one.B.Make());
        ASSERT_NE(g.Profile_Vert, nullptr);
        EXPECT_EQ(g.Profile_Vert->X1(), c.VertWidth);
        EXPECT_NEAR(g.Gabs.Max.z - g.Gabs.Min.z, c.Depth, 1e-9);
        EXPECT_NEAR(g.Gabs.Min.z, 576 + c.FrameOffset, 1e-9);
    }
}

TEST_F(FurnDoorComboTest, CornerFastenersByFrameTypeAndKind)
{
    struct TCase
    {
        C::TDoorParamsComboFrameType Type;
        TParamFastType Kind;
        bool One;
        // Where they stand in the door plane (x, y), in any order.
        std::vector<T2DPoint> Places;
    };
    const std::vector<TCase> cases = {
        // Centred on each mitre: from the outer corner 40 inwards.
        {C::ftAngle45, pftPin, true, {{20, 1980}, {980, 1980}, {20, 20}, {980, 20}}},
        // Two per mitre, 20 apart about its middle (a mitre is 40·√2 long).
        {C::ftAngle45,
         pftPin,
         false,
         {{20 - 10 / std::sqrt(2.0), 1980 + 10 / std::sqrt(2.0)},
          {20 + 10 / std::sqrt(2.0), 1980 - 10 / std::sqrt(2.0)},
          {980 + 10 / std::sqrt(2.0), 1980 + 10 / std::sqrt(2.0)},
          {980 - 10 / std::sqrt(2.0), 1980 - 10 / std::sqrt(2.0)},
          {20 - 10 / std::sqrt(2.0), 20 - 10 / std::sqrt(2.0)},
          {20 + 10 / std::sqrt(2.0), 20 + 10 / std::sqrt(2.0)},
          {980 + 10 / std::sqrt(2.0), 20 - 10 / std::sqrt(2.0)},
          {980 - 10 / std::sqrt(2.0), 20 + 10 / std::sqrt(2.0)}}},
        {C::ftAngle45, pftScrew, true, {}},
        // Full verticals: across the top and bottom profiles at the inner
        // face of the verticals.
        {C::ftFullVert, pftPin, true, {{40, 1970}, {960, 1970}, {40, 40}, {960, 40}}},
        // A screw runs in from the outer edge.
        {C::ftFullVert, pftScrew, true, {{0, 1970}, {1000, 1970}, {0, 40}, {1000, 40}}},
        {C::ftFullHoriz, pftPin, true, {{20, 1940}, {980, 1940}, {20, 80}, {980, 80}}},
        {C::ftOnlyVert, pftPin, true, {}},
        {C::ftOnlyHoriz, pftPin, true, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << " kind " << int(c.Kind) << " one " << c.One);
        std::unique_ptr<TParamFastener> fast = TParamFastener::CreateNew(c.Kind);
        fast->SetDefaults();
        Params.SetFrameFast(fast.get());
        Params.FrameFastSetup = true;
        Params.FrameFastOne = c.One;
        Params.FrameFastBaseSymmetr = true;
        Params.FrameFastL = 20;
        Params.FrameType = c.Type;
        TOneDoor one(Params, 10);
        ASSERT_TRUE(one.B.Make());
        const TBuiltFurn made = one.Made();
        ASSERT_EQ(made.Fasteners.size(), c.Places.size());
        std::vector<TVector3d> at = made.HolePlaces(one.Box().DoorBlock);
        for (const T2DPoint &want : c.Places) {
            const bool found = std::any_of(at.begin(), at.end(), [&](const TVector3d &v) {
                return std::hypot(v.x - want.x, v.y - want.y) < 1e-6;
            });
            EXPECT_TRUE(found) << want.x << ", " << want.y;
        }
        for (TFastener *f : made.Fasteners)
            EXPECT_EQ(f->Name(), fast->Name());
    }

    // Without the setting, none.
    Params.FrameFastSetup = false;
    Params.FrameType = C::ftAngle45;
    Start(10);
    ASSERT_TRUE(Builder.Make());
    EXPECT_TRUE(Door().Fasteners.empty());
}

TEST_F(FurnDoorComboTest, PreviewFillsTheFrameAndAddsItsSideProfiles)
{
    // The low set would be taken for a 6 mm filling; the preview shows 9.
    auto amort = std::make_unique<TParamFurnProfileAmortized>();
    amort->SetB(10);
    amort->SetS(2);
    auto dust = std::make_unique<TParamFurnProfileDust>();
    dust->SetB(6);
    dust->SetS(3);
    auto mask = std::make_unique<TParamFurnProfileMask>();
    mask->SetB(4);
    mask->SetS(1);
    Params.SetAmortProfile(amort.get());
    Params.SetDustProfile(dust.get());
    Params.SetProfileMask(C::psHighVert, mask.get());
    Params.Overhung_Mask_High_Vert = 3;
    Params.AmortProfileSetup = true;
    Params.DustProfileSetup = true;
    Params.Profile_High_Vert()->SetSa(1);
    Params.Profile_High_Vert()->SetHa(2);
    Params.Profile_High_Vert()->SetSp(1.5);
    Params.Profile_High_Vert()->SetHp(4);
    Params.Parts = {QStringLiteral("Ролик, верхний"), QStringLiteral("Заглушка \"А\"")};
    Builder.ForPreview = true;
    Start(0);
    ASSERT_TRUE(Builder.Make());
    const TGabaritsDoor &g = *Builder.GabaritsDoors()[0];
    EXPECT_EQ(g.Profile_Vert, Params.Profile_High_Vert());

    // The plain 8 mm panel fills the filling box, beside the door block.
    std::vector<TFurnPanel *> panels;
    for (int i = 0; i < Builder.Owner()->Count(); ++i)
        if (auto *p = dynamic_cast<TFurnPanel *>(Builder.Owner()->GetObjectByIndex(i)))
            panels.push_back(p);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->Thickness(), 8);
    EXPECT_EQ(panels[0]->TextureOrientation(), ftoVertical);
    const TRange3d pb = Box(panels[0]);
    EXPECT_NEAR(pb.Min.x, g.Gabs.Min.x, 1e-6);
    EXPECT_NEAR(pb.Max.x, g.Gabs.Max.x, 1e-6);
    EXPECT_NEAR(pb.Min.y, g.Gabs.Min.y, 1e-6);
    EXPECT_NEAR(pb.Max.y, g.Gabs.Max.y, 1e-6);
    EXPECT_NEAR(pb.Min.z, 583, 1e-6);

    const TBuiltFurn made = Door();
    // Cushioning on both outer sides, set off by Ha outwards and Sa deeper.
    const std::vector<TExtrusionBody *> a = Named(made, Params.Name_Profile_Amort);
    ASSERT_EQ(a.size(), 2u);
    ExpectBox(Box(a[0]), {{2 - 2, 0, 576 + 1}, {2, 2000, 576 + 1 + 10}});
    ExpectBox(Box(a[1]), {{1000 - 2, 0, 577}, {1000 - 2 + 2, 2000, 587}});
    // Dust profiles inside the verticals, standing behind Hp.
    const std::vector<TExtrusionBody *> d = Named(made, Params.Name_Profile_Dust);
    ASSERT_EQ(d.size(), 2u);
    ExpectBox(Box(d[0]), {{40 - 6 - 1.5, 0, 576 + 4 - 3}, {40 - 1.5, 2000, 580}});
    ExpectBox(Box(d[1]), {{960 + 1.5, 0, 577}, {960 + 1.5 + 6, 2000, 580}});
    // The masks run 3 past both ends of the verticals.
    const std::vector<TExtrusionBody *> m = Named(made, QStringLiteral("Маскировочный профиль"));
    ASSERT_EQ(m.size(), 2u);
    for (TExtrusionBody *b : m) {
        EXPECT_NEAR(b->Thickness(), 2006, 1e-9);
        EXPECT_NEAR(Box(b).Min.y, -3, 1e-6);
        EXPECT_NEAR(Box(b).Max.y, 2003, 1e-6);
    }
    EXPECT_EQ(made.Watertight(), "");
    for (TExtrusionBody *b : {a[0], d[0], m[0]}) {
        const auto *strip = dynamic_cast<const TParamFurnProfileStrip *>(
            b == a[0] ? static_cast<TParamFurnProfileStrip *>(amort.get())
            : b == d[0] ? static_cast<TParamFurnProfileStrip *>(dust.get())
                        : static_cast<TParamFurnProfileStrip *>(mask.get()));
        EXPECT_NEAR(TBuiltFurn::Volume(b), strip->B() * strip->S() * b->Thickness(), 1e-6 * b->Thickness());
    }

    // The parts sit at the filling's centre, named as listed.
    ASSERT_EQ(made.Fasteners.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(made.Fasteners[k]->Name(), Params.Parts[k]);
        EXPECT_TRUE(Near(made.Fasteners[k]->ObjectToGlobal({0, 0, 0}), g.Gabs.Center()));
    }
    // The design's profiles kept their length: the builder set it on copies.
    EXPECT_EQ(Params.Profile_High_Vert()->Length(), 0);
}

TEST_F(FurnDoorComboTest, CushioningFollowsTheDoorsOfAPlane)
{
    auto amort = std::make_unique<TParamFurnProfileAmortized>();
    amort->SetB(10);
    amort->SetS(2);
    Params.SetAmortProfile(amort.get());
    Params.AmortProfileSetup = true;
    Params.AmortProfileSetupSide = true;
    Params.DustProfileSetup = true;
    auto dust = std::make_unique<TParamFurnProfileDust>();
    dust->SetB(6);
    dust->SetS(3);
    Params.SetDustProfile(dust.get());
    Start(10, 3);
    Builder.GabaritsDoors()[0]->OutsideDoor = true;
    Builder.GabaritsDoors()[2]->OutsideDoor = true;
    ASSERT_TRUE(Builder.Make());
    // Door 0 left only, door 1 both, door 2 right only; dust only on the
    // outer plane's doors.
    const size_t amorts[3] = {1, 2, 1}, dusts[3] = {2, 0, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Named(Door(i), Params.Name_Profile_Amort).size(), amorts[i]);
        EXPECT_EQ(Named(Door(i), Params.Name_Profile_Dust).size(), dusts[i]);
    }
}

TEST_F(FurnDoorComboTest, ReportsAndStopsWhenCancelled)
{
    Start(10, 2);
    ASSERT_TRUE(Builder.Make());
    EXPECT_EQ(Reports, (std::vector<QString>{QStringLiteral("Создание боковых панелей"),
                                             QStringLiteral("Дверь создана")}));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Builder.GabaritsDoors()[i]->DoorBlock, nullptr);

    // A cancel at the first report makes nothing; by the last the doors are done.
    for (int at : {0, 1}) {
        SCOPED_TRACE(at);
        TOneDoor one(Params, 10);
        int n = 0;
        one.B.OnProgress = [&](double, bool &Cancel, const QString &) { Cancel = n++ == at; };
        EXPECT_EQ(one.B.Make(), at == 1);
        EXPECT_EQ(one.Box().DoorBlock == nullptr, at == 0);
    }
}

TEST_F(FurnDoorComboTest, RegisteredAsTheFrameDoorsBuilder)
{
    std::unique_ptr<TFurnDrCustom> b = TDoorsMaker::CreateBuilder(&Params);
    EXPECT_NE(dynamic_cast<TFurnDoorCombo *>(b.get()), nullptr);
    // The mitre planes keep the body between 45-degree cuts at both ends.
    TDesigner3D ds;
    TExtrusionBody *body = ds.Model()->Add(TObject3D::Create<TExtrusionBody>(&ds));
    body->Contour().AddRectangle(0, -10, 20, 0);
    body->SetThickness(100);
    TFurnDoorCombo::AddMiterPlanes(body);
    body->Build();
    // 20 × 10 × 100 less two prisms of 20 × 20 / 2 × 10.
    EXPECT_NEAR(TBuiltFurn::Volume(body), 20000 - 2 * 2000, 1e-6);
}
