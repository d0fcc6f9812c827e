// Composites: the copy protocol, the frame and service blocks, searches,
// window tests and boxes, hatches, signs, dimensions, title blocks,
// pictures, and the records they write.
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"

#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"

#include "DraftFixtures.h"
#include "DraftBytes.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A line that also mirrors, stretches, turns, is found and caught by windows
// and writes a short record of its own (tag 1 and its first x).
class TEditLine : public TTestLine
{
public:
    using TTestLine::TTestLine;
    // Calls TElement::Copy directly and not TTestLine::Copy, which would replace the new object
    // with a plain TTestLine and lose the overrides of this class.
    void Copy(std::unique_ptr<TElement> &p1) const override
    {
        p1 = std::make_unique<TEditLine>(Geom, tipl);
        p1->ColorEl = ColorEl;
        p1->tipns = tipns;
        p1->tipks = tipks;
        TElement::Copy(p1);
    }
    // Goes through the virtual Copy, so a derived class such as TFakeText keeps its type. With gde
    // the copy lands in the line's own buffer, otherwise in the result buffer; without a target it
    // is dropped.
    void Put(bool gde, const LIN &L)
    {
        std::unique_ptr<TElement> c;
        Copy(c);
        static_cast<TEditLine &>(*c).Geom = L;
        if (TOblBufer *t = gde ? AdresObl : OutBufer())
            t->Add(std::move(c));
    }
    // With ris the mirrored line is a new element and this one stays as it was; without ris this
    // line itself changes and gde plays no part.
    void Summet(bool gde, const LIN &l, bool ris) override
    {
        LIN m = Geom;
        MirrorPnt(m.pl1, l);
        MirrorPnt(m.pl2, l);
        if (ris)
            Put(gde, m);
        else
            Geom = m;
    }
    // Here gde means something else than in Summet: true puts a stretched copy into the result
    // buffer, false only counts a preview. The line itself never changes.
    void LinRN(bool gde, double dx, double dy) override
    {
        LIN m = Geom;
        // Each end is tested on its own, so a window over one end bends the line: with (0,0)
        // covered, a shift of (0,3) turns (0,0)-(10,0) into (0,3)-(10,0).
        for (Pnt *p : {&m.pl1, &m.pl2})
            if (InWindow(*p))
                MovePnt(*p, dx, dy);
        if (gde)
            Put(false, m);
        else
            ++Previews;
    }
    void RadRN(const Pnt &pc, double dr) override
    {
        LIN m = Geom;
        RadialPnt(pc, m.pl1, dr);
        RadialPnt(pc, m.pl2, dr);
        Put(false, m);
    }
    void UglRN(const Pnt &pc, double fi, bool) override
    {
        LIN m = Geom;
        RotatePnt(Geom.pl1, pc, m.pl1, fi);
        RotatePnt(Geom.pl2, pc, m.pl2, fi);
        Put(false, m);
    }
    // Measures to the start point only and overwrites Dist without comparing, so keeping the best
    // distance is left to the composite that asks. The distances expected in the tests below
    // follow from this.
    void Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &) override
    {
        Dist = PntDistance(P, Geom.pl1);
        Foot = Geom.pl1;
    }
    // Caught only when both ends lie in the box, whatever the mode.
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t, bool &us) override
    {
        us = InBox(Geom.pl1, p1, p2) && InBox(Geom.pl2, p1, p2);
    }
    bool NewTL_Color(int tl, const TPColor &Cl) override
    {
        ++Offered;
        return TElement::NewTL_Color(tl, Cl);
    }
    // Writes the header and one double instead of the whole geometry, which keeps the expected
    // bytes of the record tests short: tag 1, 51, then the first x.
    void SaveToFile(TVtStreamWrapper &S, int) override
    {
        WriteRecordHeader(S, 1, 51);
        S.WriteDouble(Geom.xl1());
    }
    int Previews = 0;
    // Counts the calls of NewTL_Color, taken or not, so a test can tell whether a composite passed
    // the change on to this line.
    int Offered = 0;
};

// A text stand-in: kind 5, found by its text, recolourable.
class TFakeText : public TEditLine
{
public:
    // The base constructor makes the element a line, so the kind is set afterwards; the line type
    // is 2.
    TFakeText(const LIN &L, const QString &S) : TEditLine(L, 2), Txt(S) { nom = ekText; }
    void Copy(std::unique_ptr<TElement> &p1) const override
    {
        p1 = std::make_unique<TFakeText>(Geom, Txt);
        TElement::Copy(p1);
    }
    // Answers only when roText is among the asked groups. With Replace false it reports a match
    // and leaves the text alone.
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override
    {
        if (!Data.ReplacedObjects.Contains(roText) || !Txt.contains(Data.FindText))
            return false;
        if (Replace)
            Txt.replace(Data.FindText, Data.ReplaceText);
        return true;
    }
    QString Txt;
};

// The raw pointer is taken before the move and stays usable as long as B keeps the element.
TEditLine *Put(TOblBufer &B, double x1, double y1, double x2, double y2, uint16_t tl = 1)
{
    auto l = std::make_unique<TEditLine>(LIN{{x1, y1}, {x2, y2}}, tl);
    TEditLine *raw = l.get();
    B.Add(std::move(l));
    return raw;
}

// The cast in LineAt is unchecked, so item i has to be a TTestLine or a class derived from it.
const LIN &GeomAt(const TOblBufer &B, int i)
{
    return LineAt(B, i);
}

// Hooks of the dimension and sign commands that record what they are given.
class TBuilderHooks : public IDraftHooks
{
public:
    bool RazmerBuildersAvailable() override { return Razmer; }
    // Records the state at the moment of the call. Map is a function, so it is probed with the
    // point (1,0): a mirror about the y axis shows up as (-1,0).
    void ReplaceRazmTexts(const TElement &, TElement &Copy, const std::function<Pnt(const Pnt &)> &Map,
                          bool Mirror) override
    {
        ++Texts;
        Mirrored = Mirror;
        Mapped = Map(Pnt{1, 0});
        LinesBeforeTexts = Copy.NestedBufer()->Count();
        // True only when there is an undo list and its es is set.
        UndoOpen = CurrentUndoList() && CurrentUndoList()->es;
    }
    // Adds a single line to the result buffer, so a dimension rebuilt this way can be told by its
    // nested count of 1.
    void RebuildRazmer(const TElement &, const std::array<LIN, 3> &Lines) override
    {
        Rebuilt = Lines;
        // The builders add the new drawing to the result buffer.
        Put(*OutBufer(), Lines[0].xl1(), Lines[0].yl1(), Lines[1].xl1(), Lines[1].yl1());
    }
    void DrawHatch(uint16_t, int16_t, TOblBufer &Boundary, int Mode, const TPColor &, double) override
    {
        // Starts from an inverted box, so the first point sets both corners. An empty boundary
        // would leave it inverted.
        Pnt lo{1e300, 1e300}, hi{-1e300, -1e300};
        for (int i = 0; i < Boundary.Count(); ++i) {
            Pnt a, b;
            Boundary.Items(i)->Gabarit(a, b);
            AddPntToBox(a, lo, hi);
            AddPntToBox(b, lo, hi);
        }
        Hatches.push_back({lo, hi});
        HatchModes.push_back(Mode);
    }
    // The cast needs Sign to be a TSpecznak. After this call the result buffer is null, so a
    // caller that keeps its own pointer must put it back itself.
    bool RegenerateSpecznak(TElement &Sign, double Scale) override
    {
        Regenerated.push_back(static_cast<TSpecznak &>(Sign).nomspc);
        RegenScale = Scale;
        DraftState().OutBufer = nullptr;   // a builder that leaves it elsewhere
        return true;
    }

    bool Razmer = false;
    int Texts = 0;
    bool Mirrored = false;
    Pnt Mapped;
    // Stays -1 as long as ReplaceRazmTexts has not been called.
    int LinesBeforeTexts = -1;
    // Starts true, so a test that expects false also proves that the hook ran.
    bool UndoOpen = true;
    std::array<LIN, 3> Rebuilt{};
    std::vector<std::pair<Pnt, Pnt>> Hatches;
    std::vector<int> HatchModes;
    std::vector<int> Regenerated;
    double RegenScale = 0;
};

class Composites : public DraftModelTest
{
protected:
    // Resets the settings that the base TearDown does not touch, then hands over to it. Without
    // this they would leak into later tests on the same thread.
    void TearDown() override
    {
        TDraftState &s = DraftState();
        s.SearchIntoComposites = false;
        s.SelectWhole = false;
        s.KomPoints = {};
        s.PixPerMmX = s.PixPerMmY = 96 / 25.4;
        DraftModelTest::TearDown();
    }

    // A layer with a block of two lines (0,0)-(10,0) and (0,5)-(10,5).
    TBlock *BlockOfTwo(const QString &Name = QStringLiteral("Б1"))
    {
        TBlock *b = AddBlock(Layer, Name, false);
        Put(b->Structur, 0, 0, 10, 0);
        Put(b->Structur, 0, 5, 10, 5);
        // AddBlock can leave the result buffer at the new block's nested list; it is cleared so
        // that a test has to choose its own target.
        DraftState().OutBufer = nullptr;
        return b;
    }

    TOblBufer Layer{1};
    TOblBufer Out{TempLayerNumber};
};

TEST_F(Composites, CopyProtocolBuildsTheImageAndPutsTheResultBufferBack)
{
    TBlock *b = BlockOfTwo();
    for (bool gde : {false, true}) {
        DraftState().OutBufer = &Out;
        // Scale 2, a quarter turn, then a shift by 100 in x: (0,5) goes to (0,10), (-10,0) and
        // (90,0), while (10,5) goes to (20,10), (-10,20) and (90,20).
        b->Affin(gde, std::numbers::pi / 2, 100, 0, 2, Pnt{0, 0}, true);
        EXPECT_EQ(OutBufer(), &Out);
        // With gde the image joins the block's own layer, otherwise the result buffer; in both
        // cases it is the last item.
        TOblBufer &target = gde ? Layer : Out;
        auto *c = dynamic_cast<TBlock *>(target.Items(target.Count() - 1));
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, b);
        EXPECT_EQ(c->zagolowok, QStringLiteral("Б1"));
        ASSERT_EQ(c->Structur.Count(), 2);
        EXPECT_TRUE(PntEqual(GeomAt(c->Structur, 1).pl1, Pnt{90, 0}));
        EXPECT_TRUE(PntEqual(GeomAt(c->Structur, 1).pl2, Pnt{90, 20}));
        // The nested list of the image must name the image as its owner, not the block it was
        // copied from.
        EXPECT_EQ(c->Structur.AdrStrEl, c);
    }
    // The source is untouched; the own layer received one copy.
    EXPECT_EQ(GeomAt(b->Structur, 1), (LIN{{0, 5}, {10, 5}}));
    EXPECT_EQ(Layer.Count(), 2);
    EXPECT_EQ(Out.Count(), 1);
}

// A nested element that fails in the middle of a transform.
class TFailing : public TEditLine
{
public:
    using TEditLine::TEditLine;
    // Throws whatever the arguments, to interrupt the transform of the composite that holds it.
    void Affin(bool, double, double, double, double, const Pnt &, bool) override { RaiseRangeError(); }
};

TEST_F(Composites, ResultBufferIsPutBackWhenANestedTransformFails)
{
    TBlock *b = BlockOfTwo();
    b->Structur.Add(std::make_unique<TFailing>(LIN{{1, 1}, {2, 2}}));
    DraftState().OutBufer = &Out;
    // The composite redirects the result buffer while it transforms its parts. The pointer has to
    // come back on the exception path too, or later elements would go to the wrong list.
    EXPECT_THROW(b->Affin(false, 0, 1, 1, 1, Pnt{}, true), ERangeError);
    EXPECT_EQ(OutBufer(), &Out);
}

TEST_F(Composites, SheetFrameIsNeverCopiedTransformedFoundOrWritten)
{
    // The name alone makes this block the sheet frame; the second block is an ordinary one and
    // shows that the copy skips nothing else.
    TBlock *frame = BlockOfTwo(QStringLiteral("$$$Ramka"));
    BlockOfTwo();
    TOblBufer copy(2);
    copy.CopyObl(Layer);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->BlockName(), QStringLiteral("Б1"));

    DraftState().OutBufer = &Out;
    // Each of these calls would add an element to Out or move the nested lines of an ordinary
    // block. For the frame Out stays empty and the first line keeps its place.
    frame->Affin(false, 0, 5, 5, 1, Pnt{}, true);
    frame->Summet(false, LIN{{0, 0}, {0, 1}}, true);
    frame->LinRN(true, 1, 1);
    frame->UglRN(Pnt{}, 1, true);
    frame->Sdwig(3, 3);
    EXPECT_EQ(Out.Count(), 0);
    EXPECT_EQ(GeomAt(frame->Structur, 0), (LIN{{0, 0}, {10, 0}}));
    // A start value no real distance reaches: if it is still there after Find, the frame did not
    // offer itself.
    double d = 1e300;
    Pnt f;
    int i = -1;
    frame->Find({}, Pnt{0, 0}, d, f, i);
    EXPECT_EQ(d, 1e300);
    EXPECT_TRUE(Written([&](TVtStreamWrapper &w) { frame->SaveToFile(w, 100); }).isEmpty());
    // Its box counts only while it is shown.
    Pnt p1{7, 7}, p2{7, 7};
    // A hidden frame leaves the box arguments as they came in, which the odd start value (7,7)
    // makes visible.
    frame->widim = false;
    frame->Gabarit(p1, p2);
    EXPECT_EQ(p1, (Pnt{7, 7}));
    frame->widim = true;
    frame->Gabarit(p1, p2);
    EXPECT_EQ(p2, (Pnt{10, 5}));
}

TEST_F(Composites, WindowTestFollowsTheSelectWholeFlagAndSkipsServiceBlocks)
{
    TBlock *b = BlockOfTwo();
    TBlock *service = BlockOfTwo(QStringLiteral("$$$Сетка"));
    TBlock *empty = AddBlock(Layer, QStringLiteral("пусто"), false);
    // Without SelectWhole one caught part is enough, with it all parts must be caught. The empty
    // block therefore counts as caught with the flag, having no part that fails, and as not caught
    // without it.
    struct
    {
        bool whole;
        Pnt p1, p2;
        bool block, emptyOne;
    } cases[] = {
        {false, {-1, -1}, {11, 1}, true, false},   // one line caught is enough
        {true, {-1, -1}, {11, 1}, false, true},    // one line outside
        {true, {-1, -1}, {11, 6}, true, true},
        {false, {20, 20}, {30, 30}, false, false},
    };
    for (const auto &c : cases) {
        DraftState().SelectWhole = c.whole;
        // Primed with the opposite of the expected answer, so a test that leaves us unwritten
        // fails. The same is done for the other two blocks.
        bool us = !c.block;
        b->Inokno(c.p1, c.p2, 1, us);
        EXPECT_EQ(us, c.block) << c.whole << " " << c.p2.yp;
        us = !c.emptyOne;
        empty->Inokno(c.p1, c.p2, 1, us);
        EXPECT_EQ(us, c.emptyOne);
        us = true;
        service->Inokno(c.p1, c.p2, 1, us);
        EXPECT_FALSE(us);
    }
    // Highlighting a service block must reach neither the block nor its lines.
    service->Zaswet(true);
    EXPECT_FALSE(service->jrk);
    EXPECT_FALSE(service->Structur.Items(0)->jrk);
}

TEST_F(Composites, BoxSkipsInvisibleElementsExceptInHatches)
{
    TTextrb *t = AddTextrb(Layer);
    Put(t->Structur, 0, 0, 4, 4, ltConstruction);
    TStrih *h = AddStrih(Layer, {}, 1, 3, 45);
    Put(h->Structur, 0, 0, 4, 4, ltConstruction);
    // The start value separates two results: a composite with only invisible parts writes a zero
    // box, whereas an empty one writes nothing.
    Pnt p1{9, 9}, p2{9, 9};
    t->Gabarit(p1, p2);
    EXPECT_EQ(p1, Pnt{});
    EXPECT_EQ(p2, Pnt{});
    h->Gabarit(p1, p2);
    EXPECT_EQ(p2, (Pnt{4, 4}));
    // An empty composite leaves the box as it was.
    TBlock *e = AddBlock(Layer, QStringLiteral("e"), false);
    // Both corners still hold the hatch's box from the call above, so unchanged values are what is
    // expected.
    e->Gabarit(p1, p2);
    EXPECT_EQ(p2, (Pnt{4, 4}));
}

TEST_F(Composites, FindKeepsTheBoundAndAsksNestedCompositesOnlyWhenTold)
{
    TBlock *outer = BlockOfTwo();
    TBlock *inner = AddBlock(outer->Structur, QStringLiteral("in"), false);
    Put(inner->Structur, 50, 50, 60, 50);
    const TElemKinds lines = MakeElemKinds({ekLin});
    double d = 1e300;
    Pnt f;
    int i = -1;
    // Distances run to the start points of the lines: (0,5) is hypot(50, 44), about 66.6 away, and
    // (0,0) about 70, so the line at index 1 wins. The nested block is not asked yet.
    outer->Find(lines, Pnt{50, 49}, d, f, i);
    EXPECT_NEAR(d, std::hypot(50, 44), 1e-9);   // the nearer of the two lines
    EXPECT_EQ(i, 1);
    DraftState().SearchIntoComposites = true;
    d = 1e300;
    outer->Find(lines, Pnt{50, 49}, d, f, i);
    EXPECT_NEAR(d, 1, 1e-9);
    // The index is that of the inner block in the outer list, not that of the line within the
    // inner block.
    EXPECT_EQ(i, 2);
    // A better incoming distance is kept.
    d = 0.5;
    i = -7;
    outer->Find(lines, Pnt{50, 49}, d, f, i);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(i, -7);
}

TEST_F(Composites, StretchMovesTheWholeCompositeButOnlyCoveredPartsOfBlocks)
{
    // Elements 1 and 2 are the corners of the stretch window that decides which ends move.
    auto &k = DraftState().KomPoints;
    k[1] = {-1, -1};
    k[2] = {1, 1};   // covers only the start (0,0) of the first line
    TTextrb *t = AddTextrb(Layer);
    Put(t->Structur, 0, 0, 10, 0);
    TBlock *b = BlockOfTwo();
    DraftState().OutBufer = &Out;
    t->LinRN(true, 0, 3);
    b->LinRN(true, 0, 3);
    // The text group moves as a whole although the window covers one end only; whatever it does to
    // achieve that, the window must read the same afterwards.
    EXPECT_EQ(k[1], (Pnt{-1, -1}));
    EXPECT_EQ(k[2], (Pnt{1, 1}));
    ASSERT_EQ(Out.Count(), 2);
    // The same line and shift in both composites: the text group's line moves at both ends, the
    // block's line only at the covered start.
    EXPECT_EQ(GeomAt(*Out.Items(0)->NestedBufer(), 0), (LIN{{0, 3}, {10, 3}}));
    EXPECT_EQ(GeomAt(*Out.Items(1)->NestedBufer(), 0), (LIN{{0, 3}, {10, 0}}));
    // Without gde only previews, nothing made.
    t->LinRN(false, 0, 3);
    EXPECT_EQ(Out.Count(), 2);
    EXPECT_EQ(static_cast<TEditLine *>(t->Structur.Items(0))->Previews, 1);
}

TEST_F(Composites, TitleBlocksAndTextGroupsAreNeverMirrored)
{
    TTextrb *t = AddTextrb(Layer);
    Put(t->Structur, 1, 0, 2, 0);
    TStamp *s = AddStamp(Layer, TListStamp(0));
    Put(s->Structur, 1, 0, 2, 0);
    TBlock *b = BlockOfTwo();
    DraftState().OutBufer = &Out;
    // Neither way of mirroring may have an effect: with ris no copy appears in Out, without it the
    // parts stay where they are.
    for (bool ris : {false, true}) {
        t->Summet(false, LIN{{0, 0}, {0, 1}}, ris);
        s->Summet(false, LIN{{0, 0}, {0, 1}}, ris);
    }
    EXPECT_EQ(Out.Count(), 0);
    EXPECT_EQ(GeomAt(t->Structur, 0).pl1, (Pnt{1, 0}));
    EXPECT_EQ(GeomAt(s->Structur, 0).pl1, (Pnt{1, 0}));
    // A block mirrored in place: its nested elements, and the result buffer kept.
    b->Summet(false, LIN{{0, 0}, {0, 1}}, false);
    EXPECT_EQ(GeomAt(b->Structur, 0), (LIN{{0, 0}, {-10, 0}}));
    EXPECT_EQ(OutBufer(), &Out);
}

TEST_F(Composites, TextBlockCarriesItsPointsThroughTransforms)
{
    TBlokTxt *t = AddBlokTxt(Layer, Pnt{0, 0}, Pnt{10, 2}, 1.5);
    Put(t->Structur, 0, 0, 10, 0);
    DraftState().OutBufer = &Out;
    // The block's points go through the same map as its parts: (10,2) doubled and moved by (5,5)
    // is (25,9). The step is a plain value and is not scaled.
    t->Affin(false, 0, 5, 5, 2, Pnt{0, 0}, true);
    auto *c = static_cast<TBlokTxt *>(Out.Items(0));
    EXPECT_EQ(c->Tp, (Pnt{5, 5}));
    EXPECT_EQ(c->tk, (Pnt{25, 9}));
    EXPECT_EQ(c->step, 1.5);
    EXPECT_EQ(t->tk, (Pnt{10, 2}));   // the source keeps its points
    // Mirrors in place, so Out gains nothing and the stretched copy below has index 1.
    t->Summet(false, LIN{{0, 0}, {0, 1}}, false);
    EXPECT_EQ(t->tk, (Pnt{-10, 2}));
    t->LinRN(true, 1, 1);
    // The stretch starts from the mirrored point: (-10,2) moved by (1,1) is (-9,3).
    EXPECT_EQ(static_cast<TBlokTxt *>(Out.Items(1))->tk, (Pnt{-9, 3}));
}

TEST_F(Composites, TextsAreReplacedOnlyWhenTheirGroupIsAsked)
{
    // TFakeText answers only to roText. A sign or title block asked through its own group must
    // therefore present roText to its nested texts.
    auto withText = [](TStructurs &S) {
        S.Structur.Add(std::make_unique<TFakeText>(LIN{}, QStringLiteral("Лист 1")));
    };
    TTextrb *t = AddTextrb(Layer);
    withText(*t);
    TSpecznak *z = AddSpecznak(Layer, 3, Pnt{});
    withText(*z);
    TStamp *s = AddStamp(Layer, TListStamp(0));
    withText(*s);
    TRazmer *r = AddRazmer(Layer);
    withText(*r);
    TReplaceTextData d;
    d.FindText = QStringLiteral("Лист");
    struct
    {
        // A text inside a sign or title block does not follow roText; only the group of the
        // composite that holds it counts.
        TReplacedObjects asked;
        bool text, sign, stamp;
    } cases[] = {
        {{roText}, true, false, false},
        {{roSpecznak}, false, true, false},
        {{roShtamp}, false, false, true},
        {TReplacedObjects::All(), true, true, true},
    };
    for (const auto &c : cases) {
        d.ReplacedObjects = c.asked;
        EXPECT_EQ(t->ReplaceText(d, false), c.text);
        EXPECT_EQ(z->ReplaceText(d, false), c.sign);
        EXPECT_EQ(s->ReplaceText(d, false), c.stamp);
        EXPECT_FALSE(r->ReplaceText(d, false));   // dimension texts are never replaced
        // The set of asked groups has to come back as it was given, or the next composite would be
        // asked for the wrong groups.
        EXPECT_EQ(d.ReplacedObjects, c.asked);
    }
}

// ---------------------------------------------------------------------------
// Records

TEST_F(Composites, RecordsOfThePlainComposites)
{
    TTextrb *t = AddTextrb(Layer);
    TBlock *b = AddBlock(Layer, QStringLiteral("Дверь"), true);
    TBlokTxt *bt = AddBlokTxt(Layer, Pnt{1, 2}, Pnt{3, 4}, 0.5);
    // Six zero bytes that close a composite without nested records. The text group and the text
    // block write them after their own header.
    TBytes filler;
    filler.U16(0).I32(0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { t->SaveToFile(w, 100); }), TBytes().U16(12).I32(0).B + filler.B);
    // An empty block writes the filler alone.
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { b->SaveToFile(w, 100); }), filler.B);
    // Version 81 is the lowest with Int32 counts, so the layout is the same as at 100.
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { bt->SaveToFile(w, 81); }),
              TBytes().U16(19).I32(0).Pt(1, 2).Pt(3, 4).F64(0.5).B + filler.B);

    // Nested: points and lights write nothing and are not counted.
    Put(b->Structur, 7, 0, 8, 0);
    // The block now holds three elements, but its count must be 1: counting the two that write
    // nothing would make a reader expect records that never come.
    b->Structur.Add(std::make_unique<TVtLight>());
    b->Structur.Add(std::make_unique<TElement>(ekPnt, TPColor{}, 0, 0, 0, 0));
    TBytes block;
    // The name is Дверь in Windows-1251, padded to a fixed field, followed by the short record of
    // the one nested line.
    block.U16(115).I32(1).Fixed(255, QByteArray("\xC4\xE2\xE5\xF0\xFC")).U16(1).I32(51).F64(7);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { b->SaveToFile(w, 100); }), block.B);
    EXPECT_TRUE(Written([&](TVtStreamWrapper &w) { TVtLight().SaveToFile(w, 100); }).isEmpty());
}

TEST_F(Composites, RecordsOfHatchSignTitleBlockAndDimension)
{
    TStrih *h = AddStrih(Layer, TPColor{0x112233, false}, 4, 2.5, -30);
    TSpecznak *z = AddSpecznak(Layer, 12, Pnt{3, -1});
    TListStamp list(0);
    list.Nomf = 3;
    list.Kratf = 2;
    list.Orienf = 1;
    list.wsp_graf = true;
    TStamp *s = AddStamp(Layer, list);
    TRazmer *r = AddRazmer(Layer);
    r->gde_nadp = 2;
    SetRazmerParams(*r, rzLinear, 7, true, 3, 1, QStringLiteral("H7"), 42.5, 0.1, -0.2, QStringLiteral("⌀"),
                    QStringLiteral("мм"), QStringLiteral("под"));
    r->podtip = 2;
    // One nested line makes the count 1, so unlike the three records before it the dimension ends
    // with that line's record and has no filler.
    Put(r->Structur, 0, 0, 0, 10);
    const QByteArray filler = TBytes().U16(0).I32(0).B;

    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { h->SaveToFile(w, 100); }),
              TBytes().U16(6).I32(0).U16(4).F64(2.5).I32(0x112233).U8(0).I16(-30).B + filler);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { z->SaveToFile(w, 100); }),
              TBytes().U16(7).I32(0).U16(12).Pt(3, -1).B + filler);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { s->SaveToFile(w, 100); }),
              TBytes().U16(8).I32(0).U8(0).U8(3).U8(0).U8(0).U8(2).U8(1).U8(1).B + filler);
    TBytes dim;
    // The tolerance text sits in a short field: a length byte and four bytes, here "H7" and two
    // zeros.
    dim.U16(29).I32(1).U8(2).F64(5.0).U8(1).U8(2).U8(0).U8(7).U8(1).U8(3).I16(1).Fixed(4, "H7");
    // "⌀" has no Windows-1251 form: it is written as "?".
    dim.F64(42.5).F64(0.1).F64(-0.2).Fixed(255, "?").Fixed(255, "\xEC\xEC").Fixed(255, "\xEF\xEE\xE4");
    dim.U16(1).I32(51).F64(0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { r->SaveToFile(w, 100); }), dim.B);
}

TEST_F(Composites, HatchWithItsBoundaryIsOneRecordWithItsLines)
{
    DraftState().DrawOff = true;
    TStrih *h = AddStrih(Layer, TPColor{0x10, true}, 2, 1.5, 90);
    // AddStrih has left the result buffer at the hatch's nested list, so OutBufer() adds to the
    // boundary. These are real lines and not TEditLine, so they write full records.
    ASSERT_TRUE(AddLin(OutBufer(), TPColor{0x20, false}, ltConstruction, 0, 0, 0, LIN{{0, 0}, {4, 0}}));
    ASSERT_TRUE(AddLin(OutBufer(), TPColor{0x20, false}, ltConstruction, 0, 0, 0, LIN{{4, 0}, {0, 3}}));
    ASSERT_TRUE(AddLin(OutBufer(), TPColor{0x20, false}, ltConstruction, 0, 0, 0, LIN{{0, 3}, {0, 0}}));
    TBytes b;
    b.U16(6).I32(3).U16(2).F64(1.5).I32(0x10).U8(1).I16(90);
    // The first corner is repeated at the end, so side i runs from c[i] to c[i + 1]. The width
    // given as 0 is written as -1.
    const Pnt c[4] = {{0, 0}, {4, 0}, {0, 3}, {0, 0}};
    for (int i = 0; i < 3; ++i)
        b.U16(1).I32(51).U16(ltConstruction).U16(0).U16(0).F64(-1).I32(0x20).U8(0).Pt(c[i].xp, c[i].yp).Pt(
            c[i + 1].xp, c[i + 1].yp);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { h->SaveToFile(w, 100); }), b.B);
}

// ---------------------------------------------------------------------------
// Title blocks and pictures

TEST_F(Composites, TitleBlockTakesTheSheetSizeOfItsFormat)
{
    // The multiple stretches the short side: format 4 taken three times is 3 × 210 = 630 by 297.
    // Orienf 1 swaps width and height, and a format number outside the table gives 0 by 0.
    struct
    {
        uint8_t nomf, kratf, orienf;
        double w, h;
    } cases[] = {
        {4, 3, 0, 630, 297}, {4, 3, 1, 297, 630}, {3, 1, 0, 420, 297},
        {0, 1, 1, 841, 1189}, {7, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        TListStamp list(0);
        list.Nomf = c.nomf;
        list.Kratf = c.kratf;
        list.Orienf = c.orienf;
        TStamp *s = AddStamp(Layer, list);
        EXPECT_EQ(s->Width, c.w) << int(c.nomf) << "x" << int(c.kratf);
        EXPECT_EQ(s->Height, c.h);
        // Adding a title block makes its nested list the result buffer, so the cells added next go
        // into it.
        EXPECT_EQ(OutBufer(), &s->Structur);
        EXPECT_TRUE(s->ColorEl.PoSloy);
    }
}

TEST_F(Composites, PictureKeepsItsPixelSizeAndIsOnlyMovedByTransforms)
{
    // At 4 pixels per millimetre the 100 × 50 picture measures 25 × 12.5 mm, from which the boxes
    // below follow.
    DraftState().PixPerMmX = DraftState().PixPerMmY = 4;
    DraftState().DrawOff = true;
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::red);
    // A coordinate that is not a number or is far out of range makes the whole anchor fall back to
    // the origin.
    TRastr *r = AddRastr(Layer, Pnt{std::nan(""), 2e11}, img, 1, 1);
    EXPECT_EQ(r->Tp, Pnt{});
    Pnt p1, p2;
    r->Gabarit(p1, p2);
    EXPECT_EQ(p2, (Pnt{25, 12.5}));
    EXPECT_EQ(r->Tp2, (Pnt{0, 12.5}));
    // The window holds the whole picture each time, so the mode alone decides: 1 and 2 catch it, 4
    // and 5 do not.
    for (uint8_t mode : {1, 2, 4, 5}) {
        bool us = true;
        r->Inokno(Pnt{-1, -1}, Pnt{30, 30}, mode, us);
        EXPECT_EQ(us, mode < 4) << int(mode);
    }
    double d;
    Pnt f;
    int i = 0;
    // The nearest point of the border counts even from inside: (24,6) lies 25 - 24 = 1 from the
    // right edge.
    r->Find({}, Pnt{24, 6}, d, f, i);
    EXPECT_NEAR(d, 1, 1e-9);
    EXPECT_EQ(f, (Pnt{25, 6}));

    DraftState().OutBufer = &Out;
    // Only the anchor follows the map, from (0,0) to (10,0). The turn and the factor 3 leave the
    // picture alone, so its far corner is (10 + 25, 12.5). Mirroring adds nothing.
    r->Affin(false, std::numbers::pi / 2, 10, 0, 3, Pnt{0, 0}, true);
    r->Summet(false, LIN{{0, 0}, {0, 1}}, true);
    ASSERT_EQ(Out.Count(), 1);
    auto *c = static_cast<TRastr *>(Out.Items(0));
    EXPECT_EQ(c->Tp, (Pnt{10, 0}));
    c->Gabarit(p1, p2);
    EXPECT_EQ(p2, (Pnt{35, 12.5}));   // upright and of the same size

    QByteArray bytes = Written([&](TVtStreamWrapper &w) { r->SaveToFile(w, 100); });
    // Offsets used below: tag 2, count 4 and anchor 16 bytes make 22; the picture size takes 22 to
    // 25, the two factors 26 to 41, and the BMP data starts at 42.
    const QByteArray head = TBytes().U16(24).I32(0).Pt(0, 0).B;
    ASSERT_GT(bytes.size(), 42);
    EXPECT_EQ(bytes.left(head.size()), head);
    int32_t size;
    std::memcpy(&size, bytes.constData() + 22, 4);
    EXPECT_EQ(bytes.mid(26, 16), TBytes().F64(1).F64(1).B);
    EXPECT_EQ(size, bytes.size() - 42);
    EXPECT_EQ(bytes.mid(42, 2), QByteArray("BM"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes.mid(42), "BMP"));
    EXPECT_EQ(back.size(), img.size());
    // No picture: size 0 and nothing after the factors.
    TRastr empty(TPColor{}, Pnt{}, QImage(), 1, 1);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { empty.SaveToFile(w, 100); }),
              TBytes().U16(24).I32(0).Pt(0, 0).I32(0).F64(1).F64(1).B);
}

// ---------------------------------------------------------------------------
// Hatches and signs

TEST_F(Composites, HatchIsRegeneratedAfterATransformAndShowsNoStretchPreview)
{
    TBuilderHooks hooks;
    TDraftHooksScope scope(&hooks);
    TStrih *h = AddStrih(Layer, {}, 1, 3, 45);
    Put(h->Structur, 0, 0, 10, 0, ltConstruction);
    Put(h->Structur, 10, 0, 10, 10, ltConstruction);
    h->jrk = true;
    DraftState().OutBufer = &Out;
    // The lines between the boundary are not carried over but asked for again, so the hook must
    // see the moved boundary: (0,0)-(10,10) shifted by 100 each way.
    h->Affin(false, 0, 100, 100, 1, Pnt{}, true);
    ASSERT_EQ(hooks.Hatches.size(), 1u);
    EXPECT_EQ(hooks.Hatches[0].first, (Pnt{100, 100}));
    EXPECT_EQ(hooks.Hatches[0].second, (Pnt{110, 110}));
    h->LinRN(false, 5, 5);
    EXPECT_EQ(static_cast<TEditLine *>(h->Structur.Items(0))->Previews, 0);
    // The boundary is found as a main line, and stays invisible.
    double d = 1e300;
    Pnt f;
    int i = -1;
    // The nearest start point is (10,0), 11 below the asked point. The second check guards against
    // the search leaving the boundary's line type changed.
    h->Find(MakeElemKinds({ekLin}), Pnt{10, 11}, d, f, i);
    EXPECT_NEAR(d, std::hypot(0, 11), 1e-9);
    EXPECT_EQ(h->Structur.Items(0)->tipl, ltConstruction);
    // Inside the closed boundary, asked for hatches: distance 0 at the point.
    Put(h->Structur, 10, 10, 0, 10, ltConstruction);
    Put(h->Structur, 0, 10, 0, 0, ltConstruction);
    for (int kind : {ekStrih, ekLin}) {
        d = 1e300;
        i = -1;
        h->Find(MakeElemKinds({kind}), Pnt{3, 4}, d, f, i);
        EXPECT_EQ(d, kind == ekStrih ? 0 : 5) << kind;   // lines: the start (0, 0)
        EXPECT_EQ(f, (kind == ekStrih ? Pnt{3, 4} : Pnt{0, 0}));
        EXPECT_EQ(i, 0);
    }
    // A colour change reaches the boundary of the asked line type only.
    EXPECT_FALSE(h->NewTL_Color(2, TPColor{0xAB, false}));
    // The result is true only when some boundary line took the colour; the hatch keeps its own
    // colour either way.
    EXPECT_TRUE(h->NewTL_Color(ltConstruction, TPColor{0xAB, false}));
    EXPECT_EQ(h->Structur.Items(0)->ColorEl.Color, 0xABu);
    EXPECT_EQ(h->ColorEl.Color, 0u);
}

TEST_F(Composites, SignTurnedOrPushedMovesWithoutTurning)
{
    TSpecznak *z = AddSpecznak(Layer, 40, Pnt{10, 0});
    Put(z->Structur, 10, 0, 14, 0);
    DraftState().OutBufer = &Out;
    // Only the anchor is turned, (10,0) to (0,10), and the drawing is shifted by the same
    // (-10,10): its end (14,0) lands on (4,10).
    z->UglRN(Pnt{0, 0}, std::numbers::pi / 2, true);
    // The push by 5 takes the anchor to (15,0) and the end of the drawing to (19,0).
    z->RadRN(Pnt{0, 0}, 5);
    ASSERT_EQ(Out.Count(), 2);
    auto *turned = static_cast<TSpecznak *>(Out.Items(0));
    EXPECT_TRUE(PntEqual(turned->Tp, Pnt{0, 10}));
    EXPECT_TRUE(PntEqual(GeomAt(turned->Structur, 0).pl2, Pnt{4, 10}));   // still horizontal
    auto *pushed = static_cast<TSpecznak *>(Out.Items(1));
    EXPECT_TRUE(PntEqual(pushed->Tp, Pnt{15, 0}));
    EXPECT_TRUE(PntEqual(GeomAt(pushed->Structur, 0).pl2, Pnt{19, 0}));
    EXPECT_EQ(z->Tp, (Pnt{10, 0}));
    EXPECT_TRUE(turned->EditEl);
}

TEST_F(Composites, SignAffinRegeneratesAtTheSheetScaleAndKeepsTheResultBuffer)
{
    TBuilderHooks hooks;
    TDraftHooksScope scope(&hooks);
    DraftState().mstb = 2;
    // Only sign 5 is regenerated; 33 keeps its transformed drawing, so the list of regenerated
    // numbers has one entry.
    for (int num : {5, 33}) {
        TSpecznak *z = AddSpecznak(Layer, num, Pnt{1, 1});
        Put(z->Structur, 1, 1, 2, 1);
        DraftState().OutBufer = &Out;
        z->Affin(false, 0, 10, 0, 1, Pnt{0, 0}, true);
        // The hook sets the result buffer to null, so this passes only if Affin restores the
        // pointer after the hook has run.
        EXPECT_EQ(OutBufer(), &Out);
        EXPECT_EQ(static_cast<TSpecznak *>(Out.Items(Out.Count() - 1))->Tp, (Pnt{11, 1}));
    }
    EXPECT_EQ(hooks.Regenerated, std::vector<int>{5});
    // The builder gets the sheet scale set above, not the factor 1 of the transform.
    EXPECT_EQ(hooks.RegenScale, 2);
}

TEST_F(Composites, SignMirroredInPlaceMovesItsDrawingWithTheAnchor)
{
    // Sign 45 is moved, not mirrored; sign 3 without builders keeps the
    // mirrored drawing.
    TSpecznak *moved = AddSpecznak(Layer, 45, Pnt{2, 0});
    Put(moved->Structur, 2, 0, 5, 0);
    TSpecznak *mirrored = AddSpecznak(Layer, 3, Pnt{2, 0});
    Put(mirrored->Structur, 2, 0, 5, 0);
    // Mirroring in place makes no new element and has to work without a result buffer.
    DraftState().OutBufer = nullptr;
    const LIN axis{{0, 0}, {0, 1}};
    moved->Summet(false, axis, false);
    mirrored->Summet(false, axis, false);
    EXPECT_EQ(moved->Tp, (Pnt{-2, 0}));
    // The anchor goes from 2 to -2, so the drawing moves by -4 and keeps its direction: 2 to 5
    // becomes -2 to 1. The mirrored sign runs the other way, from -2 to -5.
    EXPECT_EQ(GeomAt(moved->Structur, 0), (LIN{{-2, 0}, {1, 0}}));
    EXPECT_EQ(mirrored->Tp, (Pnt{-2, 0}));
    EXPECT_EQ(GeomAt(mirrored->Structur, 0), (LIN{{-2, 0}, {-5, 0}}));
}

TEST_F(Composites, LineTypeChangeOfASignRecoloursItsThinLinesAndSmallTexts)
{
    DraftState().DrawOff = true;
    TSpecznak *z = AddSpecznak(Layer, 1, Pnt{});
    TEditLine *thin = Put(z->Structur, 0, 0, 1, 0, 2);
    TEditLine *thick = Put(z->Structur, 0, 0, 1, 0, 1);
    // The two texts follow the two lines, so they have indices 2 and 3 in the sign.
    for (double h : {5.0, 10.0})
        ASSERT_TRUE(AddText(z->Structur, TPColor{}, QString(), false, 0, h, 1, 0, 0, Pnt{}, QStringLiteral("Ra")));
    const TPColor red{0x0000FF, false};
    EXPECT_TRUE(z->NewTL_Color(2, red));
    // Offered shows that the sign filters by line type itself: the line of type 1 is not even
    // asked.
    EXPECT_EQ(thin->Offered, 1);
    EXPECT_EQ(thick->Offered, 0);
    EXPECT_EQ(z->Structur.Items(2)->ColorEl, red);          // 5 mm: a thin-line text
    EXPECT_NE(z->Structur.Items(3)->ColorEl, red);          // 10 mm: a main-line text
}

// ---------------------------------------------------------------------------
// Dimensions

TEST_F(Composites, DimensionNamesForLists)
{
    struct
    {
        // An unknown subtype falls back to the plain name of the type, as for {2, 9}; an unknown
        // type gives an empty name.
        uint8_t type, sub;
        const char *name;
    } cases[] = {
        {1, 0, "линейный"},          {1, 2, "линейный цепной"},  {4, 1, "радиальный с изл. с обр."},
        {5, 4, "диаметральный от общ.базы"}, {2, 9, "угловой"}, {6, 1, ""},
    };
    for (const auto &c : cases) {
        TRazmer r({});
        r.tiprazm = c.type;
        r.podtip = c.sub;
        EXPECT_EQ(r.FullImjRz(), QString::fromUtf8(c.name));
    }
}

// A linear dimension: extension lines from (0,0) and (20,0) up to y = 12,
// the dimension line at y = 10, a text.
TRazmer *Linear(TOblBufer &Layer)
{
    TRazmer *r = AddRazmer(Layer);
    r->tiprazm = rzLinear;
    r->Zna = 20;
    // The order matters to the tests: items 0 and 1 are the extension lines, whose starts are the
    // measured points, 2 is the dimension line and 3 the text.
    Put(r->Structur, 0, 0, 0, 12);
    Put(r->Structur, 20, 0, 20, 12);
    Put(r->Structur, 0, 10, 20, 10);
    AddText(r->Structur, TPColor{}, QString(), false, 0, 3.5, 1, 0, 0, Pnt{8, 11}, QStringLiteral("20"));
    DraftState().OutBufer = nullptr;
    return r;
}

TEST_F(Composites, CrossingWindowCatchesALinearDimensionByAMeasuredPoint)
{
    TRazmer *r = Linear(Layer);
    for (uint8_t sub : {0, 1}) {
        r->podtip = sub;
        bool us = false;
        // The window holds (20,0) but no line as a whole, so only the rule for measured points can
        // catch the dimension. With subtype 1 the second point does not count.
        r->Inokno(Pnt{19, -1}, Pnt{21, 1}, 2, us);   // the second measured point only
        EXPECT_EQ(us, sub == 0);
        // Around the first measured point the dimension is caught with both subtypes, here in mode
        // 4.
        r->Inokno(Pnt{-1, -1}, Pnt{1, 1}, 4, us);
        EXPECT_TRUE(us);
    }
}

TEST_F(Composites, StretchKeepsTheStoredValue)
{
    auto &k = DraftState().KomPoints;
    // The window covers the second extension line and the right end of the dimension line, but not
    // the first extension line or the start of the text at x = 8.
    k[1] = {15, -5};
    k[2] = {25, 15};
    for (bool builders : {false, true}) {
        TBuilderHooks hooks;
        hooks.Razmer = builders;
        TDraftHooksScope scope(&hooks);
        TRazmer *r = Linear(Layer);
        DraftState().OutBufer = &Out;
        r->LinRN(true, 5, 0);
        auto *c = static_cast<TRazmer *>(Out.Items(Out.Count() - 1));
        // The measured points are now 25 apart, yet the stored value must remain 20.
        EXPECT_EQ(c->Zna, 20);
        EXPECT_EQ(OutBufer(), &Out);
        if (builders) {
            // The builders get the stretched lines: the second measured point has moved from 20 to
            // 25, the first has stayed.
            EXPECT_EQ(hooks.Rebuilt[1].pl1, (Pnt{25, 0}));
            EXPECT_EQ(hooks.Rebuilt[0].pl1, (Pnt{0, 0}));
            // The single line added by the recording hook has taken the place of the four old
            // parts.
            EXPECT_EQ(c->Structur.Count(), 1);
        } else {
            // Only what the window covers moves; nothing is lost.
            ASSERT_EQ(c->Structur.Count(), 4);
            EXPECT_EQ(GeomAt(c->Structur, 1), (LIN{{25, 0}, {25, 12}}));
            EXPECT_EQ(GeomAt(c->Structur, 0), (LIN{{0, 0}, {0, 12}}));
        }
    }
}

TEST_F(Composites, MirrorRebuildsTheDimensionAndPlacesItsTextsAgain)
{
    // The document is there only to supply an undo list, whose state the test watches. TearDown
    // clears the thread's pointer to it.
    TOblOkn doc(QString(), 1);
    DraftState().CurrentOblOkn = &doc;
    ASSERT_NE(CurrentUndoList(), nullptr);
    const LIN axis{{0, 0}, {0, 1}};
    for (bool builders : {false, true}) {
        TBuilderHooks hooks;
        hooks.Razmer = builders;
        TDraftHooksScope scope(&hooks);
        TRazmer *r = Linear(Layer);
        // Opened before the mirror: the hook must find it closed while the texts are placed, and
        // it must be open again afterwards.
        CurrentUndoList()->es = true;
        DraftState().OutBufer = &Out;
        // Mirror makes a new dimension even in place.
        r->Summet(false, axis, false);
        EXPECT_TRUE(CurrentUndoList()->es);
        CurrentUndoList()->es = false;
        auto *c = static_cast<TRazmer *>(Out.Items(Out.Count() - 1));
        EXPECT_EQ(GeomAt(c->Structur, 1).pl1, (Pnt{-20, 0}));
        // The source keeps its place although ris is false, unlike a block, which is then mirrored
        // itself.
        EXPECT_EQ(GeomAt(r->Structur, 1).pl1, (Pnt{20, 0}));
        if (builders) {
            EXPECT_EQ(hooks.Texts, 1);
            EXPECT_TRUE(hooks.Mirrored);
            EXPECT_EQ(hooks.Mapped, (Pnt{-1, 0}));
            EXPECT_EQ(hooks.LinesBeforeTexts, 3);   // the text is left to the builders
            EXPECT_FALSE(hooks.UndoOpen);
        } else {
            ASSERT_EQ(c->Structur.Count(), 4);   // the text mirrored with the rest, still readable
            const auto &t = static_cast<const TText &>(*c->Structur.Items(3)).Tte;
            EXPECT_EQ(t.txt, QStringLiteral("20"));
            EXPECT_EQ(t.zerk, 0);
            // The text began at x = 8, so its image ends at -8. To stay readable with zerk 0 it
            // must start further left than that.
            EXPECT_LT(t.tp.xp, -8 + 1e-9);
        }
    }
}

} // namespace
