// Two preview builds at once: each thread builds, streams and reads back a
// model of its own, offsets and combines contours and formats numbers, while
// the other does the same with other values. Every result must equal the one
// the same work gives when run alone; under ThreadSanitizer (make tsan) any
// state the two share without a lock is reported as a race.
#include "EventLoop.h"

#include "core/MessageDialogs.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SectionProps2d.h"
#include "kernel3d/Kernel3D.h"
#include "platform/Classes.h"
#include "platform/Threads.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// What one build produces; equal builds give equal results.
struct TBuildResult
{
    QByteArray Document, Xml, ReadBackDocument;
    int ReadBackCount = 0;
    QString Numbers;
    double OffsetArea = 0, UnionArea = 0, DifferenceArea = 0, StairsOffsetArea = 0, StairsRoundArea = 0;
    double LongStairsArea = 0;
    int OffsetCount = 0, UnionCount = 0, TilesDifferenceCount = 0, LongStairsCount = 0, ManyTilesCount = 0;

    bool operator==(const TBuildResult &) const = default;
};

int CountObjects(const T3DObjectList *L)
{
    int n = 0;
    for (int i = 0; i < L->Count(); ++i) {
        ++n;
        if (const TObject3D *o = L->GetObjectByIndex(i); o->List())
            n += CountObjects(static_cast<const T3DObjectList *>(o));
    }
    return n;
}

QByteArray SaveDocument(TDesigner3D &DS)
{
    TXBS3D doc(&DS);
    doc.SaveObj(DS.Model(), doc.ModelNode());
    TMemoryStream ms;
    doc.SaveToStream(ms);
    return QByteArray(ms.Memory(), int(ms.Size()));
}

// A cabinet-like tree: groups of panels (plain lists), placed and named,
// with user properties and clones of earlier parts.
TBuildResult Build(int Seed)
{
    TBuildResult r;
    TDesigner3D ds;
    TModel3D *m = ds.Model();
    T3DObjectList *previous = nullptr;
    for (int g = 0; g < 12; ++g) {
        auto *group = TObject3D::CreateOwned<T3DObjectList>(m);
        group->SetName(QStringLiteral("Секция %1").arg(g + Seed));
        group->SetPosition(TVector3d(g * 400.0 + Seed, 0, 0));
        for (int p = 0; p < 8; ++p) {
            auto *panel = TObject3D::CreateOwned<T3DObjectList>(group);
            panel->SetName(QStringLiteral("Панель %1").arg(p));
            panel->SetPosition(TVector3d(p * 16.0, Seed * 0.5, p * 0.25));
            panel->RotateZ(0.1 * (p + Seed));
            panel->SetUserProperty(QStringLiteral("Толщина"), 16.0 + Seed * 0.125);
            panel->SetUserProperty(QStringLiteral("Номер"), p * 10 + Seed);
        }
        if (previous) {
            auto *clone = TObject3D::CreateOwned<T3DObjectClone>(group);
            clone->SetOriginal(previous);
        }
        previous = group;
    }
    r.Document = SaveDocument(ds);

    TXml3D xml(&ds);
    xml.SetCompress(Seed % 2 == 0);
    xml.SaveObj(m, xml.ModelNode());
    TMemoryStream xs;
    xml.SaveToStream(xs);
    r.Xml = QByteArray(xs.Memory(), int(xs.Size()));

    // Read the document back into a designer of its own and write it again.
    TDesigner3D back;
    TMemoryStream in;
    in.WriteBuffer(r.Document.constData(), r.Document.size());
    in.SetPosition(0);
    TXBS3D doc(&back);
    doc.LoadFromStream(in);
    doc.RestoreID = true;
    doc.LoadToObj(doc.ModelNode(), back.Model());
    r.ReadBackCount = CountObjects(back.Model());
    r.ReadBackDocument = SaveDocument(back);

    // Contours: a rounded panel outline offset inwards, then combined with a
    // second outline.
    T2DElemList outline, offset, other, uni, diff;
    outline.AddRoundRect(0, 0, 600 + Seed, 400, 20 + Seed);
    EquidistantContour(outline, offset, T2DPoint{300, 200}, 10 + Seed * 0.5, 0, 0);
    other.AddRoundRect(300, -50, 900, 250, 30);
    ContoursBooleanTo(outline, other, 1, uni);
    ContoursBooleanTo(outline, other, 0, diff);
    TVMCHCalculator calc;
    r.OffsetCount = offset.Count();
    r.OffsetArea = calc.CalcArea(offset);
    r.UnionCount = uni.Count();
    r.UnionArea = calc.CalcArea(uni);
    r.DifferenceArea = calc.CalcArea(diff);
    // A staircase offset with sharp corners (steps as long as the distance,
    // mitres covering steps), and a difference with tiles sharing an edge.
    T2DElemList stairs, stairsOffset, tiles, tilesDiff;
    const T2DPoint steps[] = {{0, 0}, {12, 0}, {12, 1}, {3, 1}, {3, 5}, {0, 5}, {0, 4}, {-1, 4}, {-1, 3}, {0, 3}};
    for (size_t i = 0; i < std::size(steps); ++i)
        stairs.AddLine(steps[i], steps[(i + 1) % std::size(steps)]);
    EquidistantContour(stairs, stairsOffset, T2DPoint{5, 2}, -(1 + Seed), 1, 0);
    r.StairsOffsetArea = calc.CalcArea(stairsOffset);
    // With round joints, whose caps at the corners turning away are cut short.
    T2DElemList stairsRound;
    EquidistantContour(stairs, stairsRound, T2DPoint{5, 2}, -(1 + Seed), 0, 0);
    r.StairsRoundArea = calc.CalcArea(stairsRound);
    // A staircase band long enough for the offsets' grids (of the source,
    // of the pieces' ends) and their per-thread arrays.
    std::vector<T2DPoint> band{{0, 0}};
    for (int k = 0; k < 60; ++k) {
        const T2DPoint p = band.back();
        band.push_back({p.x + 1 + k % 3, p.y});
        band.push_back({p.x + 1 + k % 3, p.y + 1 + k % 2});
    }
    for (size_t k = band.size(); k-- > 0;)
        band.push_back({band[k].x, band[k].y + 12});
    T2DElemList longStairs, longOffset;
    for (size_t i = 0; i < band.size(); ++i)
        longStairs.AddLine(band[i], band[(i + 1) % band.size()]);
    EquidistantContour(longStairs, longOffset, T2DPoint{5, 6}, 1 + Seed * 0.25, 0, 0);
    r.LongStairsCount = longOffset.Count();
    r.LongStairsArea = calc.CalcArea(longOffset);
    tiles.AddRectangle(100, 100, 200 + Seed, 300);
    tiles.AddRectangle(200 + Seed, 100, 300, 300);
    ContoursBooleanTo(outline, tiles, 0, tilesDiff);
    r.TilesDifferenceCount = tilesDiff.Count();
    // Enough tiles that the shared edges are looked for through a grid.
    T2DElemList manyTiles, manyTilesDiff;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            manyTiles.AddRectangle(50 + 40 * i + Seed, 50 + 40 * j, 90 + 40 * i + Seed, 90 + 40 * j);
    ContoursBooleanTo(outline, manyTiles, 0, manyTilesDiff);
    r.ManyTilesCount = manyTilesDiff.Count();

    // Numbers in a stored form and in a form of the thread's own.
    TFormatSettings comma = InvariantFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    const TFormatSettings &own = Seed % 2 ? comma : InvariantFormatSettings();
    for (int i = 0; i < 20; ++i) {
        const double v = (i + Seed) / 7.0;
        r.Numbers += FloatToStr(v, InvariantFormatSettings()) + QLatin1Char(' ');
        r.Numbers += FormatFS(own, QStringLiteral("%.3f;"), v);
        double back = 0;
        if (!TryStrToFloat(FloatToStr(v, own), back, own) || back != StrToFloat(FloatToStr(v, own), own))
            r.Numbers += QStringLiteral("!");
    }
    return r;
}

} // namespace

TEST(TwoThreads, IndependentModelsBuildAndSaveAtOnce)
{
    RegisterKernel3DClasses();
    const TBuildResult alone[2] = {Build(1), Build(2)};
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_EQ(alone[0].ReadBackCount, 12 * 9 + 11);
    EXPECT_GT(alone[0].OffsetCount, 0);
    EXPECT_GT(alone[0].UnionArea, alone[0].DifferenceArea);
    EXPECT_GT(alone[0].StairsOffsetArea, 0);
    EXPECT_GT(alone[0].StairsRoundArea, 0);
    EXPECT_LT(alone[0].StairsRoundArea, alone[0].StairsOffsetArea);   // no mitres
    EXPECT_GT(alone[0].LongStairsCount, 100);
    EXPECT_GT(alone[0].LongStairsArea, 0);
    EXPECT_EQ(alone[0].ManyTilesCount, 8 + 24);   // the outline, and the tiles' outer edges around the hole

    TBuildResult together[2][4];
    RunTogether([&](int Index) {
        for (TBuildResult &r : together[Index])
            r = Build(Index + 1);
    });
    for (int t = 0; t < 2; ++t)
        for (const TBuildResult &r : together[t])
            EXPECT_EQ(r, alone[t]) << "thread " << t;
}

namespace {

struct TRecordingDraw : IGLDraw
{
    int Vertices = 0;
    void Begin(TGLBeginMode) override {}
    void End() override {}
    void Vertex2d(double, double) override { ++Vertices; }
    void Vertex3d(double, double, double) override { ++Vertices; }
};

} // namespace

TEST(TwoThreads, EachThreadDrawsIntoItsOwnTarget)
{
    TRecordingDraw main, worker;
    TGLDrawScope scope(&main);
    std::thread t([&] {
        EXPECT_EQ(CurrentGLDraw(), nullptr);
        TGLDrawScope own(&worker);
        for (int i = 0; i < 100; ++i)
            T2DLine({0, 0}, {1, 1}).Draw(0.1);
    });
    T2DLine({0, 0}, {2, 2}).Draw(0.1);
    t.join();
    EXPECT_EQ(main.Vertices, 2);
    EXPECT_EQ(worker.Vertices, 200);
    EXPECT_EQ(CurrentGLDraw(), &main);
}

namespace {

// Answers every box with the button it was told to, noting the thread it ran on.
struct TMainThreadUI : IDialogsUI
{
    std::atomic<int> Calls{0};
    std::atomic<bool> OffMainThread{false};
    int Answer = mrYes;

    bool ShowMessageBox(const TMessageBox &, int &Result, bool &Checked) override
    {
        if (!IsMainThread())
            OffMainThread = true;
        ++Calls;
        Result = Answer;
        Checked = true;
        return true;
    }
    bool InputBox(const QString &, const QString &, const QStringList *, QString &Value) override
    {
        if (!IsMainThread())
            OffMainThread = true;
        Value = QStringLiteral("  ответ ");
        return true;
    }
    bool ColorDialog(uint32_t &) override { return false; }
    bool SelectDirectory(const QString &, QString &) override { return false; }
    bool FileDialog(const TFileDialogRequest &, QString &) override { return false; }
    void OpenExplorerOnFile(const QString &) override {}
};

} // namespace

TEST(TwoThreads, BoxesOfAWorkerAreShownByTheMainThread)
{
    TMainThreadUI ui;
    IDialogsUI *old = TDialogs::SetUI(&ui);
    TDialogs::ClearExcludeList();
    TDialogs::MessageID = QStringLiteral("main's own key");

    std::atomic<bool> done{false};
    int first = 0, second = 0;
    bool answered = false;
    QString value, keyAfter;
    std::thread worker([&] {
        // A remembered question under a key of the worker's own: asked once,
        // then answered from the list.
        TDialogs::MessageID = QStringLiteral("worker.key");
        first = TDialogs::MessageDlgCheck(QStringLiteral("Заменить файл?"), mtConfirmation, {mbYes, mbNo});
        keyAfter = TDialogs::MessageID;
        TDialogs::MessageID = QStringLiteral("worker.key");
        second = TDialogs::MessageDlgCheck(QStringLiteral("Другой текст"), mtConfirmation, {mbYes, mbNo});
        answered = TDialogs::InputQuery(QStringLiteral("Имя"), QStringLiteral("Имя:"), value);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
    worker.join();

    EXPECT_FALSE(ui.OffMainThread.load());
    EXPECT_EQ(ui.Calls.load(), 1);
    EXPECT_EQ(first, mrYes);
    EXPECT_EQ(second, mrYes);
    EXPECT_TRUE(keyAfter.isEmpty());
    EXPECT_TRUE(answered);
    EXPECT_EQ(value, QStringLiteral("ответ"));
    // The main thread's own key was left alone.
    EXPECT_EQ(TDialogs::MessageID, QStringLiteral("main's own key"));
    TDialogs::MessageID.clear();
    TDialogs::ClearExcludeList();
    TDialogs::SetUI(old);
}
