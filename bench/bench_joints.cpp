// Fittings on panels, one thread:
// - the model inspector's object-intersection check alone on 200 boards,
//   2 mm apart and touching, against CGAL doing the same yes/no work: the bodies' boxes paired by
//   box_self_intersection_d, each pair whose boxes meet kept, as ours, only
//   when the common part can be deeper than 0.1 on every axis (for these
//   boxes, the overlap of the two boxes), and then tested by
//   Polygon_mesh_processing::do_intersect; both find the same pairs, those
//   of the boxes the bodies fill;
// - the inspector with every check on the boards 2 mm apart and 500 fittings
//   (object intersections, drilling, bands, fitting collisions), no peer;
// - MountAll on a cabinet of 30 joints (a side and 30 shelves, two dowels
//   and two screws each, collisions checked), goal two 60 Hz frames;
// - a joint block stretched from 500 to 2000 mm and remounted, goal one frame.
// The ratio ours/peer is printed at the end (>= goal means fast enough).

#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ModelInspector.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "CGALMeshes.h"
#include "../tests/kernel3d/MeshChecks.h"

#ifdef TV_HAVE_CGAL
#include <CGAL/Box_intersection_d/Box_with_info_d.h>
#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/box_intersection_d.h>
#endif

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

using TPairs = std::set<std::pair<int, int>>;

constexpr int kBodies = 200;
constexpr int kFittings = 500;

// --- the inspected model -------------------------------------------------------------

struct TInspected
{
    TDesigner3D DS;
    std::vector<TSolidBody *> Bodies;
    std::vector<std::pair<TVector3d, TVector3d>> Boxes;
    TPairs Expected;   // boxes overlapping by more than 0.1 on every axis

    TInspected(bool Fittings, int Gap)
    {
        RegisterFurnitureClasses();
        // A 20 x 10 grid of 100 x 100 x 16 boards Gap mm apart (0: touching
        // their neighbours, as the panels of a cabinet do); every seventh is
        // pushed 5 mm into its left neighbour.
        const double pitch = 100 + Gap;
        for (int i = 0; i < kBodies; ++i) {
            const double x = (i % 20) * pitch - (i % 7 == 3 && i % 20 ? 5 : 0), y = (i / 20) * pitch;
            Boxes.push_back({{x, y, 0}, {x + 100, y + 100, 16}});
            auto *b = TObject3D::CreateOwned<TSolidBody>(DS.Model());
            meshcheck::AddGridBox(b, Boxes.back().first, Boxes.back().second, 1);
            b->Build();
            Bodies.push_back(b);
        }
        for (int i = 0; i < kBodies; ++i)
            for (int j = i + 1; j < kBodies; ++j) {
                bool deep = true;
                for (int k = 0; k < 3; ++k)
                    deep = deep && std::min(Boxes[i].second[k], Boxes[j].second[k]) -
                                           std::max(Boxes[i].first[k], Boxes[j].first[k]) > 0.1;
                if (deep)
                    Expected.insert({i, j});
            }
        // Two or three screws on every board, 30 mm apart; every fiftieth
        // shares the place of the one before.
        TVector3d last;
        for (int k = 0; k < (Fittings ? kFittings : 0); ++k) {
            auto *f = TObject3D::CreateOwned<TFastener>(DS.Model());
            THole *h = f->Holes().NewHole();
            h->Direction = TVector3d(0, 0, -1);
            h->Radius = 2.5;
            h->Depth = 10;
            f->MakeFromHoles();
            const auto &box = Boxes[size_t(k % kBodies)];
            TVector3d p = box.first + TVector3d(20 + 30.0 * (k / kBodies), 50, 16);
            if (k % 50 == 49)
                p = last;
            f->SetPosition(p);
            f->Build();
            last = p;
        }
    }
    int Index(const TObject3D *O) const
    {
        return int(std::find(Bodies.begin(), Bodies.end(), O) - Bodies.begin());
    }
};

// The bodies 2 mm apart with their fittings, for every check.
TInspected &Inspected()
{
    static TInspected m(true, 2);
    return m;
}

// The bodies alone, Gap mm apart, for the intersection check and its peer.
TInspected &Bodies(int Gap)
{
    static TInspected apart(false, 2), touching(false, 0);
    return Gap ? apart : touching;
}

TPairs OursPairs(TModelInspector &I, TInspected &m)
{
    I.Run(m.DS.Model());
    TPairs r;
    for (int e = 0; e < I.ErrorList().Count(); ++e) {
        const TInspectorError &err = *I.ErrorList()[e];
        if (err.ErrorType() == ieObjIntersection)
            r.insert(std::minmax(m.Index(err.ErrObjects(0)), m.Index(err.ErrObjects(1))));
    }
    return r;
}

void EveryCheck(TModelInspector &I)
{
    I.Options().SetCheckTypes(TInspectorErrorTypeSet((1u << InspectorErrorTypeCount) - 1));
}

void IntersectionsOnly(TModelInspector &I)
{
    I.Options().SetCheckTypes(TInspectorErrorTypeSet(1u << ieObjIntersection));
}

void BM_Inspector_AllChecks(benchmark::State &state)
{
    TModelInspector inspector;
    EveryCheck(inspector);
    TPairs r;
    WarmUp([&] { r = OursPairs(inspector, Inspected()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(r = OursPairs(inspector, Inspected()));
    int collisions = 0;
    for (int e = 0; e < inspector.ErrorList().Count(); ++e)
        collisions += inspector.ErrorList()[e]->ErrorType() == ieFastIntersect;
    BenchExpect(state, r == Inspected().Expected && collisions == kFittings / 50, "a finding differs");
}
BENCHMARK(BM_Inspector_AllChecks)->Unit(benchmark::kMillisecond);

void BM_Intersections_Ours(benchmark::State &state)
{
    TInspected &m = Bodies(int(state.range(0)));
    TModelInspector inspector;
    IntersectionsOnly(inspector);
    TPairs r;
    WarmUp([&] { r = OursPairs(inspector, m); });
    for (auto _ : state)
        benchmark::DoNotOptimize(r = OursPairs(inspector, m));
    BenchExpect(state, r == m.Expected && inspector.ErrorList().Count() == int(r.size()), "a finding differs");
}
BENCHMARK(BM_Intersections_Ours)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CGAL
namespace PMP = CGAL::Polygon_mesh_processing;
using cgalpeer::Mesh;
using TBox = CGAL::Box_intersection_d::Box_with_info_d<double, 3, int>;

struct TCGALInspected
{
    std::vector<Mesh> Meshes;
    explicit TCGALInspected(const TInspected &M)
    {
        for (const TSolidBody *b : M.Bodies)
            Meshes.push_back(cgalpeer::ToMesh(*b));
    }
    TPairs Pairs() const
    {
        std::vector<CGAL::Bbox_3> bbox;
        std::vector<TBox> boxes;
        bbox.reserve(Meshes.size());
        boxes.reserve(Meshes.size());
        for (size_t i = 0; i < Meshes.size(); ++i) {
            bbox.push_back(PMP::bbox(Meshes[i]));
            boxes.emplace_back(bbox.back(), int(i));
        }
        std::vector<std::pair<int, int>> candidates;
        CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const TBox &a, const TBox &b) {
            candidates.push_back(std::minmax(a.info(), b.info()));
        });
        TPairs r;
        for (const auto &[i, j] : candidates) {
            // Deeper than 0.1 on every axis, as ours asks of the common part;
            // ours also leaves the other pairs out before its own test.
            const CGAL::Bbox_3 &a = bbox[size_t(i)], &b = bbox[size_t(j)];
            bool deep = true;
            for (int k = 0; k < 3; ++k)
                deep = deep && std::min(a.max(k), b.max(k)) - std::max(a.min(k), b.min(k)) > 0.1;
            if (deep && PMP::do_intersect(Meshes[size_t(i)], Meshes[size_t(j)]))
                r.insert({i, j});
        }
        return r;
    }
};

void BM_Intersections_CGAL(benchmark::State &state)
{
    const TInspected &m = Bodies(int(state.range(0)));
    const TCGALInspected c(m);
    TPairs r;
    WarmUp([&] { r = c.Pairs(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(r = c.Pairs());
    BenchExpect(state, r == m.Expected, "a pair differs");
}
BENCHMARK(BM_Intersections_CGAL)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

// --- mounting --------------------------------------------------------------------------------

std::unique_ptr<TInstallationScheme> DowelScheme(TDesigner3D *DS)
{
    auto s = std::make_unique<TInstallationScheme>(DS);
    s->SetName(QStringLiteral("Шканты"));
    s->SchType = stSymmetric;
    s->StartIndent.Value = 50;
    s->Relations().Clear();
    s->Relations().AddNewRelation(600, 2);
    s->Relations().AddNewRelation(1000, 3);
    s->Relations().AddNewRelation(3000, 6);
    s->AdditStep = 32;
    TPinFastener dowel;
    dowel.SetName(QStringLiteral("Шкант"));
    dowel.d = 8;
    dowel.h = 30;
    s->Furn().SetParams(&dowel);
    TScrewFastener screw;
    screw.SetName(QStringLiteral("Конфирмат"));
    screw.d1 = 5;
    screw.h = 50;
    s->SecondFurn().SetParams(&screw);
    s->CheckIntersection = true;
    return s;
}

TFurnPanel *Board(T3DObjectList *Owner, double W, double H, const TVector3d &Z, const TVector3d &Y,
                  const TVector3d &Pos)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(16);
    p->Orient(Z, Y);
    p->SetPosition(Pos);
    p->Build();
    return p;
}

// A side and 30 shelves joined to it by the dowel scheme, not yet mounted.
struct TCabinet30
{
    TDesigner3D DS;
    TFurnBlock *Cabinet = nullptr;
    std::unique_ptr<TInstallationScheme> Scheme;
    TFurnitureJointsList Joints;
    TCabinet30()
    {
        RegisterFurnitureClasses();
        Cabinet = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
        TFurnPanel *side = Board(Cabinet, 600, 2000, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
        Scheme = DowelScheme(&DS);
        for (int i = 0; i < 30; ++i) {
            TFurnPanel *shelf = Board(Cabinet, 500, 600, {0, 1, 0}, {0, 0, -1}, {16, 30 + 64.0 * i, 0});
            Joints.Add(std::make_unique<TFurnitureJoint>(shelf, side))->SetScheme(Scheme.get());
        }
    }
    void MountAll() { Joints.MountAll(Cabinet); }
    // Two dowels and a screw beside each on every 600 mm joint, none
    // colliding, and the joint line.
    bool Mounted() const
    {
        bool ok = Joints.Count() == 30;
        for (int i = 0; i < Joints.Count() && ok; ++i)
            ok = Joints[i]->FurnBlock() && Joints[i]->FurnBlock()->Count() == 5;
        return ok;
    }
};

void BM_MountAll30Joints(benchmark::State &state)
{
    TCabinet30 c;
    WarmUp([&] { c.MountAll(); });
    for (auto _ : state)
        c.MountAll();
    BenchExpect(state, c.Mounted(), "a joint is not mounted as expected");
}
BENCHMARK(BM_MountAll30Joints)->Unit(benchmark::kMillisecond);

void BM_BlockRemount500To2000(benchmark::State &state)
{
    RegisterFurnitureClasses();
    TDesigner3D ds;
    auto *block = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    const auto scheme = DowelScheme(&ds);
    block->SetJointData(TBaseFurnJointData(TVector3d(0, 0, 0), TVector3d(0, 0, 500), *scheme).DataString());
    TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 500), true);
    for (auto _ : state) {
        TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 2000), true);
        state.PauseTiming();
        TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 500), true);
        state.ResumeTiming();
    }
    TFurnPlaneJoint::RemountFurnBlock(block, TVector3d(0, 0, 2000), true);
    // Six dowels with their screws (the ones that would meet in the middle
    // are one), and the joint line.
    BenchExpect(state, block->JointLength() == 2000 && block->Count() > 6, "the block is not remounted");
}
BENCHMARK(BM_BlockRemount500To2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The first calls in this fresh process, inputs built first: the
    // inspector's intersection check, then every check, then the mounting.
    {
        TModelInspector inspector;
        IntersectionsOnly(inspector);
        TInspected &m = Bodies(0);
        const bool ok = ColdCall("intersection check, 200 touching bodies", "BM_Intersections_Ours/0",
                                 [&] { return OursPairs(inspector, m); }) == m.Expected;
        EveryCheck(inspector);
        TInspected &all = Inspected();
        ColdCall("inspector, every check, 200 bodies and 500 fittings", "BM_Inspector_AllChecks",
                 [&] { OursPairs(inspector, all); });
        TCabinet30 c;
        ColdCall("MountAll, 30 joints", "BM_MountAll30Joints", [&] { c.MountAll(); });
        if (!ok || !c.Mounted()) {
            std::fprintf(stderr, "the first run found something else\n");
            return 1;
        }
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintRatio(r, "intersection check, 200 bodies 2 mm apart", "BM_Intersections_Ours/2",
                   "BM_Intersections_CGAL/2", 0);
        PrintRatio(r, "intersection check, 200 touching bodies", "BM_Intersections_Ours/0",
                   "BM_Intersections_CGAL/0", 0);
        if (const auto *t = r.Times("BM_Inspector_AllChecks"); t && !t->empty()) {
            double lo = t->front().second, hi = lo;
            for (const auto &[i, x] : *t) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            std::printf("%-48s %.3g ms [%.3g-%.3g]\n", "inspector, every check, 200 bodies, 500 fittings",
                        r.Time("BM_Inspector_AllChecks"), lo, hi);
        }
        PrintTimeGoal(r, "MountAll, 30 joints", "BM_MountAll30Joints", 33.3, "ms");
        PrintTimeGoal(r, "joint block 500 -> 2000 mm", "BM_BlockRemount500To2000", 16.7, "ms");
    });
}
