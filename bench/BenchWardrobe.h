// A two-section hinged-door wardrobe as the furniture layer models it, for
// the benchmarks of whole drawing runs: 48 panels (three sides, top, bottom,
// two backs, eight shelves on pins, two drawer dividers, a partition, rails,
// ties, wall hangers, door stop strips, a cornice, a plinth block of five panels, four doors in door
// blocks and two drawers as box blocks of five panels each) with about 420
// fittings (hinges, cam ties, dowels, confirmat screws, shelf pins, screws,
// slides, handles, a hanging rail) whose holes are placed where the drilling
// finds the panels they join, edge bands and six grooves for the drawer
// bottoms: about 150,000 triangles, most of them the fittings' meshes.
//
// World millimetres: x across (0..1800), y up (0..2100), z from the back
// face of the carcass (0) to the front (the doors' front at 578). The model
// carries an article (name and code) and a position on every panel and
// fitting: identical panels share one, every fitting name has its own.
#pragma once

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QString>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace wardrobe {

inline constexpr double W = 1800, H = 2100, C = 560, T = 16, Plinth = 80;
// The sections' inner spans: 16..892 and 908..1784.
inline constexpr double SecX[2] = {16, 908};
inline constexpr double SecW = 876;

inline const QString MatCarcass = QStringLiteral("ЛДСП Белый 16");
inline const QString MatFront = QStringLiteral("ЛДСП Дуб Сонома 16");
inline const QString MatBack = QStringLiteral("ХДФ Белый 4");
inline const QString BandThick = QStringLiteral("Кромка ПВХ 2 Дуб Сонома");
inline const QString BandThin = QStringLiteral("Кромка ПВХ 0.4 Белая");

// What was made, for the benchmarks' checks and print-outs.
struct TWardrobeInfo
{
    int Panels = 0;
    int Fittings = 0;
    int FittingKinds = 0;   // library identities: distinct descriptions
    int Holes = 0;
    int Bands = 0;
    int Grooves = 0;
    int Triangles = 0;
    int DistinctPanels = 0;
    int DoorBlocks = 0, BoxBlocks = 0, PlainBlocks = 0;
};

namespace detail {

inline const TVector3d X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

class TBuilder
{
public:
    explicit TBuilder(TDesigner3D &ADS) : DS(ADS) {}

    TDesigner3D &DS;
    TWardrobeInfo Info;
    std::map<QString, int> PanelPos;
    std::map<QString, int> FittingPos;
    // Library identities by description (name, holes and mesh as stored).
    std::map<QByteArray, int> FittingIds;
    int NextPos = 1;

    // A panel AW x AH x AT whose local axes lie along AX, AY, AZ, its origin
    // at At; its thickness runs along local z from 0 to AT.
    TFurnPanel *Panel(T3DObjectList *Owner, const QString &Name, const QString &Material, double AW, double AH,
                      double AT, const TVector3d &AX, const TVector3d &AY, const TVector3d &AZ, const TVector3d &At)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
        p->SetName(Name);
        p->MakeRectangleContour(AW, AH);
        p->SetThickness(AT);
        p->SetMaterialName(Material);
        TMatrix4 m = IdentityMatrix;
        for (int i = 0; i < 3; ++i) {
            m.M[0][i] = AX[i];
            m.M[1][i] = AY[i];
            m.M[2][i] = AZ[i];
            m.M[3][i] = At[i];
        }
        p->SetLocalMatrix(m);
        ++Info.Panels;
        return p;
    }

    // Identical panels (name, size, material, bands and grooves) share a
    // position, numbered in the order of the model.
    void Number(TFurnPanel *P)
    {
        T2DPoint lo, hi;
        P->Contour().Gabarits(lo, hi);
        QString key = P->Name() + QStringLiteral("|%1|%2|%3|").arg(hi.x - lo.x).arg(hi.y - lo.y).arg(P->Thickness()) +
                      P->MaterialName();
        for (int i = 0; i < P->Butts().Count(); ++i) {
            const TFurnButt *bt = P->Butts().Butts(i);
            key += QStringLiteral("|b%1 %2").arg(bt->ElemIndex()).arg(bt->Material());
        }
        for (int i = 0; i < P->Cuts().Count(); ++i) {
            P->Cuts().Cuts(i)->Contour().Gabarits(lo, hi);
            key += QStringLiteral("|c%1").arg(lo.y);
        }
        auto it = PanelPos.find(key);
        if (it == PanelPos.end()) {
            it = PanelPos.emplace(key, NextPos++).first;
            ++Info.DistinctPanels;
        }
        P->SetArtPos(QString::number(it->second));
    }

    // A vertical panel across the depth (a side), its left face at X0.
    TFurnPanel *Side(T3DObjectList *Owner, const QString &Name, double X0, double Y0, double Z0, double Depth,
                     double Height, const QString &Material = MatCarcass, double Th = T)
    {
        return Panel(Owner, Name, Material, Depth, Height, Th, Z, Y, -X, TVector3d(X0 + Th, Y0, Z0));
    }
    // A horizontal panel, its upper face at YTop.
    TFurnPanel *Flat(T3DObjectList *Owner, const QString &Name, double X0, double YTop, double Z0, double Width,
                     double Depth, const QString &Material = MatCarcass, double Th = T)
    {
        return Panel(Owner, Name, Material, Width, Depth, Th, X, Z, -Y, TVector3d(X0, YTop, Z0));
    }
    // A panel facing the front, its back face at Z0.
    TFurnPanel *Front(T3DObjectList *Owner, const QString &Name, double X0, double Y0, double Z0, double Width,
                      double Height, const QString &Material = MatCarcass, double Th = T)
    {
        return Panel(Owner, Name, Material, Width, Height, Th, X, Y, Z, TVector3d(X0, Y0, Z0));
    }

    void Band(TFurnPanel *P, int Elem, bool Thick)
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(Thick ? 2 : 0.4);
        b->SetMaterial(Thick ? BandThick : BandThin);
        ++Info.Bands;
    }
    void BandAll(TFurnPanel *P, bool Thick)
    {
        for (int e = 0; e < 4; ++e)
            Band(P, e, Thick);
    }

    // A groove 4 wide and 8 deep along the panel's local x at height AtY,
    // from its face at local z = 0 (FromBack) or z = thickness.
    void Groove(TFurnPanel *P, double Length, double AtY, bool FromBack)
    {
        TFurnCut *c = P->Cuts().Add();
        c->SetName(QStringLiteral("Паз под дно"));
        c->Trajectory().AddLine(0, AtY, Length, AtY);
        const double t = P->Thickness();
        if (FromBack)
            c->Contour().AddRectangle(T2DPoint{-2, -4}, T2DPoint{2, 8});
        else
            c->Contour().AddRectangle(T2DPoint{-2, t - 8}, T2DPoint{2, t + 4});
        ++Info.Grooves;
    }
};

// A fitting's mesh and holes, given in world coordinates and kept relative
// to its origin: the fitting is placed by its matrix as a library fitting is.
class TFitting
{
public:
    TFitting(TBuilder &B, T3DObjectList *Owner, const QString &Name, const TVector3d &Origin)
        : FB(B), FOrigin(Origin)
    {
        FF = TObject3D::CreateOwned<TFastener>(Owner);
        FF->SetName(Name);
        FF->SetForEstimate(true);
        TMatrix4 m = IdentityMatrix;
        for (int i = 0; i < 3; ++i)
            m.M[3][i] = Origin[i];
        FF->SetLocalMatrix(m);
        auto it = B.FittingPos.find(Name);
        if (it == B.FittingPos.end())
            it = B.FittingPos.emplace(Name, 1000 + int(B.FittingPos.size())).first;
        FF->SetArtPos(QString::number(it->second));
        FL = FF->NewTriList(nullptr);
        ++B.Info.Fittings;
    }
    ~TFitting()
    {
        FF->SizeChanged();
        FB.Info.Triangles += FF->TriCount();
        // Fittings of one kind and shape share a library identity, as the
        // fittings placed from one library file do: the model document
        // stores their description once. The description is read from a
        // save of the fitting without identity, where it stays in the
        // fitting's own node.
        TXBSDoc doc("D");
        FF->SaveToXBS(&doc);
        if (const TXBSNode *desc = doc.FindNode("F0")) {
            TXBSDoc one("F");
            one.AssignChildren(desc);
            const auto it = FB.FittingIds.try_emplace(one.RawByteStr(), 1000000 + int(FB.FittingIds.size())).first;
            FF->SetFastID(it->second);
            FB.Info.FittingKinds = int(FB.FittingIds.size());
        }
    }
    TFitting(const TFitting &) = delete;
    TFitting &operator=(const TFitting &) = delete;

    TFitting &Hole(const TVector3d &P, const TVector3d &D, double Diameter, double Depth,
                   THoleDrillMode Mode = hdmBlind)
    {
        THole *h = FF->Holes().NewHole();
        h->Position = P - FOrigin;
        h->Direction = D;
        h->SetDiameter(Diameter);
        h->Depth = Depth;
        h->DrillMode = Mode;
        ++FB.Info.Holes;
        return *this;
    }

    // A closed cylinder from P along the unit world axis D, its side split
    // into Rings bands (threads, flutes).
    TFitting &Cylinder(const TVector3d &P, const TVector3d &D, double R, double Length, int Segs, int Rings = 1)
    {
        const TVector3d c = P - FOrigin;
        const TVector3d u = std::abs(D.x) > 0.5 ? Y : X;
        const TVector3d w = D / u;
        const auto ring = [&](int j, int k) {
            const double a = 2 * std::numbers::pi * k / Segs;
            return c + D * (Length * j / Rings) + u * (R * std::cos(a)) + w * (R * std::sin(a));
        };
        const TVector3d e = c + D * Length;
        for (int k = 0; k < Segs; ++k) {
            for (int j = 0; j < Rings; ++j)
                Quad(ring(j, k), ring(j, k + 1), ring(j + 1, k + 1), ring(j + 1, k), false, false, false, false);
            Tri(e, ring(Rings, k), ring(Rings, k + 1), false, true, false);
            Tri(c, ring(0, k + 1), ring(0, k), false, true, false);
        }
        return *this;
    }

    // A box A..B (world), its faces split into Cells x Cells quads.
    TFitting &Box(const TVector3d &A, const TVector3d &B, int Cells = 1)
    {
        const TVector3d a = A - FOrigin, b = B - FOrigin;
        const TVector3d dx(b.x - a.x, 0, 0), dy(0, b.y - a.y, 0), dz(0, 0, b.z - a.z);
        Face(TVector3d(a.x, a.y, b.z), dx, dy, Cells);
        Face(a, dy, dx, Cells);
        Face(TVector3d(b.x, a.y, a.z), dy, dz, Cells);
        Face(a, dz, dy, Cells);
        Face(TVector3d(a.x, b.y, a.z), dz, dx, Cells);
        Face(a, dx, dz, Cells);
        return *this;
    }

private:
    void Tri(const TVector3d &A, const TVector3d &B, const TVector3d &Cc, bool E12, bool E23, bool E31)
    {
        T3DTriangle &t = FL->Add();
        t.SetVertices(A, B, Cc);
        t.CalcAllNormals();
        t.Edge12 = E12;
        t.Edge23 = E23;
        t.Edge31 = E31;
    }
    void Quad(const TVector3d &P0, const TVector3d &P1, const TVector3d &P2, const TVector3d &P3, bool E01,
              bool E12, bool E23, bool E30)
    {
        Tri(P0, P1, P2, E01, E12, false);
        Tri(P0, P2, P3, false, E23, E30);
    }
    void Face(const TVector3d &O, const TVector3d &U, const TVector3d &V, int Cells)
    {
        const auto p = [&](int i, int j) { return O + U * (double(i) / Cells) + V * (double(j) / Cells); };
        for (int i = 0; i < Cells; ++i)
            for (int j = 0; j < Cells; ++j)
                Quad(p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1), j == 0, i + 1 == Cells, j + 1 == Cells,
                     i == 0);
    }

    TBuilder &FB;
    TVector3d FOrigin;
    TFastener *FF = nullptr;
    TTriangleList *FL = nullptr;
};

// The fittings, each at its joint. D: the direction into the panel that is
// joined (the one whose edge meets the other's face).

// A dowel 8 x 32 across a face-to-edge joint: 12 into the face, 20 into the edge.
inline void Dowel(TBuilder &B, T3DObjectList *O, const TVector3d &P, const TVector3d &D)
{
    TFitting(B, O, QStringLiteral("Шкант 8х32"), P)
        .Hole(P, -D, 8, 12)
        .Hole(P, D, 8, 20)
        .Cylinder(P - D * 12, D, 4, 32, 16, 6);
}

// A cam tie: the bolt in the face, the rod along the edge, the cam 34 in
// from the edge in the face Up points out of.
inline void CamTie(TBuilder &B, T3DObjectList *O, const TVector3d &P, const TVector3d &D, const TVector3d &Up)
{
    const TVector3d cam = P + D * 34 + Up * (T / 2);
    TFitting(B, O, QStringLiteral("Эксцентриковая стяжка 15"), P)
        .Hole(P, -D, 5, 11)
        .Hole(P, D, 8, 34)
        .Hole(cam, -Up, 15, 12.5)
        .Cylinder(P - D * 11, D, 3, 45, 16, 8)
        .Cylinder(cam - Up * 12.5, Up, 7.5, 12.5, 32, 4);
}

// A confirmat 7 x 50 through a panel of thickness Th from P along D.
inline void Confirmat(TBuilder &B, T3DObjectList *O, const TVector3d &P, const TVector3d &D, double Th = T)
{
    TFitting(B, O, QStringLiteral("Конфирмат 7х50"), P)
        .Hole(P, D, 7, Th, hdmThrough)
        .Hole(P + D * Th, D, 5, 50 - Th)
        .Cylinder(P - D * 1, D, 5, 1, 20)
        .Cylinder(P, D, 3.5, 50, 20, 8);
}

// A screw 4 x L, drilled as deep as the bodies it meets allow.
inline void Screw(TBuilder &B, T3DObjectList *O, const TVector3d &P, const TVector3d &D, double L = 30)
{
    TFitting(B, O, QStringLiteral("Саморез 4х%1").arg(L), P)
        .Hole(P, D, 4, L, hdmAutomatic)
        .Cylinder(P - D * 1, D, 4, 1, 16)
        .Cylinder(P, D, 2, L, 16, 6);
}

// A shelf pin 5 x 10 in a side's face; the shelf rests on its head.
inline void ShelfPin(TBuilder &B, T3DObjectList *O, const TVector3d &P, const TVector3d &D)
{
    TFitting(B, O, QStringLiteral("Полкодержатель"), P)
        .Hole(P, D, 5, 10)
        .Cylinder(P, D, 2.5, 10, 16, 4)
        .Cylinder(P - D * 8, D, 3.5, 8, 16, 2);
}

// An overlay hinge: the cup in the door's back face at Cup, the arm to the
// mounting plate on the side's face at Plate (D into the side); the plate's
// screws are fittings of their own.
inline void Hinge(TBuilder &B, T3DObjectList *O, const TVector3d &Cup, const TVector3d &Plate, const TVector3d &D)
{
    TFitting f(B, O, QStringLiteral("Петля накладная 110°"), Cup);
    f.Hole(Cup, Z, 35, 12.5).Cylinder(Cup, Z, 17.5, 12.5, 48, 4);
    // The arm from the cup to the plate, the plate on the face.
    const TVector3d a(std::min(Cup.x, Plate.x - D.x * 2), Cup.y - 8, Plate.z - 4);
    const TVector3d b(std::max(Cup.x, Plate.x - D.x * 2), Cup.y + 8, Cup.z);
    f.Box(a, b, 5);
    const TVector3d pa(std::min(Plate.x, Plate.x - D.x * 4), Plate.y - 25, Plate.z - 20);
    const TVector3d pb(std::max(Plate.x, Plate.x - D.x * 4), Plate.y + 25, Plate.z + 20);
    f.Box(pa, pb, 4);
}

inline void Handle(TBuilder &B, T3DObjectList *O, const TVector3d &P, double Th)
{
    // Two screws 128 apart through the front from behind, a bar in front.
    const TVector3d a = P - Y * 64, b = P + Y * 64;
    TFitting f(B, O, QStringLiteral("Ручка-скоба 128"), P);
    f.Hole(a, -Z, 4, Th, hdmThrough).Hole(b, -Z, 4, Th, hdmThrough);
    f.Cylinder(a, Z, 5, 30, 20, 6).Cylinder(b, Z, 5, 30, 20, 6);
    f.Cylinder(a - Y * 20 + Z * 30, Y, 6, 168, 24, 12);
}

// A roller slide of 450 on a drawer's side: the rail on the carcass face at
// XFace (D into it), the runner on the drawer's side; their screws apart.
inline void Slide(TBuilder &B, T3DObjectList *O, double XFace, const TVector3d &D, double Y0, double Z0)
{
    const TVector3d p(XFace, Y0, Z0);
    TFitting f(B, O, QStringLiteral("Направляющая роликовая 450"), p);
    const double x0 = std::min(XFace, XFace - D.x * 13), x1 = std::max(XFace, XFace - D.x * 13);
    f.Box(TVector3d(x0, Y0 - 17, Z0), TVector3d(x1, Y0 + 17, Z0 + 450), 10);
}

} // namespace detail

// Replaces DS's model with the wardrobe; Article takes its name and code.
inline TWardrobeInfo MakeWardrobe(TDesigner3D &DS, TFurnArticle *Article)
{
    using namespace detail;
    RegisterFurnitureClasses();
    DS.Model()->Clear();
    if (Article) {
        Article->SetName(QStringLiteral("Шкаф двухсекционный"));
        Article->SetCode(QStringLiteral("ШК-1800"));
    }
    TBuilder b(DS);
    T3DObjectList *m = DS.Model();
    const double top = H - T, bot = Plinth + T;

    // Carcass: sides full height, top and bottom between them, the middle
    // side between bottom and top.
    TFurnPanel *left = b.Side(m, QStringLiteral("Бок"), 0, 0, 0, C, H);
    TFurnPanel *right = b.Side(m, QStringLiteral("Бок"), W - T, 0, 0, C, H);
    TFurnPanel *middle = b.Side(m, QStringLiteral("Стойка средняя"), SecX[0] + SecW, bot, 0, C, top - bot);
    for (TFurnPanel *p : {left, right, middle})
        b.Band(p, 1, true);
    for (TFurnPanel *p : {left, right}) {
        b.Band(p, 0, false);
        b.Band(p, 2, false);
    }
    TFurnPanel *topP = b.Flat(m, QStringLiteral("Крыша"), T, H, 0, W - 2 * T, C);
    TFurnPanel *botP = b.Flat(m, QStringLiteral("Дно"), T, bot, 0, W - 2 * T, C);
    for (TFurnPanel *p : {topP, botP})
        b.Band(p, 2, true);

    // Each section: a divider over the drawer, four shelves on pins, a top
    // rail, two back ties, a back; a partition under the first shelf of the
    // second section; a door stop strip at each outer side.
    const double divTop = 416;
    const double shelfTops[4] = {800, 1150, 1500, 1850};
    for (int s = 0; s < 2; ++s) {
        const double x0 = SecX[s];
        TFurnPanel *div = b.Flat(m, QStringLiteral("Полка горизонтальная"), x0, divTop, 0, SecW, C);
        b.Band(div, 2, true);
        for (double st : shelfTops) {
            TFurnPanel *sh = b.Flat(m, QStringLiteral("Полка"), x0 + 1, st, 0, SecW - 2, C - 20);
            b.Band(sh, 2, true);
            b.Band(sh, 0, false);
        }
        b.Front(m, QStringLiteral("Царга"), x0, top - 100, 0, SecW, 100);
        b.Front(m, QStringLiteral("Планка задняя"), x0, 1000, 0, SecW, 80);
        b.Front(m, QStringLiteral("Планка задняя"), x0, 1650, 0, SecW, 80);
        b.Front(m, QStringLiteral("Задняя стенка"), s * W / 2, Plinth, -4, W / 2, H - Plinth, MatBack, 4);
    }
    TFurnPanel *part = b.Side(m, QStringLiteral("Перегородка"), SecX[1] + SecW / 2 - T / 2, divTop, 0, C - 20,
                              shelfTops[0] - T - divTop);
    b.Band(part, 1, true);
    // Wall hangers behind the backs.
    for (int s = 0; s < 2; ++s)
        b.Front(m, QStringLiteral("Планка навесная"), SecX[s], H - 200, -20, SecW, 60);
    for (double x0 : {T, W - T - 40}) {
        TFurnPanel *strip = b.Front(m, QStringLiteral("Планка притворная"), x0, divTop, C - T, 40, top - divTop);
        b.BandAll(strip, false);
    }
    TFurnPanel *cornice = b.Front(m, QStringLiteral("Карниз"), 0, H, C - T, W, 60, MatFront);
    b.BandAll(cornice, true);

    // The plinth, a block of its own: front, back and three ribs.
    auto *plinth = TObject3D::CreateOwned<TFurnBlock>(m);
    plinth->SetName(QStringLiteral("Цоколь"));
    plinth->SetLumetType(latNone);
    const double pz0 = 30, pz1 = C - 66;
    b.Front(plinth, QStringLiteral("Цоколь"), T, 0, pz1, W - 2 * T, Plinth, MatFront);
    b.Front(plinth, QStringLiteral("Цоколь задний"), T, 0, pz0, W - 2 * T, Plinth);
    for (double x : {T, SecX[0] + SecW, W - 2 * T})
        b.Side(plinth, QStringLiteral("Ребро цоколя"), x, 0, pz0 + T, pz1 - pz0 - T, Plinth);

    // Doors: blocks hinged on the outer sides and on both faces of the
    // middle side, three hinges each.
    const double doorW = (W - 4 * 2 - 3 * 2) / 4 + 1.5, doorY = Plinth + 2, doorH = H - 2 - doorY;
    struct Door
    {
        double X0;
        bool HingeLeft;
        double Face; // the face the hinge plates are screwed to
        double DIn;  // the direction into that face along x
        double HingeDy;
    };
    const Door doors[4] = {{2, true, T, -1, 0},
                           {2 + doorW + 2, false, SecX[0] + SecW, 1, 0},
                           {W / 2 + 1, true, SecX[1], -1, 50},
                           {W - 2 - doorW, false, W - T, 1, 0}};
    for (int d = 0; d < 4; ++d) {
        const Door &dr = doors[d];
        auto *blk = TObject3D::CreateOwned<TFurnBlock>(m);
        blk->SetName(QStringLiteral("Дверь %1").arg(d + 1));
        blk->SetLumetType(dr.HingeLeft ? latDoorLeft : latDoorRight);
        TFurnPanel *door = b.Front(blk, QStringLiteral("Дверь"), dr.X0, doorY, C, doorW, doorH, MatFront, 18);
        b.BandAll(door, true);
        ++b.Info.DoorBlocks;
        const double edge = dr.HingeLeft ? dr.X0 : dr.X0 + doorW;
        const double cupX = dr.HingeLeft ? edge + 22.5 : edge - 22.5;
        const TVector3d din(dr.DIn, 0, 0);
        for (double hy : {100.0, doorH / 2, doorH - 100}) {
            const double y = doorY + hy + dr.HingeDy;
            Hinge(b, blk, TVector3d(cupX, y, C), TVector3d(dr.Face, y, C - 37), din);
            // The cup's two screws into the door.
            for (double dy : {-22.5, 22.5})
                Screw(b, blk, TVector3d(cupX + (dr.HingeLeft ? 9.5 : -9.5), y + dy, C - 2), Z, 14);
            for (double dz : {-16.0, 16.0})
                Screw(b, blk, TVector3d(dr.Face, y + 16, C - 37 + dz), din, 16);
        }
        Handle(b, blk, TVector3d(dr.HingeLeft ? dr.X0 + doorW - 40 : dr.X0 + 40, 1100, C + 18), 18);
    }

    // Drawers: box blocks under the dividers, the bottom in grooves of the
    // sides and the front.
    for (int s = 0; s < 2; ++s) {
        const double x0 = SecX[s];
        auto *blk = TObject3D::CreateOwned<TFurnBlock>(m);
        blk->SetName(QStringLiteral("Ящик %1").arg(s + 1));
        blk->SetLumetType(latBox);
        ++b.Info.BoxBlocks;
        const double fz = C - 20, sz = fz - 450, sy = 116, sh = 200;
        TFurnPanel *front = b.Front(blk, QStringLiteral("Фасад ящика"), x0 + 2, 100, fz, SecW - 4, 296, MatFront, 18);
        b.BandAll(front, true);
        b.Groove(front, SecW - 4, 26 + 2, true);
        const double lx = x0 + 13, rx = x0 + SecW - 13 - T;
        TFurnPanel *ls = b.Side(blk, QStringLiteral("Бок ящика"), lx, sy, sz, 450, sh);
        TFurnPanel *rs = b.Side(blk, QStringLiteral("Бок ящика"), rx, sy, sz, 450, sh);
        // The left side's inner face is its local z = 0, the right one's z = 16.
        b.Groove(ls, 450, 12, true);
        b.Groove(rs, 450, 12, false);
        for (TFurnPanel *p : {ls, rs})
            b.Band(p, 2, false);
        TFurnPanel *back = b.Front(blk, QStringLiteral("Задняя стенка ящика"), lx + T, 130, sz, SecW - 26 - 2 * T, 186);
        b.Band(back, 2, false);
        b.Flat(blk, QStringLiteral("Дно ящика"), lx + 8, 130, sz, SecW - 26 - 16, fz + 8 - sz, MatBack, 4);
        // Sides to back, front to sides, bottom to back.
        for (double yy : {160.0, 280.0}) {
            Confirmat(b, blk, TVector3d(lx, yy, sz + 8), X);
            Confirmat(b, blk, TVector3d(rx + T, yy, sz + 8), -X);
            Screw(b, blk, TVector3d(lx + 8, yy, fz + 18), -Z, 30);
            Screw(b, blk, TVector3d(rx + 8, yy, fz + 18), -Z, 30);
        }
        for (int k = 0; k < 4; ++k)
            Screw(b, blk, TVector3d(lx + 80 + k * 220, 126, sz + 8), Y, 16);
        // Slides on both sides and their screws into the carcass and the box.
        const double faceL = s == 0 ? T : SecX[1], faceR = s == 0 ? SecX[0] + SecW : W - T;
        for (auto [face, dir] : {std::pair{faceL, -1.0}, std::pair{faceR, 1.0}}) {
            Slide(b, blk, face, TVector3d(dir, 0, 0), 216, sz);
            for (double z : {sz + 40, sz + 220, sz + 410}) {
                Screw(b, blk, TVector3d(face - dir * 13, 226, z), TVector3d(dir, 0, 0), 16);
                Screw(b, blk, TVector3d(face - dir * 13, 206, z), TVector3d(-dir, 0, 0), 16);
            }
        }
        Handle(b, blk, TVector3d(x0 + SecW / 2, 248, fz + 18), 18);
    }

    // The carcass joints: cam ties and dowels of top, bottom and dividers
    // to the sides; confirmats of the middle side, the partition, the rails
    // and ties, the strips and the plinth.
    struct Joint
    {
        double XFace, Dir, YMid;
        TVector3d Up;
    };
    std::vector<Joint> joints;
    for (auto [xf, dir] : {std::pair{T, 1.0}, std::pair{W - T, -1.0}}) {
        joints.push_back({xf, dir, H - T / 2, -Y});
        joints.push_back({xf, dir, bot - T / 2, Y});
    }
    joints.push_back({T, 1, divTop - T / 2, Y});
    joints.push_back({SecX[0] + SecW, -1, divTop - T / 2, Y});
    joints.push_back({SecX[1], 1, divTop - T / 2, Y});
    joints.push_back({W - T, -1, divTop - T / 2, Y});
    for (const Joint &j : joints) {
        const TVector3d d(j.Dir, 0, 0);
        for (double z : {50.0, C - 50})
            CamTie(b, m, TVector3d(j.XFace, j.YMid, z), d, j.Up);
        for (double z : {130.0, 250.0, C - 250, C - 130})
            Dowel(b, m, TVector3d(j.XFace, j.YMid, z), d);
    }
    const double midX = SecX[0] + SecW + T / 2;
    for (double z : {60.0, C - 60}) {
        Confirmat(b, m, TVector3d(midX, H, z), -Y);
        Confirmat(b, m, TVector3d(midX, Plinth, z), Y);
    }
    for (double z : {180.0, C - 180}) {
        Dowel(b, m, TVector3d(midX, top, z), -Y);
        Dowel(b, m, TVector3d(midX, bot, z), Y);
    }
    const double partX = SecX[1] + SecW / 2;
    for (double z : {60.0, C - 80})
        Confirmat(b, m, TVector3d(partX, divTop - T, z), Y);
    for (double z : {200.0, C - 200})
        Dowel(b, m, TVector3d(partX, divTop, z), Y);
    // Rails and ties: through the sides into their ends; the middle side
    // takes those of both sections at different heights.
    const auto endScrews = [&](double Y0, double Height, int Section) {
        const double x0 = SecX[Section], x1 = x0 + SecW;
        const double off = Section == 0 ? 0.3 : 0.6;
        for (double f : {off - 0.15, off + 0.15}) {
            const double y = Y0 + Height * f;
            Confirmat(b, m, TVector3d(x0 - T, y, 8), X);
            Confirmat(b, m, TVector3d(x1 + T, y, 8), -X);
        }
        for (double f : {Section == 0 ? 0.3 : 0.2, Section == 0 ? 0.8 : 0.6}) {
            Dowel(b, m, TVector3d(x0, Y0 + Height * f, 8), X);
            Dowel(b, m, TVector3d(x1, Y0 + Height * f, 8), -X);
        }
    };
    for (int s = 0; s < 2; ++s) {
        endScrews(top - 100, 100, s);
        endScrews(1000, 80, s);
        endScrews(1650, 80, s);
    }
    for (double x0 : {T, W - T - 40})
        for (double y : {600.0, 1100.0, 1600.0, 2000.0})
            Confirmat(b, m, TVector3d(x0 < W / 2 ? 0 : W, y, C - T / 2), x0 < W / 2 ? X : -X);
    // Shelf pins, four a shelf.
    for (int s = 0; s < 2; ++s)
        for (double st : shelfTops)
            for (double z : {40.0, C - 80})
                for (auto [xf, dir] : {std::pair{SecX[s], -1.0}, std::pair{SecX[s] + SecW, 1.0}})
                    ShelfPin(b, m, TVector3d(xf, st - T - 4, z), TVector3d(dir, 0, 0));
    // The hanging rail with its two holders in the first section.
    {
        const double y = 1780, z = C / 2;
        TFitting(b, m, QStringLiteral("Штанга 25"), TVector3d(SecX[0] + 2, y, z))
            .Cylinder(TVector3d(SecX[0] + 2, y, z), X, 12.5, SecW - 4, 32, 20);
        for (auto [xf, dir] : {std::pair{SecX[0], -1.0}, std::pair{SecX[0] + SecW, 1.0}})
            TFitting(b, m, QStringLiteral("Штангодержатель"), TVector3d(xf, y, z))
                .Hole(TVector3d(xf, y + 20, z), TVector3d(dir, 0, 0), 3.5, 12)
                .Hole(TVector3d(xf, y - 20, z), TVector3d(dir, 0, 0), 3.5, 12)
                .Cylinder(TVector3d(xf, y, z), TVector3d(-dir, 0, 0), 16, 6, 32, 3);
    }
    // Plinth: through its front and back into the ribs, through the sides
    // into its ends, through the bottom into its upper edges.
    const double ribX[3] = {T + T / 2, SecX[0] + SecW + T / 2, W - 2 * T + T / 2};
    for (double x : ribX)
        for (double y : {20.0, 60.0}) {
            Confirmat(b, plinth, TVector3d(x, y, pz1 + T), -Z);
            Confirmat(b, plinth, TVector3d(x, y, pz0), Z);
        }
    for (double pz : {pz0 + T / 2, pz1 + T / 2})
        for (double y : {25.0, 55.0}) {
            Confirmat(b, plinth, TVector3d(0, y, pz), X);
            Confirmat(b, plinth, TVector3d(W, y, pz), -X);
        }
    for (double pz : {pz0 + T / 2, pz1 + T / 2})
        for (double x : {200.0, 700.0, 1100.0, 1600.0})
            Confirmat(b, plinth, TVector3d(x, bot, pz), -Y);
    // The cornice: screws from under the top.
    for (int k = 0; k < 8; ++k)
        Screw(b, m, TVector3d(100 + k * 228, top, C - T / 2), Y, 30);
    // The backs: screws every 100 along the sides, the top, the bottom and
    // the dividers.
    for (int s = 0; s < 2; ++s) {
        const double bx0 = s * W / 2, bx1 = bx0 + W / 2;
        const double ex0 = s == 0 ? T / 2 : W / 2 + 4, ex1 = s == 0 ? W / 2 - 4 : W - T / 2;
        for (double y = Plinth + 100; y < H - 50; y += 100) {
            Screw(b, m, TVector3d(ex0, y, -4), Z, 20);
            Screw(b, m, TVector3d(ex1, y, -4), Z, 20);
        }
        for (double x = bx0 + 100; x < bx1 - 50; x += 100) {
            Screw(b, m, TVector3d(x, H - T / 2, -4), Z, 20);
            Screw(b, m, TVector3d(x, bot - T / 2, -4), Z, 20);
        }
        for (double x = bx0 + 150; x < bx1 - 100; x += 200)
            Screw(b, m, TVector3d(x, divTop - T / 2, -4), Z, 20);
    }
    // Every panel built with its bands and grooves.
    const std::function<void(T3DObjectList &)> build = [&](T3DObjectList &L) {
        for (int i = 0; i < L.Count(); ++i) {
            if (auto *p = dynamic_cast<TFurnPanel *>(L[i])) {
                b.Number(p);
                p->Build();
                b.Info.Triangles += p->TriCount();
            } else if (auto *l = dynamic_cast<T3DObjectList *>(L[i]))
                build(*l);
        }
    };
    build(*m);
    return b.Info;
}

// Writes DS's model with Article as a model file (a path in a drawings
// library goes through the library manager); throws when it fails.
inline void WriteWardrobeFile(TDesigner3D &DS, TFurnArticle &Article, const QString &FileName)
{
    TXBS3DFile doc(&DS);
    doc.WriteHeader();
    Article.SaveToXBS(doc.ArticleNode());
    DS.Model()->SaveToXBS(doc.ModelParNode());
    doc.SaveList(DS.Model(), doc.ModelNode());
    SaveModelFile(FileName, [&](TStream &S) { doc.SaveToStream(S); });
}

} // namespace wardrobe
