// Specification rows: one row per distinct part of a model (panel, solid
// body, facing, edge-band strip, assembly, fastener element) with its
// position, name, material, sizes and count. A TSpecifObjList turns model
// objects into rows (AddObject), merges equal ones, multiplies the counts by
// the order quantity, sorts, and keeps its rows as XML text (AsString).
//
// Sizes are millimetres; "Width" is the first size of a part (the length
// column of the tables), "Height" the second.
#pragma once

#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TDrillHoleList;
class TObject3D;
class TXmlNode;

namespace drawings {

// Row kinds, stored as their ordinal.
enum TSpecifObjType : uint8_t { otNone, otObject3D, otPanel, otPlastic, otKromka, otAssembly, otFastener };

class TSpecifObjList;
class TSpecifObject3D;
class TSpecifCustomPanel;
class TSpecifPanel;
class TSpecifPlstic;
class TSpecifKromka;
class TSpecifAssembly;
class TSpecifFastener;

// ---------------------------------------------------------------------------
// Bands of a panel row

// A band of one side of a panel row: its number in the band legend of the
// table (-1 until numbered), whether it lies on a straight edge that is a
// whole side of the panel's bounding rectangle, and the banded edge's length.
class TSpecifButt : public TFurnButt
{
public:
    TSpecifButt() = default;
    int MaterialIndex = -1;
    bool OnSide = false;
    double Length = 0;

    // The band values (element index, material, sign, thickness, width,
    // clipping, band type, overhang, allowance, cut index, tag, checked);
    // never the profile, the face, the groove or the owner. The three own
    // values only from another TSpecifButt.
    void Assign(const TFurnButt &Src) override;
    std::unique_ptr<TSpecifButt> CreateCopy() const;
    // The band's keys plus "MaterialIndex", "OnSide", "Length".
    void SaveTo(TXmlNode Node) const;
    void LoadFrom(TXmlNode Node);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
};

class TSpecifButtList
{
public:
    // lftViewDrawing: nothing known about the side yet; lftYes: the side is
    // one straight edge with bands; lftNo: one straight edge without.
    enum TListFillType : uint8_t { lftViewDrawing, lftYes, lftNo };

    TSpecifButtList() = default;
    TSpecifButtList(const TSpecifButtList &) = delete;
    TSpecifButtList &operator=(const TSpecifButtList &) = delete;

    TListFillType ListFillType = lftViewDrawing;

    int Count() const noexcept { return int(FItems.size()); }
    // May be null (an empty entry); EListError outside the list.
    TSpecifButt *GetItem(int Index) const;
    TSpecifButt *operator[](int Index) const { return GetItem(Index); }
    void Clear() noexcept { FItems.clear(); }
    TSpecifButt *Add(std::unique_ptr<TSpecifButt> Butt);
    // Cleared, then a copy of every entry of Source (an empty one stays empty).
    void AddList(const TSpecifButtList &Source);
    void Assign(const TSpecifButtList &Source) { AddList(Source); }
    // Butt's Length added to the first entry of its material, else a copy appended.
    void AddWithCompare(const TSpecifButt &Butt);
    int VisibleCount() const noexcept { return Count(); }
    // Entries with Checked set.
    int VisibleCountTag() const noexcept;
    // A placeholder band (Tag 0, checked, not on a side) that tables show as a
    // reference to the drawing; nothing when a band not on a side is listed.
    void AddViewDrawingElem();
    // One child "Item" per band.
    void SaveTo(TXmlNode Node) const;
    // Cleared, then one band per child.
    void LoadFrom(TXmlNode Node);
    void Swap(TSpecifButtList &Other) noexcept
    {
        FItems.swap(Other.FItems);
        std::swap(ListFillType, Other.ListFillType);
    }

private:
    std::vector<std::unique_ptr<TSpecifButt>> FItems;
};

// ---------------------------------------------------------------------------
// The link of a row to its model object

class ISpecifData
{
public:
    virtual ~ISpecifData();
    // Turned by Angle and mirrored about MirrorAxis (0 none).
    virtual void Transform(int MirrorAxis, double Angle) = 0;
    virtual std::shared_ptr<ISpecifData> GetNewInstance() const = 0;
    virtual void Assign(const ISpecifData &Source) = 0;
};
using ISpecifDataPtr = std::shared_ptr<ISpecifData>;

// The model object (not owned) and the facing materials of its front face
// (PlasticTop) and of the other (PlasticBottom).
class TSpecifDataObject : public ISpecifData
{
public:
    TObject3D *Obj = nullptr;
    QStringList PlasticTop;
    QStringList PlasticBottom;

    void Load(TObject3D *AObj);
    // A mirror (axis not 0) exchanges the faces; the angle changes nothing.
    void Transform(int MirrorAxis, double Angle) override;
    ISpecifDataPtr GetNewInstance() const override;
    // A copy starts empty: nothing is taken over.
    void Assign(const ISpecifData &) override {}
};

// ---------------------------------------------------------------------------
// Rows

class TCustomSpecifObj
{
public:
    TCustomSpecifObj() = default;
    virtual ~TCustomSpecifObj();
    TCustomSpecifObj(const TCustomSpecifObj &) = delete;
    TCustomSpecifObj &operator=(const TCustomSpecifObj &) = delete;

    // The model object's name (an article may follow a carriage return).
    QString Name;
    // The article position.
    QString Position;
    int Count = 1;
    TSpecifObjType ObjType = otNone;
    // A name, optionally a carriage return and the article.
    QString Material;
    // 1: a material without width (or a sheet band), 2 otherwise.
    int MaterialType = 2;
    // The row itself belongs in the list.
    bool NeedAddSelf = true;
    ISpecifDataPtr Data;

    // A new row of the same class with its defaults.
    virtual std::unique_ptr<TCustomSpecifObj> NewInstance() const;
    // The published values (for panel rows the band lists and the grooves)
    // through their XML form; a copy of a row with a data object gets a new,
    // empty one.
    virtual void Assign(const TCustomSpecifObj &Source);
    std::unique_ptr<TCustomSpecifObj> MakeCopy() const;
    // Each value as a child named after it.
    virtual void SaveTo(TXmlNode Node) const;
    virtual void LoadFrom(TXmlNode Node);

    virtual void LoadFromObject(TObject3D *AObj, TSpecifObjList &List);
    // A quarter turn: counter-clockwise, or back when Reverse.
    virtual void RotateData(bool Reverse);
    // Mirror axis 0 (none), 1 (left and right) or 2 (top and bottom).
    virtual void MirrorData(int MirrorAxis);
    virtual void LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List);

    // EInvalidCast for a row of another class.
    TSpecifObject3D &AsObject3D();
    TSpecifCustomPanel &AsCustomPanel();
    TSpecifPanel &AsPanel();
    TSpecifPlstic &AsPlstic();
    TSpecifKromka &AsKromka();
    TSpecifAssembly &AsAssembly();
    TSpecifFastener &AsFastener();
    // Null for a row of another class.
    TSpecifObject3D *Object3D() noexcept;
    TSpecifCustomPanel *CustomPanel() noexcept;
    const TSpecifObject3D *Object3D() const noexcept;
    const TSpecifCustomPanel *CustomPanel() const noexcept;

    // EIntOverflow past the integer range.
    void IncCount() { AddCount(1); }
    void AddCount(int Value);
};

// A solid body.
class TSpecifObject3D : public TCustomSpecifObj
{
public:
    TSpecifObject3D() { ObjType = otObject3D; }
    double Thickness = 0;
    // The blank, the part without edging and the finished part.
    double GabRaspilWidth = 0, GabRaspilHeight = 0;
    double GabDetailNotKromkaWidth = 0, GabDetailNotKromkaHeight = 0;
    double GabDetailWidth = 0, GabDetailHeight = 0;

    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
    void SaveTo(TXmlNode Node) const override;
    void LoadFrom(TXmlNode Node) override;
    void LoadFromObject(TObject3D *AObj, TSpecifObjList &List) override;
    void RotateData(bool Reverse) override;
    void LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List) override;
    // Facing rows of the facings Plastics (of a panel laid out as this row)
    // into List; equal ones count up instead.
    void AddPlastics(const TFurnPlasticList &Plastics, TSpecifObjList &List);
};

// A panel-like row.
class TSpecifCustomPanel : public TSpecifObject3D
{
public:
    TSpecifCustomPanel() { ObjType = otPanel; }
    TFurnPanelType PanelType = ptHorizontal;
    TFurnTextureOrientation TextureOrientation = ftoNone;
    // The sizes were exchanged after the row was laid out as drawn.
    bool IsRotated = false;
    bool Bent = false;
    // An odd number of quarter turns so far.
    bool IsRotatedFull = false;
    TFurnPanelFaceType FrontFace = fpfDefault;
    TSpecifButtList ButtsLeft, ButtsRight, ButtsTop, ButtsBottom, ButtsOther;
    // Groove names, sorted, without duplicates.
    QStringList Cuts;
    bool SaveButtsForPartnerSoft = false;

    void AddCut(const QString &Name);
    // The four side lists emptied (not ButtsOther).
    void ClearButts();
    int CutCount() const noexcept { return int(Cuts.size()); }

    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
    void SaveTo(TXmlNode Node) const override;
    void LoadFrom(TXmlNode Node) override;
    void LoadFromObject(TObject3D *AObj, TSpecifObjList &List) override;
    void RotateData(bool Reverse) override;
    void MirrorData(int MirrorAxis) override;

private:
    void LoadButts(const TFurnPanel &Panel);
    void OrientForView(const TFurnPanel &Panel);
};

class TSpecifPanel : public TSpecifCustomPanel
{
public:
    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
    void LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List) override;
};

// A facing of a panel.
class TSpecifPlstic : public TSpecifCustomPanel
{
public:
    TSpecifPlstic() { ObjType = otPlastic; }
    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
};

// An edge band cut as a strip.
class TSpecifKromka : public TSpecifCustomPanel
{
public:
    TSpecifKromka() { ObjType = otKromka; }
    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
};

// An assembly, kit, imported mesh or draft block as one row.
class TSpecifAssembly : public TCustomSpecifObj
{
public:
    TSpecifAssembly() { ObjType = otAssembly; }
    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
    void LoadFromObject(TObject3D *AObj, TSpecifObjList &List) override;
};

// A fastener, or one element of one.
class TSpecifFastener : public TCustomSpecifObj
{
public:
    TSpecifFastener() { ObjType = otFastener; }
    std::unique_ptr<TCustomSpecifObj> NewInstance() const override;
    void LoadFromObject(TObject3D *AObj, TSpecifObjList &List) override;
    void LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List) override;
};

// ---------------------------------------------------------------------------
// The list

// The input of AddObject.
struct TSpecifObjData
{
    TObject3D *Obj = nullptr;
    int Count = 1;
    // Merge rows by position (else by name).
    bool ByArtPos = true;
    ISpecifDataPtr SpecifData;
    // The object's drilled holes; may be null.
    const TDrillHoleList *Holes = nullptr;
};

class TSpecifObjList
{
public:
    TSpecifObjList() = default;
    explicit TSpecifObjList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    ~TSpecifObjList();
    TSpecifObjList(const TSpecifObjList &) = delete;
    TSpecifObjList &operator=(const TSpecifObjList &) = delete;

    // Tape bands become edge-band rows too.
    bool MakeButtsTapeObjects = false;
    // Merge only by position.
    bool ModeForPartnerSoft = false;
    // Draft blocks are not listed as assembly rows.
    bool DraftBlockIsBlock = false;
    // Handed to each new panel row.
    bool SaveButtsForPartnerSoft = false;
    // The active set's PlasticAutoRotate is prAuto: a facing without texture
    // keeps its sizes as laid out. The generator sets it before a run.
    bool PlasticAutoRotate = false;

    bool OwnsObjects() const noexcept { return FOwnsObjects; }
    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    TCustomSpecifObj *Items(int Index) const;
    TCustomSpecifObj *operator[](int Index) const { return Items(Index); }
    // An owning list takes the row; one that does not only refers to it.
    TCustomSpecifObj *Add(std::unique_ptr<TCustomSpecifObj> Row);
    // A row held elsewhere (a list that does not own its rows).
    void AddReference(TCustomSpecifObj *Row);
    void Clear() noexcept;
    int IndexOf(const TCustomSpecifObj *Row) const noexcept;

    // The row now holding the object, or null (an object of no listed kind,
    // or a fastener listed only by its elements).
    TCustomSpecifObj *AddObject(const TSpecifObjData &AData);
    // The first row of that kind with exactly that material.
    TCustomSpecifObj *FindObjByMaterial(const QString &AMaterial, TSpecifObjType AType) const;
    // The first facing row with the same material, thickness (exact),
    // texture, material type and IsRotated.
    TSpecifPlstic *FindPlastic(const TSpecifPlstic &Plastic) const;
    // The first facing row of that material whose texture is the facing's
    // (horizontal and vertical exchanged for a turned row).
    TSpecifPlstic *FindPlastic(const TFurnPlastic &Plastic) const;
    // Turned panel rows turned back: a one-panel list matches the drawing.
    void FixForOnePanel();
    // Every count multiplied; EIntOverflow past the integer range.
    void CountInZakaz(int AValue);
    // Stable: rows that compare equal keep their order.
    void SortList(TSpecifSortType SortType);

    // The rows as XML text (root "SpecifObjList", one "Obj" per row).
    QString AsString() const;
    // Cleared, then one row per child of the root; rows of unknown kinds
    // are skipped. EXmlError for text that is no XML.
    void SetAsString(const QString &Value);

private:
    TCustomSpecifObj *FindToMerge(const TSpecifObjData &AData) const;
    std::vector<TCustomSpecifObj *> FItems;
    bool FOwnsObjects = true;
};

// The row class of an object kind; null for kinds that give no row.
std::unique_ptr<TCustomSpecifObj> CreateSpecifRow(TObject3D *AObj, bool ADraftBlockIsBlock);
// The row of a stored kind; null for otNone and unknown values.
std::unique_ptr<TCustomSpecifObj> CreateSpecifRowOfType(int AType);

} // namespace drawings
