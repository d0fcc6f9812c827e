// One view of a heavy panel drawn by the panel contour drawer (holes with
// their rows and notes, bands, grooves, end views), and the hidden-line
// views of one groove made from the panel by real mesh booleans.
#include "BenchRatio.h"

#include "drawings/DrawingsDrawersContour.h"
#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/DrawingsParams.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>

using namespace drawings;

namespace {

// 2,000 x 800 x 16, its outline in 40 elements (each side cut in ten), a
// band on every element; 1,000 face holes of 30 kinds (diameter, depth,
// face), 40 of them edge holes off the middle of the bottom side; 20
// channels across the panel without their hidden-line views.
struct TBenchHeavyView
{
    // Owns the holes for as long as the drawer may use them, since the drawer is handed bare
    // pointers. Declared before Drawer, so it is destroyed after it.
    std::vector<std::unique_ptr<TDrilledHole>> Holes;
    TContourDrawer Drawer;
    // Element count left by the constructor's own draw, which the benchmark later compares with
    // its last draw.
    int Elements = 0;

    TBenchHeavyView()
    {
        // A reference into the active set, so the settings below stay in force for later draws in
        // this process.
        TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
        set.Drawing->DrawFastSizes = true;
        set.Drawing->HoleGroupStyle = hgsHole;
        set.Drawing->GabaritSize = gsDetail;
        TCreateDrawingsParamsDrawingAdvanced &adv = *set.Drawing->AdvParams;
        adv.ButtsDrawType = bdShort;
        adv.CutsViewDraw = true;
        adv.CutsDrawSpecznak = true;
        adv.DrawTorecViews = true;
        adv.HoleSpecznaksDraw = hsdBoth;
        adv.ContourBlankType = cbtDraw;

        T2DElemList c;
        const double w = 2000, h = 800;
        // The first corner is repeated at the end so that corners[s + 1] also closes the fourth
        // side.
        const T2DPoint corners[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 10; ++k) {
                const T2DPoint a = corners[s], b = corners[s + 1];
                // Tenths of a side: s = 1, k = 3 gives (2000, 240) to (2000, 320). Pieces are 200
                // long on the horizontal sides and 80 on the vertical ones.
                c.AddLine(a.x + (b.x - a.x) * k / 10, a.y + (b.y - a.y) * k / 10, a.x + (b.x - a.x) * (k + 1) / 10,
                          a.y + (b.y - a.y) * (k + 1) / 10);
            }
        Drawer.SetContWithButts(c);
        Drawer.SetContWithOutButts(c);
        Drawer.FPanelLowZ = 0;
        Drawer.FPanelHighZ = 16;
        Drawer.FMainView = true;
        Drawer.FSizedBase = TSizedBase{sLeft, sBottom};
        Drawer.FTextureOrientation = ftoHorizontal;
        TDrButtList bands;
        for (int i = 0; i < c.Count(); ++i) {
            TFurnButt b;
            b.SetElemIndex(i);
            // Indices 0, 3, ... 39 give 14 bands of thickness 2, and the other 26 get 0.4.
            // Thickness and material change together.
            b.SetThickness(i % 3 == 0 ? 2 : 0.4);
            b.SetMaterial(i % 3 == 0 ? QStringLiteral("ПВХ 2") : QStringLiteral("ПВХ 0,4"));
            bands.AddNew(b, c.Objects(i));
        }
        Drawer.SetButtList(bands);

        std::vector<TDrilledHole *> raw;
        for (int i = 0; i < 1000; ++i) {
            const int kind = i % 30;
            auto hole = std::make_unique<TDrilledHole>(nullptr, nullptr);
            // Edge holes run along y = 0 from x = 40 to x = 1912, pointing into the panel, at
            // height 4 where the middle is 8.
            if (i < 40) {
                hole->Position = TVector3d(40 + 48 * i, 0, 4);
                hole->Direction = TVector3d(0, 1, 0);
            } else {
                // The remainders scatter the holes at least 30 from every side, and the x values
                // do not repeat within 1,000 holes. For i = 100: x = 30 + 3700 % 1940 = 1790, y =
                // 30 + 5300 % 740 = 150, on the lower face pointing up.
                hole->Position = TVector3d(30 + (i * 37) % 1940, 30 + (i * 53) % 740, kind % 2 ? 16 : 0);
                hole->Direction = TVector3d(0, 0, kind % 2 ? -1 : 1);
            }
            // Six diameters (5 to 10) times five depths (10 to 14) make the 30 kinds; kind 17 is
            // diameter 10, depth 12. The deepest still stops short of the 16 thickness, as a blind
            // hole must.
            hole->SetDiameter(5 + kind % 6);
            hole->Depth = 10 + kind / 6;
            hole->DrillMode = hdmBlind;
            // The pointer is taken before the move, which empties the local one. Growth of Holes
            // moves only the owning pointers, so these addresses stay valid.
            raw.push_back(hole.get());
            Holes.push_back(std::move(hole));
        }
        Drawer.SetAllHoles(raw);

        TDrCutList cuts;
        for (int g = 0; g < 20; ++g) {
            auto d = std::make_unique<TDrCut>();
            d->FCut->SetName(QStringLiteral("Паз %1").arg(g));
            // The channels lie at y = 20 to 742, 38 apart and 4 wide, so they never overlap. Their
            // section spans heights 8 to 16, the upper half of the panel.
            d->FCut->Trajectory().AddLine(0, 20 + 38 * g, 2000, 20 + 38 * g);
            d->FCut->Contour().AddRectangle(-2, 8, 2, 16);
            d->FPanelContour->AddList(c, true);
            d->FPanelHighZ = 16;
            d->FNumber = g + 1;
            cuts.Add(std::move(d));
        }
        Drawer.SetCutList(cuts);
        // The first draw happens here, so the cold call covers set-up plus one draw and the
        // benchmark loop times only repeats.
        Drawer.Draw();
        Elements = Drawer.OblBufer().Count();
    }
};

TBenchHeavyView &BenchHeavyView()
{
    static TBenchHeavyView v;
    return v;
}

void BM_ContourDrawer_Draw_HeavyPanel(benchmark::State &state)
{
    TBenchHeavyView &v = BenchHeavyView();
    for (auto _ : state)
        v.Drawer.Draw();
    // An equal count shows that a repeated draw replaces the earlier elements instead of adding to
    // them.
    BenchExpect(state, v.Drawer.OblBufer().Count() == v.Elements && v.Elements > 0, "the same elements drawn");
}
BENCHMARK(BM_ContourDrawer_Draw_HeavyPanel)->Unit(benchmark::kMillisecond);

// The high-water mark of the process's resident memory, kB.
long BenchPeakKB()
{
    // Linux only: where this file cannot be opened the result is 0, not an error.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A 2,000 x 800 x 16 panel and a channel across it on the front face.
struct TBenchGroovePanel
{
    TDesigner3D Designer;
    TFurnPanel *Panel = nullptr;
    // Held here alone, apart from the designer's model that the panel is created in.
    std::unique_ptr<TFurnCut> Cut = TFurnCut::CreateTemp(nullptr);

    TBenchGroovePanel()
    {
        RegisterFurnitureClasses();
        Panel = TObject3D::CreateOwned<TFurnPanel>(Designer.Model());
        Panel->MakeRectangleContour(2000, 800);
        Panel->SetThickness(16);
        Panel->Build();
        Cut->Trajectory().AddLine(0, 400, 2000, 400);
        // The section ends 1 above the face, so the cutter's top does not coincide with the
        // panel's surface, a delicate case for mesh booleans.
        Cut->Contour().AddRectangle(-4, Panel->HighZ() - 8, 4, Panel->HighZ() + 1);
    }
    // Starts from a new TDrCut each time, so no lines carry over between calls. Only the front
    // view's lines are counted.
    int Make()
    {
        TDrCut d;
        d.AssignCut(*Cut);
        d.FPanelLowZ = Panel->LowZ();
        d.FPanelHighZ = Panel->HighZ();
        d.MakeFromPanel(*Panel);
        return d.FFrontCut->FVisibleLines->Count() + d.FFrontCut->FHiddenLines->Count();
    }
};

TBenchGroovePanel &BenchGroovePanel()
{
    static TBenchGroovePanel p;
    return p;
}

void BM_DrCut_MakeFromPanel_OneGroove(benchmark::State &state)
{
    TBenchGroovePanel &p = BenchGroovePanel();
    // An untimed run sets the count that the last timed run must match.
    const int lines = p.Make();
    int last = 0;
    for (auto _ : state)
        last = p.Make();
    // The peak covers the whole process and never falls, so it includes whatever ran earlier.
    state.counters["peak_MB"] = double(BenchPeakKB()) / 1024;
    BenchExpect(state, last == lines && lines > 0, "the same lines made");
}
BENCHMARK(BM_DrCut_MakeFromPanel_OneGroove)->Unit(benchmark::kMillisecond);

} // namespace

// The drawing settings come before the first draw. The cold calls must precede the benchmarks,
// because each scene is a static built only once.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CreateDrawingsParams();
    TDraftState &st = DraftState();
    st.mstb = 0.1;
    st.ParRazmer80.htxtrn = 3.5;
    ColdCall("panel view of 1,000 holes, 20 grooves, 40 bands", "BM_ContourDrawer_Draw_HeavyPanel",
             [] { BenchHeavyView(); });
    // Read between the two cold calls, so that any rise afterwards comes from the groove scene.
    const long before = BenchPeakKB();
    ColdCall("front and back views of one groove", "BM_DrCut_MakeFromPanel_OneGroove",
             [] { benchmark::DoNotOptimize(BenchGroovePanel().Make()); });
    std::printf("peak resident memory: %.1f MB before the first groove views, %.1f MB after\n", before / 1024.0,
                BenchPeakKB() / 1024.0);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "TContourDrawer.Draw, heavy panel without groove views",
                      "BM_ContourDrawer_Draw_HeavyPanel", 250, "ms");
        // Skipped when the benchmark has no times, as when a filter leaves it out.
        if (rep.Times("BM_DrCut_MakeFromPanel_OneGroove"))
            std::printf("MakeFromPanel of one groove (front and back views): %.3g %s\n",
                        rep.Time("BM_DrCut_MakeFromPanel_OneGroove"),
                        rep.Unit("BM_DrCut_MakeFromPanel_OneGroove").c_str());
    });
}
