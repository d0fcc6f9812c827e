// The price base of the drafting side's costing: a base (TBaza) of groups
// (TGruppa) nested to any depth whose leaves are priced materials
// (TZapisMaterial) and operations (TZapisOperacij). Groups and items name
// accompanying items that an estimate takes along with them. The same item
// classes are the entries of estimate sets (TKomplektMaterial,
// TKomplektOperacij) and of the accompanying lists.
//
// Everything a calculation shares (the current bases, the counters, the parts
// lists and the formula values) lives in a TCenaContext that the caller owns
// and passes; two calculations with two contexts may run on two threads.
#pragma once

#include "draft2d/model/gprdatMater.h"

#include "platform/SysUtils.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TVtStreamWrapper;
class TDbfIII;
class TMasDl;
class TGruppa;
class TBaza;
class TZapisMaterial;
class TZapisOperacij;
class TKomplektMaterial;
class TKomplektOperacij;
class ICenaTreeView;
struct TCenaIndex;
class TCenaExpansion;

// Accompanying entries one calculation may make or merge before it gives up
// with ERangeError: a base whose links branch and join again can ask for
// more entries than any estimate holds.
inline constexpr int32_t DefaultMaxSoputEntries = 200000;

// One row of the measure table.
struct TElSpisokParam
{
    QString imj;
    QString ed;
    int32_t nom = 0;
};

// The measure table: units of the measure numbers of parts lists.
class TSpisokParam
{
public:
    // The built-in table.
    TSpisokParam();
    void Add(const QString &Name, const QString &Unit, int32_t N);
    // The number of the first row of that name, -1 when none.
    int32_t DaiParam(const QString &Name) const;
    // Name and unit of the first row of number N, empty when none.
    QString DaiStr(int32_t N) const;
    QString DaiEdIz(int32_t N) const;
    int Count() const { return int(FRows.size()); }

private:
    std::vector<TElSpisokParam> FRows;
};

// The built-in measure table (constant, shared by every thread).
const TSpisokParam &SpisokEdIz();

// A named value of price formulas.
struct TZnach
{
    QString imj;
    double zn = 0;
};

// The state one costing run works on. Not owned: the bases and parts lists.
struct TCenaContext
{
    TCenaContext();
    ~TCenaContext();
    TCenaContext(const TCenaContext &) = delete;
    TCenaContext &operator=(const TCenaContext &) = delete;

    TBaza *TekBazaM = nullptr;      // the material base of lookups and calculation
    TBaza *TekBazaO = nullptr;      // the operations base
    TGruppa *TekGruppaZ = nullptr;  // holder of the item found last
    int32_t SchetKodG = 0;          // counter of group codes
    int32_t CountMaterial = 0;      // materials added to groups less those removed
    int32_t VersZap = 61;           // record version of base reads

    const TMasDl *MasDlPan = nullptr;    // panel measures
    const TMasDl *MasDlKrom = nullptr;   // edge-band measures
    // Product quantities by measure number (9, 10, 11, 15..21, 24, 26 used).
    std::array<double, 32> ParamIzd{};
    std::unique_ptr<TKomplektMaterial> KomplektSumM;   // summed by names M..
    std::unique_ptr<TKomplektOperacij> KomplektSumO;   // O..
    std::unique_ptr<TKomplektOperacij> KomplektSumS;   // S..
    std::vector<TZnach> TablZnach;   // values of names T..
    std::vector<QString> SpisokImen; // further names to substitute
    double MnSumO = 10.0;
    double KfSumO = 1.0;

    // The warehouse export.
    int32_t SchetSklad = 0;
    bool SkladKodAwto = false;
    bool SkladKodWBazu = false;

    // While a calculation runs: name lookups of TekBazaM and TekBazaO, with
    // the finders' answers (null: the finders search).
    const TCenaIndex *Index = nullptr;
    // While a calculation runs: the accompanying items of the base items met,
    // resolved once for the run, and the entries made so far.
    TCenaExpansion *Expansion = nullptr;
    // The bound on the entries of one calculation.
    int32_t MaxSoputEntries = DefaultMaxSoputEntries;
};

// Node kinds.
enum : int32_t { tipGruppa = 1, tipMaterial = 2, tipOperacij = 3 };

class TElGruppa
{
public:
    explicit TElGruppa(int32_t Tip) : tip(Tip) {}
    virtual ~TElGruppa();
    TElGruppa(const TElGruppa &) = delete;
    TElGruppa &operator=(const TElGruppa &) = delete;

    virtual void AllClear() {}
    virtual void SoberiZapisi(std::vector<TElGruppa *> &, bool) {}
    virtual void SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &) const {}
    // True and Kod untouched in the base class.
    virtual bool Dai_KodT(const QString &Name, QString &Kod);
    virtual void SaveFile(TVtStreamWrapper &) const {}
    virtual void ZameniImjElementa(int32_t, const QString &, const QString &, const QString &, const QString &) {}

    int32_t tip;
    TGruppa *MainG = nullptr;   // holder, not owned
    bool NotSoput = false;
    QString imj;
    QString kod;
};

// Estimate sets and accompanying lists: owning lists of entries. A list
// made with Owns false holds references (SoberiZapisiOO).
template <class T>
class TKomplekt
{
public:
    explicit TKomplekt(bool Owns = true) : FOwns(Owns) {}
    ~TKomplekt() { AllClear(); }
    TKomplekt(const TKomplekt &) = delete;
    TKomplekt &operator=(const TKomplekt &) = delete;

    int Count() const { return int(FItems.size()); }
    T *Items(int I) const { return FItems.at(size_t(I)); }
    T *Append(std::unique_ptr<T> E)
    {
        FItems.push_back(E.release());
        return FItems.back();
    }
    void AppendRef(T *E) { FItems.push_back(E); }
    // Whether the entries are released with the list (set while empty).
    void SetOwns(bool Owns) { FOwns = Owns; }
    void AllClear()
    {
        if (FOwns)
            for (T *e : FItems)
                delete e;
        FItems.clear();
    }
    // Releases and removes entry I.
    void Delete(int I)
    {
        T *e = FItems.at(size_t(I));
        FItems.erase(FItems.begin() + I);
        if (FOwns)
            delete e;
    }
    void DeleteObject(T *E)
    {
        for (int i = 0; i < Count(); ++i)
            if (FItems[size_t(i)] == E) {
                Delete(i);
                return;
            }
    }
    // The entries without releasing them.
    std::vector<std::unique_ptr<T>> TakeAll()
    {
        std::vector<std::unique_ptr<T>> r;
        for (T *e : FItems)
            r.emplace_back(e);
        FItems.clear();
        return r;
    }

protected:
    std::vector<T *> FItems;
    bool FOwns;
};

class TKomplektMaterial : public TKomplekt<TZapisMaterial>
{
public:
    using TKomplekt::TKomplekt;

    TZapisMaterial *FindObj(const QString &Name, const QString &Kod) const;
    // By code when Kod is not empty, else by name; trims every entry's name.
    int FindInd(const QString &Name, const QString &Kod);
    TZapisMaterial *AddInIzo(TCenaContext &Ctx, bool Add, const QString &Name, const QString &Kod, double Kol);
    TZapisMaterial *AddPoPanel(const QString &Name, const QString &Kod, int32_t NomPaket, double Kol);
    void AddM(const TZapisMaterial &M);
    void AddSMH(TZapisMaterial &M);
    void SetHand(TZapisMaterial &M);
    void AddNM(const TCenaContext &Ctx, const QString &Name, const QString &Kod, const QString &EdIz, double Kol,
               double KolHand, double Cena, double Kf);
    TZapisMaterial *CopyM(const TZapisMaterial &M);
    void CopyK(TKomplektMaterial &Target) const;
    void DeletFull(const TKomplektMaterial &Other);
    void DeleteM(int I) { Delete(I); }
    // Collects the estimate of these chosen materials into KM and KO.
    void SoberiSmeta(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO);
    double GetZnaSumma(const QString &Name) const;
};

class TKomplektOperacij : public TKomplekt<TZapisOperacij>
{
public:
    using TKomplekt::TKomplekt;

    TZapisOperacij *FindObj(const QString &Name, const QString &Kod) const;
    int FindInd(const QString &Name, const QString &Kod) const;
    TZapisOperacij *FindO_M(const QString &Name, const QString &Kod, const QString &ImjM) const;
    TZapisOperacij *AddInIzo(TCenaContext &Ctx, bool Add, const QString &Name, const QString &Kod, double Kol);
    void AddSO(const TZapisOperacij &O);
    void AddSODop(const TZapisOperacij &O);
    void AddSOH(TZapisOperacij &O);
    void SetHand(TZapisOperacij &O);
    void AddN(const QString &Name, int32_t N);
    void AddM(const QString &ImjM);
    void AddNO(const QString &ImjM, const QString &Name, const QString &EdIz, int32_t ParamPanel, double Kol,
               double KolHand, double Cena);
    TZapisOperacij *CopyO(const TZapisOperacij &O);
    void CopyK(TKomplektOperacij &Target) const;
    void DeleteO(int I) { Delete(I); }
    void AllClear1();
    void SoberiSmeta(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO);
    void Zapolni(TKomplektMaterial &SP, const TMasDl *MM, const TMasDl *MR, const TCenaContext &Ctx);
    double GetZnaSumma(const TCenaContext &Ctx, const QString &Name) const;
};

// Fields an item shares with the other kind.
class TZapis : public TElGruppa
{
public:
    explicit TZapis(int32_t Tip);
    ~TZapis() override;

    bool Dai_KodT(const QString &Name, QString &Kod) override;
    void SoberiZapisi(std::vector<TElGruppa *> &S, bool All) override;

    TElGruppa *Parend = nullptr;   // not owned
    QString kodG;
    QString EdIz;
    QString FF;
    double Cena = 0;
    double Kol = 0;
    double KolHand = 0;
    TKomplektMaterial SoputM;
    TKomplektOperacij SoputO;

    double Total() const { return Kol + KolHand; }
    // The loop check of the Parend chain: empty when no name repeats, else
    // the holder's path, "\\\\" and the chain "/last/.../first".
    QString Prowerka() const;
};

class TZapisMaterial : public TZapis
{
public:
    TZapisMaterial();
    ~TZapisMaterial() override;

    std::unique_ptr<TZapisMaterial> Copy() const;
    void SetParamBaza(const TZapisMaterial &Source);
    void SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const override;
    // A copy whose accompanying operations are KO's entries and then its
    // own; the copy does not own them (they are released with their owners).
    void SoberiZapisiOO(std::vector<std::unique_ptr<TElGruppa>> &S, const TKomplektOperacij *KO) const;
    void ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &OldK, const QString &NewI,
                           const QString &NewK) override;

    // Expansion into M's accompanying lists, and straight into sets.
    void SetParam(TCenaContext &Ctx, TZapisMaterial &M);
    void SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol);

    // Item streams (tip first), written as version 61; the readers take the
    // record after the tip.
    void SaveFile(TVtStreamWrapper &Stream) const override;
    void LoadFile(TVtStreamWrapper &Stream, int32_t Version);

    TZapisMaterial *InBM = nullptr;   // not owned
    double Kf = 1;
    TSPM ParamM;
    int32_t NomPaket = 0;

private:
    // Without the four parameters of a new material (a copy takes the source's).
    struct TNoParams
    {
    };
    explicit TZapisMaterial(TNoParams);
};

class TZapisOperacij : public TZapis
{
public:
    TZapisOperacij();
    ~TZapisOperacij() override;

    std::unique_ptr<TZapisOperacij> Copy() const;
    void SetParamBaza(const TZapisOperacij &Source);
    void SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const override;
    void ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &OldK, const QString &NewI,
                           const QString &NewK) override;

    void SetParam(TCenaContext &Ctx, TZapisMaterial &M);
    void SetSoputstwie(TCenaContext &Ctx, TKomplektMaterial &KM, TKomplektOperacij &KO, double Kol);
    // Evaluates FF into Cena (CalcFormula).
    bool GetZnaFormula(TCenaContext &Ctx);

    void SaveFile(TVtStreamWrapper &Stream) const override;
    void LoadFile(TVtStreamWrapper &Stream, int32_t Version);

    TZapisOperacij *InBO = nullptr;   // not owned
    QString imjM;
    int32_t ParamPanel = -1;
};

class TGruppa : public TElGruppa
{
public:
    explicit TGruppa(const QString &Name);
    ~TGruppa() override;

    int Count() const { return int(Structur.size()); }
    TElGruppa *Items(int I) const { return Structur.at(size_t(I)).get(); }
    TCenaContext *Ctx() const;

    TGruppa *AddGruppaInGruppa(const QString &Name);
    bool DeleteGr(TGruppa *G);
    void ZameniPath(const QString &Path);
    bool FindGruppa(const QString &Path, TGruppa *&G);
    TGruppa *FindParendGruppa(const TGruppa *G);
    void AddZapis(std::unique_ptr<TElGruppa> Z);
    bool AddNMat(const QString &Name, const QString &EdIz, double Kol, double Cena, double Kf, const QString &Kod);
    void AddNOp(const QString &ImjM, const QString &Name, const QString &EdIz, int32_t ParamPanel, double Kol,
                double Extra, double Cena);
    TZapisOperacij *AddNOperacij(const QString &Name, const QString &Kod);
    bool DelZapis(TElGruppa *Z);

    // Depth-first in child order; set MainG of the found item and the
    // context's TekGruppaZ.
    TZapisMaterial *Find_TowarImj(const QString &Name);
    TZapisMaterial *Find_Towar(const QString &Name, const QString &Kod);
    TZapisMaterial *Find_TowarKod(const QString &Kod);
    TZapisOperacij *Find_OperacijImj(const QString &Name);
    TZapisOperacij *Find_OperacijKod(const QString &Kod);

    bool Dai_KodT(const QString &Name, QString &Kod) override;
    void SetKodG(const QString &Kod);
    void ClearKod();
    void ClearSop();
    void ZameniImjElementa(int32_t Ind, const QString &OldI, const QString &OldK, const QString &NewI,
                           const QString &NewK) override;
    bool ProwerkaGrupp(const QString &Kod) const;
    void ProwerkaSoputForMO();
    void UstanowkaPointer(const std::vector<TZapisMaterial *> &SpisokM, const std::vector<TZapisOperacij *> &SpisokO);
    void SoberiZapisi(std::vector<TElGruppa *> &S, bool All) override;
    void SoberiZapisiO(TCenaContext &Ctx, std::vector<std::unique_ptr<TElGruppa>> &S);
    void SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const override;

    // The group stream (tip, name, accompanying lists, children) and its
    // reader (after tip and name). Depth counts the nesting of the group.
    void SaveFile(TVtStreamWrapper &Stream) const override;
    void LoadFile(TVtStreamWrapper &Stream, int32_t Version, int Depth = 0);

    // Exports (material bases).
    void SaveDBF(TDbfIII &Table) const;
    void SaveDBFCena(TDbfIII &Table, TDateTime When) const;
    void SaveFileSklad(TVtStreamWrapper &Stream, TCenaContext &Ctx);

    QString fullimj;
    int32_t kodG = 0;
    TKomplektMaterial SoputM;
    TKomplektOperacij SoputO;
    std::vector<std::unique_ptr<TElGruppa>> Structur;
    TBaza *MainBZ = nullptr;   // not owned

private:
    friend class TBaza;
    template <class T, class P>
    T *FindItem(int32_t Kind, P Pred);
    int32_t NextKodG();
};

// Deepest group nesting a base stream may hold.
inline constexpr int MaxGruppaDepth = 200;

class TBaza
{
public:
    // Base 1 materials, 2 operations, 3 expenses. Resets Ctx's group codes.
    TBaza(int32_t Number, TCenaContext &Ctx);
    ~TBaza();
    TBaza(const TBaza &) = delete;
    TBaza &operator=(const TBaza &) = delete;

    TCenaContext &Ctx() const { return *FCtx; }
    int Count() const { return int(FGroups.size()); }
    TGruppa *Items(int I) const { return FGroups.at(size_t(I)).get(); }

    void ClearBaza();
    bool AddNewGruppa(const QString &Name);
    bool AddGRNMat(const QString &Path, const QString &Name, const QString &EdIz, double Kol, double Cena,
                   double Kf, const QString &Kod);
    bool DelGRZapis(const QString &Path, TElGruppa *Z);
    void DeleteGr(TGruppa *G);
    bool FindGruppa(const QString &Path, TGruppa *&G);
    TGruppa *FindParendGruppa(const TGruppa *G) const;
    TZapisMaterial *Find_TowarImj(const QString &Name);
    TZapisMaterial *Find_Towar(const QString &Name, const QString &Kod);
    TZapisMaterial *Find_TowarKod(const QString &Kod);
    TZapisOperacij *Find_OperacijImj(const QString &Name);
    TZapisOperacij *Find_OperacijKod(const QString &Kod);
    bool Dai_KodT(const QString &Name, QString &Kod);
    void SetKodG(const QString &Kod);
    void ClearKod();
    void ClearSop();
    void ZameniImjElementa(const QString &OldI, const QString &OldK, const QString &NewI, const QString &NewK);
    bool ProwerkaGrupp(const QString &Kod) const;
    bool ObnowiCenaMat(const QString &Kod, const QString &Name, double Cena);
    void SoberiZapisi(std::vector<TElGruppa *> &S);
    void SoberiZapisiO(std::vector<std::unique_ptr<TElGruppa>> &S);
    void SoberiZapisiCopy(std::vector<std::unique_ptr<TElGruppa>> &S) const;
    void ProwerkaSoputForM(TBaza &BO);
    void ProwerkaSoputForO(TBaza &BO);
    void UstanowkaPointerM(TBaza &BO);
    void UstanowkaPointerO(TBaza &BO);

    // The base stream. LoadFile reads item records of Version (60 or 61,
    // ERangeError otherwise) and raises EReadError on a damaged stream,
    // keeping what was read.
    void SaveFile(TVtStreamWrapper &Stream) const;
    void LoadFile(TVtStreamWrapper &Stream, int32_t Version);
    // The base stream as a file, written safely (the old file stays when the
    // writing fails).
    void SaveToFile(const QString &FileName) const;
    // The base of a file in place of the groups held; a file that is not
    // one base stream from its first byte to its last raises EReadError
    // ("Ошибка в структуре файла") and leaves the base as it was.
    void LoadFromFile(const QString &FileName, int32_t Version);

    // Exports for the warehouse and accounting programs.
    void SaveDBF(TDbfIII &Table) const;
    void SaveDBFCena(TDbfIII &Table, TDateTime When = Now()) const;
    // The warehouse stream with the two answers of AskSkladKod; Today is
    // the date written into it.
    void SaveFileSklad(TVtStreamWrapper &Stream, bool KodAwto, bool KodWBazu, TDateTime Today = Date());

    // Tree drawing.
    void DrawTree(ICenaTreeView &Tree, bool All);
    bool DrawTreeBM50(ICenaTreeView &Tree);
    bool DrawTreeBM(ICenaTreeView &Tree);
    bool DrawTreeBM1(ICenaTreeView &Tree);

    QString ImjSklada;
    QString ImjBaza;
    int32_t Index;
    bool EsDrawTree = false;
    std::unique_ptr<TGruppa> NilGruppa;
    TDateTime DataNewCena = 0;
    TGruppa *TekGrupp = nullptr;
    int32_t CountZapis = 0;
    bool EsPath = false;
    bool ReadOnly = false;
    bool NewBaza = true;
    bool priorImj = true;
    bool PriorKod = false;

private:
    friend class TGruppa;
    TCenaContext *FCtx;
    std::vector<std::unique_ptr<TGruppa>> FGroups;
};

// The dBase tables of SaveDBF and SaveDBFCena with their fields.
void CreateDBFTable(TDbfIII &Table);
void CreateDBFCenaTable(TDbfIII &Table);
// Asks the two warehouse questions through TDialogs (without windows both
// answers are No).
void AskSkladKod(bool &KodAwto, bool &KodWBazu);
// The warehouse stream's string: Int32 length + 1, then a field of that
// width (texts longer than 254 characters are cut).
void WriteSkladStr(TVtStreamWrapper &Stream, const QString &Text);

// Name lookups of the two current bases with the finders' answers; built by
// a calculation for its run (the bases must not change meanwhile).
struct TCenaIndex
{
    explicit TCenaIndex(const TCenaContext &Ctx);
    struct TFound
    {
        TZapis *Item = nullptr;
        TGruppa *Holder = nullptr;
    };
    QHash<QString, TFound> Mat;   // trimmed name -> first item of TekBazaM
    QHash<QString, TFound> Op;    // of TekBazaO
    // Case-folded path of a group -> the first group holding a child of that
    // path (FindParendGruppa of TekBazaM).
    QHash<QString, TGruppa *> ParentM;
    // The same answers by group, for the groups of both bases.
    QHash<const TGruppa *, TGruppa *> ParentOf;
};

// Quantity of measure N from the panel list (List1) and the edge-band list.
double ParamQuantity(const TCenaContext &Ctx, const QString &Name, int32_t N, const TMasDl *List1, double X,
                     const TMasDl *List2);
// Price formulas: names of the context's sums and tables substituted, then
// evaluated. Value 0 when the formula does not check.
bool CalcFormula(TCenaContext &Ctx, const QString &Text, double &Value);
bool FormulaSubst(const TCenaContext &Ctx, const QString &Name, QString &Text);
double TablZnachFind(const TCenaContext &Ctx, const QString &Name);
// |A - B| < 1e-4.
inline bool FloatEq4(double A, double B) { return (A > B ? A - B : B - A) < 1e-4; }
