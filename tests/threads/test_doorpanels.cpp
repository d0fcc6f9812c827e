// Two preview builds of panel doors at once: each thread copies one shared
// design, builds its doors into a model of its own and stores the model. Every
// result must equal the one the same work gives alone; under
// ThreadSanitizer any state the builds share without a lock shows as a race.
#include "doors/DoorsDoorPanels.h"

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Kernel3D.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

namespace {

struct TDoorsResult
{
    QByteArray Document;
    bool Made = false;
    int Reports = 0;
    bool operator==(const TDoorsResult &) const = default;
};

TDoorsResult BuildDoors(const TDoorParamsPanels &Shared, int Doors)
{
    TDoorsResult r;
    TDesigner3D ds;
    // A preview works on a copy of its own.
    std::unique_ptr<TDrParamsCustom> params = Shared.MakeCopy();
    TFurnDoorPanels builder;
    builder.ParamsBase = params.get();
    builder.SetOwner(ds.Model());
    builder.OnProgress = [&](double, bool &, const QString &) { ++r.Reports; };
    builder.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {300.0 * Doors, 2000, 600}}, Doors,
                                              static_cast<TDoorParamsPanels *>(params.get())->GetPreviewDepth());
    r.Made = builder.Make();
    TXBS3D doc(&ds);
    doc.SaveObj(ds.Model(), doc.ModelNode());
    r.Document = doc.RawByteStr();
    return r;
}

} // namespace

TEST(TwoThreads, PanelDoorsBuildAtOnce)
{
    RegisterFurnitureClasses();
    TDoorParamsPanels design;
    design.SetDefaults();
    design.SetTextureOrientationVerical(true);
    for (TFurnButt *b : {design.ButtLeft(), design.ButtRight(), design.ButtTop(), design.ButtBottom()}) {
        b->SetMaterial(QStringLiteral("Кромка 2"));
        b->SetThickness(2);
    }
    const TDoorsResult alone[2] = {BuildDoors(design, 2), BuildDoors(design, 3)};
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_TRUE(alone[1].Made);
    ASSERT_EQ(alone[1].Reports, 4);

    TDoorsResult together[2][2];
    RunTogether([&](int Index) {
        for (TDoorsResult &r : together[Index])
            r = BuildDoors(design, Index + 2);
    });
    for (int t = 0; t < 2; ++t)
        for (const TDoorsResult &r : together[t])
            EXPECT_EQ(r, alone[t]) << "thread " << t;
}
