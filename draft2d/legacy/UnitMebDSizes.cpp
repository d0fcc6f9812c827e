// A panel's figures for specifications and cutting lists: sizes finished
// and cut, edge lengths, edge-band parts, and the names of its materials,
// fasteners, grooves and facings.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/UnitMebDImpl.h"

#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Works out a panel's sizes, edge lengths and edge band parts from its contour, and gathers the
// names of what it is made of. Straight panels are measured by contour bounds, bent ones by
// contour length. Where there are edge bands, the contour is first trimmed into WorkOblU, a work
// buffer shared by the size methods, so each result must be measured before the next trim
// overwrites it. The name collectors append to the caller's list without duplicates, so several
// panels can share one.
void SizesExtent(const TOblBufer &B, double &W, double &H, Pnt *Min = nullptr, Pnt *Max = nullptr)
{
    Pnt a, b;
    B.GabaritM(a, b);
    W = b.xp - a.xp;
    H = b.yp - a.yp;
    if (Min)
        *Min = a;
    if (Max)
        *Max = b;
}

void SizesAddOnce(QStringList &L, const QString &S)
{
    if (!L.contains(S))
        L << S;
}

} // namespace

double TBlockM::FirstMaterialThickness() const
{
    return ParamM.Count() > 0 ? ParamM.Items(0).tlM : 0;
}

bool TBlockM::SheetMaterial() const
{
    return ParamM.Count() > 0 && ParamM.Items(0).tipM == 2;
}

// Any entry in OblRasklad is enough; otherwise one contour element carrying a band decides.
bool TBlockM::EsKromka() const
{
    if (OblRasklad.Count() > 0)
        return true;
    if (const TOblBufer *k = KonturPaneli())
        for (int i = 0; i < k->Count(); ++i)
            if (!k->Items(i)->MasKromka.empty())
                return true;
    return false;
}

void TBlockM::BentExtent(double &W, double &H) const
{
    double t = 0;
    for (int i = 0; i < ParamM.Count(); ++i)
        t += ParamM.Items(i).tlM;
    const TOblBufer *k = KonturPaneli();
    // The contour runs round the bent strip, so half of it is length plus thickness. A strip 600
    // long and 16 thick has a contour of 1232, and 1232 / 2 - 16 = 600.
    W = (k ? ContourLength(*k, false) : 0) / 2 - t;
    H = Z;
}

// Decides which size comes first. Bent panels always swap, orientation "W" keeps the order, "N"
// swaps except for type 2, and anything else swaps. The sizes themselves play no part, so several
// pairs of one panel are turned alike.
void TBlockM::SwapByOrient(double &A, double &B) const
{
    const QString o = GetOrient();
    bool swap;
    if (GetG(Tip))
        swap = true;
    else if (o == QStringLiteral("W"))
        swap = false;
    else if (o == QStringLiteral("N"))
        swap = GetTipB(Tip) != 2;
    else
        swap = true;
    if (swap)
        std::swap(A, B);
}

void TBlockM::ContourExtent(double &W, double &H) const
{
    W = H = 0;
    if (GetG(Tip)) {
        BentExtent(W, H);
        return;
    }
    const TOblBufer *k = KonturPaneli();
    if (k && k->Count() > 0)
        SizesExtent(*k, W, H);
}

void TBlockM::Dai_Gabarit(double &g1z, double &g2z, double &g1d, double &g2d)
{
    ContourExtent(g1z, g2z);
    // Both pairs start from the untrimmed contour, which is the answer for bent panels and those
    // without a contour or bands.
    g1d = g1z;
    g2d = g2z;
    const TOblBufer *k = KonturPaneli();
    if (GetG(Tip) || !k || !EsKromka())
        return;
    Urezali(*k, WorkOblU, true);
    SizesExtent(WorkOblU, g1z, g2z);
    Urezali(*k, WorkOblU, false);
    SizesExtent(WorkOblU, g1d, g2d);
}

void TBlockM::Dai_GabPaneli(double &g1, double &g2, double &g11, double &g21, double &g12, double &g22)
{
    ContourExtent(g1, g2);
    g11 = g12 = g1;
    g21 = g22 = g2;
    const TOblBufer *k = KonturPaneli();
    // The three trims fill g1 and g2, then g12 and g22, then g11 and g21; without bands all three
    // pairs are equal.
    if (!GetG(Tip) && k && EsKromka()) {
        Urezali(*k, WorkOblU, true);
        SizesExtent(WorkOblU, g1, g2);
        Urezali(*k, WorkOblU, false);
        SizesExtent(WorkOblU, g12, g22);
        UrezaliNew(*k, WorkOblU, 3);
        SizesExtent(WorkOblU, g11, g21);
    }
    SwapByOrient(g1, g2);
    SwapByOrient(g11, g21);
    SwapByOrient(g12, g22);
}

void TBlockM::Dai_ParamPaneli(double &g1, double &g2, double &s, double &dl, double &d1, double &d2, double &d3,
                              TMasDl &MR)
{
    d1 = d2 = d3 = s = dl = 0;
    g1 = g2 = 0;
    TOblBufer *k = KonturPaneli();
    // Bounds of the untrimmed contour, kept to tell outer edges from inner ones in the loop below.
    Pnt lo, hi;
    if (GetG(Tip))
        BentExtent(g1, g2);
    else if (k && k->Count() > 0)
        SizesExtent(*k, g1, g2, &lo, &hi);
    WorkOblU.AllClear();
    if (k && !GetG(Tip) && EsKromka()) {
        Urezali(*k, WorkOblU, true);
        SizesExtent(WorkOblU, g1, g2);
    } else if (k) {
        WorkOblU.CopyObl(*k);
    }
    // Must come before dl is taken, since dl is the first size after orientation.
    SwapByOrient(g1, g2);
    dl = g1;
    s = g1 * g2;
    // Starts from the full rectangle: 600 by 400 gives 2000.
    d1 = 2 * g1 + 2 * g2;
    if (!k)
        return;
    const double t = FirstMaterialThickness();
    const int32_t paket = legacy_impl::RoundToInt32(legacy_impl::ParamReal(DopParamPanel, dpPaket));
    std::vector<TZapdl> parts;
    for (int i = 0; i < k->Count(); ++i) {
        const TElement &e = *k->Items(i);
        if (e.tipl == 4 || (e.nom != ekLin && e.nom != ekOkr && e.nom != ekDug && e.nom != ekSplain))
            continue;
        double a = 0;
        if (e.nom == ekLin) {
            const LIN &l = static_cast<const TLin &>(e).Tli;
            a = std::hypot(l.xl2() - l.xl1(), l.yl2() - l.yl1());
            // Straight edges on the outer bounds are already in d1, so only inner ones are added.
            // A notch 100 wide and 50 deep in the top of a 600 by 400 panel adds 50 + 50 + 100,
            // making 2200. Sloping lines go to d3.
            const bool horizontal = RealEqual(l.yl1(), l.yl2());
            const bool vertical = RealEqual(l.xl1(), l.xl2());
            if (!horizontal && !vertical)
                d3 += a;
            else if (horizontal && !RealEqual(l.yl1(), lo.yp) && !RealEqual(l.yl1(), hi.yp))
                d1 += a;
            else if (vertical && !horizontal && !RealEqual(l.xl1(), lo.xp) && !RealEqual(l.xl1(), hi.xp))
                d1 += a;
        } else if (e.nom == ekOkr) {
            a = 2 * std::numbers::pi * static_cast<const TOkr &>(e).TOk.RO;
            d2 += a;
        } else if (e.nom == ekDug) {
            const DUGA &g = static_cast<const TDug &>(e).Tdu;
            // Arc length as radius times angle, which needs the angle in radians.
            a = PntDistance(g.pl3, g.pl1) * DugaAngle(g);
            d2 += a;
        } else {
            a = ContourLength(*e.NestedBufer(), false);
            d2 += a;
        }
        for (const TKrepegPtr &b : e.MasKromka) {
            // Adds the allowance Diam at both ends: 600 with Diam 20 gives 640. A negative Param2
            // switches the allowance off.
            const double kl = (a == 0 || b->Param2 < 0) ? a : a + 2 * b->Diam;
            TZapdl z;
            z.tipP = b->Tipkr;
            z.imj = b->txt;
            z.tl = b->Dlina;
            // Area and perimeter of the band strip, with panel thickness as its width: 640 by 16
            // gives 10240 and 1312.
            if (b->Tipkr != 0) {
                z.s = kl * t;
                z.dl1 = 2 * (t + kl);
            }
            (e.nom == ekLin ? z.dlk1 : z.dlk2) = kl;
            z.NomPaket = paket;
            z.ParamFFF = legacy_impl::RoundToInt32(b->Param2);
            parts.push_back(z);
        }
    }
    // Merging starts only if at least one group number is positive; with none, the parts stay
    // separate and keep their negative numbers.
    bool grouped = false;
    for (const TZapdl &z : parts)
        grouped = grouped || z.ParamFFF > 0;
    if (grouped) {
        std::vector<bool> gone(parts.size(), false);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (gone[i] || parts[i].ParamFFF == 0)
                continue;
            // Groups match by absolute value, so 2 and -2 belong together. The wider type is
            // needed because the lowest 32-bit value has no positive counterpart.
            const int64_t g = std::abs(int64_t(parts[i].ParamFFF));
            for (size_t j = i + 1; j < parts.size(); ++j)
                if (!gone[j] && std::abs(int64_t(parts[j].ParamFFF)) == g) {
                    // The first part of a group keeps its name and type and takes up the sums of
                    // the others: lengths 640 and 300 become one part of 940. Parts numbered 0 are
                    // never merged.
                    parts[i].tl += parts[j].tl;
                    parts[i].s += parts[j].s;
                    parts[i].dl1 += parts[j].dl1;
                    parts[i].dlk1 += parts[j].dlk1;
                    parts[i].dlk2 += parts[j].dlk2;
                    gone[j] = true;
                }
            parts[i].ParamFFF = int32_t(g);
        }
        std::vector<TZapdl> kept;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!gone[i])
                kept.push_back(parts[i]);
        parts = std::move(kept);
        // A group containing any curved length is counted as curved throughout: 940 straight and
        // 100 curved become 0 and 1040.
        for (TZapdl &z : parts)
            if (z.ParamFFF != 0 && z.dlk2 > 0) {
                z.dlk2 += z.dlk1;
                z.dlk1 = 0;
            }
    }
    for (const TZapdl &z : parts) {
        MR.AddPar(z.tipP, z.imj, z.tl, z.s, z.dl1, 0, 0, z.dlk1, z.dlk2, 1);
        // AddPar takes no package or group number, so they are set on the entry it has just
        // appended.
        TZapdl &r = MR.Items(MR.Count() - 1);
        r.NomPaket = z.NomPaket;
        r.ParamFFF = z.ParamFFF;
        r.CountPanel = 1;
    }
}

void TBlockM::Dai_MaterialP(QStringList &SM)
{
    for (int i = 0; i < ParamM.Count(); ++i)
        SizesAddOnce(SM, ParamM.Items(i).imjM.trimmed());
    for (int i = 0; i < OblPlastik.Count(); ++i)
        if (const TPlastik *p = OblPlastik.Items(i); p->Mpl)
            SizesAddOnce(SM, p->Mpl->imjM);
    // The full calculation runs only to learn the band names; its figures are dropped, but
    // WorkOblU is overwritten on the way.
    TMasDl mr;
    double g1, g2, s, dl, d1, d2, d3;
    Dai_ParamPaneli(g1, g2, s, dl, d1, d2, d3, mr);
    for (int i = 0; i < mr.Count(); ++i)
        if (mr.Items(i).tipP != 0)
            SizesAddOnce(SM, mr.Items(i).imj.trimmed());
}

void TBlockM::Dai_MaterialK(QStringList &SK) const
{
    for (int i = 0; i < OblRasklad.Count(); ++i)
        SizesAddOnce(SK, OblRasklad.Items(i)->GetFullimj());
}

// Groups fasteners by trimmed text. The first of each name stands for its group and holds the
// count in TmpCnt, so three alike give one entry with 3. Passing the same Mas for another panel
// continues the count. The list does not own the fasteners, so the panels must outlive it.
void TBlockM::Dai_Krepeg(std::vector<std::pair<QString, TKrepeg *>> &Mas) const
{
    for (int i = 0; i < OblKrepPanel.Count(); ++i) {
        TKrepeg *k = OblKrepPanel.Items(i);
        const QString t = k->txt.trimmed();
        if (t.isEmpty())
            continue;
        auto it = std::find_if(Mas.begin(), Mas.end(), [&](const auto &m) { return m.first == t; });
        if (it == Mas.end()) {
            Mas.emplace_back(t, k);
            k->TmpCnt = 1;
        } else {
            ++it->second->TmpCnt;
        }
    }
}

void TBlockM::Dai_MasPaz(QStringList &Mas) const
{
    for (int i = 0; i < OblPaz.Count(); ++i)
        SizesAddOnce(Mas, OblPaz.Items(i)->Param.ImjP);
}

void TBlockM::Dai_PL(QStringList &Mas) const
{
    for (int i = 0; i < OblPlastik.Count(); ++i)
        if (const TPlastik *p = OblPlastik.Items(i); p->Mpl)
            SizesAddOnce(Mas, p->Mpl->imjM);
}
