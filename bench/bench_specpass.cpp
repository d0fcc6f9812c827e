// The specification pass of a drawing run on a big model.
//
// 2,000 panels of ten materials (1,000 positions, two panels each; sizes,
// thicknesses and one to four edge bands of three band materials varying
// with the position) and 200 fittings of five names: the maker's
// MakeSpecifications on its objects with the tables split by material, as
// a run calls it (rows of every part with its bands and holes, grouped
// into the panel tables of each material, the band tables and the table of
// fittings, display and dBase lists). Each run's tables (names and row
// counts) are checked against the first run's. Goal: under 1 s.
#include "FakeDrawingSource.h"
#include "BenchRatio.h"

#include "TempSettings.h"

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>

#include <cstdio>

using namespace drawings;

namespace {

constexpr int Panels = 2000, Materials = 10, Fittings = 200;

struct TPassScene
{
    TTempSettings Settings;
    TDesigner3D DS;
    std::unique_ptr<TFakeDrawingSource> Source;
    QStringList Reference;

    TPassScene()
    {
        RegisterFurnitureClasses();
        T3DObjectList *m = DS.Model();
        static const char *const bands[] = {"Кромка ПВХ 2", "Кромка ПВХ 0.4", "Кромка АБС 1"};
        for (int i = 0; i < Panels; ++i) {
            const int pos = i / 2;
            auto *p = TObject3D::CreateOwned<TFurnPanel>(m);
            p->SetName(pos % 3 == 0 ? QStringLiteral("Полка") : pos % 3 == 1 ? QStringLiteral("Бок") : QStringLiteral("Дно"));
            p->MakeRectangleContour(200 + pos % 37 * 20, 100 + pos % 23 * 30);
            p->SetThickness(pos % 4 == 0 ? 18 : 16);
            p->SetMaterialName(QStringLiteral("Плита %1").arg(pos % Materials + 1));
            for (int e = 0; e <= pos % 4; ++e) {
                TFurnButt *b = p->Butts().Add();
                b->SetElemIndex(e);
                b->SetThickness(e == 0 ? 2 : 0.4);
                b->SetMaterial(QString::fromUtf8(bands[(pos + e) % 3]));
            }
            TMatrix4 mx = IdentityMatrix;
            mx.M[3][0] = (i % 50) * 1000.0;
            mx.M[3][1] = (i / 50) * 1000.0;
            p->SetLocalMatrix(mx);
            p->SetArtPos(QString::number(pos + 1));
            p->Build();
        }
        static const char *const names[] = {"Конфирмат 7х50", "Шкант 8х32", "Полкодержатель", "Петля накладная",
                                            "Саморез 4х16"};
        for (int i = 0; i < Fittings; ++i) {
            auto *f = TObject3D::CreateOwned<TFastener>(m);
            f->SetName(QString::fromUtf8(names[i % 5]));
            f->SetForEstimate(true);
        }
        Source = std::make_unique<TFakeDrawingSource>(DS.Model(), nullptr, 1, false);
        TCreateDrawingsParams &all = CreateDrawingsParams();
        all.ShowParams = false;
        TCrDrawingParSpecif &sp = *all.ActiveSet()->Specif;
        sp.IsTableSplitMaterial = true;
        sp.FileFormats = 0;
        TDrawingMaker &mk = DrawingMaker();
        mk.SetSource(Source.get());
        mk.BeforeMake();
        mk.DrawingObjects().Clear();
        mk.DrawingObjects().AddObjects(*DS.Model(), false, false);
    }
};

// Made on first use, freed at the end of main (with the maker, before the
// temporary settings go).
std::unique_ptr<TPassScene> GPassScene;

TPassScene &PassScene()
{
    if (!GPassScene)
        GPassScene = std::make_unique<TPassScene>();
    return *GPassScene;
}

void FreePassScene()
{
    FreeDrawingMaker();
    FreeCreateDrawingsParams();
    GPassScene.reset();
}

// Each table's name and row count, display list then dBase list.
QStringList Describe(const TSpecifTables &Display, const TSpecifTables &DBase)
{
    QStringList r;
    for (const TSpecifTables *l : {&Display, &DBase})
        for (const TSpecifTableEntry &e : *l)
            r << e.Table->TableName + QStringLiteral(": %1").arg(e.Table->RowCount());
    return r;
}

QStringList Pass()
{
    TDrawingMaker &mk = DrawingMaker();
    TSpecifTables display, dbase;
    mk.MakeSpecifications(mk.DrawingObjects(), display, dbase);
    return Describe(display, dbase);
}

void BM_SpecificationPass_2000Panels(benchmark::State &State)
{
    TPassScene &s = PassScene();
    for (auto _ : State) {
        const QStringList d = Pass();
        if (!BenchExpect(State, d == s.Reference, "tables differ from the first run's"))
            break;
    }
}
BENCHMARK(BM_SpecificationPass_2000Panels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TPassScene &s = PassScene();
    ColdCall("specification pass, 2,000 panels", "BM_SpecificationPass_2000Panels", [&] { s.Reference = Pass(); });
    int panelRows = 0;
    for (const QString &t : s.Reference.mid(0, s.Reference.size() / 2))
        panelRows += t.section(QStringLiteral(": "), -1).toInt();
    std::printf("%d panels (%d positions, %d materials), %d fittings: %d tables a list, %d rows in the display "
                "tables\n%s\n",
                Panels, DrawingMaker().DrawingObjects().Count(), Materials, Fittings, int(s.Reference.size() / 2),
                panelRows, qPrintable(s.Reference.mid(0, s.Reference.size() / 2).join(QStringLiteral("; "))));
    // Ten panel tables and the fittings' table at least.
    if (s.Reference.size() / 2 < Materials + 1) {
        std::printf("too few tables\n");
        FreePassScene();
        return 1;
    }
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "specification pass, 2,000 panels, 10 materials", "BM_SpecificationPass_2000Panels",
                      1000, "ms");
    });
    FreePassScene();
    return rc;
}
