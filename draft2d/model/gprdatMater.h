// The drafting side's sheet materials and typed parameter lists.
//
// TSPM is a positional list of real and text parameters (the extra
// parameters of price items and legacy panels); its stored form refreshes an
// existing list rather than rebuilding it. TTabMaterial is the table of board
// and facing materials a drafting user gives legacy panels, kept in the
// settings file "VorPar.ini". TParamM is the material record of a legacy
// panel in sheet and fragment files.
#pragma once

#include "platform/Variants.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TVtStreamWrapper;

// One typed parameter.
struct TPM
{
    enum : int32_t { tipReal = 1, tipText = 2 };
    int32_t tip = tipReal;
    double znar = 0;   // a real parameter's value
    QString znas;      // a text parameter's value
};

// An ordered owning list of parameters addressed by position.
class TSPM
{
public:
    TSPM();
    ~TSPM();
    TSPM(const TSPM &) = delete;
    TSPM &operator=(const TSPM &) = delete;

    int Count() const { return int(FItems.size()); }
    // EListError when I is out of range.
    const TPM &Items(int I) const;
    // Parameter I becomes P, type and all; EListError when I is out of range.
    void SetItem(int I, const TPM &P);

    void AddParamR(double Value);
    void AddParamS(const QString &Value);
    // The real or the text of parameter I; False when I is past the end.
    Variant GetZna(int I) const;
    // Value as a real or a text, after the parameter's type; nothing when I
    // is out of range.
    void SetZna(int I, const Variant &Value);
    void AllClear();
    // Target becomes a copy of this list.
    void CopyP(TSPM &Target) const;

    // Int32 count, then per parameter Int32 tip, Double znar and znas as a
    // 40-character field (longer texts are cut).
    void SaveFile(TVtStreamWrapper &Stream) const;
    // Refreshes the values of this list from a stored one: entry k updates
    // parameter k when both are of one type; other entries are read and
    // dropped. The list's length and types never change. A negative count
    // reads nothing; a truncated stream raises EReadError, keeping the values
    // read so far.
    void LoadFile(TVtStreamWrapper &Stream);

private:
    std::vector<std::unique_ptr<TPM>> FItems;
};

// The material of a legacy panel as sheet files store it.
struct TParamM
{
    QString komment;
    QString imj;   // material name
    double tl = 0; // thickness

    // komment and imj as 255-character fields, then tl.
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const TParamM &, const TParamM &) = default;
};

namespace gprdatMater {

// One sheet material; not the render material of the 3D kernel.
class TMaterial
{
public:
    // Name is trimmed of surrounding blanks.
    TMaterial(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type);
    ~TMaterial();
    TMaterial(const TMaterial &) = delete;
    TMaterial &operator=(const TMaterial &) = delete;

    // The same name (case-sensitive), thickness (drafting tolerance) and type.
    bool SowpalM(const TMaterial &Other) const;

    QString imjM;      // name
    QString kodM;      // article code
    int32_t tipM = 1;  // type, 1 the ordinary board
    double tlM = 0;    // thickness, mm
    double whM = 0;    // width, mm, 0 when not used
    TSPM ParamM;
    QImage BitT;       // texture picture
    QString FullImj;   // "name[thickness мм]"
    bool plastik = false;   // a facing rather than a board
};

} // namespace gprdatMater

// The sheet material table.
class TTabMaterial
{
public:
    TTabMaterial();
    ~TTabMaterial();
    TTabMaterial(const TTabMaterial &) = delete;
    TTabMaterial &operator=(const TTabMaterial &) = delete;

    int Count() const { return int(FItems.size()); }
    // EListError when I is out of range.
    gprdatMater::TMaterial &Items(int I) const;

    void AddNew(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type);
    // Name, code, thickness, width and type of Material.
    void AddM(const gprdatMater::TMaterial &Material);
    // A board (FindM) or a facing (FindP) of that name, thickness and type;
    // the code is not compared.
    bool FindM(const QString &Name, const QString &Code, double Thickness, int32_t Type) const;
    bool FindP(const QString &Name, const QString &Code, double Thickness, int32_t Type) const;
    void AddNewVerify(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type);
    // As AddNewVerify for facings; the new entry is marked plastik.
    void AddNewVerifyP(const QString &Name, const QString &Code, double Thickness, double Width, int32_t Type);
    // The first entry of that name, or null.
    gprdatMater::TMaterial *FindMat(const QString &Name) const;
    // The current material, chosen on first use (the first board of type 1,
    // else the first entry); its thickness goes to the drafting state's
    // TekTlM. Null for an empty table.
    gprdatMater::TMaterial *GetTekMaterial();
    // Target becomes a copy (name, code, thickness, width, type of each entry).
    void Copy(TTabMaterial &Target) const;
    // Empties the table; the current index is kept.
    void AllClear();

    // Saved False: section "Список материалаT" of "VorPar.ini" in the
    // settings folder (FileName unused), the default board when it is empty;
    // Saved True: section "Список материалаS" of FileName.
    void LoadTabMaterial(bool Saved, const QString &FileName);
    // Raises the writer's error when the file cannot be written; the old
    // file is then left as it was.
    void SaveTabMaterial(bool Saved, const QString &FileName) const;

    int32_t TekNomMaterial = -1;   // current entry, -1: not chosen
    int32_t KakSort = 1;

private:
    std::vector<std::unique_ptr<gprdatMater::TMaterial>> FItems;
};
