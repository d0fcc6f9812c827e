// Price bases and the records of estimates read from bytes.
//
// Input layout: a mode byte (bit 0: records of version 60, else 61; bits 1-2:
// 0 a base stream, 1 a material item stream, 2 an operation item stream, 3
// estimate entry records, each after a kind byte: old material entry, old
// operation entry, material record, operation record), then the bytes.
// Whatever was read is written and read back: a base's second and third
// writings (subgroups come back reversed by each reading) must give the
// bytes of the first and the second, records their first writing; a base of
// version 60 from its second writing on (a reading of version 61 trims the
// names of an operation's accompanying materials, one of version 60 does
// not). A base read from the input is also costed.
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaD.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include "FuzzSupport.h"

namespace {

QByteArray Saved(const TBaza &B)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    B.SaveFile(w);
    return ms.ToByteArray();
}

// An estimate of the base's first items, the base serving for materials and
// operations: whatever its links (they may loop or branch at every level),
// the calculation ends, within its bound or with its error.
void Cost(TBaza &B, TCenaContext &Ctx)
{
    Ctx.TekBazaM = &B;
    Ctx.TekBazaO = &B;
    Ctx.MaxSoputEntries = 5000;
    std::vector<TElGruppa *> all;
    B.SoberiZapisi(all);
    TKomplektMaterial chosenM, km;
    TKomplektOperacij chosenO, ko;
    for (TElGruppa *z : all) {
        if (chosenM.Count() + chosenO.Count() >= 50)
            break;
        if (z->tip == tipMaterial)
            chosenM.AddInIzo(Ctx, true, z->imj, z->kod, 1);
        else if (z->tip == tipOperacij)
            chosenO.AddInIzo(Ctx, true, z->imj, z->kod, 1);
    }
    try {
        chosenM.SoberiSmeta(Ctx, km, ko);
        chosenO.SoberiSmeta(Ctx, km, ko);
    } catch (const ERangeError &) {
    }
    Ctx.TekBazaM = nullptr;
    Ctx.TekBazaO = nullptr;
}

// The base in Bytes written again; Clean: the bytes must read without error.
// The first reading is also costed.
QByteArray Reread(const QByteArray &Bytes, int32_t Version, bool Clean)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    TStringStream input(Bytes);
    TVtStreamWrapper in(&input);
    try {
        b.LoadFile(in, Version);
    } catch (const EReadError &) {
        FuzzCheck(!Clean);
    }
    const QByteArray out = Saved(b);
    if (!Clean)
        Cost(b, ctx);
    return out;
}

template <class Item>
QByteArray RereadItem(const QByteArray &Bytes, int32_t Version, bool Clean)
{
    TStringStream input(Bytes);
    TVtStreamWrapper in(&input);
    Item item;
    try {
        in.ReadInteger();
        item.LoadFile(in, Version);
    } catch (const EReadError &) {
        FuzzCheck(!Clean);
    }
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    item.SaveFile(w);
    return ms.ToByteArray();
}

template <class R>
void CopyRecord(TVtStreamWrapper &In, TVtStreamWrapper &Out, uint8_t Kind)
{
    R r;
    r.LoadFrom(In);
    Out.WriteByte(Kind);
    r.SaveTo(Out);
}

QByteArray RereadEntries(const QByteArray &Bytes, int32_t Version)
{
    TStringStream input(Bytes);
    TVtStreamWrapper in(&input);
    TMemoryStream ms;
    TVtStreamWrapper out(&ms);
    try {
        while (!in.Eof()) {
            const uint8_t kind = uint8_t(in.ReadByte() % 4);
            switch (kind) {
            case 0:
                CopyRecord<TKomplektMFilNew>(in, out, kind);
                break;
            case 1:
                CopyRecord<TOperacijFilNew>(in, out, kind);
                break;
            case 2:
                if (Version == 60)
                    CopyRecord<TZapisMaterial60>(in, out, kind);
                else
                    CopyRecord<TZapisMaterial61>(in, out, kind);
                break;
            default:
                if (Version == 60)
                    CopyRecord<TZapisOperacij60>(in, out, kind);
                else
                    CopyRecord<TZapisOperacij61>(in, out, kind);
                break;
            }
        }
    } catch (const EReadError &) {
    }
    return ms.ToByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(Data, Size, mode))
        return 0;
    const int32_t version = mode & 1 ? 60 : 61;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    switch ((mode >> 1) & 3) {
    // What is read as version 60 keeps the blanks around the names of an
    // operation's accompanying materials; written, it is of version 61, whose
    // reading trims them: the form stays from the second writing on.
    case 0: {
        QByteArray s1 = Reread(bytes, version, false);
        if (version == 60)   // read twice, so that subgroups are in their first order again
            s1 = Reread(Reread(s1, 61, true), 61, true);
        const QByteArray s2 = Reread(s1, 61, true);
        FuzzCheck(Reread(s2, 61, true) == s1);
        break;
    }
    case 1: {
        const QByteArray s1 = RereadItem<TZapisMaterial>(bytes, version, false);
        FuzzCheck(RereadItem<TZapisMaterial>(s1, 61, true) == s1);
        break;
    }
    case 2: {
        QByteArray s1 = RereadItem<TZapisOperacij>(bytes, version, false);
        if (version == 60)
            s1 = RereadItem<TZapisOperacij>(s1, 61, true);
        FuzzCheck(RereadItem<TZapisOperacij>(s1, 61, true) == s1);
        break;
    }
    default: {
        const QByteArray s1 = RereadEntries(bytes, version);
        FuzzCheck(RereadEntries(s1, version) == s1);
        break;
    }
    }
    return 0;
}
