// The drafting editor: a crossing window over 100,000 lines in 1,000 blocks
// (goal: one 60 Hz frame), the snap raster's capture search over 100,000
// points (goal: a tenth of a frame a search) against a walk over the same
// points in a flat array, and the mouse-move path of a drafting window on a
// sheet of 50,000 lines with 150,000 snap points (grips under the
// default command; capture, cursor and rubber step under a command), goal a
// quarter of a frame a move; one mouse move of a paste and of "Сдвиг и
// поворот" with the whole assembly sheet of the tests' kitchen selected (its
// rubber image erased and drawn again, texts and dimensions as placing makes
// them), goal a quarter of a frame a move.
#include "BenchRatio.h"
#include "RazmBuild.h"
#include "FakeSheetWindows.h"
#include "KitchenFixture.h"
#include "TempSettings.h"

#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "editing/ActionDataStorage.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QToolBar>

#include "editing/DynTBXParameters.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Crossing window

constexpr int Blocks = 1000;
constexpr int LinesPerBlock = 100;
const Pnt WinLo{200, 300}, WinHi{650, 700};

bool Inside(const Pnt &P)
{
    return P.xp >= WinLo.xp && P.xp <= WinHi.xp && P.yp >= WinLo.yp && P.yp <= WinHi.yp;
}

struct TSheet
{
    std::unique_ptr<TOblOkn> Doc;
    TOblBufer *Layer = nullptr;
    int Expected = 0;   // blocks with a line end inside the window
};

TSheet &Sheet()
{
    static TSheet s;
    if (s.Doc)
        return s;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    s.Doc = std::make_unique<TOblOkn>(QString(), 1.0);
    s.Doc->Activate();
    s.Layer = s.Doc->TekBufer();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000), d(-15, 15);
    for (int b = 0; b < Blocks; ++b) {
        TBlock *blk = AddBlock(*s.Layer, QStringLiteral("B%1").arg(b), false);
        const Pnt c{u(rng), u(rng)};
        bool hit = false;
        for (int i = 0; i < LinesPerBlock; ++i) {
            const LIN l{{c.xp + d(rng), c.yp + d(rng)}, {c.xp + d(rng), c.yp + d(rng)}};
            AddLin(&blk->Structur, TPColor{}, 1, 0, 0, 0, l);
            hit = hit || Inside(l.pl1) || Inside(l.pl2);
        }
        s.Expected += hit;
    }
    return s;
}

int Highlighted(const TOblBufer &L)
{
    int n = 0;
    for (int i = 0; i < L.Count(); ++i)
        n += L.Items(i)->jrk;
    return n;
}

void BM_CrossingWindow(benchmark::State &state)
{
    TSheet &s = Sheet();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The windows' benchmarks make their sheet current.
    SetCurrentChild2D(nullptr);
    s.Doc->Activate();
    SelectInWindow(WinLo, WinHi, swCrossing, true);
    if (!BenchExpect(state, Highlighted(*s.Layer) == s.Expected, "crossing window: wrong blocks"))
        return;
    SelectInWindow(WinLo, WinHi, swCrossing, false);
    bool on = true;
    for (auto _ : state) {
        SelectInWindow(WinLo, WinHi, swCrossing, on);
        on = !on;
    }
    SelectInWindow(WinLo, WinHi, swCrossing, false);
}
BENCHMARK(BM_CrossingWindow)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Capture search

constexpr int RasterPoints = 100000;
constexpr int Queries = 1000;

struct TRaster
{
    TMaspntRastr Ours;
    std::vector<Pnt> Flat;
    std::vector<Pnt> Queries;
    std::vector<int> Expected;   // captured index, or -1
    // The view the answers were found in (the aperture is in pixels); the
    // windows of the other benchmarks change it.
    double KFokno = 1, PixPerMmX = 1, Mstb = 1;
};

// The walk over the whole array, as the search is written.
int FlatFind(const std::vector<Pnt> &Pts, const Pnt &P)
{
    const double a = PixelsToSheet(6), w = 4 * a, tol = DraftState().DraftTolerance;
    int cap = -1;
    double cx = a, cy = a, nx = w, ny = w;
    for (size_t i = 0; i < Pts.size(); ++i) {
        const double dx = std::abs(Pts[i].xp - P.xp), dy = std::abs(Pts[i].yp - P.yp);
        if (dx < tol && dy < tol)
            return int(i);
        if (dx > w || dy > w)
            continue;
        if (dx < cx && dy < cy) {
            cap = int(i);
            cx = dx;
            cy = dy;
        }
        if (dx < nx && dy < ny) {
            nx = dx;
            ny = dy;
        }
    }
    return cap;
}

TRaster &Raster()
{
    static TRaster r;
    if (!r.Flat.empty())
        return r;
    DraftState().KFokno = 1;
    r.KFokno = DraftState().KFokno;
    r.PixPerMmX = DraftState().PixPerMmX;
    r.Mstb = DraftState().mstb;
    r.Ours.AwtoZaxwat = true;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 5000), n(-3, 3);
    for (int i = 0; i < RasterPoints; ++i) {
        const Pnt p{u(rng), u(rng)};
        r.Flat.push_back(p);
        r.Ours.add(1 + i % 7, p);
    }
    for (int q = 0; q < Queries; ++q) {
        const Pnt base = q % 2 ? r.Flat[size_t(rng() % RasterPoints)] : Pnt{u(rng), u(rng)};
        r.Queries.push_back(Pnt{base.xp + n(rng), base.yp + n(rng)});
        r.Expected.push_back(FlatFind(r.Flat, r.Queries.back()));
    }
    return r;
}

bool OursAll(TRaster &r, bool Check)
{
    TDraftState &s = DraftState();
    TDraftValueScope<double> k(s.KFokno, r.KFokno), px(s.PixPerMmX, r.PixPerMmX), mstb(s.mstb, r.Mstb);
    bool ok = true;
    for (int q = 0; q < Queries; ++q) {
        Pnt p = r.Queries[size_t(q)];
        r.Ours.SbrosPoint();
        const bool cap = r.Ours.Find(p);
        if (Check)
            ok = ok && cap == (r.Expected[size_t(q)] >= 0) &&
                 (!cap || r.Ours.esp() == &r.Ours.Items(r.Expected[size_t(q)]));
    }
    return ok;
}

void BM_Find_Ours(benchmark::State &state)
{
    TRaster &r = Raster();
    if (!BenchExpect(state, OursAll(r, true), "capture search: not the walk's answer"))
        return;
    for (auto _ : state)
        OursAll(r, false);
}
BENCHMARK(BM_Find_Ours)->Unit(benchmark::kMillisecond);

void BM_Find_FlatScan(benchmark::State &state)
{
    TRaster &r = Raster();
    for (auto _ : state)
        for (const Pnt &q : r.Queries)
            benchmark::DoNotOptimize(FlatFind(r.Flat, q));
}
BENCHMARK(BM_Find_FlatScan)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Mouse moves in a window

// The least a host gives: the toolbar panel, a settings store in memory.
class TBenchHost : public IMainForm
{
public:
    IDynParameters *GetChildParams() override { return &Params; }
    TActionDataStorage *GetActionDataStorage() override { return &Storage; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
    QToolBar Bar;
    TDynTBXParameters Params{&Bar, nullptr};
    TActionDataStorage Storage;
};

// A command whose step draws a rubber line from a fixed point to the cursor.
class TRubberCommand : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        if (FDrawn)
            DrawRubberLine(Pnt{0, 0}, FLast);
        FDrawn = log;
        FLast = EditorState().CursorPoint;
        if (log)
            DrawRubberLine(Pnt{0, 0}, FLast);
    }

private:
    bool FDrawn = false;
    Pnt FLast;
};

// Lines give three snap points each (ends and middle): 150,001 with the origin.
constexpr int SheetLines = 50000;

struct TWindow
{
    TBenchHost Host;
    std::unique_ptr<TChild2D> W;
    std::vector<QPoint> Moves;
    int Points = 0;
};

// Made on first use, freed before the application goes (its widgets with it).
std::unique_ptr<TWindow> &WindowHolder()
{
    static std::unique_ptr<TWindow> w;
    return w;
}

TWindow &TheWindow()
{
    if (!WindowHolder())
        WindowHolder() = std::make_unique<TWindow>();
    return *WindowHolder();
}

TWindow &Window()
{
    TWindow &w = TheWindow();
    if (w.W)
        return w;
    RegisterDraftEditor();
    // The sheets draw their line types through the geometry commands, as in
    // the program.
    RegisterGeometryCommands();
    SetPointerWarp([](const QPoint &) {});
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
    w.W = std::make_unique<TChild2D>(&w.Host);
    w.W->resize(1280, 800);
    w.W->AfterConstruction();
    SetCurrentChild2D(w.W.get());
    w.W->show();
    w.W->DoActivate();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TOblBufer &layer = *w.W->OknObl()->TekBufer();
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0, 400), d(-3, 3);
        for (int i = 0; i < SheetLines; ++i) {
            const Pnt c{u(rng), u(rng)};
            AddLin(&layer, TPColor{}, 1, 0, 0, 0, LIN{c, {c.xp + d(rng), c.yp + d(rng)}});
        }
    }
    w.W->AutoBinding(true);
    w.W->RepaintAll();
    w.Points = w.W->SnapRaster()->Count();
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> px(0, 1279), py(0, 799);
    for (int i = 0; i < 256; ++i)
        w.Moves.push_back(QPoint(px(rng), py(rng)));
    return w;
}

void MoveAll(TWindow &w, int Count)
{
    static size_t next = 0;
    for (int i = 0; i < Count; ++i) {
        w.W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, w.Moves[next]);
        next = (next + 1) % w.Moves.size();
    }
}

void BM_MouseMove_Default(benchmark::State &state)
{
    TWindow &w = Window();
    SetCurrentChild2D(w.W.get());
    w.W->DoActivate();
    SetCommand(DefaultCommandClass());
    if (!BenchExpect(state, w.Points >= 100000, "mouse move: fewer than 100,000 snap points"))
        return;
    for (auto _ : state)
        MoveAll(w, 1);
}
BENCHMARK(BM_MouseMove_Default)->Unit(benchmark::kMillisecond);

void BM_MouseMove_Command(benchmark::State &state)
{
    TWindow &w = Window();
    SetCurrentChild2D(w.W.get());
    w.W->DoActivate();
    static TcmCommandClass rubber = RegisterCommandClass<TRubberCommand>(QStringLiteral("TcmBenchRubber"));
    SetCommand(rubber);
    if (!BenchExpect(state, CurrentCommand()->ClassType() == rubber, "mouse move: the command did not start"))
        return;
    for (auto _ : state)
        MoveAll(w, 1);
    SetCommand(DefaultCommandClass());
}
BENCHMARK(BM_MouseMove_Command)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The rubber image of a paste and of a move of a whole sheet

// What a buffer holds, nested elements included.
struct TSheetCount
{
    int Elements = 0, Dims = 0, Texts = 0;
};

void CountSheet(const TOblBufer &B, TSheetCount &N)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        ++N.Elements;
        N.Dims += e.nom == ekRazmer;
        N.Texts += e.nom == ekText;
        if (const TOblBufer *nested = e.NestedBufer())
            CountSheet(*nested, N);
    }
}

struct TRubberWindow
{
    TBenchHost Host;
    std::unique_ptr<TChild2D> W;
    QString Failure;
    TSheetCount Least;       // what the selection must hold at least
    TSheetCount Selection;   // what it holds, nested elements included
    int RunsPerImage = 0;    // text runs of one rubber image of the selection
    QPoint Base, Moves[2];   // the base point; the cursor goes to and fro
};

// A 1280 x 800 drafting window showing the sheet whole (one made by Fill
// in the window's current layer without one).
std::unique_ptr<TRubberWindow> MakeRubberWindow(const TOblOkn *Sheet, const std::function<void(TOblBufer &)> &Fill)
{
    auto k = std::make_unique<TRubberWindow>();
    k->W = std::make_unique<TChild2D>(&k->Host);
    k->W->resize(1280, 800);
    k->W->AfterConstruction();
    SetCurrentChild2D(k->W.get());
    k->W->show();
    k->W->DoActivate();
    if (Sheet) {
        k->W->LoadFromObl(*Sheet);
    } else {
        {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
            Fill(*k->W->OknObl()->TekBufer());
        }
        k->W->ShowAllForce();
    }
    k->W->AutoBinding(false);
    k->W->RepaintAll();
    const QRect r = k->W->PaintBox()->rect();
    k->Base = QPoint(r.width() / 4, r.height() * 3 / 4);
    k->Moves[0] = QPoint(r.width() / 2, r.height() / 2);
    k->Moves[1] = QPoint(r.width() / 2 + 37, r.height() / 2 - 23);
    return k;
}

void RegisterRubberWindows()
{
    RegisterDraftEditor();
    RegisterGeometryCommands();
    RegisterFurnitureClasses();
    RegisterExtClipboardFormats();
    SetPointerWarp([](const QPoint &) {});
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
}

std::unique_ptr<TRubberWindow> &KitchenHolder()
{
    static std::unique_ptr<TRubberWindow> w;
    return w;
}

// The model's assembly sheet of the kitchen as "Чертежи по модели..." makes
// it (the settings' defaults, the title block found beside the program):
// 3,749 elements, among them 105 position leaders, 122 texts and 6
// dimensions.
TRubberWindow &KitchenWindow()
{
    std::unique_ptr<TRubberWindow> &k = KitchenHolder();
    if (k)
        return *k;
    RegisterRubberWindows();
    std::unique_ptr<TOblOkn> sheet;
    QString failure;
    {
        TDraftValueScope<double> scale(DraftState().mstb, 1.0);
        TTempSettings settings;
        SetProgramFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'), settings.Settings);
        drawings::FreeCreateDrawingsParams();
        drawings::CreateDrawingsParams().ShowParams = false;
        const QString file = settings.Dir(QStringLiteral("kitchen.q3d"));
        kitchen::WriteKitchenFile(file);
        drawings::TModelFileSource source;
        TQuietMakerHost host;
        TFakeSheetWindows windows;
        if (source.Open(file, failure)) {
            drawings::SetDrawingMakerHost(&host);
            drawings::SetDrawingWindows(&windows);
            drawings::TDrawingMaker &m = drawings::DrawingMaker();
            m.SetSource(&source);
            m.MakeDrawings(true);
            if (!host.Messages.isEmpty())
                failure = host.Messages.join(QLatin1Char('\n'));
            else if (windows.Items.empty() || !windows.Items[0]->Caption.endsWith(QStringLiteral("_СБ")))
                failure = QStringLiteral("no assembly sheet: ") + windows.Captions().join(QStringLiteral(", "));
            else {
                sheet = std::make_unique<TOblOkn>(QString(), 1.0);
                TDraftValueScope<bool> off(DraftState().DrawOff, true);
                sheet->Assign(windows.Items[0]->Sheet());
            }
            drawings::FreeDrawingMaker();
            drawings::SetDrawingWindows(nullptr);
            drawings::SetDrawingMakerHost(nullptr);
        }
        drawings::FreeCreateDrawingsParams();
    }
    if (sheet)
        k = MakeRubberWindow(sheet.get(), nullptr);
    else
        k = std::make_unique<TRubberWindow>();
    k->Failure = failure;
    k->Least = TSheetCount{3000, 6, 120};
    return *k;
}

std::unique_ptr<TRubberWindow> &GeneratedHolder()
{
    static std::unique_ptr<TRubberWindow> w;
    return w;
}

// A sheet of 600 linear dimensions laid out as the dimension command lays
// them out, 1,000 texts and 2,400 lines: 60 parts in a grid, each a
// rectangle with ten dimensions, twenty texts and a cross of lines.
constexpr int GenParts = 60, GenDimsPerPart = 10, GenTextsPerPart = 20;

TRubberWindow &GeneratedWindow()
{
    std::unique_ptr<TRubberWindow> &k = GeneratedHolder();
    if (k)
        return *k;
    RegisterRubberWindows();
    k = MakeRubberWindow(nullptr, [](TOblBufer &Layer) {
        TPColor black;
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> size(150, 450);
        for (int p = 0; p < GenParts; ++p) {
            const Pnt o{600.0 * (p % 10), 600.0 * (p / 10)};
            const double w = size(rng), h = size(rng);
            const Pnt c[4] = {o, {o.xp + w, o.yp}, {o.xp + w, o.yp + h}, {o.xp, o.yp + h}};
            for (int i = 0; i < 4; ++i)
                AddLin(&Layer, black, 1, 0, 0, -1, LIN{c[i], c[(i + 1) % 4]});
            for (int i = 0; i < 36; ++i) {
                const double t = (i + 1) / 37.0;
                AddLin(&Layer, black, i % 3 ? 1 : 4, 0, 0, -1,
                       i % 2 ? LIN{{o.xp + t * w, o.yp}, {o.xp + t * w, o.yp + h}}
                             : LIN{{o.xp, o.yp + t * h}, {o.xp + w, o.yp + t * h}});
            }
            // Chains of dimensions below and to the left, the overall ones
            // further out.
            for (int i = 0; i < GenDimsPerPart; ++i) {
                const int n = GenDimsPerPart / 2 - 1;
                const bool below = i < GenDimsPerPart / 2;
                const int j = below ? i : i - GenDimsPerPart / 2;
                const double a = j < n ? double(j) / n : 0, b = j < n ? double(j + 1) / n : 1;
                const double off = j < n ? 20 : 40;
                if (below)
                    RazmLinear(Layer, {o.xp + a * w, o.yp}, {o.xp + b * w, o.yp}, {o.xp + b * w, o.yp - off});
                else
                    RazmLinear(Layer, {o.xp, o.yp + a * h}, {o.xp, o.yp + b * h}, {o.xp - off, o.yp + b * h});
            }
            for (int i = 0; i < GenTextsPerPart; ++i)
                AddText(Layer, black, QString(), true, (i % 4 == 3) ? std::numbers::pi / 2 : 0, 3.5, 1, 0, 0,
                        Pnt{o.xp + 10 + (i % 4) * w / 4, o.yp + h - 10 - (i / 4) * 12},
                        QStringLiteral("Деталь %1.%2").arg(p + 1).arg(i + 1));
        }
    });
    k->Least = TSheetCount{0, GenParts * GenDimsPerPart, GenParts * (GenDimsPerPart + GenTextsPerPart)};
    return *k;
}

// Every layer's elements made the selection, as Ctrl+A does.
void SelectWholeSheet(TRubberWindow &k)
{
    SetCurrentChild2D(k.W.get());
    k.W->DoActivate();
    SetCommand(DefaultCommandClass());
    SelectAllInLayers();
    CollectSelection();
    k.Selection = TSheetCount{};
    CountSheet(TempBufer(), k.Selection);
}

void RubberClick(TRubberWindow &k, const QPoint &P)
{
    k.W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, P);
    k.W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, P);
    k.W->PaintBoxMouseUp(Qt::LeftButton, P);
}

// The text runs one mouse move draws (the image at the last place taken
// off, the image at the new place drawn).
int RunsOfMove(TRubberWindow &k, const QPoint &To)
{
    int runs = 0;
    TextRunHook() = [&](const T2DMatrix &, const QString &, double) { ++runs; };
    k.W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, To);
    TextRunHook() = nullptr;
    return runs;
}

// The command started on the whole sheet with its base point given; false
// (the reason given to the state) when it did not get that far.
bool StartRubber(benchmark::State &state, TRubberWindow &k, bool Paste)
{
    if (!BenchExpect(state, k.W != nullptr, qPrintable(QStringLiteral("sheet not made: ") + k.Failure)))
        return false;
    SelectWholeSheet(k);
    if (!BenchExpect(state,
                     k.Selection.Elements >= k.Least.Elements && k.Selection.Dims >= k.Least.Dims &&
                         k.Selection.Texts >= k.Least.Texts,
                     "not the whole sheet selected"))
        return false;
    const int selected = TempBufer().Count();
    if (Paste) {
        SetCommand(FindCommandClass(QStringLiteral("TscmClipboardCopy")));
        RubberClick(k, k.Base);
        if (!BenchExpect(state, CurrentCommand()->IsDefault() && ExtClipboard().IsFRWAvailable(),
                         "paste: the copy did not end"))
            return false;
        SetCommand(FindCommandClass(QStringLiteral("TscmClipboardPaste")));
        if (!BenchExpect(state,
                         CurrentCommand()->ClassName() == QLatin1String("TscmClipboardPaste") &&
                             TempBufer().Count() == selected,
                         "paste: the command did not take the copy"))
            return false;
    } else {
        SetCommand(FindCommandClass(QStringLiteral("TcmOperPovorotSdvig")));
        RubberClick(k, k.Base);
        if (!BenchExpect(state, CurrentCommand()->ClassName() == QLatin1String("TcmOperPovorotSdvig"),
                         "move: the command did not start"))
            return false;
    }
    // The image follows the cursor: a move takes the last image off and
    // draws the new one, every text of the selection twice.
    RunsOfMove(k, k.Moves[0]);
    const int runs = RunsOfMove(k, k.Moves[1]);
    k.RunsPerImage = runs / 2;
    return BenchExpect(state, runs % 2 == 0 && k.RunsPerImage >= k.Selection.Texts,
                       "rubber step: not every text of the selection drawn");
}

void StopRubber()
{
    uint16_t key = VK_ESCAPE;
    CurrentCommand()->KeyDown(key, TShiftState());
    SetCommand(DefaultCommandClass());
    ClearSelBufer();
}

void BM_RubberMove(benchmark::State &state, TRubberWindow &(*Sheet)(), bool Paste)
{
    TRubberWindow &k = Sheet();
    if (!StartRubber(state, k, Paste))
        return;
    int i = 0;
    for (auto _ : state) {
        k.W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, k.Moves[i]);
        i ^= 1;
    }
    state.counters["dims"] = k.Selection.Dims;
    state.counters["texts"] = k.Selection.Texts;
    state.counters["runs"] = k.RunsPerImage;
    StopRubber();
}
BENCHMARK_CAPTURE(BM_RubberMove, Paste_Kitchen, &KitchenWindow, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberMove, Shift_Kitchen, &KitchenWindow, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberMove, Paste_Generated, &GeneratedWindow, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberMove, Shift_Generated, &GeneratedWindow, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With a folder in BENCH_DRAFTEDIT_SHEETS: the kitchen's assembly sheet
    // and the sheet of 600 dimensions written there, to be opened in the
    // programs.
    if (const QString dir = qEnvironmentVariable("BENCH_DRAFTEDIT_SHEETS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        int code = 0;
        const std::pair<const char *, TRubberWindow &(*)()> sheets[] = {{"kitchen-assembly.ldw", &KitchenWindow},
                                                                          {"dimensions-600.ldw", &GeneratedWindow}};
        for (const auto &[name, make] : sheets) {
            TRubberWindow &k = make();
            if (k.W)
                TRWFiles::WriteOblToFile(*k.W->OknObl(), dir + QLatin1Char('/') + QLatin1String(name));
            else
                std::fprintf(stderr, "%s not made: %s\n", name, qPrintable(k.Failure));
            code = k.W ? code : 1;
            k.W.reset();
        }
        SetCurrentChild2D(nullptr);
        KitchenHolder().reset();
        GeneratedHolder().reset();
        std::printf("sheets written to %s\n", qPrintable(dir));
        return code;
    }
    ColdCall("Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", [] {
        Sheet();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        SelectInWindow(WinLo, WinHi, swCrossing, true);
        SelectInWindow(WinLo, WinHi, swCrossing, false);
    });
    ColdCall("Capture search, 1000 searches over 100k points", "BM_Find_Ours", [] { OursAll(Raster(), false); });
    ColdCall("First mouse move, 50k lines, 150k snap points", "BM_MouseMove_Default", [] { MoveAll(Window(), 1); });
    const int code = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", 16.7, "ms");
        // The time of 1000 searches in ms is microseconds a search.
        PrintTimeGoal(rep, "TMaspntRastr.Find over 100k points, us a search", "BM_Find_Ours", 1670, "us");
        PrintRatio(rep, "TMaspntRastr.Find vs flat-array walk (speed)", "BM_Find_Ours", "BM_Find_FlatScan", 0);
        PrintTimeGoal(rep, "Mouse move, default command (grips)", "BM_MouseMove_Default", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move, a command (capture, rubber)", "BM_MouseMove_Command", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move of a paste, kitchen assembly sheet", "BM_RubberMove/Paste_Kitchen", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move of a shift, kitchen assembly sheet", "BM_RubberMove/Shift_Kitchen", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move of a paste, 600 dimensions", "BM_RubberMove/Paste_Generated", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move of a shift, 600 dimensions", "BM_RubberMove/Shift_Generated", 4.2, "ms");
    });
    // The window goes while the application still lives.
    SetCommand(DefaultCommandClass());
    SetCurrentChild2D(nullptr);
    if (WindowHolder())
        WindowHolder()->W.reset();
    WindowHolder().reset();
    for (auto *holder : {&KitchenHolder(), &GeneratedHolder()}) {
        if (*holder)
            (*holder)->W.reset();
        holder->reset();
    }
    return code;
}
