// Assembly sheets of a model and of its blocks, and the sheets of single
// objects: the arrangement of the views, the progress window and its
// cancel, door and box sizes, the specification tables under a block, the
// blocks that get sheets of their own, spheres and other bodies with their
// drilled holes; golden sheets written, read back and written again.
#include "DrawingsTestSupport.h"
#include "HLCabinetFixture.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "drawings/DrawingsObjects3D.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"

#include <QFile>

#include <cmath>

extern const char DrawingsGoldenDir[];

using namespace drawings;

namespace {

// Dimensions in a layer, blocks walked into.
int CountDims(const TOblBufer &B)
{
    int n = 0;
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (dynamic_cast<const TRazmer *>(e))
            ++n;
        else if (const auto *blk = dynamic_cast<const TBlock *>(e))
            n += CountDims(*blk->NestedBufer());
    }
    return n;
}

// A progress window that records what it is told and cancels when the
// step given has begun.
struct TProgressLog
{
    QString Caption;
    int Count = 0;
    QStringList Infos;
    int Steps = 0;
    int Calls = 0;
    int CancelAtStep = -1;
    bool Cancelled = false;
    bool Open = false;
    // The sheet scale at the first report of a view.
    double MstbInView = -1;
};

class TFakeProgress : public IDrawingProgress
{
public:
    explicit TFakeProgress(TProgressLog &ALog) : FLog(ALog) { FLog.Open = true; }
    ~TFakeProgress() override { FLog.Open = false; }
    void DoProgress(double, bool &Cancel, const QString &Info) override
    {
        if (!Info.isEmpty())
            FLog.Infos << Info;
        if (++FLog.Calls == 1)
            DraftState().mstb = 7;   // a window redrawing another document
        else if (FLog.Calls == 2)
            FLog.MstbInView = DraftState().mstb;
        if (FLog.Steps == FLog.CancelAtStep)
            FLog.Cancelled = true;
        Cancel = Cancel || FLog.Cancelled;
    }
    void NextProgress() override { ++FLog.Steps; }
    bool Cancel() const override { return FLog.Cancelled; }

private:
    TProgressLog &FLog;
};

TDrawingProgressFactory Recording(TProgressLog &Log)
{
    return [&Log](const QString &Caption, int Count) -> std::unique_ptr<IDrawingProgress> {
        Log.Caption = Caption;
        Log.Count = Count;
        return std::make_unique<TFakeProgress>(Log);
    };
}

class AsmSheet : public DrawingsTest
{
protected:
    AsmSheet()
        : FMstb(DraftState().mstb, 1.0), FHeight(DraftState().ParRazmer80.htxtrn, 5.0),
          FFont(DraftState().ParRazmer80.FontName, QString())
    {
        RegisterFurnitureClasses();
        // No title block: the sheets hold their views and tables only.
        Set().Shtamp->ShtampType = shtNone;
        for (TCrDrawingParAssembly *p : {static_cast<TCrDrawingParAssembly *>(Set().Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(Set().AssemblyOnDoors.get()),
                                          static_cast<TCrDrawingParAssembly *>(Set().AssemblyOnBoxes.get()),
                                          static_cast<TCrDrawingParAssembly *>(Set().AssemblyOnBlocks.get())}) {
            p->ModelViewParams.DrawMstb = 1;
            p->ModelViewParams.ViewStyle = 2;
            p->ModelViewParams.ShowGabaritSizes = false;
            p->ViewOffset = 10;
        }
    }

    TCreateDrawingsParamsSet &Set() { return *Params().ActiveSet(); }

    TImportedMesh *Box(T3DObjectList *Owner, const QString &Name, const TVector3d &A, const TVector3d &B)
    {
        auto *m = TObject3D::CreateOwned<TImportedMesh>(Owner);
        m->SetName(Name);
        hlcabinet::Box(*m, A, B, 1);
        m->SizeChanged();
        return m;
    }
    TFurnPanel *Panel(T3DObjectList *Owner, const QString &Pos, double W, double H)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
        p->MakeRectangleContour(W, H);
        p->SetThickness(16);
        p->SetArtPos(Pos);
        p->SetName(QStringLiteral("Полка"));
        p->SetMaterialName(QStringLiteral("ДСП"));
        p->Build();
        return p;
    }
    // A vertical profile X..X+W wide, 0..H high, 20 deep.
    TExtrusionBody *Profile(T3DObjectList *Owner, double X, double W, double H)
    {
        auto *e = TObject3D::CreateOwned<TExtrusionBody>(Owner);
        e->SetName(QStringLiteral("Профиль"));
        e->Contour().Add(new T2DLine(T2DPoint{X, 0}, T2DPoint{X + W, 0}));
        e->Contour().Add(new T2DLine(T2DPoint{X + W, 0}, T2DPoint{X + W, H}));
        e->Contour().Add(new T2DLine(T2DPoint{X + W, H}, T2DPoint{X, H}));
        e->Contour().Add(new T2DLine(T2DPoint{X, H}, T2DPoint{X, 0}));
        e->SetThickness(20);
        e->Build();
        e->SizeChanged();
        return e;
    }
    template <class T = TFurnBlock>
    T *Block(T3DObjectList *Owner, TLumetAnimType Type, const QString &Name = QStringLiteral("Блок"))
    {
        auto *b = TObject3D::CreateOwned<T>(Owner);
        b->SetName(Name);
        b->SetLumetType(Type);
        return b;
    }

    TDraftValueScope<double> FMstb;
    TDraftValueScope<double> FHeight;
    TDraftValueScope<QString> FFont;
    TDesigner3D FDS;
    TModel3D *M = FDS.Model();
};

constexpr uint8_t ViewSet(std::initializer_list<TAssemblyViewType> Views)
{
    uint8_t s = 0;
    for (TAssemblyViewType v : Views)
        s |= uint8_t(1u << v);
    return s;
}

} // namespace

// Views round the front view: each placement relation, for the whole set of
// views and for the sets where a neighbour is missing; an axonometric view
// alone is centred under the empty front view.
TEST_F(AsmSheet, ViewsAroundTheFront)
{
    Box(M, QStringLiteral("Корпус"), TVector3d(0, 0, 0), TVector3d(600, 720, 500));
    Set().Assembly->ModelViewParams.ShowGabaritSizes = true;
    const double gap = 10;
    struct Case
    {
        uint8_t Views;
    };
    const uint8_t all = ViewSet({avFront, avBack, avLeft, avRight, avTop, avBottom, avStandart});
    for (const Case c : {Case{all}, Case{ViewSet({avFront, avBack})}, Case{ViewSet({avFront, avStandart})},
                         Case{ViewSet({avStandart})}}) {
        SCOPED_TRACE(int(c.Views));
        Set().Assembly->AsmViews = c.Views;
        TDrawingObj obj(M);
        TDrawingAssembly sheet(&obj);
        sheet.DrawAction();
        ASSERT_FALSE(sheet.Cancel());
        const auto shown = [&](TAssemblyViewType v) { return (c.Views >> v) & 1; };
        const TBoundRect2P front = sheet.FrontViewDrawer->Gabarits();
        const auto g = [](const std::unique_ptr<TObjViewDrawer> &D) { return D->Gabarits(); };
        int elements = 0;
        for (auto *d : {&sheet.FrontViewDrawer, &sheet.BackViewDrawer, &sheet.LeftViewDrawer, &sheet.RightViewDrawer,
                        &sheet.TopViewDrawer, &sheet.BottomViewDrawer, &sheet.CustomViewDrawer}) {
            EXPECT_EQ((*d)->Visible(), bool(shown((*d)->ViewType())));
            elements += (*d)->OblBufer().Count();
        }
        EXPECT_EQ(sheet.OblOkn().TekBufer()->Count(), elements);
        if (shown(avLeft))
            EXPECT_NEAR(g(sheet.LeftViewDrawer).BottomLeft.xp, front.TopRight.xp + gap, 1e-6);
        if (shown(avRight))
            EXPECT_NEAR(g(sheet.RightViewDrawer).TopRight.xp, front.BottomLeft.xp - gap, 1e-6);
        if (shown(avBack)) {
            const double edge = shown(avLeft) ? g(sheet.LeftViewDrawer).TopRight.xp : front.TopRight.xp;
            EXPECT_NEAR(g(sheet.BackViewDrawer).BottomLeft.xp, edge + gap, 1e-6);
        }
        if (shown(avTop))
            EXPECT_NEAR(g(sheet.TopViewDrawer).TopRight.yp, front.BottomLeft.yp - gap, 1e-6);
        if (shown(avBottom))
            EXPECT_NEAR(g(sheet.BottomViewDrawer).BottomLeft.yp, front.TopRight.yp + gap, 1e-6);
        if (shown(avStandart)) {
            const TBoundRect2P axon = g(sheet.CustomViewDrawer);
            EXPECT_NEAR(axon.TopRight.yp, front.BottomLeft.yp - gap, 1e-6);
            if (shown(avTop))
                EXPECT_NEAR(axon.BottomLeft.xp, g(sheet.TopViewDrawer).TopRight.xp + gap, 1e-6);
            else
                EXPECT_NEAR(axon.Center().xp, front.Center().xp, 1e-6);
            // The axonometric view never gets overall dimensions.
            EXPECT_EQ(CountDims(sheet.CustomViewDrawer->OblBufer()), 0);
        }
        if (!shown(avFront)) {
            EXPECT_NEAR(g(sheet.CustomViewDrawer).Center().xp, 0, 1e-6);
            EXPECT_NEAR(g(sheet.CustomViewDrawer).TopRight.yp, -gap, 1e-6);
        } else {
            EXPECT_EQ(CountDims(sheet.FrontViewDrawer->OblBufer()), 2);
        }
    }
}

// The progress window: its caption, one step per view, one for the leaders and
// one per view's dimensions and numbers (named with the scale), each counted,
// the loading line first with the sheet scale kept; a cancel during the second
// view leaves the sheet empty with Cancel set, the window closed and no
// handler left on the drawers.
TEST_F(AsmSheet, ProgressAndCancel)
{
    Box(M, QStringLiteral("Корпус"), TVector3d(0, 0, 0), TVector3d(600, 720, 500));
    Set().Assembly->AsmViews = ViewSet({avFront, avLeft, avTop});
    Set().Assembly->ModelViewParams.DrawMstb = 0.5;
    for (int cancelAt : {-1, 1}) {
        SCOPED_TRACE(cancelAt);
        TProgressLog log;
        log.CancelAtStep = cancelAt;
        TDrawingObj obj(M);
        TDrawingAssembly sheet(&obj);
        sheet.SetProgressFactory(Recording(log));
        sheet.DrawAction();
        EXPECT_EQ(log.Caption, QStringLiteral("Создание сборочного чертежа"));
        // A step per view's projection, one for the leaders' choice and one
        // per view's dimensions and numbers.
        EXPECT_EQ(log.Count, 7);
        ASSERT_FALSE(log.Infos.isEmpty());
        EXPECT_EQ(log.Infos[0], QStringLiteral("Загрузка..."));
        EXPECT_EQ(log.MstbInView, 0.5);
        EXPECT_FALSE(log.Open);
        EXPECT_EQ(sheet.Cancel(), cancelAt == 1);
        EXPECT_EQ(sheet.OblOkn().TekBufer()->Count() == 0, cancelAt == 1);
        EXPECT_EQ(log.Steps, cancelAt == 1 ? 2 : 7);
        EXPECT_EQ(log.Infos.count(QStringLiteral("Размеры и позиции в масштабе 1:2...")), cancelAt == 1 ? 0 : 3);
        EXPECT_FALSE(sheet.FrontViewDrawer->OnProgress());
        EXPECT_FALSE(sheet.LeftViewDrawer->OnProgress());
    }
}

// Inside a run's window the sheet's own steps move the run's stage bar: its
// views' projections, the leaders' choice and each view's numbers (which
// report no percent of their own) bring the bar on by a step each, from 0
// to 100; the run's step count is left alone. (The numbers' reports stood at
// 0 % however far the sheet had come.)
TEST_F(AsmSheet, InsideARunItsStepsMoveTheStageBar)
{
    struct TRunWindow : IDrawingProgress
    {
        std::vector<std::pair<double, QString>> Reports;
        int Steps = 0;
        void DoProgress(double Progress, bool &, const QString &Info) override { Reports.emplace_back(Progress, Info); }
        void NextProgress() override { ++Steps; }
        bool Cancel() const override { return false; }
    } run;
    Box(M, QStringLiteral("Корпус"), TVector3d(0, 0, 0), TVector3d(600, 720, 500));
    Set().Assembly->AsmViews = ViewSet({avFront, avLeft, avTop});
    Set().Assembly->ModelViewParams.DrawMstb = 0.5;
    TDrawingObj obj(M);
    TDrawingAssembly sheet(&obj);
    sheet.SetProgressFactory(InsideDrawingProgress(run));
    sheet.DrawAction();
    ASSERT_FALSE(sheet.Cancel());
    EXPECT_EQ(run.Steps, 0);
    ASSERT_FALSE(run.Reports.empty());
    EXPECT_EQ(run.Reports.front(), std::make_pair(0.0, QStringLiteral("Загрузка...")));
    // Seven steps: three projections and the leaders' choice come before the
    // first view's numbers, and report within their four sevenths.
    const double before = 4 * 100.0 / 7;
    std::vector<double> placing;
    double projected = 0;
    for (const auto &[percent, info] : run.Reports) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        if (info.startsWith(QStringLiteral("Размеры и позиции")))
            placing.push_back(percent);
        else if (placing.empty())
            projected = std::max(projected, percent);
    }
    EXPECT_GT(projected, 100.0 / 7);
    EXPECT_LE(projected, before + 1e-9);
    ASSERT_EQ(placing.size(), 3u);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_NEAR(placing[v], before + double(v) * 100 / 7, 1e-9) << v;
}

// A block sheet: a door block gets door chains on its front view and the
// custom overall dimensions, another block the ordinary ones; the
// axonometric view without a back view stands level with the front view
// right of the side view.
TEST_F(AsmSheet, DoorBlockSizes)
{
    auto *door = Block(M, latDoorLeft, QStringLiteral("Дверь"));
    Profile(door, 0, 100, 700);
    Profile(door, 300, 100, 700);
    for (TCrDrawingParAssemblyOnBlock *p : {Set().AssemblyOnDoors.get(), Set().AssemblyOnBlocks.get()}) {
        p->AsmViews = ViewSet({avFront, avLeft, avStandart});
        p->ModelViewParams.ShowGabaritSizes = true;
    }
    // The door block's front view built step by step.
    TObjViewDrawer ref(avFront);
    ref.SetParams(Set().AssemblyOnDoors->ModelViewParams);
    TList3D objects;
    objects.Add(door);
    ref.Draw(FDS, objects);
    ref.CalcDoorsSizes();
    ref.DrawDoorsSizes();
    ref.DrawCustomGabaritSizes();
    const int doorDims = CountDims(ref.OblBufer());
    ASSERT_GT(doorDims, 2);

    for (TDrawingObjType type : {dotAssemblyOnDoor, dotAssemblyOnBlock}) {
        SCOPED_TRACE(int(type));
        TDrawingObj obj(door);
        obj.DrawingObjType = type;
        TDrawingAssemblyOnBlock sheet(&obj);
        EXPECT_EQ(&sheet.Params(), type == dotAssemblyOnDoor ? Set().AssemblyOnDoors.get()
                                                             : Set().AssemblyOnBlocks.get());
        sheet.DrawAction();
        EXPECT_EQ(CountDims(sheet.FrontViewDrawer->OblBufer()), type == dotAssemblyOnDoor ? doorDims : 2);
        const TBoundRect2P front = sheet.FrontViewDrawer->Gabarits(), left = sheet.LeftViewDrawer->Gabarits(),
                           axon = sheet.CustomViewDrawer->Gabarits();
        EXPECT_NEAR(axon.Center().yp, front.Center().yp, 1e-6);
        EXPECT_NEAR(axon.BottomLeft.xp, left.TopRight.xp + 10, 1e-6);
    }
}

// The tables under a block: a block without panels, profiles, assemblies
// or fittings adds nothing; panels, profiles and fittings for the estimate
// each give a table with its caption, placed one under the other at the
// left edge of the drawing; the working copies are gone afterwards.
TEST_F(AsmSheet, BlockTables)
{
    TCrDrawingParAssemblyOnBlock &p = *Set().AssemblyOnBlocks;
    p.AsmViews = ViewSet({avFront});
    p.SpecificOnPanels = p.SpecificOnProfiles = p.SpecificOnAsmFast = true;

    auto *empty = Block(M, latCustom);
    auto *sphere = TObject3D::CreateOwned<TSphere3D>(empty);
    sphere->SetRadius(100);
    sphere->Build();
    {
        TDrawingObj obj(empty);
        obj.DrawingObjType = dotAssemblyOnBlock;
        TDrawingAssemblyOnBlock sheet(&obj);
        sheet.DrawAction();
        EXPECT_EQ(sheet.OblOkn().TekBufer()->Count(), sheet.FrontViewDrawer->OblBufer().Count());
        for (TSpecificTable *t : {sheet.SpecificTablePanels.get(), sheet.SpecificTableProfiles.get(),
                                  sheet.SpecificTableAsmFast.get()})
            EXPECT_FALSE(t->Visible());
    }

    auto *full = Block(M, latCustom);
    TFurnPanel *panel = Panel(full, QStringLiteral("1"), 600, 400);
    Profile(full, 0, 40, 300);
    auto *screw = TObject3D::CreateOwned<TFastener>(full);
    screw->SetName(QStringLiteral("Конфирмат"));
    screw->SetForEstimate(true);
    auto *plain = TObject3D::CreateOwned<TFastener>(full);
    plain->SetName(QStringLiteral("Шкант"));
    plain->SetForEstimate(false);
    TDrawingObj obj(full);
    obj.DrawingObjType = dotAssemblyOnBlock;
    TDrawingAssemblyOnBlock sheet(&obj);
    sheet.DrawAction();
    const std::pair<TSpecificTable *, const char *> tables[] = {
        {sheet.SpecificTablePanels.get(), "Спецификация на панели"},
        {sheet.SpecificTableProfiles.get(), "Спецификация на профили"},
        {sheet.SpecificTableAsmFast.get(), "Спецификация на крепеж, фурнитуру, сборки"}};
    double above = sheet.FrontViewDrawer->Gabarits().BottomLeft.yp;
    const double left = sheet.FrontViewDrawer->Gabarits().BottomLeft.xp;
    for (const auto &[t, caption] : tables) {
        SCOPED_TRACE(caption);
        ASSERT_TRUE(t->Visible());
        EXPECT_EQ(t->Caption, QStringList{QString::fromUtf8(caption)});
        const TBoundRect2P g = t->Gabarits();
        EXPECT_NEAR(g.TopRight.yp, above - 10, 1e-6);
        EXPECT_NEAR(g.BottomLeft.xp, left, 1e-6);
        above = g.BottomLeft.yp;
    }
    // The fitting not for the estimate is left out.
    QString cells;
    const TSpecificTable &asmFast = *sheet.SpecificTableAsmFast;
    for (int r = 0; r < asmFast.RowCount(); ++r)
        for (int c = 0; c < asmFast.ColCount(); ++c)
            cells += asmFast.Cells(c, r) + QLatin1Char('|');
    EXPECT_TRUE(cells.contains(QStringLiteral("Конфирмат"))) << cells.toStdString();
    EXPECT_FALSE(cells.contains(QStringLiteral("Шкант"))) << cells.toStdString();
    int elements = sheet.FrontViewDrawer->OblBufer().Count();
    for (const auto &[t, caption] : tables)
        elements += t->OblBufer().Count();
    EXPECT_EQ(sheet.OblOkn().TekBufer()->Count(), elements);
    // The panel itself is left as it was, its working copy gone.
    EXPECT_EQ(panel->Owner(), full);
    EXPECT_EQ(full->Count(), 4);
}

// The blocks that get sheets of their own: a door inside a box, both
// listed; joints, hidden blocks and the insides of assemblies left out; a
// kind that is not wanted is not searched; draft blocks by the flag.
TEST_F(AsmSheet, BlockList)
{
    auto *box = Block(M, latBox, QStringLiteral("Ящик"));
    auto *door = Block(box, latDoorLeft, QStringLiteral("Дверь"));
    auto *joint = Block(M, latDoorRight, QStringLiteral("Шарнир"));
    joint->SetDatumMode(fdmJoint);
    auto *hidden = Block(M, latDoorFlap, QStringLiteral("Скрытая"));
    hidden->SetVisible(false);
    auto *assembly = Block<TFurnAsm>(M, latNone, QStringLiteral("Сборка"));
    Block(assembly, latDoorLeft, QStringLiteral("Внутри сборки"));
    auto *facade = Block(M, latFacade, QStringLiteral("Фасад"));
    auto *draft = Block<TDraftBlock>(M, latCustom, QStringLiteral("Эскиз"));
    auto *inDraft = Block(draft, latDoorLift, QStringLiteral("Подъёмная"));

    struct Case
    {
        bool Doors, Boxes, Blocks, DraftAsBlocks, Hidden;
        std::vector<TObject3D *> DoorList, BoxList, BlockList;
    };
    const Case cases[] = {
        {true, true, true, false, false, {door}, {box}, {facade}},
        {true, false, false, true, false, {door, inDraft}, {}, {}},
        {true, true, true, true, true, {door, hidden, inDraft}, {box}, {facade, draft}},
        {false, true, false, false, false, {}, {box}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.DoorList.size() * 100 + c.BlockList.size() * 10 + c.DraftAsBlocks);
        Set().AssemblyOnDoors->AssemblyCreate = c.Doors;
        Set().AssemblyOnBoxes->AssemblyCreate = c.Boxes;
        Set().AssemblyOnBlocks->AssemblyCreate = c.Blocks;
        Set().AddHiddenObjects = c.Hidden;
        SetDraftBlocksAsBlocks(c.DraftAsBlocks);
        TList3D doors, boxes, blocks;
        TDrawingAssemblyOnBlock::GetBlockList(M, &doors, &boxes, &blocks);
        const auto items = [](const TList3D &L) { return std::vector<TObject3D *>(L.begin(), L.end()); };
        EXPECT_EQ(items(doors), c.DoorList);
        EXPECT_EQ(items(boxes), c.BoxList);
        EXPECT_EQ(items(blocks), c.BlockList);
    }
    SetDraftBlocksAsBlocks(false);

    // Only the selection is searched unless the kind wants all objects.
    Params().MakeForSelected = true;
    Set().AddHiddenObjects = false;
    Set().AssemblyOnDoors->AssemblyCreate = true;
    FDS.Model()->SetSelectedObj(facade);
    for (bool forAll : {false, true}) {
        Set().AssemblyOnDoors->AssemblyForAllObjects = forAll;
        TList3D doors;
        TDrawingAssemblyOnBlock::GetBlockList(M, &doors, nullptr, nullptr);
        EXPECT_EQ(doors.Count(), forAll ? 1 : 0);
    }
}

// A sphere: the scale from twice its radius (the scale table, or fitted
// into the free area when the title block is written into the format), its
// four sizes, and a circle with its diameter on the sheet.
TEST_F(AsmSheet, Sphere)
{
    auto *sphere = TObject3D::CreateOwned<TSphere3D>(M);
    sphere->SetRadius(150);
    sphere->Build();
    TCreateDrawingsParamsDrawing &d = *Set().Drawing;
    d.AutoMstbDraw = true;
    d.MstbList.Items = {{100, 1}, {299, 0.5}, {300, 0.25}, {1000, 0.1}};
    struct TSheet : TDrawingSphere
    {
        using TDrawingSphere::TDrawingSphere;
        void SetArea(const TBoundRect2P &A) { FDrawingArea = A; }
    };
    TDrawingObj obj(sphere);
    TSheet sheet(&obj);
    EXPECT_EQ(sheet.CalcMstb(), 0.25);
    const TBoundRect2P g = sheet.GetObjGabarits();
    EXPECT_EQ(g.BottomLeft.xp, 300);
    EXPECT_EQ(g.BottomLeft.yp, 300);
    EXPECT_EQ(g.TopRight.xp, 300);
    EXPECT_EQ(g.TopRight.yp, 300);
    Set().Shtamp->ShtampType = shtA4;
    sheet.SetArea(TBoundRect2P(0, 0, 180, 150));
    EXPECT_EQ(sheet.CalcMstb(), 0.5);
    sheet.SetArea(TBoundRect2P(0, 0, 600, 900));
    EXPECT_EQ(sheet.CalcMstb(), 1);

    Set().Shtamp->ShtampType = shtNone;
    sheet.DrawAction();
    const TOblBufer &layer = *sheet.OblOkn().TekBufer();
    int circles = 0;
    for (int i = 0; i < layer.Count(); ++i)
        if (const auto *o = dynamic_cast<const TOkr *>(layer.Items(i))) {
            ++circles;
            EXPECT_EQ(o->TOk.RO, 150);
        }
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(CountDims(layer), 1);

    TDrawingObj notSphere(M);
    EXPECT_THROW(TDrawingSphere{&notSphere}, EInvalidOperation);
}

// Other bodies: three views with overall dimensions, arranged front, left
// of it, below it; an extrusion gets its contour view right of the top view,
// level with it, a body of revolution none.
TEST_F(AsmSheet, BodyViews)
{
    auto *turned = TObject3D::CreateOwned<TSphere3D>(M);
    turned->SetRadius(80);
    turned->Build();
    TExtrusionBody *extruded = Profile(M, 0, 300, 200);
    for (TObject3D *body : {static_cast<TObject3D *>(turned), static_cast<TObject3D *>(extruded)}) {
        const bool contour = body == extruded;
        SCOPED_TRACE(contour);
        TDrawingObj obj(body);
        TDrawingCustomObj sheet(&obj);
        sheet.DrawAction();
        // Measured at the sheet's scale (texts keep their printed size).
        const double scale = sheet.OblOkn().TekView()->MstbW;
        TDraftValueScope<double> at(DraftState().mstb, scale);
        const double gap = 4 * 5 / scale;
        const TBoundRect2P front = sheet.FrontViewDrawer->Gabarits(), left = sheet.LeftViewDrawer->Gabarits(),
                           top = sheet.TopViewDrawer->Gabarits();
        EXPECT_NEAR(left.BottomLeft.xp, front.TopRight.xp + gap, 1e-6);
        EXPECT_NEAR(top.TopRight.yp, front.BottomLeft.yp - gap, 1e-6);
        for (auto *v : {&sheet.FrontViewDrawer, &sheet.LeftViewDrawer, &sheet.TopViewDrawer})
            EXPECT_EQ(CountDims((*v)->OblBufer()), 2);
        EXPECT_EQ(sheet.ContourViewDrawer->Visible(), contour);
        int expected = 0;
        for (auto *v : {&sheet.FrontViewDrawer, &sheet.LeftViewDrawer, &sheet.TopViewDrawer})
            expected += (*v)->OblBufer().Count();
        if (contour) {
            const TBoundRect2P c = sheet.ContourViewDrawer->Gabarits();
            EXPECT_NEAR(c.BottomLeft.xp, top.TopRight.xp + gap, 1e-6);
            EXPECT_NEAR(c.TopRight.yp, top.TopRight.yp, 1e-6);
            const auto *block = dynamic_cast<const TBlock *>(sheet.ContourViewDrawer->OblBufer().Items(0));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->zagolowok, QStringLiteral("Контур выдавливания"));
            expected += sheet.ContourViewDrawer->OblBufer().Count();
        }
        EXPECT_EQ(sheet.ViewsContainer().OblBufer().Count(), expected);
        EXPECT_EQ(sheet.OblOkn().TekBufer()->Count(), expected);
    }
}

// Drilled holes: each stands in the views as a fitting of its own made for
// the view, named after its fitting and in its colour; none of them is left
// in the model or the designer afterwards.
TEST_F(AsmSheet, DrilledHolesAsTemporaryFittings)
{
    TExtrusionBody *body = Profile(M, 0, 300, 200);
    auto *screw = TObject3D::CreateOwned<TFastener>(M);
    screw->SetName(QStringLiteral("Конфирмат"));
    screw->SetColor(0x00FF00);
    TDrawingObj obj(body);
    for (int i = 0; i < 3; ++i) {
        auto h = std::make_unique<TDrilledHole>(body, screw);
        h->Position = TVector3d(50 + 100 * i, 100, 20);
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        h->Depth = 12;
        obj.HoleList.Add(std::move(h));
    }
    T3DPtr<TFastener> f = TDrawingCustomObj::MakeHoleFastener(*obj.HoleList.Items(1), *body);
    EXPECT_EQ(f->Name(), QStringLiteral("Отверстие от Конфирмат"));
    EXPECT_EQ(f->Color(), 0x00FF00u);
    EXPECT_EQ(f->Owner(), nullptr);
    EXPECT_EQ(f->DS(), screw->DS());
    ASSERT_EQ(f->Holes().Count(), 1);
    EXPECT_TRUE(f->Holes()[0]->CompareHole(*obj.HoleList.Items(1)));
    f.reset();

    const int before = M->Count();
    TDrawingCustomObj without(&obj);
    TDrawingObj bare(body);
    TDrawingCustomObj plain(&bare);
    plain.DrawAction();
    without.DrawAction();
    EXPECT_EQ(M->Count(), before);
    // The holes' circles add to the front view of the body alone.
    EXPECT_GT(without.FrontViewDrawer->OblBufer().Count(), plain.FrontViewDrawer->OblBufer().Count());
    int green = 0;
    for (int i = 0; i < without.FrontViewDrawer->OblBufer().Count(); ++i)
        green += without.FrontViewDrawer->OblBufer().Items(i)->ColorEl.Color == 0x00FF00u;
    EXPECT_GT(green, 0);

    // A drawing that fails in its second view leaves nothing either.
    TDrawingCustomObj failing(&obj);
    failing.LeftViewDrawer->SetOnProgress(
        [](double, bool &, const QString &) { throw EAbort(QStringLiteral("stop")); });
    EXPECT_THROW(failing.DrawAction(), EAbort);
    EXPECT_EQ(M->Count(), before);
    EXPECT_EQ(FDS.UIDGen()->FindObject(TFastener::StaticClass()), screw);
    EXPECT_EQ(DraftState().mstb, 1.0);
}

// Golden sheets: a cabinet's assembly, a door block with its tables, a
// sphere and an extrusion, written as sheet files, equal to the golden
// files (TV_UPDATE_GOLDEN=1 writes them anew), read back and written again
// to the same bytes.
TEST_F(AsmSheet, GoldenSheets)
{
    const auto check = [&](TCustomDrawing &Sheet, const QString &Name) {
        SCOPED_TRACE(Name.toStdString());
        const QString file = FSettings.Dir(Name);
        Sheet.SaveToFile(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        TOblOkn back(QString(), 1.0);
        ASSERT_TRUE(TRWFiles::ReadLDWFromFile(file, &back));
        const QString again = FSettings.Dir(QStringLiteral("again.ldw"));
        TRWFiles::WriteOblToFile(back, again);
        QFile g(again);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_TRUE(g.readAll() == bytes);
        const QString golden = QString::fromUtf8(DrawingsGoldenDir) + QLatin1Char('/') + Name;
        if (qEnvironmentVariableIntValue("TV_UPDATE_GOLDEN") == 1) {
            QFile out(golden);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            return;
        }
        QFile in(golden);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << golden.toStdString();
        EXPECT_TRUE(in.readAll() == bytes);
    };

    {
        TDesigner3D ds;
        hlcabinet::MakeCabinet(ds, 1, 8, 8);
        Set().Assembly->AsmViews = ViewSet({avFront, avLeft, avTop, avStandart});
        Set().Assembly->ModelViewParams.ShowGabaritSizes = true;
        Set().Assembly->ModelViewParams.DrawMstb = 0.2;
        TDrawingObj obj(ds.Model());
        TDrawingAssembly sheet(&obj);
        sheet.DrawAction();
        check(sheet, QStringLiteral("asm_cabinet.ldw"));
    }
    {
        auto *door = Block(M, latDoorLeft, QStringLiteral("Дверь"));
        Profile(door, 0, 100, 700);
        Profile(door, 300, 100, 700);
        Panel(door, QStringLiteral("7"), 200, 600)->SetPosition(TVector3d(100, 50, 2));
        auto *hinge = TObject3D::CreateOwned<TFastener>(door);
        hinge->SetName(QStringLiteral("Петля"));
        hinge->SetForEstimate(true);
        TCrDrawingParAssemblyOnBlock &p = *Set().AssemblyOnDoors;
        p.AsmViews = ViewSet({avFront, avLeft, avStandart});
        p.ModelViewParams.ShowGabaritSizes = true;
        p.SpecificOnPanels = p.SpecificOnProfiles = p.SpecificOnAsmFast = true;
        TDrawingObj obj(door);
        obj.DrawingObjType = dotAssemblyOnDoor;
        TDrawingAssemblyOnBlock sheet(&obj);
        sheet.DrawAction();
        check(sheet, QStringLiteral("asm_door_block.ldw"));
    }
    {
        auto *sphere = TObject3D::CreateOwned<TSphere3D>(M);
        sphere->SetRadius(150);
        sphere->Build();
        TDrawingObj obj(sphere);
        TDrawingSphere sheet(&obj);
        Set().Drawing->MstbDrawing = 0.5;
        sheet.DrawAction();
        check(sheet, QStringLiteral("obj_sphere.ldw"));
    }
    {
        TExtrusionBody *body = Profile(M, 0, 300, 200);
        TDrawingObj obj(body);
        TDrawingCustomObj sheet(&obj);
        sheet.DrawAction();
        check(sheet, QStringLiteral("obj_extrusion.ldw"));
    }
}
