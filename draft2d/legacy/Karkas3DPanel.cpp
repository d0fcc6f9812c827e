// The wireframe panel, the model's panel builder and the one-panel routines
// of a legacy panel.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace legacy::karkas {

namespace {

// Turns a drawn panel block into a placed solid for the wireframe and answers geometric questions
// about one panel. AddPanelM gathers the block's contour, nests and triangulates it, then extrudes
// prisms in the panel's local axes. ZapolniSpLine3D later fills their lines under the current
// matrix and chooses which arc lines show, and Draw sends the result to the target buffer. The
// stages share the scene-wide KarkasState, so temporary changes to it are scoped. The one-panel
// routines place a panel without prisms. Throughout, block coordinates are reordered: xp, yp, zp
// of a placement become Z, Y, X here.
constexpr double Pi = std::numbers::pi;

bool Eq(double A, double B)
{
    return std::fabs(A - B) < DraftState().DraftTolerance;
}

int TipPanOf(int Tip)
{
    switch (Tip) {
    case 1:
    case 6:
    case 9:
        return 1;
    case 2:
    case 5:
    case 8:
        return 2;
    case 3:
    case 4:
    case 7:
        return 3;
    default:
        return 0;
    }
}

// The elements of line type 1 or 8 of a contour buffer, composites searched
// through.
void CollectPanelContour(const TOblBufer &Obl, TKontur &K, double Thickness)
{
    TSpParDug *arcs = KarkasState().KarkasSpParDug;
    // The height is written only if the call just made lengthened the arc list; otherwise it would
    // overwrite the height of an earlier arc.
    auto setH = [&](int Before) {
        if (arcs && arcs->Count() > Before)
            arcs->Items.back().H = Thickness;
    };
    for (int i = 0; i < Obl.Count(); ++i) {
        const TElement &e = *Obl.Items(i);
        const int kind = e.nom;
        const bool listed = kind == ekLin || kind == ::ekOkr || kind == ekDug || kind == ekSplain || kind == ekBlock ||
                            kind == 115;
        // A composite is tested by its own line type before it is opened, so one of type 2 is
        // skipped together with its contents, whatever types they have.
        if (e.tipl != 1 && e.tipl != 8 && listed)
            continue;
        const int before = arcs ? arcs->Count() : 0;
        switch (kind) {
        case ekLin:
            K.Add(static_cast<const TLin &>(e).Tli, e.tipl, -1, ekOtr, gdNaDuge);
            break;
        case ::ekOkr:
            AddOkrToKontur(static_cast<const TOkr &>(e).TOk, K);
            setH(before);
            break;
        case ekDug:
            AddDugaToKontur(static_cast<const TDug &>(e).Tdu, K);
            setH(before);
            break;
        case ekSplain:
        case ekBlock:
        case 115:
            if (const TOblBufer *n = e.NestedBufer())
                CollectPanelContour(*n, K, Thickness);
            break;
        default:
            break;
        }
    }
}

ZPoint3D Add3(const ZPoint3D &A, const ZPoint3D &B, double K = 1)
{
    return {A.x + K * B.x, A.y + K * B.y, A.z + K * B.z};
}

} // namespace

// ---------------------------------------------------------------------------
// TPanel3D

TPanel3D::TPanel3D(const TBlockM &PanelM)
    : NomPan(PanelM.NomerPanel), TipPan(TipPanOf(PanelM.Tip)), X(PanelM.p.zp), Y(PanelM.p.yp), Z(PanelM.p.xp),
      FiX(-PanelM.fiz), FiY(PanelM.fiy), FiZ(PanelM.fix), Color(PanelM.ColorEl), AdrBlockM(&PanelM),
      OblDug(std::make_unique<TOblBufer>(TempLayerNumber)), PanelP(PanelM.p), POtvKr(PanelM.POtvKr)
{
}

TPanel3D::~TPanel3D() = default;

double TPanel3D::Thickness() const
{
    return AdrBlockM ? AdrBlockM->Z : 0;
}

// The local thickness axis is rotated but not shifted, so the result is a direction. The type is
// read from the block again rather than from TipPan.
ZPoint3D TPanel3D::GetNormal() const
{
    ZPoint3D n{0, 0, 1};
    switch (TipPanOf(AdrBlockM ? AdrBlockM->Tip : 0)) {
    case 1:
        n = {1, 0, 0};
        break;
    case 2:
        n = {0, 1, 0};
        break;
    default:
        // Types 3, 4, 7 and, as the face plane defaults, every unknown type.
        break;
    }
    TSumMatrix m;
    m.Rotate(FiX, FiY, FiZ);
    return m.GetKoord(n);
}

ZMatrix44 TPanel3D::GetMatrixPaneli() const
{
    TSumMatrix m;
    m.Sdvig(X, Y, Z);
    m.Rotate(FiX, FiY, FiZ);
    return m.M44;
}

ZPoint3D TPanel3D::GetPnt3DForPlastik(double Dl) const
{
    return Add3({X, Y, Z}, GetNormal(), Dl);
}

// Maps a point of the panel's drawing plane to local 3D, with u measured along the thickness axis.
// For type 2 the drawing's y runs against local z: the point (10, 20) with u = 5 gives (10, 5,
// -20). An unknown type leaves Res as it was, so callers must initialise it.
void TPanel3D::GetPointVexa(const Pnt &p, double u, ZPoint3D &Res) const
{
    switch (TipPan) {
    case 1:
        Res = {u, p.yp, p.xp};
        break;
    case 2:
        Res = {p.xp, u, -p.yp};
        break;
    case 3:
        Res = {p.xp, p.yp, u};
        break;
    default:
        break;
    }
}

// Builds the plane from three local points at depth Dl, joined into two edges of a temporary
// polygon, and evaluates it under the panel's placement. An unknown type keeps the defaults 0, 0,
// 1, 0, which is the plane z = 0.
void TPanel3D::GetABCDPoverhnostiPaneli(double Dl, double &A, double &B, double &C, double &D) const
{
    A = B = D = 0;
    C = 1;
    ZPoint3D q[3];
    // The order of the points matters: the first edge crossed with the second points along the
    // positive thickness axis in all three cases, matching GetNormal.
    switch (TipPan) {
    case 1:
        q[0] = {Dl, 0, 0}, q[1] = {Dl, 1, 0}, q[2] = {Dl, 0, 1};
        break;
    case 2:
        q[0] = {0, Dl, 0}, q[1] = {0, Dl, 1}, q[2] = {1, Dl, 0};
        break;
    case 3:
        q[0] = {0, 0, Dl}, q[1] = {1, 0, Dl}, q[2] = {0, 1, Dl};
        break;
    default:
        return;
    }
    TPoligon f;
    f.Add({1, tpVerh, q[0], q[1]});
    f.Add({1, tpVerh, q[1], q[2]});
    TSumMatrix &m = KarkasState().KarkasMatrix;
    {
        // The shared matrix is replaced by the placement alone, so the plane comes out in model
        // coordinates whatever the caller had loaded. The scope keeps that from leaking into the
        // caller's drawing.
        TMatrixScope keep(m);
        m.LoadOneMatrix();
        m.Sdvig(X, Y, Z);
        m.Rotate(FiX, FiY, FiZ);
        f.GetNaprCos();
    }
    A = f.A;
    B = f.B;
    C = f.C;
    D = f.D;
}

void TPanel3D::RotateOtnLine3D(const ZLine3D &L3D, double Fi)
{
    ZPoint3D pos{X, Y, Z};
    RotatePlacementAboutLine(pos, FiX, FiY, FiZ, L3D, Fi);
    X = pos.x;
    Y = pos.y;
    Z = pos.z;
}

// Refreshes the prisms' boxes before merging them, and replaces the POtvKr copied from the block
// with the centre of the box in x and y.
void TPanel3D::GetGabarit()
{
    Gabarit = EmptyBox();
    for (TPrizma &pr : Items) {
        pr.GetGabarit();
        Gabarit.p1.x = std::min(Gabarit.p1.x, pr.Gabarit.p1.x);
        Gabarit.p1.y = std::min(Gabarit.p1.y, pr.Gabarit.p1.y);
        Gabarit.p1.z = std::min(Gabarit.p1.z, pr.Gabarit.p1.z);
        Gabarit.p2.x = std::max(Gabarit.p2.x, pr.Gabarit.p2.x);
        Gabarit.p2.y = std::max(Gabarit.p2.y, pr.Gabarit.p2.y);
        Gabarit.p2.z = std::max(Gabarit.p2.z, pr.Gabarit.p2.z);
    }
    POtvKr = {(Gabarit.p1.x + Gabarit.p2.x) / 2, (Gabarit.p1.y + Gabarit.p2.y) / 2};
}

// Returns the highest arc number plus one, not the number of distinct arcs: polygons numbered 0
// and 4 give 5. Numbers start at 0, so the result can size an array indexed by NomDug; without
// arcs it is 0.
int TPanel3D::GetCountDug() const
{
    int n = -1;
    for (const TPrizma &pr : Items)
        for (const TPoligon &f : pr.Items)
            n = std::max(n, int(f.NomDug));
    return n + 1;
}

// Orders prisms by the upper z of their boxes, lowest first, keeping the order of equals. The
// boxes are not computed here, so GetGabarit must have run after the last change of geometry.
void TPanel3D::Sort()
{
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TPrizma &a, const TPrizma &b) { return a.Gabarit.p2.z < b.Gabarit.p2.z; });
}

// Works in stages whose order matters: lines are filled in, full circles replace their facets,
// boundary lines of arcs are restored, and then outlines are chosen. Line type 10 marks a line
// left out so far; later stages search for that mark and change it to a visible type.
void TPanel3D::ZapolniSpLine3D()
{
    TKarkasState &st = KarkasState();
    const TMetodDraw md = st.KarkasMetodDraw;
    // Outside the line mode a panel with NomKr set loses its prisms for good; showing it in the
    // line mode afterwards requires building it again.
    if (md != mdKarkasLine && NomKr >= 0) {
        Items.clear();
        return;
    }
    {
        // The placement applies only while prism lines and arc points are computed. The outline
        // code further down reads KarkasMatrix again and expects the caller's matrix.
        TMatrixScope keep(st.KarkasMatrix);
        st.KarkasMatrix.Sdvig(X, Y, Z);
        st.KarkasMatrix.Rotate(FiX, FiY, FiZ);
        for (TPrizma &pr : Items)
            pr.ZapolniSpLine3D();
        SpParDug.ZapolniSpPoint3D();
    }
    double A = 0, B = 0, C = 1, D = 0;
    ZPoint3D n;
    if (md == mdKarkasLine) {
        GetABCDPoverhnostiPaneli(0, A, B, C, D);
        // The normal in view axes: x and y near zero mean the face is seen straight on, which
        // decides between whole circles and side outlines.
        n = TransformPoint3D(st.KarkasViewMatrix, {A, B, C});
    }
    const int arcType = md == mdVseStrih ? 2 : 1;
    const TScena &sc = KarkasScena();
    OblDug->AllClear();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    const int count = GetCountDug();
    // The polygons of each arc in order, and the place of the first face
    // seen straight on that a full circle's chord made: there each full
    // circle is drawn once, and from there on its faces' lines are hidden.
    std::vector<std::vector<std::pair<size_t, TPoligon *>>> byArc(size_t(std::max(count, 0)));
    size_t order = 0, circleAt = SIZE_MAX;
    for (TPrizma &pr : Items)
        for (TPoligon &f : pr.Items) {
            // The face and the panel normal must both be within 1e-4 of the view direction; the
            // first such polygon fixes the place for all circles of the panel.
            if (md == mdKarkasLine && circleAt == SIZE_MAX && 1 - std::fabs(f.C) < 1e-4 &&
                1 - std::fabs(n.z) < 1e-4 && f.Tip == ekOkr)
                circleAt = order;
            if (f.NomDug >= 0 && f.NomDug < count)
                byArc[size_t(f.NomDug)].push_back({order, &f});
            ++order;
        }
    for (int j = 0; j < count; ++j) {
        bool circle = false;
        if (circleAt != SIZE_MAX)
            for (const TParDugi &a : SpParDug.Items)
                if (a.NomDug == j && a.Tip == ekOkr) {
                    AddOkr(OblDug.get(), st.KarkasColor, uint16_t(NomKr == -1 ? sc.TipLinVidim : 2), -1,
                           OKR{{a.PCN.x, a.PCN.y}, a.R});
                    circle = true;
                    break;
                }
        for (const auto &[at, fp] : byArc[size_t(j)]) {
            TPoligon &f = *fp;
            if (circle && at >= circleAt)
                for (TLine3D &l : f.SpLine3D.Items)
                    l.L3D.TipL = 10;
            // A side face at the start of an arc gets back its first type 10 line, and one at the
            // end its second. Those are the edges where the curved surface meets its neighbours;
            // the facet joints between them stay marked.
            if (f.Poverhn == tpBok && f.Tip != ekOtr && f.C > 0 && (f.GranDug == gdBegin || f.GranDug == gdEnd)) {
                int seen = 0;
                for (TLine3D &l : f.SpLine3D.Items) {
                    if (l.L3D.TipL != 10)
                        continue;
                    if ((seen == 0 && f.GranDug == gdBegin) || (seen == 1 && f.GranDug == gdEnd))
                        l.L3D.TipL = arcType;
                    if (++seen == 2)
                        break;
                }
            }
        }
    }
    if (md == mdKarkasLine && Eq(n.x, 0) && Eq(n.y, 0))
        return;
    if (md != mdKarkasLine) {
        // Shows one of the two joints of a facet inside the arc, chosen by comparing view depths.
        // A facet with fewer than two type 10 lines already has a visible edge and is left alone.
        auto silhouette = [&](TPoligon &f) {
            if (f.GranDug != gdNaDuge)
                return;
            TLine3D *two[2] = {};
            int k = 0;
            for (TLine3D &l : f.SpLine3D.Items)
                if (l.L3D.TipL == 10 && k < 2)
                    two[k++] = &l;
            if (k < 2)
                return;
            if (two[0]->L3D.p1.z < two[1]->L3D.p2.z)
                two[0]->L3D.TipL = arcType;
            else
                two[1]->L3D.TipL = arcType;
        };
        for (int j = 0; j < count; ++j) {
            TPoligon *best = nullptr;
            // Among the side facets turned to the viewer, the smallest C is the one nearest to
            // edge-on, so the outline of the curved surface runs there.
            for (const auto &[at, f] : byArc[size_t(j)])
                if ((f->Tip == ekOkr || f->Tip == ekDuga) && f->Poverhn == tpBok && f->C > 0 && f->C < 1 &&
                    (!best || f->C < best->C))
                    best = f;
            if (!best)
                continue;
            silhouette(*best);
            // A full circle has an outline on two sides, so the facet with the next larger C is
            // used too: with C of 0.1, 0.3 and 0.8 the facets at 0.1 and 0.3 get lines.
            if (best->Tip == ekOkr) {
                TPoligon *next = nullptr;
                for (const auto &[at, f] : byArc[size_t(j)])
                    if (f != best && f->Tip == ekOkr && f->Poverhn == tpBok && f->C > best->C && f->C < 1 &&
                        (!next || f->C < next->C))
                        next = f;
                if (next)
                    silhouette(*next);
            }
        }
        return;
    }
    // Seen from aside: the outlines of the arcs' surfaces.
    const double v = VectorAngle(n.x, n.y);
    const Pnt nh{n.x, n.y};
    ZMatrix44 back = MatMul44(MakeShiftMatrix(X, Y, Z), st.KarkasMatrix.M44);
    {
        TSumMatrix inv;
        inv.M44 = back;
        inv.InvertMatrix();
        back = inv.M44;
    }
    for (const TParDugi &a : SpParDug.Items) {
        Pnt q1, q2;
        const Pnt c{a.PCN.x, a.PCN.y};
        // The extreme points of the circle lie a quarter turn either side of the projected normal.
        // If the normal points along +x, they are straight above and below the centre, at distance
        // R.
        PolarPnt(c, q1, v + Pi / 2, a.R);
        PolarPnt(c, q2, v - Pi / 2, a.R);
        const Pnt h1 = q1 + nh * a.H, h2 = q2 + nh * a.H;
        const TPColor col = st.KarkasColor;
        const int tl = sc.TipLinVidim;
        if (a.Tip == ekOkr) {
            AddLin(OblDug.get(), col, tl, 0, 0, -1, LIN{q1, h1});
            AddLin(OblDug.get(), col, tl, 0, 0, -1, LIN{q2, h2});
            AddLin(OblDug.get(), col, tl, 0, 0, -1, LIN{q1, q2});
            AddLin(OblDug.get(), col, tl, 0, 0, -1, LIN{h1, h2});
            continue;
        }
        // An arc may not reach an extreme point, so each is tested first. The point is taken along
        // the view direction to the panel's face plane, or given the centre's depth if there is no
        // intersection, then carried back by the inverse matrix and compared with the arc in two
        // coordinates.
        for (const Pnt &q : {q1, q2}) {
            ZPoint3D x;
            if (!LinePlaneIntersection(ZLine3D{0, tpVerh, {q.xp, q.yp, 0}, {q.xp, q.yp, 1000}}, x, n.x, n.y, n.z, D))
                x = {q.xp, q.yp, a.PCN.z};
            x = TransformPoint3D(back, x);
            DUGA d;
            d.ORN = true;
            switch (TipPan) {
            case 1:
                d.pl1 = {a.P1.z, a.P1.y}, d.pl2 = {a.P2.z, a.P2.y}, d.pl3 = {a.PC.z, a.PC.y};
                break;
            case 2:
                // Local z is minus the drawing's y for this type, so the x-z plane is a mirror
                // image and the ends are passed in reverse while ORN stays true.
                d.pl1 = {a.P2.x, a.P2.z}, d.pl2 = {a.P1.x, a.P1.z}, d.pl3 = {a.PC.x, a.PC.z};
                break;
            default:
                d.pl1 = {a.P1.x, a.P1.y}, d.pl2 = {a.P2.x, a.P2.y}, d.pl3 = {a.PC.x, a.PC.y};
                break;
            }
            const Pnt in = TipPan == 1 ? Pnt{x.z, x.y} : (TipPan == 2 ? Pnt{x.x, x.z} : Pnt{x.x, x.y});
            if (PntOnDuga(in, d))
                AddLin(OblDug.get(), col, tl, 0, 0, -1, LIN{q, q + nh * a.H});
        }
    }
}

// Expects ZapolniSpLine3D to have filled the lines and OblDug. It changes shared state that is not
// restored: TargetObl may be left pointing to the panel's structure or to the parent's block, and
// the panel's own structure grows.
void TPanel3D::Draw()
{
    if (!Visible || !AdrBlockM)
        return;
    TKarkasState &st = KarkasState();
    TScena &sc = KarkasScena();
    auto *panel = const_cast<TBlockM *>(AdrBlockM);
    if (sc.KudaDraw == kdPanelObl)
        st.TargetObl = &panel->Structur;
    st.KarkasColor = FSelect ? sc.ColorSelect : Color;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (const TPrizma &pr : Items)
        pr.Draw();
    if (st.TargetObl)
        st.TargetObl->CopyObl(*OblDug);
    // The blocks of facings and holes belong to the parent's own picture:
    // drawn into a buffer of the caller, the parent's picture stays as it is.
    if (!AdrParentPanel || sc.KudaDraw != kdPanelObl)
        return;
    if (NomKr >= 0) {
        TBlock *b = AddBlock(AdrParentPanel->Structur, QStringLiteral("~$KR") + QString::number(NomKr), false);
        TOblBufer &own = panel->Structur;
        // Line types are changed in the panel's structure before copying, so the panel and the
        // parent's block both end up with type 2. This covers elements that were there before this
        // call as well.
        for (int i = 0; i < own.Count(); ++i)
            own.Items(i)->tipl = 2;
        if (b)
            b->Structur.CopyObl(own);
        st.TargetObl = b ? &b->Structur : st.TargetObl;
    } else if (NomPlastika >= 0) {
        TBlock *b = AddBlock(AdrParentPanel->Structur, QStringLiteral("~$PL") + QString::number(NomPlastika), false);
        if (b) {
            b->Structur.CopyObl(panel->Structur);
            if (NomPlastika < AdrParentPanel->OblPlastik.Count())
                b->TMPAdres = AdrParentPanel->OblPlastik.Items(NomPlastika);
            st.TargetObl = &b->Structur;
        }
    }
}

// ---------------------------------------------------------------------------
// The model's panel builder

TPanel3D &TModel3D::AddPanelM(const TBlockM &PanelM)
{
    TKarkasState &st = KarkasState();
    TDraftValueScope<int32_t> nomDug(st.KarkasNomDug, -1);
    TSpParDug arcs;
    // Declared after arcs so that it is destroyed first: the shared pointer is restored before the
    // local list it points to goes away.
    TDraftValueScope<TSpParDug *> keepArcs(st.KarkasSpParDug, &arcs);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TSpKonturov list;
    {
        TOblBufer tmp(TempLayerNumber);
        PanelM.Dai_KonturPaneliWR(tmp);
        TKontur k;
        CollectPanelContour(tmp, k, PanelM.Z);
        list.RazbitNaKontura(k);
    }
    // Nesting has to be known before triangulation, so that an inner contour is treated as a hole
    // and not as a second solid.
    list.SetVlogenieKontura();
    list.Triangle();
    auto pan = std::make_unique<TPanel3D>(PanelM);
    pan->SpParDug = std::move(arcs);
    if (OblViwoda)
        pan->Color = TPColor{0, false};
    pan->NomPlastika = PanelM.NomPlastika;
    pan->Visible = !PanelM.TmpNotWidim;
    const Pnt3 &p = PanelM.p;
    const double t = PanelM.Z;
    // Arcs and prisms are brought separately from drawing to local axes, and both must agree with
    // GetPointVexa. A change to one branch here needs the matching change in the loop below, or
    // outlines will part from the body.
    switch (pan->TipPan) {
    case 1:
        pan->SpParDug.SdvigToTP({p.xp, p.yp});
        pan->SpParDug.Affin(0, 0, 0, 0, -Pi / 2, 0);
        break;
    case 2:
        pan->SpParDug.ObratiY();
        pan->SpParDug.SdvigToTP({p.zp, p.xp});
        pan->SpParDug.Affin(0, 0, 0, Pi / 2, 0, 0);
        break;
    case 3:
        pan->SpParDug.SdvigToTP({p.zp, p.yp});
        break;
    default:
        break;
    }
    for (TKontur &c : list.Items) {
        TPrizma pr;
        switch (pan->TipPan) {
        case 1:
            pr.Add(c, {p.xp, p.yp}, t);
            // The quarter turn that takes drawing x to local z sends the extrusion towards
            // negative x. Shifting by t brings it back: for t = 16, the span -16 to 0 becomes 0 to
            // 16.
            pr.Affin(t, 0, 0, 0, -Pi / 2, 0);
            break;
        case 2:
            // The drawing's y is minus model z, hence the negated xp in the base point.
            pr.Add(c, {p.zp, -p.xp}, t);
            pr.Affin(0, 0, 0, -Pi / 2, 0, 0);
            break;
        case 3:
            pr.Add(c, {p.zp, p.yp}, t);
            break;
        default:
            break;
        }
        pan->Items.push_back(std::move(pr));
    }
    Items.push_back(std::move(pan));
    return *Items.back();
}

} // namespace legacy::karkas

// ---------------------------------------------------------------------------
// One-panel routines

namespace legacy {

using namespace karkas;

namespace {

// What the routines ask of the one panel (placement, normal, face planes)
// does not depend on its prisms, so the panel is placed without building
// them: the answers are those of a model holding the whole body.
TPanel3D PlacedPanel(const TBlockM &Panel)
{
    return TPanel3D(Panel);
}

// Brings the angle into one turn and matches it with a quarter within the drawing tolerance. Minus
// Pi / 2 becomes 3 * Pi / 2 and gives Index 3. The loop runs to 4 so that an angle just short of a
// full turn also gives Index 0; any other angle gives -1.
double Quarter(double A, int &Index)
{
    double a = std::fmod(A, 2 * Pi);
    if (a < 0)
        a += 2 * Pi;
    for (int k = 0; k <= 4; ++k)
        if (Eq(a, k * Pi / 2)) {
            Index = k % 4;
            return k * Pi / 2;
        }
    Index = -1;
    return a;
}

// Clears rounding residue left by trigonometry, so an untouched angle or coordinate is stored as
// exact zero.
double Snap6(double V)
{
    return std::fabs(V) < 1e-6 ? 0.0 : V;
}

} // namespace

void PanelPlastikPoint(const TBlockM &Panel, ZPoint3D &Pt, double Dl)
{
    Pt = {};
    Pt = PlacedPanel(Panel).GetPnt3DForPlastik(Dl);
}

void PanelDrawingPoint3D(const TBlockM &Panel, const Pnt &P, ZPoint3D &Res, double u)
{
    const TPanel3D pan = PlacedPanel(Panel);
    // The placement is subtracted in drawing axes because GetMatrixPaneli adds it again. For an
    // unturned type 2 panel with Z = 100, a drawing y of -150 becomes -50, then local z = 50, and
    // finally model z = 150.
    Pnt q = P;
    switch (pan.TipPan) {
    case 1:
        q = {P.xp - pan.Z, P.yp - pan.Y};
        break;
    case 2:
        q = {P.xp - pan.X, P.yp + pan.Z};
        break;
    case 3:
        q = {P.xp - pan.X, P.yp - pan.Y};
        break;
    default:
        break;
    }
    Res = {};
    pan.GetPointVexa(q, u, Res);
    Res = TransformPoint3D(pan.GetMatrixPaneli(), Res);
}

bool PanelTurnCheck(int Mode, const TBlockM &Panel, int &TipOut, bool &Flag, Pnt3 &Box)
{
    TipOut = Panel.Tip;
    Flag = false;
    int qx = -1, qy = -1, qz = -1;
    Quarter(-Panel.fiz, qz);
    Quarter(Panel.fiy, qy);
    Quarter(Panel.fix, qx);
    // One angle off the quarter grid ends the check: TipOut and Flag hold their defaults and Box
    // is not written.
    if (qx < 0 || qy < 0 || qz < 0)
        return false;
    const TPanel3D pan = PlacedPanel(Panel);
    ZPoint3D p1;
    switch (pan.TipPan) {
    case 1:
        p1 = {Panel.Z, Panel.Y, Panel.X};
        break;
    case 2:
        p1 = {Panel.X, Panel.Z, Panel.Y};
        break;
    case 3:
        p1 = {Panel.X, Panel.Y, Panel.Z};
        break;
    default:
        break;
    }
    const ZMatrix44 m = pan.GetMatrixPaneli();
    // With quarter turns only, two opposite corners of the body stay opposite corners of an
    // axis-aligned box, so the smaller coordinates of the pair give its lower corner. Box is
    // stored in block order, z first.
    const ZPoint3D a = TransformPoint3D(m, {}), b = TransformPoint3D(m, p1);
    auto mn = [](double u, double v) { return u < v ? u : v; };
    Box = {mn(a.z, b.z), mn(a.y, b.y), mn(a.x, b.x)};
    const ZPoint3D n = pan.GetNormal();
    if (Panel.Tip >= 1 && Panel.Tip <= 9) {
        // Types go in groups of three, and a turn keeps the group while the normal's new axis
        // selects the member. Type 5 has g = 1; if its normal now lies along x, TipOut is 6.
        const int g = (Panel.Tip - 1) / 3;
        static constexpr int ByX[3] = {1, 6, 9}, ByY[3] = {2, 5, 8}, ByZ[3] = {3, 4, 7};
        if (Eq(std::fabs(n.x), 1))
            TipOut = ByX[g];
        if (Eq(std::fabs(n.y), 1))
            TipOut = ByY[g];
        if (Eq(std::fabs(n.z), 1))
            TipOut = ByZ[g];
    }
    // Picks the angle about the axis that PanelTurnAboutAxis uses for the same Mode. Another Mode
    // gives -1 and returns before Mode can index the table.
    const int k = Mode == 0 ? qx : (Mode == 1 ? qz : (Mode == 2 ? qy : -1));
    if (k < 0)
        return true;
    // Rows: types 2, 5, 8; 3, 4, 7; 1, 6, 9. Columns: the quarter turns.
    static constexpr bool Table[3][3][4] = {
        {{false, false, true, true}, {false, false, true, true}, {false, false, false, false}},
        {{false, false, false, false}, {false, true, true, false}, {false, true, true, false}},
        {{false, true, true, false}, {false, false, false, false}, {false, false, true, true}},
    };
    int row = -1;
    switch (Panel.Tip) {
    case 2:
    case 5:
    case 8:
        row = 0;
        break;
    case 3:
    case 4:
    case 7:
        row = 1;
        break;
    case 1:
    case 6:
    case 9:
        row = 2;
        break;
    default:
        break;
    }
    // The row comes from the original type, not TipOut. Type 2 in Mode 0 at a half turn reads
    // Table[0][0][2], which is true.
    if (row >= 0)
        Flag = Table[row][Mode][k];
    return true;
}

// Mode tells how the drawing's axes lie in the model: C and the shift are mapped the same way, and
// the axis runs perpendicular to that view. The shift is added after the turn, so it is not
// rotated with the panel.
void PanelTurnAboutAxis(int Mode, TBlockM &Panel, const Pnt &C, double Dx, double Dy, double Fi)
{
    ZLine3D axis;
    ZPoint3D o;
    switch (Mode) {
    case 0:
        axis.p1 = {C.xp, C.yp, 0}, axis.p2 = {C.xp, C.yp, 1};
        o = {Dx, Dy, 0};
        break;
    case 1:
        axis.p1 = {0, C.yp, C.xp}, axis.p2 = {1, C.yp, C.xp};
        o = {0, Dy, Dx};
        break;
    case 2:
        axis.p1 = {C.xp, 0, -C.yp}, axis.p2 = {C.xp, 1, -C.yp};
        o = {Dx, 0, -Dy};
        break;
    default:
        break;
    }
    ZPoint3D pos{Panel.p.zp, Panel.p.yp, Panel.p.xp};
    double fx = -Panel.fiz, fy = Panel.fiy, fz = Panel.fix;
    RotatePlacementAboutLine(pos, fx, fy, fz, axis, Fi);
    Panel.p.xp = Snap6(pos.z + o.z);
    Panel.p.yp = Snap6(pos.y + o.y);
    Panel.p.zp = Snap6(pos.x + o.x);
    Panel.fiz = Snap6(-fx);
    Panel.fiy = Snap6(fy);
    Panel.fix = Snap6(fz);
}

// Describes the hole as a round panel block whose thickness is Depth. For a panel of kind 1 the
// body is of type 3, with its thickness along z; for the others it is of type 1, along x, before
// Angle and the panel's own turn. An unknown kind returns with Body unchanged.
void PanelEdgeHoleBody(const TBlockM &Panel, const Pnt &P, std::unique_ptr<TBlockM> &Body, double Diam,
                       double Depth, double Angle, double Offset)
{
    const TPanel3D pan = PlacedPanel(Panel);
    const double r = Diam / 2;
    TSumMatrix m;
    ZPoint3D q0;
    int type = 0;
    double bx = 0, by = 0, bz = 0;
    switch (pan.TipPan) {
    case 1:
        m.Sdvig(Offset, P.yp - pan.Y, P.xp - pan.Z);
        bx = -Angle;
        // The body's origin is a corner of the square around the circle, so it starts a radius
        // back in both directions across the bore; a diameter of 8 gives -4 and -4.
        q0 = {-r, -r, 0};
        type = 3;
        break;
    case 2:
        m.Sdvig(P.xp - pan.X, Offset, -P.yp - pan.Z);
        by = Angle;
        q0 = {0, -r, -r};
        type = 1;
        break;
    case 3:
        m.Sdvig(P.xp - pan.X, P.yp - pan.Y, Offset);
        bz = Angle;
        q0 = {0, -r, -r};
        type = 1;
        break;
    default:
        return;
    }
    m.Rotate(bx, by, bz);
    const ZPoint3D q = TransformPoint3D(pan.GetMatrixPaneli(), m.GetKoord(q0));
    // The matrix is rebuilt from the two rotations alone, the panel's first and the bore's second
    // as above, since the angles are extracted without any shift.
    m.LoadOneMatrix();
    m.Rotate(pan.FiX, pan.FiY, pan.FiZ);
    m.Rotate(bx, by, bz);
    double fx = 0, fy = 0, fz = 0;
    MatrixToAngles(m.M44, 0, 0, 0, fx, fy, fz);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    auto body = std::make_unique<TBlockM>(type, Panel.ColorEl);
    // The circle is given in the drawing axes of the body's type: x and y for type 3, z and y for
    // type 1. Adding r undoes the corner offset.
    const Pnt centre = type == 3 ? Pnt{q.x + r, q.y + r} : Pnt{q.z + r, q.y + r};
    if (TOblBufer *k = body->KonturPaneli())
        AddOkr(k, Panel.ColorEl, 1, -1, OKR{centre, r});
    body->p = {q.z, q.y, q.x};
    body->fix = fz;
    body->fiy = fy;
    body->fiz = -fx;
    body->Z = Depth;
    Body = std::move(body);
}

} // namespace legacy
