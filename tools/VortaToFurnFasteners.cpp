// The fastener pass of the sheet conversion: the legacy fasteners of the
// converted panels placed between their 3D panels, with their holes.
#include "tools/VortaToFurn.h"

#include "tools/VorFastenerImport.h"

#include "core/XBSFormat.h"
#include "draft2d/legacy/UnitMebD.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnEps.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace {

// The plane is the set of points x with N * x = D. Between two vectors * is the dot product and /
// is the cross product throughout these helpers. N has to stay unit length, since distances are
// read straight off as N * x - D.
struct TFacePlane
{
    TVector3d N;   // unit normal
    double D = 0;  // N * x = D
};

// A zero vector comes back unchanged, so there is no division by zero, but the callers then go on
// with a zero direction.
TVector3d Unit(const TVector3d &V)
{
    const double l = V.Length();
    return l > 0 ? V / l : V;
}

// Rodrigues: V turned about the unit axis K by Angle.
TVector3d Turn(const TVector3d &V, const TVector3d &K, double Angle)
{
    const double c = std::cos(Angle), s = std::sin(Angle);
    return V * c + (K / V) * s + K * ((K * V) * (1 - c));
}

// Sets Obj's axes in world coordinates: Z and a Y to be made square to it.
void Basis(TObject3D &Obj, const TVector3d &Z, const TVector3d &YHint)
{
    // X is taken as YHint x Z and Y is then rebuilt as Z x X, which makes a right-handed set. With
    // Z (0,0,1) and YHint (0,3,4), X becomes (1,0,0) and Y (0,1,0). YHint must not be parallel to
    // Z, or X and Y come out zero.
    const TVector3d z = Unit(Z);
    const TVector3d x = Unit(YHint / z);
    const TVector3d y = z / x;
    Obj.OrientGCS(z, y);
}

// The turn that takes From into To (unit vectors), applied to the world axes.
void TurnInto(TObject3D &Obj, const TVector3d &From, const TVector3d &To)
{
    // The cross product gives the turning axis and the sine, the dot product the cosine. From
    // (1,0,0) to (0,0,1) the axis is (0,-1,0) and the angle a quarter turn, so world Z ends at
    // (-1,0,0) and Y stays.
    TVector3d axis = From / To;
    const double s = axis.Length();
    const double c = From * To;
    TVector3d ax(1, 0, 0), ay(0, 1, 0), az(0, 0, 1);
    // Below this length the axis has no usable direction. Vectors that already agree need no turn
    // and keep the world axes; opposite ones are handled in the other branch.
    if (s > 1e-12) {
        axis = axis / s;
        const double a = std::atan2(s, c);
        ax = Turn(ax, axis, a);
        ay = Turn(ay, axis, a);
        az = Turn(az, axis, a);
    } else if (c < 0) {
        // Opposite: half a turn about any square axis.
        TVector3d k = std::fabs(From.x) < 0.9 ? TVector3d(1, 0, 0) : TVector3d(0, 1, 0);
        // Crossing with From makes k square to it. The helper axis was picked away from From so
        // that this product cannot vanish.
        k = Unit(k / From);
        ax = Turn(ax, k, std::numbers::pi);
        ay = Turn(ay, k, std::numbers::pi);
        az = Turn(az, k, std::numbers::pi);
    }
    (void)ax;
    // Z and Y are enough to fix the orientation, since X follows from them.
    Obj.OrientGCS(az, ay);
}

// A position is stored in the owner's coordinates, so the world point is first brought into the
// owner; an object without an owner takes it as it is.
void SetGlobalPosition(TObject3D &Obj, const TVector3d &P)
{
    Obj.SetPosition(Obj.Owner() ? Obj.Owner()->GlobalToObject(P) : P);
}

// The line where two planes meet, and the point of it nearest to Q.
bool Intersect(const TFacePlane &A, const TFacePlane &B, TVector3d &Dir, TVector3d &P0)
{
    const TVector3d u = A.N / B.N;
    const double l2 = u * u;
    // With unit normals the length of u is the sine of the angle between the planes, so this
    // rejects parallel faces. Dir and P0 are then left unset and must not be used.
    if (std::sqrt(l2) <= Eps)
        return false;
    // P0 is built from the two normals alone, which makes it the point of the line nearest the
    // world origin. For the planes x = 5 and y = 3 it is (5,3,0) with Dir (0,0,1). Swapping A and
    // B reverses Dir but keeps the line.
    P0 = ((B.N / u) * A.D + (u / A.N) * B.D) / l2;
    Dir = u / std::sqrt(l2);
    return true;
}

// Dir must be a unit vector, otherwise the distance along the line is scaled wrongly.
TVector3d ProjectOnLine(const TVector3d &Q, const TVector3d &P0, const TVector3d &Dir)
{
    return P0 + Dir * ((Q - P0) * Dir);
}

// Collects the owners above A, then climbs from B; the first one already collected is the
// innermost list holding both objects. A joint placed there belongs to neither panel's own branch.
// Without a shared list, A's owner is used.
T3DObjectList *CommonOwner(TObject3D *A, TObject3D *B)
{
    std::unordered_set<T3DObjectList *> up;
    for (T3DObjectList *o = A->Owner(); o; o = o->Owner())
        up.insert(o);
    for (T3DObjectList *o = B->Owner(); o; o = o->Owner())
        if (up.count(o))
            return o;
    return A->Owner();
}

} // namespace

// What the pass knows of one converted panel.
struct TLDWPanelRef
{
    TBlockM *M = nullptr;
    TObject3D *Panel = nullptr;

    // Front and Back are the panel's upper and lower Z in its own coordinates. Whatever is not a
    // TFurnPanel is cast unchecked to TCustomExtrusionBody, so the panel list must hold nothing
    // else. Such a body may have a negative thickness: at -16 Front is 0, Back is -16 and Full is
    // still 16.
    double Front() const
    {
        if (auto *p = dynamic_cast<TFurnPanel *>(Panel))
            return p->HighZ();
        const double t = static_cast<TCustomExtrusionBody *>(Panel)->Thickness();
        return std::max(t, 0.0);
    }
    double Back() const
    {
        if (auto *p = dynamic_cast<TFurnPanel *>(Panel))
            return p->LowZ();
        const double t = static_cast<TCustomExtrusionBody *>(Panel)->Thickness();
        return std::min(t, 0.0);
    }
    double Full() const { return Front() - Back(); }
    // A sheet point in the panel's plane (by the panel's family), z given.
    TVector3d Local(const Pnt &P, double Z) const
    {
        switch (M->Tip) {
        case 1: case 6: case 9: return TVector3d(P.xp - M->p.xp, P.yp - M->p.yp, Z);
        // In this family the sheet's vertical axis runs against the legacy xp, hence the plus.
        // With p.zp = 50 and p.xp = 100, the sheet point (80,-70) becomes (30,30).
        case 2: case 5: case 8: return TVector3d(P.xp - M->p.zp, P.yp + M->p.xp, Z);
        default: return TVector3d(P.xp - M->p.zp, P.yp - M->p.yp, Z);
        }
    }
    TVector3d Global(const Pnt &P, double Z) const { return Panel->ObjectToGlobal(Local(P, Z)); }
    // Directions go through the normal transform, which leaves out the panel's position, and are
    // made unit again because the planes and turns rely on that.
    TVector3d GlobalDir(const TVector3d &D) const { return Unit(Panel->NObjectToGlobal(D)); }
    // The face on a side, in world coordinates.
    TFacePlane Face(bool Front_) const
    {
        TFacePlane pl;
        // The normal points out of the panel on either side, so the two faces of one panel have
        // opposite normals.
        pl.N = GlobalDir(TVector3d(0, 0, Front_ ? 1 : -1));
        const TVector3d at = Panel->ObjectToGlobal(TVector3d(0, 0, Front_ ? Front() : Back()));
        pl.D = pl.N * at;
        return pl;
    }
};

class TLDWFastenerPass
{
public:
    TLDWFastenerPass(std::vector<TBlockM *> &Legacy, std::vector<TObject3D *> &Panels,
                     TFastenerImporter &FastImp, TFastenersCache &Cache, T3DObjectList *Dest)
        : FFastImp(FastImp), FCache(Cache), FDest(Dest)
    {
        // The two lists run in parallel: entry i of Panels is the 3D panel made from entry i of
        // Legacy, so Panels must be at least as long.
        for (size_t i = 0; i < Legacy.size(); ++i)
            FPanels.push_back({Legacy[i], Panels[i]});
    }

    void Run()
    {
        // Both panels of a joint carry a record of it, and placed joints are not remembered here.
        // Whether a record makes a fastener rests on its TipIz, Tipkr and panel list alone.
        for (size_t pi = 0; pi < FPanels.size(); ++pi) {
            TBlockM &m = *FPanels[pi].M;
            for (int k = 0; k < m.OblKrepPanel.Count(); ++k)
                OneFastener(*m.OblKrepPanel.Items(k));
        }
    }

private:
    // The pointer leads into FPanels, which is filled in the constructor and must not grow during
    // the pass. Null means the number belongs to no converted panel, and callers then drop the
    // fastener or that side of it.
    const TLDWPanelRef *PanelOf(int32_t Number) const
    {
        for (const TLDWPanelRef &p : FPanels)
            if (p.M->NomerPanel == Number)
                return &p;
        return nullptr;
    }
    // The halves of one joint are matched by equal nom() values; the first match on the panel is
    // taken.
    static TKrepeg *PartnerOn(const TLDWPanelRef &P, const TKrepeg &K)
    {
        for (int i = 0; i < P.M->OblKrepPanel.Count(); ++i)
            if (P.M->OblKrepPanel.Items(i)->nom() == K.nom())
                return P.M->OblKrepPanel.Items(i);
        return nullptr;
    }

    TFastener *NewFastener(T3DObjectList *Owner, const QString &Name)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(Owner);
        f->SetName(Name);
        return f;
    }

    // The library model of a legacy fastener, built once per conversion.
    TFastener *LibraryFastener(T3DObjectList *Owner, const TKrepeg &K)
    {
        TCachedFastener *cached = FCache.Find(K);
        if (!cached) {
            TParamKrepej pk(K.Tipkr);
            pk.imj = K.txt;
            pk.MasParam = K.MasParamKr;
            pk.MasCount = int32_t(K.MasParamKr.size());
            TDesigner3D *ds = FDest->DS();
            T3DPtr<T3DObjectList> scratch = TObject3D::CreateTemp<T3DObjectList>(ds);
            T3DPtr<TFurnArticle> articlePtr = TObject3D::CreateTemp<TFurnArticle>(ds);
            TFurnArticle &article = *articlePtr;
            // When the conversion fails nothing is cached: the caller still gets a named fastener
            // without a library model, and the next such record tries again.
            if (FFastImp.ConvertFastener(article, pk, scratch.get())) {
                scratch->Build();
                T3DPtr<TCachedFastener> c = TObject3D::CreateTemp<TCachedFastener>(ds);
                TList3D rotated;
                const TUIDList &uids = article.RotationList();
                // The article lists its rotating parts by identifier, so they are looked up while
                // the scratch model is still alive; identifiers that find no object are passed
                // over.
                for (int i = 0; i < uids.Count(); ++i)
                    if (TObject3D *o = ds->UIDGen()->GetObjectByID(uids.GetIDs(i)))
                        rotated.Add(o);
                c->MakeFromModel(scratch.get(), &rotated);
                article.AssignToFastener(c.get());
                c->SetName(K.txt);
                // The copy of the legacy fastener is what later look-ups are compared with, so it
                // has to be set before the entry is of use to the cache.
                c->SetData(K.Copy());
                cached = FCache.Add(std::move(c));
            }
        }
        TFastener *f = NewFastener(Owner, K.txt);
        if (cached) {
            f->Assign(cached);
            f->SetName(K.txt);
        }
        f->Build();
        return f;
    }

    // The holes of K on panel P, in F's own coordinates.
    void AddHoles(TFastener &F, const TKrepeg &K, const TLDWPanelRef &P)
    {
        for (int i = 0; i < K.MasOtw.Count(); ++i) {
            const TpntOtw &o = K.MasOtw.Items(i);
            // A through hole ignores its own depth and takes the panel's thickness. Holes with
            // next to no diameter or depth are skipped.
            const double depth = o.skw ? P.M->Z : o.Gl;
            if (o.diam < Eps || depth < Eps)
                continue;
            double z;
            TVector3d dir;
            if (o.torec) {
                // An edge hole runs in the panel's plane at the angle Ugolk, in radians. Its dx
                // counts from the front or the back: at thickness 16 and dx 5, z is 11 when
                // speredi is set and 5 otherwise.
                z = o.speredi ? P.Full() - o.dx : o.dx;
                dir = TVector3d(std::cos(o.Ugolk), std::sin(o.Ugolk), 0);
            } else if (o.speredi) {
                // A face hole starts on its face and goes into the panel. With thickness 16 and
                // depth 12, one from the front runs from z 16 down to z 4.
                z = P.M->Z;
                dir = TVector3d(0, 0, -1);
            } else {
                z = 0;
                dir = TVector3d(0, 0, 1);
            }
            THole *h = F.Holes().NewHole();
            h->SetDiameter(o.diam);
            h->Depth = depth;
            h->DrillMode = o.skw ? hdmThrough : hdmBlind;
            h->Position = F.GlobalToObject(P.Global(o.tp2, z));
            h->Direction = Unit(F.NGlobalToObject(P.GlobalDir(dir)));
        }
    }

    void MakeHoles(TFastener &F, const TKrepeg &K, const TLDWPanelRef &P1, const TKrepeg *Partner,
                   const TLDWPanelRef *P2)
    {
        F.SetParamOffset(P1.Full());
        AddHoles(F, K, P1);
        // The second side is added only when both the partner record and its panel are given, so
        // one-panel fasteners pass null for both.
        if (Partner && P2)
            AddHoles(F, *Partner, *P2);
    }

    // Call this after the last hole has been added, since drilling and the model made from the
    // holes both work from the list as it stands.
    void Finish(TFastener &F)
    {
        F.DrillHoles();
        F.MakeFromHoles();
        F.Build();
    }

    void OneFastener(TKrepeg &K);
    void Corner(TKrepeg &K, bool Library);
    void Hinge(TKrepeg &K);
    void DoubleMiniFix(TKrepeg &K);
    void ScrewOrDowel(TKrepeg &K, bool Dowel);
    void ShelfPin(TKrepeg &K, TFastener *F, const TLDWPanelRef &P);
    void HoleGroup(TKrepeg &K);

    TFastenerImporter &FFastImp;
    TFastenersCache &FCache;
    T3DObjectList *FDest;
    std::vector<TLDWPanelRef> FPanels;
};

// Picks the handler from TipIz and Tipkr; combinations not listed leave nothing in the model. A
// handler also returns quietly when a panel or partner record it needs cannot be found.
void TLDWFastenerPass::OneFastener(TKrepeg &K)
{
    if (K.TipIz == 1) {
        switch (K.Tipkr) {
        case 1: Corner(K, true); break;
        case 2: case 5: case 6: ScrewOrDowel(K, false); break;
        case 3: {
            if (K.MasP.empty())
                return;
            // Only the first listed panel matters to the pin; unlike HoleGroup, this branch
            // accepts a longer list.
            const TLDWPanelRef *p = PanelOf(K.MasP[0]);
            if (!p)
                return;
            TFastener *f = NewFastener(p->Panel->Owner(), K.txt);
            f->SetDatumMode(fdmFaceFace);
            f->SetParamType(pftShelfPin);
            ShelfPin(K, f, *p);
            break;
        }
        case 4: ScrewOrDowel(K, true); break;
        case 7: Corner(K, false); break;
        case 8: case 9: HoleGroup(K); break;
        case 10: case 11: Hinge(K); break;
        case 13: DoubleMiniFix(K); break;
        default: break;
        }
    } else if (K.TipIz == 2 && K.Tipkr == 9) {
        HoleGroup(K);
    } else if (K.TipIz == 0 && K.Tipkr == 3) {
        HoleGroup(K);
    }
}

void TLDWFastenerPass::Corner(TKrepeg &K, bool Library)
{
    if (K.MasP.size() != 2)
        return;
    const TLDWPanelRef *p1 = PanelOf(K.MasP[0]);
    const TLDWPanelRef *p2 = PanelOf(K.MasP[1]);
    if (!p1 || !p2)
        return;
    TKrepeg *partner = PartnerOn(*p2, K);
    if (!partner)
        return;
    const TFacePlane a = p1->Face(K.Speredi);
    const TFacePlane b = p2->Face(partner->Speredi);
    T3DObjectList *owner = CommonOwner(p1->Panel, p2->Panel);
    TVector3d dir, p0;
    if (Library) {
        if (!Intersect(a, b, dir, p0))
            return;
        TFastener *f = LibraryFastener(owner, K);
        f->SetParamType(pftLCorner);
        // The line lies in both faces, so b's normal is already square to it and becomes Y
        // exactly. For panels at a right angle X then falls on a's normal.
        Basis(*f, dir, b.N);
        // The sheet point may be taken at z 0: shifting it through the panel's thickness moves it
        // square to the line and leaves its projection the same.
        SetGlobalPosition(*f, ProjectOnLine(p1->Global(K.tp2, 0), p0, dir));
        // Holes that came with the library model are kept; the sheet's holes are used only when it
        // has none.
        if (f->Holes().Count() == 0) {
            MakeHoles(*f, K, *p1, partner, p2);
            Finish(*f);
        }
        return;
    }
    TFastener *f = NewFastener(owner, K.txt);
    f->SetParamType(pftMiniFix);
    f->SetDatumMode(fdmFaceFace);
    // The minifix runs its line the other way and takes the first normal.
    if (!Intersect(b, a, dir, p0))
        return;
    // With a facing X and b facing Y, the line now runs along -Z, Y is a's normal and X is b's
    // normal, so the roles of the two panels are swapped against the library corner.
    Basis(*f, dir, a.N);
    SetGlobalPosition(*f, ProjectOnLine(p1->Global(K.tp2, 0), p0, dir));
    MakeHoles(*f, K, *p1, partner, p2);
    Finish(*f);
}

void TLDWFastenerPass::ScrewOrDowel(TKrepeg &K, bool Dowel)
{
    if (K.MasP.size() < 2)
        return;
    const TLDWPanelRef *p1 = PanelOf(K.MasP[0]);
    const TLDWPanelRef *p2 = PanelOf(K.MasP[1]);
    if (!p1 || !p2)
        return;
    TKrepeg *partner = PartnerOn(*p2, K);
    if (!partner)
        return;
    T3DObjectList *owner = CommonOwner(p1->Panel, p2->Panel);
    // A screw starts on the face its record names and points into the panel; a dowel starts on the
    // opposite face and points towards the named one. For a panel from z 0 to 16 with Speredi set,
    // the screw sits at 16 facing down and the dowel at 0 facing up.
    const bool front = Dowel ? !K.Speredi : K.Speredi;
    const TVector3d dir = p1->GlobalDir(TVector3d(0, 0, front ? -1 : 1));
    const double level = front ? p1->Front() : p1->Back();
    TFastener *f;
    if (Dowel) {
        f = NewFastener(owner, K.txt);
        f->SetDatumMode(fdmFaceButt);
        f->SetParamType(pftPin);
    } else {
        f = LibraryFastener(owner, K);
        // The library holes are dropped because MakeHoles adds the sheet's own; keeping them would
        // give two sets.
        f->Holes().Clear();
        f->SetParamType(pftScrew);
    }
    // The fastener's X axis is the one that runs along the screw or dowel.
    TurnInto(*f, TVector3d(1, 0, 0), dir);
    SetGlobalPosition(*f, p1->Global(K.tp2, level));
    MakeHoles(*f, K, *p1, partner, p2);
    Finish(*f);
}

void TLDWFastenerPass::ShelfPin(TKrepeg &K, TFastener *F, const TLDWPanelRef &P)
{
    const TVector3d dir = P.GlobalDir(TVector3d(0, 0, K.Speredi ? -1 : 1));
    const double level = K.Speredi ? P.Front() : P.Back();
    TVector3d at = P.Global(K.tp2, level);
    // The third parameter, when present, shifts the pin along world Y, not along the panel's own
    // Y.
    if (K.MasParamKr.size() > 2)
        at.y += K.MasParamKr[2];
    // Y points down and X comes out against dir, away from the panel: for dir (1,0,0), Z is
    // (0,0,1) and X is (-1,0,0). The panel's normal must not be vertical, or the cross product is
    // zero.
    Basis(*F, dir / TVector3d(0, 1, 0), TVector3d(0, -1, 0));
    SetGlobalPosition(*F, at);
    MakeHoles(*F, K, P, nullptr, nullptr);
    Finish(*F);
}

void TLDWFastenerPass::HoleGroup(TKrepeg &K)
{
    if (K.MasP.size() != 1)
        return;
    const TLDWPanelRef *p = PanelOf(K.MasP[0]);
    if (!p)
        return;
    TFastener *f = NewFastener(p->Panel->Owner(), K.txt);
    f->SetDatumMode(K.TipIz == 0 && K.Tipkr == 3 ? fdmFaceFace : fdmFace);
    static const char *const NotForEstimate[] = {"Отв.г", "Отв. г", "Отв.с", "Отв.т"};
    // The marks are matched anywhere in the name and with regard to case, so renaming a hole can
    // bring it into the estimate.
    for (const char *s : NotForEstimate)
        if (K.txt.contains(QString::fromUtf8(s)))
            f->SetForEstimate(false);
    if (K.TipIz == 0)
        f->SetForEstimate(false);
    if (K.TipIz == 0 && K.Tipkr == 3) {
        f->SetParamType(pftShelfPin);
        ShelfPin(K, f, *p);
        return;
    }
    TVector3d dir;
    double level;
    if (K.TipIz == 1) {
        dir = p->GlobalDir(TVector3d(0, 0, K.Speredi ? -1 : 1));
        level = K.Speredi ? p->Front() : p->Back();
    } else {
        level = 0;
        if (K.MasOtw.Count() > 0) {
            const TpntOtw &o = K.MasOtw.Items(0);
            // Without holes the level stays 0. Otherwise the first hole sets it for the whole
            // group: thickness 16 and dx 5 give 11 from the front and 5 from the back.
            level = o.speredi ? p->Full() - o.dx : o.dx;
        }
        dir = p->GlobalDir(TVector3d(std::cos(K.ugol), std::sin(K.ugol), 0));
    }
    // Here the fastener's negative Z axis follows the drilling direction, unlike the screws, which
    // use X.
    TurnInto(*f, TVector3d(0, 0, -1), dir);
    SetGlobalPosition(*f, p->Global(K.tp2, level));
    MakeHoles(*f, K, *p, nullptr, nullptr);
    Finish(*f);
}

void TLDWFastenerPass::Hinge(TKrepeg &K)
{
    if (K.MasP.empty())
        return;
    const TLDWPanelRef *p1 = PanelOf(K.MasP[0]);
    if (!p1)
        return;
    const TLDWPanelRef *p2 = K.MasP.size() > 1 ? PanelOf(K.MasP[1]) : nullptr;
    TKrepeg *partner = nullptr;
    if (K.MasP.size() > 1) {
        // A listed second panel without its half of the hinge gives no
        // second face: the hinge is left out, as a corner would be.
        if (!p2 || !(partner = PartnerOn(*p2, K)))
            return;
    }
    const TFacePlane a = p1->Face(K.Speredi);
    TFacePlane b;
    if (p2) {
        b = p2->Face(partner->Speredi);
    } else {
        // With a single panel the world plane z = 0, facing up Z, stands in for the second face.
        b.N = TVector3d(0, 0, 1);
        b.D = 0;
    }
    T3DObjectList *owner = p2 ? CommonOwner(p1->Panel, p2->Panel) : p1->Panel->Owner();
    TFastener *f = NewFastener(owner, K.txt);
    f->SetDatumMode(fdmFaceFace);
    f->SetParamType(pftHinge);
    TVector3d dir, p0;
    const TVector3d d = p1->GlobalDir(TVector3d(std::cos(K.ugol), std::sin(K.ugol), 0));
    TFacePlane b2 = b;
    if (Intersect(a, b, dir, p0)) {
        Basis(*f, dir, b.N);
        SetGlobalPosition(*f, ProjectOnLine(p1->Global(K.tp2, 0), p0, dir));
    } else {
        // Parallel faces share no line, so the hinge goes on the face opposite the one its record
        // names. X becomes a's normal and Y the hinge's own direction d in the panel's plane.
        SetGlobalPosition(*f, p1->Global(K.tp2, K.Speredi ? p1->Back() : p1->Front()));
        Basis(*f, a.N / d, d);
        b2.N = d;
    }
    MakeHoles(*f, K, *p1, partner, p2);
    Finish(*f);
    // How far the panel's edges stand past the second face, in the first
    // panel's coordinates.
    const auto toLocal = [&](const TFacePlane &G) {
        TFacePlane l;
        l.N = Unit(p1->Panel->NGlobalToObject(G.N));
        // As N is a unit vector, N * D is a point of the plane. It is moved into the panel's
        // coordinates and D is measured again there, since the panel's origin differs from the
        // world's.
        const TVector3d at = p1->Panel->GlobalToObject(G.N * G.D);
        l.D = l.N * at;
        return l;
    };
    const TFacePlane la = toLocal(a), lb = toLocal(b2);
    // This is the floor of the result; it also stays when the first panel is not a TFurnPanel.
    double offset = -100;
    if (auto *panel = dynamic_cast<TFurnPanel *>(p1->Panel)) {
        T2DPoint mn, mx;
        panel->Contour().Gabarits(mn, mx);
        const T2DPoint corners[4] = {mn, T2DPoint{mx.x, mn.y}, mx, T2DPoint{mn.x, mx.y}};
        for (const T2DPoint &c : corners) {
            TVector3d v(c.x, c.y, 0);
            // Each corner of the contour's bounding box is first dropped onto the first face, so a
            // tilted second face is measured at that face's level.
            v = v - la.N * (la.N * v - la.D);
            // With the second face at x = 10 facing X and corners at x 0 and 400, the distances
            // are -10 and 390, and the offset becomes 10.
            const double dist = lb.N * v - lb.D;
            // Beyond the second face counts positive.
            offset = std::max(offset, -dist);
        }
    }
    f->GetParams()->WriteFloat("HingeOffset", offset);
}

void TLDWFastenerPass::DoubleMiniFix(TKrepeg &K)
{
    if (K.MasP.size() < 2)
        return;
    const TLDWPanelRef *pa = PanelOf(K.MasP[0]);
    const TLDWPanelRef *pb = PanelOf(K.MasP[1]);
    if (!pa || !pb)
        return;
    TKrepeg *kb = PartnerOn(*pb, K);
    if (!kb || K.MasOtw.Count() == 0 || kb->MasOtw.Count() == 0)
        return;
    T3DObjectList *owner = CommonOwner(pa->Panel, pb->Panel);
    TFastener *f = NewFastener(owner, K.txt);
    f->SetDatumMode(fdmFaceEdge);
    f->SetParamType(pftDblMiniFix);
    f->SetParamOffset(pa->Full());
    const TVector3d n = pa->GlobalDir(TVector3d(0, 0, K.Speredi ? 1 : -1));
    const TVector3d a = pa->Global(K.MasOtw.Items(0).tp2, K.Speredi ? pa->Front() : pa->Back());
    const TVector3d b = pb->Global(kb->MasOtw.Items(0).tp2, kb->Speredi ? pb->Front() : pb->Back());
    // Z is the outward normal and X ends up pointing from the first panel's hole to the second's.
    // The holes must therefore not lie one above the other along n.
    Basis(*f, n, n / Unit(b - a));
    // The origin is halfway between the first holes of both records, taken at z 0 of their panels:
    // holes at x 100 and 134 put it at 117.
    SetGlobalPosition(*f, (pa->Global(K.MasOtw.Items(0).tp2, 0) + pb->Global(kb->MasOtw.Items(0).tp2, 0)) / 2);
    MakeHoles(*f, K, *pa, kb, pb);
    // Third and fourth panels: a pair without its partner adds no holes.
    if (K.MasP.size() > 2)
        if (const TLDWPanelRef *pc = PanelOf(K.MasP[2]))
            if (TKrepeg *kc = PartnerOn(*pc, K)) {
                const TLDWPanelRef *pd = K.MasP.size() > 3 ? PanelOf(K.MasP[3]) : nullptr;
                TKrepeg *kd = pd ? PartnerOn(*pd, K) : nullptr;
                MakeHoles(*f, *kc, *pc, kd, kd ? pd : nullptr);
            }
    const TVector3d at = f->Owner() ? f->Owner()->ObjectToGlobal(f->Position()) : f->Position();
    // Records with TipIz 0 and Tipkr 13 get no fastener of their own from OneFastener; their holes
    // join this one when they lie close enough. The limit is strict: 30 units away is taken, 31 is
    // not.
    for (const TLDWPanelRef &p : FPanels)
        for (int i = 0; i < p.M->OblKrepPanel.Count(); ++i) {
            const TKrepeg &o = *p.M->OblKrepPanel.Items(i);
            if (o.TipIz == 0 && o.Tipkr == 13 && (p.Global(o.tp2, 0) - at).Length() < 31)
                AddHoles(*f, o, p);
        }
    Finish(*f);
}

// ---------------------------------------------------------------------------

void TLDWImporter::ConvertFasteners()
{
    TObject3D *dest = FDest;
    dest->BeginUpdate();
    struct TEnd
    {
        TObject3D *D;
        // Closing the update in a destructor keeps it paired with BeginUpdate even if the pass
        // throws. The guard is declared before the pass, so it runs after the pass is gone.
        ~TEnd() { D->EndUpdate(); }
    } end{dest};
    // Needs the panel pass to be complete: a joint whose second panel is not yet in these lists
    // would be dropped.
    TLDWFastenerPass pass(FBlockMList, FPanelList, *FFastenerImp, *FFastCache, FDest);
    pass.Run();
}
