// The wireframe model, the scene and the hidden-line projection.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace legacy::karkas {

namespace {

constexpr double Pi = std::numbers::pi;

// The test is strict and uses the shared drafting tolerance, so one setting governs coordinates,
// plane coefficients, angles and cosines alike. Changing DraftTolerance therefore also moves the
// point at which panels count as parallel.
bool Eq(double A, double B)
{
    return std::fabs(A - B) < DraftState().DraftTolerance;
}

bool Overlap(const ZLine3D &A, const ZLine3D &B)
{
    return BoxesOverlap(A, B);
}

} // namespace

// Argument order matters. x and y are tested both ways, z only one way: B must not start above the
// top of A. With A ending at z 10, a B spanning 5 to 40 passes and a B spanning 20 to 40 fails,
// while a B far below A still passes, because a higher face can hide what lies under it. Boxes
// that merely touch count as overlapping.
bool BoxesOverlap(const ZLine3D &A, const ZLine3D &B)
{
    return A.p1.x <= B.p2.x && B.p1.x <= A.p2.x && A.p1.y <= B.p2.y && B.p1.y <= A.p2.y && B.p1.z <= A.p2.z;
}

namespace {

// The coefficients are compared with their signs, so 0, 0, 1, 5 and 0, 0, -1, -5 count as
// different although they describe the same set of points.
bool SamePlane(const TPoligon &P, const TPoligon &Q)
{
    return Eq(P.A, Q.A) && Eq(P.B, Q.B) && Eq(P.C, Q.C) && Eq(P.D, Q.D);
}

// Contour crossings are found in x and y alone; this gives such a point back its depth by reading
// z off the line it was cut from.
ZPoint3D OnLine(const ZLine3D &L, const Pnt &P)
{
    return {P.xp, P.yp, ZOnLine3D(L, P)};
}

Pnt Xy(const ZPoint3D &P)
{
    return {P.x, P.y};
}

// Faces with C of zero or less are edge-on or turned away from the viewer, so they neither hide
// lines nor receive them here. The callback gets the face of B first and the face of A second,
// which makes B the side that is changed.
template <class Fn>
void ForFacing(TPrizma &A, TPrizma &B, Fn &&F)
{
    for (TPoligon &pb : B.Items)
        if (pb.C > 0)
            for (TPoligon &pa : A.Items)
                if (pa.C > 0)
                    F(pb, pa);
}

// Step 1 of the model: the lines where the faces of two panels meet.
void IntersectPanels(TPanel3D &A, TPanel3D &B)
{
    // New lines are stored in the faces of B alone. Callers pass a pair in one order only, so a
    // joint gets one line and not two coinciding ones.
    for (TPrizma &pa : A.Items)
        for (TPrizma &pb : B.Items)
            if (Overlap(pa.Gabarit, pb.Gabarit))
                ForFacing(pa, pb, [](TPoligon &Pb, TPoligon &Pa) { AddIntersectionLine(Pb, Pa); });
}

// Step 3 of the model: the lines of B hidden by A's faces.
void HidePanels(TPanel3D &A, TPanel3D &B)
{
    // A is the hiding side and goes first into Overlap, so prisms of B that start above the top of
    // this prism are skipped.
    for (size_t i = A.Items.size(); i-- > 0;) {
        TPrizma &pa = A.Items[i];
        for (TPrizma &pb : B.Items)
            if (Overlap(pa.Gabarit, pb.Gabarit))
                ForFacing(pa, pb, [](TPoligon &Pb, TPoligon &Pa) { HideLinesBehind(Pb, Pa); });
    }
}

// In these two modes the callers return before sorting, intersecting or hiding, so the faces keep
// the lines that ZapolniSpLine3D gave them.
bool NoHiding(TMetodDraw M)
{
    return M == mdKarkasLine || M == mdVseStrih;
}

} // namespace

// ---------------------------------------------------------------------------
// Thread state

TKarkasState::TKarkasState() = default;
TKarkasState::~TKarkasState() = default;

TKarkasState &KarkasState()
{
    // The state belongs to the thread: matrix, drawing mode, scratch lines and scene are separate
    // for each thread, and a scene filled on one thread is not seen from another.
    thread_local TKarkasState state;
    return state;
}

TScena &KarkasScena()
{
    TKarkasState &st = KarkasState();
    // The scene is created on first use and stays owned by the thread state, so the returned
    // reference must not outlive the thread or a reset of that pointer.
    if (!st.KarkasScena)
        st.KarkasScena = std::make_unique<TScena>();
    return *st.KarkasScena;
}

// ---------------------------------------------------------------------------
// Hidden lines

void AddIntersectionLine(TPoligon &P, const TPoligon &Q)
{
    // Coplanar faces share an area and not a line, so they are left out before the planes are
    // intersected.
    if (!Overlap(Q.Gabarit, P.Gabarit) || SamePlane(P, Q))
        return;
    ZPoint3D pt, dir;
    if (!PlanesIntersection(P.A, P.B, P.C, P.D, Q.A, Q.B, Q.C, Q.D, pt, dir))
        return;
    TSpLine3D &scratch = KarkasState().KarkasSpLine3D;
    scratch.AllClear();
    // The endless intersection line is stood in for by a segment reaching 1e6 times dir to both
    // sides of pt, long enough to run right across both contours.
    const ZLine3D L{1, P.Poverhn, {pt.x - 1e6 * dir.x, pt.y - 1e6 * dir.y, pt.z - 1e6 * dir.z},
                    {pt.x + 1e6 * dir.x, pt.y + 1e6 * dir.y, pt.z + 1e6 * dir.z}};
    int n = 0, m = 0;
    Pnt p1, p2, q1, q2;
    bool k1, k2;
    P.Kontur.GetPointPrs(L, false, n, p1, p2, k1, k2);
    // Exactly two crossings give one interval inside the contour. A line that misses, touches at a
    // corner or crosses more often adds nothing.
    if (n != 2)
        return;
    Q.Kontur.GetPointPrs(L, false, m, q1, q2, k1, k2);
    if (m != 2)
        return;
    // Points are ordered by x, but on a line that is vertical in the view their x values coincide,
    // so y has to serve as the running coordinate.
    const bool alongY = Eq(p1.xp, p2.xp);
    auto c = [&](const Pnt &p) { return alongY ? p.yp : p.xp; };
    if (c(p1) > c(p2))
        std::swap(p1, p2);
    if (c(q1) > c(q2))
        std::swap(q1, q2);
    // The two intervals are cut to their common part. With P covering 40 to 100 and Q covering 60
    // to 160, p1 moves to 60 and p2 stays at 100. If Q ends exactly where P starts, the test lets
    // it through and the result shrinks to a point, which the PntEqual check below drops.
    if (!(c(p2) > c(q1) && c(q2) >= c(p1)))
        return;
    if (c(q1) > c(p1))
        p1 = q1;
    if (c(q2) < c(p2))
        p2 = q2;
    if (PntEqual(p1, p2))
        return;
    P.SpLine3D.Add({1, P.Poverhn, OnLine(L, p1), OnLine(L, p2)});
}

// Cuts the lines stored in P against the face Q. The first visible part of a cut line replaces it
// in place, while further parts gather in the shared scratch list and are appended after the loop.
// Hidden parts survive as type 2 in dashed mode and are dropped otherwise. P is modified, Q is
// only read.
void HideLinesBehind(TPoligon &P, const TPoligon &Q)
{
    if (!Overlap(Q.Gabarit, P.Gabarit) || SamePlane(P, Q))
        return;
    const TMetodDraw md = KarkasState().KarkasMetodDraw;
    const bool dashed = md == mdShtrihLine;
    TSpLine3D &pieces = KarkasState().KarkasSpLine3D;
    // The scratch list is shared by the whole thread and also cleared by AddIntersectionLine, so
    // neither function may be called from inside this loop.
    pieces.AllClear();
    const ZLine3D &qb = Q.Gabarit;
    // Sorts an end by its side of Q's plane: 1 lies on it within tolerance, 2 is behind it and can
    // be hidden, 0 is in front and stays visible.
    auto cls = [&](const ZPoint3D &E) {
        const double d = Q.GetOtklPoint(E);
        return Eq(d, 0) ? 1 : (d < 0 ? 2 : 0);
    };
    auto piece = [&](const ZLine3D &o, const ZPoint3D &a, const ZPoint3D &b, bool hidden) {
        if (hidden && !dashed)
            return;
        pieces.Add({hidden ? 2 : 1, o.Poverhn, a, b});
    };
    std::vector<TLine3D> &lines = P.SpLine3D.Items;
    size_t i = 0;
    while (i < lines.size()) {
        // This has to be a copy: setVisible overwrites lines[i], and the branches go on reading
        // the old end points from o afterwards.
        ZLine3D o = lines[i].L3D;
        bool removed = false;
        // The whole line hidden: dashed in place or removed.
        auto hideWhole = [&] {
            if (dashed) {
                lines[i].L3D.TipL = 2;
            } else {
                lines.erase(lines.begin() + std::ptrdiff_t(i));
                removed = true;
            }
        };
        auto setVisible = [&](const ZPoint3D &a, const ZPoint3D &b) {
            lines[i].L3D = {1, o.Poverhn, a, b};
        };
        const bool beyondX = (o.p1.x < qb.p1.x && o.p2.x < qb.p1.x) || (o.p1.x > qb.p2.x && o.p2.x > qb.p2.x);
        const bool beyondY = (o.p1.y < qb.p1.y && o.p2.y < qb.p1.y) || (o.p1.y > qb.p2.y && o.p2.y > qb.p2.y);
        const bool nearZ = o.p1.z <= qb.p2.z || o.p2.z <= qb.p2.z;
        // Skipped are lines already marked hidden, type 10 lines, lines wholly to one side of Q's
        // box, and lines with both ends above its highest z. Passing over type 2 keeps a dashed
        // piece from being cut again by the next face.
        if (o.TipL == 2 || o.TipL == 10 || beyondX || beyondY || !nearZ) {
            ++i;
            continue;
        }
        const int c1 = cls(o.p1), c2 = cls(o.p2);
        // Without an end behind the plane no part of a straight line can be behind it, so Q cannot
        // hide it.
        if (c1 != 2 && c2 != 2) {
            ++i;
            continue;
        }
        bool done = false;
        // The ends lie on opposite sides, so the line pierces the plane. If it does so inside the
        // contour, the part from the front end f to x stays visible and only the part from x to k
        // is tested against the outline. If it pierces outside, done stays false and the plan-view
        // cases below decide.
        if ((c1 == 0 && c2 == 2) || (c1 == 2 && c2 == 0)) {
            int n = 0;
            ZPoint3D x;
            bool kas = false;
            Q.PrsLine(o, n, x, kas);
            if (n == 1 && Q.Kontur.PointInKontur(Xy(x)) == gpVnutri) {
                const ZPoint3D f = c1 == 0 ? o.p1 : o.p2, k = c1 == 0 ? o.p2 : o.p1;
                setVisible(f, x);
                const ZLine3D rest{o.TipL, o.Poverhn, x, k};
                int m = 0;
                Pnt a, b;
                bool ka, kb;
                Q.Kontur.GetPointPrs(rest, false, m, a, b, ka, kb);
                if (m == 0) {
                    piece(o, x, k, true);
                } else if (m == 1) {
                    // One crossing with k outside means the line leaves the face at a: hidden from
                    // x to a, visible from there to k. If k is not outside, the crossing is only a
                    // touch at the border and the whole rest is hidden.
                    if (Q.Kontur.PointInKontur(Xy(k)) == gpSnarugi) {
                        piece(o, x, OnLine(o, a), true);
                        piece(o, OnLine(o, a), k, false);
                    } else {
                        piece(o, x, k, true);
                    }
                } else {
                    // With more crossings, the second one, b, is taken as the place where the line
                    // comes out from under the face.
                    piece(o, x, OnLine(o, b), true);
                    piece(o, OnLine(o, b), k, false);
                }
                done = true;
            }
        }
        if (!done) {
            // From here the case is chosen by where the ends fall in plan, inside, outside or on
            // the border, together with the number of crossings. At least one end is known to be
            // behind the plane.
            const TGdePoint e1 = Q.Kontur.PointInKontur(Xy(o.p1)), e2 = Q.Kontur.PointInKontur(Xy(o.p2));
            int n = 0;
            Pnt a, b;
            bool ka, kb;
            Q.Kontur.GetPointPrs(o, true, n, a, b, ka, kb);
            const ZPoint3D A = OnLine(o, a), B = OnLine(o, b);
            auto split = [&] {
                // The end lying under the face must not be in front of the plane, otherwise the
                // line is left whole. For a line from x 0 to 100 entering the face at 30, the part
                // 0 to 30 stays visible and 30 to 100 is hidden; with the first end inside, the
                // roles are swapped.
                if (e1 != gpVnutri && c2 != 0) {
                    setVisible(o.p1, A);
                    piece(o, A, o.p2, true);
                } else if (e1 == gpVnutri && c1 != 0) {
                    piece(o, o.p1, A, true);
                    setVisible(A, o.p2);
                }
            };
            const bool oneInOneOut =
                (e1 == gpVnutri && e2 == gpSnarugi) || (e1 == gpSnarugi && e2 == gpVnutri);
            if (n == 0) {
                // No crossing means the line does not pass the border, so unless both ends are
                // outside it lies under the face as a whole.
                if (!(e1 == gpSnarugi && e2 == gpSnarugi))
                    hideWhole();
            } else if (n == 1) {
                if (oneInOneOut)
                    split();
                else if ((e1 == gpVnutri || e2 == gpVnutri) && e1 != gpSnarugi && e2 != gpSnarugi)
                    hideWhole();
            } else {
                if (e1 == gpNaGranice && e2 == gpNaGranice) {
                    hideWhole();
                } else if (e1 == gpSnarugi && e2 == gpNaGranice) {
                    if (c2 != 0) {
                        setVisible(o.p1, A);
                        piece(o, A, o.p2, true);
                    }
                } else if (e1 == gpNaGranice && e2 == gpSnarugi) {
                    if (c1 != 0) {
                        piece(o, o.p1, B, true);
                        setVisible(B, o.p2);
                    }
                } else if (oneInOneOut) {
                    split();
                } else if (e1 == gpSnarugi && e2 == gpSnarugi) {
                    // Both ends are outside but the line runs under the face between A and B. For
                    // a line from 0 to 100 and a face from 30 to 60, 0 to 30 replaces the line, 30
                    // to 60 is hidden, and 60 to 100 is appended as a visible piece. This relies
                    // on A being the crossing nearer to o.p1.
                    const double d1 = SnapReal(Q.GetOtklPoint(A), 0, 1.0);
                    const double d2 = SnapReal(Q.GetOtklPoint(B), 0, 0.0001);
                    if (d1 < 0 || d2 < 0) {
                        setVisible(o.p1, A);
                        piece(o, A, B, true);
                        piece(o, B, o.p2, false);
                    }
                }
            }
        }
        // After an erase the next line has moved into slot i, so advancing would skip it.
        if (!removed)
            ++i;
    }
    // Appending only now keeps the new pieces out of the loop above; they meet the next face as
    // ordinary lines. The visible ones carry type 1 and can be cut further.
    for (const TLine3D &l : pieces.Items)
        P.SpLine3D.Add(l.L3D);
    pieces.AllClear();
}

// ---------------------------------------------------------------------------
// TPanel3D's own hidden lines

void TPanel3D::HideLine()
{
    // Visibility is taken afresh from the source panel, before the mode check, so it is updated in
    // modes without hiding too. A panel without AdrBlockM counts as visible.
    Visible = !(AdrBlockM && AdrBlockM->TmpNotWidim);
    if (!Visible || NoHiding(KarkasState().KarkasMetodDraw))
        return;
    Sort();
    // Prisms are tested against each other but not against themselves, and no joint lines are
    // added between prisms of the same panel.
    for (size_t a = Items.size(); a-- > 0;)
        for (size_t b = 0; b < Items.size(); ++b)
            if (b != a && Overlap(Items[a].Gabarit, Items[b].Gabarit))
                ForFacing(Items[a], Items[b], [](TPoligon &Pb, TPoligon &Pa) { HideLinesBehind(Pb, Pa); });
}

// The panel's own turn and the turn for the wanted view are collected first and then undone
// together by InvertMatrix, which brings the panel flat into the view. The tables hold one row per
// direction, so NaprVzgl must have a value from 0 to 5; a TipPan outside 1 to 3 gets no view turn.
ZMatrix44 PanelViewMatrix(const TPanel3D &P, TNaprVzgl NaprVzgl)
{
    TSumMatrix m;
    m.Rotate(P.FiX, P.FiY, P.FiZ);
    m.Sdvig(-P.X, -P.Y, -P.Z);
    const double h = Pi / 2;
    struct Turn
    {
        double a, b, c;
    };
    const int d = int(NaprVzgl);
    switch (P.TipPan) {
    case 1: {
        static constexpr Turn t[6] = {{0, 0, 0},          {0, Pi, 0}, {0, -Pi / 2, 0},
                                      {-Pi / 2, 0, Pi / 2}, {0, Pi / 2, 0}, {Pi / 2, 0, -Pi / 2}};
        m.Rotate(t[d].a, t[d].b - h, t[d].c);
        break;
    }
    case 2: {
        static constexpr Turn t[6] = {{0, 0, 0},       {0, Pi, 0},       {-Pi / 2, Pi / 2, 0},
                                      {0, -Pi / 2, 0}, {Pi / 2, Pi / 2, 0}, {0, Pi / 2, 0}};
        // The columns are used crosswise here: b less a quarter turn goes first, a second, and c
        // is ignored. Row 0 gives -Pi/2, 0, 0, and row 2 gives 0, -Pi/2, 0.
        m.Rotate(t[d].b - h, t[d].a, 0);
        break;
    }
    case 3: {
        static constexpr Turn t[6] = {{0, 0, 0},       {0, Pi, 0},    {0, -Pi / 2, 0},
                                      {-Pi / 2, 0, 0}, {0, Pi / 2, 0}, {Pi / 2, 0, 0}};
        m.Rotate(t[d].a, t[d].b, 0);
        break;
    }
    default:
        break;
    }
    m.InvertMatrix();
    m.Sdvig(-P.X, -P.Y, -P.Z);
    return m.M44;
}

// ---------------------------------------------------------------------------
// TModel3D

TModel3D::TModel3D(int FNomMod, const QString &FName) : NomMod(FNomMod), Name(FName) {}

TModel3D::~TModel3D() = default;

void TModel3D::LoadModel()
{
    const TOblOkn *sheet = DraftState().CurrentOblOkn;
    if (!sheet)
        return;
    // Both loops start at 1, so the entry at index 0 of the sheet and of each view is not loaded.
    // Views and layers in state 3 are passed over. Items is not emptied here, so panels loaded
    // earlier remain.
    for (int v = 1; v < sheet->Count(); ++v) {
        const TOblWid *w = sheet->Items(v);
        if (w->SostW == 3)
            continue;
        for (int l = 1; l < w->Count(); ++l) {
            const TOblBufer *b = w->Items(l);
            if (b->SostS != 3)
                LoadModelObl(*b);
        }
    }
}

void TModel3D::LoadModelObl(const TOblBufer &Obl)
{
    if (Obl.NotWork())
        return;
    for (int i = 0; i < Obl.Count(); ++i) {
        TElement &e = *Obl.Items(i);
        if (e.TmpNotWidim)
            continue;
        // These elements are containers: their nested buffer is walked by recursion to any depth,
        // and the container itself does not become a panel.
        if (e.nom == ekBlock || e.nom == ekSborkaM || e.nom == 115) {
            if (const TOblBufer *n = e.NestedBufer())
                LoadModelObl(*n);
            continue;
        }
        if (e.nom != ekBlockM)
            continue;
        auto &panel = static_cast<TBlockM &>(e);
        // The value -1 marks the panel itself, while its plates get their index from 0 up.
        // PlastikVPlane uses this number with NomPan to tell them apart.
        panel.NomPlastika = -1;
        AddPanelM(panel);
        for (int k = 0; k < panel.OblPlastik.Count(); ++k) {
            TPlastik *f = panel.OblPlastik.Items(k);
            if (!f->MBP)
                continue;
            f->MBP->NomPlastika = k;
            AddPanelM(*f->MBP).AdrParentPanel = &panel;
        }
        for (int k = 0; k < panel.OblKrepPanel.Count(); ++k) {
            const TKrepeg *kr = panel.OblKrepPanel.Items(k);
            for (int h = 0; h < kr->MasOtw.Count(); ++h) {
                const TElement *body = kr->HoleBody(h);
                if (!body || body->nom != ekBlockM)
                    continue;
                // Bodies of fastener holes become panels of their own, linked to the carrying
                // panel and to the fastener, so a picked hole can be traced back to both.
                TPanel3D &p = AddPanelM(static_cast<const TBlockM &>(*body));
                p.AdrParentPanel = &panel;
                p.AdrTmp = kr;
                p.NomKr = kr->nom();
            }
        }
    }
}

void TModel3D::GetGabarit()
{
    // Starting from the empty box lets the first panel set all limits; a model without panels
    // keeps that empty box. Invisible panels are counted too, and their own boxes are refreshed on
    // the way.
    Gabarit = EmptyBox();
    for (auto &p : Items) {
        p->GetGabarit();
        Gabarit.p1.x = std::min(Gabarit.p1.x, p->Gabarit.p1.x);
        Gabarit.p1.y = std::min(Gabarit.p1.y, p->Gabarit.p1.y);
        Gabarit.p1.z = std::min(Gabarit.p1.z, p->Gabarit.p1.z);
        Gabarit.p2.x = std::max(Gabarit.p2.x, p->Gabarit.p2.x);
        Gabarit.p2.y = std::max(Gabarit.p2.y, p->Gabarit.p2.y);
        Gabarit.p2.z = std::max(Gabarit.p2.z, p->Gabarit.p2.z);
    }
}

TPanel3D *TModel3D::FindPanel(int Nom) const
{
    for (const auto &p : Items)
        if (p->NomPan == Nom)
            return p.get();
    return nullptr;
}

// Returns the angle between the normals in radians, from 0 to Pi. A missing panel also gives 0,
// the same as parallel, so callers must check that both exist. One panel cannot fill both roles:
// with Nom1 equal to Nom2 a second panel of that number is needed.
double TModel3D::GetAngleFromPanels(int Nom1, int Nom2) const
{
    const TPanel3D *a = nullptr, *b = nullptr;
    for (const auto &p : Items) {
        if (!a && p->NomPan == Nom1)
            a = p.get();
        else if (!b && p->NomPan == Nom2)
            b = p.get();
        if (a && b)
            break;
    }
    if (!a || !b)
        return 0;
    const ZPoint3D n1 = a->GetNormal(), n2 = b->GetNormal();
    double d = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
    d = SnapReal(d, 1, 0.0001);
    d = SnapReal(d, 0, 0.0001);
    // Rounding can push the product of two unit normals slightly past 1, for example to
    // 1.0000000002, where acos would return NaN.
    return std::acos(std::clamp(d, -1.0, 1.0));
}

// Signed distance from the base plane of the first panel to the second, or -1e20 if a panel is
// missing or they are not parallel. Callers must test for that value before calculating with it.
double TModel3D::GetSmeschenie(int Nom1, int Nom2) const
{
    const TPanel3D *a = FindPanel(Nom1), *b = FindPanel(Nom2);
    if (!a || !b)
        return -1e20;
    const double ang = GetAngleFromPanels(Nom1, Nom2);
    if (!Eq(ang, 0) && !Eq(ang, Pi))
        return -1e20;
    double A, B, C, D;
    a->GetABCDPoverhnostiPaneli(0, A, B, C, D);
    double d = A * b->X + B * b->Y + C * b->Z - D;
    // An opposed panel extends from its base point back towards the first one, so its thickness
    // comes off. With the plane at z 10, the base point at 26 and a thickness of 16, the result is
    // 0: the panels touch.
    if (Eq(ang, Pi))
        d -= b->Thickness();
    return d;
}

void TModel3D::GetSmeschenie1(int Nom1, int Nom2, int Poverhn1, int Poverhn2, double &Sm, bool &Sonapr) const
{
    Sm = -1e20;
    Sonapr = false;
    const TPanel3D *a = FindPanel(Nom1), *b = FindPanel(Nom2);
    if (!a || !b)
        return;
    const double ang = GetAngleFromPanels(Nom1, Nom2);
    if (!Eq(ang, 0) && !Eq(ang, Pi))
        return;
    double A, B, C, D;
    a->GetABCDPoverhnostiPaneli(Poverhn1 == 2 ? a->Thickness() : 0, A, B, C, D);
    ZPoint3D n1{A, B, C};
    if (Poverhn1 == 2) {
        // All four coefficients change sign together, which keeps the plane in place and reverses
        // the direction in which distance is counted. A plane 0, 0, 1, 16 becomes 0, 0, -1, -16,
        // and a point at z 20 then gives -4.
        A = -A, B = -B, C = -C, D = -D;
        n1 = {A, B, C};
    }
    ZPoint3D p2{b->X, b->Y, b->Z};
    ZPoint3D n2 = b->GetNormal();
    if (Poverhn2 == 2) {
        p2 = b->GetPnt3DForPlastik(b->Thickness());
        n2 = {-n2.x, -n2.y, -n2.z};
    }
    Sm = A * p2.x + B * p2.y + C * p2.z - D;
    const double dot = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
    if (Eq(dot, 1))
        Sonapr = true;
    else if (Eq(dot, -1))
        Sonapr = false;
}

// Compares the extents of both panels along Axis, 0 for x, 1 for y, otherwise z, then finds the
// line where the chosen faces meet, in the flat coordinates of the first panel. LinPer stays
// zeroed if a panel is missing or the faces do not intersect, even though Gde and Dist are already
// set in the latter case.
void TModel3D::GdePanel(int Axis, int Nom1, int Nom2, int PovPan2, int &Gde, double &Dist, LIN &LinPer)
{
    LinPer = {};
    TPanel3D *a = FindPanel(Nom1), *b = FindPanel(Nom2);
    if (!a || !b) {
        Gde = 0;
        Dist = 0;
        return;
    }
    a->GetGabarit();
    b->GetGabarit();
    auto lo = [&](const ZLine3D &g) { return Axis == 2 ? g.p1.z : (Axis == 1 ? g.p1.y : g.p1.x); };
    auto hi = [&](const ZLine3D &g) { return Axis == 2 ? g.p2.z : (Axis == 1 ? g.p2.y : g.p2.x); };
    const double min1 = lo(a->Gabarit), max1 = hi(a->Gabarit), min2 = lo(b->Gabarit), max2 = hi(b->Gabarit);
    // For a first panel from 0 to 100, a second from 120 to 140 gives 1 and a gap of 20, and one
    // from 80 to 140 gives 1 and -20. One from -10 to 140 covers it and gives 0. The remaining
    // cases give -1, including a second panel from 20 to 60 lying within the first, with Dist -60.
    if (max2 > min1 && max2 >= max1 && min2 > min1) {
        Gde = 1;
        Dist = min2 - max1;
    } else if (max2 > min1 && max2 >= max1 && min2 <= min1) {
        Gde = 0;
        Dist = 0;
    } else {
        Gde = -1;
        Dist = min1 - max2;
    }
    const double t1 = a->Thickness(), t2 = b->Thickness();
    const double d1 = Gde == 1 ? (a->TipPan == 1 ? 0 : t1) : (a->TipPan == 1 ? t1 : 0);
    const double d2 = PovPan2 == 1 ? 0 : t2;
    double A1, B1, C1, D1, A2, B2, C2, D2;
    a->GetABCDPoverhnostiPaneli(d1, A1, B1, C1, D1);
    b->GetABCDPoverhnostiPaneli(d2, A2, B2, C2, D2);
    ZPoint3D q, dir;
    if (!PlanesIntersection(A1, B1, C1, D1, A2, B2, C2, D2, q, dir))
        return;
    // Shifting, turning and shifting back describes the panel's turn about its base point. The
    // inverse removes that turn but keeps the base point in place, so the line still carries model
    // offsets.
    TSumMatrix m;
    m.Sdvig(a->X, a->Y, a->Z);
    m.Rotate(a->FiX, a->FiY, a->FiZ);
    m.Sdvig(-a->X, -a->Y, -a->Z);
    m.InvertMatrix();
    const ZPoint3D q1 = m.GetKoord(q);
    const ZPoint3D q2 = m.GetKoord({q.x + dir.x, q.y + dir.y, q.z + dir.z});
    const ZPoint3D d{q2.x - q1.x, q2.y - q1.y, q2.z - q1.z};
    switch (a->TipPan) {
    case 1:
        LinPer = {{q1.z, q1.y}, {q1.z + 50 * d.z, q1.y + 50 * d.y}};
        break;
    case 2:
        // The second point only shows direction, 50 times d from the first, and is not clipped to
        // the panel. For q1 of 100, 0, 30 and d of 1, 0, 0 the line runs from 100, -30 to 150,
        // -30.
        LinPer = {{q1.x, -q1.z}, {q1.x + 50 * d.x, -q1.z - 50 * d.z}};
        break;
    case 3:
        LinPer = {{q1.x, q1.y}, {q1.x + 50 * d.x, q1.y + 50 * d.y}};
        break;
    default:
        break;
    }
}

void TModel3D::GdePanelPeredZad(int Nom1, int Nom2, int PovPan2, int &Gde, double &Dist, LIN &LinPer)
{
    GdePanel(2, Nom1, Nom2, PovPan2, Gde, Dist, LinPer);
}

void TModel3D::GdePanelVerhNiz(int Nom1, int Nom2, int PovPan2, int &Gde, double &Dist, LIN &LinPer)
{
    GdePanel(1, Nom1, Nom2, PovPan2, Gde, Dist, LinPer);
}

void TModel3D::GdePanelLevoPravo(int Nom1, int Nom2, int PovPan2, int &Gde, double &Dist, LIN &LinPer)
{
    GdePanel(0, Nom1, Nom2, PovPan2, Gde, Dist, LinPer);
}

// Rebuilds the lines of the whole model as seen square to P, replacing the current matrix so that
// scene and model placement play no part. KarkasMatrix is restored on leaving, while
// KarkasViewMatrix keeps the new view. Hidden lines are not processed here.
void TModel3D::ViewOf(const TPanel3D &P, TNaprVzgl NaprVzgl)
{
    TKarkasState &st = KarkasState();
    TMatrixScope keep(st.KarkasMatrix);
    st.KarkasViewMatrix = PanelViewMatrix(P, NaprVzgl);
    st.KarkasMatrix.M44 = st.KarkasViewMatrix;
    for (auto &p : Items)
        p->ZapolniSpLine3D();
}

void TModel3D::PanelVPlane(int Nom, TNaprVzgl NaprVzgl)
{
    if (const TPanel3D *p = FindPanel(Nom))
        ViewOf(*p, NaprVzgl);
}

void TModel3D::PanelVPlaneAdr(const TBlockM &PB, TNaprVzgl NaprVzgl)
{
    for (const auto &p : Items)
        if (p->AdrBlockM == &PB) {
            ViewOf(*p, NaprVzgl);
            return;
        }
}

void TModel3D::PlastikVPlane(int Nom, int NomPl, TNaprVzgl NaprVzgl)
{
    for (const auto &p : Items)
        if (p->NomPan == Nom && p->NomPlastika == NomPl) {
            ViewOf(*p, NaprVzgl);
            return;
        }
}

void TModel3D::RotateOtnLine3D(const ZLine3D &L3D, double Fi)
{
    ZPoint3D pos{X, Y, Z};
    // Only the placement changes; lines already stored keep their old position until
    // ZapolniSpLine3D runs again.
    RotatePlacementAboutLine(pos, FiX, FiY, FiZ, L3D, Fi);
    X = pos.x;
    Y = pos.y;
    Z = pos.z;
}

void TModel3D::Sort()
{
    // Orders panels by their highest z, lowest first, so GetGabarit must have run before. Indexes
    // into Items change here, while the panels themselves stay where they are in memory.
    std::stable_sort(Items.begin(), Items.end(), [](const std::unique_ptr<TPanel3D> &a,
                                                    const std::unique_ptr<TPanel3D> &b) {
        return a->Gabarit.p2.z < b->Gabarit.p2.z;
    });
}

void TModel3D::ZapolniSpLine3D()
{
    TKarkasState &st = KarkasState();
    st.KarkasMetodDraw = MetodDrawModel;
    // The placement is added to whatever the scene has already put into the matrix. Without
    // restoring it, the next model would inherit this one's shift and turn.
    TMatrixScope keep(st.KarkasMatrix);
    st.KarkasMatrix.Sdvig(X, Y, Z);
    st.KarkasMatrix.Rotate(FiX, FiY, FiZ);
    for (auto &p : Items)
        p->ZapolniSpLine3D();
}

void TModel3D::HideLine()
{
    KarkasState().KarkasMetodDraw = MetodDrawModel;
    if (!Visible || NoHiding(MetodDrawModel))
        return;
    GetGabarit();
    Sort();
    // Joint lines are added first, so that the two hiding steps below can cut them like other
    // edges. A pair is visited once here, but in the last step both ways round, because either
    // panel may cover part of the other.
    for (size_t a = 0; a < Items.size(); ++a) {
        if (!Items[a]->Visible)
            continue;
        for (size_t b = a + 1; b < Items.size(); ++b)
            if (Items[b]->Visible && Overlap(Items[a]->Gabarit, Items[b]->Gabarit))
                IntersectPanels(*Items[a], *Items[b]);
    }
    for (auto &p : Items)
        p->HideLine();
    for (size_t a = Items.size(); a-- > 0;) {
        if (!Items[a]->Visible)
            continue;
        for (size_t b = 0; b < Items.size(); ++b)
            if (b != a && Items[b]->Visible && Overlap(Items[a]->Gabarit, Items[b]->Gabarit))
                HidePanels(*Items[a], *Items[b]);
    }
}

void TModel3D::Draw()
{
    TKarkasState &st = KarkasState();
    TScena &sc = KarkasScena();
    // Once some model has switched the scene to kdUserObl, models without their own output buffer
    // draw nothing. The switch made below is not undone at the end of the call.
    if (!Visible || (sc.KudaDraw == kdUserObl && !OblViwoda))
        return;
    TDraftValueScope<TOblBufer *> target(st.TargetObl, OblViwoda);
    st.KarkasMetodDraw = MetodDrawModel;
    if (OblViwoda)
        sc.KudaDraw = kdUserObl;
    else
        for (auto &p : Items)
            if (p->AdrBlockM)
                const_cast<TBlockM *>(p->AdrBlockM)->Structur.AllClear();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto &p : Items) {
        p->Draw();
        if (!sc.TpPanelDraw || !st.TargetObl)
            continue;
        uint32_t col = p->TipPan == 1 ? 0x0000FF : (p->TipPan == 2 ? 0x00FF00 : 0xFF0000);
        TSumMatrix m;
        // The mark at the base point follows the scene's turn only; the scene's shift and the
        // model's own placement are not applied.
        m.Rotate(sc.FiX, sc.FiY, sc.FiZ);
        const ZPoint3D c = m.GetKoord({p->X, p->Y, p->Z});
        AddOkr(st.TargetObl, TPColor{col, false}, 1, -1, OKR{{c.x, c.y}, 10});
        AddOkr(st.TargetObl, TPColor{col, false}, 1, -1, OKR{p->POtvKr, 5});
    }
}

void TModel3D::SetSelect(bool Value)
{
    FSelect = Value;
    for (auto &p : Items)
        p->SetSelect(Value);
    // Redraws from the lines already stored, without rebuilding or hiding again.
    Draw();
}

// ---------------------------------------------------------------------------
// TScena

TScena::TScena() = default;
TScena::~TScena() = default;

TModel3D &TScena::Add(std::unique_ptr<TModel3D> M)
{
    Items.push_back(std::move(M));
    return *Items.back();
}

void TScena::ZapolniSpLine3D()
{
    TSumMatrix &m = KarkasState().KarkasMatrix;
    TMatrixScope keep(m);
    m.Sdvig(X, Y, Z);
    m.Rotate(FiX, FiY, FiZ);
    for (auto &md : Items)
        md->ZapolniSpLine3D();
}

void TScena::Sort()
{
    std::stable_sort(Items.begin(), Items.end(), [](const std::unique_ptr<TModel3D> &a,
                                                    const std::unique_ptr<TModel3D> &b) {
        return a->Gabarit.p2.z < b->Gabarit.p2.z;
    });
}

void TScena::HideLine()
{
    // The mode read here is thread-wide and each model overwrites it with its own MetodDrawModel,
    // so it holds whichever was stored last. Returning here skips the hiding inside the models as
    // well.
    if (!Visible || NoHiding(KarkasState().KarkasMetodDraw))
        return;
    // Boxes must be current before anything is sorted or compared. The same three steps as within
    // a model follow: joints between models, each model on its own, then hiding between models.
    for (auto &m : Items) {
        m->GetGabarit();
        m->Sort();
    }
    Sort();
    auto panels = [](TModel3D &A, TModel3D &B, bool Hide) {
        if (Hide) {
            for (size_t a = A.Items.size(); a-- > 0;) {
                TPanel3D &pa = *A.Items[a];
                if (!pa.Visible)
                    continue;
                for (auto &pb : B.Items)
                    if (pb->Visible && Overlap(pa.Gabarit, pb->Gabarit))
                        HidePanels(pa, *pb);
            }
            return;
        }
        for (auto &pa : A.Items)
            if (pa->Visible)
                for (auto &pb : B.Items)
                    if (pb->Visible && Overlap(pa->Gabarit, pb->Gabarit))
                        IntersectPanels(*pa, *pb);
    };
    for (size_t a = 0; a < Items.size(); ++a)
        if (Items[a]->Visible)
            for (size_t b = a + 1; b < Items.size(); ++b)
                if (Items[b]->Visible && Overlap(Items[a]->Gabarit, Items[b]->Gabarit))
                    panels(*Items[a], *Items[b], false);
    for (auto &m : Items)
        m->HideLine();
    for (size_t a = Items.size(); a-- > 0;)
        if (Items[a]->Visible)
            for (size_t b = 0; b < Items.size(); ++b)
                if (b != a && Items[b]->Visible && Overlap(Items[a]->Gabarit, Items[b]->Gabarit))
                    panels(*Items[a], *Items[b], true);
}

void TScena::RotateOtnLine3D(const ZLine3D &L3D, double Fi)
{
    ZPoint3D pos{X, Y, Z};
    RotatePlacementAboutLine(pos, FiX, FiY, FiZ, L3D, Fi);
    X = pos.x;
    Y = pos.y;
    Z = pos.z;
}

// Finds the stored line nearest to p in the view. There is no distance limit, so the caller has to
// judge whether the hit is close enough. With no hit both numbers are -1, and P3D and TipPoverhn
// keep their previous values. The numbers are positions in the current sorted order and go stale
// after the next HideLine.
void TScena::GetObject3D(const Pnt &p, int &NomModel3D, int &NomPanel3D, ZLine3D &Line3D, ZPoint3D &P3D,
                         TTipPoverhn &TipPoverhn) const
{
    NomModel3D = -1;
    NomPanel3D = -1;
    Line3D = {};
    if (!Visible)
        return;
    const bool hide = KarkasState().KarkasMetodDraw == mdHideLine;
    double best = 1e20;
    for (size_t m = 0; m < Items.size(); ++m) {
        const TModel3D &md = *Items[m];
        if (!md.Visible)
            continue;
        for (size_t k = 0; k < md.Items.size(); ++k) {
            const TPanel3D &pan = *md.Items[k];
            if (!pan.Visible)
                continue;
            for (const TPrizma &pr : pan.Items)
                for (const TPoligon &f : pr.Items) {
                    if (hide && f.C <= 0)
                        continue;
                    for (const TLine3D &l : f.SpLine3D.Items) {
                        if (l.L3D.TipL == 10)
                            continue;
                        const LIN s = Line3DToLin(l.L3D);
                        LIN perp;
                        double len = 0;
                        PerpendicularToLin(s, p, perp, len);
                        Pnt foot = perp.pl2;
                        // If the perpendicular misses the segment, the nearer end counts instead.
                        // For a segment from 0, 0 to 10, 0 and p at 13, 4 the foot 13, 0 lies
                        // outside, so the end 10, 0 is taken with length 5.
                        if (!PntOnLin(foot, s)) {
                            const double d1 = std::hypot(s.xl1() - p.xp, s.yl1() - p.yp);
                            const double d2 = std::hypot(s.xl2() - p.xp, s.yl2() - p.yp);
                            if (d1 >= best && d2 >= best)
                                continue;
                            if (d2 <= d1) {
                                foot = s.pl2;
                                len = d2;
                            } else {
                                foot = s.pl1;
                                len = d1;
                            }
                        }
                        // An equal perpendicular distance passes, so of two lines lying on top of
                        // each other the later one wins.
                        if (len > best)
                            continue;
                        best = len;
                        NomModel3D = int(m);
                        NomPanel3D = int(k);
                        TipPoverhn = f.Poverhn;
                        Line3D = l.L3D;
                        P3D = {foot.xp, foot.yp, ZOnLine3D(l.L3D, foot)};
                    }
                }
        }
    }
}

void TScena::SetNewMetodDrawModel3D(TMetodDraw MetodDraw)
{
    for (auto &m : Items)
        m->MetodDrawModel = MetodDraw;
}

void TScena::Draw()
{
    if (!Visible)
        return;
    // The lines have to be rebuilt before hiding, since hiding cuts and erases them in place; this
    // step also stores the drawing mode that HideLine tests.
    ZapolniSpLine3D();
    HideLine();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto &m : Items)
        m->Draw();
}

void TScena::SetSelect(bool Value)
{
    FSelect = Value;
    for (auto &m : Items)
        m->SetSelect(Value);
}

} // namespace legacy::karkas
