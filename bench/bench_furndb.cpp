// The fittings database window and its work, offscreen, against goals:
// opening the window over 1,000 fittings up to the first fitting shown in
// its frame (a quarter second); merging another database of 1,000 fittings
// into one of 1,000 (a second; the fittings already there found by their
// stored form); the live drawing of a 200-element section fragment with its
// base point (one 60 Hz frame).
#include "BenchRatio.h"
#include "NullDialogs.h"

#include "app/FormFurnDB.h"
#include "app/FurnSectionPreview.h"
#include "core/ui/PaintBoxWMF.h"
#include "doors/DoorsClasses.h"
#include "doors/FurnDBImporter.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnRails.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPicture>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using F = TParamFurnCustom;
// Keep this even: WriteDatabase deals the fittings out to two kinds in turn, and the window checks
// expect exactly half of them, 500, in the combo box.
constexpr int kFittings = 1000;
constexpr int kSectionElements = 200;

// One folder serves the whole process, so the database written by main is the one the benchmarks
// load; it is removed with its files at exit.
QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// A database file of kFittings supports (the first kind the window shows)
// whose materials start with Prefix.
QString WriteDatabase(const char *Name, const char *Prefix)
{
    TParamFurnDB db;
    const QString file = Dir().filePath(QString::fromLatin1(Name));
    // The file need not exist yet. Flush takes no path, so this call is what ties the database to
    // its file.
    db.LoadFromFile(file);
    for (int i = 0; i < kFittings; ++i) {
        TParamFurnCustom *f = db.AddNew(i % 2 ? F::pftSupportCylindrical : F::pftLight);
        // The second arg() fills both %2 markers: "Опора" and i = 7 give "Опора 7\rА-7". Different
        // prefixes keep two databases free of common fittings.
        f->SetMaterial(QStringLiteral("%1 %2\rА-%2").arg(QString::fromUtf8(Prefix)).arg(i));
    }
    db.Flush();
    return file;
}

// Answers No to each message box at once, so an import never waits for a user in an unattended
// run.
class TAnswerNo : public TNullDialogsUI
{
public:
    bool ShowMessageBox(const TMessageBox &, int &Result, bool &) override
    {
        Result = mrNo;
        return true;
    }
};

void BM_OpenWindow(benchmark::State &State)
{
    TFurnCache cache;
    cache.Load(Dir().path() + QLatin1Char('/'));
    for (auto _ : State) {
        // The form is created, closed and destroyed within the pass, so all three are timed; the
        // cache is loaded once, outside the loop.
        TFrmFurnDB form(&cache);
        BenchExpect(State, form.CurFurn() != nullptr && form.ComboBoxFurn->count() == kFittings / 2,
                    "first fitting shown");
        form.reject();
    }
}

void BM_ImportNew(benchmark::State &State)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the file is written only once.
    static const QString other = WriteDatabase("other.config", "Импорт");
    TAnswerNo no;
    IDialogsUI *old = TDialogs::SetUI(&no);
    for (auto _ : State) {
        // Each pass needs a database without the imported fittings, or the second import would
        // find them already there. Reloading it stays off the clock.
        State.PauseTiming();
        TParamFurnDB db;
        db.LoadFromFile(Dir().filePath(QStringLiteral("Furniture.config")));
        State.ResumeTiming();
        TFurnDBImporter::ImportNew(other, db, false);
        BenchExpect(State, db.Count() == 2 * kFittings, "1,000 added");
    }
    // The old handler must be back before the local "no" is destroyed, or TDialogs would keep a
    // dangling pointer.
    TDialogs::SetUI(old);
}

QByteArray SectionBytes()
{
    T2DElemList outline;
    for (int i = 0; i < kSectionElements; ++i) {
        // Corners lie on a circle of radius 10 about (10, 10): k = 0 gives (20, 10), k = 50 gives
        // (10, 20).
        const auto corner = [](int k) {
            const double a = 2 * std::numbers::pi * k / kSectionElements;
            return T2DPoint{10 + 10 * std::cos(a), 10 + 10 * std::sin(a)};
        };
        // The modulo closes the outline: the last line runs from corner 199 back to corner 0.
        outline.AddLine(corner(i), corner((i + 1) % kSectionElements));
    }
    const QString name = Dir().filePath(QStringLiteral("section.frw"));
    {
        TOblOkn sheet(QString(), 1.0);
        sheet.Activate();
        TOblBufer frg(TempLayerNumber);
        ElemListToObl(&frg, outline, 1, NoElementColor);
        // The base point is set only around the write; the scope object restores the old value at
        // the closing brace.
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{5, 5});
        TRWFiles::WriteFrgToFile(frg, name);
    }
    // The activated sheet died with the block above, so the global pointer to the current sheet is
    // cleared before other drafting code can follow it.
    DraftState().CurrentOblOkn = nullptr;
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_SectionPreview(benchmark::State &State)
{
    static const QByteArray bytes = SectionBytes();
    TMemoryStream stream;
    // Nothing here rewinds the stream, neither after this write nor between passes; the loop
    // relies on DrawSectionPreview to find the start itself.
    stream.WriteBuffer(bytes.constData(), bytes.size());
    TPaintBoxWMF box;
    box.resize(300, 200);
    for (auto _ : State) {
        DrawSectionPreview(stream, box);
        BenchExpect(State, !box.PictureSize().isEmpty(), "section drawn");
    }
}

} // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionPreview)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDoorClasses();
    WriteDatabase("Furniture.config", "Опора");
    std::printf("fittings database: %d fittings, a %d-element section\n", kFittings, kSectionElements);
    {
        // The process's first window over the database (its cache loaded
        // first, as the warm runs have it) and its first section preview.
        TFurnCache cache;
        cache.Load(Dir().path() + QLatin1Char('/'));
        bool shown = false;
        ColdCall("opening the window, first of the process", "BM_OpenWindow", [&] {
            TFrmFurnDB form(&cache);
            shown = form.CurFurn() != nullptr && form.ComboBoxFurn->count() == kFittings / 2;
            form.reject();
        });
        const QByteArray bytes = SectionBytes();
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        TPaintBoxWMF box;
        box.resize(300, 200);
        ColdCall("a section preview", "BM_SectionPreview", [&] { DrawSectionPreview(stream, box); });
        // Checked after both cold calls, so an empty window or preview ends the run before any
        // benchmark reports a time for it.
        if (!shown || box.PictureSize().isEmpty()) {
            std::fprintf(stderr, "the first window or preview showed nothing\n");
            return 1;
        }
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        // The names repeat those of the registered functions and the goals use their unit,
        // milliseconds; renaming a benchmark means changing it here and in its ColdCall too.
        PrintTimeGoal(r, "opening the window, first fitting shown", "BM_OpenWindow", 250, "ms");
        PrintTimeGoal(r, "ImportNew of 1,000 into 1,000", "BM_ImportNew", 1000, "ms");
        PrintTimeGoal(r, "a section preview (one 60 Hz frame)", "BM_SectionPreview", 1000.0 / 60, "ms");
    });
}
