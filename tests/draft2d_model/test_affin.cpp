// The placing transform of every element kind: the identity map gives back
// each element as it was (box and snap points within the tolerance), nested
// elements included.
#include "DraftFixtures.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// The colour value has red in its low byte, so blue is 0xFF0000.
const TPColor Blue{0xFF0000, false};

class TSnapHooks : public IDraftHooks
{
public:
    // Points are kept in the order the element reports them, and ExpectSame compares them position
    // by position.
    void AddSnapPoint(int Kind, const Pnt &P) override { Snaps.push_back({Kind, P}); }
    std::vector<std::pair<int, Pnt>> Snaps;
};

// What an element shows of its geometry: kind, box, snap points, nested count.
struct TShape
{
    int Kind = 0;
    Pnt Lo, Hi;
    std::vector<std::pair<int, Pnt>> Snaps;
    // Stays -1 for an element without a nested buffer, which keeps it apart from a composite that
    // is empty (0).
    int Nested = -1;
};

// DaiPnt returns nothing and reports through the current hooks, so recording hooks are installed
// for the length of this call and their points copied out at the end.
TShape ShapeOf(TElement &E)
{
    TSnapHooks hooks;
    TDraftHooksScope scope(&hooks);
    TShape s;
    s.Kind = E.nom;
    E.Gabarit(s.Lo, s.Hi);
    E.DaiPnt(1);
    s.Snaps = hooks.Snaps;
    if (TOblBufer *n = E.NestedBufer())
        s.Nested = n->Count();
    return s;
}

// Kinds, nested counts and snap kinds must match exactly; coordinates may differ by the drafting
// tolerance.
void ExpectSame(const TShape &A, const TShape &B)
{
    const double tol = DraftState().DraftTolerance;
    EXPECT_EQ(A.Kind, B.Kind);
    EXPECT_EQ(A.Nested, B.Nested);
    EXPECT_NEAR(A.Lo.xp, B.Lo.xp, tol);
    EXPECT_NEAR(A.Lo.yp, B.Lo.yp, tol);
    EXPECT_NEAR(A.Hi.xp, B.Hi.xp, tol);
    EXPECT_NEAR(A.Hi.yp, B.Hi.yp, tol);
    // Has to be an ASSERT: it leaves the function before the loop could index past the end of the
    // shorter list. It ends only this helper, not the calling test.
    ASSERT_EQ(A.Snaps.size(), B.Snaps.size());
    for (size_t i = 0; i < A.Snaps.size(); ++i) {
        EXPECT_EQ(A.Snaps[i].first, B.Snaps[i].first) << "snap " << i;
        EXPECT_NEAR(A.Snaps[i].second.xp, B.Snaps[i].second.xp, tol) << "snap " << i;
        EXPECT_NEAR(A.Snaps[i].second.yp, B.Snaps[i].second.yp, tol) << "snap " << i;
    }
}

class AffinTest : public DraftModelTest
{
protected:
    // Drawing is off while elements are added; the base class's TearDown turns it on again.
    void SetUp() override { DraftState().DrawOff = true; }

    TOblBufer Layer{1};
    // Result buffer of the transforms. TearDown clears the thread's pointer to it before the
    // fixture, and this member with it, is destroyed.
    TOblBufer Out{TempLayerNumber};
};

// Returns void because ASSERT_TRUE leaves by a plain return. Angle is in radians, and a negative
// ScaleX makes the text mirrored.
void AddTextAt(TOblBufer &B, const QString &T, double Angle, double ScaleX, const Pnt &At)
{
    ASSERT_TRUE(AddText(B, Blue, {}, false, Angle, 5, ScaleX, 0, 0, At, T));
}

} // namespace

TEST_F(AffinTest, IdentityLeavesEveryKindAsItWas)
{
    struct Case {
        const char *What;
        std::function<void(TOblBufer &)> Make;
    };
    // Each Make adds exactly one element to the layer. Composites get their parts through their
    // own Structur, so the nested parts do not count there.
    const Case cases[] = {
        {"line", [](TOblBufer &B) { AddLin(&B, Blue, 1, 2, 3, -1, LIN{{1, 2}, {7, -3}}); }},
        {"circle", [](TOblBufer &B) { AddOkr(&B, Blue, 1, -1, OKR{{-4, 5}, 2.5}); }},
        {"arc clockwise", [](TOblBufer &B) { AddDug(&B, Blue, 1, 0, 0, -1, DUGA{false, {1, 0}, {0, 1}, {0, 0}}); }},
        {"arc", [](TOblBufer &B) { AddDug(&B, Blue, 1, 0, 0, -1, DUGA{true, {3, 2}, {1, 4}, {1, 2}}); }},
        {"point", [](TOblBufer &B) { B.Add(std::make_unique<TPnt>(Blue, Pnt{3, 3})); }},
        {"text", [](TOblBufer &B) { AddTextAt(B, "Вид А", 0, 1, {10, 20}); }},
        {"sloped text", [](TOblBufer &B) { AddTextAt(B, "Вид А", Pi / 6, 0.8, {10, 20}); }},
        {"mirrored text", [](TOblBufer &B) { AddTextAt(B, "Вид А", 0, -1, {10, 20}); }},
        {"mirrored sloped text", [](TOblBufer &B) { AddTextAt(B, "Ab", 5 * Pi / 4, -0.7, {-3, 8}); }},
        {"text group",
         [](TOblBufer &B) {
             TTextrb *g = AddTextrb(B);
             AddTextAt(g->Structur, "1", 0, 1, {0, 0});
             AddTextAt(g->Structur, "2", Pi / 2, -1, {0, -10});
         }},
        {"text block",
         [](TOblBufer &B) {
             TBlokTxt *t = AddBlokTxt(B, {0, 0}, {20, 0}, 7);
             AddTextAt(t->Structur, "строка", 0, -1, {0, 0});
         }},
        {"block",
         [](TOblBufer &B) {
             TBlock *b = AddBlock(B, QStringLiteral("Б"), false);
             AddLin(&b->Structur, Blue, 1, 0, 0, -1, LIN{{0, 0}, {5, 5}});
             AddDug(&b->Structur, Blue, 1, 0, 0, -1, DUGA{true, {5, 5}, {3, 7}, {3, 5}});
             AddTextAt(b->Structur, "x", Pi, -1, {2, 2});
         }},
        {"spline",
         [](TOblBufer &B) {
             const std::vector<double> x{0, 1, 2}, y{0, 2, 0};
             TSplain *s = AddSplain(&B, Blue, 1, 0, 3, x, y);
             AddLin(&s->Structur, Blue, 1, 0, 0, -1, LIN{{0, 0}, {1, 2}});
             AddLin(&s->Structur, Blue, 1, 0, 0, -1, LIN{{1, 2}, {2, 0}});
         }},
        {"picture",
         [](TOblBufer &B) {
             QImage img(8, 4, QImage::Format_RGB32);
             img.fill(Qt::green);
             AddRastr(B, {4, 4}, img, 1, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Layer.AllClear();
        Out.AllClear();
        DraftState().OutBufer = nullptr;
        c.Make(Layer);
        ASSERT_EQ(Layer.Count(), 1);
        // Set only after Make, since adding a composite can leave the result buffer pointing at
        // the composite's own nested list.
        DraftState().OutBufer = &Out;
        TElement &e = *Layer.Items(0);
        // The identity in two spellings: about the origin, and about a point
        // that lands on itself.
        e.Affin(false, 0, 0, 0, 1, Pnt{0, 0}, true);
        // Points are taken relative to the base point and then put down at the target, here the
        // same point: x = 1 becomes 1 - 7.5 + 7.5 = 1.
        e.Affin(false, 0, 7.5, -2, 1, Pnt{7.5, -2}, true);
        if (e.nom == ekPnt) {
            EXPECT_EQ(Out.Count(), 0);   // a point mark is never transformed
            continue;
        }
        // Two calls with gde false give two copies in Out, one for each spelling; both are checked
        // against the source.
        ASSERT_EQ(Out.Count(), 2);
        const TShape before = ShapeOf(e);
        ExpectSame(ShapeOf(*Out.Items(0)), before);
        ExpectSame(ShapeOf(*Out.Items(1)), before);
    }
}
