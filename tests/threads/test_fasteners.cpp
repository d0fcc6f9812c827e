// Fittings made in two preview builds at once: each thread makes a hinge of
// a model of plates and holes (one shaped), turns instances of it, builds
// their hole edges, stores them with a shared description and reads them
// back. Every document must equal the one the same work gives alone (the
// identities set to fixed values first), and every identity drawn on either
// thread must be new.
#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3D.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct TFittingResult
{
    QByteArray Document;
    std::vector<int> Ids;
    bool operator==(const TFittingResult &R) const { return Document == R.Document; }
};

TFittingResult MakeFittings(int Seed)
{
    TFittingResult r;
    TDesigner3D ds;
    T3DObjectList *model = TObject3D::CreateOwned<T3DObjectList>(ds.Model());
    auto *plate = TObject3D::CreateOwned<TExtrusionBody>(model);
    plate->Contour().AddRoundRect(0, 0, 40 + Seed, 20, 4);
    plate->SetThickness(2);
    plate->Build();
    T3DObjectList *arm = TObject3D::CreateOwned<T3DObjectList>(model);
    auto *cup = TObject3D::CreateOwned<TExtrusionBody>(arm);
    cup->Contour().AddCircle(60, 10, 17.5);
    cup->SetThickness(-12);
    cup->Build();
    auto *round = TObject3D::CreateOwned<TFastenerHole>(model);
    round->SetPosition({10, 10, 0});
    round->RotateX(Pi);
    auto *slot = TObject3D::CreateOwned<TFastenerHole>(arm);
    T2DElemList outline;
    outline.AddRoundRect(0, 0, 8, 3 + Seed, 1);
    slot->Hole().SetContour(&outline);
    slot->SetPosition({50, 5, 0});
    TList3D rotated;
    rotated.Add(arm);

    auto *hinge = TObject3D::CreateOwned<TFastener>(ds.Model());
    hinge->MakeFromModel(model, &rotated);
    r.Ids.push_back(hinge->FastID());
    model->Free();
    hinge->SetFastID(1000 + Seed);
    for (int i = 0; i < 3; ++i) {
        auto *f = TObject3D::CreateOwned<TFastener>(ds.Model());
        f->Assign(hinge);
        f->SetRotationAngle(0.2 * i + 0.1 * Seed);
        f->Build();
        f->MakeFromHoles();
        r.Ids.push_back(f->FastID());
        f->SetFastID(hinge->FastID());
    }
    TXBS3D doc(&ds);
    doc.FurnNode();
    doc.SaveList(ds.Model(), doc.ModelNode());
    TDesigner3D ds2;
    TXBS3D back(&ds2);
    back.SetRawByteStr(doc.RawByteStr());
    back.LoadList(back.ModelNode(), ds2.Model());
    for (int i = 0; i < ds2.Model()->Count(); ++i)
        ds2.Model()->GetObjectByIndex(i)->Build();
    TXBS3D again(&ds2);
    again.FurnNode();
    again.SaveList(ds2.Model(), again.ModelNode());
    r.Document = again.RawByteStr();
    return r;
}

} // namespace

TEST(TwoThreads, FittingsAreMadeAtOnce)
{
    RegisterFurnitureClasses();
    const TFittingResult alone[2] = {MakeFittings(1), MakeFittings(2)};
    ASSERT_NE(alone[0].Document, alone[1].Document);

    TFittingResult together[2][2];
    RunTogether([&](int Index) {
        for (TFittingResult &r : together[Index])
            r = MakeFittings(Index + 1);
    });
    std::set<int> ids;
    size_t drawn = 0;
    for (const TFittingResult &r : alone) {
        ids.insert(r.Ids.begin(), r.Ids.end());
        drawn += r.Ids.size();
    }
    for (int t = 0; t < 2; ++t)
        for (const TFittingResult &r : together[t]) {
            EXPECT_EQ(r, alone[t]) << "thread " << t;
            ids.insert(r.Ids.begin(), r.Ids.end());
            drawn += r.Ids.size();
        }
    EXPECT_EQ(ids.size(), drawn);
}
