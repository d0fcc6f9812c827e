// The drawing sheet of a panel: the preparation of its holes, the weighing of
// its arrangements, its one or two pages and their names, and the band signs
// of a panel drawn without a sheet.
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"
#include "TableCells.h"

#include "core/LibManager.h"
#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "draft2d/model/RWFiles.h"
#include "platform/Classes.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsDrawersContour.h"
#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsPanelDrawers.h"
#include "furniture/FastenersDrilling.h"
#include "core/XBSFormat.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

// Builds panels with holes, bands and grooves in memory and checks the sheet that TDrawingPanel
// drafts from them. A panel is built, a TDrawingObj takes a copy of it, holes go into the entry's
// HoleList, and the sheet's constructor prepares holes and contour before DrawAction arranges the
// views and draws one or two pages. Settings behind Params() and Adv() and the scale in
// DraftState() are shared state, so each test sets them before it constructs the sheet. Results
// are read from the sheet's documents, its contour drawers and its list of weighed arrangements.
extern const char DrawingsGoldenDir[];

using namespace drawings;

namespace {

// The position is the mouth of the hole and Dir points into the material, so the bore covers Depth
// from the mouth along Dir. A diameter of 0 is for shaped holes, which get their outline through
// SetContour afterwards.
std::unique_ptr<TDrilledHole> PsHole(double X, double Y, double Z, const TVector3d &Dir, double D, double Depth,
                                   THoleDrillMode Mode = hdmBlind)
{
    auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
    h->Position = TVector3d(X, Y, Z);
    h->Direction = Dir;
    h->SetDiameter(D);
    h->Depth = Depth;
    h->DrillMode = Mode;
    return h;
}

// With the mouths used here PsDown starts at z = 16 and enters from the face, and PsUp starts at z
// = 0 and enters from the back. Swapping one without the other would point the hole out of the
// panel.
const TVector3d PsDown(0, 0, -1), PsUp(0, 0, 1);

// Holds one entry at a time. Each call of Entry() replaces and destroys the one before, so a
// reference from an earlier call must not be used after the next.
class PanelSheetTest : public PanelDrawersTest
{
protected:
    // A drawing entry of a 600 x 400 panel lying in the world's XY plane.
    TDrawingObj &Entry(double W = 600, double H = 400)
    {
        // The panel is built before the copy is taken. A test that changes the panel afterwards
        // has to delete the copy and make it again, while holes can be added straight to the
        // entry's HoleList.
        TFurnPanel *p = Panel(W, H);
        p->Build();
        FObj = std::make_unique<TDrawingObj>(p);
        FObj->MakeCopy();
        return *FObj;
    }
    // Blind holes on both faces.
    void BothFaces(TDrawingObj &E)
    {
        // One bore runs from z = 16 down to 6, the other from z = 0 up to 12, at different places,
        // so neither is through and they cannot be merged. That leaves work on both faces, which
        // is what calls for a second view.
        E.HoleList.Add(PsHole(100, 100, 16, PsDown, 5, 10));
        E.HoleList.Add(PsHole(300, 200, 0, PsUp, 8, 12));
    }
    std::unique_ptr<TDrawingObj> FObj;
};

// ---------------------------------------------------------------------------
// Holes

struct PsMergeCase
{
    const char *Name;
    // Factories rather than holes: a unique_ptr cannot be copied out of an initializer list, and
    // MergeHoles changes the holes it is given, so each case makes its own.
    std::vector<std::function<std::unique_ptr<TDrilledHole>()>> Holes;
    // Passed on to MergeHoles as its second argument. It decides whether exact duplicates are
    // removed; the first case shows that a bore met from both ends is joined even when it is
    // false.
    bool Duplicates;
    // What is left: diameter, depth and through of each hole in order.
    std::vector<std::tuple<double, double, bool>> Left;
};

TEST_F(PanelSheetTest, MergeHolesTable)
{
    // In the first case one hole goes from z = 16 down 8 to z = 8 and the other from z = 8 up 8 to
    // z = 16. They fill the same stretch, so one hole of diameter 8 and depth 8 is left. In the
    // last case the automatic mode must come out as blind, since the hole enters through the edge
    // y = 0.
    const PsMergeCase cases[] = {
        {"bore from both ends keeps the larger radius",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 8); }, [] { return PsHole(100, 100, 8, PsUp, 8, 8); }},
         false,
         {{8, 8, false}}},
        {"through beats blind at its place",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 10); },
          [] { return PsHole(100, 100, 16, PsDown, 5, 16, hdmThrough); }},
         true,
         {{5, 16, true}}},
        {"blind after a through one is dropped",
         {[] { return PsHole(100, 100, 16, PsDown, 8, 16, hdmThrough); }, [] { return PsHole(100, 100, 16, PsDown, 5, 10); }},
         true,
         {{8, 16, true}}},
        {"two through holes keep the larger diameter",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 16, hdmThrough); },
          [] { return PsHole(100, 100, 16, PsDown, 8, 16, hdmThrough); }},
         true,
         {{8, 16, true}}},
        {"exact duplicates go",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 10); }, [] { return PsHole(100, 100, 16, PsDown, 5, 10); }},
         true,
         {{5, 10, false}}},
        {"duplicates stay without the setting",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 10); }, [] { return PsHole(100, 100, 16, PsDown, 5, 10); }},
         false,
         {{5, 10, false}, {5, 10, false}}},
        {"holes elsewhere stay",
         {[] { return PsHole(100, 100, 16, PsDown, 5, 10); }, [] { return PsHole(200, 100, 16, PsDown, 5, 16, hdmThrough); }},
         true,
         {{5, 10, false}, {5, 16, true}}},
        {"an end hole becomes blind",
         {[] { return PsHole(100, 0, 8, TVector3d(0, 1, 0), 8, 30, hdmAutomatic); }},
         true,
         {{8, 30, false}}},
    };
    for (const PsMergeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TDrilledHole>> holes;
        for (const auto &make : c.Holes)
            holes.push_back(make());
        // Works in place: merged holes vanish from the vector and the survivors keep their order,
        // which is why the results can be compared by index.
        TDrawingPanel::MergeHoles(holes, c.Duplicates);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(holes.size(), c.Left.size());
        for (size_t i = 0; i < holes.size(); ++i) {
            EXPECT_DOUBLE_EQ(holes[i]->Diameter(), std::get<0>(c.Left[i]));
            EXPECT_DOUBLE_EQ(holes[i]->Depth, std::get<1>(c.Left[i]));
            EXPECT_EQ(holes[i]->DrillMode == hdmThrough, std::get<2>(c.Left[i]));
            // Not being through is not enough: the mode has to be settled as blind, so an
            // automatic one left over would fail here.
            if (!std::get<2>(c.Left[i]))
                EXPECT_EQ(holes[i]->DrillMode, hdmBlind);
        }
    }
}

// A shaped hole drilled through joins the outline; a blind one becomes a
// pocket; neither is left as a hole.
TEST_F(PanelSheetTest, ShapedHolesJoinTheOutlineOrBecomeGrooves)
{
    TDrawingObj &e = Entry();
    T2DElemList square;
    square.AddRectangle(-10, -10, 10, 10);
    // The diameter is 0 because the square gives the shape. Only the drill mode and depth separate
    // this hole from the next one, and they alone decide between outline and pocket.
    auto through = PsHole(200, 200, 16, PsDown, 0, 16, hdmThrough);
    through->SetContour(&square);
    auto blind = PsHole(400, 200, 16, PsDown, 0, 6);
    blind->SetContour(&square);
    e.HoleList.Add(std::move(through));
    e.HoleList.Add(std::move(blind));
    TDrawingPanel sheet(&e);
    const TContourDrawer &d = sheet.OrigContourDrawer();
    EXPECT_EQ(d.AllHoles().Count(), 0);
    // Four sides of the panel plus four of the through square. Had the blind square joined the
    // outline as well, there would be 12.
    EXPECT_EQ(d.ContWithButts().Count(), 8);
    EXPECT_EQ(d.ContWithOutButts().Count(), 8);
    // The drawer is handed out as const while CutList() needs a non-const object, hence the cast.
    // The count is asserted first because element 0 is read next.
    ASSERT_EQ(const_cast<TContourDrawer &>(d).CutList().Count(), 1);
    const TFurnCut &pocket = *const_cast<TContourDrawer &>(d).CutList()[0]->FCut;
    EXPECT_EQ(pocket.CutType(), fctExtrusion);
    // The pocket's depth is stored as a negative thickness: a hole 6 deep gives -6.
    EXPECT_DOUBLE_EQ(pocket.Thickness(), -6);
    T2DPoint lo, hi;
    pocket.Contour().Gabarits(lo, hi);
    // The square reaches 10 to each side of its centre (400, 200), so its left edge is at 390 and
    // its top at 210.
    EXPECT_NEAR(lo.x, 390, 1e-9);
    EXPECT_NEAR(hi.y, 210, 1e-9);
}

// A shaped hole's outline lies in the hole's own frame, whose z is the
// drilling direction: drilled from the face, the outline is turned over in
// the panel's plane (as the body the hole cuts is); drilled from the back it
// is not. The pocket the sheet makes of it covers what the hole cuts.
TEST_F(PanelSheetTest, ShapedHolesCutWhereTheirHoleDoes)
{
    // A right triangle, symmetric about neither axis.
    T2DElemList outline;
    // Legs of 10 along x and 5 along y from the origin. Turning the outline over moves its
    // bounding box to the other side of the hole's centre, which a centred square would not show.
    outline.AddLine(0, 0, 10, 0);
    outline.AddLine(10, 0, 0, 5);
    outline.AddLine(0, 5, 0, 0);
    const T2DPoint corners[] = {{0, 0}, {10, 0}, {0, 5}};
    for (const TVector3d &dir : {PsDown, PsUp}) {
        SCOPED_TRACE(dir.z < 0 ? "from the face" : "from the back");
        TDrawingObj &e = Entry();
        auto h = PsHole(300, 200, dir.z < 0 ? 16 : 0, dir, 0, 6);
        h->SetContour(&outline);
        T2DPoint lo{1e300, 1e300}, hi{-1e300, -1e300};
        // The expected box comes from the hole's own transform, corner by corner. It has to be
        // worked out here, since the hole is moved into the entry below and the pointer is null
        // from then on.
        for (const T2DPoint &c : corners) {
            const TVector3d p = VectorTransform(TVector3d(c.x, c.y, 0), h->TransformMatrix());
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        e.HoleList.Add(std::move(h));
        TDrawingPanel sheet(&e);
        TContourDrawer &d = const_cast<TContourDrawer &>(sheet.OrigContourDrawer());
        ASSERT_EQ(d.CutList().Count(), 1);
        T2DPoint a, b;
        d.CutList()[0]->FCut->Contour().Gabarits(a, b);
        EXPECT_NEAR(a.x, lo.x, 1e-9);
        EXPECT_NEAR(a.y, lo.y, 1e-9);
        EXPECT_NEAR(b.x, hi.x, 1e-9);
        EXPECT_NEAR(b.y, hi.y, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Arrangements

TEST_F(PanelSheetTest, ChooseAlignItemTable)
{
    // Only the width and height differ between the items; the other arguments are the same for
    // all, so the choice can depend on nothing but size and order.
    auto item = [](double W, double H) { return TContoursAlingItem(0, drawings::sNone, TBoundRect2P(0, 0, W, H), 1); };
    struct Case
    {
        const char *Name;
        std::vector<TContoursAlingItem> Items;
        TBoundRect2P Area;
        int Chosen;
    };
    // The area of 140 x 100 has the aspect 1.4. An item of 100 x 50 has 2, which is 0.6 away, and
    // 50 x 100 has 0.5, which is 0.9 away, so the first wins. When nothing fits, 300 x 200 with
    // 1.5 still beats 150 x 300 with 0.5. Chosen is an index into Items, and -1 stands for an
    // empty list.
    const Case cases[] = {
        {"aspect 2 beats 0.5 in an area of 1.4", {item(100, 50), item(50, 100)}, TBoundRect2P(0, 0, 140, 100), 0},
        {"the closer aspect wins", {item(50, 100), item(100, 50)}, TBoundRect2P(0, 0, 140, 100), 1},
        {"only what fits takes part", {item(100, 70), item(150, 100)}, TBoundRect2P(0, 0, 140, 100), 0},
        {"none fits: all take part", {item(150, 300), item(300, 200)}, TBoundRect2P(0, 0, 140, 100), 1},
        {"a tie keeps the earlier", {item(100, 50), item(50, 25)}, TBoundRect2P(0, 0, 140, 100), 0},
        {"an area without height keeps the first", {item(100, 50), item(140, 100)}, TBoundRect2P(), 0},
        {"no variants", {}, TBoundRect2P(0, 0, 140, 100), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDrawingPanel::ChooseAlignItem(c.Items, c.Area), c.Chosen) << c.Name;
}

// Blind holes on both faces with two views: the plain and the turned
// arrangement, each with the second view right and below; without automatic
// turning the plain ones only; one view without it gives one variant.
TEST_F(PanelSheetTest, VariantsByViewsAndTurning)
{
    // The second view depends on holes in both faces, and its place is left open, so the sheet has
    // to weigh it both at the right and below.
    Adv().SecondViewDraw = svdHolesFrontAndBack;
    Adv().SecondViewPosition = svpAuto;
    struct Case
    {
        TRotatePanel Rotate;
        bool BothFaces;
        std::vector<std::pair<bool, TSortAxis>> Variants;   // turned, mirror
    };
    // Two places for the second view times two orientations make four variants. rpModel drops the
    // turned ones and leaves two. With holes in one face there is no second view and the mirror
    // axis is sNone, so only the orientation can vary: two variants or one.
    const Case cases[] = {
        {rpAuto, true, {{false, drawings::sAxisX}, {false, drawings::sAxisY}, {true, drawings::sAxisX}, {true, drawings::sAxisY}}},
        {rpModel, true, {{false, drawings::sAxisX}, {false, drawings::sAxisY}}},
        {rpAuto, false, {{false, drawings::sNone}, {true, drawings::sNone}}},
        {rpModel, false, {{false, drawings::sNone}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Rotate) * 10 + c.BothFaces);
        Adv().RotatePanel = c.Rotate;
        TDrawingObj &e = Entry();
        if (c.BothFaces)
            BothFaces(e);
        else
            e.HoleList.Add(PsHole(100, 100, 16, PsDown, 5, 10));
        TDrawingPanel sheet(&e);
        // The number of views is already known once the sheet is constructed; the variants are
        // read only after DrawAction.
        EXPECT_EQ(sheet.DrawContourCount(), c.BothFaces ? 2 : 1);
        sheet.DrawAction();
        ASSERT_EQ(sheet.AlignVariants().size(), c.Variants.size());
        for (size_t i = 0; i < c.Variants.size(); ++i) {
            const TContoursAlingItem &v = sheet.AlignVariants()[i];
            // The angle is a floating value, so anything beyond 0.001 either way counts as turned.
            EXPECT_EQ(std::abs(v.Angle) > 0.001, c.Variants[i].first) << i;
            EXPECT_EQ(v.Mirror, c.Variants[i].second) << i;
            EXPECT_GT(v.NewMstb, 0) << i;
        }
        // The drawers left are those of the chosen arrangement.
        if (c.BothFaces)
            EXPECT_NE(sheet.ContourDrawers().RightDrawer() == nullptr,
                      sheet.ContourDrawers().BottomDrawer() == nullptr);
    }
}

// ---------------------------------------------------------------------------
// Pages

TEST_F(PanelSheetTest, BarePanelGivesOnePage)
{
    TDrawingObj &e = Entry();
    TDrawingPanel sheet(&e);
    sheet.DrawAction();
    EXPECT_FALSE(sheet.SecondPageExist());
    EXPECT_EQ(sheet.ChildOblOkn(), nullptr);
    // The first index picks the view in the document and the second a layer in that view. The
    // sheet's drawing is on this layer.
    EXPECT_FALSE(sheet.OblOkn().Items(1)->Items(1)->Count() == 0);
    EXPECT_EQ(sheet.DrawContourCount(), 1);
    // With a single view the left place holds the original drawer itself, compared by address, and
    // not a copy of it.
    EXPECT_EQ(sheet.ContourDrawers().LeftDrawer(), &sheet.OrigContourDrawer());
    // The title block's sizes: the blank's, then the part's, as the view
    // shows them (the page may turn the panel to suit the area).
    const TBoundRect2P g = sheet.GetObjGabarits();
    // The rectangle is used here as two pairs of sizes, not as corners: each point carries a width
    // in xp and a height in yp. For this bare panel both pairs are equal.
    const double w = g.BottomLeft.xp, h = g.BottomLeft.yp;
    EXPECT_NEAR(std::min(w, h), 400, 1e-9);
    EXPECT_NEAR(std::max(w, h), 600, 1e-9);
    EXPECT_NEAR(g.TopRight.xp, w, 1e-9);
    EXPECT_NEAR(g.TopRight.yp, h, 1e-9);
}

// The blank contour of its own layer: the block leaves the sheet's layer
// for a layer of its name.
TEST_F(PanelSheetTest, BlankContourOnItsOwnLayer)
{
    const QString name = QStringLiteral("Контур заготовки");
    // Counts the blocks of that name lying directly on a layer; it does not look inside other
    // blocks.
    auto blocks = [&](const TOblBufer &L) {
        int n = 0;
        for (int i = 0; i < L.Count(); ++i)
            n += L.Items(i)->nom == ekBlock && L.Items(i)->BlockName() == name;
        return n;
    };
    for (TContourBlankType kind : {cbtDraw, cbtDraw2Layer}) {
        Adv().ContourBlankType = kind;
        TDrawingPanel sheet(&Entry());
        sheet.DrawAction();
        const TOblWid &view = *sheet.OblOkn().Items(1);
        const TOblBufer *own = view.FindLayerObj(name);
        // cbtDraw leaves the block on the sheet's layer and makes no layer of that name.
        // cbtDraw2Layer must do both opposite things: no block here, and exactly one on the layer
        // found by name.
        EXPECT_EQ(blocks(*view.Items(1)), kind == cbtDraw ? 1 : 0);
        ASSERT_EQ(own != nullptr, kind == cbtDraw2Layer);
        if (own)
            EXPECT_EQ(blocks(*own), 1);
    }
}

// The band table sent to page 2 makes a page there only for short signs; the
// second page is drawn at scale 1 and the pages are named by number.
TEST_F(PanelSheetTest, BandTableOnPageTwo)
{
    // Set once for both kinds, so the kind of sign alone decides whether page 2 appears.
    Params().ActiveSet()->Drawing->ElemsPage->ButtsNextList = true;
    for (TButtDrawType kind : {bdFull, bdShort}) {
        SCOPED_TRACE(int(kind));
        Adv().ButtsDrawType = kind;
        TDrawingObj &e = Entry();
        TFurnPanel &p = static_cast<TFurnPanel &>(*e.OriginalObj());
        TFurnButt *b = p.Butts().Add();
        b->SetElemIndex(0);
        b->SetThickness(2);
        b->SetMaterial(QStringLiteral("ПВХ 2"));
        b->SetSign(QStringLiteral("К2"));
        // Entry() took its copy before the band was added to the original panel. Without a new
        // copy the sheet would be built from a panel that has no band.
        e.DeleteCopy();
        e.MakeCopy();
        TDrawingPanel sheet(&e);
        sheet.DrawAction();
        EXPECT_EQ(sheet.SecondPageExist(), kind == bdShort);
        if (kind == bdFull)
            continue;
        ASSERT_NE(sheet.ChildOblOkn(), nullptr);
        EXPECT_DOUBLE_EQ(sheet.ChildOblOkn()->Items(1)->MstbW, 1);
        EXPECT_FALSE(sheet.ChildOblOkn()->Pusto());

        TFakeSheetWindows host;
        // The host is a local object reached through a global hook. The hook is cleared right
        // after the windows are made, so it cannot point to a host that has gone out of scope.
        SetDrawingWindows(&host);
        sheet.CreateWindow(QStringLiteral("Полка"));
        SetDrawingWindows(nullptr);
        ASSERT_EQ(host.Items.size(), 2u);
        EXPECT_EQ(host.Items[0]->Caption, QStringLiteral("Полка Лист1"));
        EXPECT_EQ(host.Items[1]->Caption, QStringLiteral("Полка Лист2"));
        EXPECT_EQ(host.Items[1]->Sheet().Items(1)->MstbW, 1);

        ILibraryPtr lib = GetLibManager().CreateLibrary(FSettings.Dir("drawings.qyn"));
        sheet.SaveToLibrary(*lib, QStringLiteral("Полка"));
        QStringList files;
        lib->GetFiles(lib->GetActivePath(), files);
        // Sorted so that the comparison does not depend on the order in which the library lists
        // its files.
        files.sort();
        EXPECT_EQ(files, (QStringList{QStringLiteral("Полка Лист1.ldw"), QStringLiteral("Полка Лист2.ldw")}));

        // A file takes page 1 only.
        const QString file = FSettings.Dir("sheet.ldw");
        sheet.SaveToFile(file);
        TOblOkn back(QString(), 1.0);
        ASSERT_TRUE(TRWFiles::ReadLDWFromFile(file, &back));
        // Page 2 is drawn at scale 1, so a scale other than 1 in the file read back shows that
        // page 1 was written.
        EXPECT_NE(back.Items(1)->MstbW, 1);
    }
}

// Each element the settings send to page 2 makes that page when it has
// something to show, and only then; the page is drawn at scale 1.
TEST_F(PanelSheetTest, ElementsOnPageTwo)
{
    struct Case
    {
        const char *Name;
        // Runs before the panel is built and copied, so it may change the settings, the panel and
        // the entry's holes freely.
        std::function<void(TCreateDrawingsParamsSet &, TFurnPanel &, TDrawingObj &)> Set;
        bool Page2;
    };
    auto holes = [](TDrawingObj &E) { E.HoleList.Add(PsHole(100, 100, 16, PsDown, 5, 10)); };
    // A straight piece of 200 followed by an arc of radius 100 about (200, 100). The arc starts at
    // (200, 0), where the line ends, and leaves it without a corner.
    auto bend = [](TFurnPanel &P) {
        T2DElemList line;
        line.AddLine(0, 0, 200, 0);
        line.AddArc(T2DPoint{200, 0}, T2DPoint{300, 100}, T2DPoint{200, 100}, true);
        P.SetBentContour(&line);
        P.SetBent(true);
    };
    // The cut is constructed on the panel and is not deleted here. It runs along y = 30 over the
    // full length of 600, and its section is 4 wide and goes from 8 to 17.
    auto groove = [](TFurnPanel &P) {
        TFurnCut *c = new TFurnCut(&P);
        c->SetName(QStringLiteral("Паз"));
        c->Trajectory().AddLine(0, 30, 600, 30);
        c->Contour().AddRectangle(-2, 8, 2, 17);
    };
    // The cases that give no page each lack one condition of a case that does: no holes, the table
    // switched off, or a flat panel. The switch that sends an element to page 2 is therefore not
    // enough by itself.
    const Case cases[] = {
        {"hole coordinates",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &, TDrawingObj &E) {
             S.Drawing->ElemsPage->TableHolesCoordNextList = true;
             S.Drawing->AdvParams->TableHolesCoordDraw = true;
             holes(E);
         },
         true},
        {"hole coordinates without holes",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &, TDrawingObj &) {
             S.Drawing->ElemsPage->TableHolesCoordNextList = true;
             S.Drawing->AdvParams->TableHolesCoordDraw = true;
         },
         false},
        {"hole coordinates not drawn",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &, TDrawingObj &E) {
             S.Drawing->ElemsPage->TableHolesCoordNextList = true;
             S.Drawing->AdvParams->TableHolesCoordDraw = false;
             holes(E);
         },
         false},
        {"bent view",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &P, TDrawingObj &) {
             S.Drawing->ElemsPage->PanelBentNextList = true;
             S.Drawing->AdvParams->PanelBentAddTopView = true;
             bend(P);
         },
         true},
        {"bent view of a flat panel",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &, TDrawingObj &) {
             S.Drawing->ElemsPage->PanelBentNextList = true;
             S.Drawing->AdvParams->PanelBentAddTopView = true;
         },
         false},
        {"groove sections",
         [&](TCreateDrawingsParamsSet &S, TFurnPanel &P, TDrawingObj &) {
             S.Drawing->ElemsPage->CutsNextList = true;
             S.Drawing->AdvParams->CutsViewDraw = true;
             groove(P);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the settings of the case before, so its page 2 switches do not carry over. The
        // reference to the active set has to be taken after this call.
        FreeCreateDrawingsParams();
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.Shtamp->ShtampType = shtNone;
        TFurnPanel *p = Panel(600, 400);
        auto e = std::make_unique<TDrawingObj>(p);
        c.Set(set, *p, *e);
        p->Build();
        // The copy is taken last, after the case has changed the panel and the panel has been
        // built, so the sheet sees the bend or the groove.
        e->MakeCopy();
        TDrawingPanel sheet(e.get());
        sheet.DrawAction();
        ASSERT_EQ(sheet.SecondPageExist(), c.Page2);
        if (!c.Page2)
            continue;
        ASSERT_NE(sheet.ChildOblOkn(), nullptr);
        EXPECT_DOUBLE_EQ(sheet.ChildOblOkn()->Items(1)->MstbW, 1);
        EXPECT_FALSE(sheet.ChildOblOkn()->Pusto());
    }
}

// Page 2 failing half way: the sheet keeps page 1 as its document and the
// drafting state is as it was.
TEST_F(PanelSheetTest, PageTwoFailingRestoresTheSheet)
{
    // The error is thrown only while the page 2 alignment is the active one, so page 1 is already
    // drawn when it strikes. That makes it possible to check that page 1 survives.
    struct TFailingPage2 : TDrawingPanel
    {
        using TDrawingPanel::TDrawingPanel;
        TBoundRect2P GetDrawingArea() override
        {
            if (PanelAlignViewsActive() == &AlignModelPage2())
                throw EConvertError(QStringLiteral("page 2"));
            return TDrawingPanel::GetDrawingArea();
        }
    };
    Params().ActiveSet()->Drawing->ElemsPage->ButtsNextList = true;
    Adv().ButtsDrawType = bdShort;
    TDrawingObj &e = Entry();
    TFurnPanel &p = static_cast<TFurnPanel &>(*e.OriginalObj());
    p.Butts().Add()->SetElemIndex(0);
    e.DeleteCopy();
    e.MakeCopy();
    TFailingPage2 sheet(&e);
    // The document's address before drawing. While page 2 is being drawn the sheet may work on
    // another document, and after the error OblOkn() must give this one again.
    TOblOkn *own = &sheet.OblOkn();
    TDraftState &st = DraftState();
    TOblOkn *current = st.CurrentOblOkn;
    // The error has to reach the caller, and the checks below read the state it leaves: page 1
    // drawn and active, the current document as before and the scale at 1.
    EXPECT_THROW(sheet.DrawAction(), EConvertError);
    EXPECT_EQ(&sheet.OblOkn(), own);
    EXPECT_FALSE(own->Pusto());
    EXPECT_EQ(sheet.PanelAlignViewsActive(), &sheet.AlignModelPage1());
    EXPECT_EQ(st.CurrentOblOkn, current);
    EXPECT_EQ(st.mstb, 1);
}

// The orientation routine turns a panel standing turned in the world into
// its drawing position; the contour editor keeps the panel's coordinates, in
// the prepared data and on the built sheet.
TEST_F(PanelSheetTest, ContourEditorKeepsThePanelsCoordinates)
{
    for (drawings::TDrawingMode mode : {drawings::dmDefault, drawings::dmContourEditor}) {
        SCOPED_TRACE(int(mode));
        // The constructor prepares the contour by this mode, so it has to be set before the sheet
        // exists. The mode is shared, hence the reset after the loop.
        Params().SetMode(mode);
        TFurnPanel *p = Panel(600, 400);
        // A quarter turn about z: the panel's 600 now runs along the world's y. The default mode
        // therefore gives an outline 400 wide and 600 high, while the contour editor still gives
        // 600 by 400 starting at the origin.
        p->SetLocalMatrix(MakeRotationMatrixZ(std::numbers::pi / 2));
        p->Build();
        TDrawingObj e(p);
        e.MakeCopy();
        TDrawingPanel sheet(&e);
        const TBoundRect2P g = sheet.OrigContourDrawer().ContourGabarits();
        if (mode == drawings::dmDefault) {
            EXPECT_NEAR(g.Width(), 400, 1e-6);
            EXPECT_NEAR(g.Height(), 600, 1e-6);
            continue;
        }
        EXPECT_NEAR(g.BottomLeft.xp, 0, 1e-6);
        EXPECT_NEAR(g.BottomLeft.yp, 0, 1e-6);
        EXPECT_NEAR(g.TopRight.xp, 600, 1e-6);
        EXPECT_NEAR(g.TopRight.yp, 400, 1e-6);
        sheet.DrawAction();
        const std::vector<TPdElem> all = PdElems(*sheet.OblOkn().Items(1)->Items(1));
        // Picks the lines of the part's outline by block name, so dimensions and other lines on
        // the sheet do not disturb the range measured below. A plain rectangle gives four.
        const std::vector<TPdElem> part =
            PdSelect(all, [](const TPdElem &E) { return E.Kind == ekLin && E.Block == QStringLiteral("Контур детали"); });
        ASSERT_EQ(part.size(), 4u);
        double lo = 1e9, hi = -1e9;
        for (const TPdElem &l : part)
            for (const Pnt &pt : {l.P1, l.P2}) {
                lo = std::min(lo, pt.xp);
                hi = std::max(hi, pt.xp);
            }
        EXPECT_NEAR(lo, 0, 1e-6);
        EXPECT_NEAR(hi, 600, 1e-6);
    }
    Params().SetMode(drawings::dmDefault);
}

// Every plain linear dimension of the sheet runs along what it measures:
// its line straight across its extension lines, its value and text the
// distance of its origins along that line. The panel's sides are among them,
// whether the page turns the panel or not.
TEST_F(PanelSheetTest, LinearDimensionsMeasureAlongTheirLine)
{
    Params().ActiveSet()->Drawing->GabaritSize = gsDetail;
    // A std::function, because the lambda calls itself for nested blocks and a lambda held by auto
    // cannot name itself. Dimensions inside blocks are collected along with those directly on the
    // layer.
    std::function<void(const TOblBufer &, std::vector<const TRazmer *> &)> collect =
        [&](const TOblBufer &B, std::vector<const TRazmer *> &Out) {
            for (int i = 0; i < B.Count(); ++i) {
                const TElement &e = *B.Items(i);
                if (e.nom == ekRazmer)
                    Out.push_back(static_cast<const TRazmer *>(&e));
                else if (const TOblBufer *nested = e.NestedBufer())
                    collect(*nested, Out);
            }
        };
    for (TRotatePanel rotate : {rpModel, rpAuto}) {
        SCOPED_TRACE(int(rotate));
        Adv().RotatePanel = rotate;
        TDrawingObj &e = Entry();
        // Holes at x = 100, 230, 360 and 490, all at y = 150, give the sheet a row of equal steps
        // of 130 to dimension besides the panel's sides.
        for (int i = 0; i < 4; ++i)
            e.HoleList.Add(PsHole(100 + 130 * i, 150, 16, PsDown, 5, 12));
        TDrawingPanel sheet(&e);
        sheet.DrawAction();
        std::vector<const TRazmer *> dims;
        collect(*sheet.OblOkn().Items(1)->Items(1), dims);
        std::vector<double> values;
        for (const TRazmer *d : dims) {
            if (d->tiprazm != rzLinear || d->paral || d->podtip != 0)
                continue;
            SCOPED_TRACE(d->Zna);
            std::vector<LIN> lines;
            QStringList texts;
            for (int i = 0; i < d->Structur.Count(); ++i) {
                const TElement &x = *d->Structur.Items(i);
                if (x.nom == ekLin)
                    lines.push_back(static_cast<const TLin &>(x).Tli);
                else if (x.nom == ekText)
                    texts << static_cast<const TText &>(x).Tte.txt;
            }
            // The extension lines, then the dimension line.
            ASSERT_GE(lines.size(), 3u);
            // Relies on the order in which a dimension stores its lines. If that order changes,
            // the checks below compare the wrong lines.
            const LIN &ext1 = lines[0], &ext2 = lines[1], &dim = lines[2];
            const double dx = dim.pl2.xp - dim.pl1.xp, dy = dim.pl2.yp - dim.pl1.yp;
            const double len = std::hypot(dx, dy);
            ASSERT_GT(len, 1e-6);
            // The smaller of the two components must vanish, so the line is either horizontal or
            // vertical, whichever way the page turned the panel.
            EXPECT_LT(std::min(std::fabs(dx), std::fabs(dy)), 1e-6) << "dimension line not along an axis";
            for (const LIN &x : {ext1, ext2}) {
                const double ex = x.pl2.xp - x.pl1.xp, ey = x.pl2.yp - x.pl1.yp;
                // The dot product divided by the length is how far the extension line runs along
                // the dimension line; it is 0 only when the two are at right angles.
                EXPECT_NEAR((ex * dx + ey * dy) / len, 0, 1e-6) << "extension line not across";
            }
            // Projects the step between the two origins onto the dimension line. Origins at (0, 0)
            // and (600, 150) under a horizontal line measure 600, not the slanted distance of
            // about 618.
            const double measured =
                std::fabs((ext2.pl1.xp - ext1.pl1.xp) * dx + (ext2.pl1.yp - ext1.pl1.yp) * dy) / len;
            EXPECT_NEAR(measured, len, 1e-6);
            EXPECT_NEAR(d->Zna, measured, 1e-6);
            ASSERT_EQ(texts.size(), 1);
            // The text may be rounded for the sheet, so it is allowed to be 0.05 off, while the
            // stored value must match to 1e-6.
            EXPECT_NEAR(texts[0].toDouble(), measured, 0.05) << texts[0].toStdString();
            values.push_back(d->Zna);
        }
        // Guards against a sheet on which all dimensions are consistent but the overall ones are
        // missing: both 600 and 400 have to occur among the values.
        for (double side : {600.0, 400.0})
            EXPECT_TRUE(std::any_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - side) < 1e-6; }))
                << side;
    }
}

// A sheet of two pages written as sheet files, compared with golden files,
// reads back to the same bytes when written again.
TEST_F(PanelSheetTest, GoldenTwoPagesReadBack)
{
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    set.Shtamp->ShtampType = shtNone;
    set.Drawing->GabaritSize = gsDetail;
    set.Drawing->ElemsPage->TableHolesCoordNextList = true;
    Adv().TableHolesCoordDraw = true;
    Adv().ContourBlankType = cbtDraw;
    // A fixed orientation keeps the sheet from being turned to suit the area, so the golden files
    // depend on fewer choices.
    Adv().RotatePanel = rpModel;
    TDrawingObj &e = Entry(800, 300);
    for (int i = 0; i < 4; ++i)
        e.HoleList.Add(PsHole(50 + 200 * i, 150, 16, PsDown, 5, 12));
    // An end hole: it starts on the edge y = 0 at z = 8 and runs 30 into the panel along y, so the
    // sheet has holes of both kinds.
    e.HoleList.Add(PsHole(400, 0, 8, TVector3d(0, 1, 0), 8, 30));
    TDrawingPanel sheet(&e);
    sheet.DrawAction();
    ASSERT_TRUE(sheet.SecondPageExist());

    auto bytes = [](TOblOkn &Doc) {
        TMemoryStream s;
        {
            // The wrapper lives in a block of its own and is destroyed before the memory is read,
            // so the bytes are taken only once writing is finished.
            TVtStreamWrapper w(&s);
            TRWFiles::WriteOblToStream(Doc, w);
        }
        return QByteArray(static_cast<const char *>(s.Memory()), int(s.Size()));
    };
    const std::pair<TOblOkn *, const char *> pages[] = {{&sheet.OblOkn(), "panel_sheet_1.ldw"},
                                                        {sheet.ChildOblOkn(), "panel_sheet_2.ldw"}};
    for (const auto &[doc, name] : pages) {
        SCOPED_TRACE(name);
        // The hole tables' numbers stand apart, each in its cell.
        int checked = 0;
        // The helper returns the texts that lie outside their cells, so an empty string means
        // none. The counter guards against an empty check: on page 2, where the hole table goes,
        // at least one text must have been looked at.
        EXPECT_EQ(tablecells::TextsOutsideCells(*doc, &checked).join("; ").toStdString(), "");
        if (doc == sheet.ChildOblOkn())
            EXPECT_GT(checked, 0);
        const QByteArray written = bytes(*doc);
        TMemoryStream in;
        in.WriteBuffer(written.constData(), written.size());
        // Writing left the position at the end of the stream; it has to go back to the start
        // before the sheet can be read.
        in.SetPosition(0);
        TOblOkn back(QString(), 1.0);
        ASSERT_TRUE(TRWFiles::ReadLDWFromStream(in, &back));
        EXPECT_TRUE(bytes(back) == written);

        const QString path = QDir(QString::fromUtf8(DrawingsGoldenDir)).filePath(QString::fromLatin1(name));
        QFile f(path);
        // With the variable set to 1 the golden files are rewritten and the comparison is skipped,
        // so such a run proves nothing about them. A run without it is needed afterwards.
        if (qEnvironmentVariableIntValue("TV_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(f.readAll() == written);
    }
}

// ---------------------------------------------------------------------------
// Band signs without a sheet

TEST_F(PanelSheetTest, BandSignScale)
{
    // Turning the panel does not change the scale: 600 x 400 and 400 x 600 both give 0.5. A small
    // panel stays at 1, and so does one of size 0, which must not lead to a division by zero or a
    // scale of 0.
    const std::tuple<double, double, double> cases[] = {{600, 400, 0.5}, {400, 600, 0.5}, {300, 150, 1}, {0, 0, 1}};
    for (const auto &[w, h, scale] : cases) {
        TFurnPanel *p = Panel(w, h);
        TFurnPanelButtsDrawer d;
        d.SetPanel(p);
        EXPECT_DOUBLE_EQ(d.GetDrawMstb(), scale) << w << "x" << h;
    }
}

// Whatever kind of sign the settings ask for, the signs are full ones, for
// every band, checked or not; the setting is as it was afterwards.
TEST_F(PanelSheetTest, BandSignsAlwaysFull)
{
    TFurnPanel *p = Panel(600, 400);
    for (int i = 0; i < 3; ++i) {
        TFurnButt *b = p->Butts().Add();
        // The bands go to sides 0, 1 and 0, so the third shares a side with the first, and the
        // second is unchecked. Three signs at the end show that neither a shared side nor the
        // check mark drops one.
        b->SetElemIndex(i == 2 ? 0 : i);
        b->SetThickness(2);
        b->SetSign(QStringLiteral("К%1").arg(i));
        if (i == 1)
            b->SetChecked(false);
    }
    p->Build();
    auto draw = [&] {
        TFurnPanelButtsDrawer d;
        d.SetPanel(p);
        EXPECT_EQ(d.ButtList().Count(), 3);
        TOblBufer layer(DrawerLayerNumber);
        // The signs are drawn at the shared drafting scale, so it is set to the drawer's own
        // first, 0.5 for this panel, and put back to 1 for whatever is drawn next.
        DraftState().mstb = d.GetDrawMstb();
        d.DrawButtsSpecznaks(layer);
        DraftState().mstb = 1;
        return PdElems(layer);
    };
    Adv().ButtsDrawType = bdFull;
    const std::vector<TPdElem> full = draw();
    const auto signs = [](const std::vector<TPdElem> &All) {
        return PdSelect(All, [](const TPdElem &E) { return E.Kind == ekSpecznak && E.Sign == 25; }).size();
    };
    EXPECT_EQ(signs(full), 3u);
    for (TButtDrawType kind : {bdNone, bdShort}) {
        Adv().ButtsDrawType = kind;
        const std::vector<TPdElem> drawn = draw();
        // The drawing with full signs serves as the yardstick: the other settings must yield just
        // as many elements, even bdNone, and must still be in force after the drawing.
        EXPECT_EQ(drawn.size(), full.size()) << int(kind);
        EXPECT_EQ(signs(drawn), 3u);
        EXPECT_EQ(Adv().ButtsDrawType, kind);
    }
    // No bands, nothing drawn.
    TFurnPanelButtsDrawer none;
    none.SetPanel(Panel());
    TOblBufer layer(DrawerLayerNumber);
    none.DrawButtsSpecznaks(layer);
    EXPECT_EQ(layer.Count(), 0);
}

// A scale that is not above 0 (the title block in the format and no drawing
// area) is weighed as 1.
TEST_F(PanelSheetTest, ScaleNotAboveZeroIsOne)
{
    // Derived to reach the drawing area and CalcMstb from the test. The area is emptied right
    // before the weighing, so no drawing run can fill it again in between.
    struct TNoArea : TDrawingPanel
    {
        using TDrawingPanel::TDrawingPanel;
        double Weigh()
        {
            FDrawingArea = TBoundRect2P();
            return CalcMstb();
        }
    };
    Params().ActiveSet()->Shtamp->ShtampType = shtA4;
    for (TRotatePanel rotate : {rpModel, rpAuto}) {
        Adv().RotatePanel = rotate;
        TNoArea sheet(&Entry());
        EXPECT_DOUBLE_EQ(sheet.Weigh(), 1);
        // The variants are filled by the weighing above, so Weigh() has to come first. Without
        // this check an empty list would let the loop pass without testing anything.
        ASSERT_FALSE(sheet.AlignVariants().empty());
        for (const TContoursAlingItem &v : sheet.AlignVariants())
            EXPECT_DOUBLE_EQ(v.NewMstb, 1);
        // The fallback has to reach the shared drafting scale too, not just the returned value and
        // the variants.
        EXPECT_DOUBLE_EQ(DraftState().mstb, 1);
    }
}

} // namespace
