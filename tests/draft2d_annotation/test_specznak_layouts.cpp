/*
 * Checks that drawn signs survive being taken apart and drawn again. A sign goes from its builder
 * through ReadBackSign into TSignParts and from there through BuildSign into a second sign, which
 * ExpectSame compares element by element. The same table of cases then feeds signs with elements
 * cut off or replaced, and further tests mirror signs and build one on a worker thread. The
 * builders draw into the calling thread's DraftState, so style values and the target must be in
 * place before a builder runs.
 */
#include "SignFixture.h"

#include "draft2d/model/geom.h"

#include <functional>
#include <vector>

namespace {

// Each family built, read back and built again gives the same elements in
// the same order: the order is what the grips and the rebuild after a change
// of scale rely on.
struct TLayoutCase
{
    // Tells apart cases that share a Number, such as the two of sign 5, when a check fails.
    const char *Name;
    int Number;
    Pnt Anchor;
    // Repeats Anchor as the point it draws from; the two must agree, since Make gets Anchor
    // separately.
    std::function<void()> Build;
};

// The character given to BuildMarkedLeader and BuildRoughnessSign has the sign's number as its
// ASCII code: '#' is 35, '%' is 37, ')' is 41 and '.' is 46. Keep it in step with Number when
// adding a case. Sign 34 has a test of its own, because BuildViewLabel takes the layer directly.
std::vector<TLayoutCase> LayoutCases()
{
    const auto deg = [](double d) { return d * M_PI / 180; };
    return {
        {"1", 1, {-30, -30}, [] { BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A1", "Б2", "", "", 1, 0); }},
        {"5", 5, {-30, -20}, [] { BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 4, 0); }},
        {"5 turned", 5, {-60, -20}, [] { BuildLeaderShelfSign(5, {-60, -20}, {0, 0}, {-5, 0}, "A", "", "CC", "D", 1, 0); }},
        {"12", 12, {-30, 20}, [] { BuildLeaderShelfSign(12, {-30, 20}, {0, 0}, {0, 5}, "A", "B", "", "", 1, 0); }},
        {"19", 19, {-20, -20}, [] { BuildLeaderTextList(true, {-20, -20}, {0, 0}, {"1", "", "33"}); }},
        {"20", 20, {-20, -10}, [] {
             const Pnt p[] = {{-20, -10}, {-10, 0}, {0, 0}};
             BuildFramedLeader(true, 20, p, "12");
         }},
        {"22", 22, {5, 5}, [] {
             const Pnt p[] = {{5, 5}};
             BuildFramedLeader(true, 22, p, "1234567");
         }},
        {"23", 23, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {0, 0}};
             BuildNoteLeader(true, 23, p, {-1, 1}, {"&2&", "12", "", "4"});
         }},
        {"27", 27, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {0, 0}};
             BuildNoteLeader(true, 27, p, {1, -1}, {"1", "&3&5", "", ""});
         }},
        {"31", 31, {0, 0}, [] { BuildCircleCallout(true, {0, 0}, {10, 0}, "A", {50, 30}, {30, 30}); }},
        {"32", 32, {0, 0}, [] { BuildOutlineSign(true, 32, {0, 0}, {10, 30}, "A", {50, 40}, {30, 40}); }},
        {"33", 33, {0, 0}, [] { BuildOutlineSign(true, 33, {0, 0}, {20, 10}, "A", {-50, 30}, {-30, 30}); }},
        {"35", 35, {40, 30}, [] { BuildMarkedLeader('#', true, {40, 30}, "C", "B", "1", {0, 0}); }},
        {"35 one", 35, {-40, 30}, [] { BuildMarkedLeader('#', true, {-40, 30}, "C", "", "1", {0, 0}); }},
        {"37", 37, {40, -30}, [] { BuildMarkedLeader('%', true, {40, -30}, "", "B", "2", {0, 0}); }},
        {"39", 39, {0, 0}, [&] { BuildViewArrow(true, {0, 0}, "a", deg(130)); }},
        {"40", 40, {0, 0}, [] {
             const Pnt p[] = {{0, 0}, {30, 0}, {30, 30}};
             BuildSectionLine(true, p, Pnt{40, 15}, "В");
         }},
        {"40 bare", 40, {0, 0}, [] {
             const Pnt p[] = {{0, 0}, {30, 10}};
             BuildSectionLine(true, p, Pnt{0, 20}, "");
         }},
        {"41", 41, {0, 0}, [] { BuildRoughnessSign(')', true, {0, 0}, "3", "2", "1", {0, 10}, 0); }},
        {"42", 42, {0, 0}, [] { BuildRoughnessSign('*', true, {0, 0}, "3", "2", "1", {-10, 0}, M_PI / 2); }},
        {"43", 43, {0, 0}, [] { BuildRoughnessSign('+', true, {0, 0}, "", "", "Ra", {3, -10}, 0.3); }},
        {"44", 44, {0, 0}, [] { BuildRoughnessSign(',', true, {0, 0}, "", "", "1", {0, 10}, 0); }},
        {"45", 45, {0, 0}, [] { BuildRoughnessSign('-', true, {0, 0}, "", "", "1", {0, 10}, 0); }},
        {"46", 46, {0, 0}, [] { BuildRoughnessSign('.', true, {0, 0}, "", "", "", {0, 10}, 0); }},
        {"47", 47, {-20, -20}, [] {
             // The builder draws one leader only. The second is added by hand as a line after the
             // texts, ending at the same bend, and must come back in that place.
             BuildLeaderShelfSign(47, {-20, -20}, {0, 0}, {5, 0}, "A", "B", "", "", 1, 0);
             TDraftState &st = DraftState();
             AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{{-30, -5}, {0, 0}});
         }},
        {"48", 48, {1, 2}, [] { BuildPointMark(48, {1, 2}); }},
        {"49", 49, {1, 2}, [] { BuildPointMark(49, {1, 2}); }},
        {"50", 50, {0, 0}, [&] { BuildTriangleLine(50, {0, 0}, deg(30)); }},
        {"51", 51, {0, 0}, [&] { BuildTriangleLine(51, {0, 0}, deg(200)); }},
        {"52", 52, {0, 0}, [] { BuildCircledText(true, {0, 0}, "12"); }},
    };
}

class SignLayoutTest : public SignTest
{
protected:
    static void ExpectSame(const TSpecznak &A, const TSpecznak &B, const char *Name)
    {
        // Kinds must match first: the switch below looks at the kind of A's element only and casts
        // B's to the same type without a check. A failed ASSERT leaves just this function, so the
        // calling loop goes on with its next case.
        ASSERT_EQ(Kinds(A), Kinds(B)) << Name;
        for (int i = 0; i < Count(A); ++i) {
            const TElement &a = El(A, i), &b = El(B, i);
            EXPECT_EQ(a.tipl, b.tipl) << Name << " " << i;
            EXPECT_EQ(a.tipns, b.tipns) << Name << " " << i;
            EXPECT_EQ(a.tipks, b.tipks) << Name << " " << i;
            switch (a.nom) {
            case ekLin: {
                const LIN &p = Line(A, i), &q = Line(B, i);
                EXPECT_TRUE(SignPntNear(q.pl1, p.pl1.xp, p.pl1.yp)) << Name << " " << i;
                EXPECT_TRUE(SignPntNear(q.pl2, p.pl2.xp, p.pl2.yp)) << Name << " " << i;
                break;
            }
            case ekOkr:
                EXPECT_TRUE(SignPntNear(Circle(B, i).pl1, Circle(A, i).pl1.xp, Circle(A, i).pl1.yp)) << Name;
                EXPECT_NEAR(Circle(B, i).RO, Circle(A, i).RO, 1e-6) << Name;
                break;
            case ekText: {
                const StrTxtNew &p = Text(A, i), &q = Text(B, i);
                EXPECT_EQ(q.txt, p.txt) << Name << " " << i;
                EXPECT_TRUE(SignPntNear(q.tp, p.tp.xp, p.tp.yp)) << Name << " " << i;
                EXPECT_NEAR(q.nakstr, p.nakstr, 1e-9) << Name << " " << i;
                EXPECT_NEAR(q.hsim, p.hsim, 1e-9) << Name << " " << i;
                EXPECT_NEAR(q.sug, p.sug, 1e-9) << Name << " " << i;
                break;
            }
            case ekDug: {
                // Two different arcs can share both end points, so ORN is compared as well.
                const DUGA &p = static_cast<const TDug &>(a).Tdu, &q = static_cast<const TDug &>(b).Tdu;
                EXPECT_TRUE(SignPntNear(q.pl1, p.pl1.xp, p.pl1.yp)) << Name;
                EXPECT_TRUE(SignPntNear(q.pl2, p.pl2.xp, p.pl2.yp)) << Name;
                EXPECT_EQ(q.ORN, p.ORN) << Name;
                break;
            }
            }
        }
    }
};

TEST_F(SignLayoutTest, BuiltSignsReadBackAndBuildAgainElementForElement)
{
    for (const TLayoutCase &c : LayoutCases()) {
        // This reference is still used after the second Make, so adding a sign to the layer must
        // leave the earlier ones where they are.
        TSpecznak &a = Make(c.Number, c.Anchor, c.Build);
        ASSERT_GT(Count(a), 0) << c.Name;
        TSignParts parts;
        ASSERT_TRUE(ReadBackSign(a, parts)) << c.Name;
        // Built again in another style: the parts carry the sign's own.
        s.ParRazmer80.htxtrn = 7;
        TSpecznak &b = Make(c.Number, c.Anchor, [&] { EXPECT_TRUE(BuildSign(parts)) << c.Name; });
        // Put back before the next case, which would otherwise be drawn with a text height of 7
        // from the start.
        s.ParRazmer80.htxtrn = 3.5;
        ExpectSame(a, b, c.Name);
    }
}

TEST_F(SignLayoutTest, ViewLabelReadsBack)
{
    BuildViewLabel(Layer(), Pnt{0, 0}, "1:2", true, "Б-Б", 2);
    // The label is built straight into the layer, so the new sign is taken as the layer's last
    // item.
    auto &a = static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    TSignParts parts;
    ASSERT_TRUE(ReadBackSign(a, parts));
    EXPECT_EQ(parts.Texts[0], "1:2");
    EXPECT_EQ(parts.Texts[1], "Б-Б");
    TSpecznak &b = Make(34, Pnt{0, 0}, [&] { EXPECT_TRUE(BuildSign(parts)); });
    ExpectSame(a, b, "34");
}

TEST_F(SignLayoutTest, DamagedSignsReadWhatIsThere)
{
    for (const TLayoutCase &c : LayoutCases()) {
        TSpecznak &whole = Make(c.Number, c.Anchor, c.Build);
        // A sign of six elements is tried with 0 to 5 of them left. The cut is made on a copy, as
        // the whole sign is needed for the next length. Most calls in the loop have no expected
        // result: the test is that they cope with elements that are gone.
        for (int keep = 0; keep < Count(whole); ++keep) {
            std::unique_ptr<TElement> copy;
            whole.Copy(copy);
            auto &cut = static_cast<TSpecznak &>(*copy);
            while (cut.Structur.Count() > keep)
                cut.Structur.Extract(cut.Structur.Count() - 1);
            TSignParts parts;
            // The result is ignored on purpose: the parts go on to BuildSign even after a failed
            // read, so they must stay usable in that case too.
            ReadBackSign(cut, parts);
            std::array<QString, 4> texts;
            ReadBackShelfTexts(cut, texts);
            ReadBackTextList(cut);
            NoteSignTextHeight(cut);
            QString t1, t2, t3;
            ReadBackRoughnessTexts(cut, c.Anchor, t1, t2, t3);
            // What was read builds without a fault.
            TSpecznak &again = Make(c.Number, c.Anchor, [&] { BuildSign(parts); });
            (void)again;
        }
        // Foreign parts: every element a circle.
        TSpecznak &foreign = Make(c.Number, c.Anchor, [&] {
            for (int i = 0; i < Count(whole); ++i)
                AddOkr(s.OutBufer, s.LineTypeColors[2], 2, -1, OKR{Pnt{double(i), 0}, 1});
        });
        TSignParts parts;
        ReadBackSign(foreign, parts);
        std::array<QString, 4> texts;
        EXPECT_FALSE(ReadBackShelfTexts(foreign, texts)) << c.Name;
    }
}

} // namespace

#include "draft2d/annotation/SignPanelHooks.h"
#include "draft2d/commands/DraftCommandHooks.h"

namespace {

// Mirrored signs are built again by the geometry commands' hooks, so that
// their texts read normally.
class MirroredSignTest : public SignTest
{
protected:
    // A member, so that it exists before the test body starts and lasts until the fixture is
    // destroyed.
    TDraftHooksScope Hooks{&DraftCommandHooks()};
    // The copy of S mirrored about the upright axis x = 0, appended to the layer.
    TSpecznak &Mirrored(TSpecznak &S)
    {
        // The count proves that a copy was appended and the original kept; only then is the last
        // item the mirrored sign.
        const int before = Layer().Count();
        S.Summet(true, LIN{{0, -1}, {0, 1}}, true);
        EXPECT_EQ(Layer().Count(), before + 1);
        return static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    }
};

TEST_F(MirroredSignTest, LeaderSignKeepsItsTextsReadable)
{
    TSpecznak &a = Make(5, Pnt{-30, -20}, [] {
        BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "up", "down", "on", "under", 1, 0);
    });
    TSpecznak &m = Mirrored(a);
    EXPECT_TRUE(SignPntNear(m.Tp, 30, -20));
    ASSERT_EQ(Kinds(m), "lltttt");
    EXPECT_EQ(El(m, 0).tipns, 1);
    EXPECT_TRUE(SignPntNear(Line(m, 0).pl1, 30, -20));
    // The shelf now runs to the left, its texts ending at the bend.
    EXPECT_LT(Line(m, 1).pl2.xp, 0);
    // Angles less than a quarter turn from zero read from left to right. The angle named a hides
    // the sign of the same name inside this loop.
    for (int i = 2; i < 6; ++i) {
        const double a = Text(m, i).nakstr;
        EXPECT_TRUE(a < M_PI / 2 || a > 3 * M_PI / 2) << i;
    }
    std::array<QString, 4> texts;
    EXPECT_TRUE(ReadBackShelfTexts(m, texts));
    EXPECT_EQ(texts, (std::array<QString, 4>{"up", "down", "on", "under"}));
    // The leader's colour stays.
    EXPECT_EQ(El(m, 1).ColorEl, El(a, 1).ColorEl);

    // Texts come back in the sign's own style, and the editor's stays.
    s.ParRazmer80.htxtrn = 5;
    TSpecznak &big = Make(1, Pnt{-30, -20}, [] {
        BuildLeaderShelfSign(1, {-30, -20}, {0, 0}, {5, 0}, "up", "", "", "", 1, 0);
    });
    // The sign was drawn at height 5 and the editor's style is changed before mirroring, so the 5
    // found afterwards can only come from the sign itself.
    s.ParRazmer80.htxtrn = 2.5;
    TSpecznak &mb = Mirrored(big);
    ASSERT_EQ(Kinds(mb), "llt");
    EXPECT_NEAR(Text(mb, 2).hsim, 5, 1e-12);
    EXPECT_NEAR(Text(mb, 2).tp.yp, 2, 1e-9);
    EXPECT_NEAR(s.ParRazmer80.htxtrn, 2.5, 1e-12);
}

TEST_F(MirroredSignTest, MultiLeaderShelfKeepsItsLeaders)
{
    TSpecznak &a = Make(47, Pnt{-20, -20}, [] {
        BuildLeaderShelfSign(47, {-20, -20}, {0, 0}, {5, 0}, "A", "B", "", "", 1, 0);
        TDraftState &st = DraftState();
        AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{{-30, -5}, {0, 0}});
    });
    // The rebuild has to keep the extra leader as well as the shelf: the line added last stays
    // last, and its start (-30, -5) moves to (30, -5) with its end mark value unchanged.
    TSpecznak &m = Mirrored(a);
    ASSERT_EQ(Kinds(m), "llttl");
    EXPECT_TRUE(SignPntNear(Line(m, 0).pl1, 20, -20));
    EXPECT_TRUE(SignPntNear(Line(m, 4).pl1, 30, -5));
    EXPECT_EQ(El(m, 4).tipns, 1);
    std::array<QString, 4> texts;
    EXPECT_TRUE(ReadBackShelfTexts(m, texts));
    EXPECT_EQ(texts[0], "A");
    EXPECT_EQ(texts[1], "B");
}

TEST_F(MirroredSignTest, FramedTextBoxFollowsTheMirroredLeader)
{
    TSpecznak &a = Make(21, Pnt{-20, -10}, [] {
        const Pnt p[] = {{-20, -10}, {-5, 0}};
        BuildFramedLeader(true, 21, p, "12");
    });
    TSpecznak &m = Mirrored(a);
    ASSERT_EQ(Kinds(m), "ltllll");
    // The last segment now points left: the box lies to the left of its end.
    const LIN &bottom = Line(m, 2);
    const double width = bottom.pl2.xp - bottom.pl1.xp;
    // The leader's end (-5, 0) goes to (5, 0), so a box to its left has its lower left corner at 5
    // - width. The bottom line still runs from left to right, which shows the box was built anew
    // rather than flipped.
    EXPECT_TRUE(SignPntNear(bottom.pl1, 5 - width, 0));
    EXPECT_NEAR(Text(m, 1).nakstr, 0, 1e-12);
}

TEST_F(MirroredSignTest, FastenerNoteFrameIsSignTwentyFive)
{
    TSpecznak &s = Make(25, Pnt{0, 0}, [] {
        SignPanelHooks().BuildNoteSign(25, Pnt{10, 10}, Pnt{10, 10}, 5, "&2&", "3", "Ш$(8)$", "&3&2.5");
    });
    // A left border, then a text and a border for each of four cells, then the lower and upper
    // border; no leader line comes first. The text height of 5 is passed in and overrides the
    // editor's 3.5 for this sign alone.
    ASSERT_EQ(Kinds(s), "ltltltltlll");
    EXPECT_NEAR(Text(s, 1).hsim, 0.7 * 5, 1e-12);
    EXPECT_NEAR(Text(s, 3).hsim, 5, 1e-12);
    EXPECT_EQ(Text(s, 5).txt, "Ш$(8)$");
    EXPECT_TRUE(SignPntNear(Line(s, 0).pl1, 10, 10));
    // The editor's text height is back.
    EXPECT_NEAR(DraftState().ParRazmer80.htxtrn, 3.5, 1e-12);
    // A thread that registers the geometry commands gets the note frames.
    ILegacyPanelHooks *old = SetPanelHooks(nullptr);
    RegisterDraftCommands();
    EXPECT_EQ(&PanelHooks(), &SignPanelHooks());
    SetPanelHooks(old);
}

} // namespace

#include <thread>

namespace {

// The builders read only the calling thread's drafting state: a worker
// thread with the same scale and style builds the same sign.
TEST_F(SignLayoutTest, WorkerThreadBuildsTheSameSign)
{
    TSpecznak &here = Make(5, Pnt{-30, -20}, [] {
        BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 1, 0);
    });
    std::unique_ptr<TOblBufer> there;
    std::thread worker([&] {
        // This is the worker's own state, not the fixture's, so the scale and the style are filled
        // in here by hand to match the other thread.
        TDraftState &st = DraftState();
        st.DrawOff = true;
        st.mstb = 1;
        st.ParRazmer80.htxtrn = 3.5;
        st.ParRazmer80.FontName.clear();
        st.ParRazmer80.Italic = false;
        there = std::make_unique<TOblBufer>(1000);
        // The builder is given no target, so the sign must be added to the buffer before it is
        // called.
        AddSpecznak(*there, 5, Pnt{-30, -20});
        BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 1, 0);
        // Cleared before the thread ends, so that its state keeps no pointer into a buffer owned
        // by the test. That buffer is read only after the join.
        st.OutBufer = nullptr;
    });
    worker.join();
    ASSERT_EQ(there->Count(), 1);
    auto &other = static_cast<TSpecznak &>(*there->Items(0));
    ASSERT_EQ(Kinds(other), Kinds(here));
    for (int i = 0; i < Count(here); ++i) {
        // The two extent points serve for lines and texts alike, so no switch by kind is needed.
        Pnt a1, a2, b1, b2;
        here.Structur.Items(i)->Gabarit(a1, a2);
        other.Structur.Items(i)->Gabarit(b1, b2);
        EXPECT_TRUE(SignPntNear(b1, a1.xp, a1.yp)) << i;
        EXPECT_TRUE(SignPntNear(b2, a2.xp, a2.yp)) << i;
    }
}

} // namespace
