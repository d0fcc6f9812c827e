// Special signs rebuilt for a new sheet scale: leaders and shelves keep their
// paper length, the geometry a sign marks keeps its place, texts keep their
// paper height and the sign its own style; signs read back from damaged
// layouts rebuild from what is there; a transformed sign is rebuilt at the
// current scale.
#include "SignFixture.h"

#include "draft2d/annotation/Regenerate.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/geom.h"

#include <functional>
#include <vector>

namespace {

struct TRegenCase
{
    const char *Name;
    int Number;
    Pnt Anchor;   // the sign's first point: the rebuilt sign grows about it
    std::function<void()> Build;
};

// Signs whose whole drawing lies at paper sizes or along leaders and shelves
// from their first point: at 1:2 they are their 1:1 drawing doubled about it.
std::vector<TRegenCase> RegenGrowingCases()
{
    return {
        {"1", 1, {-30, -30}, [] { BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A1", "Б2", "", "", 1, 0); }},
        {"5 leader texts", 5, {-30, -20}, [] { BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 4, 0); }},
        {"5 turned", 5, {-60, -20}, [] { BuildLeaderShelfSign(5, {-60, -20}, {0, 0}, {-5, 0}, "A", "", "CC", "D", 1, 0); }},
        {"12 upright", 12, {-30, 20}, [] { BuildLeaderShelfSign(12, {-30, 20}, {0, 0}, {0, 5}, "A", "B", "", "", 1, 0); }},
        {"3 no texts", 3, {-10, -10}, [] { BuildLeaderShelfSign(3, {-10, -10}, {0, 0}, {8, 0}, "", "", "", "", 1, 0); }},
        {"19", 19, {-20, -20}, [] { BuildLeaderTextList(true, {-20, -20}, {0, 0}, {"1", "", "33"}); }},
        {"20", 20, {-20, -10}, [] {
             const Pnt p[] = {{-20, -10}, {-10, 0}, {0, 0}};
             BuildFramedLeader(true, 20, p, "12");
         }},
        {"21", 21, {0, 0}, [] {
             const Pnt p[] = {{0, 0}, {-15, -10}};
             BuildFramedLeader(true, 21, p, "1234567");
         }},
        {"22", 22, {5, 5}, [] {
             const Pnt p[] = {{5, 5}};
             BuildFramedLeader(true, 22, p, "1234567");
         }},
        // The note frames keep their leader and its start end type (sign 23
        // has a leader too; 24 and 28 start with 13, 26 and 30 with none).
        {"23", 23, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {0, 0}};
             BuildNoteLeader(true, 23, p, {-1, 1}, {"&2&", "12", "", "4"});
         }},
        {"24", 24, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {-5, 0}, {0, 0}};
             BuildNoteLeader(true, 24, p, {1, 1}, {"1", "", "", ""});
         }},
        {"26", 26, {20, 20}, [] {
             const Pnt p[] = {{20, 20}, {0, 0}};
             BuildNoteLeader(true, 26, p, {-1, -1}, {"Ш1", "22", "", ""});
         }},
        {"27", 27, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {0, 0}};
             BuildNoteLeader(true, 27, p, {1, -1}, {"1", "&3&5", "", ""});
         }},
        {"28", 28, {-20, 20}, [] {
             const Pnt p[] = {{-20, 20}, {0, 0}};
             BuildNoteLeader(true, 28, p, {1, 1}, {"1", "2", "3", ""});
         }},
        {"30", 30, {20, -20}, [] {
             const Pnt p[] = {{20, -20}, {0, 0}};
             BuildNoteLeader(true, 30, p, {-1, 1}, {"AB", "", "", ""});
         }},
        {"35", 35, {40, 30}, [] { BuildMarkedLeader('#', true, {40, 30}, "C", "B", "1", {0, 0}); }},
        {"36", 36, {-40, 30}, [] { BuildMarkedLeader('$', true, {-40, 30}, "", "", "1", {0, 0}); }},
        {"37", 37, {40, -30}, [] { BuildMarkedLeader('%', true, {40, -30}, "", "B", "2", {0, 0}); }},
        {"38", 38, {-40, -30}, [] { BuildMarkedLeader('&', true, {-40, -30}, "C", "", "2", {0, 0}); }},
        {"39", 39, {0, 0}, [] { BuildViewArrow(true, {0, 0}, "a", 130 * M_PI / 180); }},
        {"41", 41, {0, 0}, [] { BuildRoughnessSign(')', true, {0, 0}, "3", "2", "1", {0, 10}, 0); }},
        {"42", 42, {0, 0}, [] { BuildRoughnessSign('*', true, {0, 0}, "3", "2", "1", {-10, 0}, M_PI / 2); }},
        {"43", 43, {0, 0}, [] { BuildRoughnessSign('+', true, {0, 0}, "", "", "Ra", {3, -10}, 0.3); }},
        {"46", 46, {0, 0}, [] { BuildRoughnessSign('.', true, {0, 0}, "", "", "", {0, 10}, 0); }},
        {"47 one leader", 47, {-20, -20}, [] { BuildLeaderShelfSign(47, {-20, -20}, {0, 0}, {5, 0}, "A", "B", "", "", 1, 0); }},
    };
}

class RegenerateSignTest : public SignTest
{
protected:
    // The sign's copy, for comparing.
    static std::unique_ptr<TElement> Before(const TSpecznak &S)
    {
        std::unique_ptr<TElement> c;
        S.Copy(c);
        return c;
    }
    static const TSpecznak &AsSign(const std::unique_ptr<TElement> &E) { return static_cast<const TSpecznak &>(*E); }
    // Every point of A taken K times as far from O equals the point of B.
    static void ExpectGrown(const TSpecznak &A, const TSpecznak &B, const Pnt &O, double K, const char *Name)
    {
        const auto grown = [&](const Pnt &P) { return Pnt{O.xp + (P.xp - O.xp) * K, O.yp + (P.yp - O.yp) * K}; };
        const auto near = [&](const Pnt &P, const Pnt &Q) { return SignPntNear(Q, grown(P).xp, grown(P).yp); };
        ASSERT_EQ(Kinds(A), Kinds(B)) << Name;
        for (int i = 0; i < Count(A); ++i) {
            const TElement &a = El(A, i), &b = El(B, i);
            EXPECT_EQ(b.tipl, a.tipl) << Name << " " << i;
            EXPECT_EQ(b.tipns, a.tipns) << Name << " " << i;
            EXPECT_EQ(b.tipks, a.tipks) << Name << " " << i;
            EXPECT_EQ(b.ColorEl, a.ColorEl) << Name << " " << i;
            switch (a.nom) {
            case ekLin:
                EXPECT_TRUE(near(Line(A, i).pl1, Line(B, i).pl1)) << Name << " " << i;
                EXPECT_TRUE(near(Line(A, i).pl2, Line(B, i).pl2)) << Name << " " << i;
                break;
            case ekOkr:
                EXPECT_TRUE(near(Circle(A, i).pl1, Circle(B, i).pl1)) << Name << " " << i;
                EXPECT_NEAR(Circle(B, i).RO, Circle(A, i).RO * K, 1e-6) << Name << " " << i;
                break;
            case ekText: {
                const StrTxtNew &p = Text(A, i), &q = Text(B, i);
                EXPECT_EQ(q.txt, p.txt) << Name << " " << i;
                EXPECT_TRUE(near(p.tp, q.tp)) << Name << " " << i;
                EXPECT_NEAR(q.nakstr, p.nakstr, 1e-9) << Name << " " << i;
                // Paper height and width factor stay; the model length grows.
                EXPECT_NEAR(q.hsim, p.hsim, 1e-9) << Name << " " << i;
                EXPECT_NEAR(q.sug, p.sug, 1e-9) << Name << " " << i;
                EXPECT_NEAR(q.dlina, p.dlina * K, 1e-6) << Name << " " << i;
                break;
            }
            default: ADD_FAILURE() << Name << " element " << i << " of kind " << int(a.nom);
            }
        }
    }
};

TEST_F(RegenerateSignTest, FromOneToOneToOneToTwoSignsKeepTheirPaperSize)
{
    for (const TRegenCase &c : RegenGrowingCases()) {
        s.mstb = 1;
        s.ParRazmer80.htxtrn = c.Number % 2 ? 3.5 : 5;
        TSpecznak &sign = Make(c.Number, c.Anchor, c.Build);
        const auto before = Before(sign);
        // The editor's style is another one: the sign keeps its own.
        s.ParRazmer80.htxtrn = 7;
        s.mstb = 0.5;
        ASSERT_TRUE(RegenerateSign(sign, 1.0)) << c.Name;
        ExpectGrown(AsSign(before), sign, c.Anchor, 2, c.Name);
        EXPECT_EQ(s.ParRazmer80.htxtrn, 7) << c.Name;
        EXPECT_EQ(s.OutBufer, nullptr) << c.Name;
        // And back: the sign is what it was.
        s.mstb = 1;
        ASSERT_TRUE(RegenerateSign(sign, 0.5)) << c.Name;
        ExpectGrown(AsSign(before), sign, c.Anchor, 1, c.Name);
    }
}

TEST_F(RegenerateSignTest, TheMarkedPlacesStayWhereTheyAre)
{
    // Sign 31: the circle stays, its leader doubles from the circle on.
    TSpecznak &callout = Make(31, {0, 0}, [] { BuildCircleCallout(true, {0, 0}, {10, 0}, "A", {50, 30}, {30, 30}); });
    // Sign 40: the cut path stays, the strokes and arrows keep their paper size.
    TSpecznak &section = Make(40, {0, 0}, [] {
        const Pnt p[] = {{0, 0}, {30, 0}, {30, 30}};
        BuildSectionLine(true, p, Pnt{40, 15}, "В");
    });
    // Sign 47: the further target stays, the common point moves along the
    // first leader.
    TSpecznak &multi = Make(47, {-20, -20}, [] {
        BuildLeaderShelfSign(47, {-20, -20}, {0, 0}, {5, 0}, "A", "B", "", "", 1, 0);
        TDraftState &st = DraftState();
        AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{{-30, -5}, {0, 0}});
    });
    const auto calloutBefore = Before(callout), sectionBefore = Before(section);
    s.mstb = 0.5;
    for (TSpecznak *sign : {&callout, &section, &multi})
        ASSERT_TRUE(RegenerateSign(*sign, 1.0)) << sign->nomspc;

    ASSERT_EQ(Kinds(callout), Kinds(AsSign(calloutBefore)));
    EXPECT_TRUE(SignPntNear(Circle(callout, 0).pl1, 0, 0));
    EXPECT_NEAR(Circle(callout, 0).RO, 10, 1e-9);
    const LIN &leader = Line(callout, 1), &oldLeader = Line(AsSign(calloutBefore), 1);
    EXPECT_TRUE(SignPntNear(leader.pl1, oldLeader.pl1.xp, oldLeader.pl1.yp));
    EXPECT_NEAR(Len(leader), 2 * Len(oldLeader), 1e-6);
    EXPECT_NEAR(Len(Line(callout, 2)), 2 * Len(Line(AsSign(calloutBefore), 2)), 1e-6);

    ASSERT_EQ(Kinds(section), Kinds(AsSign(sectionBefore)));
    // The first stroke starts 3 mm beyond the path's start: 6 model units now.
    EXPECT_TRUE(SignPntNear(Line(section, 0).pl1, -6, 0));
    EXPECT_NEAR(Len(Line(section, 0)), 20, 1e-6);
    TSignParts parts;
    ASSERT_TRUE(ReadBackSign(section, parts));
    ASSERT_EQ(parts.Points.size(), 4u);
    EXPECT_TRUE(SignPntNear(parts.Points[1], 30, 0));
    EXPECT_TRUE(SignPntNear(parts.Points[2], 30, 30));

    ASSERT_EQ(Kinds(multi), "llttl");
    EXPECT_TRUE(SignPntNear(Line(multi, 0).pl1, -20, -20));
    EXPECT_TRUE(SignPntNear(Line(multi, 0).pl2, 20, 20));
    EXPECT_TRUE(SignPntNear(Line(multi, 4).pl1, -30, -5));
    EXPECT_TRUE(SignPntNear(Line(multi, 4).pl2, 20, 20));
    EXPECT_EQ(El(multi, 4).tipns, 1);
    EXPECT_TRUE(SignPntNear(multi.Tp, -20, -20));
}

TEST_F(RegenerateSignTest, OtherNumbersAndScalesThatAreNoNumberLeaveTheSign)
{
    TSpecznak &label = Make(52, {0, 0}, [] { BuildCircledText(true, {0, 0}, "12"); });
    TSpecznak &mark = Make(48, {1, 2}, [] { BuildPointMark(48, {1, 2}); });
    TSpecznak &leader = Make(1, {-30, -30}, [] { BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A", "", "", "", 1, 0); });
    s.mstb = 0.5;
    EXPECT_FALSE(RegenerateSign(label, 1.0));
    EXPECT_FALSE(RegenerateSign(mark, 1.0));
    EXPECT_NEAR(Circle(label, 0).RO, 3.5, 1e-9);
    for (const double old : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(RegenerateSign(leader, old)) << old;
        EXPECT_TRUE(SignPntNear(Line(leader, 0).pl2, 0, 0)) << old;
    }
}

TEST_F(RegenerateSignTest, SignsOfDamagedLayoutsRebuildFromWhatIsThere)
{
    std::vector<TRegenCase> cases = RegenGrowingCases();
    cases.push_back({"31", 31, {0, 0}, [] { BuildCircleCallout(true, {0, 0}, {10, 0}, "A", {50, 30}, {30, 30}); }});
    cases.push_back({"40", 40, {0, 0}, [] {
                         const Pnt p[] = {{0, 0}, {30, 0}, {30, 30}};
                         BuildSectionLine(true, p, Pnt{40, 15}, "В");
                     }});
    cases.push_back({"50", 50, {0, 0}, [] { BuildTriangleLine(50, {0, 0}, 0.5); }});
    for (const TRegenCase &c : cases) {
        s.mstb = 1;
        TSpecznak &whole = Make(c.Number, c.Anchor, c.Build);
        for (int keep = 0; keep < Count(whole); ++keep) {
            std::unique_ptr<TElement> copy = Before(whole);
            auto &cut = static_cast<TSpecznak &>(*copy);
            while (cut.Structur.Count() > keep)
                cut.Structur.Extract(cut.Structur.Count() - 1);
            s.mstb = 0.5;
            const bool rebuilt = RegenerateSign(cut, 1.0);
            s.mstb = 1;
            // Nothing read: the sign keeps what it had.
            if (!rebuilt) {
                EXPECT_EQ(Count(cut), keep) << c.Name << " " << keep;
            }
        }
    }
    // A leader sign that lost its shelf and texts: its leader alone, doubled.
    TSpecznak &bare = Make(5, {-30, -20}, [] { BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 1, 0); });
    while (bare.Structur.Count() > 1)
        bare.Structur.Extract(bare.Structur.Count() - 1);
    s.mstb = 0.5;
    ASSERT_TRUE(RegenerateSign(bare, 1.0));
    ASSERT_EQ(Kinds(bare), "l");
    EXPECT_TRUE(SignPntNear(Line(bare, 0).pl2, 30, 20));
}

TEST_F(RegenerateSignTest, RescaledLayersRebuildTheirSigns)
{
    TSpecznak &sign = Make(1, {-30, -30}, [] { BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A", "", "", "", 1, 0); });
    // Inside a block too.
    TBlock *block = AddBlock(Layer(), QStringLiteral("Узел"), false);
    TSpecznak *inner = nullptr;
    {
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        inner = AddSpecznak(block->Structur, 39, {0, 0});
        BuildViewArrow(true, {0, 0}, "Б", 0);
    }
    s.mstb = 0.5;
    RescaleAnnotations(Layer(), false, 1.0, false);
    EXPECT_TRUE(SignPntNear(Line(sign, 0).pl2, 30, 30));
    EXPECT_NEAR(Len(Line(*inner, 0)), 30, 1e-9);
    // Texts-only rescales visit blocks but not free signs.
    s.mstb = 0.25;
    RescaleAnnotations(Layer(), true, 0.5, false);
    EXPECT_TRUE(SignPntNear(Line(sign, 0).pl2, 30, 30));
    EXPECT_NEAR(Len(Line(*inner, 0)), 60, 1e-9);
}

// A transformed sign is rebuilt at the current scale: scaled by the
// transform, its paper sizes come back.
TEST_F(RegenerateSignTest, TransformedSignsAreRebuiltAtTheScale)
{
    TDraftHooksScope hooks{&DraftCommandHooks()};
    struct TCaseT
    {
        int Number;
        std::function<void()> Build;
        double PaperLength;   // of the first line after the transform
    };
    const TCaseT cases[] = {
        {51, [] { BuildTriangleLine(51, {0, 0}, 0); }, 10},
        {50, [] { BuildTriangleLine(50, {0, 0}, 0); }, 10},
        {39, [] { BuildViewArrow(true, {0, 0}, "A", 0); }, 15},
    };
    for (const TCaseT &c : cases) {
        TSpecznak &sign = Make(c.Number, {0, 0}, c.Build);
        const int before = Layer().Count();
        // Turned by 90 degrees and scaled by 3 about the origin, moved by (5, 0).
        sign.Affin(true, M_PI / 2, 5, 0, 3, Pnt{0, 0}, true);
        ASSERT_EQ(Layer().Count(), before + 1) << c.Number;
        auto &copy = static_cast<TSpecznak &>(*Layer().Items(before));
        EXPECT_TRUE(SignPntNear(copy.Tp, 5, 0)) << c.Number;
        EXPECT_TRUE(SignPntNear(Line(copy, 0).pl1, 5, 0)) << c.Number;
        EXPECT_NEAR(Len(Line(copy, 0)), c.PaperLength, 1e-6) << c.Number;
        EXPECT_NEAR(PntAngle(Line(copy, 0).pl1, Line(copy, 0).pl2), M_PI / 2, 1e-9) << c.Number;
    }
}

// The signs of a legacy panel's edge bands are rebuilt, then its banded
// edges made again.
TEST_F(RegenerateSignTest, PanelBandSignsAreRebuiltThenTheBanding)
{
    struct TRecordingPanelHooks : ILegacyPanelHooks
    {
        void NewKromka(TBlockM &Panel) override
        {
            ++Calls;
            const TSpecznak &sign = static_cast<const TSpecznak &>(*Panel.OblRasklad.Items(0)->OB.Items(0));
            LeaderAtCall = static_cast<const TLin &>(*sign.Structur.Items(0)).Tli;
        }
        int Calls = 0;
        LIN LeaderAtCall{};
    } recording;
    ILegacyPanelHooks *old = SetPanelHooks(&recording);
    auto panel = std::make_unique<TBlockM>(1, TPColor{});
    TKrepeg *band = panel->OblRasklad.Add(std::make_unique<TKrepeg>(1, 0));
    {
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        AddSpecznak(band->OB, 25, {0, 0});
        const Pnt p[] = {{0, 0}, {10, 10}};
        BuildNoteLeader(true, 25, p, {1, 1}, {"&2&", "3", "", ""});
    }
    Layer().Add(std::make_unique<TBlockM>(1, TPColor{}));
    Layer().Add(std::move(panel));
    s.mstb = 0.5;
    RescaleAnnotations(Layer(), false, 1.0, false);
    // The panel without bands is left alone.
    EXPECT_EQ(recording.Calls, 1);
    EXPECT_TRUE(SignPntNear(recording.LeaderAtCall.pl2, 20, 20));
    SetPanelHooks(old);
}

} // namespace

#include "draft2d/model/RWFiles.h"
#include "core/VtReaderWriter.h"

#include <QTemporaryDir>

namespace {

// A fragment made at 1:1 read into a sheet at 1:2: its signs arrive at
// their paper size (the reader's rescale through the geometry commands' hooks).
TEST_F(RegenerateSignTest, AFragmentOfAnotherScaleBringsItsSignsAtPaperSize)
{
    TDraftHooksScope hooks{&DraftCommandHooks()};
    TOblBufer fragment(TempLayerNumber);
    {
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        AddSpecznak(fragment, 1, {-30, -30});
        BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A", "", "", "", 1, 0);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("знак.frw"));
    {
        TFileStream f(file, fmCreate);
        TVtStreamWrapper w(&f);
        TRWFiles::WriteFrgToStream(fragment, w);
    }
    s.mstb = 0.5;
    TempBufer().AllClear();
    ASSERT_TRUE(TRWFiles::ReadFrgFromFile(file, TempBufer(), false));
    ASSERT_EQ(TempBufer().Count(), 1);
    const auto &sign = static_cast<const TSpecznak &>(*TempBufer().Items(0));
    EXPECT_TRUE(SignPntNear(Line(sign, 0).pl1, -30, -30));
    EXPECT_TRUE(SignPntNear(Line(sign, 0).pl2, 30, 30));
    TempBufer().AllClear();
}

} // namespace
