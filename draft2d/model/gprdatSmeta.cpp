/*
 * Writes, reads and copies the estimate record of a sheet. ReadSmetaRecord takes the version text
 * first and hands the rest to the current or the old layout's loader, while SaveToFile writes only
 * the current one. Both loaders append to the element's sets without emptying them, so they expect
 * a fresh or cleared element. A thread-local document pointer, set by TSmetaWriteScope, decides
 * whose names a saved estimate carries.
 */
#include "draft2d/model/gprdatSmeta.h"

#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaD.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"

#include <cmath>

namespace {

// The document whose sheet this thread is writing (TSmetaWriteScope).
thread_local const TOblOkn *WrittenDocument = nullptr;

// ReadSmetaRecord finds the "60" inside this text and so takes the current layout; a new text must
// keep that working.
const QString CurrentVersionText = QStringLiteral("Вариант601");

// Reads a count of entries; each entry is at least its Int32 kind, so a
// count beyond what the stream holds is refused before anything is made.
int32_t ReadEntryCount(TVtStreamWrapper &Stream)
{
    // The product is taken in 64 bits so that it cannot overflow. With 10 bytes left a count of 2
    // passes and 3 is refused.
    const int32_t n = Stream.ReadInteger();
    TStream *s = Stream.Stream();
    if (n < 0 || int64_t(n) * 4 > s->Size() - s->Position())
        throw EReadError(SysConst::SReadError);
    return n;
}

void ReadOldOperationGroups(TVtStreamWrapper &Stream, int32_t Groups, TKomplektOperacij *Into)
{
    // With Into null the groups are still read in full, only to bring the stream past them.
    for (int32_t g = 0; g < Groups; ++g) {
        const QString group = Stream.ReadShortString();
        const int32_t d = Stream.ReadInteger();
        for (int32_t i = 0; i < d; ++i) {
            TOperacijFilNew o;
            o.LoadFrom(Stream);
            // A stored 0.02 gives the price 50; anything nearer zero than 0.0001 gives 0 instead
            // of a huge quotient or a division by zero.
            if (Into) {
                // Old estimates store the reciprocal of the price.
                const double price = std::fabs(o.Cena) < 1e-4 ? 0 : 1 / o.Cena;
                Into->AddNO(group, o.imj, o.EdIz, o.ParamPanel, o.Kol, o.KolHand, price);
            }
        }
    }
}

} // namespace

TSmeta::TSmeta()
    : TElement(ekSmeta, TPColor{}, 0, 0, 0, -1), Material(std::make_unique<TKomplektMaterial>()),
      Operacij(std::make_unique<TKomplektOperacij>()), DopZatrat(std::make_unique<TKomplektOperacij>())
{
}

TSmeta::~TSmeta() = default;

void TSmeta::AllClear()
{
    KolZak = 1;
    Kf = 1.0;
    Material->AllClear();
    Operacij->AllClear();
    DopZatrat->AllClear();
}

void TSmeta::Copy(std::unique_ptr<TElement> &p1) const
{
    // The copy is completed before p1 is replaced, so an exception on the way leaves p1 as it was.
    auto e = std::make_unique<TSmeta>();
    e->KolZak = KolZak;
    e->ImjZak = ImjZak;
    e->ImjIzd = ImjIzd;
    e->Kf = Kf;
    for (int i = 0; i < Material->Count(); ++i)
        e->Material->CopyM(*Material->Items(i));
    for (int i = 0; i < Operacij->Count(); ++i)
        e->Operacij->CopyO(*Operacij->Items(i));
    for (int i = 0; i < DopZatrat->Count(); ++i)
        e->DopZatrat->CopyO(*DopZatrat->Items(i));
    p1 = std::move(e);
}

bool TSmeta::DaiSm() const
{
    return Material->Count() + Operacij->Count() + DopZatrat->Count() > 0;
}

void TSmeta::SaveToFile(TVtStreamWrapper &Stream, int)
{
    // The scope's document wins over the current one. With neither, the element keeps its own
    // names; otherwise saving changes the element itself.
    const TOblOkn *doc = WrittenDocument ? WrittenDocument : DraftState().CurrentOblOkn;
    if (doc) {
        ImjIzd = doc->SaveNameIzdelie;
        ImjZak = doc->SaveNameZakaz;
    }
    WriteRecordHeader(Stream, tagSmeta, 0);
    Stream.WriteShortString(CurrentVersionText);
    Stream.WriteInteger(KolZak);
    Stream.WriteShortString(ImjZak);
    Stream.WriteShortString(ImjIzd);
    Stream.WriteDouble(Kf);
    Stream.WriteInteger(Material->Count());
    for (int i = 0; i < Material->Count(); ++i)
        Material->Items(i)->SaveFile(Stream);
    // LoadFile walks the two sets in this same order; nothing in the stream tells them apart.
    for (const TKomplektOperacij *set : {Operacij.get(), DopZatrat.get()}) {
        Stream.WriteInteger(set->Count());
        for (int i = 0; i < set->Count(); ++i)
            set->Items(i)->SaveFile(Stream);
    }
}

void TSmeta::LoadFile(TVtStreamWrapper &Stream, int32_t VersZap)
{
    KolZak = Stream.ReadInteger();
    ImjZak = Stream.ReadShortString();
    ImjIzd = Stream.ReadShortString();
    Kf = Stream.ReadDouble();
    for (int32_t i = 0, n = ReadEntryCount(Stream); i < n; ++i) {
        Stream.ReadInteger();   // the entry's kind, always a material here
        // The entry joins the set only once read, so a failed read drops it and keeps those before
        // it.
        auto m = std::make_unique<TZapisMaterial>();
        m->LoadFile(Stream, VersZap);
        Material->Append(std::move(m));
    }
    for (TKomplektOperacij *set : {Operacij.get(), DopZatrat.get()})
        for (int32_t i = 0, n = ReadEntryCount(Stream); i < n; ++i) {
            Stream.ReadInteger();
            auto o = std::make_unique<TZapisOperacij>();
            o->LoadFile(Stream, VersZap);
            set->Append(std::move(o));
        }
}

void TSmeta::LoadFileOld(TVtStreamWrapper &Stream)
{
    KolZak = Stream.ReadInteger();
    ImjZak = Stream.ReadShortString();
    ImjIzd = Stream.ReadShortString();
    Kf = Stream.ReadDouble();
    // All six counts stand before the data: materials, two runs of operation groups that both go
    // to Operacij, then one run of materials and two of groups that are read and dropped.
    // DopZatrat gets nothing from this layout.
    int32_t count[6];
    for (int32_t &c : count)
        c = Stream.ReadInteger();
    const TCenaContext ctx;
    for (int32_t i = 0; i < count[0]; ++i) {
        TKomplektMFilNew m;
        m.LoadFrom(Stream);
        Material->AddNM(ctx, m.imj, QString(), m.EdIz, m.Kol, m.KolHand, m.Cena, m.Kf);
    }
    ReadOldOperationGroups(Stream, count[1], Operacij.get());
    ReadOldOperationGroups(Stream, count[2], Operacij.get());
    for (int32_t i = 0; i < count[3]; ++i) {
        TKomplektMFilNew m;
        m.LoadFrom(Stream);
    }
    ReadOldOperationGroups(Stream, count[4], nullptr);
    ReadOldOperationGroups(Stream, count[5], nullptr);
}

void ReadSmetaRecord(TVtStreamWrapper &Stream, TSmeta &E)
{
    const QString vers = Stream.ReadShortString();
    // "60" anywhere but at the very start marks the current layout.
    if (vers.indexOf(QLatin1String("60"), 1) < 0) {
        E.LoadFileOld(Stream);
        return;
    }
    // "Вариант60" gives 60, while "Вариант601" and other texts that passed the test above give 61.
    E.LoadFile(Stream, vers == QStringLiteral("Вариант60") ? 60 : 61);
}

void WriteNewSmeta(TVtStreamWrapper &Stream, const QString &ProductName, int AVersion)
{
    TSmeta e;
    e.ImjIzd = ProductName;
    e.SaveToFile(Stream, AVersion);
}

TSmetaWriteScope::TSmetaWriteScope(const TOblOkn *Document) noexcept : FOld(WrittenDocument)
{
    // Document is not owned and must outlive the scope. The previous pointer comes back in the
    // destructor, so scopes nest; a null Document makes SaveToFile fall back to the current one.
    WrittenDocument = Document;
}

TSmetaWriteScope::~TSmetaWriteScope()
{
    WrittenDocument = FOld;
}
