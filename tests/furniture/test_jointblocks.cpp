// Joint blocks: the data they keep, their rebuild when stretched, turned or
// given another scheme, and the removal of colliding fittings.
#include "SchemeTestUtil.h"

#include "furniture/FurnBlocks.h"
#include "kernel3d/Triangles3D.h"

#include <algorithm>

using furntest::Keys;

using namespace schemetest;

namespace {


// Returns null when the block has no joint line. The cast relies on the search by class having
// found a TModelLimits.
TModelLimits *Limits(const TFurnBlock *B)
{
    return static_cast<TModelLimits *>(B->FindChild(TModelLimits::StaticClass(), false));
}

// A fitting with one hole of radius 4 along its Z axis, at Pos.
TFastener *AddFitting(T3DObjectList *Owner, const QString &Name, const TVector3d &Pos)
{
    // Every fitting made here has the same shape, so in the collision test they differ only by
    // name, position and order.
    auto *f = TObject3D::CreateOwned<TFastener>(Owner);
    f->SetName(Name);
    THole *h = f->Holes().NewHole();
    h->Direction = TVector3d(0, 0, 1);
    h->Radius = 4;
    h->Depth = 10;
    f->MakeFromHoles();
    f->SetPosition(Pos);
    f->Build();
    return f;
}

QStringList Names(const T3DObjectList *L)
{
    QStringList r;
    for (int i = 0; i < L->Count(); ++i)
        r << L->GetObjectByIndex(i)->Name();
    return r;
}

} // namespace

TEST_F(SchemeTest, JointDataKeepsSizeAndSchemeInACompressedString)
{
    auto s = FileScheme(stSymmetric);
    // The third argument is the joint's direction. The points lie 500 apart along +Z and the
    // direction is -Z, so the length is stored with a minus sign.
    const TBaseFurnJointData along(TVector3d(1, 2, 3), TVector3d(1, 2, 503), TVector3d(0, 0, -1), *s);
    EXPECT_EQ(along.Size().z, -500);   // against the direction: negative
    // Without a direction the size is simply the end less the start: (3, 4, 0).
    const TBaseFurnJointData data(TVector3d(1, 2, 3), TVector3d(4, 6, 3), *s);
    TXBSDoc doc;
    data.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"x", "y", "z", "Scheme"}));

    const QString text = data.DataString();
    TXBSDoc stored;
    stored.SetDataString(text);
    // The flag is read back from the stored text, so it shows that DataString wrote the compressed
    // form.
    EXPECT_TRUE(stored.Compress());
    TBaseFurnJointData back(&DS, text);
    EXPECT_EQ(back.Size().x, 3);
    EXPECT_EQ(back.Size().y, 4);
    EXPECT_EQ(back.Scheme().FullName(), QStringLiteral("Схема (Стяжка)"));
    EXPECT_EQ(back.Scheme().SchType, stSymmetric);

    TBaseFurnJointData none(&DS, QString());
    EXPECT_EQ(none.Size().z, 0);
    // Text that is not joint data raises an error here, so a caller reading a block's data has to
    // be ready for it.
    EXPECT_THROW(TBaseFurnJointData(&DS, QStringLiteral("не данные")), EStreamError);
}

TEST_F(SchemeTest, StretchedBlockRecountsAndReusesItsFittings)
{
    auto s = FileScheme(stSymmetric);
    s->StartIndent.Value = 50;
    s->Relations().Clear();
    // Each relation gives a count of fittings up to a joint length: 500 falls under the first and
    // gets 2, 800 under the second and gets 3.
    s->Relations().AddNewRelation(600, 2);
    s->Relations().AddNewRelation(1000, 3);
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    // A block without joint data has no scheme to rebuild from, so the data must be set before the
    // first remount.
    EXPECT_THROW(TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 500), true), E3DError);
    block->SetJointData(TBaseFurnJointData(TVector3d(0, 0, 0), TVector3d(0, 0, 500), *s).DataString());

    TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 500), true);
    std::vector<TObject3D *> before = Fittings(block);
    ASSERT_EQ(before.size(), 2u);
    // The two fittings are 384 apart, and what is left of 500 is split evenly between the ends:
    // (500 - 384) / 2 = 58. At 800 the gaps are 320, which leaves (800 - 640) / 2 = 80.
    EXPECT_NEAR(before[0]->Position().z, 58, 1e-9);
    EXPECT_NEAR(before[1]->Position().z, 442, 1e-9);
    // The UIDs are kept because they tell a reused fitting from a new one put in the same place.
    std::vector<int> oldIDs = {before[0]->UID(), before[1]->UID()};
    EXPECT_EQ(block->Name(), QStringLiteral("Схема"));
    EXPECT_EQ(block->JointLength(), 500);
    ASSERT_NE(Limits(block), nullptr);
    EXPECT_EQ(Limits(block)->Name(), QStringLiteral("Линия стыка"));
    Limits(block)->SetVisible(false);

    TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 800), true);
    std::vector<TObject3D *> after = Fittings(block);
    ASSERT_EQ(after.size(), 3u);
    std::vector<double> z;
    std::vector<int> ids;
    for (TObject3D *o : after) {
        z.push_back(o->Position().z);
        ids.push_back(o->UID());
    }
    EXPECT_EQ(z, (std::vector<double>{80, 400, 720}));
    // Both old fittings must be among the three, so only one was made anew. Their order is not
    // checked.
    for (int id : oldIDs)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(block->JointLength(), 800);
    EXPECT_EQ(Limits(block)->LimitSize().z, 800);
    EXPECT_FALSE(Limits(block)->Visible());   // the line keeps its visibility
    // Three fittings and the joint line, so nothing of the earlier build is left behind.
    EXPECT_EQ(block->Count(), 4);
    EXPECT_EQ(TInstallationScheme::GetSchemeFullNameFromBlock(block), QStringLiteral("Схема (Стяжка)"));

    // Backwards: the line starts at the far end.
    TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, -300), true);
    // The line itself has a positive size, so for a joint of -300 it is placed at -300 and runs
    // 300 back to the origin. Only JointLength keeps the sign.
    EXPECT_EQ(Limits(block)->Position().z, -300);
    EXPECT_EQ(Limits(block)->LimitSize().z, 300);
    EXPECT_EQ(block->JointLength(), -300);

    // Another scheme keeps the block's thicknesses; an invalid one empties it.
    TInstallationScheme other(&DS);
    other.SetName(QStringLiteral("Другая"));
    other.SetThickness1(25);
    // The other scheme takes its fitting from the same file as the first, so that it has something
    // to mount.
    other.Furn().SetFileName(s->Furn().FileName());
    TFurnPlaneJoint::RemountFurnBlock(block, other);
    // The remount writes into the scheme it is given: the 25 set above is replaced by the block's
    // own value. A caller that goes on using the scheme sees the change.
    EXPECT_EQ(other.Thickness1(), 16);   // the block's zero read as 16 and kept
    EXPECT_EQ(block->Name(), QStringLiteral("Другая"));
    EXPECT_FALSE(Fittings(block).empty());
    TBaseFurnJointData invalid(&DS, block->JointData());
    // The data comes from the block itself, so the zero step alone makes the scheme invalid. The
    // joint line is removed along with the fittings.
    invalid.Scheme().PrimStep = 0;
    TFurnPlaneJoint::RemountFurnBlock(block, invalid);
    EXPECT_EQ(block->Count(), 0);
}

TEST_F(SchemeTest, SchemePreviewIsAJointBlockOf300)
{
    TInstallationScheme s(&DS);
    s.SetName(QStringLiteral("Пример"));
    s.Furn().SetParams(Dowel().get());
    TObject3DPtr preview = s.MakeObject(&DS);
    // The block is only borrowed: preview owns it and must outlive its use.
    auto *block = dynamic_cast<TFurnBlock *>(preview.get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->DatumMode(), fdmJoint);
    EXPECT_EQ(block->JointLength(), 300);
    EXPECT_EQ(Fittings(block).size(), 2u);
    // A scheme is shown as a whole block and offers no single fastener.
    EXPECT_EQ(s.MakeFastener(&DS), nullptr);
}

TEST_F(SchemeTest, TurningABlockBringsItsZOntoTheNewDirection)
{
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    block->SetPosition(TVector3d(10, 20, 30));
    TFurnPlaneJoint::RotateBlock(block, TVector3d(0, 0, -1));
    const TVector3d same = block->NObjectToGlobal(TVector3d(0, 0, 1));
    // The opposite direction lies on the same axis, so the block is not turned and its Z still
    // points up.
    EXPECT_NEAR(same.z, 1, 1e-12);
    TFurnPlaneJoint::RotateBlock(block, TVector3d(1, 0, 0));
    const TVector3d z = block->NObjectToGlobal(TVector3d(0, 0, 1));
    EXPECT_NEAR(z.x, 1, 1e-9);
    EXPECT_NEAR(z.z, 0, 1e-9);

    // The point is given in the block's old coordinates and has to be converted before the turn.
    // The old Z lies along global X, so the start moves from (10, 20, 30) to x = 110. Converted
    // after the turn, it would move along Y instead.
    TFurnPlaneJoint::RotateAndResizeBlock(block, TVector3d(0, 1, 0), TVector3d(0, 0, 100), true);
    const TVector3d z2 = block->NObjectToGlobal(TVector3d(0, 0, 1));
    EXPECT_NEAR(z2.y, 1, 1e-9);
    // The new start is the old block's point (0, 0, 100): 100 along the old Z.
    EXPECT_NEAR(block->Position().x, 110, 1e-9);
    EXPECT_NEAR(block->Position().y, 20, 1e-9);
}

TEST_F(SchemeTest, CollidingFittingsLoseTheOneThatIsNotMain)
{
    // The scheme's own fitting is called Main, and a fitting of that name survives a collision
    // wherever it stands in the block. Between two others the earlier one goes, so Add2 is left.
    auto s = FileScheme(stFix, QStringLiteral("Main"));
    s->CheckIntersection = true;
    struct Case
    {
        std::vector<const char *> names;   // fittings at one place, in block order
        bool inside;
        const char *left;
    } cases[] = {
        {{"Main", "Add"}, false, "Main"},
        {{"Add", "Main"}, false, "Main"},
        {{"Add1", "Add2"}, false, "Add2"},
        {{"Inner"}, false, "Inner"},   // a fitting whose own parts collide stays
        {{"Inner"}, true, ""},         // unless the scheme says so
    };
    for (const Case &c : cases) {
        auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
        for (const char *n : c.names) {
            if (QString::fromUtf8(n) == QStringLiteral("Inner")) {
                // This nested block counts as one fitting whose two parts lie in the same place.
                // With the inside check on, the fitting is removed whole.
                auto *inner = TObject3D::CreateOwned<TFurnBlock>(block);
                inner->SetName(QStringLiteral("Inner"));
                AddFitting(inner, QStringLiteral("p1"), TVector3d(0, 0, 0));
                AddFitting(inner, QStringLiteral("p2"), TVector3d(0, 0, 0));
            } else {
                AddFitting(block, QString::fromUtf8(n), TVector3d(0, 0, 0));
            }
        }
        s->CheckIntersectionInsideFurn = c.inside;
        RemoveCollidingFittings(block, *s);
        EXPECT_EQ(Names(block).join(','), QString::fromUtf8(c.left)) << c.names.size() << c.names[0];
        block->Free();
    }

    // Fittings apart, or a scheme without the check: nothing goes.
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    AddFitting(block, QStringLiteral("A"), TVector3d(0, 0, 0));
    AddFitting(block, QStringLiteral("B"), TVector3d(0, 0, 0));
    s->CheckIntersection = false;
    RemoveCollidingFittings(block, *s);
    EXPECT_EQ(block->Count(), 2);
    s->CheckIntersection = true;
    // At 50 apart the holes, each of radius 4, no longer meet. This time the check is on and still
    // removes nothing.
    block->GetObjectByIndex(1)->SetPosition(TVector3d(50, 0, 0));
    RemoveCollidingFittings(block, *s);
    EXPECT_EQ(block->Count(), 2);
}

TEST_F(SchemeTest, PlaneJointRunsWhereTwoFacesOverlapAlongTheirLine)
{
    const auto face = [](TTriangleList &L, const TVector3d &A, const TVector3d &B, const TVector3d &C,
                         const TVector3d &N) {
        // The new entry is reset before it is filled, so no field depends on what Add left in it.
        T3DTriangle &t = L.Add();
        t = T3DTriangle{};
        t.SetVertices(A, B, C);
        t.ApplyNormal(N);
    };
    TTriangleList floor(nullptr, nullptr), wall(nullptr, nullptr);
    face(floor, {-100, 0, 0}, {0, 0, 500}, {0, 0, 0}, {0, 1, 0});     // y = 0, z 0..500
    face(wall, {0, 0, 100}, {0, 50, 600}, {0, 0, 600}, {-1, 0, 0});   // x = 0, z 100..600
    // The planes y = 0 and x = 0 meet along the Z axis. The floor covers z 0 to 500 and the wall
    // 100 to 600, so the joint is the common part from 100 to 500, 400 long. The two thicknesses
    // differ so that a mix-up would show in P2Thick.
    TFurnPlaneJoint j(floor, wall, 16, 18, 0);
    ASSERT_TRUE(j.Created);
    EXPECT_NEAR(j.Length, 400, 1e-9);
    // Which end is the start is left open, so the ends are compared by min and max and the
    // direction by its absolute value.
    EXPECT_NEAR(std::min(j.PointStart.z, j.PointEnd.z), 100, 1e-9);
    EXPECT_NEAR(std::max(j.PointStart.z, j.PointEnd.z), 500, 1e-9);
    EXPECT_NEAR(std::abs(j.Dir.z), 1, 1e-12);
    EXPECT_EQ(j.P2Thick, 18);

    // Faces that do not overlap along the line make no joint; nor do empty ones.
    TTriangleList far(nullptr, nullptr);
    // It starts at z = 700, beyond the floor's end at 500. The planes still cross, but the faces
    // share no stretch of the line.
    face(far, {0, 0, 700}, {0, 50, 900}, {0, 0, 900}, {-1, 0, 0});
    EXPECT_FALSE(TFurnPlaneJoint(floor, far, 16, 16, 0).Created);
    TTriangleList none(nullptr, nullptr);
    EXPECT_FALSE(TFurnPlaneJoint(floor, none, 16, 16, 0).Created);
}
