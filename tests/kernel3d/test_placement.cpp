/*
 * Checks how the placements of boxes and groups combine: converting points between object, local
 * and world space, moving and turning in either frame, and changing owner without shifting in the
 * world. The tests build a short owner chain, apply an operation and compare the result with the
 * same point or matrix reached by another route. Points act as row vectors, so a translation sits
 * in row 3 of a matrix.
 */
#include "Kernel3DTestUtil.h"

#include <cmath>

using Placement = Kernel3DTest;

TEST_F(Placement, DefaultPlacementIsIdentityUntilWritten)
{
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    EXPECT_TRUE(b->IsDefaultTransform());
    EXPECT_TRUE(IsEqualMatrices(b->LocalMatrix(), IdentityMatrix));
    ExpectVec(b->ObjectToGlobal(TVector3d(1, 2, 3)), TVector3d(1, 2, 3));
    // Writing zero still counts as a write: the default state records that no placement is set,
    // not that the matrix equals identity. SetDefaultTransform is what brings it back.
    b->SetPosition(TVector3d(0, 0, 0));
    EXPECT_FALSE(b->IsDefaultTransform());
    b->SetDefaultTransform();
    EXPECT_TRUE(b->IsDefaultTransform());
    g->Translate(1, 0, 0);
    EXPECT_FALSE(b->IsDefaultTransform()) << "an owner's placement counts";
}

TEST_F(Placement, RotateAndConvert)
{
    TTestBox *b = NewBox();
    b->RotateZ(M_PI / 2);
    ExpectVec(b->ObjectToLocal(TVector3d(1, 0, 0)), TVector3d(0, 1, 0), 1e-12);
    ExpectVec(b->GlobalToObject(TVector3d(0, 1, 0)), TVector3d(1, 0, 0), 1e-12);
    ExpectVec(b->NObjectToGlobal(TVector3d(0, 1, 0)), TVector3d(-1, 0, 0), 1e-12);

    b->SetPosition(TVector3d(5, 6, 7));
    // RotMatrix drops the translation (5, 6, 7) and SetRotMatrix must leave it alone, so writing
    // the rotation back may not move the box.
    const TMatrix4 r = b->RotMatrix();
    EXPECT_EQ(r.M[3][0], 0);
    EXPECT_EQ(r.M[3][2], 0);
    b->SetRotMatrix(r);
    ExpectVec(b->Position(), TVector3d(5, 6, 7));
    // The inverse matrix really inverts.
    const TVector3d p(3, -4, 8);
    ExpectVec(VectorTransform(VectorTransform(p, b->LocalMatrix()), b->InvLocalMatrix()), p, 1e-12);
}

TEST_F(Placement, ChainsComposeAcrossLevels)
{
    TTestGroup *g = NewGroup();
    g->SetPosition(TVector3d(100, 0, 0));
    g->RotateZ(M_PI / 2);
    TTestGroup *h = NewGroup(g);
    h->SetPosition(TVector3d(0, 10, 0));
    TTestBox *b = NewBox(h);
    b->RotateX(0.3);
    b->SetPosition(TVector3d(1, 2, 3));
    const TVector3d p(4, 5, 6);
    const TVector3d w = b->ObjectToGlobal(p);
    ExpectVec(w, VectorTransform(p, b->GlobalMatrix()), 1e-9);
    ExpectVec(b->GlobalToObject(w), p, 1e-9);
    ExpectVec(b->ObjectToObject(b, p), p, 1e-9);
    // RelativeMatrix into an owner and into an unrelated object.
    ExpectVec(VectorTransform(p, b->RelativeMatrix(g)), h->ObjectToLocal(b->ObjectToLocal(p)), 1e-9);
    // This box lies outside b's owner chain, so the relative matrix has to go through world space:
    // p to w, then w into other.
    TTestBox *other = NewBox();
    other->SetPosition(TVector3d(-3, 0, 0));
    ExpectVec(VectorTransform(p, b->RelativeMatrix(other)), other->GlobalToObject(w), 1e-9);
    // A free object's global matrix is its local matrix.
    auto f = TObject3D::Create<TTestBox>(&DS);
    f->SetPosition(TVector3d(1, 1, 1));
    EXPECT_TRUE(IsEqualMatrices(f->GlobalMatrix(), f->LocalMatrix()));
}

TEST_F(Placement, RotateAboutWorldPointKeepsThatPoint)
{
    TTestGroup *g = NewGroup();
    g->SetPosition(TVector3d(50, 0, 0));
    TTestBox *b = NewBox(g);
    b->SetPosition(TVector3d(3, 4, 0));
    const TVector3d center(60, 10, 5);
    // With the owner at (50, 0, 0) and the box at (3, 4, 0), the pivot is (7, 6, 5) in object
    // space. That object point must still land on the pivot after the turn.
    const TVector3d c = b->GlobalToObject(center);
    b->Rotate(center, TVector3d(0, 0, 1), 0.7);
    ExpectVec(b->ObjectToGlobal(c), center, 1e-9);
    const TVector3d before = b->ObjectToLocal(b->GCenter());
    b->RotateAroundCenter(TVector3d(0, 1, 0), 1.1);
    ExpectVec(b->ObjectToLocal(b->GCenter()), before, 1e-9);
}

TEST_F(Placement, WorldAxisOperations)
{
    TTestGroup *g = NewGroup();
    g->RotateZ(M_PI / 2);
    TTestBox *b = NewBox(g);
    // The owner is turned by 90 degrees, so world X is its local -Y: the box gets Position (0, -1,
    // 0), which the local step (0, 1, 0) then cancels.
    b->TranslateGCS(TVector3d(1, 0, 0));
    ExpectVec(b->ObjectToGlobal(TVector3d(0, 0, 0)), TVector3d(1, 0, 0), 1e-12);
    b->TranslateLCS(TVector3d(0, 1, 0));
    ExpectVec(b->Position(), TVector3d(0, 0, 0), 1e-12);

    TTestBox *c = NewBox(g);
    // The owner's 90 degrees and this world turn add up to 180, so X becomes -X.
    c->RotateGCS(TVector3d(0, 0, 1), M_PI / 2);
    ExpectVec(c->NObjectToGlobal(TVector3d(1, 0, 0)), TVector3d(-1, 0, 0), 1e-12);

    TTestBox *d = NewBox(g);
    TTransformation t{TVector3d(0, 0, 5), QuaternionFromAxisAngle(TVector3d(1, 0, 0), M_PI / 2)};
    const TMatrix4 before = d->GlobalMatrix();
    d->TransformGCS(t);
    const TMatrix4 expected = MatrixMultiplyAffine(t.Matrix(), before);
    EXPECT_TRUE(IsEqualMatrices(d->GlobalMatrix(), expected));

    TTestBox *e = NewBox(g);
    e->OrientGCS(TVector3d(0, 0, 1), TVector3d(0, 1, 0));
    ExpectVec(e->NObjectToGlobal(TVector3d(0, 1, 0)), TVector3d(0, 1, 0), 1e-12);
}

TEST_F(Placement, ReTransformKeepsWorldPlacement)
{
    TTestGroup *g = NewGroup();
    g->SetPosition(TVector3d(100, 0, 0));
    g->RotateY(0.4);
    TTestBox *b = NewBox(g);
    b->SetPosition(TVector3d(1, 2, 3));
    const TMatrix4 before = b->GlobalMatrix();
    // ReTransform rewrites the placement from g's space to M's, and SetOwner then leaves it as it
    // is. Only the pair keeps the world matrix; either call alone would move the box.
    b->ReTransform(g, M);
    b->SetOwner(M);
    const TMatrix4 after = b->GlobalMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(after.M[i][j], before.M[i][j], 1e-9);
    // Owners with equal matrices change nothing.
    TTestBox *c = NewBox();
    c->ReTransform(M, NewGroup());
    EXPECT_TRUE(c->DefaultTransform());
}
