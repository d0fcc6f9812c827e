/*
 * Finds what lies nearest to a point: an element, a characteristic point, or a crossing with the
 * picked element. Element searches fill a Primitiv in which npr 0 means nothing found and MIN
 * holds the best distance so far; TPickSearch carries the decoded kind set through the recursion
 * over blocks. RunSearch clears the record, searches, adds the top-level address and may move the
 * point onto the ortho snap line. The cursor functions run this on the current buffer, let the
 * base layer compete if asked, and complete the record with view and scale.
 */
#include "draft2d/model/DraftPick.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <cmath>
#include <numbers>
#include <typeinfo>

namespace {

// The distance every search starts from: any real element is nearer.
constexpr double NothingNear = 1e21;
// Composites whose nested elements are reported as the composite itself.
constexpr uint8_t ekComposite35 = 35, ekComposite39 = 39;
// Lines longer than this offer no middle point.
constexpr double MaxMiddleLine = 1e6;

bool ExactSet(const TElemKinds &K, int Member)
{
    // The member is in the set and nothing else is.
    return K.count() == 1 && K.test(size_t(Member));
}

bool LineTypeInFilter(uint16_t LineType)
{
    const auto &set = DraftState().HatchLinePattern;
    bool empty = true;
    for (uint8_t b : set)
        empty = empty && b == 0;
    // An empty pattern means no filter at all, not a filter that rejects everything.
    if (empty)
        return true;
    // One bit per line type, lowest bit first: type 10 is bit 2 of byte 1. Types from 128 on have
    // no bit and fail; testing that first keeps the index within the pattern.
    return LineType < 128 && (set[LineType / 8] >> (LineType % 8) & 1);
}

// The plain Euclidean distance to a line, circle or arc, which the element's
// own measure undercuts by at most twice the drafting tolerance (it counts
// points that close as equal); -1 for other kinds. An element whose plain
// distance less that slack is not below the best so far is not asked, which
// leaves the answer as it was and spares the virtual measure. Lines give
// the square (no root taken).
double PlainDistance(const TElement &E, const Pnt &P, bool &Squared)
{
    // Compares the exact class rather than nom, so a class derived from one of these, which may
    // measure differently, gets -1 and is always asked itself.
    const std::type_info &t = typeid(E);
    Squared = false;
    if (t == typeid(TLin)) {
        const LIN &l = static_cast<const TLin &>(E).Tli;
        const double dx = l.xl2() - l.xl1(), dy = l.yl2() - l.yl1();
        const double px = P.xp - l.xl1(), py = P.yp - l.yl1();
        const double len2 = dx * dx + dy * dy;
        // The position of the foot along the line, held between the ends. For (0,0)-(10,0) and P
        // (13,4) it is 1.3, cut to 1, which leaves (3,4) and the square 25. A line of zero length
        // uses its start point.
        double u = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        const double ex = px - u * dx, ey = py - u * dy;
        Squared = true;
        return ex * ex + ey * ey;
    }
    if (t == typeid(TOkr)) {
        const OKR &o = static_cast<const TOkr &>(E).TOk;
        return std::fabs(std::hypot(P.xp - o.XOC(), P.yp - o.YOC()) - o.RO);
    }
    if (t == typeid(TDug)) {
        const DUGA &d = static_cast<const TDug &>(E).Tdu;
        const double r = std::hypot(d.XD1() - d.XDC(), d.YD1() - d.YDC());
        // Measures to the full circle, which is never farther away than the arc itself. That makes
        // it a lower bound, and a lower bound is all that skipping an element needs.
        return std::fabs(std::hypot(P.xp - d.XDC(), P.yp - d.YDC()) - r);
    }
    return -1;
}

// One run of the list search: the set's meaning worked out once.
struct TPickSearch
{
    TPickSearch(const TElemKinds &AKinds, const Pnt &AP, Primitiv &ARec) : Kinds(AKinds), P(AP), Rec(ARec)
    {
        // Has to happen before the ExactSet calls, as an ignored member would spoil the count.
        // Kinds is a copy, so the caller's set stays as it was.
        Kinds.reset(pkIgnored);
        AnyKind = Kinds.test(pkAnyKind);
        OnlyAny = ExactSet(Kinds, pkAnyKind);
        // Composites take the set without 0, or any kind (an empty set).
        if (AnyKind && !OnlyAny) {
            // Filled only when pkAnyKind comes together with other members. In all other cases
            // Nested stays empty, which composites read as any kind.
            Nested = Kinds;
            Nested.reset(pkAnyKind);
        }
        Only5 = ExactSet(Kinds, ekText);
        Only6 = ExactSet(Kinds, ekStrih);
        Only15 = ExactSet(Kinds, ekBlock);
        Only30 = ExactSet(Kinds, ekSborkaM);
        NoBlocks = Kinds.test(pkVisibleNoBlocks);
        LineFilter = Kinds.test(pkLineTypeFilter);
        Slack = 2 * DraftState().DraftTolerance;
    }

    // Except: the excluded element and the reduced rules of the exclusion
    // search.
    bool Search(TOblBufer &L, int Depth);
    bool Accepts(const TElement &E) const;

    TElemKinds Kinds;
    TElemKinds Nested;
    // Held by reference like Rec, so both must outlive the search.
    const Pnt &P;
    Primitiv &Rec;
    bool AnyKind = false, OnlyAny = false, Only5 = false, Only6 = false, Only15 = false, Only30 = false;
    bool NoBlocks = false, LineFilter = false;
    double Slack = 0;   // how far the drafting measure may undercut the plain distance
    bool Found = false;
    int TopIndex = -1;
    // The exclusion search.
    bool Except = false;
    const TOblBufer *ExList = nullptr;
    int ExIndex = -1;
    // Set when an estimate ended the search.
    bool Ended = false;
};

bool TPickSearch::Accepts(const TElement &E) const
{
    if (LineFilter && !LineTypeInFilter(E.tipl))
        return false;
    const int k = E.nom;
    // Hatches and points need their own member in the set even when any kind is allowed. With
    // pkAnyKind next to other members, kinds numbered below ekStrih need theirs too, while higher
    // ones pass without it.
    if (k == ekStrih)
        return Kinds.test(ekStrih);
    if (k == ekPnt)
        return Kinds.test(ekPnt);
    if (!AnyKind || (!OnlyAny && k < ekStrih))
        return Kinds.test(size_t(k));
    return true;
}

bool TPickSearch::Search(TOblBufer &L, int Depth)
{
    // Tells whether this list or anything nested in it improved the record. Rec.MIN is shared by
    // all depths, so a nested element wins only if it is nearer than everything met before it.
    bool foundHere = false;
    for (int i = 0; i < L.Count() && !Ended; ++i) {
        TElement &e = *L.Items(i);
        if (e.TmpNotWidim)
            continue;
        // The buffer is compared as well as the index, because the same index occurs again in each
        // nested list.
        if (Except && &L == ExList && i == ExIndex)
            continue;
        const bool isBlock = e.nom == ekBlock;
        if (NoBlocks && isBlock)
            continue;
        // The lasting visibility flag counts only under pkVisibleNoBlocks and not in the exclusion
        // search; TmpNotWidim above counts in every search.
        if (NoBlocks && !Except && !e.widim)
            continue;
        if (e.nom == ekSmeta) {
            // An estimate is taken without measuring, whatever was found nearer before it, and
            // Ended stops the loops at every depth. Callers must therefore not read a distance
            // from such a record.
            if (Except || !Kinds.test(ekSmeta))
                continue;
            Rec.npr = ekSmeta;
            Rec.ins = 0;
            Rec.adres = i;
            Rec.OblAdres = &L;
            Found = true;
            Ended = true;
            return true;
        }
        // When text is the only kind wanted, the composite is searched for single texts. In other
        // searches it goes on to the tests below as one element.
        if (e.nom == ekTextrb && Only5) {
            if (TOblBufer *n = e.NestedBufer(); n && Search(*n, Depth + 1)) {
                foundHere = true;
                if (Depth == 0)
                    TopIndex = i;
            }
            continue;
        }
        const bool assemblyAsBlock = !Except && e.nom == ekSborkaM && IsSborkaAsBlock(&e);
        // An assembly shown as a block is entered like one, unless assemblies are the only kind
        // asked for; then it has to be measured as a whole.
        if ((isBlock || assemblyAsBlock) && !(e.nom == ekSborkaM && Only30)) {
            TOblBufer *n = e.NestedBufer();
            if (n && Search(*n, Depth + 1)) {
                // With blocks among the wanted kinds the address is turned back to the outermost
                // block, while kind, point and distance remain those of the element hit inside it.
                if (Kinds.test(ekBlock) && Depth == 0) {
                    Rec.OblAdres = &L;
                    Rec.adres = i;
                }
                foundHere = true;
                if (Depth == 0)
                    TopIndex = i;
            }
            continue;
        }
        // When only blocks are wanted, elements lying directly in the list are passed over, and
        // inside a block every kind may be hit, since Accepts is not asked.
        if (Only15) {
            if (Depth == 0)
                continue;
        } else if (!Accepts(e)) {
            continue;
        }
        if (Rec.MIN < NothingNear) {
            bool squared = false;
            const double plain = PlainDistance(e, P, squared);
            // Skips the virtual measure when it cannot win. With MIN 2 and a slack of 0.02 the
            // reach is 2.02, and a line, which gives its square, is compared with 4.0804. Before
            // the first hit there is nothing to compare with.
            const double reach = Rec.MIN + Slack;
            if (plain >= 0 && (squared ? plain >= reach * reach : plain >= reach))
                continue;
        }
        double d = NothingNear;
        Pnt foot;
        int idx = -1;
        e.Find(Nested, P, d, foot, idx);
        // A hatch is measured again with the whole set unless hatches are the only kind wanted.
        // The first answer must not take part, so distance and index are set back.
        if (e.nom == ekStrih && !Only6) {
            d = NothingNear;
            idx = -1;
            e.Find(Kinds, P, d, foot, idx);
        }
        // At equal distance the earlier element stays. Written as a negation so that a distance
        // that is not a number is refused too.
        if (!(d < Rec.MIN))
            continue;
        TOblBufer *owner = &L;
        int ownerIndex = i;
        const bool composite = e.NestedBufer() != nullptr;
        // A composite that names a valid nested index has its data read from that nested element,
        // with ins telling the kind of composite it came from. The two special kinds stand for
        // themselves, and so does a composite without a usable index.
        if (composite && e.nom != ekComposite35 && e.nom != ekComposite39 && idx >= 0 &&
            idx < e.NestedBufer()->Count()) {
            owner = e.NestedBufer();
            ownerIndex = idx;
            Rec.ins = e.nom;
        } else {
            Rec.ins = e.nom == ekComposite35 || e.nom == ekComposite39 ? e.nom : 0;
        }
        Rec.adres_ins = ownerIndex;
        Rec.MIN = d;
        Rec.adres = i;
        Rec.npr = e.nom;
        Rec.jrk_swet = e.jrk;
        Rec.OblAdres = &L;
        Rec.pl = foot;
        if (e.nom != ekStrih) {
            // dai_lod fills the same record, so the measured distance and foot are put aside and
            // written back afterwards; the next comparison depends on MIN.
            const double dist = Rec.MIN;
            const Pnt pl = Rec.pl;
            owner->dai_lod(ownerIndex, Rec);
            Rec.MIN = dist;
            Rec.pl = pl;
        }
        foundHere = true;
        if (Depth == 0)
            TopIndex = i;
    }
    Found = Found || foundHere;
    return foundHere;
}

// Resets only these four fields; others keep what an earlier search left, so npr must be tested
// before they are read.
void ClearRecord(Primitiv &Rec)
{
    Rec.npr = 0;
    Rec.MIN = NothingNear;
    Rec.ins = 0;
    Rec.nomsl = DraftState().TekNomSl;
}

// The point of the picked line, circle or arc on the ortho snap's line.
void OrthoRefine(const Pnt &P, Primitiv &Rec)
{
    TDraftState &s = DraftState();
    if (!s.Ortho || !s.OrthoSnapped)
        return;
    const LIN &ref = s.OrthoSnapLin;
    // The direction in quarter turns: 90 degrees gives 1 and 180 gives 2, both parallel to an
    // axis, while 45 degrees gives 0.5 and is turned down.
    const double q = PntAngle(ref.pl1, ref.pl2) / (std::numbers::pi / 2);
    const bool axisParallel = std::fabs(q - std::trunc(q)) < s.DraftTolerance;
    // The snap serves one pick. It is cleared before the direction is judged, so a slanting snap
    // line is used up as well.
    s.OrthoSnapped = false;
    if (!axisParallel)
        return;
    Pnt best;
    bool have = false;
    auto take = [&](const Pnt &Q) {
        if (!have || std::hypot(Q.xp - P.xp, Q.yp - P.yp) < std::hypot(best.xp - P.xp, best.yp - P.yp))
            best = Q;
        have = true;
    };
    if (Rec.npr == ekLin) {
        // n carries the mode in and the result out. Both lines are taken as endless here, so the
        // crossing must afterwards be checked against the picked line's real extent; the snap line
        // has no limits.
        int n = IntersectLines;
        Pnt x;
        LinLinIntersect(Rec.L, ref, n, x);
        if (n == IntersectOne && PntOnLin(x, Rec.L))
            take(x);
    } else if (Rec.npr == ekOkr || Rec.npr == ekDug) {
        // An arc is cut as its full circle, and PntOnDuga then throws out crossings that lie off
        // the arc.
        const OKR circle = Rec.npr == ekOkr
                               ? Rec.O
                               : OKR{Rec.D.pl3, std::hypot(Rec.D.XD1() - Rec.D.XDC(), Rec.D.YD1() - Rec.D.YDC())};
        int n = 0;
        Pnt a, b;
        LineOkrPoints(circle, ref, n, a, b, PntAngle(ref.pl1, ref.pl2));
        for (int k = 0; k < n; ++k) {
            const Pnt &x = k == 0 ? a : b;
            if (Rec.npr == ekOkr || PntOnDuga(x, Rec.D))
                take(x);
        }
    }
    // Without a crossing the record keeps its own nearest point. Otherwise distance and point are
    // replaced together so that they still agree.
    if (have) {
        Rec.pl = best;
        Rec.MIN = std::hypot(best.xp - P.xp, best.yp - P.yp);
    }
}

void RunSearch(TPickSearch &S, TOblBufer &List, bool Refine)
{
    // Clearing must come first, as Search only accepts what is nearer than Rec.MIN.
    ClearRecord(S.Rec);
    S.Search(List, 0);
    if (!S.Found || S.Rec.npr == ekSmeta)
        return;
    S.Rec.adrsloy = S.TopIndex;
    // When any kind will do, the caller gets the element of the list itself, even if the hit was
    // inside a block.
    if (S.OnlyAny) {
        S.Rec.adres = S.TopIndex;
        S.Rec.OblAdres = &List;
    }
    if (Refine)
        OrthoRefine(S.P, S.Rec);
}

// The current view's layer Index, null when there is none.
TOblBufer *CurrentViewLayer(int Index)
{
    const TOblOkn *doc = DraftState().CurrentOblOkn;
    if (!doc)
        return nullptr;
    const TOblWid *v = doc->TekView();
    return v && Index >= 0 && Index < v->Count() ? v->Items(Index) : nullptr;
}

// The base layer wins only when nearer by more than the tolerance.
void BaseLayerWins(const TElemKinds &Kinds, const Pnt &P, Primitiv &Rec)
{
    TOblBufer *base = CurrentViewLayer(0);
    if (!base)
        return;
    // Searched in a copy, so the record survives untouched when the base layer loses.
    Primitiv b = Rec;
    FindNearestElem(*base, Kinds, P, b);
    if (b.npr == 0)
        return;
    // The search has entered the current layer's number, which would be wrong for a hit on layer
    // 0.
    b.nomsl = 0;
    // With a tolerance of 0.01 and a hit at 2.0, a base element at 1.995 loses and one at 1.5
    // wins. If nothing was found before, the base layer wins at any distance.
    if (Rec.npr == 0 || Rec.MIN - DraftState().DraftTolerance > b.MIN)
        Rec = b;
}

void FinishCursor(const Pnt &P, Primitiv &Rec)
{
    const TDraftState &s = DraftState();
    // Without a hit the record still carries a usable point, the one that was asked for.
    if (Rec.npr == 0)
        Rec.pl = P;
    Rec.nomerwid = s.CurrentOblOkn ? s.CurrentOblOkn->Vtekwid : 0;
    Rec.mstbw = s.mstb;
}

} // namespace

void FindNearestElem(TOblBufer &List, const TElemKinds &Kinds, const Pnt &P, Primitiv &Rec)
{
    TPickSearch s(Kinds, P, Rec);
    RunSearch(s, List, true);
}

void FindNearestElemExcept(TOblBufer &List, TOblBufer *ExList, int ExIndex, const TElemKinds &Kinds, const Pnt &P,
                           Primitiv &Rec)
{
    TPickSearch s(Kinds, P, Rec);
    s.Except = true;
    s.ExList = ExList;
    s.ExIndex = ExIndex;
    s.Only30 = false;
    RunSearch(s, List, false);
}

void FindElemUnderCursor(const TElemKinds &Kinds, const Pnt &P, bool WithBase, Primitiv &Rec)
{
    // Needed for the case without a current buffer, where no search would clear the record.
    ClearRecord(Rec);
    if (TOblBufer *cur = DraftState().CurrentOblOkn ? DraftState().CurrentOblOkn->TekBufer() : nullptr)
        FindNearestElem(*cur, Kinds, P, Rec);
    if (WithBase)
        BaseLayerWins(Kinds, P, Rec);
    FinishCursor(P, Rec);
}

void FindElemUnderCursorExcept(TOblBufer *ExList, int ExIndex, const TElemKinds &Kinds, Primitiv &Rec,
                               bool WithBase, const Pnt &P)
{
    ClearRecord(Rec);
    if (TOblBufer *cur = DraftState().CurrentOblOkn ? DraftState().CurrentOblOkn->TekBufer() : nullptr)
        FindNearestElemExcept(*cur, ExList, ExIndex, Kinds, P, Rec);
    if (WithBase)
        BaseLayerWins(Kinds, P, Rec);
    FinishCursor(P, Rec);
}

void FindNearestInBuffer(TOblBufer &Buffer, const TElemKinds &Kinds, const Pnt &P, Primitiv &Rec)
{
    Rec.npr = 0;
    Rec.MIN = NothingNear;
    Rec.OblAdres = &Buffer;
    // Goes through this one list without entering blocks; a composite answers through its own
    // Find, and adres_ins keeps the nested index it names, or -1.
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement &e = *Buffer.Items(i);
        if (e.TmpNotWidim)
            continue;
        double d = NothingNear;
        Pnt foot;
        int idx = -1;
        e.Find(Kinds, P, d, foot, idx);
        if (!(d < Rec.MIN))
            continue;
        // Comes before the assignments below, so that what it writes cannot replace the measured
        // values.
        Buffer.dai_lod(i, Rec);
        Rec.MIN = d;
        Rec.pl = foot;
        Rec.adres = i;
        Rec.adres_ins = idx;
        Rec.OblAdres = &Buffer;
    }
}

namespace {

void CharPoints(const TOblBufer &Buffer, const Pnt &P, double Scale, bool Ends, bool Middles, double &Best, Pnt &Q)
{
    auto offer = [&](const Pnt &C) {
        // The point is scaled before it is compared, so P has to be in scaled units and Q comes
        // back in them: at scale 2 a corner (3,4) competes as (6,8).
        const Pnt c = C * Scale;
        const double d = std::hypot(c.xp - P.xp, c.yp - P.yp);
        if (d < Best) {
            Best = d;
            Q = c;
        }
    };
    for (int i = 0; i < Buffer.Count(); ++i) {
        const TElement &e = *Buffer.Items(i);
        if (e.TmpNotWidim)
            continue;
        // Best and Q run on through the recursion, so nested points compete with all the others on
        // equal terms.
        if (const TOblBufer *n = e.NestedBufer(); n && e.nom != ekComposite39) {
            CharPoints(*n, P, Scale, Ends, Middles, Best, Q);
            continue;
        }
        Primitiv g;
        e.DaiGeom(g);
        switch (e.nom) {
        case ekLin:
            if (Ends) {
                offer(g.L.pl1);
                offer(g.L.pl2);
            }
            if (Middles && std::hypot(g.L.xl2() - g.L.xl1(), g.L.yl2() - g.L.yl1()) <= MaxMiddleLine)
                offer(LinMiddle(g.L));
            break;
        case ekOkr:
            // Centres of circles are offered whatever Ends and Middles say, as are single points
            // and picture corners. An arc offers its centre only along with its ends.
            offer(g.O.pl1);
            break;
        case ekDug:
            if (Ends) {
                offer(g.D.pl1);
                offer(g.D.pl2);
                offer(g.D.pl3);
            }
            if (Middles)
                offer(DugaMiddle(g.D));
            break;
        case ekPnt:
            offer(static_cast<const TPnt &>(e).Tp);
            break;
        case ekText:
            if (Ends) {
                offer(g.tt.tp);
                offer(g.tt.tk);
            }
            if (Middles)
                offer(MidPnt(g.tt.tp, g.tt.tk));
            break;
        case ekRastr: {
            Pnt a, b;
            const_cast<TElement &>(e).Gabarit(a, b);
            // Gabarit gives two opposite corners; the other two are put together from their
            // coordinates.
            for (const Pnt &c : {a, Pnt{b.xp, a.yp}, b, Pnt{a.xp, b.yp}})
                offer(c);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

bool FindNearestCharPoint(const TOblBufer &Buffer, const Pnt &P, Pnt &Q, double ViewScale, bool Ends, bool Middles)
{
    double best = NothingNear;
    Q = Pnt{};
    CharPoints(Buffer, P, ViewScale, Ends, Middles, best, Q);
    // Best still at its starting value means no point was offered, and Q is then the default
    // point.
    return best < NothingNear;
}

namespace {

// Crossings of the picked record with every line, circle and arc of Buffer
// brought to the current view's units by K.
void CrossWith(const Primitiv &Picked, const TOblBufer &Buffer, double K, const Pnt &P, double &Best, Pnt &Q,
               bool &Found)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        const TElement &e = *Buffer.Items(i);
        if (e.TmpNotWidim)
            continue;
        const int k = e.nom;
        // Comes before the nested test on purpose: hatches and text composites would otherwise be
        // entered and their inner lines would yield crossings.
        if (k == ekPnt || k == ekText || k == ekStrih || k == ekTextrb)
            continue;
        if (const TOblBufer *n = e.NestedBufer()) {
            CrossWith(Picked, *n, K, P, Best, Q, Found);
            continue;
        }
        if (k != ekLin && k != ekOkr && k != ekDug)
            continue;
        Primitiv g;
        g.npr = uint8_t(k);
        e.DaiGeom(g);
        // Brings all three shapes to the current units without asking which one is filled; only
        // the one matching the kind is used below.
        g.L.pl1 = g.L.pl1 * K;
        g.L.pl2 = g.L.pl2 * K;
        g.O.pl1 = g.O.pl1 * K;
        g.O.RO *= K;
        g.D.pl1 = g.D.pl1 * K;
        g.D.pl2 = g.D.pl2 * K;
        g.D.pl3 = g.D.pl3 * K;
        // Goes in as the mode, limiting lines to their real length, and comes back as the number
        // of points.
        int n = IntersectSegments;
        Pnt a, b;
        const int pk = Picked.npr;
        if (pk == ekLin && k == ekLin) {
            LinLinIntersect(Picked.L, g.L, n, a);
            n = n == IntersectOne ? 1 : 0;
        } else if (pk == ekLin && k == ekOkr)
            LinOkrIntersect(g.O, Picked.L, n, a, b);
        else if (pk == ekLin && k == ekDug)
            LinDugaIntersect(g.D, Picked.L, n, a, b);
        else if (pk == ekOkr && k == ekLin)
            LinOkrIntersect(Picked.O, g.L, n, a, b);
        else if (pk == ekOkr && k == ekOkr)
            OkrOkrIntersect(Picked.O, g.O, n, a, b);
        else if (pk == ekOkr && k == ekDug)
            OkrDugaIntersect(Picked.O, g.D, n, a, b);
        else if (pk == ekDug && k == ekLin)
            LinDugaIntersect(Picked.D, g.L, n, a, b);
        else if (pk == ekDug && k == ekOkr)
            OkrDugaIntersect(g.O, Picked.D, n, a, b);
        else if (pk == ekDug && k == ekDug)
            DugaDugaIntersect(Picked.D, g.D, n, a, b);
        // Any other result, such as none, leaves a and b without meaning. From here n also serves
        // as the loop count.
        if (n != IntersectOne && n != IntersectTwo)
            continue;
        for (int j = 0; j < n; ++j) {
            const Pnt &x = j == 0 ? a : b;
            const double d = std::hypot(x.xp - P.xp, x.yp - P.yp);
            if (d < Best) {
                Best = d;
                Q = x;
                Found = true;
            }
        }
    }
}

} // namespace

void FindNearestIntersection(const Pnt &P, Pnt &Q, bool &Found)
{
    Found = false;
    Q = P;
    TDraftState &s = DraftState();
    TOblOkn *doc = s.CurrentOblOkn;
    if (!doc)
        return;
    Primitiv picked;
    // Only a line, circle or arc under the point can be crossed with others; if something else is
    // hit, Q stays at P and Found false.
    doc->FindPrm(MakeElemKinds({0, 1, 2, 3}), P, picked);
    if (picked.npr != ekLin && picked.npr != ekOkr && picked.npr != ekDug)
        return;
    double best = NothingNear;
    for (int v = 0; v < doc->Count(); ++v) {
        const TOblWid &view = *doc->Items(v);
        if (view.SostW == 3)
            continue;
        // Converts the view's coordinates to those of the current one: a view scale of 0.5 with a
        // current scale of 1 gives 0.5, so (10,4) is tested as (5,2).
        const double k = view.MstbW / s.mstb;
        // Starts at 0, so unlike the hiding and deleting calls the base layer takes part.
        for (int j = 0; j < view.Count(); ++j) {
            const TOblBufer &layer = *view.Items(j);
            if (!layer.NotWork())
                CrossWith(picked, layer, k, P, best, Q, Found);
        }
    }
}
