// Estimate sets: adding and merging entries, the expansion of entries into
// their accompanying items, quantities from parts lists, sums and price
// formulas.
#include "draft2d/model/gprdatCena.h"

#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatM.h"

#include "core/Calc.h"

#include <QVarLengthArray>

#include <algorithm>
#include <deque>

namespace {

// Merged quantities that come to nothing are nothing (negative computed
// quantities included; a hand quantity may be negative).
void Normalize(TZapis &E)
{
    if (E.Kol < 1e-10)
        E.Kol = 0;
    if (std::abs(E.KolHand) < 1e-10)
        E.KolHand = 0;
}

bool IsZero(double X)
{
    return FloatEq4(X, 0);
}

// The finders' answers for a calculation: through the run's index when there
// is one, else the base's own search. Both set TekGruppaZ.
template <bool Materials>
TCenaIndex::TFound Find(TCenaContext &Ctx, const QString &Name)
{
    TBaza *baza = Materials ? Ctx.TekBazaM : Ctx.TekBazaO;
    if (!baza)
        return {};
    if (Ctx.Index) {
        const QString n = Name.trimmed();
        if (n.isEmpty())
            return {};
        const auto &h = Materials ? Ctx.Index->Mat : Ctx.Index->Op;
        auto it = h.constFind(n);
        if (it == h.constEnd())
            return {};
        Ctx.TekGruppaZ = it->Holder;
        return *it;
    }
    TZapis *z = nullptr;
    if constexpr (Materials)
        z = baza->Find_TowarImj(Name);
    else
        z = baza->Find_OperacijImj(Name);
    if (!z)
        return {};
    return {z, z->MainG};
}

TZapisMaterial *FindMat(TCenaContext &Ctx, const QString &Name)
{
    return static_cast<TZapisMaterial *>(Find<true>(Ctx, Name).Item);
}

TZapisOperacij *FindOp(TCenaContext &Ctx, const QString &Name)
{
    return static_cast<TZapisOperacij *>(Find<false>(Ctx, Name).Item);
}

TGruppa *ParentOf(TCenaContext &Ctx, TGruppa *G)
{
    if (!Ctx.TekBazaM)
        return nullptr;
    if (Ctx.Index) {
        auto it = Ctx.Index->ParentOf.constFind(G);
        if (it != Ctx.Index->ParentOf.constEnd())
            return *it;
        return Ctx.Index->ParentM.value(G->fullimj.toCaseFolded(), nullptr);
    }
    return Ctx.TekBazaM->FindParendGruppa(G);
}

// The new entry's name and code of an accompanying material (AddInIzo's
// rules): by name, the base material's code; by code, its name.
void MatNameAndCode(TCenaContext &Ctx, const QString &Name, const QString &Kod, QString &OutName, QString &OutKod)
{
    OutName = Name.trimmed();
    OutKod = Kod;
    TBaza *b = Ctx.TekBazaM;
    if (!b || OutName.isEmpty())
        return;
    int mode = (b->priorImj ? 1 : 0) + (b->PriorKod && !Kod.trimmed().isEmpty() ? 2 : 0);
    if (mode == 0)
        mode = 1;
    if (mode == 1) {
        if (TZapisMaterial *m = FindMat(Ctx, OutName))
            OutKod = m->kod;
    } else if (mode == 2) {
        if (TZapisMaterial *m = b->Find_TowarKod(Kod))
            OutName = m->imj;
    }
}

// What an entry takes from its base item.
void TakeBase(TZapis &Self, const TZapis &B, bool IsMat)
{
    Self.kodG = B.kodG;
    Self.FF = B.FF;
    if (IsMat) {
        auto &m = static_cast<TZapisMaterial &>(Self);
        const auto &b = static_cast<const TZapisMaterial &>(B);
        m.EdIz = b.EdIz;
        m.Cena = b.Cena;
        m.Kf = b.Kf;
    }
}

} // namespace

// The expansion of entries into their accompanying items for one calculation.
//
// Every base item met gets a plan: the accompanying lists of its holder group,
// of the groups above it and its own, with each accompanying entry resolved to
// the base item it names (and, for materials, the name, code and base item of
// the entry it makes). A plan is made once per calculation and serves every
// entry of that item, so an expansion costs the entries it makes, not lookups.
//
// An item already being expanded on the way down is skipped. Beyond that,
// base items that reach each other through their accompanying links (a loop)
// are expanded at most once per walk through the loop: entering a loop from
// the item I, each item of the loop met again in that walk (on the way down
// or expanded before) is skipped. Walking every path through such a loop, as
// following the links alone would, costs the factorial of the loop's size.
// Items outside loops are expanded along every path, as their links say, so
// the entries of a base without loops are those of following the links.
//
// The entries made or merged by one calculation are counted; beyond
// Ctx.MaxSoputEntries (or fifty links followed per entry allowed) the
// calculation ends with ERangeError naming the entry being expanded.
class TCenaExpansion
{
public:
    explicit TCenaExpansion(TCenaContext &Ctx) : FCtx(Ctx) {}

    void SetParam(TZapis &Root, bool IsMat, TZapisMaterial &M);
    void SetSoputstwie(TZapis &Root, bool IsMat, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol);

private:
    struct TPlan;
    struct TStep
    {
        bool Mat = true;
        const TZapis *E = nullptr;   // the accompanying entry
        TZapis *B = nullptr;         // the base item it names
        TPlan *BPlan = nullptr;
        // Materials: the new entry's name and code, and the plan of the base
        // item of that name (null: none; the entry is not expanded).
        QString Name, Kod;
        TPlan *Next = nullptr;
    };
    struct TSource
    {
        std::vector<TStep> Steps;
        const QString *Owner = nullptr;   // a group's name; null: the entry's own
    };
    struct TPlan
    {
        TZapis *Item = nullptr;
        bool IsMat = true;
        TGruppa *Holder = nullptr;
        bool Resolved = false;
        std::vector<const TSource *> Sources;
        int Loop = -1;   // the loop it belongs to, -1: none
        int LoopIndex = 0;
        int OnPath = 0;   // expansions of it under way
        // Finding loops (Tarjan's strongly connected components).
        int TIndex = -1;
        int TLow = 0;
        bool OnStack = false;
    };
    // A frame of the walk: an entry being expanded with its plan.
    struct TFrame
    {
        TZapis *Self = nullptr;
        TPlan *P = nullptr;
        bool IsMat = true;
        double T = 0;   // SetParam: the entry's total; SetSoputstwie: the quantity
        uint32_t Stamp = 0;
        size_t Src = 0, Step = 0;
        // SetSoputstwie: the owner's name and quantity of measures, and the
        // entry to drop when it comes to nothing once expanded.
        QString Name;
        double X = -1;
        TZapis *Made = nullptr;
        bool MadeMat = true;

        // The frame's next link and the source it belongs to; null when every
        // link is walked.
        const TStep *Next(const TSource *&Of)
        {
            for (; Src < P->Sources.size(); ++Src, Step = 0) {
                const TSource &src = *P->Sources[Src];
                if (Step < src.Steps.size()) {
                    Of = &src;
                    return &src.Steps[Step++];
                }
            }
            return nullptr;
        }
    };
    // Frames of a walk; those left by an exception leave their items' path.
    struct TFrames
    {
        std::vector<TFrame> F;
        ~TFrames()
        {
            for (TFrame &f : F)
                --f.P->OnPath;
        }
        void Pop()
        {
            --F.back().P->OnPath;
            F.pop_back();
        }
    };

    TPlan *PlanOf(TZapis *Item, bool IsMat);
    void Resolve(TPlan *P);
    const TSource *SourceOf(const void *Key, const TKomplektMaterial &SM, const TKomplektOperacij &SO,
                            const QString *Owner);
    void FindLoops(TPlan *Root);
    TPlan *Prepared(TZapis *Item, bool IsMat)
    {
        TPlan *p = PlanOf(Item, IsMat);
        FindLoops(p);
        return p;
    }
    bool Met(const TPlan *Q, const TFrame &F) const
    {
        return Q->Loop >= 0 && Q->Loop == F.P->Loop && FLoops[size_t(Q->Loop)][size_t(Q->LoopIndex)] == F.Stamp;
    }
    bool Skipped(const TPlan *Q, const TFrame &F) const { return Q->OnPath > 0 || Met(Q, F); }
    // The walk's stamp of a new frame of Q under Parent (null: the first);
    // marks Q met.
    uint32_t Enter(TPlan *Q, const TFrame *Parent)
    {
        if (Q->Loop < 0)
            return 0;
        const uint32_t s = Parent && Parent->P->Loop == Q->Loop ? Parent->Stamp : ++FStamp;
        FLoops[size_t(Q->Loop)][size_t(Q->LoopIndex)] = s;
        return s;
    }
    void Push(TFrames &W, TFrame F)
    {
        ++F.P->OnPath;
        W.F.push_back(std::move(F));
    }
    void CountEntry()
    {
        if (++FEntries > int64_t(FCtx.MaxSoputEntries))
            TooMany();
    }
    void CountLink()
    {
        if (++FLinks > 50 * int64_t(std::max(FCtx.MaxSoputEntries, 1)))
            TooMany();
    }
    [[noreturn]] void TooMany() const;

    TCenaContext &FCtx;
    std::deque<TPlan> FPlans;
    QHash<const TZapis *, TPlan *> FPlanOf;
    std::deque<TSource> FSources;
    QHash<const void *, const TSource *> FSourceOf;
    std::vector<std::vector<uint32_t>> FLoops;   // per loop, per item: the stamp of the walk that met it
    uint32_t FStamp = 0;
    int FTarjan = 0;
    int64_t FEntries = 0;
    int64_t FLinks = 0;
    QString FRoot;   // the entry being expanded, for the message
    bool FRootMat = true;
};

void TCenaExpansion::TooMany() const
{
    const TBaza *b = FRootMat ? FCtx.TekBazaM : FCtx.TekBazaO;
    throw ERangeError(QStringLiteral("Слишком много сопутствующих позиций у «%1» (%2): более %3")
                          .arg(FRoot.trimmed(), b ? b->ImjSklada : QString())
                          .arg(FCtx.MaxSoputEntries));
}

TCenaExpansion::TPlan *TCenaExpansion::PlanOf(TZapis *Item, bool IsMat)
{
    TPlan *&p = FPlanOf[Item];
    if (!p) {
        FPlans.emplace_back();
        p = &FPlans.back();
        p->Item = Item;
        p->IsMat = IsMat;
    }
    return p;
}

const TCenaExpansion::TSource *TCenaExpansion::SourceOf(const void *Key, const TKomplektMaterial &SM,
                                                         const TKomplektOperacij &SO, const QString *Owner)
{
    if (const TSource *s = FSourceOf.value(Key, nullptr))
        return s;
    FSources.emplace_back();
    TSource &s = FSources.back();
    s.Owner = Owner;
    // Entries naming no base item are left out: they are skipped wherever met.
    for (int i = 0; i < SM.Count(); ++i) {
        const TZapisMaterial &e = *SM.Items(i);
        TZapisMaterial *b = FindMat(FCtx, e.imj);
        if (!b)
            continue;
        TStep st;
        st.E = &e;
        st.B = b;
        st.BPlan = PlanOf(b, true);
        MatNameAndCode(FCtx, e.imj, e.kod, st.Name, st.Kod);
        if (TZapisMaterial *nb = FindMat(FCtx, st.Name))
            st.Next = PlanOf(nb, true);
        s.Steps.push_back(std::move(st));
    }
    for (int i = 0; i < SO.Count(); ++i) {
        const TZapisOperacij &e = *SO.Items(i);
        TZapisOperacij *b = FindOp(FCtx, e.imj);
        if (!b)
            continue;
        TStep st;
        st.Mat = false;
        st.E = &e;
        st.B = b;
        st.BPlan = st.Next = PlanOf(b, false);
        s.Steps.push_back(std::move(st));
    }
    FSourceOf.insert(Key, &s);
    return &s;
}

void TCenaExpansion::Resolve(TPlan *P)
{
    if (P->Resolved)
        return;
    P->Resolved = true;
    TCenaIndex::TFound f = P->IsMat ? Find<true>(FCtx, P->Item->imj) : Find<false>(FCtx, P->Item->imj);
    P->Holder = f.Item == P->Item ? f.Holder : P->Item->MainG;
    // The groups from the holder up (each once), then the item itself.
    QVarLengthArray<TGruppa *, 16> seen;
    for (TGruppa *g = P->Holder; g && std::find(seen.begin(), seen.end(), g) == seen.end(); g = ParentOf(FCtx, g)) {
        seen.push_back(g);
        P->Sources.push_back(SourceOf(g, g->SoputM, g->SoputO, &g->imj));
    }
    P->Sources.push_back(SourceOf(P->Item, P->Item->SoputM, P->Item->SoputO, nullptr));
}

void TCenaExpansion::FindLoops(TPlan *Root)
{
    if (Root->TIndex >= 0)
        return;
    struct TIt
    {
        TPlan *P;
        size_t Src = 0, Step = 0;
        bool Second = false;   // the step's second edge (to the item of a material's new name)
    };
    std::vector<TIt> work;
    std::vector<TPlan *> stack;
    auto visit = [&](TPlan *P) {
        Resolve(P);
        P->TIndex = P->TLow = FTarjan++;
        P->OnStack = true;
        stack.push_back(P);
        work.push_back({P});
    };
    visit(Root);
    while (!work.empty()) {
        TIt &it = work.back();
        TPlan *p = it.P;
        TPlan *next = nullptr;
        while (!next && it.Src < p->Sources.size()) {
            const std::vector<TStep> &steps = p->Sources[it.Src]->Steps;
            if (it.Step >= steps.size()) {
                ++it.Src;
                it.Step = 0;
                continue;
            }
            const TStep &s = steps[it.Step];
            TPlan *q = it.Second ? (s.Next != s.BPlan ? s.Next : nullptr) : s.BPlan;
            if (it.Second)
                ++it.Step;
            it.Second = !it.Second;
            if (!q)
                continue;
            if (q->TIndex < 0)
                next = q;
            else if (q->OnStack)
                p->TLow = std::min(p->TLow, q->TIndex);
        }
        if (next) {
            visit(next);
            continue;
        }
        work.pop_back();
        if (!work.empty())
            work.back().P->TLow = std::min(work.back().P->TLow, p->TLow);
        if (p->TLow != p->TIndex)
            continue;
        auto first = std::find(stack.rbegin(), stack.rend(), p).base() - 1;
        const size_t size = size_t(stack.end() - first);
        if (size > 1) {
            for (auto i = first; i != stack.end(); ++i) {
                (*i)->Loop = int(FLoops.size());
                (*i)->LoopIndex = int(i - first);
            }
            FLoops.emplace_back(size, 0u);
        }
        for (auto i = first; i != stack.end(); ++i)
            (*i)->OnStack = false;
        stack.erase(first, stack.end());
    }
}

void TCenaExpansion::SetParam(TZapis &Root, bool IsMat, TZapisMaterial &M)
{
    TCenaIndex::TFound f = IsMat ? Find<true>(FCtx, Root.imj) : Find<false>(FCtx, Root.imj);
    if (!f.Item)
        return;
    TakeBase(Root, *f.Item, IsMat);
    FRoot = Root.imj;
    FRootMat = IsMat;
    TFrames w;
    {
        TFrame root;
        root.Self = &Root;
        root.P = Prepared(f.Item, IsMat);
        root.IsMat = IsMat;
        root.T = Root.Total();
        root.Stamp = Enter(root.P, nullptr);
        Push(w, std::move(root));
    }
    while (!w.F.empty()) {
        TFrame &F = w.F.back();
        const TSource *of = nullptr;
        const TStep *next = F.Next(of);
        if (!next) {
            w.Pop();
            continue;
        }
        const TSource &src = *of;
        const TStep &s = *next;
        CountLink();
        if (Skipped(s.BPlan, F) || (s.Next && s.Next != s.BPlan && Skipped(s.Next, F)))
            continue;
        TFrame child;
        if (s.Mat) {
            if (IsZero(F.T))
                continue;
            CountEntry();
            auto e = std::make_unique<TZapisMaterial>();
            e->imj = s.Name;
            e->kod = s.Kod;
            e->Kol = F.T * s.E->Kol;
            TZapisMaterial *n = M.SoputM.Append(std::move(e));
            n->InBM = static_cast<TZapisMaterial *>(s.B);
            if (!s.Next)
                continue;
            TakeBase(*n, *s.Next->Item, true);
            child.Self = n;
            child.P = s.Next;
            child.IsMat = true;
        } else {
            const auto &b = static_cast<const TZapisOperacij &>(*s.B);
            const double q = b.ParamPanel < 0 ? F.T
                                              : ParamQuantity(FCtx, F.IsMat ? F.Self->imj : M.imj, b.ParamPanel,
                                                              FCtx.MasDlPan, F.IsMat ? F.Self->Kol : M.Kol,
                                                              FCtx.MasDlKrom);
            if (IsZero(q))
                continue;
            CountEntry();
            auto e = std::make_unique<TZapisOperacij>();
            e->imj = F.IsMat ? s.E->imj : b.imj;
            e->kod = b.kod;
            e->Kol = std::abs(q) < 1e-10 ? 0 : q;
            e->EdIz = b.ParamPanel < 0 ? F.Self->EdIz : SpisokEdIz().DaiEdIz(b.ParamPanel);
            e->Cena = s.E->Cena;
            e->imjM = src.Owner ? *src.Owner : F.Self->imj;
            e->InBO = const_cast<TZapisOperacij *>(&b);
            TakeBase(*e, b, false);
            child.Self = M.SoputO.Append(std::move(e));
            child.P = s.BPlan;
            child.IsMat = false;
        }
        child.T = child.Self->Total();
        child.Stamp = Enter(child.P, &F);
        Push(w, std::move(child));
    }
}

void TCenaExpansion::SetSoputstwie(TZapis &Root, bool IsMat, TKomplektMaterial &KM, TKomplektOperacij &KO,
                                   double Kol)
{
    TCenaIndex::TFound f = IsMat ? Find<true>(FCtx, Root.imj) : Find<false>(FCtx, Root.imj);
    if (!f.Item)
        return;
    TakeBase(Root, *f.Item, IsMat);
    FRoot = Root.imj;
    FRootMat = IsMat;
    // An entry that comes to nothing once expanded leaves its set.
    auto dropIfNothing = [&](TZapis *N, bool Mat) {
        if (Mat) {
            for (int k = 0; k < KM.Count(); ++k)
                if (KM.Items(k) == N) {
                    if (N->Total() <= 0 || IsZero(N->Total()))
                        KM.Delete(k);
                    break;
                }
        } else {
            for (int k = 0; k < KO.Count(); ++k)
                if (KO.Items(k) == N) {
                    if (N->Total() <= 0 || IsZero(N->Total()))
                        KO.Delete(k);
                    break;
                }
        }
    };
    TFrames w;
    {
        TFrame root;
        root.Self = &Root;
        root.P = Prepared(f.Item, IsMat);
        root.IsMat = IsMat;
        root.T = Kol;
        root.Name = Root.imj;
        root.X = IsMat ? Root.Kol : -1;
        root.Stamp = Enter(root.P, nullptr);
        Push(w, std::move(root));
    }
    while (!w.F.empty()) {
        TFrame &F = w.F.back();
        const TSource *of = nullptr;
        const TStep *next = F.Next(of);
        if (!next) {
            TZapis *made = F.Made;
            const bool mat = F.MadeMat;
            w.Pop();
            if (made)
                dropIfNothing(made, mat);
            continue;
        }
        const TStep &s = *next;
        CountLink();
        if (Skipped(s.BPlan, F))
            continue;
        TZapis *n = nullptr;
        double q = 0;
        if (s.Mat) {
            if (IsZero(F.T))
                continue;
            CountEntry();
            q = F.T * s.E->Kol;
            n = KM.AddInIzo(FCtx, false, s.E->imj, s.E->kod, q);
        } else {
            const auto &b = static_cast<const TZapisOperacij &>(*s.B);
            if (b.ParamPanel >= 0)
                F.T = -ParamQuantity(FCtx, F.Name, b.ParamPanel, FCtx.MasDlPan, F.X, FCtx.MasDlKrom);
            if (IsZero(F.T))
                continue;
            CountEntry();
            q = F.T;
            n = F.IsMat ? KO.AddInIzo(FCtx, false, s.E->imj, s.E->kod, q) : KO.AddInIzo(FCtx, false, b.imj, b.kod, q);
        }
        if (!n)
            continue;
        // The entry merged into may stand for another base item than the
        // accompanying entry names (an equal code): it is expanded as that
        // one, unless that one is already under way.
        const TCenaIndex::TFound nf = s.Mat ? Find<true>(FCtx, n->imj) : Find<false>(FCtx, n->imj);
        TPlan *np = nf.Item ? Prepared(nf.Item, s.Mat) : nullptr;
        if (!np || Skipped(np, F)) {
            if (nf.Item)
                TakeBase(*n, *nf.Item, s.Mat);
            dropIfNothing(n, s.Mat);
            continue;
        }
        TakeBase(*n, *nf.Item, s.Mat);
        TFrame child;
        child.Self = n;
        child.P = np;
        child.IsMat = s.Mat;
        child.T = q;
        child.Name = n->imj;
        child.X = s.Mat ? n->Kol : -1;
        child.Made = n;
        child.MadeMat = s.Mat;
        child.Stamp = Enter(np, &F);
        Push(w, std::move(child));
    }
}

namespace {

// Builds the run's lookups and expansion unless an outer calculation did.
class TIndexScope
{
public:
    explicit TIndexScope(TCenaContext &Ctx) : FCtx(Ctx)
    {
        if (!Ctx.Index) {
            FIndex = std::make_unique<TCenaIndex>(Ctx);
            Ctx.Index = FIndex.get();
        }
        if (!Ctx.Expansion) {
            FExpansion = std::make_unique<TCenaExpansion>(Ctx);
            Ctx.Expansion = FExpansion.get();
        }
    }
    ~TIndexScope()
    {
        if (FIndex)
            FCtx.Index = nullptr;
        if (FExpansion)
            FCtx.Expansion = nullptr;
    }
    TIndexScope(const TIndexScope &) = delete;
    TIndexScope &operator=(const TIndexScope &) = delete;

private:
    TCenaContext &FCtx;
    std::unique_ptr<TCenaIndex> FIndex;
    std::unique_ptr<TCenaExpansion> FExpansion;
};

// Runs an expansion into M's lists; on failure the lists lose what it added.
template <class F>
void KeepOnFailure(TZapisMaterial &M, F Run)
{
    const int nm = M.SoputM.Count(), no = M.SoputO.Count();
    try {
        Run();
    } catch (...) {
        while (M.SoputM.Count() > nm)
            M.SoputM.Delete(M.SoputM.Count() - 1);
        while (M.SoputO.Count() > no)
            M.SoputO.Delete(M.SoputO.Count() - 1);
        throw;
    }
}

// First entries by name (and owner) of a set that only grows by merging
// while it is in use.
class TMergeIndexM
{
public:
    explicit TMergeIndexM(TKomplektMaterial &K) : FK(K)
    {
        for (int i = 0; i < K.Count(); ++i)
            if (!FByName.contains(K.Items(i)->imj))
                FByName.insert(K.Items(i)->imj, K.Items(i));
    }
    void AddM(const TZapisMaterial &M)
    {
        // One lookup; a slot left empty by a failed copy reads as missing.
        TZapisMaterial *&e = FByName[M.imj];
        if (e) {
            e->Kol += M.Kol;
            e->KolHand += M.KolHand;
            Normalize(*e);
        } else {
            e = FK.CopyM(M);
        }
    }

private:
    TKomplektMaterial &FK;
    QHash<QString, TZapisMaterial *> FByName;
};

class TMergeIndexO
{
public:
    explicit TMergeIndexO(TKomplektOperacij &K) : FK(K)
    {
        for (int i = 0; i < K.Count(); ++i)
            if (!FByName.contains(Key(*K.Items(i))))
                FByName.insert(Key(*K.Items(i)), K.Items(i));
    }
    void AddSO(const TZapisOperacij &O)
    {
        TZapisOperacij *&e = FByName[Key(O)];
        if (e) {
            e->Kol += O.Kol;
            e->KolHand += O.KolHand;
            Normalize(*e);
        } else {
            e = FK.CopyO(O);
        }
    }

private:
    static std::pair<QString, QString> Key(const TZapisOperacij &O) { return {O.imj, O.imjM}; }
    TKomplektOperacij &FK;
    QHash<std::pair<QString, QString>, TZapisOperacij *> FByName;
};

// The first material of that name, depth-first, without the finders' side
// effects on the base and the context.
const TZapisMaterial *PeekGroup(const TGruppa &G, const QString &Name)
{
    for (const auto &c : G.Structur) {
        if (c->tip == tipGruppa) {
            if (const TZapisMaterial *m = PeekGroup(static_cast<const TGruppa &>(*c), Name))
                return m;
        } else if (c->tip == tipMaterial && c->imj.trimmed() == Name) {
            return static_cast<const TZapisMaterial *>(c.get());
        }
    }
    return nullptr;
}

const TZapisMaterial *PeekMat(const TBaza &B, const QString &Name)
{
    if (Name.trimmed().isEmpty())
        return nullptr;
    for (int i = 0; i < B.Count(); ++i)
        if (const TZapisMaterial *m = PeekGroup(*B.Items(i), Name.trimmed()))
            return m;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Quantities and formulas

double ParamQuantity(const TCenaContext &Ctx, const QString &Name, int32_t N, const TMasDl *List1, double X,
                     const TMasDl *List2)
{
    auto kol = [&](const TMasDl *L) { return L ? L->Dai_Kol(Name, N) : 0.0; };
    switch (N) {
    case 0: case 1: case 2: case 3: case 5: case 8:
        return kol(List1) + kol(List2);
    case 4: case 6: case 12: case 13: case 22:
        return kol(List2);
    case 23: case 25: case 27: case 28: case 30: case 31:
        return kol(List1);
    case 9: case 10: case 11: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
        return X >= 0 ? X : Ctx.ParamIzd[size_t(N)];
    case 24: case 26:
        return Ctx.ParamIzd[size_t(N)];
    case 29:
        return List1 ? List1->Count() : 0;
    default:
        return 0;
    }
}

double TablZnachFind(const TCenaContext &Ctx, const QString &Name)
{
    for (auto it = Ctx.TablZnach.crbegin(); it != Ctx.TablZnach.crend(); ++it)
        if (it->imj == Name)
            return it->zn;
    return 0;
}

bool FormulaSubst(const TCenaContext &Ctx, const QString &Name, QString &Text)
{
    if (Name.isEmpty())
        return false;
    const qsizetype p = Text.indexOf(Name);
    if (p < 0)
        return false;
    const qsizetype after = p + Name.size();
    if (after < Text.size() && !QStringLiteral("()*+-/").contains(Text.at(after)))
        return false;
    double v = 0;
    switch (Name.at(0).unicode()) {
    case 'M':
        v = Ctx.KomplektSumM->GetZnaSumma(Name);
        break;
    case 'O':
        v = Ctx.KomplektSumO->GetZnaSumma(Ctx, Name);
        break;
    case 'S':
        v = Ctx.KomplektSumS->GetZnaSumma(Ctx, Name);
        break;
    case 'T':
        v = TablZnachFind(Ctx, Name);
        break;
    default:
        break;
    }
    if (v < 0)
        v = 0;
    Text.replace(p, Name.size(), FloatToStrTrim(v));
    return true;
}

bool CalcFormula(TCenaContext &Ctx, const QString &Text, double &Value)
{
    Value = 0;
    QString t = Text.toUpper();
    // A pass changes something only when the text changed: a name such as
    // "0" that is replaced by "0" would otherwise repeat for ever. The cap
    // guards against a text that keeps changing.
    bool changed = true;
    for (int pass = 0; changed && pass < 100000; ++pass) {
        changed = false;
        auto subst = [&](const QString &Name) {
            const QString before = t;
            if (FormulaSubst(Ctx, Name, t) && t != before)
                changed = true;
        };
        for (const TZnach &z : Ctx.TablZnach)
            subst(z.imj);
        for (const QString &n : Ctx.SpisokImen)
            subst(n);
    }
    if (t.isEmpty())
        t = QStringLiteral("0");
    int err = 0;
    if (!CheckFormula(t, err)) {
        DraftState().PendingError.clear();
        return false;
    }
    double v = 0;
    if (!TryCalcFormula(t, v))
        return true;
    Value = v;
    return false;
}

bool TZapisOperacij::GetZnaFormula(TCenaContext &Ctx)
{
    return CalcFormula(Ctx, FF, Cena);
}

// ---------------------------------------------------------------------------
// Expansion

void TZapisMaterial::SetParam(TCenaContext &Ctx, TZapisMaterial &M)
{
    TIndexScope scope(Ctx);
    KeepOnFailure(M, [&] { Ctx.Expansion->SetParam(*this, true, M); });
}

void TZapisOperacij::SetParam(TCenaContext &Ctx, TZapisMaterial &M)
{
    TIndexScope scope(Ctx);
    KeepOnFailure(M, [&] { Ctx.Expansion->SetParam(*this, false, M); });
}

void TZapisMaterial::SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol)
{
    TIndexScope scope(Ctx);
    Ctx.Expansion->SetSoputstwie(*this, true, KM, KO, Kol);
}

void TZapisOperacij::SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol)
{
    TIndexScope scope(Ctx);
    Ctx.Expansion->SetSoputstwie(*this, false, KM, KO, Kol);
}

// ---------------------------------------------------------------------------
// Material sets

TZapisMaterial *TKomplektMaterial::FindObj(const QString &Name, const QString &) const
{
    for (TZapisMaterial *e : FItems)
        if (e->imj == Name)
            return e;
    return nullptr;
}

int TKomplektMaterial::FindInd(const QString &Name, const QString &Kod)
{
    for (int i = 0; i < Count(); ++i) {
        TZapisMaterial *e = FItems[size_t(i)];
        e->imj = e->imj.trimmed();
        if (!Kod.isEmpty() ? e->kod == Kod : e->imj == Name)
            return i;
    }
    return -1;
}

TZapisMaterial *TKomplektMaterial::AddInIzo(TCenaContext &Ctx, bool Add, const QString &Name, const QString &Kod,
                                            double Kol)
{
    if (Name.trimmed().isEmpty())
        return nullptr;
    QString name, kod;
    MatNameAndCode(Ctx, Name, Kod, name, kod);
    const int i = Add ? -1 : FindInd(name, kod);
    if (i < 0) {
        auto e = std::make_unique<TZapisMaterial>();
        e->imj = name;
        e->kod = kod;
        e->Kol = Kol;
        return Append(std::move(e));
    }
    TZapisMaterial *e = Items(i);
    e->Kol += Kol;
    Normalize(*e);
    return e;
}

TZapisMaterial *TKomplektMaterial::AddPoPanel(const QString &Name, const QString &Kod, int32_t NomPaket, double Kol)
{
    auto e = std::make_unique<TZapisMaterial>();
    e->imj = Name;
    e->kod = Kod;
    e->NomPaket = NomPaket;
    e->Kol = Kol;
    return Append(std::move(e));
}

void TKomplektMaterial::AddM(const TZapisMaterial &M)
{
    TMergeIndexM(*this).AddM(M);
}

void TKomplektMaterial::AddSMH(TZapisMaterial &M)
{
    if (TZapisMaterial *e = FindObj(M.imj, M.kod)) {
        e->KolHand += M.KolHand;
        Normalize(*e);
        return;
    }
    M.Kol = 0;
    CopyM(M);
}

void TKomplektMaterial::SetHand(TZapisMaterial &M)
{
    if (TZapisMaterial *e = FindObj(M.imj, M.kod)) {
        e->KolHand = M.KolHand;
        Normalize(*e);
        return;
    }
    M.Kol = 0;
    CopyM(M);
}

void TKomplektMaterial::AddNM(const TCenaContext &Ctx, const QString &Name, const QString &Kod, const QString &EdIz,
                              double Kol, double KolHand, double Cena, double Kf)
{
    const int i = FindInd(Name, Kod);
    if (i < 0) {
        if (Kol < 0)
            return;
        auto e = std::make_unique<TZapisMaterial>();
        e->imj = Name;
        e->kod = Kod;
        if (Kod.isEmpty() && Ctx.TekBazaM)
            if (const TZapisMaterial *m = PeekMat(*Ctx.TekBazaM, Name))
                e->kod = m->kod;
        e->EdIz = EdIz;
        e->Kol = Kol;
        e->KolHand = KolHand;
        e->Cena = Cena;
        e->Kf = Kf;
        Append(std::move(e));
        return;
    }
    TZapisMaterial *e = Items(i);
    e->Kol += Kol;
    e->KolHand += KolHand;
    if (e->Kol < 1e-10 && std::abs(e->KolHand) < 1e-10)
        Delete(i);
    else
        Normalize(*e);
}

TZapisMaterial *TKomplektMaterial::CopyM(const TZapisMaterial &M)
{
    std::unique_ptr<TZapisMaterial> c = M.Copy();
    c->InBM = M.InBM;
    c->NomPaket = M.NomPaket;
    return Append(std::move(c));
}

void TKomplektMaterial::CopyK(TKomplektMaterial &Target) const
{
    if (Target.FItems.empty())   // a copy's fresh list; growing ones keep their growth
        Target.FItems.reserve(FItems.size());
    for (TZapisMaterial *e : FItems)
        Target.CopyM(*e);
}

void TKomplektMaterial::DeletFull(const TKomplektMaterial &Other)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!Other.FindObj(Items(i)->imj, QString()))
            Delete(i);
}

double TKomplektMaterial::GetZnaSumma(const QString &Name) const
{
    const bool all = Name == QLatin1String("M0");
    double s = 0;
    for (const TZapisMaterial *e : FItems)
        if (all || (!e->kodG.isEmpty() && e->kodG == Name))
            s += e->Total() * e->Kf * e->Cena;
    return s;
}

void TKomplektMaterial::SoberiSmeta(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO)
{
    TIndexScope scope(Ctx);
    for (TZapisMaterial *e : FItems) {
        e->SoputM.AllClear();
        e->SoputO.AllClear();
        e->SetParam(Ctx, *e);
        e->NotSoput = true;
    }
    TMergeIndexM km(KM);
    TMergeIndexO ko(KO);
    for (TZapisMaterial *e : FItems) {
        km.AddM(*e);
        for (int i = 0; i < e->SoputM.Count(); ++i) {
            TZapisMaterial *a = e->SoputM.Items(i);
            a->NomPaket = e->NomPaket;
            if (!IsZero(a->Total()))
                km.AddM(*a);
        }
        for (int i = 0; i < e->SoputO.Count(); ++i)
            if (!IsZero(e->SoputO.Items(i)->Total()))
                ko.AddSO(*e->SoputO.Items(i));
    }
    for (int i = 0; i < KO.Count(); ++i) {
        TZapisOperacij *o = KO.Items(i);
        const TZapisOperacij *b = FindOp(Ctx, o->imj);
        if (!b)
            continue;
        const int32_t n = b->ParamPanel;
        if (n == 9 || n == 10 || n == 11 || (n >= 15 && n <= 21))
            o->Kol = Ctx.ParamIzd[size_t(n)];
    }
}

// ---------------------------------------------------------------------------
// Operation sets

TZapisOperacij *TKomplektOperacij::FindObj(const QString &Name, const QString &) const
{
    for (TZapisOperacij *e : FItems)
        if (e->imj == Name)
            return e;
    return nullptr;
}

int TKomplektOperacij::FindInd(const QString &Name, const QString &) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->imj == Name)
            return i;
    return -1;
}

TZapisOperacij *TKomplektOperacij::FindO_M(const QString &Name, const QString &, const QString &ImjM) const
{
    for (TZapisOperacij *e : FItems)
        if (e->imj == Name && e->imjM == ImjM)
            return e;
    return nullptr;
}

TZapisOperacij *TKomplektOperacij::AddInIzo(TCenaContext &Ctx, bool Add, const QString &Name, const QString &,
                                            double Kol)
{
    const TZapisOperacij *b = FindOp(Ctx, Name);
    if (!b)
        return nullptr;
    const int i = Add ? -1 : FindInd(Name, QString());
    TZapisOperacij *e = nullptr;
    if (i < 0) {
        auto n = std::make_unique<TZapisOperacij>();
        n->imj = Name;
        n->kod = b->kod;
        n->Kol = Kol;
        n->Cena = b->Cena;
        e = Append(std::move(n));
    } else {
        e = Items(i);
        e->Kol += Kol;
    }
    if (std::abs(e->Kol) < 1e-10)
        e->Kol = 0;
    return e;
}

void TKomplektOperacij::AddSO(const TZapisOperacij &O)
{
    TMergeIndexO(*this).AddSO(O);
}

void TKomplektOperacij::AddSODop(const TZapisOperacij &O)
{
    if (TZapisOperacij *e = FindO_M(O.imj, O.kod, O.imjM)) {
        e->Kol += O.Kol;
        e->KolHand += O.KolHand;
        e->Cena += O.Cena;
        Normalize(*e);
        return;
    }
    CopyO(O);
}

void TKomplektOperacij::AddSOH(TZapisOperacij &O)
{
    if (TZapisOperacij *e = FindObj(O.imj, O.kod)) {
        e->KolHand += O.KolHand;
        Normalize(*e);
        return;
    }
    O.Kol = 0;
    CopyO(O);
}

void TKomplektOperacij::SetHand(TZapisOperacij &O)
{
    if (TZapisOperacij *e = FindObj(O.imj, O.kod)) {
        e->KolHand = O.KolHand;
        Normalize(*e);
        return;
    }
    O.Kol = 0;
    CopyO(O);
}

void TKomplektOperacij::AddN(const QString &Name, int32_t N)
{
    if (FindObj(Name, QString()))
        return;
    auto e = std::make_unique<TZapisOperacij>();
    e->imj = Name;
    e->EdIz = SpisokEdIz().DaiEdIz(N);
    e->ParamPanel = N;
    Append(std::move(e));
}

void TKomplektOperacij::AddM(const QString &ImjM)
{
    for (TZapisOperacij *e : FItems)
        if (e->imjM == ImjM)
            return;
    auto e = std::make_unique<TZapisOperacij>();
    e->imjM = ImjM;
    Append(std::move(e));
}

void TKomplektOperacij::AddNO(const QString &ImjM, const QString &Name, const QString &EdIz, int32_t ParamPanel,
                              double Kol, double KolHand, double Cena)
{
    if (TZapisOperacij *e = FindObj(Name, QString())) {
        e->Kol = RoundToDigits(6, e->Kol + Kol);
        e->KolHand = RoundToDigits(6, e->KolHand + KolHand);
        return;
    }
    auto e = std::make_unique<TZapisOperacij>();
    e->imjM = ImjM;
    e->imj = Name;
    e->EdIz = EdIz;
    e->ParamPanel = ParamPanel;
    e->Kol = RoundToDigits(6, Kol);
    e->KolHand = RoundToDigits(6, KolHand);
    e->Cena = Cena;
    Append(std::move(e));
}

TZapisOperacij *TKomplektOperacij::CopyO(const TZapisOperacij &O)
{
    std::unique_ptr<TZapisOperacij> c = O.Copy();
    c->imjM = O.imjM;
    return Append(std::move(c));
}

void TKomplektOperacij::CopyK(TKomplektOperacij &Target) const
{
    if (Target.FItems.empty())   // a copy's fresh list; growing ones keep their growth
        Target.FItems.reserve(FItems.size());
    for (TZapisOperacij *e : FItems)
        Target.CopyO(*e);
}

void TKomplektOperacij::AllClear1()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TZapisOperacij *e = Items(i);
        if (IsZero(e->KolHand))
            Delete(i);
        else
            e->Kol = 0;
    }
}

double TKomplektOperacij::GetZnaSumma(const TCenaContext &Ctx, const QString &Name) const
{
    const bool all = Name == QLatin1String("S0") || Name == QLatin1String("O0");
    double s = 0;
    for (const TZapisOperacij *e : FItems)
        if (all || e->kodG == Name)
            s += e->Total() * e->Cena * Ctx.KfSumO * Ctx.MnSumO;
    return s;
}

void TKomplektOperacij::SoberiSmeta(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO)
{
    TIndexScope scope(Ctx);
    TZapisMaterial tm;
    for (TZapisOperacij *o : FItems) {
        o->SoputM.AllClear();
        o->SoputO.AllClear();
        o->SetParam(Ctx, tm);
        o->NotSoput = true;
    }
    TMergeIndexO ko(KO);
    for (TZapisOperacij *o : FItems)
        ko.AddSO(*o);
    TMergeIndexM km(KM);
    for (int i = 0; i < tm.SoputM.Count(); ++i)
        if (!IsZero(tm.SoputM.Items(i)->Total()))
            km.AddM(*tm.SoputM.Items(i));
    for (int i = 0; i < tm.SoputO.Count(); ++i)
        if (!IsZero(tm.SoputO.Items(i)->Total()))
            ko.AddSO(*tm.SoputO.Items(i));
}

void TKomplektOperacij::Zapolni(TKomplektMaterial &SP, const TMasDl *MM, const TMasDl *MR, const TCenaContext &Ctx)
{
    if (FItems.empty())
        return;
    TKomplektOperacij t;
    for (const TZapisOperacij *p : FItems)
        for (int j = 0; j < SP.Count(); ++j) {
            const TZapisMaterial &q = *SP.Items(j);
            if (!p->imjM.startsWith(q.imj))
                continue;
            for (int k = 0; k < q.SoputO.Count(); ++k) {
                TZapisOperacij &o = *q.SoputO.Items(k);
                const double x = ParamQuantity(Ctx, q.imj, o.ParamPanel, MM, q.Kol, MR);
                if (IsZero(x))
                    continue;
                o.EdIz = o.ParamPanel < 0 ? q.EdIz : SpisokEdIz().DaiEdIz(o.ParamPanel);
                t.AddNO(p->imjM, o.imj, o.EdIz, o.ParamPanel, x, 0, o.Cena);
            }
        }
    AllClear();
    for (auto &e : t.TakeAll())
        Append(std::move(e));
}
