// Price item records and the streams of items, groups and whole bases.
#include "draft2d/model/gprdatCenaD.h"

#include "draft2d/model/gprdatCena.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <initializer_list>

namespace {

QString StructureError()
{
    return QStringLiteral("Ошибка в структуре файла");
}

// A count read from a stream must fit the bytes left, each counted entry
// taking at least MinSize bytes; a negative count reads nothing.
int32_t CheckedCount(TVtStreamWrapper &Stream, int64_t MinSize)
{
    const int32_t n = Stream.ReadInteger();
    // Covers zero as well as negative counts, so callers can use the result as a loop limit
    // without a test of their own.
    if (n <= 0)
        return 0;
    // The product is taken in 64 bits because a large count times a record size would overflow 32.
    // With 100 bytes left and MinSize 4, a count of 25 passes (100 is not more than 100) and 26
    // throws.
    const int64_t left = Stream.Stream()->Size() - Stream.Stream()->Position();
    if (int64_t(n) * MinSize > left)
        throw EReadError(StructureError());
    return n;
}

// The code below takes any version that is not 60 as 61, so each public LoadFile calls this before
// it reads a byte.
void CheckVersion(int32_t Version)
{
    if (Version != 60 && Version != 61)
        throw ERangeError(QStringLiteral("Неизвестная версия записей базы: %1").arg(Version));
}

// Prices, quantities and factors flow into every cost an estimate sums: a
// record that holds no number there (NaN, an infinity) is damaged.
void CheckNumbers(std::initializer_list<double> Values)
{
    for (double v : Values)
        if (!std::isfinite(v))
            throw EReadError(StructureError());
}

// A record of either version, its numbers checked.
template <class TRecord60, class TRecord61>
void LoadRecord(TVtStreamWrapper &Stream, int32_t Version, TRecord61 &R)
{
    // The cast runs the 60 layout on the same object, so the fields land where To later takes them
    // from. This needs LoadFrom to be non-virtual: a virtual one would read the 61 layout here
    // too.
    if (Version == 60)
        static_cast<TRecord60 &>(R).LoadFrom(Stream);
    else
        R.LoadFrom(Stream);
    CheckNumbers({R.Cena, R.Kol, R.KolHand});
    // Operation records carry no Kf; for them this test is false at compile time and the check
    // drops out.
    if constexpr (requires { R.Kf; })
        CheckNumbers({R.Kf});
}

// Whichever version is read, the values pass through a 61 record, so one To serves both layouts.
// Only the record's fields are filled; the new item's own accompanying lists and ParamM stay as
// constructed.
std::unique_ptr<TZapisMaterial> ReadMaterialRecord(TVtStreamWrapper &Stream, int32_t Version, bool Trim)
{
    TZapisMaterial61 r;
    LoadRecord<TZapisMaterial60>(Stream, Version, r);
    auto m = std::make_unique<TZapisMaterial>();
    r.To(*m);
    if (Trim)
        m->imj = m->imj.trimmed();
    return m;
}

std::unique_ptr<TZapisOperacij> ReadOperacijRecord(TVtStreamWrapper &Stream, int32_t Version, bool Trim)
{
    TZapisOperacij61 r;
    LoadRecord<TZapisOperacij60>(Stream, Version, r);
    auto o = std::make_unique<TZapisOperacij>();
    r.To(*o);
    if (Trim)
        o->imj = o->imj.trimmed();
    return o;
}

// The size serves as the floor per entry in CheckedCount and in the group's minimum item sizes.
int MaterialSize(int32_t Version)
{
    return Version == 60 ? TZapisMaterial60::Size : TZapisMaterial61::Size;
}

int OperacijSize(int32_t Version)
{
    return Version == 60 ? TZapisOperacij60::Size : TZapisOperacij61::Size;
}

// The bare accompanying records of an item: materials, then operations.
void ReadSoput(TVtStreamWrapper &Stream, int32_t Version, TZapis &Z, bool TrimM, bool TrimO)
{
    // The count is read once, as the loop starts, so the count of operations below is reached only
    // after the last material record.
    for (int32_t i = 0, n = CheckedCount(Stream, MaterialSize(Version)); i < n; ++i)
        Z.SoputM.Append(ReadMaterialRecord(Stream, Version, TrimM));
    for (int32_t i = 0, n = CheckedCount(Stream, OperacijSize(Version)); i < n; ++i)
        Z.SoputO.Append(ReadOperacijRecord(Stream, Version, TrimO));
}

// Writes the counterpart of ReadSoput, always in the 61 layout. Only the record of each
// accompanying item goes out: lists or ParamM that such an item holds itself are not written.
void WriteSoput(TVtStreamWrapper &Stream, const TZapis &Z)
{
    Stream.WriteInteger(Z.SoputM.Count());
    for (int i = 0; i < Z.SoputM.Count(); ++i) {
        TZapisMaterial61 r;
        r.From(*Z.SoputM.Items(i));
        r.SaveTo(Stream);
    }
    Stream.WriteInteger(Z.SoputO.Count());
    for (int i = 0; i < Z.SoputO.Count(); ++i) {
        TZapisOperacij61 r;
        r.From(*Z.SoputO.Items(i));
        r.SaveTo(Stream);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Records

void TZapisMaterial60::LoadFrom(TVtStreamWrapper &Stream)
{
    // The stream holds no field tags, so the order of these reads is the format. The 60 layout
    // keeps imj and kod as 40-type strings; the 61 layout reads both as short strings, and the
    // other fields are the same.
    imj = Stream.ReadString40();
    kod = Stream.ReadString40();
    kodG = Stream.ReadString10();
    EdIz = Stream.ReadString10();
    FF = Stream.ReadShortString();
    Cena = Stream.ReadDouble();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    Kf = Stream.ReadDouble();
}

// Must keep the order of LoadFrom. Were Cena and Kol swapped here, they would read back as finite
// numbers and CheckNumbers would not notice.
void TZapisMaterial60::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteString40(imj);
    Stream.WriteString40(kod);
    Stream.WriteString10(kodG);
    Stream.WriteString10(EdIz);
    Stream.WriteShortString(FF);
    Stream.WriteDouble(Cena);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteDouble(Kf);
}

void TZapisMaterial61::LoadFrom(TVtStreamWrapper &Stream)
{
    imj = Stream.ReadShortString();
    kod = Stream.ReadShortString();
    kodG = Stream.ReadString10();
    EdIz = Stream.ReadString10();
    FF = Stream.ReadShortString();
    Cena = Stream.ReadDouble();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    Kf = Stream.ReadDouble();
}

void TZapisMaterial61::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteShortString(imj);
    Stream.WriteShortString(kod);
    Stream.WriteString10(kodG);
    Stream.WriteString10(EdIz);
    Stream.WriteShortString(FF);
    Stream.WriteDouble(Cena);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteDouble(Kf);
}

// Takes only what the record stores; SaveFile writes the accompanying lists and ParamM after it.
void TZapisMaterial61::From(const TZapisMaterial &M)
{
    imj = M.imj;
    kod = M.kod;
    kodG = M.kodG;
    EdIz = M.EdIz;
    FF = M.FF;
    Cena = M.Cena;
    Kol = M.Kol;
    KolHand = M.KolHand;
    Kf = M.Kf;
}

// Leaves the lists and ParamM of M untouched, so a loader that appends to them expects a fresh
// item.
void TZapisMaterial61::To(TZapisMaterial &M) const
{
    M.imj = imj;
    M.kod = kod;
    M.kodG = kodG;
    M.EdIz = EdIz;
    M.FF = FF;
    M.Cena = Cena;
    M.Kol = Kol;
    M.KolHand = KolHand;
    M.Kf = Kf;
}

void TZapisOperacij60::LoadFrom(TVtStreamWrapper &Stream)
{
    // An operation record starts with imjM, ahead of its own imj, and ends with the integer
    // ParamPanel where a material has the double Kf.
    imjM = Stream.ReadString40();
    imj = Stream.ReadString40();
    kod = Stream.ReadString40();
    kodG = Stream.ReadString10();
    EdIz = Stream.ReadString10();
    FF = Stream.ReadShortString();
    Cena = Stream.ReadDouble();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    ParamPanel = Stream.ReadInteger();
}

void TZapisOperacij60::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteString40(imjM);
    Stream.WriteString40(imj);
    Stream.WriteString40(kod);
    Stream.WriteString10(kodG);
    Stream.WriteString10(EdIz);
    Stream.WriteShortString(FF);
    Stream.WriteDouble(Cena);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteInteger(ParamPanel);
}

// Differs from the 60 layout in the first three strings, which are short strings here.
void TZapisOperacij61::LoadFrom(TVtStreamWrapper &Stream)
{
    imjM = Stream.ReadShortString();
    imj = Stream.ReadShortString();
    kod = Stream.ReadShortString();
    kodG = Stream.ReadString10();
    EdIz = Stream.ReadString10();
    FF = Stream.ReadShortString();
    Cena = Stream.ReadDouble();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    ParamPanel = Stream.ReadInteger();
}

void TZapisOperacij61::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteShortString(imjM);
    Stream.WriteShortString(imj);
    Stream.WriteShortString(kod);
    Stream.WriteString10(kodG);
    Stream.WriteString10(EdIz);
    Stream.WriteShortString(FF);
    Stream.WriteDouble(Cena);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteInteger(ParamPanel);
}

void TZapisOperacij61::From(const TZapisOperacij &O)
{
    imjM = O.imjM;
    imj = O.imj;
    kod = O.kod;
    kodG = O.kodG;
    EdIz = O.EdIz;
    FF = O.FF;
    Cena = O.Cena;
    Kol = O.Kol;
    KolHand = O.KolHand;
    ParamPanel = O.ParamPanel;
}

void TZapisOperacij61::To(TZapisOperacij &O) const
{
    O.imjM = imjM;
    O.imj = imj;
    O.kod = kod;
    O.kodG = kodG;
    O.EdIz = EdIz;
    O.FF = FF;
    O.Cena = Cena;
    O.Kol = Kol;
    O.KolHand = KolHand;
    O.ParamPanel = ParamPanel;
}

void TKomplektMFilNew::LoadFrom(TVtStreamWrapper &Stream)
{
    // Kol and KolHand come before Cena here, the reverse of the item records above, so the two
    // layouts cannot be exchanged.
    imj = Stream.ReadShortString();
    EdIz = Stream.ReadShortString();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    Cena = Stream.ReadDouble();
    Kf = Stream.ReadDouble();
}

void TKomplektMFilNew::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteShortString(imj);
    Stream.WriteShortString(EdIz);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteDouble(Cena);
    Stream.WriteDouble(Kf);
}

void TOperacijFilNew::LoadFrom(TVtStreamWrapper &Stream)
{
    imj = Stream.ReadShortString();
    EdIz = Stream.ReadShortString();
    // ParamPanel stands before the numbers here, not at the end as in the operation records.
    ParamPanel = Stream.ReadInteger();
    Kol = Stream.ReadDouble();
    KolHand = Stream.ReadDouble();
    Cena = Stream.ReadDouble();
}

void TOperacijFilNew::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteShortString(imj);
    Stream.WriteShortString(EdIz);
    Stream.WriteInteger(ParamPanel);
    Stream.WriteDouble(Kol);
    Stream.WriteDouble(KolHand);
    Stream.WriteDouble(Cena);
}

// ---------------------------------------------------------------------------
// Item streams

void TZapisMaterial::SaveFile(TVtStreamWrapper &Stream) const
{
    // The tip tells a group's loader which type follows. LoadFile does not read it: the caller
    // must have consumed it first.
    Stream.WriteInteger(tipMaterial);
    TZapisMaterial61 r;
    r.From(*this);
    r.SaveTo(Stream);
    WriteSoput(Stream, *this);
    ParamM.SaveFile(Stream);
}

void TZapisMaterial::LoadFile(TVtStreamWrapper &Stream, int32_t Version)
{
    CheckVersion(Version);
    TZapisMaterial61 r;
    LoadRecord<TZapisMaterial60>(Stream, Version, r);
    r.To(*this);
    imj = imj.trimmed();
    // Accompanying names are kept as read, spaces included, though the item's own name was trimmed
    // above.
    ReadSoput(Stream, Version, *this, false, false);
    ParamM.LoadFile(Stream);
}

// Same shape as a material's stream but with no ParamM block at the end.
void TZapisOperacij::SaveFile(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(tipOperacij);
    TZapisOperacij61 r;
    r.From(*this);
    r.SaveTo(Stream);
    WriteSoput(Stream, *this);
}

void TZapisOperacij::LoadFile(TVtStreamWrapper &Stream, int32_t Version)
{
    CheckVersion(Version);
    TZapisOperacij61 r;
    LoadRecord<TZapisOperacij60>(Stream, Version, r);
    r.To(*this);
    imj = imj.trimmed();
    // Names of accompanying operations are trimmed in both versions, those of materials only in
    // 61.
    ReadSoput(Stream, Version, *this, Version == 61, true);
}

// ---------------------------------------------------------------------------
// Group and base streams

void TGruppa::SaveFile(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(tipGruppa);
    Stream.WriteShortString(imj);
    Stream.WriteInteger(SoputM.Count());
    for (int i = 0; i < SoputM.Count(); ++i)
        SoputM.Items(i)->SaveFile(Stream);
    Stream.WriteInteger(SoputO.Count());
    for (int i = 0; i < SoputO.Count(); ++i)
        SoputO.Items(i)->SaveFile(Stream);
    // Children of mixed kinds share one list; the tip each writes first lets the loader tell them
    // apart.
    Stream.WriteInteger(int32_t(Structur.size()));
    for (const auto &c : Structur)
        c->SaveFile(Stream);
}

void TGruppa::LoadFile(TVtStreamWrapper &Stream, int32_t Version, int Depth)
{
    // Reading starts at the count of materials: the caller has already taken the tip and the name,
    // which it needs to create the group.
    CheckVersion(Version);
    // Each nested group recurses with Depth + 1, so this bounds the stack a damaged or endlessly
    // nested stream can use.
    if (Depth > MaxGruppaDepth)
        throw EReadError(StructureError());
    // An item stream is at least its tip, record and two counts.
    const int64_t minM = 4 + MaterialSize(Version) + 8, minO = 4 + OperacijSize(Version) + 8;
    for (int32_t i = 0, n = CheckedCount(Stream, minM); i < n; ++i) {
        // The list already fixes the type, so the tip is read only to step past it.
        Stream.ReadInteger();
        auto m = std::make_unique<TZapisMaterial>();
        m->LoadFile(Stream, Version);
        SoputM.Append(std::move(m));
    }
    for (int32_t i = 0, n = CheckedCount(Stream, minO); i < n; ++i) {
        Stream.ReadInteger();
        auto o = std::make_unique<TZapisOperacij>();
        o->LoadFile(Stream, Version);
        SoputO.Append(std::move(o));
    }
    // Every group is written with its count of children: a stream that ends
    // before it was cut.
    if (Stream.Eof())
        throw EReadError(StructureError());
    // A child takes at least its 4-byte tip, so 3 children need 12 bytes left.
    for (int32_t i = 0, n = CheckedCount(Stream, 4); i < n; ++i) {
        switch (Stream.ReadInteger()) {
        case tipGruppa: {
            const QString name = Stream.ReadShortString();
            // The group is attached before it is read, so a failure inside leaves it half filled
            // in its parent; items below are added only once they have loaded whole.
            AddGruppaInGruppa(name)->LoadFile(Stream, Version, Depth + 1);
            break;
        }
        case tipMaterial: {
            auto m = std::make_unique<TZapisMaterial>();
            m->LoadFile(Stream, Version);
            AddZapis(std::move(m));
            break;
        }
        case tipOperacij: {
            auto o = std::make_unique<TZapisOperacij>();
            o->LoadFile(Stream, Version);
            AddZapis(std::move(o));
            break;
        }
        default:
            // The rest could only be read out of step.
            throw EReadError(StructureError());
        }
    }
}

void TBaza::SaveFile(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(int32_t(FGroups.size()));
    for (const auto &g : FGroups)
        g->SaveFile(Stream);
}

void TBaza::LoadFile(TVtStreamWrapper &Stream, int32_t Version)
{
    CheckVersion(Version);
    // A stream that ends before the groups its count announces was cut: the
    // rest of the base would be lost without a word.
    const int32_t n = Stream.ReadInteger();
    // A negative count runs no turn. One that is too large stops at the Eof test: with 5 announced
    // and 2 present, the turn for i = 2 throws.
    for (int32_t i = 0; i < n; ++i) {
        if (Stream.Eof())
            throw EReadError(StructureError());
        // Only groups stand at the top level, so the tip is skipped.
        Stream.ReadInteger();
        const QString name = Stream.ReadShortString();
        if (Stream.Eof())
            throw EReadError(StructureError());
        AddNewGruppa(name);
        // A repeated top group reads into the group of its name.
        TGruppa *g = nullptr;
        // Leaving here keeps the group's bytes unread, which LoadFromFile then finds by comparing
        // position and size.
        if (!FindGruppa(name, g))
            return;
        g->LoadFile(Stream, Version);
    }
}

void TBaza::SaveToFile(const QString &FileName) const
{
    // Put together in memory and written at once: field by field the file
    // would take a call per field.
    TMemoryStream ms;
    TVtStreamWrapper m(&ms);
    SaveFile(m);
    // WriteBlock gets its length as int32_t, so a larger stream is refused before the cast and
    // before the writer is created.
    if (ms.Size() > INT32_MAX)
        throw EWriteError(QStringLiteral("Stream write error"));
    TVtFileWriter w(FileName);
    w.WriteBlock(ms.Memory(), int32_t(ms.Size()));
    w.Commit();
}

void TBaza::LoadFromFile(const QString &FileName, int32_t Version)
{
    // This and the read of the file come before the base is touched, so a failure in either needs
    // no rollback.
    CheckVersion(Version);
    TMemoryStream ms;
    ms.LoadFromFile(FileName);
    TVtStreamWrapper r(&ms);
    // The base read replaces the one held only when the whole file reads:
    // a file whose bytes go on past its records (zeros, junk, another kind
    // of file) or break off inside one is no base, and what was held stays.
    std::vector<std::unique_ptr<TGruppa>> held;
    // FGroups is now empty and held owns the old groups; on success they are freed when held goes
    // out of scope.
    held.swap(FGroups);
    // A bare pointer that may refer to one of the groups now in held. Swapping moves only the
    // owners, so it is valid again after a rollback.
    TGruppa *const tek = TekGrupp;
    const int32_t kod = FCtx->SchetKodG;
    try {
        // Set before loading so that TekGrupp does not point at a group that dies with held.
        TekGrupp = NilGruppa.get();
        try {
            // Only EReadError is reworded; other exceptions pass unchanged to the outer handler,
            // which restores the base for them too.
            LoadFile(r, Version);
        } catch (const EReadError &) {
            // A record cut off by the end of the file is the same damage.
            throw EReadError(StructureError());
        }
        // Thrown inside the outer try, so surplus bytes also bring the old base back.
        if (r.Position() != ms.Size())
            throw EReadError(StructureError());
    } catch (...) {
        // The partly read groups move into held and are destroyed as the exception leaves.
        FGroups.swap(held);
        TekGrupp = tek;
        FCtx->SchetKodG = kod;
        throw;
    }
}
