// Position leaders over one or several views and the dimensions of a view:
// which object gets a leader and where, the sides of a view, the slots along
// a side, and the door chains.
#include "DrawingsTestSupport.h"
#include "HLCabinetFixture.h"

#include "drawings/DrawingsObjects3DView.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/FurnBlocks.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3DIDs.h"

#include <cmath>
#include <deque>

using namespace drawings;

namespace {

class ObjViewPos : public DrawingsTest
{
protected:
    ObjViewPos() { DraftState().mstb = 1; }

    TImportedMesh *Box(const QString &Name, const QString &Pos, const TVector3d &A, const TVector3d &B,
                       T3DObjectList *Owner = nullptr)
    {
        auto *m = TObject3D::CreateOwned<TImportedMesh>(Owner ? Owner : FDS.Model());
        m->SetName(Name);
        m->SetArtPos(Pos);
        hlcabinet::Box(*m, A, B, 1);
        m->SizeChanged();
        return m;
    }
    static TVtModelViewParams Positions(bool Duplicates)
    {
        TVtModelViewParams p;
        p.ViewStyle = 2;
        p.PositionsEnabled = true;
        p.PositionsForFast = p.PositionsForDetails = p.PositionsForAsm = true;
        p.PositionsDeleteDuplicates = Duplicates;
        return p;
    }
    // Drawers of the views, drawn, in a position list that has decided.
    std::vector<std::unique_ptr<TObjViewDrawer>> Decide(std::initializer_list<TAssemblyViewType> Views,
                                                        const TVtModelViewParams &P)
    {
        std::vector<std::unique_ptr<TObjViewDrawer>> out;
        TList3D all;
        all.AddList(FDS.Model());
        TDrawerListPositions list;
        for (TAssemblyViewType v : Views) {
            out.push_back(std::make_unique<TObjViewDrawer>(v));
            out.back()->SetParams(P);
            out.back()->Draw(FDS, all);
            list.Add(out.back().get());
        }
        list.SetParams(P);
        EXPECT_TRUE(list.CheckNeededPositions());
        return out;
    }
    // The names of the objects with a leader in a view.
    static QStringList Leaders(TObjViewDrawer &D)
    {
        QStringList out;
        for (TObjectViewRect *r : D.FlatRectList())
            if (r->DrawSPC)
                out << r->Obj->Name();
        out.sort();
        return out;
    }

    TDesigner3D FDS;
};

// A drawer whose view is only a root rectangle of the given extent, and
// rectangles with the given centres that want a leader.
struct PosFrameView
{
    TObjViewDrawer D{avFront};
    std::vector<TObjectViewRect *> Rects;

    PosFrameView(double X1, double Y1, double X2, double Y2, const std::vector<T2DPoint> &Centres = {})
    {
        auto &root = D.FlatRectList().ModelRect;
        root = std::make_unique<TObjectViewRect>(nullptr, nullptr);
        root->FViewDrawer = &D;
        root->Min = T2DPoint{X1, Y1};
        root->Max = T2DPoint{X2, Y2};
        for (const T2DPoint &c : Centres) {
            auto *r = root->RectList.Add(new TObjectViewRect(root.get(), nullptr));
            r->Center = c;
            r->DrawSPC = true;
            D.FlatRectList().Add(r);
            Rects.push_back(r);
        }
    }
};

} // namespace

// Which objects get leaders: positions off clears the kinds in the list's
// copy; an object inside an assembly never, the assembly with its switch;
// objects without a position never.
TEST_F(ObjViewPos, WhoGetsALeader)
{
    auto *asmb = TObject3D::CreateOwned<TFurnAsm>(FDS.Model());
    asmb->SetName(QStringLiteral("Ящик"));
    asmb->SetArtPos(QStringLiteral("3"));
    Box(QStringLiteral("Стенка ящика"), QStringLiteral("4"), TVector3d(0, 0, 0), TVector3d(100, 100, 16), asmb);
    Box(QStringLiteral("Полка"), QStringLiteral("5"), TVector3d(300, 0, 0), TVector3d(500, 16, 300));
    Box(QStringLiteral("Без позиции"), QString(), TVector3d(600, 0, 0), TVector3d(700, 100, 16));
    asmb->SizeChanged();
    struct Case
    {
        bool Enabled, ForAsm;
        QStringList Want;
    };
    const Case cases[] = {
        {true, true, {QStringLiteral("Полка"), QStringLiteral("Ящик")}},
        {true, false, {QStringLiteral("Полка")}},
        {false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Enabled * 10 + c.ForAsm);
        TVtModelViewParams p = Positions(false);
        p.PositionsEnabled = c.Enabled;
        p.PositionsForAsm = c.ForAsm;
        TDrawerListPositions probe;
        probe.SetParams(p);
        EXPECT_EQ(probe.Params().PositionsForDetails, c.Enabled);
        auto views = Decide({avFront}, p);
        EXPECT_EQ(Leaders(*views[0]), c.Want);
    }
}

// Two shelves of one position seen in three views (they cover each other
// from above): with duplicates removed one leader, in the first view where
// they overlap least; without, each shelf there and nowhere else. The
// standard view never gets one.
TEST_F(ObjViewPos, EqualPositionsInSeveralViews)
{
    Box(QStringLiteral("Полка"), QStringLiteral("5"), TVector3d(0, 0, 0), TVector3d(500, 16, 300));
    Box(QStringLiteral("Полка"), QStringLiteral("5"), TVector3d(0, 200, 0), TVector3d(500, 216, 300));
    struct Case
    {
        bool Duplicates;
        int Front, Left, Top;
    };
    for (const Case &c : {Case{true, 1, 0, 0}, Case{false, 2, 0, 0}}) {
        SCOPED_TRACE(c.Duplicates);
        // Hidden lines drawn thin: the lower shelf keeps its extent from above.
        TVtModelViewParams p = Positions(c.Duplicates);
        p.ViewStyle = 3;
        auto views = Decide({avTop, avFront, avLeft}, p);
        EXPECT_EQ(Leaders(*views[0]).size(), c.Top);
        EXPECT_EQ(Leaders(*views[1]).size(), c.Front);
        EXPECT_EQ(Leaders(*views[2]).size(), c.Left);
    }
    auto standard = Decide({avStandart}, Positions(false));
    EXPECT_TRUE(Leaders(*standard[0]).isEmpty());
}

// The sides of a tall and of a wide view: the regions cut by the 45 degree
// lines from the widened frame's corners.
TEST_F(ObjViewPos, SidesOfAView)
{
    struct Case
    {
        double W, H;   // the view, from (0, 0)
        T2DPoint C;
        TSPCSide Want;
    };
    const Case cases[] = {
        {100, 300, {50, 290}, sTop},    {100, 300, {50, 10}, sBottom}, {100, 300, {5, 150}, sLeft},
        {100, 300, {95, 150}, sRight},  {300, 100, {10, 50}, sLeft},   {300, 100, {290, 50}, sRight},
        {300, 100, {150, 95}, sTop},    {300, 100, {150, 5}, sBottom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " " << c.C.x << "," << c.C.y);
        PosFrameView v(0, 0, c.W, c.H);
        TSPCAligner a(v.D);
        const auto f = a.Frame();
        EXPECT_EQ(f.Wide, c.W > c.H);
        EXPECT_EQ(a.SideOf(f, Pnt{c.C.x, c.C.y}), c.Want);
    }
}

// Apex lines that cannot meet (a view so far out that a unit step is lost)
// raise the kernel error of their kind.
TEST_F(ObjViewPos, ApexNotFound)
{
    struct Case
    {
        double W, H;
        const char *Text;
    };
    for (const Case &c : {Case{1e3, 3e3, "Not found intersection (Type6)"},
                          Case{3e3, 1e3, "Not found intersection (Type8)"}}) {
        PosFrameView v(1e17, 1e17, 1e17 + c.W, 1e17 + c.H);
        try {
            TSPCAligner(v.D).Frame();
            ADD_FAILURE() << "no error";
        } catch (const E3DError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Text));
        }
    }
}

// Slots along a side: one leader half a step from the side's start; more
// than the side takes lengthen it by the same amount beyond both corners.
TEST_F(ObjViewPos, SlotsAlongTheTop)
{
    const double h = DraftState().ParRazmer80.htxtrn;
    const double d = 4 * h;
    for (int n : {1, 40}) {
        SCOPED_TRACE(n);
        std::vector<T2DPoint> centres;
        for (int i = 0; i < n; ++i)
            centres.push_back(T2DPoint{10.0 + i * 80.0 / std::max(n - 1, 1), 95});
        PosFrameView v(0, 0, 100, 100, centres);
        TSPCAligner a(v.D);
        const auto f = a.Frame();
        std::vector<TObjectViewRect *> list = v.Rects;
        a.RecalcPosAutoArrange(sTop, list);
        EXPECT_TRUE(list.empty());
        double lo = 1e300, hi = -1e300;
        for (TObjectViewRect *r : v.Rects) {
            lo = std::min(lo, r->SPCPos.x);
            hi = std::max(hi, r->SPCPos.x);
        }
        const double L0 = f.TR.xp - f.TL.xp;
        if (n == 1) {
            EXPECT_NEAR(v.Rects[0]->SPCPos.x, f.TL.xp + L0 / 4, 1e-9);
            EXPECT_NEAR(v.Rects[0]->SPCPos.y, 100 + d, 1e-9);
        } else {
            // Lengthened symmetrically: the new ends lie e beyond the corners,
            // the slots start half a step in and end one and a half before.
            const double L = hi - lo;
            const double step = L / (n - 1);
            const double start = lo - step / 2, end = hi + 1.5 * step;
            EXPECT_NEAR(f.TL.xp - start, end - f.TR.xp, 1e-6);
            EXPECT_GT(f.TL.xp - start, 0);
            EXPECT_GT(v.Rects[0]->SPCPos.y, 100 + d);
        }
    }
}

// The fill of the sides: how many each takes, which side is fullest, where
// a surplus goes.
TEST_F(ObjViewPos, SideCounts)
{
    TSPCAlignerSidesCount c;
    c.CountH = 2;
    c.CountV = 3;
    c.LeftCount = 4;
    c.RightCount = 1;
    c.TopCount = 1;
    c.BottomCount = 2;
    EXPECT_TRUE(c.NeedMove());
    EXPECT_EQ(c.GetCurrentSide(), sLeft);
    bool toRight = false;
    EXPECT_EQ(c.GetSosedMinSide(sLeft, toRight), sTop);
    EXPECT_FALSE(toRight);
    c.TopCount = 2;
    EXPECT_EQ(c.GetSosedMinSide(sLeft, toRight), sBottom);
    EXPECT_TRUE(toRight);
    EXPECT_EQ(c.GetSosedMinSide(sTop, toRight), sRight);
    EXPECT_FALSE(toRight);
    EXPECT_EQ(c.GetSosedMinSide(sNil, toRight), sNil);
    c.LeftCount = 3;
    EXPECT_TRUE(c.NeedMove() == false);
}

// Door chains: points closer than 60 give no dimension, doors sharing an
// edge one point; the dimension lines lie 2h / s outside what is drawn.
TEST_F(ObjViewPos, DoorChains)
{
    TObjViewDrawer d(avFront);
    d.AddCustomGabaritsLine(TVector3d(0, 0, 0), TVector3d(1000, 700, 0));
    // Two doors 0..500 and 500..1000 (sharing x = 500) and a strip 1000..1040.
    for (double x : {0.0, 500.0, 500.0, 1000.0, 1040.0})
        d.DoorProfileLines().Add(new T2DLine(T2DPoint{x, 0}, T2DPoint{x, 700}));
    d.AddCustomGabaritsLine(TVector3d(1040, 0, 0), TVector3d(1040, 700, 0));
    d.DrawDoorsSizes();
    int dims = 0;
    for (int i = 0; i < d.OblBufer().Count(); ++i)
        if (dynamic_cast<const TRazmer *>(d.OblBufer().Items(i)))
            ++dims;
    // Top and bottom: 0-500 and 500-1000 (1000-1040 is too short); the sides
    // are crossed by no profile.
    EXPECT_EQ(dims, 4);
}

// The contour drawer's caption: a block named after it, the caption's
// bottom 5 mm of paper above the contour's top at any scale.
TEST_F(ObjViewPos, ContourCaptionAboveTheContour)
{
    T2DElemList contour;
    contour.Add(new T2DLine(T2DPoint{0, 0}, T2DPoint{100, 0}));
    contour.Add(new T2DLine(T2DPoint{100, 0}, T2DPoint{100, 50}));
    contour.Add(new T2DLine(T2DPoint{100, 50}, T2DPoint{0, 50}));
    contour.Add(new T2DLine(T2DPoint{0, 50}, T2DPoint{0, 0}));
    for (const char *caption : {"Контур выдавливания", "Контур траектории"})
        for (double s : {1.0, 0.2}) {
            SCOPED_TRACE(s);
            DraftState().mstb = s;
            TContourViewDrawer d;
            d.Draw(contour, QString::fromUtf8(caption), 0x00FF00);
            ASSERT_EQ(d.OblBufer().Count(), 1);
            const auto *block = dynamic_cast<const TBlock *>(d.OblBufer().Items(0));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->zagolowok, QString::fromUtf8(caption));
            const TText *text = nullptr;
            int lines = 0;
            for (int i = 0; i < block->NestedBufer()->Count(); ++i) {
                const TElement *e = block->NestedBufer()->Items(i);
                if (const auto *t = dynamic_cast<const TText *>(e))
                    text = t;
                else if (dynamic_cast<const TLin *>(e))
                    ++lines;
            }
            EXPECT_EQ(lines, 4);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->Tte.txt, QString::fromUtf8(caption));
            EXPECT_NEAR(text->Tte.tp.yp, 50 + 5 / s, 1e-9);
            // The drawer lends no layer any more.
            EXPECT_EQ(d.OldBufer(), nullptr);
        }
}

// A sphere: a circle at the origin and its diameter dimension.
TEST_F(ObjViewPos, SphereCircleAndDiameter)
{
    auto *sphere = TObject3D::CreateOwned<TSphere3D>(FDS.Model());
    sphere->SetRadius(150);
    sphere->SetPosition(TVector3d(500, 600, 700));
    TCircleWithSizeDrawer d;
    d.Draw(*sphere);
    const TOkr *circle = nullptr;
    const TRazmer *dim = nullptr;
    for (int i = 0; i < d.OblBufer().Count(); ++i) {
        if (const auto *o = dynamic_cast<const TOkr *>(d.OblBufer().Items(i)))
            circle = o;
        if (const auto *r = dynamic_cast<const TRazmer *>(d.OblBufer().Items(i)))
            dim = r;
    }
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->TOk.pl1.xp, 0);
    EXPECT_EQ(circle->TOk.pl1.yp, 0);
    EXPECT_EQ(circle->TOk.RO, 150);
    EXPECT_EQ(circle->tipl, 1);
    EXPECT_NE(dim, nullptr);
}

// Overall dimensions of the carcass box: a view without panels outside
// assemblies measures the whole view; none in the standard view or with
// the switch off; the dimension lines lie 2h / s below and left of the
// drawing.
TEST_F(ObjViewPos, CustomOverallDimensions)
{
    Box(QStringLiteral("Корпус"), QString(), TVector3d(0, 0, 0), TVector3d(400, 300, 100));
    struct Case
    {
        TAssemblyViewType View;
        bool Show;
        int Dims;
    };
    for (const Case &c : {Case{avFront, true, 2}, Case{avFront, false, 0}, Case{avStandart, true, 0}}) {
        SCOPED_TRACE(int(c.View) * 10 + c.Show);
        TObjViewDrawer d(c.View);
        TVtModelViewParams p = Positions(false);
        p.ShowGabaritSizes = c.Show;
        d.SetParams(p);
        TList3D all;
        all.AddList(FDS.Model());
        d.Draw(FDS, all);
        d.CalcBoxesSizes();
        EXPECT_EQ(d.CustomGabarits().Width(), d.ViewGabarits().Width());
        EXPECT_EQ(d.CustomGabarits().Height(), d.ViewGabarits().Height());
        const TBoundRect2P before = d.Gabarits();
        const int count = d.OblBufer().Count();
        d.DrawCustomGabaritSizes();
        int dims = 0;
        for (int i = count; i < d.OblBufer().Count(); ++i)
            dims += dynamic_cast<const TRazmer *>(d.OblBufer().Items(i)) != nullptr;
        EXPECT_EQ(dims, c.Dims);
        if (c.Dims > 0) {
            const double off = 2 * DraftState().ParRazmer80.htxtrn;
            EXPECT_LE(d.Gabarits().BottomLeft.yp, before.BottomLeft.yp - off + 1e-6);
            EXPECT_LE(d.Gabarits().BottomLeft.xp, before.BottomLeft.xp - off + 1e-6);
        }
    }
}

// The kind of leader: a sign, a circle, a circle on a leader; another value
// draws nothing. Leaders go into the object's block.
TEST_F(ObjViewPos, LeaderKinds)
{
    Box(QStringLiteral("Полка"), QStringLiteral("5"), TVector3d(0, 0, 0), TVector3d(500, 16, 300));
    for (int kind : {0, 1, 2, 9}) {
        SCOPED_TRACE(kind);
        TVtModelViewParams p = Positions(false);
        p.PositionsType = kind;
        auto views = Decide({avFront}, p);
        TObjViewDrawer &d = *views[0];
        ASSERT_EQ(d.OblBufer().Count(), 1);
        const TOblBufer &block = *d.OblBufer().Items(0)->NestedBufer();
        const int before = block.Count();
        d.AlignAndDrawSPC();
        EXPECT_EQ(block.Count() > before, kind != 9);
        EXPECT_EQ(d.OblBufer().Count(), 1);
    }
}

// Door profiles: a section more than 10 across gives its two outer edge
// lines (the lines parallel to its longest one nearest to either side);
// a second CalcDoorsSizes doubles the lines, not the chain points.
TEST_F(ObjViewPos, DoorProfilesTwice)
{
    auto *profile = TObject3D::CreateOwned<TExtrusionBody>(FDS.Model());
    profile->Contour().Add(new T2DLine(T2DPoint{0, 0}, T2DPoint{20, 0}));
    profile->Contour().Add(new T2DLine(T2DPoint{20, 0}, T2DPoint{20, 20}));
    profile->Contour().Add(new T2DLine(T2DPoint{20, 20}, T2DPoint{0, 20}));
    profile->Contour().Add(new T2DLine(T2DPoint{0, 20}, T2DPoint{0, 0}));
    TObjViewDrawer d(avFront);
    TVtModelViewParams p = Positions(false);
    d.SetParams(p);
    auto &root = d.FlatRectList().ModelRect;
    root = std::make_unique<TObjectViewRect>(nullptr, FDS.Model());
    root->FViewDrawer = &d;
    auto *r = root->RectList.Add(new TObjectViewRect(root.get(), profile));
    d.FlatRectList().Add(r);
    // A vertical stile 0..100 wide and 700 high with an inner groove line.
    std::deque<THLLine> store;
    const auto line = [&](double x1, double y1, double x2, double y2) {
        r->VisibleLines.Add(&store.emplace_back(TVector3d(x1, y1, 0), TVector3d(x2, y2, 0), profile));
    };
    line(0, 0, 0, 700);
    line(100, 0, 100, 700);
    line(40, 10, 40, 690);
    line(0, 0, 100, 0);
    line(0, 700, 100, 700);
    d.CalcDoorsSizes();
    ASSERT_EQ(d.DoorProfileLines().Count(), 2);
    std::vector<double> xs;
    for (const T2DElement *e : d.DoorProfileLines())
        xs.push_back(static_cast<const T2DLine *>(e)->Pos1.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 100}));
    EXPECT_EQ(d.CustomGabarits().Width(), 100);
    d.CalcDoorsSizes();
    EXPECT_EQ(d.DoorProfileLines().Count(), 4);
    d.DrawDoorsSizes();
    int dims = 0;
    for (int i = 0; i < d.OblBufer().Count(); ++i)
        dims += dynamic_cast<const TRazmer *>(d.OblBufer().Items(i)) != nullptr;
    // Top and bottom: one width each, the doubled points removed.
    EXPECT_EQ(dims, 2);
}
