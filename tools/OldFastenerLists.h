// The fastener and furniture catalogues of the older drafting modules: the
// binary fastener list (groups of parameter sets of the thirteen fastener
// kinds) and the binary furniture list (handles, legs, hangers and the
// other fittings, thirteen lists of records).
//
// Texts in both files are fixed 256-byte fields of Windows-1251 text. No
// count of a file sizes anything before its bytes have been read: a file
// that ends early raises EReadError with everything read so far kept.
#pragma once

#include "doors/FurnDBImporter.h"
#include "draft2d/legacy/UnitMebD.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The default group name and the singular name of a fastener kind (1..13);
// empty for any other kind.
QString KrepejGroupName(int32_t Tip);
QString KrepejSingularName(int32_t Tip);

// A group of parameter sets of one kind; owns them.
class TTipKrepej
{
public:
    TTipKrepej();
    ~TTipKrepej();
    TTipKrepej(const TTipKrepej &) = delete;
    TTipKrepej &operator=(const TTipKrepej &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    TParamKrepej *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TParamKrepej *Add(std::unique_ptr<TParamKrepej> Item);
    void AllClear() noexcept { FItems.clear(); }
    // The set at TekIndex; ERangeError "Недопустимый индекс параметров
    // крепежа: <group name>" when there is none.
    TParamKrepej *GetCurrentParamKrepej() const;

    int32_t TipKr = 0;
    int32_t TekIndex = -1;
    double DlOsi = 0;
    QString UslImjKr;
    void (*ParamKrFunc)() = nullptr;
    bool EsRazmer = true;
    bool New = false;

private:
    std::vector<std::unique_ptr<TParamKrepej>> FItems;
};

// The whole fastener list.
class TSpisokKrepej
{
public:
    explicit TSpisokKrepej(bool DeleteObjectsOnDestroy = true);
    ~TSpisokKrepej();
    TSpisokKrepej(const TSpisokKrepej &) = delete;
    TSpisokKrepej &operator=(const TSpisokKrepej &) = delete;

    // False when the file does not exist (the list stays as it was), or when
    // its header is unknown or it has 10 groups or fewer (the list is then
    // empty). A file that ends early raises EReadError; the groups and sets
    // read so far stay.
    bool LoadKrepejDat(const QString &FileName);
    // A new empty group of kind Tip with its default name (UslImj is not used).
    TTipKrepej *Add(int32_t Tip, const QString &UslImj, double DlOsi);
    void AllClear() noexcept { FItems.clear(); }
    // True when no group holds a parameter set.
    bool Pusto() const noexcept;
    // Set Index2 of group Index, given the group's axis length; EListError
    // outside the lists.
    TParamKrepej *GetTekKrepeg(int Index, int Index2) const;
    // The last group of that kind, null when none.
    TTipKrepej *GetKrepegTipKr(int32_t Tip) const;
    // The group at TekIndexGr; ERangeError "Недопустимый индекс группы
    // крепежей" when there is none.
    TTipKrepej *GetCurrentKrepej() const;

    int Count() const noexcept { return int(FItems.size()); }
    TTipKrepej *Items(int Index) const { return FItems.at(size_t(Index)).get(); }

    int32_t TekIndexGr = 1;
    bool ReadOnly = false;
    bool EsFile = true;
    bool EsBazaMat = true;

private:
    void Append(std::unique_ptr<TTipKrepej> G);

    // Kept as the list was made; the owned groups go with it either way.
    [[maybe_unused]] bool FDeleteObjectsOnDestroy;
    std::vector<std::unique_ptr<TTipKrepej>> FItems;
};

// A furniture record of the old layout: Kol of the ten values are used.
struct TFurnShOld
{
    QString Nam;
    QString Kod;
    int32_t Tip = 0;
    int32_t Kol = 0;
    double MP[10] = {};
};

// The records themselves (TFurnSh, TSFurnSh, TListFurnSh) are those of the
// fittings database import, which reads the same file for the door wizard.
class TFurnReader
{
public:
    TFurnReader() = default;

    // False for a missing or empty file. An old-layout record with more than
    // ten values, or a file that ends inside a record, raises EReadError;
    // the records read so far stay. A record is kept as TListFurnSh::Add
    // keeps it: one without a name or with 0 or above 100 values becomes
    // an empty record.
    bool LoadVorShFurnDat(const QString &FileName);

    // The thirteen lists in file order.
    static constexpr int ListCount = 13;
    TListFurnSh &List(int Index) { return *FLists[size_t(Index)]; }
    const TListFurnSh &List(int Index) const { return *FLists[size_t(Index)]; }

    TListFurnSh ListRuka, ListNoga, ListPodves, ListPodpat, ListStanga, ListPodswet, ListZamok, ListPlanka,
        ListProfil, ListNapr, ListKomplKupe, ListStanDer, ListLift;

private:
    void Normalize();

    TListFurnSh *FLists[ListCount] = {&ListRuka,   &ListNoga,  &ListPodves,     &ListPodpat,  &ListStanga,
                                      &ListPodswet, &ListZamok, &ListPlanka,     &ListProfil,  &ListNapr,
                                      &ListKomplKupe, &ListStanDer, &ListLift};
};
