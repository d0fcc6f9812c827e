// The parts a furniture panel carries besides its contour: edge bands on
// contour elements, face coverings stacked on its two faces, and cuts
// (grooves, rebates, profiles, beads) that are subtracted from the panel or
// added to it. Each kind has its list; the panel owns the lists.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "platform/Events.h"
#include "platform/Variants.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

class T2DElement;
class T2DElemList;
class TFurnButtList;
class TFurnCutList;
class TFurnPanel;
class TFurnPlasticList;
class TObject3D;
class TSolidBody;
class TXBSNode;
class TXmlNode;

// Elements of a damaged file may lie beyond any workshop (or hold values
// that are no numbers); the tessellation and the booleans are not made for
// them, so they take no part in prepared contours and shaped holes.
bool IsSaneContourElem(const T2DElement &E);

// Grain direction of a panel or material: stored as its ordinal by the
// panel, by its identifier by the door designs (hence the meta-object).
namespace FurnEnums {
Q_NAMESPACE
enum TFurnTextureOrientation : int { ftoNone, ftoHorizontal, ftoVertical, ftoCustom };
Q_ENUM_NS(TFurnTextureOrientation)
} // namespace FurnEnums
using namespace FurnEnums;
// A face of a panel; fpfDefault leaves the choice to the context.
enum TFurnPanelFaceType : int { fpfFront, fpfBack, fpfDefault };
// Which contour a panel stands for: the finished part, the cutting drawing's
// workpiece with allowances, the sawn workpiece, the outline of the part with
// the depth of profiled bands, the contour as the editor shows it.
enum TFurnContourMode : int { fcmPart, fcmDrawing, fcmWorkpiece, fcmPartContour, fcmEditor };
// A cut's body is subtracted from the panel or added to it.
enum TFurnCutMode : int { fcmRemove, fcmAdd };
// A section swept along a free path, a section swept along one contour
// element of the panel, an outline extruded through part of the thickness.
enum TFurnCutType : int { fctFreeForm, fctPlankEnd, fctExtrusion };
// A tape band or a band cut from sheet.
enum TFurnButtType : int { fbtTape, fbtSheet };

// pi/2 as the single-precision constant the stored texture angles carry.
inline constexpr double FurnHalfPiSingle = 1.5707963705062866;

// ---------------------------------------------------------------------------
// A sheet of material laid on one face of a panel.
class TFurnPlastic : public TObject
{
public:
    explicit TFurnPlastic(TFurnPlasticList *AList);
    // Leaves its owning list.
    ~TFurnPlastic() override;
    TFurnPlastic(const TFurnPlastic &) = delete;
    TFurnPlastic &operator=(const TFurnPlastic &) = delete;

    // Through the document form (written and read back).
    void Assign(const TFurnPlastic &Src);

    // The panel of the owning list, or null.
    TObject3D *Panel() const noexcept;
    const QString &Material() const noexcept { return FMaterial; }
    void SetMaterial(const QString &AValue) { FMaterial = AValue; }
    double Thickness() const noexcept { return FThickness; }
    void SetThickness(double AValue) noexcept { FThickness = AValue; }
    // -1: not set.
    double MaterialWidth() const noexcept { return FMaterialWidth; }
    void SetMaterialWidth(double AValue) noexcept { FMaterialWidth = AValue; }
    TFurnPanelFaceType Side() const noexcept { return FSide; }
    void SetSide(TFurnPanelFaceType AValue) noexcept { FSide = AValue; }
    TFurnTextureOrientation TextureOrientation() const noexcept { return FTextureOrientation; }
    void SetTextureOrientation(TFurnTextureOrientation AValue) noexcept { FTextureOrientation = AValue; }
    // Radians: pi/2 (single precision) for ftoHorizontal, the stored angle
    // for ftoCustom, 0 otherwise.
    double TextureAngle() const noexcept;
    void SetTextureAngle(double AValue) noexcept { FTextureAngle = AValue; }

    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXml(TXmlNode Node);
    void SaveToXml(TXmlNode Node) const;

private:
    friend class TFurnPlasticList;
    TFurnPlasticList *FOwnerList = nullptr;
    QString FMaterial;
    double FThickness = 0;
    double FMaterialWidth = -1;
    TFurnPanelFaceType FSide = fpfFront;
    TFurnTextureOrientation FTextureOrientation = ftoNone;
    double FTextureAngle = 0;
};

// The coverings of a panel, in stacking order; owns them.
class TFurnPlasticList
{
public:
    explicit TFurnPlasticList(TObject3D *APanel);
    ~TFurnPlasticList();
    TFurnPlasticList(const TFurnPlasticList &) = delete;
    TFurnPlasticList &operator=(const TFurnPlasticList &) = delete;

    TObject3D *Panel() const noexcept { return FPanel; }
    int Count() const noexcept { return static_cast<int>(FList.size()); }
    // EListError outside 0..Count-1.
    TFurnPlastic *Plastics(int Index) const;
    TFurnPlastic *operator[](int Index) const { return Plastics(Index); }
    int IndexOf(const TFurnPlastic *Plastic) const noexcept;

    TFurnPlastic *Add();
    void Clear();
    // Take a covering out of the list without freeing it: the caller owns it then.
    [[nodiscard]] std::unique_ptr<TFurnPlastic> Delete(int Index);
    // Null when Plastic is not in the list.
    [[nodiscard]] std::unique_ptr<TFurnPlastic> Remove(TFurnPlastic *Plastic);
    // The last covering of that side: the outermost one.
    TFurnPlastic *FindLastPlastic(TFurnPanelFaceType Side) const;
    void ReverseList();
    // Through the document form (the model XML form would lose the texture
    // angle).
    void Assign(const TFurnPlasticList &Src);

    // Clear, then one covering per child node; a null node leaves the list empty.
    void LoadFromXBS(const TXBSNode *Node);
    void LoadFromXml(TXmlNode Node);
    // One "Plastic" child per covering.
    void SaveToXBS(TXBSNode *Node) const;
    void SaveToXml(TXmlNode Node) const;

private:
    friend class TFurnPlastic;
    TObject3D *FPanel;
    std::vector<std::unique_ptr<TFurnPlastic>> FList;
};

// ---------------------------------------------------------------------------
// A groove, rebate, profile or bead of a panel: a section swept along a path
// in the panel plane, or an outline extruded through part of the thickness.
// A registered cut belongs to its panel's cut list; a temporary one (a band's
// groove, a cut being edited) belongs to whoever made it.
class TFurnCut : public TObject
{
public:
    // Registers itself in APanel's cut list when APanel is given.
    explicit TFurnCut(TFurnPanel *APanel);
    // Neither registered nor bound to APanel.
    static std::unique_ptr<TFurnCut> CreateTemp(TFurnPanel *APanel);
    // A registered cut leaves its panel's list.
    ~TFurnCut() override;
    TFurnCut(const TFurnCut &) = delete;
    TFurnCut &operator=(const TFurnCut &) = delete;

    // Through the document form.
    void Assign(const TFurnCut &Src);

    TFurnPanel *Panel() const noexcept { return FPanel; }
    bool Temp() const noexcept { return FTemp; }
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    const QString &Sign() const noexcept { return FSign; }
    void SetSign(const QString &AValue) { FSign = AValue; }
    const QString &Material() const noexcept { return FMaterial; }
    void SetMaterial(const QString &AValue) { FMaterial = AValue; }
    TFurnCutMode CutMode() const noexcept { return FCutMode; }
    void SetCutMode(TFurnCutMode AValue) noexcept { FCutMode = AValue; }
    // The section: for sweeps x across the path and y along the panel's z;
    // for extrusions the outline in the panel plane.
    T2DElemList &Contour() const noexcept { return *FContour; }
    // The path in the panel plane.
    T2DElemList &Trajectory() const noexcept { return *FTrajectory; }
    TFurnCutType CutType() const noexcept { return FCutType; }
    void SetCutType(TFurnCutType AValue) noexcept { FCutType = AValue; }
    // For fctPlankEnd: the contour element the path is taken from; -1 none.
    int IndexOfPanelElem() const noexcept { return FIndexOfPanelElem; }
    void SetIndexOfPanelElem(int AValue) noexcept { FIndexOfPanelElem = AValue; }
    // For fctExtrusion: the depth, positive from the back face, negative from the front.
    double Thickness() const noexcept { return FThickness; }
    void SetThickness(double AValue) noexcept { FThickness = AValue; }
    const Variant &Data() const noexcept { return FData; }
    void SetData(const Variant &AValue) { FData = AValue; }

    // The cut's body in Panel's coordinates, owned by the caller; a body that
    // fails to build has no triangles. A plank-end cut takes its path from
    // the panel's contour here (TakePlankEndPath).
    T3DPtr<TSolidBody> CreateBody(TFurnPanel *APanel);
    // Whether the cut works from the front face. A cut without a panel has
    // no faces to compare with and answers by its section (ContourSide).
    bool FrontSide() const;
    // Whether less of the section lies in the lower half of its box.
    bool ContourSide() const;
    // A plank-end cut bound to an element of PanelContour takes a copy of it
    // as its path, run so that the material lies on its left, and stays
    // bound; one bound to an element the contour lacks is unbound and keeps
    // the path it has.
    void TakePlankEndPath(const T2DElemList &PanelContour);

    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXml(TXmlNode Node);
    void SaveToXml(TXmlNode Node) const;

private:
    TFurnCut(TFurnPanel *APanel, bool ATemp);
    friend class TFurnCutList;
    TFurnPanel *FPanel = nullptr;
    // The list that owns the cut, which it leaves when freed; null for a cut
    // owned by its maker.
    TFurnCutList *FOwnerList = nullptr;
    bool FTemp = false;
    QString FName;
    QString FSign;
    QString FMaterial;
    TFurnCutMode FCutMode = fcmRemove;
    std::unique_ptr<T2DElemList> FContour;
    std::unique_ptr<T2DElemList> FTrajectory;
    TFurnCutType FCutType = fctFreeForm;
    int FIndexOfPanelElem = -1;
    double FThickness = 0;
    Variant FData;
};

// The cuts of a panel. A list with a panel owns the cuts registered in it
// (they register themselves when made on the panel); references added with
// AddReference are never freed by it. A list without a panel owns the
// temporary cuts it makes (Add, loading) and only refers to the others.
class TFurnCutList
{
public:
    explicit TFurnCutList(TFurnPanel *APanel);
    ~TFurnCutList();
    TFurnCutList(const TFurnCutList &) = delete;
    TFurnCutList &operator=(const TFurnCutList &) = delete;

    TFurnPanel *Panel() const noexcept { return FPanel; }
    int Count() const noexcept { return static_cast<int>(FList.size()); }
    // EListError outside 0..Count-1.
    TFurnCut *Cuts(int Index) const;
    TFurnCut *operator[](int Index) const { return Cuts(Index); }
    int IndexOf(const TFurnCut *Cut) const noexcept;

    // With a panel: a cut registered on it; without: a temporary cut owned by the list.
    TFurnCut *Add();
    // Appends a cut without taking it over.
    void AddReference(TFurnCut *Cut);
    // Takes the first entry of Cut out without freeing it. When the list
    // owned the cut, the result owns it (null for a reference or an absent cut).
    std::unique_ptr<TFurnCut> RemoveReference(TFurnCut *Cut);
    // Takes the entry out without freeing the cut; the result as for RemoveReference.
    std::unique_ptr<TFurnCut> Delete(int Index);
    // Whether the list frees the cut at Index.
    bool Owns(int Index) const;
    // Frees the cuts the list owns, last first, and empties the list.
    void Clear();
    // Through the document form of the whole list.
    void Assign(const TFurnCutList &Src);

    void LoadFromXBS(const TXBSNode *Node);
    void LoadFromXml(TXmlNode Node);
    // One "Cut" child per cut.
    void SaveToXBS(TXBSNode *Node) const;
    void SaveToXml(TXmlNode Node) const;

private:
    friend class TFurnCut;
    struct TEntry
    {
        TFurnCut *Cut;
        bool Owned;
    };
    // Appends Cut as owned (the cut leaves the list when freed).
    void Adopt(TFurnCut *Cut);
    std::unique_ptr<TFurnCut> Release(size_t Index);
    TFurnPanel *FPanel;
    std::vector<TEntry> FList;
};

// ---------------------------------------------------------------------------
// An edge band on one element of a panel contour, with an optional profile
// (a shaped band swept along its edge) and an optional groove of its own.
class TFurnButt : public TObject
{
public:
    // AList is only remembered; TFurnButtList::Add appends.
    explicit TFurnButt(TFurnButtList *AList = nullptr);
    // Leaves its owning list; frees the groove and the profile.
    ~TFurnButt() override;
    TFurnButt(const TFurnButt &) = delete;
    TFurnButt &operator=(const TFurnButt &) = delete;

    // Through the document form, then Tag and Checked, which it lacks.
    virtual void Assign(const TFurnButt &Src);

    double Thickness() const noexcept { return FThickness; }
    void SetThickness(double AValue) noexcept { FThickness = AValue; }
    // -1: not set.
    double Width() const noexcept { return FWidth; }
    void SetWidth(double AValue) noexcept { FWidth = AValue; }
    // The banded contour element; -1 none.
    int ElemIndex() const noexcept { return FElemIndex; }
    void SetElemIndex(int AValue) noexcept { FElemIndex = AValue; }
    const QString &Material() const noexcept { return FMaterial; }
    void SetMaterial(const QString &AValue) { FMaterial = AValue; }
    const QString &Sign() const noexcept { return FSign; }
    void SetSign(const QString &AValue) { FSign = AValue; }
    TFurnButtType ButtType() const noexcept { return FButtType; }
    void SetButtType(TFurnButtType AValue) noexcept { FButtType = AValue; }
    double Overhung() const noexcept { return FOverhung; }
    void SetOverhung(double AValue) noexcept { FOverhung = AValue; }
    double Allowance() const noexcept { return FAllowance; }
    void SetAllowance(double AValue) noexcept { FAllowance = AValue; }
    // Bands processed as one run share it; -1 none.
    int CutIndex() const noexcept { return FCutIndex; }
    void SetCutIndex(int AValue) noexcept { FCutIndex = AValue; }
    // The band lies inside the contour (the contour is the finished edge).
    bool ClipPanel() const noexcept { return FClipPanel; }
    void SetClipPanel(bool AValue) noexcept { FClipPanel = AValue; }
    // The section of a shaped band (x out of the panel edge), or null.
    T2DElemList *Profile() const noexcept { return FProfile.get(); }
    // Frees the profile held before.
    void SetProfile(std::unique_ptr<T2DElemList> AValue);
    bool FrontFace() const noexcept { return FFrontFace; }
    void SetFrontFace(bool AValue) noexcept { FFrontFace = AValue; }
    // The groove along the band; made empty and temporary on first access.
    TFurnCut *Cut();
    // Frees the groove held before.
    void SetCut(std::unique_ptr<TFurnCut> AValue);
    // A groove exists and its section has an element.
    bool CutAssigned() const noexcept;
    int Tag() const noexcept { return FTag; }
    void SetTag(int AValue) noexcept { FTag = AValue; }
    bool Checked() const noexcept { return FChecked; }
    void SetChecked(bool AValue) noexcept { FChecked = AValue; }
    TFurnButtList *ButtList() const noexcept { return FButtList; }

    // Same material (exact text), cut index and clipping, thicknesses within 0.001.
    bool CompareButt(const TFurnButt &Butt) const;
    // The profile's depth into the panel: -(minimum x), not below 0.
    double CalcProfileThickness() const;
    // The offset the band gives its element in a contour mode (positive:
    // the panel grows).
    double ContourOffset(TFurnContourMode Mode) const;
    // Appends a copy of the band's prepared element (the edge after all
    // offsets) to Traj; false when the element is outside the contour or
    // was not prepared.
    bool MakeTrajectory(const TFurnPanel *APanel, T2DElemList &Traj) const;

    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXml(TXmlNode Node);
    void SaveToXml(TXmlNode Node) const;

private:
    friend class TFurnButtList;
    double FThickness = 0;
    double FWidth = -1;
    int FElemIndex = -1;
    QString FMaterial;
    QString FSign;
    TFurnButtType FButtType = fbtTape;
    double FOverhung = 0;
    double FAllowance = 0;
    int FCutIndex = -1;
    bool FClipPanel = false;
    std::unique_ptr<T2DElemList> FProfile;
    bool FFrontFace = false;
    std::unique_ptr<TFurnCut> FCut;
    int FTag = -1;
    bool FChecked = true;
    TFurnButtList *FButtList = nullptr;
};

// A plain list of bands that frees nothing by itself; band sets outside a
// panel (editors, drawings) are kept in one, with the grouping by cut index.
class TFurnButts
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TFurnButt *Items(int Index) const;
    TFurnButt *operator[](int Index) const { return Items(Index); }
    int IndexOf(const TFurnButt *Butt) const noexcept;
    void Append(TFurnButt *Butt) { FItems.push_back(Butt); }
    // Takes the entry out (frees nothing).
    void Delete(int Index);
    bool Remove(const TFurnButt *Butt);
    void Clear() noexcept { FItems.clear(); }

    // A new band without owning list, appended; the caller frees it
    // (ClearAndFreeButts does).
    TFurnButt *Add();
    // Frees and removes every band (Material empty) or those of that material.
    void ClearAndFreeButts(const QString &Material = QString());
    // Lines or arcs meeting end to end with nearly parallel normals there.
    static bool IsSmoothConnected(const T2DElement &Elem1, const T2DElement &Elem2);
    // Bands on smoothly connected elements share a cut index; new groups get
    // StartIndex, StartIndex + 1, ...
    void AdjustCutIndexes(const T2DElemList &Contour, int StartIndex);
    void SetTags();
    // By ascending tag (not stable).
    void SortByTag();
    template <class Less>
    void Sort(Less L);

private:
    std::vector<TFurnButt *> FItems;
};

// The bands of a panel; owns them.
class TFurnButtList
{
public:
    TFurnButtList();
    ~TFurnButtList();
    TFurnButtList(const TFurnButtList &) = delete;
    TFurnButtList &operator=(const TFurnButtList &) = delete;

    int Count() const noexcept { return FList.Count(); }
    // EListError outside 0..Count-1.
    TFurnButt *Butts(int Index) const { return FList.Items(Index); }
    TFurnButt *operator[](int Index) const { return Butts(Index); }
    int IndexOf(const TFurnButt *Butt) const noexcept { return FList.IndexOf(Butt); }
    const TFurnButts &List() const noexcept { return FList; }

    TFurnButt *Add();
    void Clear();
    // Frees the band at Index.
    void Delete(int Index);
    // Takes the band out without freeing it: the caller owns it then (null
    // when Butt is not in the list).
    [[nodiscard]] std::unique_ptr<TFurnButt> Remove(TFurnButt *Butt);
    // Through the document form of the whole list.
    void Assign(const TFurnButtList &Src);
    // The last band on that element, or null.
    TFurnButt *FindButt(int ElemIndex) const;
    // The index of the first band equal to Butt (CompareButt), -1 when none.
    int FindButt(const TFurnButt &Butt) const;
    // Appends the band materials List lacks, in band order.
    void FindUniqueMaterials(QStringList &List) const;
    // Frees the bands on the deleted element; later ones move down by one.
    void FixAfterElemDelete(int DeletedElemIndex);
    // One more than the highest cut index, 0 when none is set.
    int NewCutIndex() const;

    void LoadFromXBS(const TXBSNode *Node);
    void LoadFromXml(TXmlNode Node);
    // One "Butt" child per band.
    void SaveToXBS(TXBSNode *Node) const;
    void SaveToXml(TXmlNode Node) const;

    void SetTags() { FList.SetTags(); }
    void SortByTag() { FList.SortByTag(); }
    template <class Less>
    void Sort(Less L) { FList.Sort(L); }

private:
    friend class TFurnButt;
    TFurnButts FList;
};

template <class Less>
void TFurnButts::Sort(Less L)
{
    std::sort(FItems.begin(), FItems.end(), L);
}
