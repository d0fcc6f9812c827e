// Import into the fittings database from older installations: the old
// fittings list "VorShFurn.dat" (named parameter lists with a type code,
// converted into fittings by a fixed table) and another installation's
// "Furniture.config". A failed import names the file and the reason and
// leaves the database as it was.
#pragma once

#include "doors/ParamFurn.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <bitset>
#include <memory>
#include <vector>

// One entry of the old list.
struct TFurnSh
{
    QString Nam;   // name
    QString Kod;   // article
    int Tip = 0;   // type code; 0 for an empty entry
    std::vector<double> MasParam;
    int Count() const noexcept { return int(MasParam.size()); }
};

struct TSFurnSh
{
    TFurnSh Furn;
};

// Entries in file order; owns them.
class TListFurnSh
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TFurnSh &Items(int Index) const { return FItems.at(size_t(Index))->Furn; }
    // A copy of AFurn when it has a name and 1 to 100 parameters, else an
    // empty entry (which converts into nothing).
    void Add(const TFurnSh &AFurn);
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    void AllClear() noexcept { FItems.clear(); }
    void Copy(const TListFurnSh &Source);
    // Index of the first entry with the name and article (any article when
    // ANam's article is blank), or -1; -1 at once when both are empty.
    int Find(const QString &ANam, const QString &AKod) const;
    // The same among entries of one type code (above 0).
    int FindTip(const QString &ANam, const QString &AKod, int ATip) const;
    // The same among entries whose type code is in ATips (none: -1).
    int FindSetTip(const QString &ANam, const QString &AKod, const std::bitset<256> &ATips) const;
    // The first entry of the name, -1 for an empty name.
    int FindName(const QString &ANam) const;
    // The first entry of the name among those of one type code (above 0).
    int FindRuka(const QString &ANam, int ATip) const;

private:
    std::vector<std::unique_ptr<TSFurnSh>> FItems;
};

class TFurnDBImporter
{
public:
    // The lists in the order of conversion.
    enum TListKind {
        lkRuka, lkNoga, lkPodves, lkPodpat, lkStanga, lkPodswet, lkZamok, lkPlanka, lkProfil, lkNapravl,
        lkKomplKupe, lkStanDer, lkLift, lkCount
    };

    TListFurnSh &List(TListKind Kind) { return FLists[size_t(Kind)]; }

    // Fills the lists from the bytes of an old list and brings older entries
    // to the shape the conversion expects. EReadError naming the reason for an
    // unknown version, a record cut short, a count above 10 in the sectioned
    // layout or a negative count.
    void ReadFromBytes(const QByteArray &Data);
    // The fittings the entries make, in the order they are to be added (a
    // clip before its support). EConvertError for an entry with fewer
    // parameters than its conversion reads.
    std::vector<std::unique_ptr<TParamFurnCustom>> Convert() const;

    // The file into AParamDB: read and convert first, then the question
    // "Очистить существующую базу фурнитуры перед импортом?", then the
    // fittings added (after emptying on Yes), ASave saving the database, and
    // the success message. A failure is shown with the file's name and its
    // reason, and changes nothing. True on success.
    static bool Import(const QString &AFileName, TParamFurnDB &AParamDB, bool ASave = true);
    // Another database file's fittings not already in AParamDB, as Import.
    static bool ImportNew(const QString &AFileName, TParamFurnDB &AParamDB, bool ASave = true);

private:
    std::array<TListFurnSh, lkCount> FLists;
};
