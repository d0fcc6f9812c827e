// The elastic stretch's fixture: a designer of a fixed window size, a
// parallel camera of its own turned to a chosen view, an undo history and a
// renderer that records the lines and colours a preview draws.
#pragma once

#include "RecordingNotifyWindow.h"

#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "tools/ElasticBlockTransformer.h"
#include "tools/ElasticTransformation.h"

#include <gtest/gtest.h>

#include <vector>

// Records the segments drawn (with the colour set before them) and the
// matrices objects are drawn under.
class TRecordingRenderer : public TNullRenderer
{
public:
    struct TLine
    {
        TVector3d A, B;
        uint32_t Color;
    };
    std::vector<TLine> Lines;
    std::vector<TMatrix4> Objects;
    uint32_t Color = 0;

    void DrawLines(const TVectorList &L) override
    {
        for (int i = 0; i + 1 < L.Count(); i += 2)
            Lines.push_back({L[i], L[i + 1], Color});
    }
    void SetColor(uint32_t C, double) override { Color = C; }
    void BeginObject(const TMatrix4 &M, bool, uint32_t) override { Objects.push_back(M); }
};

inline void ExpectNear(const TVector3d &A, const TVector3d &B, double Tol = 1e-6)
{
    EXPECT_NEAR(A.x, B.x, Tol);
    EXPECT_NEAR(A.y, B.y, Tol);
    EXPECT_NEAR(A.z, B.z, Tol);
}

struct ElasticFixture : ::testing::Test
{
    ElasticFixture()
    {
        RegisterFurnitureClasses();
        RegisterElasticTools();
        DS.SetWindowSize(800, 600);
        Look(TVector3d(0, 0, -1), TVector3d(0, 1, 0));
    }

    TRecordingRenderer R;
    TDesigner3D DS{&R};
    TModel3D *M = DS.Model();
    TUndo3D Undo{&DS};
    TCamera3D Cam{&DS};

    // A parallel view looking along Dir with Up up the screen.
    void Look(const TVector3d &Dir, const TVector3d &Up)
    {
        Cam.SetTrackBall(true);
        Cam.SetPerspective(false);
        Cam.SetRotation(QuaternionFromMatrix(MakeLookAtMatrix(ZeroVector, -Dir, Up)));
    }
    void Top() { Look(TVector3d(0, 0, -1), TVector3d(0, 1, 0)); }
    // Looking along +Y: X runs right, Z up.
    void Front() { Look(TVector3d(0, 1, 0), TVector3d(0, 0, 1)); }

    // A W x H panel 16 thick in the XY plane of Owner, contour from the origin.
    TFurnPanel *Panel(T3DObjectList *Owner, double W, double H, const TVector3d &Pos = ZeroVector)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
        p->MakeRectangleContour(W, H);
        p->SetThickness(16);
        p->SetPosition(Pos);
        p->Build();
        return p;
    }
    // A block holding a W x H panel and stretch planes on X at the given places.
    TFurnBlock *ElasticBlock(T3DObjectList *Owner, double W, double H, std::initializer_list<double> XPlanes)
    {
        auto *b = TObject3D::CreateOwned<TFurnBlock>(Owner);
        Panel(b, W, H);
        b->Build();
        TElasticBlockTransformer t;
        for (double x : XPlanes)
            t.AddPlane(0, x);
        t.SaveTo(b);
        return b;
    }

    bool Stretch(const TVector3d &A, const TVector3d &B, const TVector3d &Dir, IActionNotificationWindow *N = nullptr,
                 bool Hidden = false, bool SelectedOnly = false)
    {
        TElasticTransformer t(Hidden);
        const bool r = t.Prepare(M, &Cam, A, B, SelectedOnly);
        t.Move(Dir);
        t.Apply(&Undo, N);
        return r;
    }
    // The objects a box takes, in order.
    std::vector<TObject3D *> Taken(const TVector3d &A, const TVector3d &B, bool Hidden = false,
                                   bool SelectedOnly = false)
    {
        TElasticTransformer t(Hidden);
        t.Prepare(M, &Cam, A, B, SelectedOnly);
        std::vector<TObject3D *> r;
        for (int i = 0; i < t.Objs().Count(); ++i)
            r.push_back(t.Objs()[i]->Obj());
        return r;
    }
    template <class T>
    std::unique_ptr<TElasticObject> Adapter(TObject3D *Obj, const TVector3d &A, const TVector3d &B)
    {
        TElasticRect rect(&Cam, A, B);
        return GetElastic(&MakeElasticObject<T>, Obj, rect);
    }
    static TVector3d WorldMin(const TObject3D *O)
    {
        TVector3d mn, mx;
        O->GetGlobalGabarits(mn, mx);
        return mn;
    }
    static TVector3d WorldMax(const TObject3D *O)
    {
        TVector3d mn, mx;
        O->GetGlobalGabarits(mn, mx);
        return mx;
    }
};
