// The sheet item drawers of the drawing generator: every part of a sheet
// (a contour, a view, a chain of sizes, a table, a title block, a legend) is
// drawn by a drawer into a layer of its own, measured, placed by the sheet
// layout and finally copied onto the sheet. Here: the two rectangle records
// the drawers report their extents in, the drawer base, the drawer list, the
// container drawer, the cache of fragment files of one drawing run and the
// filling of the hole-symbol legend of a panel drawing.
//
// Drafting layers hold drawing units; extents a layer reports in sheet units
// are divided back by the current sheet scale (DraftState().mstb).
#pragma once

#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TDrilledHole;
class TOblBufer;

namespace drawings {

class TVtFastSymbols;
class TVtHoleSymbol;

// ---------------------------------------------------------------------------
// Rectangles

// A rectangle by two corners, kept as given (no normalisation); all zeros
// when empty.
struct TBoundRect2P
{
    Pnt BottomLeft;
    Pnt TopRight;

    TBoundRect2P() = default;
    TBoundRect2P(const Pnt &ABottomLeft, const Pnt &ATopRight) : BottomLeft(ABottomLeft), TopRight(ATopRight) {}
    TBoundRect2P(double X1, double Y1, double X2, double Y2) : BottomLeft{X1, Y1}, TopRight{X2, Y2} {}

    Pnt BottomRight() const noexcept { return {TopRight.xp, BottomLeft.yp}; }
    Pnt TopLeft() const noexcept { return {BottomLeft.xp, TopRight.yp}; }
    Pnt Center() const noexcept;
    double Width() const noexcept;
    double Height() const noexcept;

    // All four coordinates exactly equal.
    bool Equals(const TBoundRect2P &Source) const noexcept;
    // P strictly inside (a point on an edge is not).
    bool IngoingPoint(const Pnt &P) const noexcept;
    // Both rectangles normalised, the closed intervals overlap in x and in
    // y: rectangles that only touch intersect.
    bool Intersect(const TBoundRect2P &Source) const noexcept;
    // A block "Rect" of the four sides in Color appended to AOblBufer; the
    // target of new elements is kept.
    void Draw(TOblBufer &AOblBufer, uint32_t Color) const;

    // The union: the lower left corners' minimum, the upper right corners'
    // maximum, component-wise (the empty rectangle takes part as the origin).
    friend TBoundRect2P operator+(const TBoundRect2P &A, const TBoundRect2P &B) noexcept;
    TBoundRect2P &operator+=(const TBoundRect2P &B) noexcept { return *this = *this + B; }
    friend TBoundRect2P operator*(const TBoundRect2P &A, double K) noexcept
    {
        return {A.BottomLeft * K, A.TopRight * K};
    }
    friend TBoundRect2P operator/(const TBoundRect2P &A, double K) noexcept
    {
        return {A.BottomLeft / K, A.TopRight / K};
    }
};

// The four extreme points of a drawing.
struct TBoundRect4P
{
    Pnt Left;
    Pnt Right;
    Pnt Top;
    Pnt Bottom;

    Pnt Center() const noexcept { return {(Left.xp + Right.xp) / 2, (Top.yp + Bottom.yp) / 2}; }
    double Width() const noexcept;
    double Height() const noexcept;
    // (Left.x, Bottom.y) to (Right.x, Top.y).
    TBoundRect2P Rect2P() const noexcept { return {Left.xp, Bottom.yp, Right.xp, Top.yp}; }
    friend TBoundRect4P operator/(const TBoundRect4P &A, double K) noexcept
    {
        return {A.Left / K, A.Right / K, A.Top / K, A.Bottom / K};
    }
};

// The alignment of one drawn contour: its turn, mirror axis, extents and the
// scale assigned to it (0: none).
struct TContoursAlingItem
{
    TContoursAlingItem() = default;
    TContoursAlingItem(double AAngle, TSortAxis AMirror, const TBoundRect2P &AGabarits, double ANewMstb)
        : Angle(AAngle), Mirror(AMirror), Gabarits(AGabarits), NewMstb(ANewMstb) {}
    double Angle = 0;
    TSortAxis Mirror = sNone;
    TBoundRect2P Gabarits;
    double NewMstb = 0;
};

// ---------------------------------------------------------------------------
// Drawers

// Layer number of a drawer's own layer (a temporary layer: its elements keep
// no back link).
inline constexpr uint16_t DrawerLayerNumber = 1000;

// The base of every drawer: an owned layer it draws into, or a layer lent to
// it (DrBufer) while its own waits in OldBufer.
class TCustomItemDrawer
{
public:
    TCustomItemDrawer();
    // Frees the own layer only; a borrowed layer is left to its owner.
    virtual ~TCustomItemDrawer();
    TCustomItemDrawer(const TCustomItemDrawer &) = delete;
    TCustomItemDrawer &operator=(const TCustomItemDrawer &) = delete;

    // Removes and frees every element of the current layer (the borrowed
    // one while a layer is lent).
    virtual void Clear();
    // Kinds copy their settings; the base copies nothing.
    virtual void Assign(const TCustomItemDrawer &Src);

    // The layer drawn into: the own one, or the borrowed one.
    TOblBufer &OblBufer() const noexcept { return *FOblBufer; }
    // The own layer while another is lent, else null.
    TOblBufer *OldBufer() const noexcept { return FOldBufer; }
    TOblBufer *DrBufer() const noexcept { return FOblBufer; }
    // Lends ABufer: it becomes the layer drawn into, the own layer waits.
    // Null or the own layer: RevertBufer.
    void SetDrBufer(TOblBufer *ABufer);
    // The own layer drawn into again.
    void RevertBufer() noexcept;

    // The current layer holds at least one element.
    bool Visible() const noexcept;
    // Filled by CalcObjectsRects.
    std::vector<TBoundRect2P> &ObjectsRects() noexcept { return FObjectsRects; }
    const std::vector<TBoundRect2P> &ObjectsRects() const noexcept { return FObjectsRects; }

    // Copies of every element of the current layer appended to AOblBufer.
    void DrawTo(TOblBufer &AOblBufer) const;
    // The current layer's box in drawing units; zeros for an empty layer.
    TBoundRect2P Gabarits() const;
    // The current layer's extreme outline points in drawing units; zeros
    // for a layer without outline points.
    TBoundRect4P Gabarits4P() const;
    // One rectangle per simple element (composites walked), drawing units.
    void CalcObjectsRects();

private:
    std::unique_ptr<TOblBufer> FOwnBufer;
    TOblBufer *FOblBufer;
    TOblBufer *FOldBufer = nullptr;
    std::vector<TBoundRect2P> FObjectsRects;
};

// A list of drawers; it frees them only when made owning.
class TDrawerList
{
public:
    explicit TDrawerList(bool AOwnsObjects = false) : FOwnsObjects(AOwnsObjects) {}
    virtual ~TDrawerList();
    TDrawerList(const TDrawerList &) = delete;
    TDrawerList &operator=(const TDrawerList &) = delete;

    bool OwnsObjects() const noexcept { return FOwnsObjects; }
    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    TCustomItemDrawer *Items(int Index) const;
    TCustomItemDrawer *operator[](int Index) const { return Items(Index); }
    int IndexOf(const TCustomItemDrawer *ADrawer) const noexcept;

    // An owning list takes the drawer; a list that does not own raises
    // EListError (nobody would free it).
    template <class T>
    T *Add(std::unique_ptr<T> ADrawer)
    {
        T *p = ADrawer.get();
        AddOwned(std::unique_ptr<TCustomItemDrawer>(std::move(ADrawer)));
        return p;
    }
    // A drawer owned elsewhere; an owning list raises EListError.
    void Add(TCustomItemDrawer *ADrawer);
    // Takes item Index out; freed when owned.
    void Delete(int Index);
    // Delete of the drawer's index; nothing when it is not listed.
    void Remove(const TCustomItemDrawer *ADrawer);
    void Clear() noexcept;

    // The union of the drawers' Gabarits, from the first drawer's rectangle
    // on; the empty rectangle for an empty list.
    TBoundRect2P Gabarits() const;

    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }

private:
    void AddOwned(std::unique_ptr<TCustomItemDrawer> ADrawer);
    std::vector<TCustomItemDrawer *> FItems;
    // The drawers of an owning list (in no particular order).
    std::vector<std::unique_ptr<TCustomItemDrawer>> FOwned;
    bool FOwnsObjects;
};

// A drawer made of drawers: Draw gathers their layers into its own.
class TCustomItemsDrawer : public TCustomItemDrawer
{
public:
    explicit TCustomItemsDrawer(bool AOwnsObjects);
    ~TCustomItemsDrawer() override;

    TDrawerList &List() noexcept { return FList; }
    const TDrawerList &List() const noexcept { return FList; }
    // Clears the layer, then copies each drawer's layer into it in order.
    virtual void Draw();

private:
    TDrawerList FList;
};

// ---------------------------------------------------------------------------
// Fragment files of a drawing run

// A fragment file read once: its elements, its scale and its base point.
class TCachedFragment
{
public:
    TCachedFragment();
    ~TCachedFragment();
    TCachedFragment(const TCachedFragment &) = delete;
    TCachedFragment &operator=(const TCachedFragment &) = delete;

    QString FileName;   // lower case
    std::unique_ptr<TOblBufer> OblBuf;
    double FrgMstb = 1;
    Pnt P;
};

// The fragments read during the drawing run, keyed by the lower-cased file
// name (two names differing only in case share an entry). Main thread only.
class TCachedFragments
{
public:
    // The cached entry, else the file read (under the name given) and
    // cached; null when it cannot be read, and nothing is cached then.
    static TCachedFragment *GetFragment(const QString &AFileName);
    // Frees every entry.
    static void Clear() noexcept;
    static int Count() noexcept;
};

// ---------------------------------------------------------------------------
// The hole-symbol legend of a panel drawing

// The kind of a legend item: which face's fragment shows the hole.
enum TTableFGRHoleType : uint8_t { tfhtFront, tfhtBack, tfhtSkvozn, tfhtTorec };

// What the legend filler needs of the hole-symbol table of a panel drawing.
class IHolesFRGLegend
{
public:
    virtual ~IHolesFRGLegend() = default;
    // A new item for the file, symbol and kind, whose layer receives the
    // fragment; null after the hole was counted on an existing item of the
    // same file, symbol and kind.
    virtual TCustomItemDrawer *Add(const QString &AFileName, TVtHoleSymbol *AHoleSymbol,
                                   TTableFGRHoleType AType) = 0;
};

// Fills the legend from the holes in list order, their symbols looked up in
// Symbols: each hole with a symbol and an existing fragment file of its kind
// is offered to the legend, and a new item receives the fragment as a block.
// Through and edge holes are skipped with AFacesOnly. Nothing unless the
// active set's HolesFRGDraw is on.
void FillHolesFRGLegend(IHolesFRGLegend &ALegend, const std::vector<TDrilledHole *> &AHoles,
                        const TVtFastSymbols &Symbols, bool AFacesOnly);

} // namespace drawings
