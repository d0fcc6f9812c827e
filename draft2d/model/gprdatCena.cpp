// The price base tree: groups, items, finders, renaming and link upkeep.
#include "draft2d/model/gprdatCena.h"

#include "draft2d/model/gprdat.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

#include <limits>

namespace {

// The first value of each key stays (the first item in depth-first order).
template <class H, class K, class V>
void PutFirst(H &Hash, const K &Key, V Value)
{
    // One lookup: the slot is new when the hash grew.
    const auto n = Hash.size();
    auto &slot = Hash[Key];
    if (Hash.size() != n)
        slot = Value;
}

// The counters are 32-bit; running past them is an error, not a wrap.
void Inc32(int32_t &Counter, int32_t By)
{
    // The limit is shifted, not the counter, so the test itself cannot overflow: with By 1 and
    // Counter 2147483647 the first part compares against 2147483646 and throws. The counter keeps
    // its old value in that case.
    if ((By > 0 && Counter > std::numeric_limits<int32_t>::max() - By)
        || (By < 0 && Counter < std::numeric_limits<int32_t>::min() - By))
        throw ERangeError(QStringLiteral("Range check error"));
    Counter += By;
}

// Names are compared exactly as stored, spaces and case included; null when no entry matches.
template <class T>
T *FirstNamed(const TKomplekt<T> &K, const QString &Name)
{
    for (int i = 0; i < K.Count(); ++i)
        if (K.Items(i)->imj == Name)
            return K.Items(i);
    return nullptr;
}

// Accompanying entries take the fields of the base items they are linked
// to; entries without a link are dropped.
void RefreshSoput(TKomplektMaterial &M, TKomplektOperacij &O)
{
    // Runs backwards because Delete closes the gap: once entry 2 of 5 is removed, the old entry 3
    // sits at index 2 and a forward loop would step over it.
    for (int i = M.Count() - 1; i >= 0; --i) {
        TZapisMaterial *e = M.Items(i);
        if (!e->InBM) {
            M.Delete(i);
            continue;
        }
        // Kol and KolHand are left out: the quantity belongs to the accompanying entry, while its
        // description and price follow the base item.
        const TZapisMaterial &b = *e->InBM;
        e->imj = b.imj;
        e->kod = b.kod;
        e->kodG = b.kodG;
        e->EdIz = b.EdIz;
        e->Cena = b.Cena;
        e->FF = b.FF;
        e->Kf = b.Kf;
    }
    for (int i = O.Count() - 1; i >= 0; --i) {
        TZapisOperacij *e = O.Items(i);
        if (!e->InBO) {
            O.Delete(i);
            continue;
        }
        // For operations the entry also keeps its own Cena; only the descriptive fields, the
        // formula text and ParamPanel come from the base.
        const TZapisOperacij &b = *e->InBO;
        e->imj = b.imj;
        e->kodG = b.kodG;
        e->kod = b.kod;
        e->EdIz = b.EdIz;
        e->FF = b.FF;
        e->ParamPanel = b.ParamPanel;
    }
}

// Name to first item of that name. The pointers are borrowed from the bases, so the tables serve
// only while the items they were built from exist.
struct TLinkNames
{
    QHash<QString, TZapisMaterial *> M;
    QHash<QString, TZapisOperacij *> O;
};

TLinkNames FirstByName(const std::vector<TZapisMaterial *> &SpisokM, const std::vector<TZapisOperacij *> &SpisokO)
{
    TLinkNames r;
    for (TZapisMaterial *m : SpisokM)
        PutFirst(r.M, m->imj, m);
    for (TZapisOperacij *o : SpisokO)
        PutFirst(r.O, o->imj, o);
    return r;
}

// An entry whose name is not in the tables gets a null link, and RefreshSoput later deletes such
// entries. The keys are untrimmed names, so a stray space is enough to lose the link, although the
// Find_ methods would still match that name.
void LinkSoput(const TLinkNames &L, TKomplektMaterial &M, TKomplektOperacij &O)
{
    for (int i = 0; i < M.Count(); ++i)
        M.Items(i)->InBM = L.M.value(M.Items(i)->imj, nullptr);
    for (int i = 0; i < O.Count(); ++i)
        O.Items(i)->InBO = L.O.value(O.Items(i)->imj, nullptr);
}

// Ind 1 selects the material list, any other value the operations list. Only the first entry of
// the old name changes; later entries of the same name in that list keep it.
void RenameFirst(int32_t Ind, TKomplektMaterial &M, TKomplektOperacij &O, const QString &OldI, const QString &NewI,
                 const QString &NewK)
{
    TZapis *e = Ind == 1 ? static_cast<TZapis *>(FirstNamed(M, OldI)) : FirstNamed(O, OldI);
    if (e) {
        e->imj = NewI;
        e->kod = NewK;
    }
}

// Keeps the order of the input, on which the first-name-wins rule of FirstByName depends.
template <class T>
std::vector<T *> ItemsOfKind(const std::vector<TElGruppa *> &All)
{
    std::vector<T *> r;
    for (TElGruppa *e : All)
        if (auto *t = dynamic_cast<T *>(e))
            r.push_back(t);
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// Measure table

TSpisokParam::TSpisokParam()
{
    // The rows below hold references to these three strings, so they have to stay alive until the
    // loop has copied them into the table.
    const QString kvm = QStringLiteral("кв.м"), mp = QStringLiteral("м.п."), sht = QStringLiteral("шт");
    const struct {
        std::initializer_list<int> nums;
        const QString &unit;
    } rows[] = {
        {{0}, kvm},
        {{27, 23}, mp},
        {{28, 29}, sht},
        {{1, 2, 3, 12, 13}, mp},
        {{22}, sht},
        {{4}, mp},
        {{5, 6, 31, 25, 30, 8, 15, 16, 17, 18, 19, 20, 21, 9, 10}, sht},
        {{24}, mp},
        {{11}, sht},
    };
    for (const auto &r : rows)
        for (int n : r.nums)
            Add(QString(), r.unit, n);
}

void TSpisokParam::Add(const QString &Name, const QString &Unit, int32_t N)
{
    FRows.push_back({Name, Unit, N});
}

// Not found is -1 and not 0, because 0 is a measure number of the built-in table.
int32_t TSpisokParam::DaiParam(const QString &Name) const
{
    for (const TElSpisokParam &r : FRows)
        if (r.imj == Name)
            return r.nom;
    return -1;
}

QString TSpisokParam::DaiStr(int32_t N) const
{
    for (const TElSpisokParam &r : FRows)
        if (r.nom == N)
            return r.imj;
    return QString();
}

// In the built-in table the numbers 7, 14 and 26 have no row, so they end at the empty string like
// a number outside 0 to 31.
QString TSpisokParam::DaiEdIz(int32_t N) const
{
    for (const TElSpisokParam &r : FRows)
        if (r.nom == N)
            return r.ed;
    return QString();
}

const TSpisokParam &SpisokEdIz()
{
    // Built on the first call; the language guarantees that a local static is initialised once
    // even when several threads arrive together, and the table is const afterwards.
    static const TSpisokParam table;
    return table;
}

TCenaContext::TCenaContext()
    : KomplektSumM(std::make_unique<TKomplektMaterial>()), KomplektSumO(std::make_unique<TKomplektOperacij>()),
      KomplektSumS(std::make_unique<TKomplektOperacij>())
{
}

// Defined here because deleting through unique_ptr needs the complete list classes, which the
// header has only declared at the point of TCenaContext.
TCenaContext::~TCenaContext() = default;

// ---------------------------------------------------------------------------
// Items

TElGruppa::~TElGruppa() = default;

bool TElGruppa::Dai_KodT(const QString &, QString &)
{
    return true;
}

TZapis::TZapis(int32_t Tip)
    : TElGruppa(Tip)
{
}

TZapis::~TZapis() = default;

// A lookup that writes: it trims the item's stored name for good and clears Kod even when the name
// does not match. True with an empty Kod means the item was found but has no code.
bool TZapis::Dai_KodT(const QString &Name, QString &Kod)
{
    Kod.clear();
    imj = imj.trimmed();
    if (imj != Name.trimmed())
        return false;
    Kod = kod;
    return true;
}

void TZapis::SoberiZapisi(std::vector<TElGruppa *> &S, bool)
{
    S.push_back(this);
}

// Follows Parend upwards from this item and looks for a name met before. Names are compared, not
// addresses, so two different items of one name on the chain count as a loop too.
QString TZapis::Prowerka() const
{
    QStringList names;
    QSet<QString> seen;
    bool repeated = false;
    const TElGruppa *last = this;
    // A chain that loops would be walked for ever: it ends at the first
    // repeated name.
    for (const TElGruppa *e = this; e; e = dynamic_cast<const TZapis *>(e) ? static_cast<const TZapis *>(e)->Parend
                                                                               : nullptr) {
        // Ends up as the element at which the walk stopped; its holder supplies the path of the
        // message.
        last = e;
        names.push_back(e->imj);
        if (seen.contains(e->imj)) {
            repeated = true;
            break;
        }
        seen.insert(e->imj);
    }
    if (!repeated)
        return QString();
    // Names were gathered from this item upwards and are joined in reverse. For X whose Parend
    // chain runs A, B, A the list is X, A, B, A and the text becomes /A/B/A/X.
    QString chain;
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        chain += QLatin1Char('/') + *it;
    const QString path = last->MainG ? last->MainG->fullimj : QString();
    return path + QStringLiteral("\\\\") + chain;
}

TZapisMaterial::TZapisMaterial()
    : TZapis(tipMaterial)
{
    // Four parameters in a fixed order: one R, one S, then two R.
    ParamM.AddParamR(0);
    ParamM.AddParamS(QString());
    ParamM.AddParamR(0);
    ParamM.AddParamR(0);
}

TZapisMaterial::TZapisMaterial(TNoParams) : TZapis(tipMaterial)
{
}

TZapisMaterial::~TZapisMaterial() = default;

std::unique_ptr<TZapisMaterial> TZapisMaterial::Copy() const
{
    // Uses new because the constructor is private and make_unique could not reach it.
    std::unique_ptr<TZapisMaterial> m(new TZapisMaterial(TNoParams{}));
    // Members not listed here keep their defaults in the copy: InBM, Parend and MainG are null and
    // NomPaket is 0, so the copy belongs to no group and has no base link yet.
    m->imj = imj;
    m->kod = kod;
    m->kodG = kodG;
    m->EdIz = EdIz;
    m->FF = FF;
    m->Cena = Cena;
    m->Kol = Kol;
    m->KolHand = KolHand;
    m->Kf = Kf;
    ParamM.CopyP(m->ParamM);
    SoputM.CopyK(m->SoputM);
    SoputO.CopyK(m->SoputO);
    return m;
}

// Takes over what describes the item in the base. Quantities, accompanying lists, ParamM and the
// links of this object stay as they are.
void TZapisMaterial::SetParamBaza(const TZapisMaterial &Source)
{
    imj = Source.imj;
    kod = Source.kod;
    kodG = Source.kodG;
    EdIz = Source.EdIz;
    FF = Source.FF;
    Cena = Source.Cena;
    Kf = Source.Kf;
}

void TZapisMaterial::SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const
{
    S.push_back(Copy());
}

void TZapisMaterial::SoberiZapisiOO(std::vector<std::unique_ptr<TElGruppa>> &S, const TKomplektOperacij *KO) const
{
    std::unique_ptr<TZapisMaterial> m = Copy();
    // The lists must be emptied while they still own the entries that Copy made. After
    // SetOwns(false) AllClear would only forget the pointers and those entries would leak.
    m->SoputM.AllClear();
    m->SoputO.AllClear();
    m->SoputO.SetOwns(false);
    if (KO)
        for (int i = 0; i < KO->Count(); ++i)
            m->SoputO.AppendRef(KO->Items(i));
    // These are the entries of this material itself, not of the copy, so both this material and
    // the owner of KO must outlive the object put into S.
    for (int i = 0; i < SoputO.Count(); ++i)
        m->SoputO.AppendRef(SoputO.Items(i));
    S.push_back(std::move(m));
}

// Changes only the accompanying lists. The item's own name and code are replaced by the group that
// holds it, in TGruppa::ZameniImjElementa.
void TZapisMaterial::ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &, const QString &NewI,
                                       const QString &NewK)
{
    RenameFirst(Ind, SoputM, SoputO, OldI, NewI, NewK);
}

TZapisOperacij::TZapisOperacij()
    : TZapis(tipOperacij)
{
}

TZapisOperacij::~TZapisOperacij() = default;

std::unique_ptr<TZapisOperacij> TZapisOperacij::Copy() const
{
    auto o = std::make_unique<TZapisOperacij>();
    o->imj = imj;
    o->kod = kod;
    o->kodG = kodG;
    o->EdIz = EdIz;
    o->FF = FF;
    o->Cena = Cena;
    o->Kol = Kol;
    o->KolHand = KolHand;
    // The copy keeps pointing at the same base operation; Parend, MainG and imjM are not carried
    // over.
    o->InBO = InBO;
    o->ParamPanel = ParamPanel;
    SoputM.CopyK(o->SoputM);
    SoputO.CopyK(o->SoputO);
    return o;
}

void TZapisOperacij::SetParamBaza(const TZapisOperacij &Source)
{
    imj = Source.imj;
    kod = Source.kod;
    kodG = Source.kodG;
    EdIz = Source.EdIz;
    FF = Source.FF;
    ParamPanel = Source.ParamPanel;
}

void TZapisOperacij::SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const
{
    S.push_back(Copy());
}

void TZapisOperacij::ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &, const QString &NewI,
                                       const QString &NewK)
{
    RenameFirst(Ind, SoputM, SoputO, OldI, NewI, NewK);
}

// ---------------------------------------------------------------------------
// Groups

TGruppa::TGruppa(const QString &Name)
    : TElGruppa(tipGruppa), fullimj(Name)
{
    imj = Name;
}

TGruppa::~TGruppa() = default;

// Null for a group outside a base. Such a group still works, but its materials are not counted and
// its subgroups get code 0.
TCenaContext *TGruppa::Ctx() const
{
    return MainBZ ? MainBZ->FCtx : nullptr;
}

int32_t TGruppa::NextKodG()
{
    TCenaContext *c = Ctx();
    if (!c)
        return 0;
    Inc32(c->SchetKodG, 1);
    return c->SchetKodG;
}

// The new group goes to the front of the children, while AddZapis appends items. Depth-first
// searches therefore enter the newest subgroup first. An existing group of the same name is not
// looked for.
TGruppa *TGruppa::AddGruppaInGruppa(const QString &Name)
{
    auto g = std::make_unique<TGruppa>(Name);
    g->MainBZ = MainBZ;
    g->MainG = this;
    g->fullimj = fullimj + QLatin1Char('/') + Name;
    g->kodG = NextKodG();
    TGruppa *r = g.get();
    Structur.insert(Structur.begin(), std::move(g));
    return r;
}

// Compares addresses, first among the direct children and then deeper. On true the group and its
// whole subtree have been destroyed, so G must not be used again.
bool TGruppa::DeleteGr(TGruppa *G)
{
    for (size_t i = 0; i < Structur.size(); ++i)
        if (Structur[i].get() == G) {
            Structur.erase(Structur.begin() + ptrdiff_t(i));
            return true;
        }
    for (auto &c : Structur)
        if (c->tip == tipGruppa && static_cast<TGruppa *>(c.get())->DeleteGr(G))
            return true;
    return false;
}

// Rebuilds the paths of the whole subtree from the child names: with Path A/C a child named B gets
// A/C/B, and its own children continue from there. The group's own imj is not changed.
void TGruppa::ZameniPath(const QString &Path)
{
    fullimj = Path;
    for (auto &c : Structur)
        if (c->tip == tipGruppa)
            static_cast<TGruppa *>(c.get())->ZameniPath(Path + QLatin1Char('/') + c->imj);
}

// Compares full paths without regard to case. G is written only on a hit, so on false the caller
// keeps what it had put there.
bool TGruppa::FindGruppa(const QString &Path, TGruppa *&G)
{
    if (fullimj.compare(Path, Qt::CaseInsensitive) == 0) {
        G = this;
        return true;
    }
    for (auto &c : Structur)
        if (c->tip == tipGruppa && static_cast<TGruppa *>(c.get())->FindGruppa(Path, G))
            return true;
    return false;
}

// Searches by path, not by address, and tests all direct children before going deeper. A group
// that no other group holds, such as a top-level one, gives null, which ends the climb in
// SoberiZapisiO.
TGruppa *TGruppa::FindParendGruppa(const TGruppa *G)
{
    for (auto &c : Structur)
        if (c->tip == tipGruppa && static_cast<TGruppa *>(c.get())->fullimj.compare(G->fullimj, Qt::CaseInsensitive) == 0)
            return this;
    for (auto &c : Structur)
        if (c->tip == tipGruppa)
            if (TGruppa *p = static_cast<TGruppa *>(c.get())->FindParendGruppa(G))
                return p;
    return nullptr;
}

// The counter is raised before the item is stored: if it throws, the group has not changed and Z
// is released with the parameter.
void TGruppa::AddZapis(std::unique_ptr<TElGruppa> Z)
{
    Z->MainG = this;
    if (Z->tip == tipMaterial)
        if (TCenaContext *c = Ctx())
            Inc32(c->CountMaterial, 1);
    Structur.push_back(std::move(Z));
}

bool TGruppa::AddNMat(const QString &Name, const QString &EdIz, double Kol, double Cena, double Kf,
                      const QString &Kod)
{
    // The name must be new in this group and its subgroups; the rest of the base is not searched.
    // A hit also moves TekGruppaZ, since the finder records the holder.
    if (Find_TowarImj(Name) || Kol < 0)
        return false;
    auto m = std::make_unique<TZapisMaterial>();
    m->imj = Name.trimmed();
    m->EdIz = EdIz;
    m->Kol = Kol;
    m->Cena = Cena;
    m->Kf = Kf;
    // A code of eight zeros is stored as an empty code, which TBaza::Find_TowarKod never searches
    // for.
    m->kod = Kod == QLatin1String("00000000") ? QString() : Kod;
    AddZapis(std::move(m));
    return true;
}

void TGruppa::AddNOp(const QString &ImjM, const QString &Name, const QString &EdIz, int32_t ParamPanel, double Kol,
                     double, double Cena)
{
    // A name already present below this group makes the call do nothing, and the caller is not
    // told.
    if (Find_OperacijImj(Name))
        return;
    auto o = std::make_unique<TZapisOperacij>();
    o->imjM = ImjM;
    o->imj = Name.trimmed();
    o->Cena = Cena;
    o->Kol = RoundToDigits(6, Kol);
    o->EdIz = EdIz;
    o->ParamPanel = ParamPanel;
    AddZapis(std::move(o));
}

// Adds without a duplicate check, unlike AddNOp. The returned pointer is owned by the group and
// ends with DelZapis or the group.
TZapisOperacij *TGruppa::AddNOperacij(const QString &Name, const QString &Kod)
{
    auto o = std::make_unique<TZapisOperacij>();
    o->imj = Name.trimmed();
    o->kod = Kod;
    TZapisOperacij *r = o.get();
    AddZapis(std::move(o));
    return r;
}

bool TGruppa::DelZapis(TElGruppa *Z)
{
    for (size_t i = 0; i < Structur.size(); ++i)
        if (Structur[i].get() == Z) {
            // The kind is read before erase, which destroys the item. Only direct children are
            // looked at; an item in a subgroup gives false.
            if (Z->tip == tipMaterial)
                if (TCenaContext *c = Ctx())
                    Inc32(c->CountMaterial, -1);
            Structur.erase(Structur.begin() + ptrdiff_t(i));
            return true;
        }
    return false;
}

// Children are visited in stored order and a subgroup is searched completely when it is reached.
// If a subgroup at the front and a later direct item both match, the subgroup's item is returned.
template <class T, class P>
T *TGruppa::FindItem(int32_t Kind, P Pred)
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            if (T *r = static_cast<TGruppa *>(c.get())->FindItem<T>(Kind, Pred))
                return r;
        } else if (c->tip == Kind && Pred(*static_cast<T *>(c.get()))) {
            // Written only when it differs: a base shared by readers stays untouched.
            if (c->MainG != this)
                c->MainG = this;
            // Set by the innermost group, the one that really holds the item; the outer calls only
            // pass the result on. After a search without a hit TekGruppaZ still names the previous
            // holder.
            if (TCenaContext *ctx = Ctx())
                ctx->TekGruppaZ = this;
            return static_cast<T *>(c.get());
        }
    }
    return nullptr;
}

TZapisMaterial *TGruppa::Find_TowarImj(const QString &Name)
{
    const QString n = Name.trimmed();
    return FindItem<TZapisMaterial>(tipMaterial, [&](const TZapisMaterial &m) { return m.imj.trimmed() == n; });
}

TZapisMaterial *TGruppa::Find_Towar(const QString &Name, const QString &Kod)
{
    // Name spaces at the ends are ignored on both sides, but the code has to be equal character
    // for character.
    const QString n = Name.trimmed();
    return FindItem<TZapisMaterial>(tipMaterial,
                                    [&](const TZapisMaterial &m) { return m.kod == Kod && m.imj.trimmed() == n; });
}

TZapisMaterial *TGruppa::Find_TowarKod(const QString &Kod)
{
    return FindItem<TZapisMaterial>(tipMaterial, [&](const TZapisMaterial &m) { return m.kod == Kod; });
}

TZapisOperacij *TGruppa::Find_OperacijImj(const QString &Name)
{
    const QString n = Name.trimmed();
    return FindItem<TZapisOperacij>(tipOperacij, [&](const TZapisOperacij &o) { return o.imj.trimmed() == n; });
}

TZapisOperacij *TGruppa::Find_OperacijKod(const QString &Kod)
{
    return FindItem<TZapisOperacij>(tipOperacij, [&](const TZapisOperacij &o) { return o.kod == Kod; });
}

bool TGruppa::Dai_KodT(const QString &Name, QString &Kod)
{
    for (auto &c : Structur)
        if (c->Dai_KodT(Name, Kod))
            return true;
    return false;
}

// Writes the text code of the items. The group's own kodG is a separate number from NextKodG and
// is not touched.
void TGruppa::SetKodG(const QString &Kod)
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa)
            static_cast<TGruppa *>(c.get())->SetKodG(Kod);
        else
            static_cast<TZapis *>(c.get())->kodG = Kod;
    }
}

void TGruppa::ClearKod()
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa)
            static_cast<TGruppa *>(c.get())->ClearKod();
        else
            c->kod.clear();
    }
}

void TGruppa::ClearSop()
{
    SoputM.AllClear();
    SoputO.AllClear();
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            static_cast<TGruppa *>(c.get())->ClearSop();
        } else {
            auto *z = static_cast<TZapis *>(c.get());
            z->SoputM.AllClear();
            z->SoputO.AllClear();
        }
    }
}

// The kind is materials for Ind 1 and operations for anything else. Each direct item with exactly
// the old name is renamed, whereas in an accompanying list only the first such entry is. OldK is
// handed down but never compared.
void TGruppa::ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &OldK, const QString &NewI,
                                const QString &NewK)
{
    RenameFirst(Ind, SoputM, SoputO, OldI, NewI, NewK);
    const int32_t kind = Ind == 1 ? tipMaterial : tipOperacij;
    for (auto &c : Structur) {
        if (c->tip == kind && c->imj == OldI) {
            c->imj = NewI;
            c->kod = NewK;
        }
        // Called for items as well as groups: an item renames inside its own lists, a group
        // repeats the whole step for its children.
        c->ZameniImjElementa(Ind, OldI, OldK, NewI, NewK);
    }
}

// True means that no item below carries the code, so an empty group answers true.
bool TGruppa::ProwerkaGrupp(const QString &Kod) const
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            if (!static_cast<TGruppa *>(c.get())->ProwerkaGrupp(Kod))
                return false;
        } else if (static_cast<TZapis *>(c.get())->kodG == Kod) {
            return false;
        }
    }
    return true;
}

// Handles only the lists of the groups; those of the items are refreshed by
// TBaza::ProwerkaSoputForM.
void TGruppa::ProwerkaSoputForMO()
{
    RefreshSoput(SoputM, SoputO);
    for (auto &c : Structur)
        if (c->tip == tipGruppa)
            static_cast<TGruppa *>(c.get())->ProwerkaSoputForMO();
}

void TGruppa::UstanowkaPointer(const std::vector<TZapisMaterial *> &SpisokM,
                               const std::vector<TZapisOperacij *> &SpisokO)
{
    // Built once and shared by the whole walk, so each group costs only lookups.
    const TLinkNames names = FirstByName(SpisokM, SpisokO);
    struct Walk
    {
        const TLinkNames &L;
        void operator()(TGruppa &G) const
        {
            LinkSoput(L, G.SoputM, G.SoputO);
            for (auto &c : G.Structur)
                if (c->tip == tipGruppa) {
                    // Subgroups get their holder back here; the items' MainG is not part of this
                    // walk.
                    c->MainG = &G;
                    (*this)(*static_cast<TGruppa *>(c.get()));
                }
        }
    };
    Walk{names}(*this);
}

// With All the whole subtree is listed and MainG is left alone. Without it only the direct items
// are listed, and each has its holder set. The pointers in S stay owned by the groups.
void TGruppa::SoberiZapisi(std::vector<TElGruppa *> &S, bool All)
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            if (All)
                c->SoberiZapisi(S, true);
        } else {
            if (!All)
                c->MainG = this;
            S.push_back(c.get());
        }
    }
}

void TGruppa::SoberiZapisiO(TCenaContext &Ctx, std::vector<std::unique_ptr<TElGruppa>> &S)
{
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            static_cast<TGruppa *>(c.get())->SoberiZapisiO(Ctx, S);
        } else if (c->tip == tipMaterial) {
            // Yields one copy of the material per group level, from its own group upwards. A
            // material in A/B/C gives three copies, with the operations of C, then B, then A, each
            // followed by the material's own. Without TekBazaM there is only the first.
            const auto &m = static_cast<const TZapisMaterial &>(*c);
            // Each level once, also when a damaged tree names a group its own ancestor.
            QSet<const TGruppa *> seen;
            for (TGruppa *g = this; g && !seen.contains(g);
                 g = Ctx.TekBazaM ? Ctx.TekBazaM->FindParendGruppa(g) : nullptr) {
                seen.insert(g);
                m.SoberiZapisiOO(S, &g->SoputO);
            }
        }
    }
}

void TGruppa::SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const
{
    for (auto &c : Structur)
        c->SoberiZapisiCopy(S);
}

// ---------------------------------------------------------------------------
// The base

TBaza::TBaza(int32_t Number, TCenaContext &Ctx) : Index(Number), FCtx(&Ctx)
{
    switch (Number) {
    case 1:
        ImjSklada = TranslateText(QStringLiteral("База материалов"));
        break;
    case 2:
        ImjSklada = QStringLiteral("База операций");
        break;
    case 3:
        ImjSklada = QStringLiteral("База расходов");
        break;
    default:
        break;
    }
    // The next group that asks this context for a code gets 1 again.
    Ctx.SchetKodG = 0;
    // A nameless group kept outside FGroups. It stands in wherever no real group applies, so
    // TekGrupp and the result of FindGruppa need not be null.
    NilGruppa = std::make_unique<TGruppa>(QString());
    NilGruppa->MainBZ = this;
    TekGrupp = NilGruppa.get();
}

TBaza::~TBaza() = default;

void TBaza::ClearBaza()
{
    FGroups.clear();
    // TekGrupp may point into the groups just destroyed, so it is moved to the group that survives
    // clearing.
    TekGrupp = NilGruppa.get();
    CountZapis = 0;
    NewBaza = true;
}

bool TBaza::AddNewGruppa(const QString &Name)
{
    TGruppa *g = nullptr;
    // For a top group the name is its full path. The search covers every depth and ignores case,
    // so A/B is refused when group A already holds B.
    if (FindGruppa(Name, g))
        return false;
    auto n = std::make_unique<TGruppa>(Name);
    n->MainBZ = this;
    n->kodG = n->NextKodG();
    FGroups.push_back(std::move(n));
    return true;
}

bool TBaza::AddGRNMat(const QString &Path, const QString &Name, const QString &EdIz, double Kol, double Cena,
                      double Kf, const QString &Kod)
{
    TGruppa *g = nullptr;
    if (!FindGruppa(Path, g) || !g->AddNMat(Name, EdIz, Kol, Cena, Kf, Kod))
        return false;
    Inc32(CountZapis, 1);
    return true;
}

bool TBaza::DelGRZapis(const QString &Path, TElGruppa *Z)
{
    TGruppa *g = nullptr;
    if (!FindGruppa(Path, g) || !g->DelZapis(Z))
        return false;
    Inc32(CountZapis, -1);
    return true;
}

void TBaza::DeleteGr(TGruppa *G)
{
    bool top = false;
    for (size_t i = 0; i < FGroups.size(); ++i)
        if (FGroups[i].get() == G) {
            FGroups.erase(FGroups.begin() + ptrdiff_t(i));
            top = true;
            break;
        }
    if (top) {
        // Deleting the last top group puts an empty one in its place, so the base does not end up
        // without groups by this way.
        if (FGroups.empty())
            AddNewGruppa(QStringLiteral("Noname"));
    } else {
        for (auto &g : FGroups)
            if (g->DeleteGr(G))
                break;
    }
    // The current group may have been inside the deleted subtree, so it is reset to the first
    // group whatever was deleted.
    if (!FGroups.empty())
        TekGrupp = FGroups.front().get();
}

bool TBaza::FindGruppa(const QString &Path, TGruppa *&G)
{
    // The result on false is the nameless group, not null. Code that skips the return value would
    // work on that group, whose contents none of the walks over FGroups reach.
    G = NilGruppa.get();
    for (auto &g : FGroups)
        if (g->FindGruppa(Path, G))
            return true;
    return false;
}

TGruppa *TBaza::FindParendGruppa(const TGruppa *G) const
{
    for (auto &g : FGroups)
        if (TGruppa *p = g->FindParendGruppa(G))
            return p;
    return nullptr;
}

TZapisMaterial *TBaza::Find_TowarImj(const QString &Name)
{
    // A blank name would match items whose stored name is blank, so it is refused here; the group
    // finders do not make this check.
    if (Name.trimmed().isEmpty())
        return nullptr;
    for (auto &g : FGroups)
        if (TZapisMaterial *m = g->Find_TowarImj(Name))
            return m;
    return nullptr;
}

TZapisMaterial *TBaza::Find_Towar(const QString &Name, const QString &Kod)
{
    // One blank argument is allowed: a name with an empty code finds the item of that name that
    // has no code.
    if (Name.trimmed().isEmpty() && Kod.trimmed().isEmpty())
        return nullptr;
    for (auto &g : FGroups)
        if (TZapisMaterial *m = g->Find_Towar(Name, Kod))
            return m;
    return nullptr;
}

TZapisMaterial *TBaza::Find_TowarKod(const QString &Kod)
{
    if (Kod.trimmed().isEmpty())
        return nullptr;
    for (auto &g : FGroups)
        if (TZapisMaterial *m = g->Find_TowarKod(Kod))
            return m;
    return nullptr;
}

TZapisOperacij *TBaza::Find_OperacijImj(const QString &Name)
{
    if (Name.trimmed().isEmpty())
        return nullptr;
    for (auto &g : FGroups)
        if (TZapisOperacij *o = g->Find_OperacijImj(Name))
            return o;
    return nullptr;
}

TZapisOperacij *TBaza::Find_OperacijKod(const QString &Kod)
{
    if (Kod.trimmed().isEmpty())
        return nullptr;
    for (auto &g : FGroups)
        if (TZapisOperacij *o = g->Find_OperacijKod(Kod))
            return o;
    return nullptr;
}

bool TBaza::Dai_KodT(const QString &Name, QString &Kod)
{
    for (auto &g : FGroups)
        if (g->Dai_KodT(Name, Kod))
            return true;
    return false;
}

void TBaza::SetKodG(const QString &Kod)
{
    for (auto &g : FGroups)
        g->SetKodG(Kod);
}

void TBaza::ClearKod()
{
    for (auto &g : FGroups)
        g->ClearKod();
}

void TBaza::ClearSop()
{
    for (auto &g : FGroups)
        g->ClearSop();
}

// The base number decides the kind that is renamed: base 1 changes materials, the others
// operations.
void TBaza::ZameniImjElementa(const QString &OldI, const QString &OldK, const QString &NewI, const QString &NewK)
{
    for (auto &g : FGroups)
        g->ZameniImjElementa(Index, OldI, OldK, NewI, NewK);
}

bool TBaza::ProwerkaGrupp(const QString &Kod) const
{
    for (auto &g : FGroups)
        if (!g->ProwerkaGrupp(Kod))
            return false;
    return true;
}

bool TBaza::ObnowiCenaMat(const QString &Kod, const QString &Name, double Cena)
{
    // The code has priority and the name is tried only when the code is blank or unknown. Only the
    // first match gets the price; accompanying entries linked to it follow at the next
    // ProwerkaSoputForM.
    TZapisMaterial *m = Find_TowarKod(Kod);
    if (!m)
        m = Find_TowarImj(Name);
    if (!m)
        return false;
    m->Cena = Cena;
    return true;
}

void TBaza::SoberiZapisi(std::vector<TElGruppa *> &S)
{
    for (auto &g : FGroups)
        g->SoberiZapisi(S, true);
}

void TBaza::SoberiZapisiO(std::vector<std::unique_ptr<TElGruppa>> &S)
{
    for (auto &g : FGroups)
        g->SoberiZapisiO(*FCtx, S);
}

void TBaza::SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const
{
    for (auto &g : FGroups)
        g->SoberiZapisiCopy(S);
}

// Needs the links from UstanowkaPointerM or UstanowkaPointerO first: entries whose InBM or InBO is
// still null are deleted from the lists, not looked up again.
void TBaza::ProwerkaSoputForM(TBaza &)
{
    std::vector<TElGruppa *> all;
    SoberiZapisi(all);
    for (TElGruppa *e : all) {
        auto *z = static_cast<TZapis *>(e);
        RefreshSoput(z->SoputM, z->SoputO);
    }
    for (auto &g : FGroups)
        g->ProwerkaSoputForMO();
}

void TBaza::ProwerkaSoputForO(TBaza &BO)
{
    ProwerkaSoputForM(BO);
}

// Links by name: materials come from this base, operations from BO. The links are plain pointers
// into both bases, so run this again after items were removed from or renamed in either one,
// before the links are used.
void TBaza::UstanowkaPointerM(TBaza &BO)
{
    std::vector<TElGruppa *> mine, other;
    SoberiZapisi(mine);
    BO.SoberiZapisi(other);
    const std::vector<TZapisMaterial *> spisokM = ItemsOfKind<TZapisMaterial>(mine);
    const std::vector<TZapisOperacij *> spisokO = ItemsOfKind<TZapisOperacij>(other);
    const TLinkNames names = FirstByName(spisokM, spisokO);
    for (TZapisMaterial *m : spisokM) {
        // An item of the base is its own base item.
        m->InBM = m;
        LinkSoput(names, m->SoputM, m->SoputO);
    }
    for (auto &g : FGroups) {
        // A top group has no holder; UstanowkaPointer then sets the holders of the groups below.
        g->MainG = nullptr;
        g->UstanowkaPointer(spisokM, spisokO);
    }
}

// The mirror case: operations come from this base and materials from BO.
void TBaza::UstanowkaPointerO(TBaza &BO)
{
    std::vector<TElGruppa *> mine, other;
    SoberiZapisi(mine);
    BO.SoberiZapisi(other);
    const std::vector<TZapisMaterial *> spisokM = ItemsOfKind<TZapisMaterial>(other);
    const std::vector<TZapisOperacij *> spisokO = ItemsOfKind<TZapisOperacij>(mine);
    const TLinkNames names = FirstByName(spisokM, spisokO);
    for (TZapisOperacij *o : spisokO) {
        o->InBO = o;
        LinkSoput(names, o->SoputM, o->SoputO);
    }
    for (auto &g : FGroups) {
        g->MainG = nullptr;
        g->UstanowkaPointer(spisokM, spisokO);
    }
}

// ---------------------------------------------------------------------------
// Lookups of a calculation run

TCenaIndex::TCenaIndex(const TCenaContext &Ctx)
{
    struct Walk
    {
        TCenaIndex &I;
        bool Materials;
        void operator()(TGruppa &G)
        {
            for (auto &c : G.Structur) {
                if (c->tip == tipGruppa) {
                    (*this)(static_cast<TGruppa &>(*c));
                } else if (c->tip == (Materials ? tipMaterial : tipOperacij)) {
                    // The walk has the order of FindItem, so keeping the first item per trimmed
                    // name gives the finder's answer, and G is the holder that the finder would
                    // put into TekGruppaZ.
                    PutFirst(Materials ? I.Mat : I.Op, c->imj.trimmed(), TFound{static_cast<TZapis *>(c.get()), &G});
                }
            }
        }
    };
    // FindParendGruppa looks at a group's own children before its subgroups'.
    struct Parents
    {
        TCenaIndex &I;
        void operator()(TGruppa &G)
        {
            // Two passes on purpose: all children are entered before any subgroup is walked. With
            // a single pass, a deeper group with the same path could take the slot first.
            for (auto &c : G.Structur)
                if (c->tip == tipGruppa)
                    PutFirst(I.ParentM, static_cast<TGruppa &>(*c).fullimj.toCaseFolded(), &G);
            for (auto &c : G.Structur)
                if (c->tip == tipGruppa)
                    (*this)(static_cast<TGruppa &>(*c));
        }
    };
    Mat.reserve(Ctx.CountMaterial);
    if (Ctx.TekBazaM)
        for (int i = 0; i < Ctx.TekBazaM->Count(); ++i) {
            // Top groups are taken in base order, so on equal names or paths the earlier group
            // wins, as in the searches of TBaza.
            Parents{*this}(*Ctx.TekBazaM->Items(i));
            Walk{*this, true}(*Ctx.TekBazaM->Items(i));
        }
    if (Ctx.TekBazaO)
        for (int i = 0; i < Ctx.TekBazaO->Count(); ++i)
            Walk{*this, false}(*Ctx.TekBazaO->Items(i));
    struct Groups
    {
        TCenaIndex &I;
        void operator()(const TGruppa &G)
        {
            // Needs ParentM complete, so it runs after both bases were walked. Groups of the
            // operations base are looked up by path in the material base too, and a group without
            // a parent there is stored with null.
            I.ParentOf.insert(&G, I.ParentM.value(G.fullimj.toCaseFolded(), nullptr));
            for (auto &c : G.Structur)
                if (c->tip == tipGruppa)
                    (*this)(static_cast<const TGruppa &>(*c));
        }
    };
    for (const TBaza *b : {Ctx.TekBazaM, Ctx.TekBazaO})
        if (b)
            for (int i = 0; i < b->Count(); ++i)
                Groups{*this}(*b->Items(i));
}
