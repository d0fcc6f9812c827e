// The elastic stretch on a cabinet of 2,000 objects (500 panels with grooves,
// 1,500 fittings) with a box over one side: a mouse move (Move and the preview
// into the null renderer), Prepare, and Apply with undo. The elastic block
// resize (500 children, two planes per axis, all three axes), the plane guess
// over 1,000 children, and a parametric box laying 200 fittings from its cache
// against building the same 200 fittings with the furniture info alone.
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/XBS3DFile.h"
#include "tools/ElasticBlockTransformer.h"
#include "tools/ElasticTransformation.h"
#include "tools/ParametricScheme.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

TFurnPanel *AddPanel(T3DObjectList *Owner, double W, double H, const TVector3d &Pos, bool Groove)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(16);
    p->SetPosition(Pos);
    if (Groove) {
        TFurnCut *cut = p->Cuts().Add();
        cut->SetCutType(fctFreeForm);
        cut->Trajectory().Add(std::make_unique<T2DLine>(T2DPoint{10, 20}, T2DPoint{W - 10, 20}));
        cut->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{4, 8});
    }
    p->Build();
    return p;
}

// 500 panels in 25 columns of 20, each with a groove, and three fittings on each;
// the box holds the right ends of the last column and one fitting of each.
struct TCabinet
{
    // The declaration order matters: DS takes the address of R, and Undo and Cam take the address
    // of DS, so each is built after what it points to and destroyed before it.
    TNullRenderer R;
    TDesigner3D DS{&R};
    TUndo3D Undo{&DS};
    TCamera3D Cam{&DS};
    TVector3d BoxA, BoxB;

    TCabinet()
    {
        DS.SetWindowSize(1200, 900);
        Cam.SetTrackBall(true);
        Cam.SetPerspective(false);
        Cam.SetRotation(QuaternionFromMatrix(MakeLookAtMatrix(ZeroVector, TVector3d(0, 0, 1), TVector3d(0, 1, 0))));
        TPinFastener pin;
        // The pin is made once as a prototype and cloned 1,500 times. The prototype itself never
        // enters the model.
        TObject3DPtr fitting = pin.MakeObject(&DS);
        for (int i = 0; i < 500; ++i) {
            // The remainder picks the column and the quotient the row: i = 57 gives column 7, row
            // 2, so x 4900, y 1000. Steps of 700 and 500 leave 100 between the 600 by 400 panels
            // both ways.
            const TVector3d pos((i % 25) * 700.0, (i / 25) * 500.0, 0);
            AddPanel(DS.Model(), 600, 400, pos, true);
            for (int k = 0; k < 3; ++k) {
                TObject3DPtr f = fitting->Clone();
                f->SetPosition(pos + TVector3d(150 + 200 * k, 200, 16));
                DS.Model()->Add(std::move(f));
            }
        }
        // Over the right ends of the last column.
        BoxA = TVector3d(24 * 700.0 + 500, -100, 0);
        // The last column starts at x 16800, so its panels end at 17400 and the box spans x 17300
        // to 17600. Of the fittings at 16950, 17150 and 17350 only the third falls inside, which
        // gives 20 panels and 20 fittings over the 20 rows.
        BoxB = TVector3d(24 * 700.0 + 800, 20 * 500.0, 0);
    }
};

// Builds the cabinet on the first call and hands out the same one afterwards. The stretch
// benchmarks and the cold call in main share it, so whatever changes the model has to put it back.
TCabinet &Cabinet()
{
    // Never deleted, so no destructor runs at exit, when the QApplication local to main is already
    // gone.
    static TCabinet *c = new TCabinet;
    return *c;
}

void BM_StretchMovePreview(benchmark::State &state)
{
    TCabinet &c = Cabinet();
    TElasticTransformer t(false);
    // Prepare runs once, outside the timing. A count other than 40 means the box or the layout has
    // changed and the timings would no longer be comparable, so the function leaves before the
    // loop.
    if (!BenchExpect(state, t.Prepare(c.DS.Model(), &c.Cam, c.BoxA, c.BoxB, false) && t.Objs().Count() == 20 * 2,
                     "the box takes the last column's panels and their end fittings"))
        return;
    int i = 0;
    WarmUp([&] {
        t.Move(TVector3d(10, 0, 0));
        t.DrawPreview(&c.R);
    });
    for (auto _ : state) {
        // The shift cycles through 1 to 49 and then 0, so successive moves always differ.
        t.Move(TVector3d(double(++i % 50), 0, 0));
        t.DrawPreview(&c.R);
    }
}
BENCHMARK(BM_StretchMovePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StretchPrepare(benchmark::State &state)
{
    TCabinet &c = Cabinet();
    TElasticTransformer t(false);
    // The same transformer is prepared over and over, so the timed calls measure a repeated
    // Prepare; main measures the first one separately.
    WarmUp([&] { t.Prepare(c.DS.Model(), &c.Cam, c.BoxA, c.BoxB, false); });
    for (auto _ : state)
        benchmark::DoNotOptimize(t.Prepare(c.DS.Model(), &c.Cam, c.BoxA, c.BoxB, false));
}
BENCHMARK(BM_StretchPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times Apply, including what it records for undo. Selecting the objects, moving them and undoing
// the result happen with the clock paused.
void BM_StretchApplyUndo(benchmark::State &state)
{
    TCabinet &c = Cabinet();
    for (auto _ : state) {
        state.PauseTiming();
        TElasticTransformer t(false);
        t.Prepare(c.DS.Model(), &c.Cam, c.BoxA, c.BoxB, false);
        t.Move(TVector3d(50, 0, 0));
        state.ResumeTiming();
        t.Apply(&c.Undo, nullptr);
        state.PauseTiming();
        // Puts the shared cabinet back, so that the next pass and the other benchmarks do not
        // start from panels already stretched by 50.
        c.Undo.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StretchApplyUndo)->Unit(benchmark::kMillisecond)->UseRealTime();

// An elastic block of 500 small panels in a 10 x 10 x 5 grid, two planes per axis.
struct TElasticGrid
{
    TDesigner3D DS;
    TFurnBlock *Block;
    TElasticGrid()
    {
        Block = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
        for (int i = 0; i < 500; ++i)
            AddPanel(Block, 80, 80, TVector3d((i % 10) * 100.0, (i / 10 % 10) * 100.0, (i / 100) * 100.0), false);
        Block->Build();
        TElasticBlockTransformer t;
        // On X and Y the planes at 290 and 690 fall into the gaps between 80-wide panels placed
        // every 100 (280 to 300 and 680 to 700). Z has only five layers, the last at 400, so its
        // second plane is at 390 instead.
        for (int a = 0; a < 3; ++a) {
            t.AddPlane(a, 290);
            t.AddPlane(a, a == 2 ? 390 : 690);
        }
        // The planes have to be stored in the block, because this transformer is local and
        // ResizeBlock is later given only the block.
        t.SaveTo(Block);
    }
};

void BM_ResizeBlock500(benchmark::State &state)
{
    TElasticGrid g;
    const TVector3d a = TElasticBlockTransformer::CalcBlockArea(g.Block);
    bool grow = true;
    WarmUp([&] {
        // Alternates between the original size and 100 more on each axis, so every call has a real
        // change to make.
        TElasticBlockTransformer::ResizeBlock(g.Block, grow ? a + TVector3d(100, 100, 100) : a, nullptr, false);
        grow = !grow;
    });
    for (auto _ : state) {
        TElasticBlockTransformer::ResizeBlock(g.Block, grow ? a + TVector3d(100, 100, 100) : a, nullptr, false);
        grow = !grow;
    }
    // grow has already been flipped after the last call, so the condition is the reverse of the
    // one in the loop: grow true means the last call asked for a.
    BenchExpect(state, IsEqualVectors(TElasticBlockTransformer::CalcBlockArea(g.Block), grow ? a : a + TVector3d(100, 100, 100)),
                "the block takes the sizes asked");
}
BENCHMARK(BM_ResizeBlock500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The share of the resize that finding the objects takes: one Prepare per
// plane with the box the resize spans.
void BM_ResizeBlock500Prepares(benchmark::State &state)
{
    TElasticGrid g;
    TCamera3D cam(&g.DS);
    cam.SetTrackBall(true);
    cam.SetPerspective(false);
    cam.SetRotation(QuaternionFromMatrix(MakeLookAtMatrix(ZeroVector, TVector3d(0, 0, -1), TVector3d(0, 1, 0))));
    // The margin of 10000 goes far beyond the block, so in each box only the side set to the plane
    // position cuts through the panels.
    const TVector3d lo = g.Block->GMin() - 10000, hi = g.Block->GMax() + 10000;
    for (auto _ : state)
        for (int a = 0; a < 3; ++a)
            for (double pos : {290.0, a == 2 ? 390.0 : 690.0}) {
                // Starts again from lo for every plane, so only axis a is restricted. For the
                // second Z plane the box starts at z 390 and keeps the full extent in X and Y.
                TVector3d from = lo;
                from[a] = pos;
                TElasticTransformer t(true);
                benchmark::DoNotOptimize(t.Prepare(g.Block, &cam, from, hi, false));
            }
}
BENCHMARK(BM_ResizeBlock500Prepares)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeAllPlanes1000(benchmark::State &state)
{
    TDesigner3D ds;
    auto *block = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    // Ten groups of 100 parts along X with 300-long gaps between them.
    for (int i = 0; i < 1000; ++i)
        AddPanel(block, 40, 40, TVector3d((i / 100) * 800.0 + (i % 10) * 45.0, (i % 100 / 10) * 45.0, 0), false);
    // Part 257, for example, is in group 2, column 7, row 5, at x 1600 + 315 = 1915 and y 225. The
    // block is built once, after all its children are in.
    block->Build();
    // A new transformer per pass keeps planes found earlier from being carried into the next
    // guess.
    for (auto _ : state) {
        TElasticBlockTransformer t;
        benchmark::DoNotOptimize(t.ComputeAllPlanes(block));
    }
}
BENCHMARK(BM_ComputeAllPlanes1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library block of one 100 x 300 panel.
struct TFittingFile
{
    // Dir has to stay declared before File, whose initializer asks it for the path.
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("item.fr3d"));
    // Writes the file through a temporary designer: header, article, then the panel as an Obj node
    // of the model. Only the file on disk outlives the constructor.
    TFittingFile()
    {
        TDesigner3D ds;
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        article->SetName(QStringLiteral("Полка"));
        article->SetFileType(fftBlockFurn);
        article->SaveToXBS(doc.ArticleNode());
        auto panel = TObject3D::Create<TFurnPanel>(&ds);
        panel->MakeRectangleContour(100, 300);
        panel->SetThickness(16);
        doc.SaveObj(panel.get(), doc.ModelNode()->NodeNew("Obj"));
        doc.SaveToFile(File);
    }
};

TFittingFile &Fitting()
{
    // Kept for the whole run, since QTemporaryDir deletes its directory when destroyed and both
    // fitting benchmarks use this path.
    static TFittingFile *f = new TFittingFile;
    return *f;
}

// A row of 200 items of 100 with a step of 10 (mode 2).
void BM_RemountCached200(benchmark::State &state)
{
    TDesigner3D ds;
    auto *box = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    box->ParamSectionNode("Elastic", true);
    TParametricScheme scheme;
    scheme.SetDS(&ds);
    scheme.SetPrimaryObject(std::make_unique<TFurnitureInfo>(&ds, Fitting().File));
    scheme.SetMountDirection(bmdLeftToRight);
    scheme.SetSizeParamIndex(2);
    scheme.SetPrimStep(10);
    // pb is given pointers to box and scheme, so the scheme is set up first and both are declared
    // ahead of it.
    TParametricBox pb(box, &scheme);
    // 200 items and 199 steps take 20000 + 1990 = 21990, which fits in 21995 with 5 to spare; a
    // 201st would need 22100.
    const TVector3d size(200 * 110.0 - 5, 300, 16);
    // The first Remount happens here, outside the timing, and also lays the items that the count
    // check below looks at.
    WarmUp([&] { pb.Remount(size); });
    if (!BenchExpect(state, box->Count() == 200, "200 items laid"))
        return;
    for (auto _ : state)
        pb.Remount(size);
}
BENCHMARK(BM_RemountCached200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline for the remount: makes, places and builds the same 200 items at the same pitch of
// 110, with no parametric scheme involved.
void BM_Make200(benchmark::State &state)
{
    TDesigner3D ds;
    TFurnitureInfo info(&ds, Fitting().File);
    WarmUp([&] { benchmark::DoNotOptimize(info.Make(16, 16, 0)); });
    for (auto _ : state) {
        auto *box = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
        for (int i = 0; i < 200; ++i) {
            TObject3DPtr item = info.Make(16, 16, 0);
            item->SetPosition(TVector3d(i * 110.0, 0, 0));
            item->Build();
            box->Add(std::move(item));
        }
        state.PauseTiming();
        // Freeing the box is left out of the time, while creating it is counted.
        box->Free();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Make200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both registrations come before the cabinet, the first thing here to create furniture
    // objects.
    RegisterFurnitureClasses();
    RegisterElasticTools();
    {
        // The cabinet is built before the cold call, so that call times Prepare alone and not the
        // filling of the model.
        TCabinet &c = Cabinet();
        ColdCall("first Prepare over the cabinet", "BM_StretchPrepare", [&] {
            TElasticTransformer t(false);
            return t.Prepare(c.DS.Model(), &c.Cam, c.BoxA, c.BoxB, false);
        });
    }
    // The goals look benchmarks up by name, so renaming one means changing its string here too.
    // BM_StretchApplyUndo and BM_ResizeBlock500Prepares have no goal and are only reported.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "stretch mouse move (Move + preview), 2,000 objects", "BM_StretchMovePreview", 4.2, "ms");
        PrintTimeGoal(rep, "stretch Prepare, 2,000 objects", "BM_StretchPrepare", 16.7, "ms");
        PrintTimeGoal(rep, "elastic block resize, 500 children, 2 planes per axis", "BM_ResizeBlock500", 100, "ms");
        PrintTimeGoal(rep, "plane guess, 1,000 children", "BM_ComputeAllPlanes1000", 16.7, "ms");
        PrintTimeRatio(rep, "remount of 200 fittings from the cache / 200 made", "BM_RemountCached200", "BM_Make200", 1.5);
    });
}
