// The expansion of estimate entries into their accompanying items: equal to
// following every link on bases without loops (against a plain walk kept
// here as the reference), bounded on bases whose links loop or explode.
#include "CostingFixtures.h"

#include "draft2d/model/gprdatM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace {

bool Zero(double X)
{
    return FloatEq4(X, 0);
}

// The expansion as a plain walk of the links: every path followed, an item
// already being expanded on the way down skipped. Finders of the bases, no
// lookups of a run.
struct TReference
{
    TCenaContext &Ctx;
    std::vector<const TZapis *> Path;

    struct TFound
    {
        TZapis *Item = nullptr;
        TGruppa *Holder = nullptr;
    };
    TFound Find(bool Mat, const QString &Name)
    {
        TZapis *z = Mat ? static_cast<TZapis *>(Ctx.TekBazaM->Find_TowarImj(Name))
                        : static_cast<TZapis *>(Ctx.TekBazaO->Find_OperacijImj(Name));
        return {z, z ? z->MainG : nullptr};
    }
    bool OnPath(const TZapis *B) const { return std::find(Path.begin(), Path.end(), B) != Path.end(); }

    TFound Base(TZapis &Self, bool IsMat)
    {
        TFound f = Find(IsMat, Self.imj);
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

    template <class V>
    void Sources(const TFound &F, const TZapis &Self, V Visit)
    {
        std::vector<TGruppa *> seen;
        for (TGruppa *g = F.Holder; g && std::find(seen.begin(), seen.end(), g) == seen.end();
             g = Ctx.TekBazaM->FindParendGruppa(g)) {
            seen.push_back(g);
            Visit(g->SoputM, g->SoputO, g->imj);
        }
        Visit(F.Item->SoputM, F.Item->SoputO, Self.imj);
    }

    void SetParam(TZapis &Self, bool IsMat, TZapisMaterial &M)
    {
        const TFound f = Base(Self, IsMat);
        if (!f.Item)
            return;
        Path.push_back(f.Item);
        const double t = Self.Total();
        const QString &qName = IsMat ? Self.imj : M.imj;
        const double qX = IsMat ? Self.Kol : M.Kol;
        Sources(f, Self, [&](TKomplektMaterial &SM, TKomplektOperacij &SO, const QString &Owner) {
            const int nm = SM.Count(), no = SO.Count();
            for (int i = 0; i < nm; ++i) {
                const TZapisMaterial &e = *SM.Items(i);
                TZapisMaterial *b = Ctx.TekBazaM->Find_TowarImj(e.imj);
                if (!b || OnPath(b) || Zero(t))
                    continue;
                TZapisMaterial *n = M.SoputM.AddInIzo(Ctx, true, e.imj, e.kod, t * e.Kol);
                if (!n)
                    continue;
                n->InBM = b;
                SetParam(*n, true, M);
            }
            for (int i = 0; i < no; ++i) {
                const TZapisOperacij &e = *SO.Items(i);
                TZapisOperacij *b = Ctx.TekBazaO->Find_OperacijImj(e.imj);
                if (!b || OnPath(b))
                    continue;
                const double q = b->ParamPanel < 0
                    ? t
                    : ParamQuantity(Ctx, qName, b->ParamPanel, Ctx.MasDlPan, qX, Ctx.MasDlKrom);
                if (Zero(q))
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
        const TFound f = Base(Self, IsMat);
        if (!f.Item)
            return;
        Path.push_back(f.Item);
        const QString name = Self.imj;
        const double x = IsMat ? Self.Kol : -1;
        Sources(f, Self, [&](TKomplektMaterial &SM, TKomplektOperacij &SO, const QString &) {
            const int nm = SM.Count(), no = SO.Count();
            for (int i = 0; i < nm; ++i) {
                const TZapisMaterial &e = *SM.Items(i);
                TZapisMaterial *b = Ctx.TekBazaM->Find_TowarImj(e.imj);
                if (!b || OnPath(b) || Zero(Kol))
                    continue;
                const double q = Kol * e.Kol;
                TZapisMaterial *n = KM.AddInIzo(Ctx, false, e.imj, e.kod, q);
                if (!n)
                    continue;
                SetSoputstwie(*n, true, KM, KO, q);
                for (int k = 0; k < KM.Count(); ++k)
                    if (KM.Items(k) == n) {
                        if (n->Total() <= 0 || Zero(n->Total()))
                            KM.Delete(k);
                        break;
                    }
            }
            for (int i = 0; i < no; ++i) {
                const TZapisOperacij &e = *SO.Items(i);
                TZapisOperacij *b = Ctx.TekBazaO->Find_OperacijImj(e.imj);
                if (!b || OnPath(b))
                    continue;
                if (b->ParamPanel >= 0)
                    Kol = -ParamQuantity(Ctx, name, b->ParamPanel, Ctx.MasDlPan, x, Ctx.MasDlKrom);
                if (Zero(Kol))
                    continue;
                TZapisOperacij *n = IsMat ? KO.AddInIzo(Ctx, false, e.imj, e.kod, Kol)
                                          : KO.AddInIzo(Ctx, false, b->imj, b->kod, Kol);
                if (!n)
                    continue;
                SetSoputstwie(*n, false, KM, KO, Kol);
                for (int k = 0; k < KO.Count(); ++k)
                    if (KO.Items(k) == n) {
                        if (n->Total() <= 0 || Zero(n->Total()))
                            KO.Delete(k);
                        break;
                    }
            }
        });
        Path.pop_back();
    }

    // SoberiSmeta of chosen materials with the walk above.
    void SoberiSmeta(TKomplektMaterial &Chosen, TKomplektMaterial &KM, TKomplektOperacij &KO)
    {
        for (int i = 0; i < Chosen.Count(); ++i) {
            TZapisMaterial *e = Chosen.Items(i);
            e->SoputM.AllClear();
            e->SoputO.AllClear();
            SetParam(*e, true, *e);
            e->NotSoput = true;
        }
        for (int i = 0; i < Chosen.Count(); ++i) {
            TZapisMaterial *e = Chosen.Items(i);
            KM.AddM(*e);
            for (int k = 0; k < e->SoputM.Count(); ++k) {
                TZapisMaterial *a = e->SoputM.Items(k);
                a->NomPaket = e->NomPaket;
                if (!Zero(a->Total()))
                    KM.AddM(*a);
            }
            for (int k = 0; k < e->SoputO.Count(); ++k)
                if (!Zero(e->SoputO.Items(k)->Total()))
                    KO.AddSO(*e->SoputO.Items(k));
        }
        for (int i = 0; i < KO.Count(); ++i) {
            TZapisOperacij *o = KO.Items(i);
            const TZapisOperacij *b = Ctx.TekBazaO->Find_OperacijImj(o->imj);
            if (!b)
                continue;
            const int32_t n = b->ParamPanel;
            if (n == 9 || n == 10 || n == 11 || (n >= 15 && n <= 21))
                o->Kol = Ctx.ParamIzd[size_t(n)];
        }
    }

    // SoberiSmeta of chosen operations.
    void SoberiSmeta(TKomplektOperacij &Chosen, TKomplektMaterial &KM, TKomplektOperacij &KO)
    {
        TZapisMaterial tm;
        for (int i = 0; i < Chosen.Count(); ++i) {
            TZapisOperacij *o = Chosen.Items(i);
            o->SoputM.AllClear();
            o->SoputO.AllClear();
            SetParam(*o, false, tm);
            o->NotSoput = true;
        }
        for (int i = 0; i < Chosen.Count(); ++i)
            KO.AddSO(*Chosen.Items(i));
        for (int i = 0; i < tm.SoputM.Count(); ++i)
            if (!Zero(tm.SoputM.Items(i)->Total()))
                KM.AddM(*tm.SoputM.Items(i));
        for (int i = 0; i < tm.SoputO.Count(); ++i)
            if (!Zero(tm.SoputO.Items(i)->Total()))
                KO.AddSO(*tm.SoputO.Items(i));
    }
};

QString Num(double V)
{
    return QString::number(V, 'g', 17);
}

// Every field an expansion sets, at full precision.
QString Line(const TZapisMaterial &E)
{
    return QStringList{E.imj, E.kod, E.kodG, E.EdIz, E.FF, Num(E.Cena), Num(E.Kol), Num(E.KolHand), Num(E.Kf),
                       QString::number(E.NomPaket), E.InBM ? E.InBM->imj : QStringLiteral("-")}
        .join(QLatin1Char('|'));
}

QString Line(const TZapisOperacij &E)
{
    return QStringList{E.imj,      E.kod,         E.kodG,          E.EdIz,
                       E.FF,       Num(E.Cena),   Num(E.Kol),      Num(E.KolHand),
                       E.imjM,     QString::number(E.ParamPanel), E.InBO ? E.InBO->imj : QStringLiteral("-")}
        .join(QLatin1Char('|'));
}

template <class TKomplekt>
QStringList Dump(const TKomplekt &K, bool Nested = false)
{
    QStringList r;
    for (int i = 0; i < K.Count(); ++i) {
        r << Line(*K.Items(i));
        if (Nested) {
            for (const QString &s : Dump(K.Items(i)->SoputM))
                r << QStringLiteral("  m ") + s;
            for (const QString &s : Dump(K.Items(i)->SoputO))
                r << QStringLiteral("  o ") + s;
        }
    }
    return r;
}

// A small generator of our own: the same numbers with every library.
struct TRandom
{
    uint64_t S;
    explicit TRandom(uint64_t Seed) : S(Seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next()
    {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        return S;
    }
    int Below(int N) { return int(Next() % uint64_t(N)); }
    template <class T, size_t N>
    T Pick(const T (&A)[N])
    {
        return A[Below(int(N))];
    }
};

// A random pair of bases whose accompanying links never loop: every link
// goes from an item (or from a group, for the items under it) to an item
// made later than all of them.
struct TRandomBases
{
    TCenaContext Ctx;
    TBaza M{1, Ctx};
    TBaza O{2, Ctx};
    TMasDl Pan, Krom;
    struct TItem
    {
        TZapis *Z;
        bool Mat;
        TGruppa *G;
    };
    std::vector<TItem> Items;

    explicit TRandomBases(uint64_t Seed, bool Loops = false)
    {
        TRandom r(Seed);
        Ctx.TekBazaM = &M;
        Ctx.TekBazaO = &O;
        Ctx.MasDlPan = &Pan;
        Ctx.MasDlKrom = &Krom;
        Ctx.ParamIzd[9] = 2;
        Ctx.ParamIzd[24] = 1.5;
        const std::pair<bool, bool> modes[] = {{true, false}, {true, false}, {false, true}, {true, true}};
        std::tie(M.priorImj, M.PriorKod) = modes[r.Below(4)];

        std::vector<TGruppa *> mg, og;
        for (int t = 0; t < 2 + r.Below(2); ++t) {
            M.AddNewGruppa(QStringLiteral("Г%1").arg(t));
            TGruppa *top = M.Items(M.Count() - 1);
            mg.push_back(top);
            for (int s = r.Below(3); s > 0; --s) {
                TGruppa *sub = top->AddGruppaInGruppa(QStringLiteral("П%1").arg(s));
                mg.push_back(sub);
                if (r.Below(3) == 0)
                    mg.push_back(sub->AddGruppaInGruppa(QStringLiteral("В")));
            }
        }
        O.AddNewGruppa(QStringLiteral("Работы"));
        og.push_back(O.Items(0));
        og.push_back(O.Items(0)->AddGruppaInGruppa(QStringLiteral("Резка")));

        const int n = 10 + r.Below(12);
        const char *units[] = {"шт", "м2", "м.п."};
        const char *kodGs[] = {"", "G1", "G2"};
        const char *formulas[] = {"", "M0*2"};
        const int32_t measures[] = {-1, -1, -1, 0, 9, 24, 29};
        for (int i = 0; i < n; ++i) {
            const bool mat = r.Below(10) < 7;
            TGruppa *g = mat ? mg[size_t(r.Below(int(mg.size())))] : og[size_t(r.Below(int(og.size())))];
            TZapis *z = nullptr;
            if (mat) {
                const QString kod = r.Below(4) ? QStringLiteral("K%1").arg(i) : QString();
                z = AddMat(*g, QStringLiteral("М%1").arg(i), QString::fromUtf8(r.Pick(units)), 1 + r.Below(50), kod);
                static_cast<TZapisMaterial *>(z)->Kf = r.Below(2) ? 1 : 1.5;
            } else {
                auto *o = g->AddNOperacij(QStringLiteral("О%1").arg(i), QStringLiteral("R%1").arg(i));
                o->Cena = r.Below(40);
                o->ParamPanel = r.Pick(measures);
                z = o;
            }
            z->kodG = QString::fromUtf8(r.Pick(kodGs));
            z->FF = QString::fromUtf8(r.Pick(formulas));
            Items.push_back({z, mat, g});
            if (mat && r.Below(2))
                Pan.AddPar(1, z->imj, 16, 0.25 * (1 + r.Below(4)), 100, 200, 0, 0, 0, 0);
            if (mat && r.Below(3) == 0)
                Krom.AddPar(1, z->imj, 16, 0, 0, 0, 0, 300, 400, 1);
        }
        // Links from each item to later ones (any item when Loops).
        const double kols[] = {0, 0.5, 1, 1, 2, 3, 0.00001, -1, 1.25};
        auto link = [&](TKomplektMaterial &SM, TKomplektOperacij &SO, int From) {
            if (From + 1 >= n && !Loops)
                return;
            const int to = Loops ? r.Below(n) : From + 1 + r.Below(n - From - 1);
            const TItem &t = Items[size_t(to)];
            const double kol = r.Pick(kols);
            if (r.Below(12) == 0) {   // an item the base does not hold
                SoputMat(SM, QStringLiteral("Нет%1").arg(to), kol);
                return;
            }
            if (t.Mat) {
                const QString name = r.Below(6) == 0 ? QStringLiteral(" %1 ").arg(t.Z->imj) : t.Z->imj;
                // Now and then the code of another later item: where codes
                // decide, the entry made is that one. (Without loops, not where
                // both name and code are kept: merged straight into sets, such
                // an entry is found by its code under another item's name,
                // and following the links recursed for ever there.)
                const TItem &other = Loops ? Items[size_t(r.Below(n))] : Items[size_t(to + r.Below(n - to))];
                const bool mixed = r.Below(6) == 0 && (Loops || !(M.priorImj && M.PriorKod));
                SoputMat(SM, name, kol)->kod = mixed ? other.Z->kod : r.Below(2) ? t.Z->kod : QString();
            } else {
                SoputOp(SO, t.Z->imj, kol, r.Below(20));
            }
        };
        for (int i = 0; i < n; ++i)
            for (int k = r.Below(4); k > 0; --k)
                link(Items[size_t(i)].Z->SoputM, Items[size_t(i)].Z->SoputO, i);
        // A group's links go past the last item under it.
        auto last = [&](TGruppa *G) {
            int m = -1;
            for (int i = 0; i < n; ++i)
                for (TGruppa *g = Items[size_t(i)].G; g; g = Parent(g))
                    if (g == G)
                        m = i;
            return m;
        };
        for (TGruppa *g : mg)
            if (r.Below(2))
                link(g->SoputM, g->SoputO, last(g));
        for (TGruppa *g : og)
            if (r.Below(2))
                link(g->SoputM, g->SoputO, last(g));
    }

    // The group above G in its base's tree (null at the top).
    TGruppa *Parent(TGruppa *G)
    {
        for (TBaza *b : {&M, &O})
            for (int i = 0; i < b->Count(); ++i)
                if (TGruppa *p = Holder(*b->Items(i), G))
                    return p;
        return nullptr;
    }
    static TGruppa *Holder(TGruppa &In, TGruppa *G)
    {
        for (auto &c : In.Structur)
            if (c->tip == tipGruppa) {
                if (c.get() == G)
                    return &In;
                if (TGruppa *p = Holder(static_cast<TGruppa &>(*c), G))
                    return p;
            }
        return nullptr;
    }

    // Some materials (or operations) of the base as chosen entries.
    template <class K>
    void Choose(K &Chosen, bool Mat, uint64_t Seed)
    {
        TRandom r(Seed);
        const double kols[] = {1, 2, 0.5, 0, 3};
        for (int k = 2 + r.Below(5); k > 0; --k) {
            const TItem &t = Items[size_t(r.Below(int(Items.size())))];
            if (t.Mat != Mat)
                continue;
            auto e = std::make_unique<std::remove_pointer_t<decltype(Chosen.Items(0))>>();
            e->imj = t.Z->imj;
            e->Kol = r.Pick(kols);
            e->KolHand = r.Below(3) == 0 ? 1 : 0;
            if constexpr (std::is_same_v<K, TKomplektMaterial>)
                e->NomPaket = r.Below(3);
            Chosen.Append(std::move(e));
        }
    }
};

} // namespace

TEST(CostingExpansion, EqualsFollowingEveryLinkOnBasesWithoutLoops)
{
    int entries = 0;
    for (uint64_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        TRandomBases t(seed);
        {
            TKomplektMaterial c1, c2, km1, km2;
            TKomplektOperacij ko1, ko2;
            t.Choose(c1, true, seed);
            t.Choose(c2, true, seed);
            c1.SoberiSmeta(t.Ctx, km1, ko1);
            TReference{t.Ctx, {}}.SoberiSmeta(c2, km2, ko2);
            ASSERT_EQ(Dump(c1, true), Dump(c2, true));
            ASSERT_EQ(Dump(km1), Dump(km2));
            ASSERT_EQ(Dump(ko1), Dump(ko2));
            entries += int(Dump(c1, true).size());
        }
        {
            TKomplektOperacij c1, c2, ko1, ko2;
            TKomplektMaterial km1, km2;
            t.Choose(c1, false, seed + 1000);
            t.Choose(c2, false, seed + 1000);
            c1.SoberiSmeta(t.Ctx, km1, ko1);
            TReference{t.Ctx, {}}.SoberiSmeta(c2, km2, ko2);
            ASSERT_EQ(Dump(km1), Dump(km2));
            ASSERT_EQ(Dump(ko1), Dump(ko2));
        }
        // Straight into sets, adding and taking away again.
        for (size_t i = seed % 3; i < t.Items.size(); i += 3) {
            const TRandomBases::TItem &it = t.Items[i];
            TKomplektMaterial km1, km2;
            TKomplektOperacij ko1, ko2;
            for (double q : {2.0, -2.0}) {
                if (it.Mat) {
                    km1.AddInIzo(t.Ctx, false, it.Z->imj, {}, q)->SetSoputstwie(t.Ctx, km1, ko1, q);
                    TZapisMaterial *e = km2.AddInIzo(t.Ctx, false, it.Z->imj, {}, q);
                    TReference{t.Ctx, {}}.SetSoputstwie(*e, true, km2, ko2, q);
                } else {
                    TZapisOperacij *e1 = ko1.AddInIzo(t.Ctx, false, it.Z->imj, {}, q);
                    TZapisOperacij *e2 = ko2.AddInIzo(t.Ctx, false, it.Z->imj, {}, q);
                    ASSERT_TRUE(e1 && e2);
                    e1->SetSoputstwie(t.Ctx, km1, ko1, q);
                    TReference{t.Ctx, {}}.SetSoputstwie(*e2, false, km2, ko2, q);
                }
                ASSERT_EQ(Dump(km1), Dump(km2)) << it.Z->imj.toStdString();
                ASSERT_EQ(Dump(ko1), Dump(ko2)) << it.Z->imj.toStdString();
            }
        }
    }
    EXPECT_GT(entries, 2000);   // the bases are not trivially empty
}

namespace {

// A material base of one group "G" whose materials take the named others,
// one unit each ("A>B,C" makes A take B and C).
struct TLinkBase
{
    TCenaContext Ctx;
    TBaza M{1, Ctx};
    TBaza O{2, Ctx};

    explicit TLinkBase(const QStringList &Links)
    {
        Ctx.TekBazaM = &M;
        Ctx.TekBazaO = &O;
        M.AddNewGruppa(QStringLiteral("G"));
        for (const QString &l : Links)
            AddMat(*M.Items(0), l.section(QLatin1Char('>'), 0, 0), QStringLiteral("шт"), 1);
        for (const QString &l : Links) {
            TZapisMaterial *m = M.Find_TowarImj(l.section(QLatin1Char('>'), 0, 0));
            const QString to = l.section(QLatin1Char('>'), 1);
            if (!to.isEmpty())
                for (const QString &n : to.split(QLatin1Char(',')))
                    SoputMat(m->SoputM, n, 2);
        }
    }
    // The names of A's accompanying materials after SetParam.
    QStringList Expand(const QString &Name, bool Reference = false)
    {
        TZapisMaterial e;
        e.imj = Name;
        e.Kol = 1;
        if (Reference)
            TReference{Ctx, {}}.SetParam(e, true, e);
        else
            e.SetParam(Ctx, e);
        QStringList r;
        for (int i = 0; i < e.SoputM.Count(); ++i)
            r << e.SoputM.Items(i)->imj;
        return r;
    }
};

} // namespace

TEST(CostingExpansion, LoopsAreWalkedOncePerEntry)
{
    // A ring is walked as following its links: each item once.
    TLinkBase ring({"A>B", "B>C", "C>A"});
    EXPECT_EQ(ring.Expand("A"), ring.Expand("A", true));
    EXPECT_EQ(ring.Expand("A"), QStringList({"B", "C"}));
    EXPECT_EQ(ring.Expand("B"), QStringList({"C", "A"}));

    // Entering a loop, each of its items is expanded once per entry; the
    // items below the loop (X, Y, Z) along every path, as without loops.
    TLinkBase chord({"A>B,C", "B>C", "C>A,X", "X>Y,Z", "Y>Z", "Z>"});
    EXPECT_EQ(chord.Expand("A"), QStringList({"B", "C", "X", "Y", "Z", "Z"}));
    EXPECT_EQ(chord.Expand("X"), chord.Expand("X", true));
    EXPECT_EQ(chord.Expand("X"), QStringList({"Y", "Z", "Z"}));
    // Following the links alone takes every path through the loop.
    EXPECT_EQ(chord.Expand("A", true),
              QStringList({"B", "C", "X", "Y", "Z", "Z", "C", "X", "Y", "Z", "Z"}));

    // Every material taking every other one: one walk through all of them
    // (following the links would take 11! paths).
    QStringList all, names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("M%1").arg(i);
    for (const QString &n : names) {
        QStringList others = names;
        others.removeOne(n);
        all << n + QLatin1Char('>') + others.join(QLatin1Char(','));
    }
    TLinkBase complete(all);
    EXPECT_EQ(complete.Expand("M0"), names.mid(1));
    // Quantities run down the walk: 2 per level.
    TZapisMaterial e;
    e.imj = QStringLiteral("M3");
    e.Kol = 1;
    e.SetParam(complete.Ctx, e);
    ASSERT_EQ(e.SoputM.Count(), 11);
    EXPECT_EQ(e.SoputM.Items(0)->imj, QStringLiteral("M0"));
    EXPECT_EQ(e.SoputM.Items(10)->Kol, 2048);

    // Straight into sets the same walk.
    TKomplektMaterial km;
    TKomplektOperacij ko;
    km.AddInIzo(complete.Ctx, false, QStringLiteral("M0"), {}, 1)->SetSoputstwie(complete.Ctx, km, ko, 1);
    EXPECT_EQ(km.Count(), 12);
}

TEST(CostingExpansion, AnEntryMergedIntoOneUnderWayIsNotExpandedAgain)
{
    // Name and code both kept: B with A's code merges into the entry of A
    // being expanded, which following the links expanded again for ever.
    TLinkBase b({"A>B", "B>"});
    b.M.priorImj = true;
    b.M.PriorKod = true;
    TZapisMaterial *a = b.M.Find_TowarImj(QStringLiteral("A"));
    a->kod = QStringLiteral("KA");
    a->SoputM.Items(0)->kod = QStringLiteral("KA");
    TKomplektMaterial km;
    TKomplektOperacij ko;
    TZapisMaterial *e = km.AddInIzo(b.Ctx, false, QStringLiteral("A"), {}, 1);
    ASSERT_EQ(e->kod, QStringLiteral("KA"));
    e->SetSoputstwie(b.Ctx, km, ko, 1);
    ASSERT_EQ(km.Count(), 1);
    EXPECT_EQ(km.Items(0)->Kol, 3);
}

TEST(CostingExpansion, LayeredLoopsEndAndExplodingBasesAreRefused)
{
    // 20 layers of two materials, each taking both of the next layer; the
    // last layer takes the first again.
    QStringList looped, open;
    for (int l = 0; l < 20; ++l)
        for (const char *s : {"a", "b"}) {
            const QString n = QStringLiteral("L%1%2").arg(l).arg(QLatin1String(s));
            const QString next = QStringLiteral("L%1a,L%1b").arg((l + 1) % 20);
            looped << n + QLatin1Char('>') + next;
            open << n + QLatin1Char('>') + (l < 19 ? QStringLiteral("L%1a,L%1b").arg(l + 1) : QString());
        }
    TLinkBase loop(looped);
    TKomplektMaterial chosen, km;
    TKomplektOperacij ko;
    for (int i = 0; i < loop.M.Items(0)->Count(); ++i)
        chosen.AddInIzo(loop.Ctx, true, loop.M.Items(0)->Items(i)->imj, {}, 1);
    chosen.SoberiSmeta(loop.Ctx, km, ko);
    for (int i = 0; i < chosen.Count(); ++i)
        EXPECT_EQ(chosen.Items(i)->SoputM.Count(), 39);
    EXPECT_EQ(km.Count(), 40);

    // Without the loop back every one of the 2^20 paths is an entry: the
    // calculation stops at the bound with the entry and base named, and the
    // lists it was filling keep what they held.
    TLinkBase dag(open);
    dag.Ctx.MaxSoputEntries = 5000;
    TZapisMaterial e;
    e.imj = QStringLiteral("L0a");
    e.Kol = 1;
    SoputMat(e.SoputM, QStringLiteral("своё"), 1);
    try {
        e.SetParam(dag.Ctx, e);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Слишком много сопутствующих позиций у «L0a» (База материалов): более 5000"));
    }
    ASSERT_EQ(e.SoputM.Count(), 1);
    EXPECT_EQ(e.SoputM.Items(0)->imj, QStringLiteral("своё"));
    // Layers enough to stay under the bound are expanded whole.
    TZapisMaterial f;
    f.imj = QStringLiteral("L8a");
    f.Kol = 1;
    f.SetParam(dag.Ctx, f);
    EXPECT_EQ(f.SoputM.Count(), (2 << 11) - 2);   // 2 + 4 + ... + 2^11
}

TEST(CostingExpansion, RandomLoopingBasesEnd)
{
    // Links in any direction: every calculation ends, within the bound or
    // with its error.
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        TRandomBases t(seed, true);
        t.Ctx.MaxSoputEntries = 5000;
        TKomplektMaterial chosen, km;
        TKomplektOperacij ko;
        t.Choose(chosen, true, seed);
        try {
            chosen.SoberiSmeta(t.Ctx, km, ko);
            for (const TRandomBases::TItem &it : t.Items) {
                TKomplektMaterial k1;
                TKomplektOperacij k2;
                if (it.Mat)
                    k1.AddInIzo(t.Ctx, false, it.Z->imj, {}, 1)->SetSoputstwie(t.Ctx, k1, k2, 1);
            }
        } catch (const ERangeError &) {
        }
    }
}
