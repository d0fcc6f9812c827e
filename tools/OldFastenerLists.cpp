/*
 * Holds two catalogues read from binary files: groups of fastener parameter sets, and thirteen
 * lists of furniture records. Both loaders check that the file exists, work out the layout from a
 * header or version number, read record by record, and then bring older data to the current shape.
 * For fasteners this means filling in hinge values and adding missing standard groups; for
 * furniture, Normalize pads short records once reading is complete. Counts taken from a file are
 * checked against the bytes left or a fixed limit before values are stored under them. Records
 * join their lists as they are read, so an exception part way leaves the earlier ones in place.
 */
#include "tools/OldFastenerLists.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

struct TKindNames
{
    const char *Group;
    const char *Single;
};

// Indexed by kind minus one, so the order of the rows is fixed: kind 10 is row 9, the door hinges,
// and kind 12 is row 11, the piano hinges. A new row also needs the limit 13 in both lookup
// functions changed.
constexpr TKindNames KindNames[13] = {
    {"Уголки", "Уголок"},
    {"Евровинты", "Евровинт"},
    {"Полкодержатели", "Полкодержатель"},
    {"Шканты", "Шкант"},
    {"Шурупы", "Шуруп"},
    {"Гвозди", "Гвоздь"},
    {"Стяжки", "Стяжка"},
    {"Отверстия сквозные", "Отверстие сквозное"},
    {"Отверстия глухие", "Отверстие глухое"},
    {"Петли дверные", "Петля дверная"},
    {"Стяжки Blum", "Стяжка Blum"},
    {"Петли рояльные", "Петля рояльная"},
    {"Стяжки двойные", "Стяжка двойная"},
};

constexpr int32_t HingeKind = 10;
constexpr int32_t PianoHingeKind = 12;
constexpr int StandardGroups = 13;

// Demands Count values of 8 bytes before anything is made for them; a
// negative count stands for none.
int32_t CheckDoubles(const TVtFileReader &R, int32_t Count)
{
    if (Count <= 0)
        return 0;
    // The arguments are evaluated before the call, so a count read in the call itself is already
    // behind the stream position and left covers just the values.
    const int64_t left = R.Stream()->Size() - R.Stream()->Position();
    // The product is taken in 64 bits: a count of 268435456 times 8 is 2147483648, which would
    // overflow a 32-bit integer and could slip past the comparison.
    if (int64_t(Count) * 8 > left)
        throw EReadError(QString::fromLatin1(SysConst::SReadError));
    return Count;
}

} // namespace

QString KrepejGroupName(int32_t Tip)
{
    return Tip >= 1 && Tip <= 13 ? QString::fromUtf8(KindNames[Tip - 1].Group) : QString();
}

QString KrepejSingularName(int32_t Tip)
{
    return Tip >= 1 && Tip <= 13 ? QString::fromUtf8(KindNames[Tip - 1].Single) : QString();
}

// ---------------------------------------------------------------------------

TTipKrepej::TTipKrepej() = default;
TTipKrepej::~TTipKrepej() = default;

// The group takes ownership and hands back a plain pointer. It stays valid while the group holds
// the set, since growing the vector moves the owning pointers and not the sets. TekIndex is left
// alone, so adding a set does not select it.
TParamKrepej *TTipKrepej::Add(std::unique_ptr<TParamKrepej> Item)
{
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

TParamKrepej *TTipKrepej::GetCurrentParamKrepej() const
{
    if (TekIndex < 0 || TekIndex >= Count())
        throw ERangeError(QStringLiteral("Недопустимый индекс параметров крепежа: %1").arg(UslImjKr));
    return FItems[size_t(TekIndex)].get();
}

// ---------------------------------------------------------------------------

TSpisokKrepej::TSpisokKrepej(bool DeleteObjectsOnDestroy) : FDeleteObjectsOnDestroy(DeleteObjectsOnDestroy)
{
}

TSpisokKrepej::~TSpisokKrepej()
{
    // The groups are owned here whatever the flag says; nobody else frees them.
}

void TSpisokKrepej::Append(std::unique_ptr<TTipKrepej> G)
{
    FItems.push_back(std::move(G));
}

// The new group has no current set (TekIndex is -1) until a caller selects one, and for a kind
// outside 1..13 its name is empty. The list keeps ownership of the group returned.
TTipKrepej *TSpisokKrepej::Add(int32_t Tip, const QString &, double DlOsi)
{
    auto g = std::make_unique<TTipKrepej>();
    g->TipKr = Tip;
    g->TekIndex = -1;
    g->DlOsi = DlOsi;
    g->UslImjKr = KrepejGroupName(Tip);
    Append(std::move(g));
    return FItems.back().get();
}

bool TSpisokKrepej::Pusto() const noexcept
{
    for (const auto &g : FItems)
        if (g->Count() > 0)
            return false;
    return true;
}

TParamKrepej *TSpisokKrepej::GetTekKrepeg(int Index, int Index2) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(SysConst::SListIndexError, Index));
    TTipKrepej *g = FItems[size_t(Index)].get();
    if (Index2 < 0 || Index2 >= g->Count())
        throw EListError(Format(SysConst::SListIndexError, Index2));
    TParamKrepej *p = g->Items(Index2);
    // The axis length belongs to the group and is copied into the set on each request, so a later
    // change of the group's DlOsi reaches the set at the next call. Although the method is const,
    // it writes to the set.
    p->DlOsi = g->DlOsi;
    return p;
}

TTipKrepej *TSpisokKrepej::GetKrepegTipKr(int32_t Tip) const
{
    // Searched from the end, so of two groups of one kind the later wins. After loading, a group
    // marked New stands behind the standard ones and therefore hides a standard group of its kind.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if ((*it)->TipKr == Tip)
            return it->get();
    return nullptr;
}

TTipKrepej *TSpisokKrepej::GetCurrentKrepej() const
{
    // TekIndexGr counts from zero, so its initial value 1 means the second group; a list with a
    // single group throws here until the index is changed.
    if (TekIndexGr < 0 || TekIndexGr >= Count())
        throw ERangeError(QStringLiteral("Недопустимый индекс группы крепежей"));
    return FItems[size_t(TekIndexGr)].get();
}

bool TSpisokKrepej::LoadKrepejDat(const QString &FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        EsFile = false;
        return false;
    }
    // Clearing waits until the file is known to exist; from here on, a failed load no longer
    // brings the old groups back.
    AllClear();
    TVtFileReader r(FileName);
    EsFile = false;
    const QString header = r.ReadShortString();
    static const QString Prefix = QStringLiteral("Параметры крепежа VORTA(");
    int version = 0;
    // The whole header has to match, closing bracket included. Anything other than versions 2 to 5
    // leaves version at 0 and ends the load.
    for (int v = 2; v <= 5; ++v)
        if (header == Prefix + QString::number(v) + QLatin1Char(')'))
            version = v;
    if (version == 0)
        return false;
    const int32_t groups = r.ReadInteger();
    if (groups <= 10)
        return false;

    // New groups come after the standard ones; they are kept here while the
    // file is read and join the list however the reading ends.
    std::vector<std::unique_ptr<TTipKrepej>> held;
    // Its destructor appends the held groups on a normal return and on an exception alike. It must
    // be declared after held, because locals are destroyed in reverse order and the vector has to
    // be alive at that moment.
    struct THeld
    {
        TSpisokKrepej &List;
        std::vector<std::unique_ptr<TTipKrepej>> &Held;
        ~THeld()
        {
            for (auto &g : Held)
                List.Append(std::move(g));
        }
    } joinHeld{*this, held};

    for (int32_t gi = 0; gi < groups; ++gi) {
        auto g = std::make_unique<TTipKrepej>();
        g->TipKr = r.ReadInteger();
        g->New = r.ReadBoolean();
        g->UslImjKr = r.ReadShortString();
        g->DlOsi = r.ReadDouble();
        g->TekIndex = r.ReadInteger();
        // Taken before the move below: the group itself stays at the same address when its owner
        // changes, so the sets can still be added through this pointer. Handing the group over
        // before reading its sets is what keeps a partly read group.
        TTipKrepej *group = g.get();
        if (g->New)
            held.push_back(std::move(g));
        else
            Append(std::move(g));
        const int32_t sets = r.ReadInteger();
        for (int32_t si = 0; si < sets; ++si) {
            auto p = std::make_unique<TParamKrepej>(group->TipKr);
            p->imj = r.ReadShortString();
            p->kod = r.ReadShortString();
            r.ReadInteger();
            const int32_t stored = CheckDoubles(r, r.ReadInteger());
            for (int32_t k = 0; k < stored; ++k) {
                const double v = r.ReadDouble();
                // Values beyond MasCount are still read, so the stream stands at the next set, but
                // they are dropped. When fewer are stored, the rest keep what the constructor gave
                // them.
                if (k < p->MasCount)
                    p->MasParam[size_t(k)] = v;
            }
            // Hinges stored with zeros get working values: entry 6 becomes 12, while entries 7 and
            // 9 become 2 only if entries 1 and 4 are in use. The indexes rely on the constructor
            // giving kind 10 at least ten values.
            if (group->TipKr == HingeKind) {
                std::vector<double> &m = p->MasParam;
                if (m[6] == 0)
                    m[6] = 12;
                if (m[1] != 0 && m[7] == 0)
                    m[7] = 2;
                if (m[4] != 0 && m[9] == 0)
                    m[9] = 2;
            }
            group->Add(std::move(p));
        }
        // Brings a stored index back into range: -1 for a group without sets, 0 for one past the
        // end. With 3 sets, a stored 5 becomes 0 and a stored 2 stays.
        if (group->Count() == 0)
            group->TekIndex = -1;
        else if (group->TekIndex >= group->Count())
            group->TekIndex = 0;
        // A version 2 file gets the piano hinge group right after its eleventh group, so that it
        // takes the twelfth place if none of those eleven is marked New.
        if (version == 2 && gi == 10)
            Add(PianoHingeKind, QString(), 2.0);
    }
    // Held groups are not in Count() yet, so the standard places are filled up first and the New
    // groups follow them. With 11 standard groups read from a version 3 file, kinds 12 and 13 are
    // added here.
    for (int32_t k = Count() + 1; k <= StandardGroups; ++k)
        Add(k, QString(), 2.0);
    EsFile = true;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// The values index TFurnReader::List, so the order must stay that of FLists in the header.
enum : int {
    liRuka, liNoga, liPodves, liPodpat, liStanga, liPodswet, liZamok, liPlanka, liProfil, liNapr, liKomplKupe,
    liStanDer, liLift
};

// The list of a new-layout record by its kind; -1 for none.
int ListOfTip(int32_t Tip)
{
    if (Tip >= 1 && Tip <= 9)
        return liRuka;
    if (Tip >= 10 && Tip <= 99) {
        if (Tip >= 60 && Tip <= 65)
            return liZamok;
        if (Tip >= 66 && Tip <= 69)
            return liPlanka;
        // Picked by the tens digit: kind 47 gives 47 / 10 - 1 = 3, liStanga. The -2 stands for 60
        // to 69, which the two tests above have already answered.
        static constexpr int ByTens[9] = {liNoga, liPodves, liPodpat, liStanga, liPodswet, -2, liProfil, liNapr,
                                          liKomplKupe};
        return ByTens[Tip / 10 - 1];
    }
    if (Tip == 100)
        return liStanDer;
    if (Tip >= 105 && Tip <= 110)
        return liLift;
    return -1;
}

} // namespace

bool TFurnReader::LoadVorShFurnDat(const QString &FileName)
{
    if (!QFileInfo(FileName).isFile() || QFileInfo(FileName).size() == 0)
        return false;
    TVtFileReader r(FileName);
    const int32_t version = r.ReadInteger();
    if (version == 5210 || version == 5211 || version == 5212) {
        // The old layouts fill just the first four or six lists, one counted run of records for
        // each.
        const int lists = version == 5210 ? 4 : 6;
        for (int li = 0; li < lists; ++li) {
            const int32_t n = r.ReadInteger();
            for (int32_t i = 0; i < n; ++i) {
                TFurnShOld o;
                o.Nam = r.ReadShortString();
                o.Kod = r.ReadShortString();
                o.Tip = r.ReadInteger();
                o.Kol = r.ReadInteger();
                r.ReadDoubleArray(o.MP);
                // Ten values are stored: a record that claims more is damaged.
                if (o.Kol > 10)
                    throw EReadError(QStringLiteral("Неверный формат файла фурнитуры: %1 значений у \"%2\"")
                                         .arg(o.Kol)
                                         .arg(o.Nam));
                TFurnSh f;
                f.Nam = o.Nam;
                f.Kod = o.Kod;
                f.Tip = o.Tip;
                // A negative count stores no values, as the lower bound keeps the range from
                // running backwards.
                f.MasParam.assign(o.MP, o.MP + std::max(o.Kol, 0));
                List(li).Add(f);
            }
        }
    } else if (version == 5300 || version == 5310 || version == 5400) {
        while (!r.Eof()) {
            TFurnSh f;
            f.Nam = r.ReadShortString();
            f.Kod = r.ReadShortString();
            f.Tip = r.ReadInteger();
            f.MasParam.resize(size_t(CheckDoubles(r, r.ReadInteger())));
            r.ReadDoubleArray(f.MasParam);
            const int list = ListOfTip(f.Tip);
            // A kind that belongs to no list ends the reading without an error; that record is
            // dropped and the lists filled so far are kept.
            if (list < 0)
                break;
            std::vector<double> &m = f.MasParam;
            // Padding comes before Add, since the number of values decides how Add keeps a record.
            // A leg with 11 values gets 1 and 0 as its last two.
            if (list == liNoga && f.Count() == 11) {
                m.resize(13);
                m[11] = 1;
                m[12] = 0;
            } else if (list == liPodves && f.Count() <= 10) {
                m.resize(11, 0.0);
            } else if (list == liPodpat && f.Count() < 4) {
                m.resize(4, 0.0);
            } else if (list == liProfil && f.Tip == 73) {
                f.Tip = 72;
            }
            List(list).Add(f);
        }
    }
    Normalize();
    return true;
}

// Edits the stored records in place, whichever layout they came from. Records that already have
// enough values are left as they are, so running it again changes nothing.
void TFurnReader::Normalize()
{
    const auto grow = [](TFurnSh &f, int n) { f.MasParam.resize(size_t(n), 0.0); };
    for (int i = 0; i < ListNoga.Count(); ++i) {
        TFurnSh &f = ListNoga.Items(i);
        if (f.Count() <= 10)
            grow(f, 11);
    }
    for (int i = 0; i < ListProfil.Count(); ++i) {
        TFurnSh &f = ListProfil.Items(i);
        if (f.Count() == 6)
            grow(f, 7);
    }
    for (int i = 0; i < ListRuka.Count(); ++i) {
        TFurnSh &f = ListRuka.Items(i);
        // The old count must be taken before grow changes it. For kind 1, the values 128 and 25
        // become 128, 25, 128, 0; for kind 2, a single 128 becomes 128, 128.
        const int was = f.Count();
        if (f.Tip == 1 && was < 4) {
            grow(f, 4);
            // A single value leaves nothing to take the others from.
            if (was == 2)
                f.MasParam[2] = f.MasParam[0];
            f.MasParam[3] = 0;
        } else if (f.Tip == 2 && was == 1) {
            grow(f, 2);
            f.MasParam[1] = f.MasParam[0];
        } else if (f.Tip == 4 && was == 3) {
            grow(f, 4);
            f.MasParam[3] = 0;
        }
    }
}
