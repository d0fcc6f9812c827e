/*
 * Keeps two owning lists, one of typed parameters and one of sheet materials, and moves them to
 * and from streams and ini sections. Loading parameters only refreshes values whose type matches,
 * so the owner builds that list before reading into it. Material entries all come from AddNew; the
 * verifying adders first search for an equal entry. The table remembers its current entry by
 * index, and asking for it puts its thickness into the thread's drafting state.
 */
#include "draft2d/model/gprdatMater.h"

#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/geom.h"

#include "core/VorIniFiles.h"
#include "core/VorParams.h"
#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

namespace {

QString SectionName(bool Saved)
{
    return Saved ? QStringLiteral("Список материалаS") : QStringLiteral("Список материалаT");
}

QString TableFile(bool Saved, const QString &FileName)
{
    return Saved ? FileName : SettingsFolder() + QStringLiteral("VorPar.ini");
}

// A number of the table: "," or "." as separator, the default for anything
// else.
double ReadTableFloat(TVtIniFile &Ini, const QString &Section, const QString &Key, double Default)
{
    try {
        return Ini.ReadFloat(Section, Key, Default);
    } catch (const EConvertError &) {
        return Default;
    }
}

QString TableFloat(double Value)
{
    // Fifteen significant digits and invariant settings keep the stored text independent of the
    // user's decimal separator.
    return FloatToStrF(Value, TFloatFormat::ffExponent, 15, 4, TFormatSettings::Invariant());
}

} // namespace

// ---------------------------------------------------------------------------
// TSPM

TSPM::TSPM() = default;
TSPM::~TSPM() = default;

const TPM &TSPM::Items(int I) const
{
    return OwnedItem(FItems, I);
}

void TSPM::SetItem(int I, const TPM &P)
{
    OwnedItem(FItems, I) = P;
}

void TSPM::AddParamR(double Value)
{
    auto p = std::make_unique<TPM>();
    p->tip = TPM::tipReal;
    p->znar = Value;
    FItems.push_back(std::move(p));
}

void TSPM::AddParamS(const QString &Value)
{
    auto p = std::make_unique<TPM>();
    p->tip = TPM::tipText;
    p->znas = Value;
    FItems.push_back(std::move(p));
}

Variant TSPM::GetZna(int I) const
{
    if (I < 0 || I >= Count())
        return Variant(false);
    const TPM &p = *FItems[size_t(I)];
    return p.tip == TPM::tipText ? Variant(p.znas) : Variant(p.znar);
}

void TSPM::SetZna(int I, const Variant &Value)
{
    if (I < 0 || I >= Count())
        return;
    TPM &p = *FItems[size_t(I)];
    if (p.tip == TPM::tipText)
        p.znas = Value.AsString();
    else
        p.znar = Value.AsDouble();
}

void TSPM::AllClear()
{
    FItems.clear();
}

void TSPM::CopyP(TSPM &Target) const
{
    // Without this test AllClear would empty the list before it could be copied onto itself.
    if (&Target == this)
        return;
    Target.AllClear();
    Target.FItems.reserve(FItems.size());
    for (const auto &p : FItems)
        Target.FItems.push_back(std::make_unique<TPM>(*p));
}

void TSPM::SaveFile(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(Count());
    for (const auto &p : FItems) {
        // Both values go out whatever the type, because LoadFile reads all three fields before it
        // looks at tip.
        Stream.WriteInteger(p->tip);
        Stream.WriteDouble(p->znar);
        Stream.WriteString40(p->znas);
    }
}

void TSPM::LoadFile(TVtStreamWrapper &Stream)
{
    // The count is not trusted: each entry is read in full, so a count past
    // the data ends with the reader's error, never with memory taken for it.
    const int32_t n = Stream.ReadInteger();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t tip = Stream.ReadInteger();
        const double znar = Stream.ReadDouble();
        const QString znas = Stream.ReadString40();
        // The entry is already consumed, so skipping it leaves the stream at the next one. With
        // parameters real, text and stored entries real 5, real 7, text, the first becomes 5, the
        // second keeps its text and the third entry is dropped.
        if (k >= Count())
            continue;
        TPM &p = *FItems[size_t(k)];
        if (p.tip == TPM::tipReal && tip == TPM::tipReal)
            p.znar = znar;
        else if (p.tip == TPM::tipText && tip == TPM::tipText)
            p.znas = znas;
    }
}

// ---------------------------------------------------------------------------
// TParamM

void TParamM::LoadFrom(TVtStreamWrapper &Stream)
{
    komment = Stream.ReadShortString();
    imj = Stream.ReadShortString();
    tl = Stream.ReadDouble();
}

void TParamM::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteShortString(komment);
    Stream.WriteShortString(imj);
    Stream.WriteDouble(tl);
}

// ---------------------------------------------------------------------------
// gprdatMater::TMaterial

namespace gprdatMater {

TMaterial::TMaterial(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type)
    : imjM(Name.trimmed()), kodM(Code), tipM(Type), tlM(Thickness), whM(Width)
{
    // Put together once from the trimmed name; assigning imjM or tlM later leaves it unchanged.
    FullImj = imjM + QLatin1Char('[') + FloatToStrTrim(tlM) + QStringLiteral("мм]");
}

TMaterial::~TMaterial() = default;

bool TMaterial::SowpalM(const TMaterial &Other) const
{
    // Code, width and the plastik flag take no part, so a board and a facing can match.
    return imjM == Other.imjM && RealEqual(tlM, Other.tlM) && tipM == Other.tipM;
}

} // namespace gprdatMater

// ---------------------------------------------------------------------------
// TTabMaterial

using gprdatMater::TMaterial;

TTabMaterial::TTabMaterial() = default;
TTabMaterial::~TTabMaterial() = default;

TMaterial &TTabMaterial::Items(int I) const
{
    return OwnedItem(FItems, I);
}

void TTabMaterial::AddNew(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type)
{
    FItems.push_back(std::make_unique<TMaterial>(Name, Code, Thickness, Width, Type));
}

void TTabMaterial::AddM(const TMaterial &Material)
{
    // Only these five values pass over; parameters, texture and the plastik flag start at their
    // defaults in the new entry.
    AddNew(Material.imjM, Material.kodM, Material.tlM, Material.whM, Material.tipM);
}

namespace {

bool FindKind(const std::vector<std::unique_ptr<TMaterial>> &Items, const QString &Name, double Thickness,
              int32_t Type, bool Facing)
{
    for (const auto &m : Items) {
        // Boards and facings are searched separately, so one name, thickness and type may stand
        // once as each. Name is compared as given, while the constructor trimmed the stored names.
        if (m->plastik == Facing && m->imjM == Name && RealEqual(m->tlM, Thickness) && m->tipM == Type)
            return true;
    }
    return false;
}

} // namespace

bool TTabMaterial::FindM(const QString &Name, const QString &, double Thickness, int32_t Type) const
{
    return FindKind(FItems, Name, Thickness, Type, false);
}

bool TTabMaterial::FindP(const QString &Name, const QString &, double Thickness, int32_t Type) const
{
    return FindKind(FItems, Name, Thickness, Type, true);
}

void TTabMaterial::AddNewVerify(const QString &Name, const QString &Code, double Thickness, double Width,
                                int32_t Type)
{
    if (!FindM(Name, Code, Thickness, Type))
        AddNew(Name, Code, Thickness, Width, Type);
}

void TTabMaterial::AddNewVerifyP(const QString &Name, const QString &Code, double Thickness, double Width,
                                 int32_t Type)
{
    if (FindP(Name, Code, Thickness, Type))
        return;
    // AddNew puts a board at the end of the list, so back() is the entry to mark as a facing.
    AddNew(Name, Code, Thickness, Width, Type);
    FItems.back()->plastik = true;
}

TMaterial *TTabMaterial::FindMat(const QString &Name) const
{
    // Thickness, type and facing flag are ignored: of a 16 mm and an 18 mm board with one name,
    // the earlier in the list is returned.
    for (const auto &m : FItems) {
        if (m->imjM == Name)
            return m.get();
    }
    return nullptr;
}

TMaterial *TTabMaterial::GetTekMaterial()
{
    // An index left from a longer table counts as not chosen.
    if (TekNomMaterial >= Count())
        TekNomMaterial = -1;
    // Index 5 in a table of three entries has just been reset to -1, so the first entry with tipM
    // 1 is looked for and remembered.
    if (TekNomMaterial < 0) {
        TekNomMaterial = -1;
        for (int i = 0; i < Count(); ++i) {
            if (FItems[size_t(i)]->tipM == 1) {
                TekNomMaterial = i;
                break;
            }
        }
    }
    // Without an entry of type 1 the first one serves. In an empty table this 0 does not stick:
    // the next call finds it not below Count and searches again.
    if (TekNomMaterial < 0)
        TekNomMaterial = 0;
    if (FItems.empty())
        return nullptr;
    TMaterial *m = FItems[size_t(TekNomMaterial)].get();
    DraftState().TekTlM = m->tlM;
    return m;
}

void TTabMaterial::Copy(TTabMaterial &Target) const
{
    if (&Target == this)
        return;
    Target.AllClear();
    for (const auto &m : FItems)
        Target.AddM(*m);
}

void TTabMaterial::AllClear()
{
    // The materials are destroyed here, so pointers got from FindMat or GetTekMaterial must not be
    // used afterwards.
    FItems.clear();
}

void TTabMaterial::LoadTabMaterial(bool Saved, const QString &FileName)
{
    AllClear();
    const QString section = SectionName(Saved);
    TVtIniFile ini(TableFile(Saved, FileName));
    // Entries are numbered from 0 without gaps, and the first missing or empty name ends the
    // table: a missing Материал_3 hides entry 4 and those after it.
    for (int i = 0;; ++i) {
        const QString n = QString::number(i);
        const QString name = ini.ReadString(section, QStringLiteral("Материал_") + n, QString());
        if (name.isEmpty())
            break;
        const QString code = ini.ReadString(section, QStringLiteral("Код_") + n, QString());
        const double thickness = ReadTableFloat(ini, section, QStringLiteral("Толщина_") + n, 16);
        const double width = ReadTableFloat(ini, section, QStringLiteral("Ширина_") + n, 0);
        // The blank before the underscore is part of the key and has to match SaveTabMaterial.
        const int32_t type = ini.ReadInteger(section, QStringLiteral("Тип _") + n, 1);
        AddNew(name, code, thickness, width, type);
    }
    if (!Saved && FItems.empty())
        AddNew(QStringLiteral("ДСП"), QString(), 16, 0, 1);
}

void TTabMaterial::SaveTabMaterial(bool Saved, const QString &FileName) const
{
    const QString section = SectionName(Saved);
    TVtIniFile ini(TableFile(Saved, FileName));
    // Keys of a longer earlier table would otherwise survive: after saving three entries over
    // five, numbers 3 and 4 would still be read back.
    ini.EraseSection(section);
    for (int i = 0; i < Count(); ++i) {
        const TMaterial &m = *FItems[size_t(i)];
        const QString n = QString::number(i);
        ini.WriteString(section, QStringLiteral("Материал_") + n, m.imjM);
        ini.WriteString(section, QStringLiteral("Код_") + n, m.kodM);
        ini.WriteString(section, QStringLiteral("Толщина_") + n, TableFloat(m.tlM));
        ini.WriteString(section, QStringLiteral("Ширина_") + n, TableFloat(m.whM));
        ini.WriteInteger(section, QStringLiteral("Тип _") + n, m.tipM);
    }
    ini.UpdateFile();
}
