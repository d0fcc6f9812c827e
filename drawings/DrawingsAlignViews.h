// The layout of a sheet page: the live tree of groups and leaves built from a
// stored page layout, each leaf holding the drawer of one sheet element. The
// model measures the elements, gives every group its frame, stacks the
// elements against the sides of their groups with the page's gap and aligns
// them across, and finally copies their drawings onto the sheet. The drawer
// aligner computes the shifts that put one element beside another or inside
// a frame; it never moves anything itself.
#pragma once

#include "drawings/DrawingsAlignViewsParams.h"
#include "drawings/DrawingsDrawers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TOblBufer;
class TOblOkn;

namespace drawings {

class TAlignObject;
class TAlignObjectList;
class TAlignViewsModel;
class TCreateDrawingsParamsDrawingElemsPage;
class TCustomAlignObject;

// The shifts that align and stack sheet elements (drawing units).
class TDrawersAligner
{
public:
    // Aligns MoveGabs inside AGabs across the stacking direction of Align.
    static Pnt MoveItemAlignment(const TBoundRect2P &AGabs, const TBoundRect2P &MoveGabs, TAlign Align,
                                 TAlignment HorizAlign, TVerticalAlignment VertAlign) noexcept;
    // The same with the layout node's Align and alignments.
    static Pnt MoveItemAlignment(const TBoundRect2P &AGabs, const TBoundRect2P &MoveGabs,
                                 const TCustomAlignObject &AlignObj) noexcept;
    // Places MoveItem beside SrcItem on the side of Align with the gap
    // AOffset; MoveMstb (when not 0) is the scale MoveItem is measured at.
    // With MaxApproximate the gap is kept between the nearest drawn objects
    // rather than between the two boxes.
    static Pnt MoveItemOffset(TCustomItemDrawer &SrcItem, TCustomItemDrawer &MoveItem, TAlign Align, double AOffset,
                              double MoveMstb, bool MaxApproximate);
    // The drawer's box measured at the sheet scale AMstb, in drawing units of
    // the real sheet scale (the plain box when |AMstb| < 0.001).
    static TBoundRect2P GabaritsAt(const TCustomItemDrawer &Drawer, double AMstb);
    // Whether some rectangle of A meets some rectangle of B moved by Shift
    // (closed intervals: touching counts).
    static bool RectsCollide(const std::vector<TBoundRect2P> &A, const std::vector<TBoundRect2P> &B,
                             const Pnt &Shift) noexcept;
    // Close fitting: the shift t of 0..Far (Steps even trials, then halved
    // eleven times) just before Collides(t) first holds, Far when it never
    // does; the moved item's place from its plain place R, kept AOffset away.
    static Pnt CloseFitPlace(TAlign Align, const Pnt &R, double Far, int Steps, double AOffset,
                             const std::function<bool(double)> &Collides);
};

// Which nodes GetAllItems collects.
enum class TAlignNodeClass : uint8_t {
    ancLeaves,   // every leaf, depth first (no class given)
    ancObjects,  // the leaves, each group's before the group
    ancLists,    // the groups, nested ones before their parents
    ancAll,      // every node, descendants before their group
};

class TCustomAlignObject
{
public:
    explicit TCustomAlignObject(TCustomAlignObjectParams *AParams) noexcept : FParams(AParams) {}
    virtual ~TCustomAlignObject();
    TCustomAlignObject(const TCustomAlignObject &) = delete;
    TCustomAlignObject &operator=(const TCustomAlignObject &) = delete;

    // Copies the node's drawing into Layer.
    virtual void DrawTo(TOblBufer &Layer);
    // The rectangle the drawing occupies (recomputed and stored).
    virtual TBoundRect2P GabsReal();
    // The frame reserved for the node (recomputed and stored).
    virtual TBoundRect2P GabsMax();
    virtual void MoveElements(const Pnt &P);
    virtual void ResetTransform();
    virtual bool Show();

    TCustomAlignObjectParams *Params() const noexcept { return FParams; }
    virtual bool List() const noexcept { return false; }
    // EInvalidCast for the other kind.
    TAlignObjectList &AsList();
    TAlignObject &AsObject();
    TAlignViewsModel *Model() const noexcept { return FModel; }
    // The current real and maximal rectangles into AObl's current layer.
    void DrawRect(TOblOkn &AObl, uint32_t AColor);
    const TBoundRect2P &StoredGabsReal() const noexcept { return FGabsReal; }
    const TBoundRect2P &StoredGabsMax() const noexcept { return FGabsMax; }

protected:
    friend class TAlignViewsModel;
    friend class TAlignObjectList;
    TCustomAlignObjectParams *FParams;   // not owned
    TBoundRect2P FGabsReal, FGabsMax;
    TAlignViewsModel *FModel = nullptr;
};

// A sheet element.
class TAlignObject : public TCustomAlignObject
{
public:
    explicit TAlignObject(TAlignObjectParams *AParams) noexcept : TCustomAlignObject(AParams) {}

    TCustomItemDrawer *Drawer = nullptr;   // attached by the sheet, not owned
    Pnt Transform;                         // the total shift so far
    TOblBufer *DrawObl = nullptr;          // null: the sheet's current layer
    bool Visible = true;

    bool NeedDraw() const noexcept { return Visible; }
    TAlignObjectType ObjectType() const noexcept { return Params().ObjectType; }
    TAlignObjectParams &Params() const noexcept { return *static_cast<TAlignObjectParams *>(FParams); }
    double MstbItem() const noexcept { return Params().MstbItem; }

    void DrawTo(TOblBufer &Layer) override;
    TBoundRect2P GabsReal() override;
    TBoundRect2P GabsMax() override;
    void MoveElements(const Pnt &P) override;
    void ResetTransform() override;
    bool Show() override;

private:
    TBoundRect2P Measure() const;
};

// A group.
class TAlignObjectList : public TCustomAlignObject
{
public:
    // A node per parameter item, recursively.
    explicit TAlignObjectList(TAlignObjectListParams *AParams);
    ~TAlignObjectList() override;

    double MaxWidth = 0, MaxHeight = 0;
    double FCenterMaxHeight = 0;   // the height of the side band

    bool List() const noexcept override { return true; }
    TAlignObjectListParams &Params() const noexcept { return *static_cast<TAlignObjectListParams *>(FParams); }
    int Count() const noexcept { return int(FItems.size()); }
    TCustomAlignObject *GetItem(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    // Replaces item Index (the old one is freed).
    void SetItem(int Index, std::unique_ptr<TCustomAlignObject> Value);
    TAlignObjectList *AddGroup(TAlignObjectListParams *AParams);
    TAlignObject *AddObject(TAlignObjectParams *AParams);
    // The group holding AObj among its own items, searched depth first.
    TAlignObjectList *FindItemOwner(const TCustomAlignObject *AObj) noexcept;
    void GetAllItems(std::vector<TCustomAlignObject *> &OutItems,
                     TAlignNodeClass ObjClass = TAlignNodeClass::ancLeaves) const;
    // Moves AItem from the group that holds it (searched from the model's
    // root) to the end of this group; nothing when no group holds it.
    void MoveItem(TCustomAlignObject *AItem);

    void DrawTo(TOblBufer &Layer) override;
    TBoundRect2P GabsReal() override;
    TBoundRect2P GabsMax() override;
    void MoveElements(const Pnt &P) override;
    void ResetTransform() override;
    bool Show() override;

    void CalcSizes();
    void SpreadSizes();
    void AlignItems();

protected:
    void SetModel(TAlignViewsModel *AModel) noexcept;
    // Child's drawing into Layer as the group draws it (an element of its own
    // scale placed scaled to the sheet).
    static void DrawChild(TCustomAlignObject &Child, TOblBufer &Layer);
    // The gap between elements in drawing units.
    double Gap() const noexcept;
    // Shown, of one of the kinds, at least 0.001 wide and high.
    static bool Placed(TCustomAlignObject &Child, std::initializer_list<TAlign> Kinds);
    // The width and height a placed child takes.
    static void PlacedSize(TCustomAlignObject &Child, double &W, double &H);

    std::vector<std::unique_ptr<TCustomAlignObject>> FItems;
};

// The root of one page.
class TAlignViewsModel : public TAlignObjectList
{
public:
    explicit TAlignViewsModel(TAlignViewsModelParams *AParams);
    ~TAlignViewsModel() override;

    bool DrawGabarits = false;   // also draw the frames

    TAlignViewsModelParams &Params() const noexcept { return *static_cast<TAlignViewsModelParams *>(FParams); }
    void AlignDrawers();
    // The first leaf of that type (GetAllItems order), or null.
    TAlignObject *FindItem(TAlignObjectType AObjType) const;
    // Leaves of the element-page flags hidden on the first page (AInvert
    // false) and shown only on the second (AInvert true). Types the page
    // lacks are passed over.
    void SetVisible(const TCreateDrawingsParamsDrawingElemsPage &AElemsPage, bool AInvert);
    // Every shown leaf copied into its layer (or AObl's current one); with
    // DrawGabarits the frames too.
    void DrawToObl(TOblOkn &AObl);
};

} // namespace drawings
