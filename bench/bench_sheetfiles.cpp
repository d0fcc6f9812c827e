// The drafting window's files and blocks:
// - MakeAutosave of a sheet of 100,000 lines against TRWFiles::WriteOblToFile
//   of the same sheet (goal: within 1.2x; both go through the safe save, the
//   files are checked equal byte for byte);
// - opening that sheet in a 1920 x 1080 window (LoadFromFile, the queued
//   ShowAll with its first paint) against reading it and drawing its lines
//   straight with Qt's painter (goal: within 2x; inked pixels within 3 %);
// - DestroySelectedBlocks of 1,000 highlighted blocks of 10 lines each
//   (goal: under one 60 Hz frame, 16.7 ms).
#include "BenchRatio.h"
#include "RecordingHost.h"

#include "core/DraftModule.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomBlocks.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "editing/ChildForm.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int SheetW = 1920, SheetH = 1080;
constexpr int SheetLines = 100000;
constexpr int BlockCount = 1000, BlockLines = 10;

// The scene is a static and outlives the application object, so main resets the three windows by
// hand instead of leaving them to the destructor.
struct TSheetScene
{
    QTemporaryDir Dir;
    TDraftModuleState Draft;
    std::unique_ptr<TVtParams> Params;
    // The tests' recording host: the windows' commands need a panel.
    TRecordingHost Host;
    std::unique_ptr<TChild2D> Window;   // the sheet of 100,000 lines
    std::unique_ptr<TChild2D> Opened;   // the window the sheet is opened in
    std::unique_ptr<TChild2D> Blocks;   // the window of the blocks
    QString SheetFile, PeerFile;
};

// Fills the slots in order: the first call makes Window, the second Opened, the third Blocks, and
// a further call would replace Blocks. The scene owns the window; the caller gets a plain pointer.
TChild2D *SheetFilesWindow(TSheetScene &S)
{
    auto w = std::make_unique<TChild2D>(&S.Host);
    w->resize(SheetW, SheetH);
    w->PaintBox()->resize(SheetW, SheetH);
    w->AutoBinding(false);
    TChild2D *r = w.get();
    if (!S.Window)
        S.Window = std::move(w);
    else if (!S.Opened)
        S.Opened = std::move(w);
    else
        S.Blocks = std::move(w);
    return r;
}

// Builds the scene on the first call and returns the same one after that, with Window telling a
// built scene from a new one. The windows are widgets, so the first call must come after main has
// made the QApplication.
TSheetScene &Scene()
{
    static TSheetScene s;
    if (s.Window)
        return s;
    s.Params = std::make_unique<TVtParams>(s.Dir.filePath(QStringLiteral("Settings.xml")), false, &s.Draft);
    VtParams = s.Params.get();
    VtParams->Paths()->TEMP.SetPath(s.Dir.path() + "/");
    TChild2D *w = SheetFilesWindow(s);
    SetCurrentChild2D(w);
    w->MakeSheetCurrent();
    // A fixed seed gives the same sheet in each run. The 400 x 225 field has the 16:9 shape of the
    // view, and since a line's second end lies up to 10 away on each axis, lines can stick out of
    // it by that much.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0, 400), y(0, 225), d(-10, 10);
    TOblBufer *layer = w->OknObl()->TekBufer();
    TPColor c;
    SetPColor(0, false, c);
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (int i = 0; i < SheetLines; ++i) {
            const Pnt p{x(rng), y(rng)};
            AddLin(layer, c, 2, 0, 0, -1, LIN{p, {p.xp + d(rng), p.yp + d(rng)}});
        }
    }
    w->setWindowTitle(QStringLiteral("plan"));
    s.SheetFile = s.Dir.filePath(QStringLiteral("plan.ldw"));
    s.PeerFile = s.Dir.filePath(QStringLiteral("peer.ldw"));
    w->SaveTo(s.SheetFile, true);
    SheetFilesWindow(s);
    SheetFilesWindow(s);
    return s;
}

QByteArray SheetFilesBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks the sheet as edited again before each save, so that a repeated call has a change to write;
// BM_MakeAutosave then expects NeedAutoSave to be false.
void Autosave(TSheetScene &S)
{
    S.Window->OknObl()->SetEditOkn(true);
    S.Window->ContentChanged();
    S.Window->MakeAutosave();
}

void BM_MakeAutosave(benchmark::State &state)
{
    TSheetScene &s = Scene();
    SetCurrentChild2D(s.Window.get());
    s.Window->MakeSheetCurrent();
    WarmUp([&] { Autosave(s); });
    for (auto _ : state) {
        Autosave(s);
        if (!BenchExpect(state, !s.Window->NeedAutoSave(), "autosave written"))
            break;
    }
}
// Wall time, because waiting for the disk doesn't show in CPU time.
BENCHMARK(BM_MakeAutosave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteOblToFile(benchmark::State &state)
{
    TSheetScene &s = Scene();
    SetCurrentChild2D(s.Window.get());
    s.Window->MakeSheetCurrent();
    WarmUp([&] { TRWFiles::WriteOblToFile(*s.Window->OknObl(), s.PeerFile, LdwCurrentVersion, true); });
    for (auto _ : state)
        TRWFiles::WriteOblToFile(*s.Window->OknObl(), s.PeerFile, LdwCurrentVersion, true);
}
BENCHMARK(BM_WriteOblToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// LoadFromFile, then the queued fit and first paint.
void Open(TSheetScene &S)
{
    SetCurrentChild2D(S.Opened.get());
    S.Opened->LoadFromFile(S.SheetFile);
    // Runs what LoadFromFile has queued. Without it the fit and the paint would fall outside the
    // timed step and the image would not yet show the sheet.
    QCoreApplication::processEvents();
}

void BM_OpenSheet(benchmark::State &state)
{
    TSheetScene &s = Scene();
    WarmUp([&] { Open(s); });
    for (auto _ : state) {
        Open(s);
        benchmark::DoNotOptimize(s.Opened->PaintBox()->Image().constBits());
    }
}
BENCHMARK(BM_OpenSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the file into a sheet of its own, then Qt's painter drawing its
// lines with the opened window's view.
void PeerOpen(TSheetScene &S, QImage &Img)
{
    TOblOkn sheet(QString(), 1.0);
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        sheet.Activate();
    }
    TRWFiles::ReadLDWFromFile(S.SheetFile, &sheet);
    // DraftToScreen takes only a point and works with the current sheet's view. The local sheet
    // was activated above, so the opened window's sheet must be made current again; that window
    // must already have been opened for its view to fit the lines.
    S.Opened->MakeSheetCurrent();
    QPainter p(&Img);
    // A new QImage holds undefined pixels and a reused one the previous drawing; the ink count
    // also takes white as the paper.
    p.fillRect(Img.rect(), Qt::white);
    // Smoothed edges would tint neighbouring pixels, and SheetFilesInked counts a pixel that is at
    // all off white.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    const TOblBufer &l = *sheet.Items(1)->Items(1);
    for (int i = 0; i < l.Count(); ++i) {
        // The cast is unchecked: it holds because Scene puts nothing but lines on this sheet.
        const LIN &li = static_cast<const TLin *>(l.Items(i))->Tli;
        p.drawLine(DraftToScreen(li.pl1), DraftToScreen(li.pl2));
    }
}

void BM_ReadAndQPainter(benchmark::State &state)
{
    TSheetScene &s = Scene();
    QImage img(SheetW, SheetH, QImage::Format_RGB32);
    WarmUp([&] { PeerOpen(s, img); });
    for (auto _ : state) {
        PeerOpen(s, img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ReadAndQPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the pixels that are not pure white. The mask drops the top byte, which carries no colour;
// reading rows as QRgb needs a 32-bit image.
int SheetFilesInked(const QImage &Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(Img.constScanLine(y));
        for (int x = 0; x < Img.width(); ++x)
            n += (row[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return n;
}

// 1,000 highlighted blocks of 10 lines in the blocks window's layer.
void FillBlocks(TSheetScene &S)
{
    // Breaking up consumes the blocks, so each round starts from an emptied layer and a cleared
    // history.
    TOblBufer &l = *S.Blocks->OknObl()->TekBufer();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    l.AllClear();
    S.Blocks->Undo()->ClearO(S.Blocks->Redo(), true);
    TPColor c;
    SetPColor(0, false, c);
    for (int b = 0; b < BlockCount; ++b) {
        TBlock *block = AddBlock(l, QString::number(b), false);
        for (int i = 0; i < BlockLines; ++i) {
            // Blocks stand 40 to a row, 10 apart across and 9 apart up, with b / 40 an integer
            // division. Block 41 starts at x = 1 * 10 = 10, y = 1 * 9 = 9; its ten upright lines,
            // 5 long and 1 apart, end at x = 19, so blocks don't overlap.
            const double x = (b % 40) * 10 + i, y = (b / 40) * 9;
            AddLin(&block->Structur, c, 2, 0, 0, -1, LIN{{x, y}, {x, y + 5}});
        }
        block->Zaswet(true);
    }
}

// An untouched layer would hold 1,000 blocks; a broken up one holds 1,000 * 10 = 10,000 elements
// with a line, not a block, in front.
bool BlocksBroken(TSheetScene &S)
{
    const TOblBufer &l = *S.Blocks->OknObl()->TekBufer();
    return l.Count() == BlockCount * BlockLines && l.Items(0)->nom == ekLin;
}

void BM_DestroySelectedBlocks(benchmark::State &state)
{
    TSheetScene &s = Scene();
    SetCurrentChild2D(s.Blocks.get());
    s.Blocks->MakeSheetCurrent();
    WarmUp([&] {
        FillBlocks(s);
        DestroySelectedBlocks(*s.Blocks->OknObl()->TekBufer());
    });
    for (auto _ : state) {
        // Filling and checking stay off the clock; only the breaking up is timed. The timer runs
        // again before a failed check can leave the loop.
        state.PauseTiming();
        FillBlocks(s);
        state.ResumeTiming();
        DestroySelectedBlocks(*s.Blocks->OknObl()->TekBufer());
        state.PauseTiming();
        const bool ok = BlocksBroken(s);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "every block broken up"))
            break;
    }
}
BENCHMARK(BM_DestroySelectedBlocks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this while the QApplication is being built, so it must be set before; the offscreen
    // platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDraftEditor();
    // The sheets draw their line types through the geometry commands, as in
    // the program.
    RegisterGeometryCommands();
    // 96 dots to an inch of 25.4 mm, about 3.78 per mm both ways, set here so that the pictures
    // don't depend on the machine's screen.
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
    ColdCall("MakeAutosave, 100k lines", "BM_MakeAutosave", [] {
        TSheetScene &s = Scene();
        SetCurrentChild2D(s.Window.get());
        Autosave(s);
    });
    ColdCall("Open a sheet of 100k lines, first paint", "BM_OpenSheet", [] { Open(Scene()); });
    ColdCall("DestroySelectedBlocks, 1000 blocks of 10", "BM_DestroySelectedBlocks", [] {
        TSheetScene &s = Scene();
        SetCurrentChild2D(s.Blocks.get());
        s.Blocks->MakeSheetCurrent();
        FillBlocks(s);
        DestroySelectedBlocks(*s.Blocks->OknObl()->TekBufer());
    });
    TSheetScene &s = Scene();
    // The autosave is the sheet file the writer makes, byte for byte.
    {
        SetCurrentChild2D(s.Window.get());
        Autosave(s);
        s.Window->MakeSheetCurrent();
        TRWFiles::WriteOblToFile(*s.Window->OknObl(), s.PeerFile, LdwCurrentVersion, true);
        if (SheetFilesBytes(s.Window->AutoSaveFile()) != SheetFilesBytes(s.PeerFile)) {
            std::printf("the autosave differs from the written sheet\n");
            return 1;
        }
    }
    // The opened window and the painter draw the same lines.
    {
        Open(s);
        // CountElems is indexed by the element kind less one. The cold call has opened the sheet
        // in this window before, so a load that added to the old content would give more than
        // 100,000 here.
        if (s.Opened->OknObl()->CountElems()[ekLin - 1] != SheetLines) {
            std::printf("the opened sheet lacks lines\n");
            return 1;
        }
        QImage peer(SheetW, SheetH, QImage::Format_RGB32);
        PeerOpen(s, peer);
        const int ours = SheetFilesInked(s.Opened->PaintBox()->Image()), theirs = SheetFilesInked(peer);
        std::printf("inked pixels: ours %d, peer %d\n", ours, theirs);
        // Two blank pictures would agree, so an empty one is refused. The margin is whole-number
        // arithmetic: with 50,000 peer pixels, 50,000 * 3 / 100 = 1,500 may differ.
        if (theirs == 0 || std::abs(ours - theirs) > theirs * 3 / 100) {
            std::printf("the two pictures differ\n");
            return 1;
        }
    }
    const int code = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "MakeAutosave vs WriteOblToFile, 100k lines", "BM_MakeAutosave", "BM_WriteOblToFile",
                       1.2);
        PrintTimeRatio(rep, "open+paint vs read+QPainter, 100k lines", "BM_OpenSheet", "BM_ReadAndQPainter", 2.0);
        PrintTimeGoal(rep, "DestroySelectedBlocks, 1000 blocks of 10", "BM_DestroySelectedBlocks", 16.7, "ms");
    });
    // Widgets must go while the QApplication still lives, and before VtParams is cleared, as they
    // may still read settings while closing.
    s.Opened.reset();
    s.Blocks.reset();
    s.Window.reset();
    VtParams = nullptr;
    return code;
}
