// The rectangles of a projected view: one node per drawn 3D object, in a
// tree that mirrors the object tree, holding the object's projected line
// pieces, the long lines, arcs and circles fused from them, its 3D
// dimensions, its 2D extent and what the position leaders need. The fusing
// runs per object colour so that lines of differently coloured objects never
// join, and drops hidden pieces that lie under visible ones.
#pragma once

#include "drawings/DrawingsObjects3DHLOptimizer.h"
#include "drawings/DrawingsParams.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ObjectList3D.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TObject3D;
class TOblBufer;
class TVtModelViewParams;

namespace drawings {

class TObjectViewRect;
class TRectList;

// What a rectangle asks of the view drawer that owns its tree: the view's
// type and the drawer's flat list of rectangles. A lone rectangle (the
// groove and hole views' line container) has no drawer.
class IObjectViewDrawer
{
public:
    virtual ~IObjectViewDrawer() = default;
    virtual TAssemblyViewType ViewType() const = 0;
    virtual TRectList &FlatRectList() = 0;
    // The view's parameters; none for a drawer that has no record.
    virtual const TVtModelViewParams *ModelViewParams() const { return nullptr; }
};

// A list of rectangles, owning them or not as made.
class TObjectViewRectList
{
public:
    explicit TObjectViewRectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    virtual ~TObjectViewRectList();
    TObjectViewRectList(const TObjectViewRectList &) = delete;
    TObjectViewRectList &operator=(const TObjectViewRectList &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    TObjectViewRect *Items(int Index) const;
    TObjectViewRect *operator[](int Index) const { return Items(Index); }
    // An owning list takes the rectangle over.
    TObjectViewRect *Add(TObjectViewRect *Rect);
    void Clear() noexcept;
    // Takes item Index out (freed when owned); EListError outside the list.
    void Delete(int Index);
    void SetCapacity(int Value) { FItems.reserve(size_t(std::max(Value, 0))); }
    void TrimCapacity() { FItems.shrink_to_fit(); }
    int Capacity() const noexcept { return int(FItems.capacity()); }
    bool OwnsObjects() const noexcept { return FOwnsObjects; }
    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }

private:
    std::vector<TObjectViewRect *> FItems;
    bool FOwnsObjects;
};

// The flat list of a view's rectangles (owned by their parents) and the
// view's root rectangle (owned here).
class TRectList : public TObjectViewRectList
{
public:
    TRectList();
    ~TRectList() override;

    std::unique_ptr<TObjectViewRect> ModelRect;

    // The first rectangle of Obj, else -1.
    int RectIndexByObj(const TObject3D *Obj) const noexcept;
    // The rectangle of Obj; EListError (index -1) when there is none.
    TObjectViewRect *RectByObj(const TObject3D *Obj) const;
    // CalcRectKoef of every rectangle.
    void CalcRectsKoefs();
    // From the last rectangle down, drops a rectangle when an earlier one has
    // the same position text and the same centre (0.001).
    void UnCheckDuplicates();
    // Takes the rectangle out of the list (not freed); false when absent.
    bool Remove(const TObjectViewRect *Rect);
};

// One drawn object of a view.
class TObjectViewRect
{
public:
    // The drawer is taken from AOwner when given.
    TObjectViewRect(TObjectViewRect *AOwner, TObject3D *AObj);
    ~TObjectViewRect();
    TObjectViewRect(const TObjectViewRect &) = delete;
    TObjectViewRect &operator=(const TObjectViewRect &) = delete;

    IObjectViewDrawer *FViewDrawer = nullptr;
    TObjectViewRect *FOwner = nullptr;
    // No position leader starts here (set by CalcRect).
    bool FNotDrawSPC = false;
    TObject3D *Obj = nullptr;
    TObjectViewRectList RectList{true};
    T2DPoint Min{0, 0}, Max{0, 0}, Center{0, 0};
    T2DPoint SPCPos{0, 0};
    // Where the leader to SPCPos starts: on the object, under its number
    // as far as the object reaches (set with SPCPos).
    T2DPoint SPCStart{0, 0};
    TOblBufer *BlockBufer = nullptr;   // not owned
    // The pieces of the object; the lines belong to the hidden-line model.
    THLLines VisibleLines, HiddenLines;
    // Lines, arcs and circles fused from the pieces (owned); each element's
    // Data is the object it was made from.
    T2DElemList VisibleArcs, HiddenArcs;
    // 3D dimensions to draw (not owned).
    TList3D Sizes;
    bool DrawSPC = false;
    double KoefRect = 0;
    TObjectViewRectList ViewBrothers{false};
    bool Calculated = false;

    // A child rectangle for every drawn object of List (lists walked into);
    // 3D dimensions go to the root's Sizes instead. Invisible objects only
    // with the active set's AddHiddenObjects.
    void AddObjects(const TList3D &List);
    // Appends the line unless its ends agree within 0.001 in x and y.
    void AddHLLine(THLLine *HLLine, bool Visible);
    // The subtree's lines, elements and dimensions gathered into this
    // rectangle's owner (the root keeps its own).
    void MoveLinesToOwner();
    // Fuses the pieces per colour into long lines, arcs and circles and
    // drops hidden pieces under visible ones; the children first when
    // OptimizeInBlocks. Stops when the progress handler sets its flag.
    void OptimizeLines(const THLProgressEvent &OnProgress, bool OptimizeInBlocks);
    // The extent of the lines, elements and children; false when nothing
    // contributed.
    bool CalcRect();
    double AreaRect() const noexcept;
    // min(w, h) / max(w, h) of the extent; 999999 when no leader starts here.
    void CalcRectKoef() noexcept;

    // Feeds the hidden-line model: the children first, then the own object
    // unless it is a list other than a CSG operation. OnlyEdges: the edge
    // lines; else the bodies and, for swept, extruded and CSG bodies, their
    // silhouettes.
    void AddObjectsToHL(THLModel &HL, const THLProgressEvent &AOnProgress, bool OnlyEdges);
    // Writes the rectangle and its children into BlockBufer, one block per
    // child object (as the drawer's parameters say); TransformationMatrix
    // maps world points to the view.
    void DrawLines(const THLProgressEvent &OnProgress, const TMatrix4 &TransformationMatrix);
    // The visible lines and arcs in the colours of their objects.
    void DrawVisibleLines();

    // The rectangle holding the view's 3D dimensions: the drawer's model
    // rectangle, else the root of this tree.
    TObjectViewRect &SizesRoot() noexcept;
};

// A group of lines of one colour, changed in place by the callback.
using TLinesByColorAction = std::function<void(THLLines &Group, uint32_t Color)>;
using TArcsByColorAction = std::function<void(T2DElemList &Group, uint32_t Color)>;

// The drawing colour of an object's lines: its own unless none, else the
// nearest owner's, else its designer's line colour. Computed once per
// object.
class TObjectColorCache
{
public:
    uint32_t Color(const TObject3D *Obj);

private:
    std::unordered_map<const TObject3D *, uint32_t> FMap;
};

// Splits Lines into groups by the colour of their owners; Action runs on
// each group, and the groups' lines come back into Lines.
void ProcessLinesByColor(THLLines &Lines, const TLinesByColorAction &Action);
// The same for elements by the object in their Data; Elems owns its
// elements again afterwards, also after an exception.
void ProcessArcsByColor(T2DElemList &Elems, const TArcsByColorAction &Action);
// Deletes every hidden element that a visible element covers whole.
void RemoveInvisibleArcsUnderVisible(const T2DElemList &Visible, T2DElemList &Hidden);

} // namespace drawings
