// Small object classes with geometry, used by the kernel tests.
#pragma once

#include "kernel3d/Kernel3D.h"
#include "core/XBSFormat.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/RayInfo3D.h"

#include <gtest/gtest.h>

// A box from the origin to Size in its own coordinates.
class TTestBox : public TObject3D
{
    TV_3D_CLASS(TTestBox)
public:
    TVector3d Size{10, 20, 30};
    int BuildCount = 0;
    int Animations = 0;
    bool FailBuild = false;

    void SetSize(const TVector3d &S)
    {
        Size = S;
        SizeChanged();
    }
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override
    {
        bool first = true;
        for (int i = 0; i < 8; ++i) {
            // With perspective division, as meshes measure themselves in window matrices.
            const TVector3d p = VectorTransformPerspective(TVector3d(i & 1 ? Size.x : 0, i & 2 ? Size.y : 0, i & 4 ? Size.z : 0), M);
            if (first) {
                Min = Max = p;
                first = false;
            } else {
                VectorMin(Min, p, Min);
                VectorMax(Max, p, Max);
            }
        }
        return true;
    }
    void Build() override
    {
        ++BuildCount;
        if (FailBuild)
            throw E3DError(QStringLiteral("build failed"));
        TObject3D::Build();
    }
    void Animate(uint32_t) override { ++Animations; }
    void SaveToXBS(TXBSNode *Node) const override
    {
        TObject3D::SaveToXBS(Node);
        Node->WriteFloat("SX", Size.x, 10);
    }
    void LoadFromXBS(const TXBSNode *Node) override
    {
        TObject3D::LoadFromXBS(Node);
        Size.x = Node->ReadFloat("SX", 10);
    }
};

// A list class of its own, to tell lists apart by class.
class TTestGroup : public T3DObjectList
{
    TV_3D_CLASS(TTestGroup)
};

// A box class that is never registered.
class TTestUnregistered : public TTestBox
{
    TV_3D_CLASS(TTestUnregistered)
};

// The six faces of the box A..B added to Mesh, normals outward, outlines
// flagged as edges.
inline void AddBoxFaces(TTriMesh *Mesh, const TVector3d &A, const TVector3d &B)
{
    TTriangleList *l = Mesh->TriListsCount() ? Mesh->GetTriList(Mesh->TriListsCount() - 1) : Mesh->NewTriList(nullptr);
    const TVector3d d = B - A;
    l->AddRect(A, {0, d.y, 0}, {d.x, 0, 0}, false, true);              // z = min, facing -z
    l->AddRect({A.x, A.y, B.z}, {d.x, 0, 0}, {0, d.y, 0}, false, true); // z = max, facing +z
    l->AddRect(A, {0, 0, d.z}, {0, d.y, 0}, false, true);              // x = min
    l->AddRect({B.x, A.y, A.z}, {0, d.y, 0}, {0, 0, d.z}, false, true); // x = max
    l->AddRect(A, {d.x, 0, 0}, {0, 0, d.z}, false, true);              // y = min
    l->AddRect({A.x, B.y, A.z}, {0, 0, d.z}, {d.x, 0, 0}, false, true); // y = max
    Mesh->SizeChanged();
}

// Registers the test classes once (stream IDs and names the kernel never uses).
void RegisterTestClasses();

struct Kernel3DTest : ::testing::Test
{
    Kernel3DTest() { RegisterTestClasses(); }
    TDesigner3D DS;
    TModel3D *M = DS.Model();

    TTestBox *NewBox(T3DObjectList *Owner = nullptr)
    {
        return TObject3D::CreateOwned<TTestBox>(Owner ? Owner : M);
    }
    TTestGroup *NewGroup(T3DObjectList *Owner = nullptr)
    {
        return TObject3D::CreateOwned<TTestGroup>(Owner ? Owner : M);
    }
};

inline void ExpectVec(const TVector3d &A, const TVector3d &B, double Eps = 1e-9)
{
    EXPECT_NEAR(A.x, B.x, Eps);
    EXPECT_NEAR(A.y, B.y, Eps);
    EXPECT_NEAR(A.z, B.z, Eps);
}
