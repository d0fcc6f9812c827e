// Panel doors built into a niche, one thread: a 900 x 2000 opening, 600 deep,
// between four 16 mm sides, filled with 1 and with 4 banded panel doors
// (18 mm, four bands, two extra parts each) by the panel door builder, from
// the niche's clear opening to the built door blocks; doors built per second
// are printed.
// The peer is the same doors made by hand from the furniture layer (a block
// per door, a rectangle panel with the same material, grain and bands, two
// empty fittings, the build), so the ratio is what the builder costs on top;
// the built panels are checked equal (boxes and triangle counts) first.
// Each iteration also frees what it built, on both sides.

#include "doors/DoorsDoorPanels.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double NicheW = 900, NicheH = 2000, NicheD = 600, SideT = 16;

struct TNicheCase
{
    TDesigner3D DS;
    TDoorParamsPanels Params;
    TFurnDrNiche Niche;
    TFurnDoorPanels SideMaker;

    TNicheCase()
    {
        RegisterFurnitureClasses();
        Params.SetDefaults();
        Params.SetName(QStringLiteral("Дверь"));
        Params.Material()->SetMaterialName(QStringLiteral("МДФ"));
        Params.Material()->SetThickness(18);
        Params.SetTextureOrientationVerical(true);
        for (TFurnButt *b : {Params.ButtLeft(), Params.ButtRight(), Params.ButtTop(), Params.ButtBottom()}) {
            b->SetMaterial(QStringLiteral("Кромка 2"));
            b->SetThickness(2);
        }
        Params.SetParts({QStringLiteral("Ручка"), QStringLiteral("Петля 110")});

        // The cabinet's sides, built once, around the opening at the origin.
        SideMaker.SetOwner(DS.Model());
        TFurnPanel *l = SideMaker.CreateSidePanel(NicheD, NicheH);
        l->SetPosition(TVector3d(-SideT, 0, 0));
        TFurnPanel *r = SideMaker.CreateSidePanel(NicheD, NicheH);
        r->SetPosition(TVector3d(NicheW, 0, 0));
        TFurnPanel *b = SideMaker.CreateHorizontalPanel(NicheW, NicheD);
        b->SetPosition(TVector3d(0, -SideT, 0));
        TFurnPanel *t = SideMaker.CreateHorizontalPanel(NicheW, NicheD);
        t->SetPosition(TVector3d(0, NicheH, 0));
        for (TFurnPanel *p : {l, r, b, t})
            p->Build();
        Niche.Left = l;
        Niche.Right = r;
        Niche.Bottom = b;
        Niche.Top = t;
    }

    // The builder's way: boxes from the niche, then the doors. The caller
    // frees the builder's block.
    T3DObjectList *BuildDoors(int Doors)
    {
        TFurnDoorPanels builder;
        builder.ParamsBase = &Params;
        builder.SetOwner(DS.Model());
        builder.GabaritsDoors().CalcDoorsGabarits(Niche.GabsInside(), Doors, Params.GetPreviewDepth());
        if (!builder.Make())
            std::abort();
        return builder.Owner();
    }

    // The same doors by hand.
    T3DObjectList *BuildByHand(int Doors)
    {
        const TRange3d g = Niche.GabsInside();
        const double w = (g.Max.x - g.Min.x) / Doors, h = g.Max.y - g.Min.y, t = Params.Material()->Thickness();
        auto *own = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
        for (int i = 0; i < Doors; ++i) {
            auto *block = TObject3D::CreateOwned<TFurnBlock>(own);
            auto *p = TObject3D::CreateOwned<TFurnPanel>(block);
            p->SetMaterialName(Params.Material()->MaterialName());
            p->SetThickness(t);
            p->SetTextureOrientation(ftoVertical);
            p->MakeRectangleContour(w, h);
            p->SetPosition(TVector3d(g.Min.x + i * w, g.Min.y, g.Max.z - t));
            const TFurnButt *bands[] = {Params.ButtBottom(), Params.ButtRight(), Params.ButtTop(), Params.ButtLeft()};
            for (int e = 0; e < 4; ++e) {
                TFurnButt *b = p->Butts().Add();
                b->Assign(*bands[e]);
                b->SetElemIndex(e);
            }
            for (const QString &part : Params.Parts()) {
                auto *f = TObject3D::CreateOwned<TFastener>(block);
                f->SetName(part);
                f->SetMaterialName(part);
                f->SetPosition(TVector3d(g.Min.x + (i + 0.5) * w, g.Min.y + h / 2, g.Max.z - t / 2));
                f->MakeFromHoles();
            }
            p->Build();
        }
        return own;
    }
};

TNicheCase &Case()
{
    static TNicheCase c;
    return c;
}

// Every panel under L, in tree order.
void CollectPanels(const T3DObjectList *L, std::vector<const TFurnPanel *> &Out)
{
    for (int i = 0; i < L->Count(); ++i) {
        if (auto *p = dynamic_cast<const TFurnPanel *>((*L)[i]))
            Out.push_back(p);
        else if (auto *l = dynamic_cast<const T3DObjectList *>((*L)[i]))
            CollectPanels(l, Out);
    }
}

// Both ways give the same panels: same world boxes and triangle counts.
void CheckEqual(int Doors)
{
    TNicheCase &c = Case();
    T3DObjectList *a = c.BuildDoors(Doors), *b = c.BuildByHand(Doors);
    std::vector<const TFurnPanel *> pa, pb;
    CollectPanels(a, pa);
    CollectPanels(b, pb);
    bool same = pa.size() == pb.size() && int(pa.size()) == Doors;
    for (size_t k = 0; same && k < pa.size(); ++k) {
        TVector3d a0, a1, b0, b1;
        pa[k]->GetGlobalGabarits(a0, a1);
        pb[k]->GetGlobalGabarits(b0, b1);
        for (int d = 0; d < 3; ++d)
            same = same && std::abs(a0[d] - b0[d]) < 1e-9 && std::abs(a1[d] - b1[d]) < 1e-9;
        same = same && pa[k]->TriCount() == pb[k]->TriCount() && pa[k]->TriCount() > 0;
    }
    a->Free();
    b->Free();
    if (!same) {
        std::fprintf(stderr, "%d doors: the builder's panels differ from the hand-made ones\n", Doors);
        std::abort();
    }
}

void BM_PanelDoors(benchmark::State &state)
{
    const int n = int(state.range(0));
    CheckEqual(n);
    TNicheCase &c = Case();
    for (auto _ : state)
        c.BuildDoors(n)->Free();
    state.counters["doors/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PanelDoors)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PanelDoors_ByHand(benchmark::State &state)
{
    const int n = int(state.range(0));
    CheckEqual(n);
    TNicheCase &c = Case();
    for (auto _ : state)
        c.BuildByHand(n)->Free();
}
BENCHMARK(BM_PanelDoors_ByHand)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void PrintDoors(const RatioReporter &R, const char *What, const char *Name, int Doors)
{
    const double us = R.Time(Name);
    if (us > 0)
        std::printf("%-40s %.1f us per niche, %.0f doors/s\n", What, us, Doors * 1e6 / us);
}

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintDoors(r, "1 panel door into a niche", "BM_PanelDoors/1", 1);
        PrintDoors(r, "4 panel doors into a niche", "BM_PanelDoors/4", 4);
        // The builder against the same doors made by hand: near 1 means the
        // builder costs next to nothing on top of the panels it builds.
        PrintRatio(r, "1 door, builder / by hand", "BM_PanelDoors/1", "BM_PanelDoors_ByHand/1", 0.9);
        PrintRatio(r, "4 doors, builder / by hand", "BM_PanelDoors/4", "BM_PanelDoors_ByHand/4", 0.9);
    });
}
