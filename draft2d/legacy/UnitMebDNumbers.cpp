// Panels and fasteners after a sheet or fragment is read and after copies
// are made: unique panel numbers, consecutive fastener numbers shared by the
// two halves of a joint, the joined panels of every fastener, and the old
// five fastener groups converted into the panel's one fastener list.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/UnitMebDImpl.h"

#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include "core/Localization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

namespace {

// Appends to Out without clearing it, so callers can gather several layers into one vector. The
// walk is depth first, in buffer order. A panel that is found is not entered, so a panel nested
// inside another panel is not collected.
void NumbersWalk(TOblBufer &Buf, std::vector<TBlockM *> &Out)
{
    for (int i = 0; i < Buf.Count(); ++i) {
        TElement *e = Buf.Items(i);
        if (e->nom == ekBlockM)
            Out.push_back(static_cast<TBlockM *>(e));
        else if ((e->nom == ekBlock || e->nom == ekSborkaM) && e->NestedBufer())
            NumbersWalk(*e->NestedBufer(), Out);
    }
}

// The panels of the work layers of every view of Sheet, or of Buffer.
std::vector<TBlockM *> NumbersPanels(TOblOkn *Sheet, TOblBufer *Buffer)
{
    std::vector<TBlockM *> out;
    // Sheet wins when both are given, and with neither the result is empty.
    if (Sheet) {
        for (int v = 0; v < Sheet->Count(); ++v) {
            TOblWid &w = *Sheet->Items(v);
            // Layer 0 of a view is left out.
            for (int l = 1; l < w.Count(); ++l)
                NumbersWalk(*w.Items(l), out);
        }
    } else if (Buffer) {
        NumbersWalk(*Buffer, out);
    }
    return out;
}

// The fasteners of a panel: its list, then the five old groups.
template <class Fn>
void NumbersEachFastener(TBlockM &B, bool NewLayout, bool OldLayout, Fn &&F)
{
    // With both flags set, a panel is covered whether or not its old groups have been converted
    // yet, which the lookups during conversion depend on.
    if (NewLayout)
        for (int i = 0; i < B.OblKrepPanel.Count(); ++i)
            F(*B.OblKrepPanel.Items(i));
    if (OldLayout)
        for (const TOblKrepRef *g : {&B.OblUgol1, &B.OblVint1, &B.OblSkant1, &B.OblPolkoder1, &B.OblPetli1})
            for (int i = 0; i < g->Count(); ++i)
                F(*g->Items(i));
}

constexpr int32_t NumbersMax = std::numeric_limits<int32_t>::max();

// The number after Largest; past the largest Integer the lowest positive
// number not in Used.
int32_t NumbersNextFree(int32_t Largest, const std::set<int32_t> &Used)
{
    // A zero or negative Largest gives 1.
    if (Largest < NumbersMax)
        return std::max<int32_t>(Largest, 0) + 1;
    // Past the largest Integer: the lowest positive number nobody has.
    int32_t n = 1;
    // The set runs in ascending order, so the first gap ends the search. With 1, 2 and 4 used, n
    // moves to 2, then 3, and stops at 4 to return 3. Zero and negative numbers are passed over.
    for (int32_t u : Used) {
        if (u < n)
            continue;
        if (u > n)
            break;
        ++n;
    }
    return n;
}

} // namespace

// The number of parameter slots for a fastener type. NumbersRebuild sizes MasParamKr with it, and
// types not listed get 2.
int32_t FastenerParamCount(int32_t Tip)
{
    switch (Tip) {
    case 1:
    case 10:
        return 12;
    case 2:
    case 4:
    case 5:
    case 6:
        return 4;
    case 3:
        return 3;
    case 7:
        return 7;
    case 11:
        return 6;
    case 12:
        return 1;
    case 13:
        return 5;
    default:
        return 2;
    }
}

// With AllViews the panels of Sheet are taken and repeated panel numbers replaced. Without it the
// panels of the temp buffer are taken, and their panel numbers stay as they are. Fasteners are
// renumbered in both cases, continuing from Counter, which is updated for the caller. Version 70
// and later reads the panel's list, earlier versions the five groups.
void RenumberPanelsAfterRead(TOblOkn *Sheet, bool AllViews, int32_t &Counter, int Version)
{
    std::vector<TBlockM *> panels = AllViews ? NumbersPanels(Sheet, nullptr) : NumbersPanels(nullptr, &TempBufer());
    // The number list: fasteners of one old number stay together, each
    // later one put in front of the first.
    struct TEntry
    {
        TKrepeg *K;
        // The number as read, kept because Setnom overwrites the one in the fastener.
        int32_t Old;
        // Set once a new number has been given, either on the fastener's own turn or as another's
        // partner.
        bool Marked = false;
    };
    // Groups stand in the order in which their old numbers were first met, and new numbers are
    // handed out in that order. The map gives the group's position for an old number.
    std::vector<std::vector<TEntry>> groups;
    std::unordered_map<int32_t, size_t> groupOf;
    int32_t largest = 0;
    const bool newLayout = Version >= 70;
    for (TBlockM *b : panels) {
        largest = std::max(largest, b->NomerPanel);
        NumbersEachFastener(*b, newLayout, !newLayout, [&](TKrepeg &K) {
            auto [it, fresh] = groupOf.try_emplace(K.nom(), groups.size());
            if (fresh)
                groups.push_back({TEntry{&K, K.nom()}});
            else
                groups[it->second].insert(groups[it->second].begin(), TEntry{&K, K.nom()});
        });
    }
    if (AllViews) {
        if (panels.empty())
            return;
        // The sort is stable, so of several panels with one number the first collected keeps it.
        // The fastener groups were built before and are not reordered by this.
        std::stable_sort(panels.begin(), panels.end(),
                         [](const TBlockM *a, const TBlockM *b) { return a->NomerPanel < b->NomerPanel; });
        std::set<int32_t> used;
        for (const TBlockM *b : panels)
            used.insert(b->NomerPanel);
        int32_t top = largest;
        int32_t prevRead = panels[0]->NomerPanel;
        for (size_t i = 1; i < panels.size(); ++i) {
            const int32_t read = panels[i]->NomerPanel;
            // Compares the numbers as read, not as changed. For 3, 3, 3, 5 the second panel
            // becomes 6 and the third 7, while 5 stays. Comparing with the new number 6 would
            // leave the third panel a duplicate 3.
            if (read == prevRead) {
                const int32_t n = NumbersNextFree(top, used);
                used.insert(n);
                top = std::max(top, n);
                panels[i]->NomerPanel = n;
            }
            prevRead = read;
        }
        if (Sheet)
            Sheet->NomPa = top;
    }
    // The numbers given are only looked at once the counter has reached the
    // largest Integer.
    std::vector<int32_t> given;
    std::set<int32_t> usedK;
    // Gives the next fastener number. At the largest Integer Counter stays put, and the lowest
    // positive number not yet given in this call is used instead. The set is filled from the list
    // once, when it is first needed.
    auto next = [&]() {
        if (Counter < NumbersMax) {
            Counter = std::max<int32_t>(Counter, 0) + 1;
            given.push_back(Counter);
            return Counter;
        }
        if (usedK.empty())
            usedK.insert(given.begin(), given.end());
        const int32_t n = NumbersNextFree(Counter, usedK);
        usedK.insert(n);
        return n;
    };
    for (std::vector<TEntry> &g : groups)
        for (size_t i = 0; i < g.size(); ++i) {
            TEntry &e = g[i];
            if (e.Marked)
                continue;
            e.Marked = true;
            const int32_t n = next();
            e.K->Setnom(n);
            // Types 8 and 9 take a number of their own and are not paired.
            if (e.K->Tipkr == 8 || e.K->Tipkr == 9)
                continue;
            for (size_t j = i + 1; j < g.size(); ++j) {
                TEntry &p = g[j];
                // The other half of a joint has the same type but a different TipIz. The break
                // limits a number to two fasteners: for TipIz 1, 0, 0 in one group the first two
                // share a number and the third gets the next one.
                if (!p.Marked && p.Old == e.Old && p.K->Tipkr == e.K->Tipkr && p.K->TipIz != e.K->TipIz) {
                    p.Marked = true;
                    p.K->Setnom(n);
                    break;
                }
            }
        }
}

// Closes the gaps in the numbers, starting from 1, while fasteners with equal numbers stay equal.
// Numbers 7, 3, 7, 12 become 2, 1, 2, 3. Both the list and the old groups of a panel are covered.
void RenumberFastenersInBuffer(TOblBufer &Buffer)
{
    std::vector<TBlockM *> panels;
    NumbersWalk(Buffer, panels);
    std::vector<std::pair<int32_t, TKrepeg *>> ks;
    for (TBlockM *b : panels)
        NumbersEachFastener(*b, true, true, [&](TKrepeg &K) { ks.emplace_back(K.nom(), &K); });
    std::stable_sort(ks.begin(), ks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int32_t n = 0;
    for (size_t i = 0; i < ks.size(); ++i) {
        // The saved old numbers are compared, since Setnom has already changed the fasteners
        // before this one.
        if (i == 0 || ks[i].first != ks[i - 1].first)
            ++n;
        ks[i].second->Setnom(n);
    }
}

// Handles fasteners in copied panels whose other half sits in a different panel of the current
// view. They are deleted or, without Delete, marked with NotOtw. Fasteners without such a partner
// stay.
void CleanPanelsInTempBuffer(bool Delete)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    std::vector<TBlockM *> copies;
    NumbersWalk(TempBufer(), copies);
    std::vector<TBlockM *> sheet;
    // Without a current sheet or view this list stays empty, so no partner is found and no
    // fastener is deleted or marked. Lines are still merged and NotOtw still reset.
    if (TOblOkn *okn = st.CurrentOblOkn; okn && okn->TekView()) {
        TOblWid &w = *okn->TekView();
        for (int l = 1; l < w.Count(); ++l)
            NumbersWalk(*w.Items(l), sheet);
    }
    for (TBlockM *c : copies) {
        MergeOverlappingLines(c->Structur);
        // Runs backwards because Delete shifts the items after i.
        for (int i = c->OblKrepPanel.Count() - 1; i >= 0; --i) {
            TKrepeg &k = *c->OblKrepPanel.Items(i);
            // Reset before the search, so a mark from an earlier run does not survive when the
            // partner is gone.
            k.NotOtw = false;
            const TBlockM *partner = nullptr;
            for (const TBlockM *b : sheet) {
                // A panel with the copy's own number does not count as the partner. Otherwise an
                // original on the sheet, with the same fastener numbers, would match its own copy.
                if (b->NomerPanel == c->NomerPanel)
                    continue;
                for (int j = 0; j < b->OblKrepPanel.Count() && !partner; ++j)
                    if (b->OblKrepPanel.Items(j)->nom() == k.nom())
                        partner = b;
                if (partner)
                    break;
            }
            // The search ends at the first panel that has the number, and if jrk is set there the
            // fastener is left as it is.
            if (!partner || partner->jrk)
                continue;
            if (Delete) {
                TDraftValueScope<bool> free(st.NoFreeOnDelete, false);
                // k refers to the item removed here and must not be used afterwards.
                c->OblKrepPanel.Delete(i);
            } else {
                k.NotOtw = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The five old fastener groups converted into the panel's fastener list

namespace {

// These values are positions in the groups array of NumbersRebuild, so both must keep the same
// order. It differs from the order in NumbersEachFastener, where Polkoder comes before Petli.
enum : int { ngUgol, ngVint, ngSkant, ngPetli, ngPolkoder };

// The circles of a fastener's drawing: those of its first block, else its own.
std::vector<OKR> NumbersCircles(const TKrepeg &K)
{
    std::vector<OKR> out;
    const TOblBufer *b = &K.OB;
    if (K.OB.Count() > 0 && K.OB.Items(0)->nom == ekBlock)
        b = K.OB.Items(0)->NestedBufer();
    // Looks at direct children alone, unlike NumbersLastCircle, which also goes into nested
    // blocks.
    for (int i = 0; i < b->Count(); ++i)
        if (b->Items(i)->nom == ekOkr)
            out.push_back(static_cast<const TOkr *>(b->Items(i))->TOk);
    return out;
}

// Later circles overwrite Last, so the final one in depth-first order remains. Last is untouched
// when there is no circle, so the caller must set it to null first. The pointer refers into the
// drawing itself.
void NumbersLastCircle(const TOblBufer &B, const OKR *&Last)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (e->nom == ekOkr)
            Last = &static_cast<const TOkr *>(e)->TOk;
        else if ((e->nom == ekBlock || e->nom == ekSborkaM) && e->NestedBufer())
            NumbersLastCircle(*e->NestedBufer(), Last);
    }
}

bool NumbersHasBlock(const TKrepeg &K)
{
    return K.OB.Count() > 0 && K.OB.Items(0)->nom == ekBlock;
}

// The panels by their numbers (the first of a number).
using TNumbersIndex = std::unordered_map<int32_t, TBlockM *>;

TNumbersIndex NumbersIndexOf(const std::vector<TBlockM *> &Panels)
{
    TNumbersIndex index;
    index.reserve(Panels.size());
    for (TBlockM *b : Panels)
        index.try_emplace(b->NomerPanel, b);
    return index;
}

// The first panel of K's joined panels other than B.
TBlockM *NumbersOtherPanel(const TKrepeg &K, const TBlockM &B, const TNumbersIndex &Panels)
{
    // Relies on MasP being filled beforehand, as MergePanelHoles does. Numbers missing from the
    // index are skipped, and a fastener with no other known panel gives null.
    for (int32_t n : K.MasP)
        if (n != B.NomerPanel)
            if (auto it = Panels.find(n); it != Panels.end())
                return it->second;
    return nullptr;
}

void NumbersRebuild(TBlockM &B, int Version, const TNumbersIndex &Panels);

// A fastener of panel O numbered N (its list and old groups) for which Ok holds.
template <class Pred>
TKrepeg *NumbersFastenerOf(TBlockM &O, int32_t N, Pred &&Ok)
{
    TKrepeg *found = nullptr;
    // While panels are converted one after another, O may already hold its fasteners in the list
    // or still have them in the groups, so both are searched.
    NumbersEachFastener(O, true, true, [&](TKrepeg &K) {
        if (!found && K.nom() == N && Ok(K))
            found = &K;
    });
    return found;
}

// The direction into the panel from its contour edge nearest to P.
double NumbersInwardNormal(const TBlockM &B, const Pnt &P)
{
    TOblBufer *k = B.KonturPaneli();
    if (!k || k->Count() == 0)
        return 0;
    Primitiv rec;
    static const TElemKinds any = MakeElemKinds({0});
    FindNearestElem(*k, any, P, rec);
    // Without a contour, or when the nearest element is not a straight line, the angle is 0.
    if (rec.npr != ekLin)
        return 0;
    // Takes one normal of the edge and tests a point one unit along it from the middle. For an
    // edge from (0,0) to (100,0) the point is (50,1): if it lies inside the contour the angle is
    // pi/2, otherwise half a turn is added.
    const double a = PntAngle(rec.L.pl1, rec.L.pl2) + std::numbers::pi / 2;
    Pnt t;
    PolarPnt(LinMiddle(rec.L), t, a, 1);
    return PointInContour(t, *k) ? a : a + std::numbers::pi;
}

// Which face a fastener at its 3D point lies on.
bool NumbersFront(const TBlockM &B, const TKrepeg &K)
{
    // The test is reversed between kinds: for kind 1 equal coordinates mean the front, for kinds 2
    // and 3 they mean the back. Other kinds keep the stored Speredi.
    switch (GetTipB(B.Tip)) {
    case 1:
        return RealEqual(K.tp.zp, B.p.zp);
    case 2:
        return !RealEqual(K.tp.yp, B.p.yp);
    case 3:
        return !RealEqual(K.tp.xp, B.p.xp);
    default:
        return K.Speredi;
    }
}

// The distance of a fastener from the panel's base face.
double NumbersFaceDistance(const TBlockM &B, const TKrepeg &K)
{
    switch (GetTipB(B.Tip)) {
    case 1:
        return std::abs(K.tp.zp - B.p.zp);
    case 2:
        return std::abs(K.tp.yp - B.p.yp);
    case 3:
        return std::abs(K.tp.xp - B.p.xp);
    default:
        return 0;
    }
}

// The drawing of a through tie without one: its body and axis, at tp2
// along ugol.
void NumbersVGwozd(TKrepeg &K, double Depth)
{
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    TBlock *b = AddBlock(K.OB, QStringLiteral("VGwozd"), false);
    if (!b)
        return;
    // A scale of 0 is taken as 1, as it divides the overhang of the axis. At scale 0.5 and Depth
    // 32 the axis runs from -4 to 36.
    const double m = st.mstb != 0 ? st.mstb : 1;
    const TPColor c{0, false};
    AddRect(&b->Structur, 0, false, 1, Pnt{0, -K.Diam / 2}, Pnt{Depth, K.Diam / 2});
    AddLin(&b->Structur, c, 4, 0, 0, -1, LIN{{-2 / m, 0}, {Depth + 2 / m, 0}});
    // The shapes were drawn from the origin along x, and are turned and moved into place here.
    for (int i = 0; i < b->Structur.Count(); ++i)
        b->Structur.Items(i)->Affin(false, K.ugol, K.tp2.xp, K.tp2.yp, 1, Pnt{0, 0}, false);
}

} // namespace

// Panels should include the panels joined to B, because some hole depths depend on their thickness
// and fasteners. A joined panel that is not in it is treated as absent.
void RebuildPanelHoles(TBlockM &B, int Version, const std::vector<TBlockM *> &Panels)
{
    NumbersRebuild(B, Version, NumbersIndexOf(Panels));
}

namespace {

// Turns B's old groups into its fastener list. For each fastener the group and the old TipIz
// decide the new type, the new TipIz and the holes. Fasteners that are kept then move to the list.
void NumbersRebuild(TBlockM &B, int Version, const TNumbersIndex &Panels)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Whatever the list held is dropped, so B must still have its fasteners in the old groups. A
    // second run on the same panel would leave it with none.
    B.OblKrepPanel.AllClear();
    const double Z = B.Z;
    const bool old61 = Version <= 61;
    const TOblKrepRef *groups[] = {&B.OblUgol1, &B.OblVint1, &B.OblSkant1, &B.OblPetli1, &B.OblPolkoder1};
    std::vector<std::pair<int, TKrepeg *>> order;
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < groups[g]->Count(); ++i)
            order.emplace_back(g, groups[g]->Items(i));
    std::vector<TKrepeg *> kept;
    for (auto [g, kp] : order) {
        TKrepeg &K = *kp;
        if (NumbersHasBlock(K)) {
            TOblBufer &n = *K.OB.Items(0)->NestedBufer();
            for (int i = 0; i < n.Count(); ++i)
                if (n.Items(i)->tipns == 13)
                    n.Items(i)->tipns = 131;
        }
        const std::vector<OKR> circles = NumbersCircles(K);
        K.MasOtw.AlClear();
        // This and edge read Speredi, txt and Tipkr at the moment of the call, so a case must set
        // them before adding holes. A hole in the face counts as through once its depth reaches
        // the panel thickness: with Z 16, a depth of 16 does and 12 does not.
        auto face = [&](const Pnt &At, double Depth, double Diam, int32_t Index) {
            B.AddMBKr(K, At, Diam, Depth, 0, 0, Depth >= Z, false, K.Speredi, K.txt, Index, K.Tipkr);
        };
        auto edge = [&](const Pnt &At, double Depth, double Diam, int32_t Index, double Angle, double Offset) {
            B.AddMBKr(K, At, Diam, Depth, Angle, Offset, false, true, K.Speredi, K.txt, Index, K.Tipkr);
        };
        bool keep = true;
        // The old TipIz is saved because several cases below overwrite it while still choosing by
        // the old value.
        const int v = K.TipIz;
        TBlockM *other = NumbersOtherPanel(K, B, Panels);
        switch (g) {
        case ngUgol:
            K.Tipkr = 1;
            if (!NumbersHasBlock(K)) {
                keep = false;
                break;
            }
            K.Speredi = NumbersFront(B, K);
            // The first circle is drilled to Dlina and the others to Param2, with diameters taken
            // from the circles.
            for (size_t i = 0; i < circles.size(); ++i)
                face(circles[i].pl1, i == 0 ? K.Dlina : K.Param2, 2 * circles[i].RO, 0);
            break;
        case ngVint:
            // A TipIz that matches no branch of this group adds no hole, but the fastener is still
            // kept with its type unchanged.
            if (v == 1 || v == -1 || v == 0) {
                K.Tipkr = 2;
                if (v == -1) {
                    const TKrepeg *partner =
                        other ? NumbersFastenerOf(*other, K.nom(), [&](const TKrepeg &P) { return &P != &K; }) : nullptr;
                    // This half is dropped when the joined panel has no fastener with its number.
                    if (!partner) {
                        keep = false;
                        break;
                    }
                }
                if (v == 0)
                    edge(K.tp2, K.Dlina, K.Diam, 0, NumbersInwardNormal(B, K.tp2), Z / 2);
                else
                    face(K.tp2, K.Dlina, K.Diam, v == 1 ? 1 : 0);
            } else if (v == 3 || v == 2) {
                K.Tipkr = 5;
                double depth = K.Dlina;
                // The depth is what remains after passing through the other panel: Dlina 50 and a
                // thickness of 16 give 34. A Dlina of 12 gives 0, and the diameter then becomes 0
                // too. Without another panel the full Dlina is used.
                if (v == 2)
                    depth = std::max(0.0, K.Dlina - (other ? other->Z : 0));
                const double diam = depth == 0 ? 0 : K.Diam;
                if (circles.empty())
                    edge(K.tp2, depth, diam, v == 3 ? 1 : 0, NumbersInwardNormal(B, K.tp2), Z / 2);
                else
                    face(K.tp2, depth, diam, v == 3 ? 1 : 0);
            } else if (v == 5 || v == -5) {
                K.Tipkr = 6;
                double depth = Z;
                double angle = K.ugol;
                // The -5 half takes its length, diameter and place from its partner, whose 3D
                // point is projected into this panel's view. Without a partner the depth is 0, but
                // the fastener stays.
                if (v != 5) {
                    TKrepeg *partner =
                        other ? NumbersFastenerOf(*other, K.nom(), [&](const TKrepeg &P) { return &P != &K; }) : nullptr;
                    depth = 0;
                    if (partner) {
                        K.Dlina = partner->Dlina;
                        K.Diam = partner->Diam;
                        K.tp2 = ProjectPnt3(ViewOfTip(B.Tip), partner->tp);
                        depth = std::max(0.0, K.Dlina - other->Z);
                    }
                    angle = NumbersInwardNormal(B, K.tp2);
                }
                // Must follow the lines above, since the drawing uses tp2 and Diam.
                if (K.OB.Count() == 0)
                    NumbersVGwozd(K, depth);
                if (NumbersCircles(K).empty())
                    edge(K.tp2, depth, K.Diam, v == 5 ? 1 : 0, angle, Z / 2);
                else
                    face(K.tp2, depth, K.Diam, v == 5 ? 1 : 0);
            } else if (v == 6) {
                K.Tipkr = 8;
                K.TipIz = 1;
                if (old61)
                    K.txt = QStringLiteral("Отв.сквозные(") + FloatToStrTrim(K.Diam) + QStringLiteral("мм)");
                // Marked as through whatever Dlina says, so face, which compares the depth with Z,
                // is not used.
                B.AddMBKr(K, K.tp2, K.Diam, K.Dlina, 0, 0, true, false, K.Speredi, K.txt, 0, K.Tipkr);
            } else if (v == 7) {
                K.Tipkr = 9;
                // Without circles in the drawing the hole goes into the edge, at offset Param1.
                if (circles.empty()) {
                    K.TipIz = 2;
                    edge(K.tp2, K.Dlina, K.Diam, 0, K.ugol, K.Param1);
                } else {
                    K.TipIz = 1;
                    face(K.tp2, K.Dlina, K.Diam, 0);
                }
            }
            break;
        case ngSkant:
            if (v == 3 || v == -3) {
                K.Tipkr = 4;
                K.TipIz = v == 3 ? 1 : 0;
                edge(K.tp2, K.Dlina / 2, K.Diam, 0, K.ugol, Z / 2);
            } else if (v == 2 || v == -2) {
                K.Tipkr = 4;
                K.TipIz = v == 2 ? 1 : 0;
                // Dlina 30 gives 15 when both panels have the same Tip, otherwise 10. That 10 and
                // the 20 of the edge branch below add up to the whole length.
                const double depth = other && other->Tip == B.Tip ? K.Dlina / 2 : K.Dlina / 3;
                for (const OKR &c : circles)
                    face(c.pl1, depth, K.Diam, 0);
            } else if (v == 1 || v == -1 || v == 0) {
                K.Tipkr = 4;
                K.TipIz = 0;
                edge(K.tp2, K.Dlina * 2 / 3, K.Diam, 0, K.ugol, Z / 2);
            } else if (v == 6 || v == 5 || v == -5) {
                K.Tipkr = 7;
                face(K.tp2, K.Dlina, K.Diam, v == 6 ? 1 : 0);
                // Type 7 with TipIz 6 gets a second hole from the edge, placed at the fastener's
                // distance from the base face.
                if (v == 6 && NumbersHasBlock(K))
                    edge(K.tp2, K.Dlina, K.Diam, 1, K.ugol, NumbersFaceDistance(B, K));
            } else if (v == 7) {
                K.Tipkr = 11;
                K.TipIz = 1;
                face(K.tp2, K.Dlina, K.Diam, 0);
            } else if (v == 8) {
                K.Tipkr = 11;
                K.TipIz = 0;
                edge(K.tp2, K.Dlina, K.Diam, 0, K.ugol, Z / 2);
            } else if (v == 9) {
                K.Tipkr = 13;
                // The result depends on the order of conversion. The half converted first finds no
                // type 13 in the other panel and gets TipIz 1; the second then finds it and gets
                // 0.
                const bool taken = other && NumbersFastenerOf(*other, K.nom(), [](const TKrepeg &P) {
                                                return P.Tipkr == 13;
                                            }) != nullptr;
                K.TipIz = taken ? 0 : 1;
                for (const OKR &c : circles)
                    face(c.pl1, K.Dlina, K.Diam, 0);
            }
            break;
        case ngPetli:
            // Later versions keep their stored Dlina, face and type; up to version 61 these are
            // worked out here.
            if (old61) {
                if (K.Dlina == 0)
                    K.Dlina = 12;
                K.Speredi = NumbersFront(B, K);
            }
            if (v == 2) {
                if (old61)
                    K.Tipkr = 12;
                K.TipIz = 1;
                // Holes are indexed from 1 in circle order.
                for (size_t i = 0; i < circles.size(); ++i)
                    face(circles[i].pl1, K.Dlina, 2 * circles[i].RO, int32_t(i + 1));
            } else {
                if (old61)
                    K.Tipkr = 10;
                K.TipIz = 0;
                // Without a drawing there are no circles to place the holes by, so the fastener is
                // dropped.
                if (K.OB.Count() == 0) {
                    keep = false;
                    break;
                }
                for (size_t i = 0; i < circles.size() && i < 2; ++i)
                    face(circles[i].pl1, 4, K.Diam, 0);
                // The fastener's own point moves midway between the two circles, (0,0) and (32,0)
                // giving (16,0), and gets an entry of depth 0.
                if (circles.size() >= 2) {
                    K.tp2 = MidPnt(circles[0].pl1, circles[1].pl1);
                    face(K.tp2, 0, K.Diam, 0);
                }
            }
            break;
        case ngPolkoder: {
            K.Tipkr = 3;
            if (K.TipIz == 2)
                K.TipIz = 0;
            const OKR *last = nullptr;
            NumbersLastCircle(K.OB, last);
            // The last circle of the drawing sets the diameter; with no circle the stored one
            // remains.
            if (last)
                K.Diam = 2 * last->RO;
            face(K.tp2, K.Dlina, K.Diam, 0);
            break;
        }
        default:
            break;
        }
        if (!keep)
            continue;
        // Has to come after the switch, which settles the type. The parameters start again as
        // zeros.
        K.MasCount = FastenerParamCount(K.Tipkr);
        K.MasParamKr.assign(size_t(K.MasCount), 0.0);
        kept.push_back(&K);
    }
    // The kept fasteners move from the old store into the panel's list; the
    // dropped ones are freed with the store.
    for (TKrepeg *k : kept)
        for (int i = 0; i < B.OblKrepOld.Count(); ++i)
            if (B.OblKrepOld.Items(i) == k) {
                // Extract takes the fastener out of the old store, so clearing the store below
                // does not free it.
                B.OblKrepPanel.Add(B.OblKrepOld.Extract(i));
                break;
            }
    // The groups refer to fasteners held in the store, so they are emptied before it is cleared.
    for (TOblKrepRef *g : {&B.OblUgol1, &B.OblVint1, &B.OblSkant1, &B.OblPetli1, &B.OblPolkoder1})
        g->Clear();
    B.OblKrepOld.AllClear();
}

} // namespace

// Works out which panels share a fastener number and stores them in MasP. With Rebuild it then
// converts the old groups. The joined panels must be complete for the whole set first, because
// converting one panel looks up the others through MasP.
void MergePanelHoles(bool Rebuild, TOblOkn *Sheet, TOblBufer *Buffer, int Version)
{
    const std::vector<TBlockM *> panels = NumbersPanels(Sheet, Buffer);
    struct TItem
    {
        TKrepeg *K;
        int32_t Panel;
    };
    std::vector<TItem> all;
    for (TBlockM *b : panels)
        NumbersEachFastener(*b, true, true, [&](TKrepeg &K) {
            K.MasP.assign(1, b->NomerPanel);
            K.EdtK = false;
            all.push_back({&K, b->NomerPanel});
        });
    // The fasteners of one number side by side, in the order collected.
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return all[x].K->nom() < all[y].K->nom(); });
    const QString blind = QStringLiteral("Отв.глухие");
    std::vector<int32_t> joined;
    // One turn handles the run from a up to b of fasteners with equal numbers.
    for (size_t a = 0; a < order.size();) {
        size_t b = a + 1;
        while (b < order.size() && all[order[b]].K->nom() == all[order[a]].K->nom())
            ++b;
        bool six = false;
        joined.clear();
        for (size_t j = a; j < b; ++j) {
            // One fastener of type 6 makes the whole run type 6.
            six = six || all[order[j]].K->Tipkr == 6;
            // A panel is listed once even if it has several fasteners of the number. Fasteners
            // numbered 4 in panels 2 and 7 both get MasP 2, 7.
            if (std::find(joined.begin(), joined.end(), all[order[j]].Panel) == joined.end())
                joined.push_back(all[order[j]].Panel);
        }
        for (size_t j = a; j < b; ++j) {
            TKrepeg &k = *all[order[j]].K;
            if (six)
                k.Tipkr = 6;
            k.MasP = joined;
            k.EdtK = true;
            // A type 2 fastener found in a single panel, with a text starting as a blind hole,
            // becomes type 9. Type 6 has already been spread, so such a fastener is not caught
            // here.
            if (k.MasP.size() == 1 && k.Tipkr == 2 && k.txt.startsWith(blind))
                k.Tipkr = 9;
        }
        a = b;
    }
    if (Rebuild) {
        const TNumbersIndex index = NumbersIndexOf(panels);
        for (TBlockM *b : panels)
            NumbersRebuild(*b, Version, index);
    }
}
