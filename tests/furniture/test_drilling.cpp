// Drilling the holes of fittings into bodies: the ray steps of one hole
// (entry, depth, through or blind, a second wall), coordinates of placed
// fittings and bodies, the run over bodies and fittings with progress and
// abort (and its skipping of far bodies against every pair drilled), the
// searches for connected fittings, and the drilled-hole lists.
#include "FurnTestUtil.h"

#include "furniture/FastenersDrilling.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <random>

namespace {

struct DrillTest : FurnTest
{
    // A solid box (x1..x2, y1..y2) from z = Z over Thick, in Owner.
    static TExtrusionBody *Box(T3DObjectList *Owner, double x1, double y1, double x2, double y2, double Thick,
                               double Z = 0)
    {
        auto *b = TObject3D::CreateOwned<TExtrusionBody>(Owner);
        b->Contour().AddRectangle(x1, y1, x2, y2);
        b->SetThickness(Thick);
        if (Z != 0)
            b->SetPosition(TVector3d(0, 0, Z));
        b->Build();
        return b;
    }
    TFastener *Fitting(T3DObjectList *Owner = nullptr)
    {
        return TObject3D::CreateOwned<TFastener>(Owner ? Owner : M);
    }
    static THole *AddHole(TFastener *F, const TVector3d &Pos, const TVector3d &Dir, double Depth,
                          THoleDrillMode Mode = hdmAutomatic, bool Optional = false)
    {
        THole *h = F->Holes().NewHole();
        h->Position = Pos;
        h->Direction = Dir;
        h->Radius = 4;
        h->Depth = Depth;
        h->DrillMode = Mode;
        h->Optional = Optional;
        return h;
    }
    static std::unique_ptr<THole> MakeHole(const TVector3d &Pos, const TVector3d &Dir, double Depth,
                                           THoleDrillMode Mode)
    {
        auto h = std::make_unique<THole>();
        h->Position = Pos;
        h->Direction = Dir;
        h->Radius = 4;
        h->Depth = Depth;
        h->DrillMode = Mode;
        return h;
    }
};

const TVector3d Down(0, 0, -1);

void ExpectNear(const TVector3d &a, const TVector3d &b, double Tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, Tol);
    EXPECT_NEAR(a.y, b.y, Tol);
    EXPECT_NEAR(a.z, b.z, Tol);
}

} // namespace

// One hole against one 100 x 100 box, straight down onto its top face.
TEST_F(DrillTest, OneHoleIntoABox)
{
    struct Case
    {
        const char *Name;
        double Thick;
        double StartZ;
        double Depth;
        THoleDrillMode Mode;
        bool Found;
        double DrilledDepth;
        THoleDrillMode DrilledMode;
        double DepthAfter;   // of the hole itself, drilled with AdjustThrough
    };
    const Case cases[] = {
        {"blind ends inside", 16, 16, 10, hdmBlind, true, 10, hdmBlind, 10},
        // The ray starts one step before the hole: a start just inside the
        // face still finds the entry.
        {"start inside the face", 16, 15.95, 10, hdmAutomatic, true, 10.05, hdmBlind, 10},
        {"automatic comes out", 16, 16, 30, hdmAutomatic, true, 16, hdmThrough, 30},
        // A through hole ends at the far face: its depth becomes the length
        // from its start to the exit.
        {"through from above", 16, 20, 30, hdmThrough, true, 16, hdmThrough, 20},
        {"too short to reach", 16, 30, 10, hdmAutomatic, false, 0, hdmAutomatic, 10},
        {"blind that comes out", 16, 16, 30, hdmBlind, false, 0, hdmAutomatic, 30},
        {"through without an exit in reach", 200, 200, 300, hdmThrough, false, 0, hdmAutomatic, 300},
        {"automatic through a thick body", 200, 200, 300, hdmAutomatic, true, 200, hdmThrough, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        M->Clear();
        TExtrusionBody *box = Box(M, 0, 0, 100, 100, c.Thick);
        auto hole = MakeHole(TVector3d(50, 50, c.StartZ), Down, c.Depth, c.Mode);
        auto r = THoleDrilling::DrillHole(box, nullptr, hole.get(), true);
        ASSERT_EQ(r != nullptr, c.Found);
        EXPECT_NEAR(hole->Depth, c.DepthAfter, 1e-9);
        if (!r)
            continue;
        EXPECT_EQ(r->Body, box);
        EXPECT_EQ(r->Fastener, nullptr);
        EXPECT_EQ(r->OldHole, hole.get());
        ExpectNear(r->Position, TVector3d(50, 50, c.Thick));
        ExpectNear(r->Direction, Down);
        EXPECT_NEAR(r->Depth, c.DrilledDepth, 1e-9);
        EXPECT_EQ(r->DrillMode, c.DrilledMode);
        EXPECT_EQ(r->Radius, 4);
    }

    // Without AdjustThrough the fitting's through hole keeps its depth.
    M->Clear();
    TExtrusionBody *box = Box(M, 0, 0, 100, 100, 16);
    auto hole = MakeHole(TVector3d(50, 50, 20), Down, 30, hdmThrough);
    ASSERT_TRUE(THoleDrilling::DrillHole(box, nullptr, hole.get(), false));
    EXPECT_EQ(hole->Depth, 30);
    // Beside the body nothing is found.
    hole->Position = TVector3d(150, 50, 20);
    EXPECT_FALSE(THoleDrilling::DrillHole(box, nullptr, hole.get(), true));
}

// A frame (a body with an opening) gives a ray two walls of one body: 0..20
// and 80..100 along Y.
TEST_F(DrillTest, BlindHoleEndsInTheSecondWall)
{
    auto *frame = TObject3D::CreateOwned<TExtrusionBody>(M);
    frame->Contour().AddRectangle(0, 0, 100, 100);
    frame->Contour().AddRectangle(20, 20, 80, 80);
    frame->SetThickness(16);
    frame->Build();
    const TVector3d along(0, 1, 0);

    auto blind = MakeHole(TVector3d(50, 0, 8), along, 90, hdmBlind);
    auto r = THoleDrilling::DrillHole(frame, nullptr, blind.get(), true);
    ASSERT_TRUE(r);
    // Recorded at the first entry, with the depth inside the second wall.
    ExpectNear(r->Position, TVector3d(50, 0, 8));
    EXPECT_NEAR(r->Depth, 10, 1e-9);
    EXPECT_EQ(r->DrillMode, hdmBlind);

    // Through both walls: nothing.
    blind->Depth = 110;
    EXPECT_FALSE(THoleDrilling::DrillHole(frame, nullptr, blind.get(), true));

    // An automatic hole comes out of the first wall: through it.
    auto automatic = MakeHole(TVector3d(50, 0, 8), along, 90, hdmAutomatic);
    r = THoleDrilling::DrillHole(frame, nullptr, automatic.get(), true);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->Depth, 20, 1e-9);
    EXPECT_EQ(r->DrillMode, hdmThrough);
}

// A fitting turned upside down above a body inside a placed block (itself
// inside a block with the default placement): the drilled hole is in world
// coordinates.
TEST_F(DrillTest, PlacedFittingAndBodyInWorldCoordinates)
{
    auto *outer = TObject3D::CreateOwned<T3DObjectList>(M);
    outer->SetPosition(TVector3d(1000, 0, 0));
    outer->RotateZ(HalfPi);
    auto *inner = TObject3D::CreateOwned<T3DObjectList>(outer);
    TExtrusionBody *box = Box(inner, 0, 0, 100, 100, 16);

    TFastener *f = Fitting();
    f->SetPosition(box->ObjectToGlobal(TVector3d(50, 50, 30)));
    f->RotateX(Pi);
    THole *h = AddHole(f, TVector3d(0, 0, 0), TVector3d(0, 0, 1), 40, hdmThrough);

    auto r = THoleDrilling::DrillHole(box, f, h, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Fastener, f);
    ExpectNear(r->Position, box->ObjectToGlobal(TVector3d(50, 50, 16)), 1e-6);
    ExpectNear(r->Direction, Down, 1e-9);
    EXPECT_NEAR(r->Depth, 16, 1e-6);
    EXPECT_EQ(r->DrillMode, hdmThrough);
    // The fitting's hole, in its own coordinates, now ends at the bottom face.
    EXPECT_NEAR(h->Depth, 30, 1e-6);
}

// Hidden bodies are drilled; plain meshes, fittings and their holes are not.
TEST_F(DrillTest, WhatTheDrillingRaySees)
{
    TDrillRay ray;
    EXPECT_EQ(ray.Tag, 2);
    TExtrusionBody *box = Box(M, 0, 0, 100, 100, 16);
    box->SetVisible(false);
    TFastener *f = Fitting();
    f->SetPosition(TVector3d(50, 50, 0));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    ray.SetPosition(TVector3d(50, 50, 100));
    ray.SetDirection(Down);
    EXPECT_TRUE(ray.CanIntersect(box));
    EXPECT_TRUE(ray.CanIntersect(M));
    EXPECT_FALSE(ray.CanIntersect(f));
    EXPECT_FALSE(ray.CanIntersect(mesh));

    auto hole = MakeHole(TVector3d(50, 50, 16), Down, 10, hdmAutomatic);
    EXPECT_TRUE(THoleDrilling::DrillHole(box, nullptr, hole.get(), true));
    // The model as the body: a fitting's own holes stand in the way of no drill.
    AddHole(f, TVector3d(0, 0, 20), Down, 50);
    f->Build();
    auto r = THoleDrilling::DrillHole(M, nullptr, hole.get(), true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Body, M);
    ExpectNear(r->Position, TVector3d(50, 50, 16));
}

TEST_F(DrillTest, ProgressEveryHundredHolesAndAbort)
{
    Box(M, 0, 0, 100, 100, 16);
    Box(M, 200, 0, 300, 100, 16);
    TFastener *f = Fitting();
    for (int i = 0; i < 250; ++i)
        AddHole(f, TVector3d(5 + (i % 10) * 10 + 200 * (i % 2), 5 + (i / 10) * 3.5, 16), Down, 10, hdmBlind);

    THoleDrilling d;
    d.AddBodies(M);
    d.AddFasteners(M);
    ASSERT_EQ(d.Bodies.Count(), 2);
    std::vector<int> percents;
    d.OnProgress = [&](int Percent, bool &) { percents.push_back(Percent); };
    d.DrillHoles();
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 70, 90}));
    EXPECT_EQ(d.Bodies[0]->Holes.Count(), 125);
    EXPECT_EQ(d.Bodies[1]->Holes.Count(), 125);
    ASSERT_EQ(d.Fasteners.Count(), 1);
    EXPECT_EQ(d.Fasteners[0]->Holes.Count(), 250);
    EXPECT_TRUE(d.Fasteners[0]->IsAllHolesDrilled());
    // The two sides hold separate copies of the same holes.
    EXPECT_NE(d.Fasteners[0]->Holes[0], d.Bodies[0]->Holes[0]);
    EXPECT_EQ(d.Fasteners[0]->Holes[0]->OldHole, d.Bodies[0]->Holes[0]->OldHole);

    // Aborted at the first report: the first hundred holes of the first body
    // stay found.
    THoleDrilling a;
    a.AddBodies(M);
    a.AddFasteners(M);
    a.OnProgress = [](int, bool &Abort) { Abort = true; };
    a.DrillHoles();
    EXPECT_EQ(a.Bodies[0]->Holes.Count(), 50);
    EXPECT_EQ(a.Bodies[1]->Holes.Count(), 0);
    EXPECT_FALSE(a.Fasteners[0]->IsAllHolesDrilled());
}

// The run skips bodies out of a hole's reach; it finds what drilling every
// hole into every body finds, in the same order, and adjusts the same holes.
TEST_F(DrillTest, RunFindsWhatEveryPairFinds)
{
    auto makeScene = [](TDesigner3D &Ds) {
        std::mt19937 rnd(19);
        std::uniform_real_distribution<double> u(0, 1);
        TModel3D *m = Ds.Model();
        auto *block = TObject3D::CreateOwned<T3DObjectList>(m);
        block->SetPosition(TVector3d(50, -30, 10));
        block->RotateZ(0.3);
        for (int i = 0; i < 16; ++i) {
            const double x = u(rnd) * 300, y = u(rnd) * 300, z = u(rnd) * 100;
            Box(i % 3 == 0 ? block : static_cast<T3DObjectList *>(m), x, y, x + 20 + u(rnd) * 150,
                y + 20 + u(rnd) * 150, 8 + u(rnd) * 30, z);
        }
        const TVector3d dirs[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, VectorNormalized({1, 1, -2})};
        for (int i = 0; i < 20; ++i) {
            auto *f = TObject3D::CreateOwned<TFastener>(m);
            f->SetPosition(TVector3d(u(rnd) * 300, u(rnd) * 300, u(rnd) * 100));
            f->RotateY(u(rnd) * 0.2);
            for (int k = 0; k < 30; ++k) {
                THole *h = f->Holes().NewHole();
                h->Position = TVector3d(u(rnd) * 120, u(rnd) * 120, u(rnd) * 20);
                h->Direction = dirs[k % 5];
                h->Radius = 3;
                h->Depth = 5 + u(rnd) * 80;
                h->DrillMode = static_cast<THoleDrillMode>(k % 3);
            }
        }
    };
    TDesigner3D ds2;
    makeScene(DS);
    makeScene(ds2);

    THoleDrilling run;
    run.AddBodies(M);
    run.AddFasteners(M);
    run.DrillHoles();

    THoleDrilling pairs;
    pairs.AddBodies(ds2.Model());
    pairs.AddFasteners(ds2.Model());
    ASSERT_EQ(run.Bodies.Count(), pairs.Bodies.Count());
    ASSERT_EQ(run.Fasteners.Count(), pairs.Fasteners.Count());
    for (int b = 0; b < pairs.Bodies.Count(); ++b)
        for (int f = 0; f < pairs.Fasteners.Count(); ++f) {
            TFastener *fast = pairs.Fasteners[f]->Fastener;
            for (int h = 0; h < fast->Holes().Count(); ++h)
                if (auto r = THoleDrilling::DrillHole(pairs.Bodies[b]->Body, fast, fast->Holes()[h], true))
                    pairs.Bodies[b]->Holes.Add(std::move(r));
        }

    int found = 0;
    for (int b = 0; b < run.Bodies.Count(); ++b) {
        const TDrillHoleList &x = run.Bodies[b]->Holes, &y = pairs.Bodies[b]->Holes;
        ASSERT_EQ(x.Count(), y.Count()) << "body " << b;
        for (int i = 0; i < x.Count(); ++i) {
            EXPECT_TRUE(x[i]->CompareHole(*y[i])) << "body " << b << " hole " << i;
            EXPECT_EQ(x[i]->Fastener->OwnerIndex(), y[i]->Fastener->OwnerIndex());
        }
        found += x.Count();
    }
    EXPECT_GT(found, 60);
    for (int f = 0; f < run.Fasteners.Count(); ++f) {
        const THoleList &x = run.Fasteners[f]->Fastener->Holes(), &y = pairs.Fasteners[f]->Fastener->Holes();
        for (int h = 0; h < x.Count(); ++h)
            EXPECT_EQ(x[h]->Depth, y[h]->Depth);
    }
}

// A through hole lengthened by one body reaches bodies after it that its
// first depth did not (here one inside the first).
TEST_F(DrillTest, LengthenedThroughHoleReachesLaterBodies)
{
    Box(M, 0, 0, 100, 100, 16);
    Box(M, 40, 40, 60, 60, 6, 2);
    TFastener *f = Fitting();
    THole *h = AddHole(f, TVector3d(50, 50, 20), Down, 10, hdmThrough);
    THoleDrilling d;
    d.AddBodies(M);
    d.AddFasteners(M);
    d.DrillHoles();
    ASSERT_EQ(d.Bodies[0]->Holes.Count(), 1);
    ASSERT_EQ(d.Bodies[1]->Holes.Count(), 1);
    ExpectNear(d.Bodies[1]->Holes[0]->Position, TVector3d(50, 50, 8));
    EXPECT_NEAR(d.Bodies[1]->Holes[0]->Depth, 6, 1e-9);
    EXPECT_NEAR(h->Depth, 18, 1e-9);
}

TEST_F(DrillTest, FittingDrillsItsHolesAndDropsOptionalOnes)
{
    TExtrusionBody *box = Box(M, 0, 0, 100, 100, 16);
    TFastener *f = Fitting();
    AddHole(f, TVector3d(10, 10, 16), Down, 10, hdmBlind);
    THole *through = AddHole(f, TVector3d(20, 10, 20), Down, 50, hdmThrough);
    AddHole(f, TVector3d(500, 10, 16), Down, 10, hdmBlind, true);   // optional, misses
    EXPECT_TRUE(f->DrillHoles(box));
    EXPECT_NEAR(through->Depth, 20, 1e-9);
    EXPECT_TRUE(f->DrillHoles());   // into its own model

    TFastener *g = Fitting();
    AddHole(g, TVector3d(10, 10, 16), Down, 10);
    AddHole(g, TVector3d(500, 10, 16), Down, 10);   // required, misses
    EXPECT_FALSE(g->DrillHoles(box));

    // A list drills when every fitting in it does.
    auto *list = TObject3D::CreateOwned<T3DObjectList>(M);
    f->SetOwner(list);
    EXPECT_TRUE(THoleDrilling::DrillFastenersInto(list, box));
    g->SetOwner(list);
    EXPECT_FALSE(THoleDrilling::DrillFastenersInto(list, box));
    EXPECT_TRUE(THoleDrilling::DrillFastenersInto(box, box));

    // Optional holes that drill into nothing go; required ones stay.
    TFastener *h = Fitting();
    AddHole(h, TVector3d(10, 10, 16), Down, 10, hdmBlind, true);
    AddHole(h, TVector3d(500, 10, 16), Down, 10, hdmBlind, true);
    AddHole(h, TVector3d(600, 10, 16), Down, 10, hdmBlind, false);
    AddHole(h, TVector3d(700, 10, 16), Down, 10, hdmBlind, true);
    h->RemoveOptionalHoles();
    ASSERT_EQ(h->Holes().Count(), 2);
    EXPECT_EQ(h->Holes()[0]->Position.x, 10);
    EXPECT_EQ(h->Holes()[1]->Position.x, 600);
}

TEST_F(DrillTest, ConnectedFittings)
{
    TExtrusionBody *a = Box(M, 0, 0, 100, 100, 16);
    TExtrusionBody *b = Box(M, 200, 0, 300, 100, 16);
    TFastener *f1 = Fitting();
    AddHole(f1, TVector3d(50, 50, 16), Down, 10);
    TFastener *f2 = Fitting();
    AddHole(f2, TVector3d(50, 50, 16), Down, 10);
    AddHole(f2, TVector3d(250, 50, 16), Down, 10);
    TFastener *f3 = Fitting();
    AddHole(f3, TVector3d(250, 50, 16), Down, 10);
    TFastener *bare = Fitting();

    TList3D list;
    EXPECT_TRUE(THoleDrilling::FindConnectedFasteners(a, &list));
    EXPECT_EQ(std::vector<TObject3D *>(list.begin(), list.end()), (std::vector<TObject3D *>{f1, f2}));
    list.Clear();
    EXPECT_TRUE(THoleDrilling::FindConnectedFasteners(a, b, &list));
    EXPECT_EQ(std::vector<TObject3D *>(list.begin(), list.end()), (std::vector<TObject3D *>{f2}));
    EXPECT_TRUE(THoleDrilling::IsObjectsFastened(a, b));

    // Both bodies as one.
    TList3D objs;
    objs.Add(a);
    objs.Add(b);
    list.Clear();
    EXPECT_TRUE(THoleDrilling::FindConnectedFasteners(objs, &list));
    EXPECT_EQ(std::vector<TObject3D *>(list.begin(), list.end()), (std::vector<TObject3D *>{f1, f2, f3}));
    EXPECT_FALSE(THoleDrilling::FindConnectedFasteners(TList3D(), &list));
    EXPECT_EQ(list.Count(), 3);

    // Selected fittings are not reported, though they count for the result.
    a->SetSelected(true);
    f1->SetSelected(true);
    list.Clear();
    EXPECT_TRUE(THoleDrilling::FindConnectedFastenersSelection(M, &list));
    EXPECT_EQ(std::vector<TObject3D *>(list.begin(), list.end()), (std::vector<TObject3D *>{f2}));

    EXPECT_TRUE(THoleDrilling::IsConnected(f2, a));
    EXPECT_FALSE(THoleDrilling::IsFullyConnected(f2, a));
    EXPECT_TRUE(THoleDrilling::IsFullyConnected(f1, a));
    EXPECT_FALSE(THoleDrilling::IsConnected(bare, a));
    EXPECT_TRUE(THoleDrilling::IsFullyConnected(bare, a));
}

// Asking whether a fitting holds two panels must not re-drill it: its
// through hole keeps the depth it has; drilling the fitting itself sets it.
TEST_F(DrillTest, SearchesLeaveTheThroughHolesAsTheyAre)
{
    TExtrusionBody *a = Box(M, 0, 0, 100, 100, 16);
    TExtrusionBody *b = Box(M, 0, 0, 100, 100, 16, -16);
    TFastener *f = Fitting();
    THole *h = AddHole(f, TVector3d(50, 50, 20), Down, 40, hdmThrough);
    const struct
    {
        const char *Name;
        std::function<bool()> Query;
    } queries[] = {
        {"IsConnected", [&] { return THoleDrilling::IsConnected(f, a); }},
        {"IsFullyConnected", [&] { return THoleDrilling::IsFullyConnected(f, a); }},
        {"FindConnectedFasteners", [&] { return THoleDrilling::FindConnectedFasteners(b, nullptr); }},
        {"IsObjectsFastened", [&] { return THoleDrilling::IsObjectsFastened(a, b); }},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.Name);
        EXPECT_TRUE(q.Query());
        EXPECT_EQ(h->Depth, 40);
    }
    ASSERT_TRUE(f->DrillHoles(a));
    EXPECT_NEAR(h->Depth, 20, 1e-9);
}

// The walk: clones stand for their originals, lists are entered, fittings
// are not bodies.
TEST_F(DrillTest, BodiesAndFittingsOfAModel)
{
    TExtrusionBody *a = Box(M, 0, 0, 100, 100, 16);
    auto *block = TObject3D::CreateOwned<T3DObjectList>(M);
    TExtrusionBody *b = Box(block, 0, 0, 100, 100, 16);
    TFastener *f1 = Fitting(block);
    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(M);
    clone->SetOriginal(a);
    TFastener *f2 = Fitting();

    THoleDrilling d;
    d.AddBodies(M);
    d.AddFasteners(M);
    ASSERT_EQ(d.Bodies.Count(), 3);
    EXPECT_EQ(d.Bodies[0]->Body, a);
    EXPECT_EQ(d.Bodies[1]->Body, b);
    EXPECT_EQ(d.Bodies[2]->Body, a);
    ASSERT_EQ(d.Fasteners.Count(), 2);
    EXPECT_EQ(d.Fasteners[0]->Fastener, f1);
    EXPECT_EQ(d.Fasteners[1]->Fastener, f2);
    EXPECT_EQ(d.Bodies.FindBodyInfo(b), d.Bodies[1]);
    EXPECT_EQ(d.Bodies.FindBodyInfoByUID(b->UID()), d.Bodies[1]);
    EXPECT_EQ(d.Bodies.FindBodyInfoByUID(-5), nullptr);
    EXPECT_THROW(d.Bodies.Items(3), EListError);

    // A clone of a list moved into that list does not enter it again.
    auto *self = TObject3D::CreateOwned<T3DObjectClone>(M);
    self->SetOriginal(block);
    self->SetOwner(block);
    THoleDrilling e;
    e.AddBodies(M);
    EXPECT_EQ(e.Bodies.Count(), 3);
    d.Clear();
    EXPECT_EQ(d.Bodies.Count(), 0);
    EXPECT_EQ(d.Fasteners.Count(), 0);
}

TEST_F(DrillTest, DrilledHoleListsCopyAndStore)
{
    TExtrusionBody *box = Box(M, 0, 0, 100, 100, 16);
    TFastener *f = Fitting();
    AddHole(f, TVector3d(10, 20, 16), Down, 10, hdmBlind);
    AddHole(f, TVector3d(30, 20, 16), Down, 40, hdmAutomatic);
    TDrillHoleList list;
    for (int i = 0; i < 2; ++i)
        list.Add(THoleDrilling::DrillHole(box, f, f->Holes()[i], true));

    TDrillHoleList copies, moved;
    copies.AddList(list, true);
    ASSERT_EQ(copies.Count(), 2);
    EXPECT_NE(copies[0], list[0]);
    EXPECT_EQ(copies[1]->Body, box);
    EXPECT_EQ(copies[1]->Fastener, f);
    EXPECT_EQ(copies[1]->OldHole, f->Holes()[1]);
    EXPECT_TRUE(copies[1]->CompareHole(*list[1]));
    TDrilledHole *first = copies[0];
    moved.AddList(copies, false);
    EXPECT_EQ(copies.Count(), 0);
    EXPECT_EQ(moved[0], first);

    // Stored: one "DrilledHole" per hole; read back without body and fitting.
    TXBSDoc doc;
    list.SaveToXBS(&doc);
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.GetNode(0)->Name(), "DrilledHole");
    TDrillHoleList back;
    back.LoadFromXBS(&doc);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(back[i]->CompareHole(*list[i]));
        EXPECT_EQ(back[i]->Body, nullptr);
        EXPECT_EQ(back[i]->Fastener, nullptr);
    }
    TNativeXml xml;
    list.SaveToXml(xml.Root());
    ASSERT_EQ(xml.Root().NodeCount(), 2);
    EXPECT_EQ(xml.Root().Nodes(1).Name(), "DrilledHole");
    TDrillHoleList fromXml;
    fromXml.LoadFromXml(xml.Root());
    ASSERT_EQ(fromXml.Count(), 2);
    EXPECT_TRUE(fromXml[1]->CompareHole(*list[1]));
    EXPECT_EQ(fromXml[1]->DrillMode, hdmThrough);
}

// The body of a drilled hole fills the hole: a cylinder down from the entry.
TEST_F(DrillTest, HoleBody)
{
    TExtrusionBody *box = Box(M, 0, 0, 100, 100, 16);
    auto hole = MakeHole(TVector3d(10, 20, 16), Down, 30, hdmAutomatic);
    auto r = THoleDrilling::DrillHole(box, nullptr, hole.get(), true);
    ASSERT_TRUE(r);
    TExtrusionBody *body = r->MakeHoleBody(M);
    EXPECT_EQ(body->Owner(), M);
    EXPECT_GT(body->TriListsCount(), 0);
    TVector3d mn, mx;
    body->GetGlobalGabarits(mn, mx);
    // The circle is approximated by a polygon inside it.
    ExpectNear((mn + mx) * 0.5, TVector3d(10, 20, 8), 0.1);
    EXPECT_NEAR(mn.z, 0, 1e-9);
    EXPECT_NEAR(mx.z, 16, 1e-9);
    EXPECT_LE(mx.x - mn.x, 8 + 1e-9);
    EXPECT_GT(mx.x - mn.x, 7.5);
}
