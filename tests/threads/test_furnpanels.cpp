// Two preview builds of furniture panels at once: each thread builds banded,
// covered and grooved panels (one of them bent) in a designer of its own and
// stores them. Every result must equal the one the same work gives alone;
// under ThreadSanitizer any state the builds share without a lock shows as a
// race.
#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Kernel3D.h"
#include "platform/Classes.h"

#include "RunTogether.h"

#include <gtest/gtest.h>


namespace {

struct TPanelResult
{
    QByteArray Document;
    int Triangles = 0;
    double HighZ = 0;
    bool operator==(const TPanelResult &) const = default;
};

TPanelResult BuildPanels(int Seed)
{
    TPanelResult r;
    TDesigner3D ds;
    for (int i = 0; i < 4; ++i) {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
        p->SetMaterialName(QStringLiteral("ЛДСП %1").arg(Seed));
        T2DElemList c;
        c.AddRoundRect(0, 0, 500 + 10 * Seed, 300 + i, 20);
        c.AddCircle(150, 150, 30 + Seed);
        p->SetContour(c);
        p->SetThickness(16);
        for (int e = 0; e < 8; e += 2) {
            TFurnButt *b = p->Butts().Add();
            b->SetElemIndex(e);
            b->SetThickness(0.4 * (Seed + 1));
            b->SetMaterial(QStringLiteral("Кромка %1").arg(e));
        }
        p->Plastics().Add()->SetThickness(0.5);
        TFurnCut *groove = p->Cuts().Add();
        groove->Contour().AddRectangle(-2, 10, 2, 17);
        groove->Trajectory().AddLine(300, -10, 300, 320);
        if (i == 3) {
            T2DElemList bend;
            bend.AddArc(T2DPoint{0, 0}, T2DPoint{600, 0}, T2DPoint{300, -500}, false);
            p->SetBentContour(&bend);
            p->SetBent(true);
        }
        p->Build();
        r.Triangles += p->TriCount();
        r.HighZ += p->HighZ();
    }
    TXBS3D doc(&ds);
    doc.SaveObj(ds.Model(), doc.ModelNode());
    r.Document = doc.RawByteStr();
    return r;
}

} // namespace

TEST(TwoThreads, PanelsBuildAtOnce)
{
    RegisterFurnitureClasses();
    const TPanelResult alone[2] = {BuildPanels(1), BuildPanels(2)};
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_GT(alone[0].Triangles, 0);

    TPanelResult together[2][2];
    RunTogether([&](int Index) {
        for (TPanelResult &r : together[Index])
            r = BuildPanels(Index + 1);
    });
    for (int t = 0; t < 2; ++t)
        for (const TPanelResult &r : together[t])
            EXPECT_EQ(r, alone[t]) << "thread " << t;
}
