// Grooves of a panel view: their lines seen from both faces, marks and
// notes, and the hatched sections with their labels.
#include "PanelDrawersTestSupport.h"

#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/HiddenLineRemoval.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace drawings;

namespace {

class CutDrawer : public PanelDrawersTest
{
protected:
    // A channel along the line (X1, 200)-(X2, 200) of a 600 x 400 x 16
    // panel, its section the rectangle SX1..SX2 across, SY1..SY2 high.
    static std::unique_ptr<TDrCut> Channel(double X1, double X2, double SX1, double SX2, double SY1, double SY2)
    {
        auto d = std::make_unique<TDrCut>();
        d->FCut->SetName(QStringLiteral("Паз 6"));
        d->FCut->Trajectory().AddLine(X1, 200, X2, 200);
        d->FCut->Contour().AddRectangle(SX1, SY1, SX2, SY2);
        d->FPanelContour->AddRectangle(0, 0, 600, 400);
        d->FPanelLowZ = 0;
        d->FPanelHighZ = 16;
        d->FNumber = 1;
        return d;
    }
    static std::vector<TPdElem> SectionLines(const TCutViewDrawer &D)
    {
        return PdSelect(PdElems(D.OblBufer()), [](const TPdElem &e) {
            return e.Kind == ekLin && e.Block == QStringLiteral("Сечение паза") && !e.InHatch;
        });
    }
};

double CdLen(const TPdElem &E) { return PntDistance(E.P1, E.P2); }

bool CdHasLine(const T2DElemList &L, double Y, double X1, double X2)
{
    for (const T2DElement *e : L) {
        if (!e->IsLine())
            continue;
        const T2DLine &l = e->AsLine();
        if (std::abs(l.Pos1.y - Y) < 1e-3 && std::abs(l.Pos2.y - Y) < 1e-3 &&
            std::abs(std::min(l.Pos1.x, l.Pos2.x) - X1) < 1e-3 && std::abs(std::max(l.Pos1.x, l.Pos2.x) - X2) < 1e-3)
            return true;
    }
    return false;
}

} // namespace

TEST_F(CutDrawer, HiddenLineSetsKeepRealLinesAndDrawHiddenFirst)
{
    TDrHLLines l;
    l.AddHLLine(THLLine(TVector3d(0, 0, 0), TVector3d(10, 0, 5), nullptr), true);
    l.AddHLLine(THLLine(TVector3d(3, 3, 0), TVector3d(3, 3, 9), nullptr), true);   // a point seen end-on
    l.AddHLLine(THLLine(TVector3d(0, 5, 0), TVector3d(10, 5, 0), nullptr), false);
    EXPECT_EQ(l.FVisibleLines->Count(), 1);
    EXPECT_EQ(l.FHiddenLines->Count(), 1);
    TOblBufer layer(DrawerLayerNumber);
    l.Draw(layer, 0x0000FF);
    const auto all = PdElems(layer);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].LineType, 3);
    EXPECT_NEAR(all[0].P1.yp, 5, 1e-12);
    EXPECT_EQ(all[1].LineType, 1);
    EXPECT_EQ(all[1].Color, 0x0000FFu);
}

TEST_F(CutDrawer, SectionsByWhereTheGrooveEnds)
{
    struct TCase
    {
        const char *Name;
        double X1, X2, SX1, SX2;
        int Wavy;              // break lines
        double Left, Right;    // the panel section's extent
        bool GrooveOutline;
    };
    const TCase cases[] = {
        // Across the whole panel: the cross line ends on both long edges.
        {"across the panel", 0, 600, -200, 200, 0, -200, 200, false},
        {"ending inside", 100, 500, -5, 5, 2, -15, 15, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto cut = Channel(c.X1, c.X2, c.SX1, c.SX2, 8, 16);
        TCutViewDrawer d;
        d.Draw(*cut);
        const auto lines = SectionLines(d);
        const auto wavy = PdSelect(lines, [](const TPdElem &e) { return e.LineType == 6; });
        ASSERT_EQ(int(wavy.size()), c.Wavy);
        for (const TPdElem &w : wavy) {
            EXPECT_NEAR(w.P1.xp, w.P2.xp, 1e-9);
            EXPECT_NEAR(CdLen(w), 16, 1e-9);
            EXPECT_NEAR(std::abs(w.P1.xp), std::abs(c.Left), 1e-9);
        }
        double mn = 1e9, mx = -1e9;
        for (const TPdElem &e : lines) {
            EXPECT_TRUE(e.LineType == 1 || e.LineType == 6);
            mn = std::min({mn, e.P1.xp, e.P2.xp});
            mx = std::max({mx, e.P1.xp, e.P2.xp});
        }
        EXPECT_NEAR(mn, c.Left, 1e-9);
        EXPECT_NEAR(mx, c.Right, 1e-9);
        // The groove's own outline: lines that reach down to its bottom, 8.
        const bool groove = std::any_of(lines.begin(), lines.end(), [](const TPdElem &e) {
            return std::abs(e.P1.yp - 8) < 1e-9 && std::abs(e.P2.yp - 8) < 1e-9;
        });
        EXPECT_EQ(groove, c.GrooveOutline);
        EXPECT_EQ(cut->FNotMakeSeparateLines, !c.GrooveOutline);
        // A hatch follows the outline.
        const auto all = PdElems(d.OblBufer());
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const TPdElem &e) { return e.Kind == ekStrih; }));
    }
}

TEST_F(CutDrawer, SectionLabelIsPlacedInDrawingUnits)
{
    for (double mstb : {1.0, 0.2}) {
        SCOPED_TRACE(mstb);
        DraftState().mstb = mstb;
        // The groove 10..20 across its path: the section runs from 0 to 30.
        auto cut = Channel(100, 500, 10, 20, 8, 16);
        TCutViewDrawer d;
        d.Draw(*cut);
        const auto all = PdElems(d.OblBufer());
        const auto labels = PdSelect(all, [](const TPdElem &e) { return e.Kind == ekSpecznak && e.Sign == 34; });
        ASSERT_EQ(labels.size(), 1u);
        const auto texts = PdSelect(all, [](const TPdElem &e) { return e.Sign == 34 && e.Kind == ekText; });
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].Text, QStringLiteral("А-А"));
        // The sign centred over the section, 2 mm of paper above it.
        TElement *sign = d.OblBufer().Items(d.OblBufer().Count() - 1);
        Pnt a, b;
        sign->Gabarit(a, b);
        EXPECT_NEAR((a.xp + b.xp) / 2, 15, 1e-6);
        EXPECT_NEAR(labels[0].P1.yp, 16 + 2 / mstb, 1e-6);
    }
}

TEST_F(CutDrawer, PocketHasNoSectionAndItsMarkNoClearance)
{
    Adv().CutsViewDraw = true;
    auto pocket = std::make_unique<TDrCut>();
    pocket->FCut->SetCutType(fctExtrusion);
    pocket->FCut->Contour().AddRectangle(100, 100, 300, 200);
    pocket->FCut->SetThickness(-5);
    pocket->FPanelContour->AddRectangle(0, 0, 600, 400);
    pocket->FPanelHighZ = 16;
    pocket->FNumber = 1;
    EXPECT_TRUE(pocket->FrontSide());

    TDrCutList list;
    TFurnPanel *p = Panel();
    std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
    c->SetCutType(fctExtrusion);
    c->Contour().AddRectangle(100, 100, 300, 200);
    c->SetThickness(0.0005);
    Params().SetMode(dmContourEditor);
    EXPECT_EQ(list.AddNew(*c, *p, nullptr), nullptr);   // too shallow
    c->SetThickness(-5);
    ASSERT_NE(list.AddNew(*c, *p, pocket->FPanelContour.get()), nullptr);
    TCutsViewDrawer sections;
    sections.Draw(list);
    EXPECT_EQ(sections.List().Count(), 0);
    EXPECT_EQ(sections.OblBufer().Count(), 0);
    Params().SetMode(dmDefault);

    pocket->Draw(0x000000);
    const auto all = PdElems(pocket->OblBufer());
    const auto marks = PdSelect(all, [](const TPdElem &e) { return e.Kind == ekSpecznak && e.Sign == 40; });
    ASSERT_EQ(marks.size(), 1u);
    // The longest element of the outline is a long side: its middle is 200
    // along x; the strokes start 2 mm off it, no room left for a section.
    const auto strokes = PdSelect(all, [](const TPdElem &e) { return e.Sign == 40 && e.Kind == ekLin; });
    ASSERT_FALSE(strokes.empty());
    double nearest = 1e9;
    for (const TPdElem &s : strokes)
        for (const Pnt &q : {s.P1, s.P2})
            for (double y : {100.0, 200.0})
                nearest = std::min(nearest, PntDistance(q, Pnt{200, y}));
    EXPECT_NEAR(nearest, 2, 1e-6);
}

TEST_F(CutDrawer, FrontSideBySection)
{
    struct TCase
    {
        const char *Name;
        double Y1, Y2;
        bool Front;
    };
    const TCase cases[] = {
        {"from the back face", 0 - 1, 8, false},
        {"from the front face", 8, 16 + 1, true},
        {"through, more above", 0, 16, false},   // equal halves of a plain box read as not front
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto cut = Channel(100, 500, -5, 5, c.Y1, c.Y2);
        EXPECT_EQ(cut->FrontSide(), c.Front);
    }
    // Through the panel with more of the section in its upper half.
    auto t = Channel(100, 500, -5, 5, 0, 16);
    t->FCut->Contour().Clear();
    t->FCut->Contour().AddLine(-5, 0, 5, 0);
    t->FCut->Contour().AddLine(5, 0, 10, 16);
    t->FCut->Contour().AddLine(10, 16, -10, 16);
    t->FCut->Contour().AddLine(-10, 16, -5, 0);
    EXPECT_TRUE(t->FrontSide());
}

TEST_F(CutDrawer, NoteNamesTheGroove)
{
    Adv().CutsDrawSpecznak = true;
    struct TCase
    {
        const char *Name;
        QString Sign, CutName, Note;
    };
    const TCase cases[] = {
        {"nameless first groove", "", "", "Паз1"},
        {"by name", "", " Паз\nпод ДВП ", "Пазпод ДВП"},
        {"by sign", "П1", "Паз", "П1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto cut = Channel(100, 500, -5, 5, 8, 16);
        cut->FCut->SetSign(c.Sign);
        cut->FCut->SetName(c.CutName);
        EXPECT_EQ(cut->NoteText(), c.Note);
        // The note is a leader with a shelf (its text needs the drafting
        // font's measures, which a test without a GUI application lacks).
        cut->Draw(0);
        const auto notes = PdSelect(PdElems(cut->OblBufer()),
                                    [](const TPdElem &e) { return e.Kind == ekSpecznak && e.Sign == 1; });
        EXPECT_EQ(notes.size(), 1u);
    }
}

TEST_F(CutDrawer, ProfiledBandsOfOneRunMakeOneGroove)
{
    TFurnPanel *p = Panel();
    for (int elem : {0, 2}) {
        TFurnButt *b = p->Butts().Add();
        b->SetElemIndex(elem);
        b->SetThickness(2);
        b->SetCutIndex(3);
        b->SetSign(QStringLiteral("ПФ"));
        auto profile = std::make_unique<T2DElemList>();
        profile->AddRectangle(-2, 0, 0, 16);
        b->SetProfile(std::move(profile));
    }
    p->Build();
    Params().SetMode(dmContourEditor);
    TDrCutList list;
    list.AddButts(*p, nullptr);
    ASSERT_EQ(list.Count(), 1);
    TDrCut &d = *list[0];
    EXPECT_EQ(d.FCut->Name(), QStringLiteral("ПФ"));
    EXPECT_EQ(d.FProfile->Count(), 4);
    T2DElemList rest;
    rest.AddList(d.FCut->Trajectory(), true);
    int chains = 0;
    while (rest.Count() > 0) {
        T2DElemList chain;
        ASSERT_TRUE(rest.FindContour(chain, false));
        ++chains;
    }
    EXPECT_EQ(chains, 2);
}

TEST_F(CutDrawer, ViewsFromBothFacesByRealBooleans)
{
    TFurnPanel *p = Panel();
    p->Build();
    const int objects = FDesigner.Model()->Count();
    const int triangles = p->TriCount();
    std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
    c->SetName(QStringLiteral("Паз"));
    c->Trajectory().AddLine(0, 200, 600, 200);
    c->Contour().AddRectangle(-5, p->HighZ() - 8, 5, p->HighZ() + 1);
    Params().SetMode(dmDefault);
    TDrCutList list;
    TDrCut *d = list.AddNew(*c, *p, nullptr);
    ASSERT_NE(d, nullptr);
    // The groove's edges on the face it is cut from: seen from the front,
    // hidden from the back.
    for (double y : {195.0, 205.0}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(CdHasLine(*d->FFrontCut->FVisibleLines, y, 0, 600));
        EXPECT_TRUE(CdHasLine(*d->FBackCut->FHiddenLines, y, 0, 600));
    }
    // Nothing made for the views stays with the panel.
    EXPECT_EQ(FDesigner.Model()->Count(), objects);
    EXPECT_EQ(p->TriCount(), triangles);
}

TEST_F(CutDrawer, MirrorShowsTheGrooveFromTheOtherFace)
{
    auto cut = Channel(100, 500, 2, 6, 8, 16);
    cut->FFrontCut->FVisibleLines->AddLine(0, 0, 10, 0);
    cut->FProfile->AddLine(1, 0, 3, 0);
    cut->Transform(Make2DScale(-1, 1), sAxisX);
    EXPECT_EQ(cut->FFrontCut->FVisibleLines->Count(), 0);
    ASSERT_EQ(cut->FBackCut->FVisibleLines->Count(), 1);
    EXPECT_NEAR(cut->FBackCut->FVisibleLines->Objects(0)->AsLine().Pos2.x, -10, 1e-12);
    EXPECT_FALSE(cut->FDrawSPC);
    EXPECT_DOUBLE_EQ(cut->FPanelHighZ, 0);
    EXPECT_DOUBLE_EQ(cut->FPanelLowZ, -16);
    T2DPoint mn, mx;
    cut->FCut->Contour().Gabarits(mn, mx);
    EXPECT_NEAR(mn.x, -6, 1e-12);
    EXPECT_NEAR(mx.x, -2, 1e-12);
    cut->FProfile->Gabarits(mn, mx);
    EXPECT_NEAR(mn.x, -3, 1e-12);
    // The path mirrored with the view and still running the same way.
    const T2DLine &path = cut->FCut->Trajectory().Objects(0)->AsLine();
    EXPECT_NEAR(path.Pos1.x, -100, 1e-12);
    EXPECT_NEAR(path.Pos2.x, -500, 1e-12);
    // A turn alone changes no face.
    auto turned = Channel(100, 500, 2, 6, 8, 16);
    turned->Transform(Make2DRotation(std::numbers::pi / 2), sNone);
    EXPECT_TRUE(turned->FDrawSPC);
    EXPECT_DOUBLE_EQ(turned->FPanelHighZ, 16);
}
