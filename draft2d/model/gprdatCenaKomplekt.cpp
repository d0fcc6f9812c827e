// Estimate sets: adding and merging entries, the expansion of entries into
// their accompanying items, quantities from parts lists, sums and price
// formulas.
#include "draft2d/model/gprdatCena.h"

#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatM.h"

#include "core/Calc.h"

#include <QVarLengthArray>

#include <algorithm>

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

// Builds the run's lookups unless an outer calculation did.
class TIndexScope
{
public:
    explicit TIndexScope(TCenaContext &Ctx) : FCtx(Ctx)
    {
        if (!Ctx.Index) {
            FIndex = std::make_unique<TCenaIndex>(Ctx);
            Ctx.Index = FIndex.get();
        }
    }
    ~TIndexScope()
    {
        if (FIndex)
            FCtx.Index = nullptr;
    }
    TIndexScope(const TIndexScope &) = delete;
    TIndexScope &operator=(const TIndexScope &) = delete;

private:
    TCenaContext &FCtx;
    std::unique_ptr<TCenaIndex> FIndex;
};

// The base items being expanded, outermost first: an accompanying item that
// is already on it would expand for ever (links may form a loop).
using TPath = std::vector<const TZapis *>;

bool OnPath(const TPath &Path, const TZapis *B)
{
    return std::find(Path.begin(), Path.end(), B) != Path.end();
}

struct TExpand
{
    TCenaContext &Ctx;
    TPath Path;

    // Self's base item and its holder (with the fields an entry takes from it).
    TCenaIndex::TFound Base(TZapis &Self, bool IsMat)
    {
        TCenaIndex::TFound f = IsMat ? Find<true>(Ctx, Self.imj) : Find<false>(Ctx, Self.imj);
        if (!f.Item)
            return f;
        Self.kodG = f.Item->kodG;
        Self.FF = f.Item->FF;
        if (IsMat) {
            auto &m = static_cast<TZapisMaterial &>(Self);
            const auto &b = static_cast<const TZapisMaterial &>(*f.Item);
            m.EdIz = b.EdIz;
            m.Cena = b.Cena;
            m.Kf = b.Kf;
        }
        return f;
    }

    // The groups from the holder up, then the base item: Visit(materials,
    // operations, owner name of new operations).
    template <class V>
    void Sources(const TCenaIndex::TFound &F, const TZapis &Self, V Visit)
    {
        QVarLengthArray<TGruppa *, 16> seen;
        for (TGruppa *g = F.Holder; g && std::find(seen.begin(), seen.end(), g) == seen.end();
             g = ParentOf(Ctx, g)) {
            seen.push_back(g);
            Visit(g->SoputM, g->SoputO, g->imj);
        }
        Visit(F.Item->SoputM, F.Item->SoputO, Self.imj);
    }

    void SetParam(TZapis &Self, bool IsMat, TZapisMaterial &M)
    {
        const TCenaIndex::TFound f = Base(Self, IsMat);
        if (!f.Item)
            return;
        Path.push_back(f.Item);
        const double t = Self.Total();
        const QString &qName = IsMat ? Self.imj : M.imj;
        const double qX = IsMat ? Self.Kol : M.Kol;
        Sources(f, Self, [&](TKomplektMaterial &SM, TKomplektOperacij &SO, const QString &Owner) {
            // Counted first: expanding a base item into itself appends to the list walked.
            const int nm = SM.Count(), no = SO.Count();
            for (int i = 0; i < nm; ++i) {
                const TZapisMaterial &e = *SM.Items(i);
                TZapisMaterial *b = FindMat(Ctx, e.imj);
                if (!b || OnPath(Path, b) || IsZero(t))
                    continue;
                TZapisMaterial *n = M.SoputM.AddInIzo(Ctx, true, e.imj, e.kod, t * e.Kol);
                if (!n)
                    continue;
                n->InBM = b;
                SetParam(*n, true, M);
            }
            for (int i = 0; i < no; ++i) {
                const TZapisOperacij &e = *SO.Items(i);
                TZapisOperacij *b = FindOp(Ctx, e.imj);
                if (!b || OnPath(Path, b))
                    continue;
                const double q = b->ParamPanel < 0
                    ? t
                    : ParamQuantity(Ctx, qName, b->ParamPanel, Ctx.MasDlPan, qX, Ctx.MasDlKrom);
                if (IsZero(q))
                    continue;
                TZapisOperacij *n = IsMat ? M.SoputO.AddInIzo(Ctx, true, e.imj, e.kod, q)
                                          : M.SoputO.AddInIzo(Ctx, true, b->imj, b->kod, q);
                if (!n)
                    continue;
                n->EdIz = b->ParamPanel < 0 ? Self.EdIz : SpisokEdIz().DaiEdIz(b->ParamPanel);
                n->Cena = e.Cena;
                n->imjM = Owner;
                n->InBO = b;
                SetParam(*n, false, M);
            }
        });
        Path.pop_back();
    }

    void SetSoputstwie(TZapis &Self, bool IsMat, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol)
    {
        const TCenaIndex::TFound f = Base(Self, IsMat);
        if (!f.Item)
            return;
        Path.push_back(f.Item);
        const QString name = Self.imj;
        const double x = IsMat ? Self.Kol : -1;
        Sources(f, Self, [&](TKomplektMaterial &SM, TKomplektOperacij &SO, const QString &) {
            // Counted first: expanding a base item into itself appends to the list walked.
            const int nm = SM.Count(), no = SO.Count();
            for (int i = 0; i < nm; ++i) {
                const TZapisMaterial &e = *SM.Items(i);
                TZapisMaterial *b = FindMat(Ctx, e.imj);
                if (!b || OnPath(Path, b) || IsZero(Kol))
                    continue;
                const double q = Kol * e.Kol;
                TZapisMaterial *n = KM.AddInIzo(Ctx, false, e.imj, e.kod, q);
                if (!n)
                    continue;
                SetSoputstwie(*n, true, KM, KO, q);
                for (int k = 0; k < KM.Count(); ++k)
                    if (KM.Items(k) == n) {
                        if (n->Total() <= 0 || IsZero(n->Total()))
                            KM.Delete(k);
                        break;
                    }
            }
            for (int i = 0; i < no; ++i) {
                const TZapisOperacij &e = *SO.Items(i);
                TZapisOperacij *b = FindOp(Ctx, e.imj);
                if (!b || OnPath(Path, b))
                    continue;
                if (b->ParamPanel >= 0)
                    Kol = -ParamQuantity(Ctx, name, b->ParamPanel, Ctx.MasDlPan, x, Ctx.MasDlKrom);
                if (IsZero(Kol))
                    continue;
                TZapisOperacij *n = IsMat ? KO.AddInIzo(Ctx, false, e.imj, e.kod, Kol)
                                          : KO.AddInIzo(Ctx, false, b->imj, b->kod, Kol);
                if (!n)
                    continue;
                SetSoputstwie(*n, false, KM, KO, Kol);
                for (int k = 0; k < KO.Count(); ++k)
                    if (KO.Items(k) == n) {
                        if (n->Total() <= 0 || IsZero(n->Total()))
                            KO.Delete(k);
                        break;
                    }
            }
        });
        Path.pop_back();
    }
};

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
    TExpand{Ctx, {}}.SetParam(*this, true, M);
}

void TZapisOperacij::SetParam(TCenaContext &Ctx, TZapisMaterial &M)
{
    TIndexScope scope(Ctx);
    TExpand{Ctx, {}}.SetParam(*this, false, M);
}

void TZapisMaterial::SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol)
{
    TIndexScope scope(Ctx);
    TExpand{Ctx, {}}.SetSoputstwie(*this, true, KM, KO, Kol);
}

void TZapisOperacij::SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol)
{
    TIndexScope scope(Ctx);
    TExpand{Ctx, {}}.SetSoputstwie(*this, false, KM, KO, Kol);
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
    QString name = Name.trimmed();
    if (name.isEmpty())
        return nullptr;
    QString kod = Kod;
    if (TBaza *b = Ctx.TekBazaM) {
        int mode = (b->priorImj ? 1 : 0) + (b->PriorKod && !Kod.trimmed().isEmpty() ? 2 : 0);
        if (mode == 0)
            mode = 1;
        if (mode == 1) {
            if (TZapisMaterial *m = FindMat(Ctx, name))
                kod = m->kod;
        } else if (mode == 2) {
            if (TZapisMaterial *m = b->Find_TowarKod(Kod))
                name = m->imj;
        }
    }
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
