// The native panel build: closed, oriented meshes of the expected volume on a
// table of panels, the heights of stacked coverings, the typed lists and
// their materials, and the texture matrices.
#include "../kernel3d/MeshChecks.h"

#include "furniture/FurnPanel.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct FurnBuildTest : ::testing::Test
{
    TDesigner3D DS;

    T3DPtr<TFurnPanel> Panel(double W = 600, double H = 400, double T = 16)
    {
        auto p = TObject3D::Create<TFurnPanel>(&DS);
        p->MakeRectangleContour(W, H);
        p->SetThickness(T);
        return p;
    }
};

template <class L>
std::vector<L *> Lists(const TTriMesh &M)
{
    std::vector<L *> r;
    for (int i = 0; i < M.TriListsCount(); ++i)
        if (auto *l = dynamic_cast<L *>(M.GetTriList(i)))
            r.push_back(l);
    return r;
}

TFurnPanelFace *Face(const TTriMesh &M, TFurnPanelFaceType Side)
{
    for (TFurnPanelFace *f : Lists<TFurnPanelFace>(M))
        if (f->Side == Side)
            return f;
    return nullptr;
}

// The area a closed polygon of n equal chords loses against its arc of
// radius R and sweep A.
double ChordLoss(double R, double A, int N)
{
    const double t = A / N;
    return N * R * R / 2 * (t - std::sin(t));
}

// Chords of the core's wall of contour element Index.
int WallChords(const TTriMesh &M, int Index)
{
    for (TFurnPanelSide *s : Lists<TFurnPanelSide>(M))
        if (s->ElemIndex == Index && !s->SourceObject())
            return s->Count() / 2;
    return 0;
}

// A rectangle section [X0, X1] x [Y0, Y1] of a sweep or an outline.
void Rect(T2DElemList &L, double X0, double Y0, double X1, double Y1)
{
    L.AddRectangle(T2DPoint{X0, Y0}, T2DPoint{X1, Y1});
}

// A pocket of 20 x 20 at (X, Y), Depth deep from the front face.
void AddPocket(TFurnPanel &P, double X, double Y, double Depth)
{
    TFurnCut *c = P.Cuts().Add();
    c->SetCutType(fctExtrusion);
    Rect(c->Contour(), X, Y, X + 20, Y + 20);
    c->SetThickness(-Depth);
}

// A groove of 8 wide from z 12 up through the front face, along a line.
void AddGroove(TFurnPanel &P, double X0, double Y0, double X1, double Y1)
{
    TFurnCut *c = P.Cuts().Add();
    c->Trajectory().AddLine(X0, Y0, X1, Y1);
    Rect(c->Contour(), -4, 12, 4, 20);
}

} // namespace

// Each panel is built and checked by independent means: the mesh is closed
// and oriented, and its volume is the contour area times the thickness,
// less what the cuts remove and plus what profiles add.
TEST_F(FurnBuildTest, BuiltPanelsAreClosedWithTheExpectedVolume)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TFurnPanel &)> Make;
        // The expected volume, from the built panel (for chord counts).
        std::function<double(const TFurnPanel &)> Volume;
    };
    const double r = 50;
    // Ten pockets and four grooves, apart from each other.
    const auto fourteen = [](TFurnPanel &p) {
        for (int k = 0; k < 10; ++k)
            AddPocket(p, 30 + 50 * k, 40, 5);
        for (int k = 0; k < 4; ++k)
            AddGroove(p, 40, 120 + 60 * k, 560, 120 + 60 * k);
    };
    const auto island = [](bool IslandFirst) {
        return [IslandFirst](TFurnPanel &p) {
            T2DElemList outer, hole, island, c;
            outer.AddRectangle(600, 400);
            Rect(hole, 100, 100, 500, 300);
            Rect(island, 200, 150, 400, 250);
            const T2DElemList *order[] = {&outer, &hole, &island};
            // First, and drawn clockwise.
            if (IslandFirst) {
                std::swap(order[0], order[2]);
                island.InvertDirection();
            }
            for (const T2DElemList *l : order)
                c.AddList(*l, true);
            p.SetContour(c);
            TFurnButt *b = p.Butts().Add();
            b->SetElemIndex(IslandFirst ? 0 : 8);
            b->SetThickness(2);
        };
    };
    const auto islandVolume = [](const TFurnPanel &p) {
        T2DPoint a, b;
        const T2DElement &banded = *p.Contour().Objects(p.Butts().Butts(0)->ElemIndex());
        banded.PointOn(0, a);
        banded.PointOn(1, b);
        return (600.0 * 400 - 400 * 200 + 200 * 100 + 2 * Distance2D(a, b)) * 16;
    };
    const TCase cases[] = {
        {"rectangle", [](TFurnPanel &) {}, [](const TFurnPanel &) { return 600.0 * 400 * 16; }},
        {"rounded corners",
         [&](TFurnPanel &p) {
             T2DElemList c;
             c.AddRoundRect(0, 0, 600, 400, r);
             p.SetContour(c);
         },
         [&](const TFurnPanel &p) {
             double area = 600 * 400 - (4 - M_PI) * r * r;
             for (int i = 0; i < 8; ++i)
                 if (int n = WallChords(p, i); p.Contour().Objects(i)->ElType() == etArc)
                     area -= ChordLoss(r, M_PI / 2, n);
             return area * 16;
         }},
        {"hole",
         [&](TFurnPanel &p) {
             T2DElemList c;
             c.AddRectangle(600, 400);
             c.AddCircle(300, 200, r);
             p.SetContour(c);
         },
         [&](const TFurnPanel &p) {
             const int n = WallChords(p, 4);
             return (600 * 400 - (M_PI * r * r - ChordLoss(r, 2 * M_PI, n))) * 16;
         }},
        {"bands, a profile and a band groove",
         [](TFurnPanel &p) {
             // Bottom edge banded 2 thick: the panel grows downwards.
             TFurnButt *b = p.Butts().Add();
             b->SetElemIndex(0);
             b->SetThickness(2);
             // Right edge: a shaped band 3 deep outside the edge, z 2..14.
             b = p.Butts().Add();
             b->SetElemIndex(1);
             auto prof = std::make_unique<T2DElemList>();
             Rect(*prof, -3, 2, 0.5, 14);
             b->SetProfile(std::move(prof));
             // Left edge: a band 1 thick with a groove 4 deep, z 6..10.
             b = p.Butts().Add();
             b->SetElemIndex(3);
             b->SetThickness(1);
             Rect(b->Cut()->Contour(), -1, 6, 4, 10);
         },
         [](const TFurnPanel &) {
             // Core 601 x 402; the profile along the right edge (402 long
             // after the bottom band) adds 3 x 12; the groove along the left
             // edge removes 4 x 4.
             return 601.0 * 402 * 16 + 3.0 * 12 * 402 - 4.0 * 4 * 402;
         }},
        {"a plain band's groove",
         [](TFurnPanel &p) {
             // A band of no thickness and no profile, with a groove 4 deep, z 6..10.
             TFurnButt *b = p.Butts().Add();
             b->SetElemIndex(3);
             Rect(b->Cut()->Contour(), -1, 6, 4, 10);
         },
         [](const TFurnPanel &) { return 600.0 * 400 * 16 - 4.0 * 4 * 400; }},
        {"a plank-end rebate on a resized panel",
         [](TFurnPanel &p) {
             // 10 wide and 5 deep along the right edge, built once before
             // the panel is narrowed (which builds it again).
             TFurnCut *c = p.Cuts().Add();
             c->SetCutType(fctPlankEnd);
             c->SetIndexOfPanelElem(1);
             Rect(c->Contour(), 0, 11, 10, 16);
             p.Build();
             p.SetContourWidth(500);
         },
         [](const TFurnPanel &) { return 500.0 * 400 * 16 - 10.0 * 5 * 400; }},
        // An island inside a hole, its first edge banded 2 thick: it grows
        // outwards whatever order and direction the contours come in.
        {"an island in a hole", island(false), islandVolume},
        {"an island in a hole, the island first", island(true), islandVolume},
        {"14 cuts", fourteen,
         [](const TFurnPanel &) { return 600.0 * 400 * 16 - 10 * 20 * 20 * 5 - 4 * 520 * 8 * 4; }},
        {"15 cuts, crossing grooves",
         [&](TFurnPanel &p) {
             fourteen(p);
             // Across the four grooves, cut in a later batch.
             AddGroove(p, 300, 100, 300, 340);
         },
         [](const TFurnPanel &) {
             return 600.0 * 400 * 16 - 10 * 20 * 20 * 5 - 4 * 520 * 8 * 4 - (240 * 8 - 4 * 8 * 8) * 4;
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = Panel();
        c.Make(*p);
        p->Build();
        const auto tris = meshcheck::WorldTriangles({p.get()});
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(tris));
        const double v = c.Volume(*p);
        EXPECT_NEAR(meshcheck::Volume(tris), v, 1e-6 * v);
    }
}

// Coverings stack on the core, each on the one before; with the bend built
// from the back, the front coverings lie on the low side.
TEST_F(FurnBuildTest, CoveringsStackAndTheOuterOneGivesTheFaceItsMaterial)
{
    for (const TFurnPanelFaceType dir : {fpfFront, fpfBack}) {
        SCOPED_TRACE(dir);
        auto p = Panel();
        p->SetInterlayerThickness(0.1);
        p->SetBentDirection(dir);
        TFurnPlastic *a = p->Plastics().Add();
        a->SetThickness(0.5);
        a->SetMaterial("First");
        TFurnPlastic *b = p->Plastics().Add();
        b->SetThickness(0.3);
        b->SetMaterial("Second");
        p->Build();
        if (dir == fpfFront) {
            EXPECT_DOUBLE_EQ(p->LowZ(), 0);
            EXPECT_NEAR(p->HighZ(), 17.0, 1e-12);
        } else {
            EXPECT_NEAR(p->LowZ(), -17.0, 1e-12);
            EXPECT_DOUBLE_EQ(p->HighZ(), 0);
        }
        // The coverings' outer face is the front face for fpfFront, the back
        // face when they went to the low side.
        TFurnPanelFace *outer = Face(*p, dir == fpfFront ? fpfFront : fpfBack);
        TFurnPanelFace *bare = Face(*p, dir == fpfFront ? fpfBack : fpfFront);
        ASSERT_TRUE(outer && bare);
        EXPECT_EQ(outer->Plastic, b);
        EXPECT_EQ(outer->SourceObject(), b);
        EXPECT_EQ(outer->Material(), DS.MtList()->Find("Second"));
        EXPECT_EQ(bare->Plastic, nullptr);
        const auto tris = meshcheck::WorldTriangles({p.get()});
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        EXPECT_NEAR(meshcheck::Volume(tris), 600.0 * 400 * 17, 1e-6);
    }
}

// Walls carry their contour element, band and covering; a banded edge shows
// the band's material on the covering's wall too.
TEST_F(FurnBuildTest, SideWallsKnowTheirElementBandAndCovering)
{
    auto p = Panel();
    TFurnButt *band = p->Butts().Add();
    band->SetElemIndex(2);
    band->SetThickness(1);
    band->SetMaterial("Edge");
    TFurnPlastic *cov = p->Plastics().Add();
    cov->SetThickness(1);
    cov->SetMaterial("Cover");
    p->Build();
    const auto sides = Lists<TFurnPanelSide>(*p);
    ASSERT_EQ(sides.size(), 8u);
    TMaterial *edge = DS.MtList()->Find("Edge"), *cover = DS.MtList()->Find("Cover");
    int core = 0;
    for (TFurnPanelSide *s : sides) {
        const bool onCover = s->SourceObject() == cov;
        if (!onCover) {
            EXPECT_EQ(s->OrderedIndex, core++);
        }
        EXPECT_EQ(s->Butt, s->ElemIndex == 2 ? band : nullptr);
        if (s->ElemIndex == 2)
            EXPECT_EQ(s->Material(), edge);
        else
            EXPECT_EQ(s->Material(), onCover ? cover : nullptr);
    }
    EXPECT_EQ(core, 4);
    EXPECT_FALSE(p->HasArcsOrCircles());
}

TEST_F(FurnBuildTest, CutSurfacesCarryTheirCut)
{
    auto p = Panel();
    AddPocket(*p, 100, 100, 5);
    AddGroove(*p, 40, 300, 500, 300);
    p->Build();
    int pocket = 0, groove = 0;
    for (int i = 0; i < p->TriListsCount(); ++i) {
        const TTriangleList *l = p->GetTriList(i);
        pocket += l->SourceObject() == p->Cuts()[0] ? l->Count() : 0;
        groove += l->SourceObject() == p->Cuts()[1] ? l->Count() : 0;
    }
    EXPECT_GT(pocket, 0);
    EXPECT_GT(groove, 0);
}

TEST_F(FurnBuildTest, DrawingModesPrepareContoursButBuildNoMesh)
{
    for (const TFurnContourMode mode : {fcmDrawing, fcmWorkpiece}) {
        auto p = Panel();
        p->SetForDrawing(mode);
        p->Plastics().Add()->SetThickness(1);
        p->Build();
        EXPECT_EQ(p->TriCount(), 0);
        ASSERT_NE(p->Contours(), nullptr);
        EXPECT_EQ(p->Contours()->Count(), 1);
        EXPECT_DOUBLE_EQ(p->LowZ(), 0);
        EXPECT_DOUBLE_EQ(p->HighZ(), 17);
    }
}

TEST_F(FurnBuildTest, DrawingPanelBuildsItsOutlineWithoutCuts)
{
    auto p = TObject3D::Create<TFurnPanelCrop>(&DS);
    p->MakeRectangleContour(600, 400);
    p->SetThickness(16);
    p->SetForDrawing(fcmPartContour);
    AddPocket(*p, 100, 100, 5);
    p->Build();
    const auto tris = meshcheck::WorldTriangles({p.get()});
    EXPECT_EQ(meshcheck::Watertight(tris), "");
    EXPECT_NEAR(meshcheck::Volume(tris), 600.0 * 400 * 16, 1e-6);
}

TEST_F(FurnBuildTest, AnEmptyContourLeavesTheMeshAsItWas)
{
    auto p = Panel();
    p->Build();
    const int n = p->TriCount();
    p->SetContour(T2DElemList());
    p->Build();
    EXPECT_EQ(p->TriCount(), n);
}

// The texture matrix maps a vertex by moving it by (TX, TY), turning it by
// the angle and scaling it by (KX, -KY).
TEST_F(FurnBuildTest, TextureMatricesFollowMaterialAndOrientation)
{
    auto p = Panel();
    TMaterial *m = DS.MtList()->AddMaterial("Oak");
    m->SetTexSX(200);
    m->SetTexSY(100);
    m->SetTexDX(10);
    m->SetTexDY(20);
    p->SetMaterial(m);
    p->MakeRectangleContour(T2DPoint{50, 30}, T2DPoint{650, 430});
    p->Build();
    const auto map = [](const TTriangleList *L, double X, double Y) {
        return L->TextureMatrix().TransformVector(TVector3d(X, Y, 0));
    };
    // Back face (normal -z): KX negated; x - 50 + 10 scaled by -1/200.
    TFurnPanelFace *back = Face(*p, fpfBack);
    TVector3d t = map(back, 100, 60);
    EXPECT_NEAR(t.x, -(100 - 50 + 10) / 200.0, 1e-9);
    EXPECT_NEAR(t.y, -(60 - 30 + 20) / 100.0, 1e-9);
    // Front face: TX negated instead.
    t = map(Face(*p, fpfFront), 100, 60);
    EXPECT_NEAR(t.x, (100 - (10 - 50)) / 200.0, 1e-9);
    // A side wall turns by a quarter and takes the offsets as they are.
    TFurnPanelSide *side = Lists<TFurnPanelSide>(*p).front();
    t = map(side, 100, 60);
    EXPECT_NEAR(t.x, -(60 + 20) / 200.0, 1e-6);
    EXPECT_NEAR(t.y, -(100 + 10) / 100.0, 1e-6);

    // A tile size of 0 scales by 1, not by infinity.
    m->SetTexSX(0);
    p->TextureCoordsChanged();
    t = map(back, 100, 60);
    EXPECT_NEAR(t.x, -(100 - 50 + 10), 1e-9);

    // Stretched: one image over the panel (600 x 400 from its corner).
    // Horizontal grain turns the face a quarter, so its sizes are exchanged:
    // (650, 30) - (50, 30) = (600, 0), turned to (0, 600), scaled by
    // (-1/400, -1/600).
    m->SetStretch(true);
    p->SetTextureOrientation(ftoHorizontal);
    p->TextureCoordsChanged();
    t = map(back, 650, 30);
    EXPECT_NEAR(t.x, 0, 1e-6);
    EXPECT_NEAR(t.y, -1, 1e-6);
    // A side wall's quarter turn and the material's 90 degrees make a half
    // turn, and a side wall exchanges the sizes then: (0, 400) turned to
    // (0, -400), scaled by -1/600.
    m->SetAngle(90);
    p->TextureCoordsChanged();
    t = map(side, 0, 400);
    EXPECT_NEAR(t.y, 400.0 / 600, 1e-6);
}

// With fewer than 15 cuts the booleans also cut the panel's edges: the top
// outline's left edge loses its piece where a groove runs out through it.
// From 15 cuts on the edges are left whole.
TEST_F(FurnBuildTest, FifteenCutsLeaveTheEdgesUncut)
{
    for (const int count : {14, 15}) {
        SCOPED_TRACE(count);
        auto p = Panel();
        AddGroove(*p, -10, 200, 610, 200);
        for (int k = 1; k < count; ++k)
            AddPocket(*p, 20 + 38 * k, 40, 5);
        p->Build();
        // A line of the edges along x = 0 at the top spanning y = 200.
        bool whole = false;
        const T3DEdgeList &edges = *p->Edges();
        for (int i = 0; i < edges.Count(); ++i) {
            const T3DEdge &e = edges.Edges(i);
            for (int k = 1; k < e.Count(); ++k) {
                const TVector3d a = e.VertList().Data()[k - 1], b = e.VertList().Data()[k];
                if (std::abs(a.x) < 1e-9 && std::abs(b.x) < 1e-9 && std::abs(a.z - 16) < 1e-9 &&
                    std::abs(b.z - 16) < 1e-9 && std::min(a.y, b.y) < 200 && std::max(a.y, b.y) > 200)
                    whole = true;
            }
        }
        EXPECT_EQ(whole, count == 15);
        const auto tris = meshcheck::WorldTriangles({p.get()});
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        const double v = 600.0 * 400 * 16 - 600 * 8 * 4 - (count - 1) * 20 * 20 * 5;
        EXPECT_NEAR(meshcheck::Volume(tris), v, 1e-6 * v);
    }
}
