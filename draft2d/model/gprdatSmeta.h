// The estimate element (kind 23): a product's order and product names, the
// number ordered, a coefficient and three sets of entries (materials,
// operations, extra costs), kept in a sheet as one record. It draws nothing.
#pragma once

#include "draft2d/model/typeEl.h"

#include <QString>

#include <memory>

class TKomplektMaterial;
class TKomplektOperacij;
class TOblOkn;

class TSmeta : public TElement
{
public:
    TSmeta();
    ~TSmeta() override;

    // KolZak 1, Kf 1 and the three sets emptied; the names stay.
    void AllClear() override;
    // The counts, names, Kf and deep copies of every entry, in order.
    void Copy(std::unique_ptr<TElement> &p1) const override;
    // Tag 23 with count 0, the version text "Вариант601" and the body. The
    // element first takes the product and order names of the document being
    // written (TSmetaWriteScope), else of the current document.
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;

    // At least one entry in the three sets together.
    bool DaiSm() const;
    // The body after the version text: current layout (entries read as
    // VersZap 60 or 61) and the old one.
    void LoadFile(TVtStreamWrapper &Stream, int32_t VersZap);
    void LoadFileOld(TVtStreamWrapper &Stream);

    int32_t KolZak = 1;
    QString ImjZak;
    QString ImjIzd;
    double Kf = 1.0;
    const std::unique_ptr<TKomplektMaterial> Material;
    const std::unique_ptr<TKomplektOperacij> Operacij;
    const std::unique_ptr<TKomplektOperacij> DopZatrat;
    double SummaM = 0, SummaO = 0, SummaAll = 0;
};

// An estimate record's body (the header read) into E, the layout chosen by
// its version text.
void ReadSmetaRecord(TVtStreamWrapper &Stream, TSmeta &E);
// The record of an empty estimate named ProductName (its SaveToFile then
// takes the written document's names).
void WriteNewSmeta(TVtStreamWrapper &Stream, const QString &ProductName, int AVersion);

// While it lives, estimates written on this thread take their names from
// Document (the sheet being written), whichever document is current.
class TSmetaWriteScope
{
public:
    explicit TSmetaWriteScope(const TOblOkn *Document) noexcept;
    ~TSmetaWriteScope();
    TSmetaWriteScope(const TSmetaWriteScope &) = delete;
    TSmetaWriteScope &operator=(const TSmetaWriteScope &) = delete;

private:
    const TOblOkn *FOld;
};
