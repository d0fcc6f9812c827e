// Door profiles: each section checked by points inside and outside it and by
// the volume of the closed body extruded over the prepared length; an end
// profile built from a fragment rewrites its dimensions from the drawing.
#include "doors/ParamFurnProfiles.h"

#include "FragmentFiles.h"

#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Designer3D.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

using namespace meshcheck;

// The one length for every profile here. It goes to Prepare, must come back as the body's
// thickness, and turns a section area into the expected volume, so 580 of area means a volume of
// 290000.
constexpr double Length = 500;

struct FurnProfiles : ::testing::Test
{
    TDesigner3D DS;

    // The body of the profile over Length; its section must be closed.
    T3DPtr<TExtrusionBody> Make(TParamFurnProfile &Profile, const char *What)
    {
        // Prepare goes first: it hands the profile the length that the body made on the next line
        // must have as its thickness.
        Profile.Prepare(Length);
        auto body = Profile.MakeExtrusion(&DS);
        EXPECT_DOUBLE_EQ(body->Thickness(), Length) << What;
        // A profile with no usable section gives a body with an empty contour. That is a valid
        // result for the callers that count the contour themselves, so only a real section has its
        // mesh tested for being closed.
        if (body->Contour().Count() > 0) {
            EXPECT_EQ(MeshWatertight({body.get()}), "") << What;
        }
        return body;
    }
};

struct Probe
{
    double x, y;
    // The expected answer of IsPointInside, so a probe with false marks a slot or the space
    // outside the section.
    bool Inside;
};

// The volume catches a wrong total area, while the probes catch a slot of the right size in the
// wrong place. Tolerance is given in units of section area and is scaled by Length together with
// Area.
void ExpectSection(const TExtrusionBody &Body, double Area, std::initializer_list<Probe> Probes, const char *What,
                   double Tolerance = 1e-6)
{
    EXPECT_NEAR(MeshVolume({&Body}), Area * Length, Tolerance * Length) << What;
    for (const Probe &p : Probes)
        EXPECT_EQ(Body.Contour().IsPointInside(p.x, p.y), p.Inside) << What << " at " << p.x << ", " << p.y;
}

TEST_F(FurnProfiles, EndProfileSectionWithItsSlot)
{
    TParamFurnProfileEnd slotted;
    slotted.SetX1(20);
    slotted.SetY1(30);
    slotted.SetX2(5);
    slotted.SetY2(10);
    // The slot opens on the right edge, X2 = 5 deep and T = 4 high, starting Y2 = 10 below the
    // top: x from 15 to 20, y from -14 to -10. The probes below sit 0.1 off its edges on both
    // sides.
    slotted.SetT(4);
    auto body = Make(slotted, "slotted");
    T2DPoint mn, mx;
    body->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn, (T2DPoint{0, -30}));
    EXPECT_EQ(mx, (T2DPoint{20, 0}));
    ExpectSection(*body, 20 * 30 - 5 * 4,
                  {{17, -12, false}, {19.9, -10.1, false}, {14.9, -12, true}, {17, -9.9, true}, {17, -14.1, true},
                   {10, -29, true}},
                  "slotted");

    TParamFurnProfileEnd plain;   // T 0: no slot
    plain.SetX1(20);
    plain.SetY1(30);
    plain.SetX2(5);
    plain.SetY2(10);
    // The point (17, -12), which fell in the slot above, is now solid although X2 and Y2 are still
    // set: T alone being zero removes the slot.
    ExpectSection(*Make(plain, "plain"), 20 * 30, {{17, -12, true}}, "plain");
    EXPECT_EQ(plain.MakeFurn(&DS), nullptr);
}

TEST_F(FurnProfiles, EndProfileFromFragmentFollowsTheDrawing)
{
    QTemporaryDir dir;
    T2DElemList l;
    // The rectangle is 30 by 20 and lies away from the origin, so the test also shows that the
    // section is moved to have its top left corner at (0, 0).
    l.AddRectangle(10, 5, 40, 25);
    const QString name = dir.filePath("end.frw");
    WriteFragmentFile(name, l);
    TParamFurnProfileEnd p;
    ASSERT_TRUE(p.LoadFragmentFromFile(name));
    p.SetT(4);
    // This value and T are deliberately at odds with the drawing. Both are replaced by the time
    // the profile is saved: X1 becomes 30 and T becomes 0.
    p.SetX1(1);
    auto body = Make(p, "fragment");
    T2DPoint mn, mx;
    body->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn, (T2DPoint{0, -20}));
    EXPECT_EQ(mx, (T2DPoint{30, 0}));
    ExpectSection(*body, 30 * 20, {}, "fragment");
    TXBSDoc doc;
    p.SaveTo(&doc);
    // X1 and Y1 take the drawing's size, while X2 and Y2 take its far corner (40, 25) in the
    // drawing's own coordinates.
    const struct
    {
        const char *Key;
        double Value;
    } stored[] = {{"X1", 30}, {"Y1", 20}, {"X2", 40}, {"Y2", 25}, {"T", 0}};
    for (const auto &s : stored)
        EXPECT_DOUBLE_EQ(doc.ReadFloat(s.Key), s.Value) << s.Key;

    TParamFurnProfileEnd broken;
    broken.SetX1(20);
    broken.SetY1(30);
    // The fragment is selected but none was loaded. The section stays empty instead of falling
    // back to the 20 by 30 rectangle, and the dimensions are left as they were.
    broken.SetFragmentSelected(true);
    EXPECT_EQ(Make(broken, "no fragment")->Contour().Count(), 0);
    EXPECT_DOUBLE_EQ(broken.X1(), 20);
}

TEST_F(FurnProfiles, SeparatorHasASlotOnEachSide)
{
    struct Case
    {
        const char *What;
        double X1, X2, Y1, T, Area;
        std::initializer_list<Probe> Probes;
    };
    // With X2 = 5 and T = 4 each slot takes 20 from the 600 of the section. The probe at (8, 3) is
    // solid because it lies above the slot, which reaches only 2 from the middle line.
    const Case cases[] = {
        {"two slots", 20, 5, 30, 4, 600 - 2 * 20, {{8, 0, false}, {-8, 0, false}, {0, 0, true}, {8, 3, true}}},
        {"no slot depth", 20, 0, 30, 4, 600, {{8, 0, true}}},
        {"no slot height", 20, 5, 30, 0, 600, {{8, 0, true}}},
        {"no width", 0, 5, 30, 4, 0, {}},
        {"no height", 20, 5, 0, 4, 0, {}},
    };
    for (const Case &c : cases) {
        TParamFurnProfileSeparator s;
        s.SetX1(c.X1);
        s.SetX2(c.X2);
        s.SetY1(c.Y1);
        s.SetT(c.T);
        // The expected areas take no account of this offset: it must not change the section.
        s.SetCompactorOffset(9);
        auto body = Make(s, c.What);
        if (c.Area == 0) {
            EXPECT_EQ(body->Contour().Count(), 0) << c.What;
        } else
            ExpectSection(*body, c.Area, c.Probes, c.What);
    }
}

// A web between two flanges whose outer faces are arcs through y = ±3.
TEST_F(FurnProfiles, ConnectorAndStrips)
{
    TParamFurnProfileConnector c;
    c.SetX1(10);
    c.SetX2(40);
    auto body = Make(c, "connector");
    EXPECT_DOUBLE_EQ(body->MaterialWidth(), 10);
    // The circle through (±5, ±2) and (0, ±3): radius 13, a segment of
    // sagitta 1 beyond each face of the 40 x 4 web (missing them would fall
    // short by two segments).
    const double r = 13, angle = 2 * std::asin(5 / r);
    // About 6.72 here, which makes the whole section about 173.4. The tolerance of 0.15 of a
    // segment, about 1, lets the chords cut a little off the arcs but not a whole segment go
    // missing.
    const double segment = r * r / 2 * (angle - std::sin(angle));
    ExpectSection(*body, 40 * 4 + 2 * segment, {{0, 2.9, true}, {0, -2.9, true}, {4.9, 2.5, false}, {19, 1.9, true}},
                  "connector", 0.15 * segment);   // the arcs are drawn as chords

    TParamFurnProfileAmortized amortized;
    TParamFurnProfileDust dust;
    TParamFurnProfileMask mask;
    // The three kinds share one section, B wide and centred on x = 0, rising from y = 0 to S. The
    // casts give the list a single element type.
    for (TParamFurnProfileStrip *s : {static_cast<TParamFurnProfileStrip *>(&amortized),
                                      static_cast<TParamFurnProfileStrip *>(&dust),
                                      static_cast<TParamFurnProfileStrip *>(&mask)}) {
        s->SetB(30);
        s->SetS(2);
        auto strip = Make(*s, "strip");
        T2DPoint mn, mx;
        strip->Contour().Gabarits(mn, mx);
        EXPECT_EQ(mn, (T2DPoint{-15, 0}));
        EXPECT_EQ(mx, (T2DPoint{15, 2}));
        ExpectSection(*strip, 60, {}, "strip");
    }
}

} // namespace
