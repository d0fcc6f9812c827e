// Joints between real panels: detection, the base end, mounting a scheme into
// a joint block, and the joints recorded in an elastic block.
#include "SchemeTestUtil.h"

#include "furniture/FastenersDrilling.h"
#include "furniture/FurnBlocks.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/Renderer3D.h"

#include <limits>

using namespace schemetest;

namespace {

// An elastic block holding a side and a shelf butted against it.
TFurnBlock *ElasticSideAndShelf(TModel3D *Model, TFurnPanel *&Side, TFurnPanel *&Shelf)
{
    auto *elastic = TObject3D::CreateOwned<TFurnBlock>(Model);
    Side = TObject3D::CreateOwned<TFurnPanel>(elastic);
    Side->MakeRectangleContour(400, 600);
    Side->SetThickness(16);
    Side->Orient(TVector3d(1, 0, 0), TVector3d(0, 1, 0));
    Side->Build();
    Shelf = TObject3D::CreateOwned<TFurnPanel>(elastic);
    Shelf->MakeRectangleContour(500, 400);
    Shelf->SetThickness(16);
    Shelf->Orient(TVector3d(0, 1, 0), TVector3d(0, 0, -1));
    Shelf->SetPosition(TVector3d(16, 300, 0));
    Shelf->Build();
    return elastic;
}

} // namespace


TEST_F(SchemeTest, ShelfAgainstASideGivesTwoLinesWithTheShelfFirst)
{
    TFurnPanel *side = NewSide();
    TFurnPanel *shelf = NewShelf(16, 100);
    for (bool sideFirst : {true, false}) {
        SCOPED_TRACE(sideFirst);
        TFurnitureJoint j(sideFirst ? side : shelf, sideFirst ? shelf : side);
        EXPECT_EQ(j.Panel1, shelf);
        EXPECT_EQ(j.Panel2, side);
        EXPECT_EQ(j.SwappedPanels, sideFirst);
        EXPECT_EQ(j.Plane1Type, jtSideBar);
        EXPECT_EQ(j.Plane2Type, jtFront);
        EXPECT_NEAR(j.Width, 16, 1e-9);
        EXPECT_NEAR(j.Length(), 400, 1e-9);
        EXPECT_EQ(j.FurnPosition, fpDown);   // the lines lie one above the other
        for (const TVector3d *p : {&j.PointStart1, &j.PointEnd1, &j.PointStart2, &j.PointEnd2})
            EXPECT_NEAR(p->x, 16, 1e-9);
        EXPECT_NEAR(std::abs(j.PointStart1.y - j.PointStart2.y), 16, 1e-9);
        // Toward the side's centre, seen from the shelf.
        ExpectNear(j.InsideVect, TVector3d(0, 1, 0));
    }
}

TEST_F(SchemeTest, ThinBackOnASideIsDecidedAtTheCloserTolerance)
{
    TFurnPanel *side = NewSide();
    // A 3 mm back whose front face lies against the side's rear edge (z = -400).
    TFurnPanel *back = NewPanel(600, 600, 3);
    back->SetPosition(TVector3d(0, 0, -403));
    back->Build();
    TFurnitureJoint j(side, back);
    EXPECT_EQ(j.Panel1, side);
    EXPECT_EQ(j.Plane2Type, jtFront);
    EXPECT_NEAR(j.Width, 16, 1e-9);
    EXPECT_NEAR(j.Length(), 600, 1e-9);
    for (const TVector3d *p : {&j.PointStart1, &j.PointEnd1, &j.PointStart2, &j.PointEnd2})
        EXPECT_NEAR(p->z, -400, 1e-9);
}

TEST_F(SchemeTest, ParallelPanelsNeverJoin)
{
    TFurnPanel *a = NewSide(0);
    TFurnPanel *b = NewSide(16);
    TFurnitureJoint j(a, b);
    EXPECT_EQ(j.Length(), 0);
    auto s = FileScheme(stFix);
    j.SetScheme(s.get());
    j.Mount(M, nullptr);
    EXPECT_EQ(j.FurnBlock(), nullptr);
}

TEST_F(SchemeTest, BaseEndFollowsTheBasisPointAndThePosition)
{
    TFurnPanel *side = NewSide();
    TFurnPanel *shelf = NewShelf();
    TFurnitureJoint j(shelf, side);
    const TVector3d start = j.PointStart(), end = j.PointEnd();
    j.SetBasisPoint(end + TVector3d(0, 0, 1));
    EXPECT_TRUE(j.DirInverted);
    ExpectNear(j.PointStart(), end);
    j.Refresh();
    EXPECT_TRUE(j.DirInverted);
    ExpectNear(j.PointStart(), end);
    ExpectNear(j.BasisPoint(), end);
    j.Refresh();
    ExpectNear(j.PointStart(), end);
    ExpectNear(j.PointEnd(), start);

    j.SetJointPosition(fpUp);
    j.SetIndent();
    EXPECT_NEAR(j.PointStart().y, 316, 1e-9);
    j.InvertJointPos();
    EXPECT_EQ(j.FurnPosition, fpDown);
    j.SetIndent();
    EXPECT_NEAR(j.PointStart().y, 300, 1e-9);
}

TEST_F(SchemeTest, JointMountsItsSchemeIntoABlockAlongTheJoint)
{
    TFurnPanel *side = NewSide();
    TFurnPanel *shelf = NewShelf();
    TFurnitureJoint j(shelf, side);
    auto s = std::make_unique<TInstallationScheme>(&DS);
    s->SetName(QStringLiteral("Шканты"));
    s->SchType = stSymmetric;
    s->StartIndent.Value = 50;
    s->Relations()[0].Count = 3;
    s->Furn().SetParams(Dowel().get());
    j.SetScheme(s.get());
    j.Mount(M, nullptr);
    TFurnBlock *block = j.FurnBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Owner(), M);
    EXPECT_EQ(block->Name(), QStringLiteral("Шканты"));
    EXPECT_EQ(block->DatumMode(), fdmJoint);
    ExpectNear(block->Position(), j.PointStart());
    std::vector<TObject3D *> f = Fittings(block);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(j.FirstFurn(), f[0]);
    // 72, 200 and 328 mm from the base end, in the shelf's middle plane, drilled.
    for (size_t i = 0; i < f.size(); ++i) {
        const TVector3d p = f[i]->ObjectToGlobal(TVector3d(0, 0, 0));
        EXPECT_NEAR((p - j.PointStart()) * j.Dir, 72.0 + 128.0 * double(i), 1e-6);
        EXPECT_NEAR(p.y, 308, 1e-6);
        EXPECT_TRUE(THoleDrilling::IsConnected(static_cast<TFastener *>(f[i]), shelf));
    }
    // The block keeps what it takes to rebuild it.
    EXPECT_NEAR(std::abs(block->JointLength()), 400, 1e-6);
    EXPECT_EQ(TInstallationScheme::GetSchemeFullNameFromBlock(block), QStringLiteral("Шканты (Шкант)"));
    EXPECT_EQ(s->Thickness1(), 16);

    // Mounting again replaces the block; an unselected joint loses it.
    j.Mount(M, nullptr);
    EXPECT_NE(j.FurnBlock(), nullptr);
    EXPECT_EQ(M->Count(), 3);
    j.MountSelected(M, nullptr);
    EXPECT_EQ(j.FurnBlock(), nullptr);
    EXPECT_EQ(M->Count(), 2);
}

TEST_F(SchemeTest, ElasticBlockJointsAreRebuiltAndRemountedReusingTheirFittings)
{
    TFurnPanel *side = nullptr, *shelf = nullptr;
    auto *elastic = ElasticSideAndShelf(M, side, shelf);

    // Three old cam ties of the joint; the scheme now asks for two.
    auto s = FileScheme(stSymmetric);
    s->StartIndent.Value = 50;
    std::vector<int> oldIDs;
    for (double z : {-50.0, -200.0, -350.0}) {
        TObject3DPtr f = s->Furn().Mount(shelf, side, 0, TVector3d(16, 308, z));
        ASSERT_NE(f, nullptr);
        f->ParamSectionNode("Joint", true)->SetAsInteger(7);
        oldIDs.push_back(elastic->Add(std::move(f))->UID());
    }
    for (TFurnPanel *p : {side, shelf})
        p->ParamSectionNode("Joints", true)->NodeNew("J")->SetAsInteger(7);
    TXBSNode *record = elastic->ParamSectionNode("Joints", true)->NodeNew("J");
    record->SetAsInteger(7);
    TXBSNode *scheme = record->NodeNew("Scheme");
    s->SaveTo(scheme);
    scheme->SetAsString(s->Name());
    record->WriteInteger("FurnPos", fpUp);
    // A second record whose objects are missing is skipped.
    elastic->ParamSectionNode("Joints", false)->NodeNew("J")->SetAsInteger(8);
    // So is a copy of the record that can't be read (a row count that is no
    // integer), which used to stop the reading of every joint.
    TXBSNode *damaged = elastic->ParamSectionNode("Joints", false)->NodeNew("J");
    damaged->Assign(record);
    damaged->FindNode("Scheme")->FindNode("Table")->GetNode(0)->FindNode("FurnCount")->SetAsFloat(
        std::numeric_limits<double>::quiet_NaN());

    TFurnitureJointsList joints;
    joints.AddFromElasticBlock(elastic, QStringLiteral("Другая"), false);
    EXPECT_EQ(joints.Count(), 0);
    joints.AddFromElasticBlock(elastic, QString(), true);   // nothing selected
    EXPECT_EQ(joints.Count(), 0);
    joints.AddFromElasticBlock(elastic, s->Name(), false);
    ASSERT_EQ(joints.Count(), 1);
    TFurnitureJoint &j = *joints[0];
    EXPECT_TRUE(j.UpdatingOldJoints);
    EXPECT_EQ(j.FurnitureList().Count(), 3);
    EXPECT_EQ(j.FurnPosition, fpUp);
    EXPECT_EQ(j.Scheme()->Name(), s->Name());

    joints.MountAll(elastic);
    TFurnBlock *block = j.FurnBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Owner(), elastic);
    std::vector<TObject3D *> f = Fittings(block);
    ASSERT_EQ(f.size(), 2u);
    // Two of the old fittings are reused, the third is freed.
    int reused = 0;
    for (TObject3D *o : f)
        reused += std::count(oldIDs.begin(), oldIDs.end(), o->UID());
    EXPECT_EQ(reused, 2);
    EXPECT_EQ(elastic->Count(), 3);   // side, shelf, block
    EXPECT_NEAR(j.PointStart().y, 316, 1e-9);   // up: the upper line is the base
}

// A record repeated in the block makes two joints listing the same fittings:
// the first takes them into its cache, reuses two and frees the third; the
// second must neither touch the freed one nor take the reused ones out of the
// first joint's block.
TEST_F(SchemeTest, JointsSharingTheirFittingsAreRemountedWithoutTouchingFreedOnes)
{
    TFurnPanel *side = nullptr, *shelf = nullptr;
    auto *elastic = ElasticSideAndShelf(M, side, shelf);
    auto s = FileScheme(stSymmetric);
    s->StartIndent.Value = 50;
    std::vector<int> oldIDs;
    for (double z : {-50.0, -200.0, -350.0}) {
        TObject3DPtr f = s->Furn().Mount(shelf, side, 0, TVector3d(16, 308, z));
        ASSERT_NE(f, nullptr);
        f->ParamSectionNode("Joint", true)->SetAsInteger(7);
        TObject3D *placed = elastic->Add(std::move(f));
        placed->SetHighlighted(true);
        oldIDs.push_back(placed->UID());
    }
    for (TFurnPanel *p : {side, shelf})
        p->ParamSectionNode("Joints", true)->NodeNew("J")->SetAsInteger(7);
    for (int copy = 0; copy < 2; ++copy) {
        TXBSNode *record = elastic->ParamSectionNode("Joints", true)->NodeNew("J");
        record->SetAsInteger(7);
        TXBSNode *scheme = record->NodeNew("Scheme");
        s->SaveTo(scheme);
        scheme->SetAsString(s->Name());
    }

    TFurnitureJointsList joints;
    joints.AddFromElasticBlock(elastic, QString(), false);
    ASSERT_EQ(joints.Count(), 2);
    joints.MountAll(elastic);
    TFurnBlock *first = joints[0]->FurnBlock();
    TFurnBlock *second = joints[1]->FurnBlock();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first block reuses two of the old fittings, the second makes its own.
    int reused = 0;
    for (TObject3D *o : Fittings(first)) {
        reused += std::count(oldIDs.begin(), oldIDs.end(), o->UID());
        EXPECT_FALSE(o->IsHighlighted());
    }
    EXPECT_EQ(reused, 2);
    for (TObject3D *o : Fittings(second))
        EXPECT_EQ(std::count(oldIDs.begin(), oldIDs.end(), o->UID()), 0);
    EXPECT_EQ(Fittings(first).size(), 2u);
    EXPECT_EQ(Fittings(second).size(), 2u);
    EXPECT_EQ(elastic->Count(), 4);   // side, shelf, two blocks
    for (int i = 0; i < joints.Count(); ++i) {
        EXPECT_EQ(joints[i]->FurnitureList().Count(), 0);
        EXPECT_EQ(joints[i]->AdditionalFurnList().Count(), 0);
    }
}

TEST_F(SchemeTest, JointBordersAreTheRectangleOfItsLines)
{
    struct Recorder : TNullRenderer
    {
        std::vector<TVector3d> Lines;
        uint32_t Color = 0;
        double Transparency = 0;
        void DrawLines(const TVectorList &L) override
        {
            for (int i = 0; i < L.Count(); ++i)
                Lines.push_back(L[i]);
        }
        void SetColor(uint32_t C, double T) override
        {
            Color = C;
            Transparency = T;
        }
    } rd;
    TFurnitureJoint j(NewShelf(), NewSide());
    j.DrawBorders(&rd, 0x0000FF, 0.5);
    const std::vector<TVector3d> expected = {j.PointStart1, j.PointEnd1, j.PointEnd1, j.PointEnd2,
                                             j.PointEnd2,   j.PointStart2, j.PointStart2, j.PointStart1};
    EXPECT_EQ(rd.Lines, expected);
    EXPECT_EQ(rd.Color, 0x0000FFu);
    EXPECT_EQ(rd.Transparency, 0.5);
    EXPECT_EQ(rd.LineWidth(), 1.5);
}
