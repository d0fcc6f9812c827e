// The flat view of 3D objects: the objects are projected through a camera
// (a fixed direction, or the user's own camera), their triangles and edges
// go through the hidden-line model, the visible and hidden pieces are sorted
// back to the objects, fused into long lines, arcs and circles, and written
// as drafting elements, one named block per object. The same drawer places
// the position leaders of one or several views of the same objects and the
// overall, carcass and door dimensions of a view.
#pragma once

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"
#include "drawings/DrawingsObjects3DDrawers.h"
#include "drawings/HiddenLineRemoval.h"

#include "core/VorParamsSections.h"

#include <functional>
#include <memory>
#include <vector>

class TDesigner3D;
class TObject3D;
class TSphere3D;

namespace drawings {

// Progress in percent; the handler may set Cancel; Info names the step (or
// is empty).
using TFormProgressEvent = std::function<void(double Progress, bool &Cancel, const QString &Info)>;

// The sides of a view that position leaders go to.
using TSPCSide = TSizedGroup;

class TObjViewDrawer : public TCustomItemDrawer, public IObjectViewDrawer
{
public:
    explicit TObjViewDrawer(TAssemblyViewType AViewType);
    ~TObjViewDrawer() override;

    TAssemblyViewType ViewType() const override { return FViewType; }
    TRectList &FlatRectList() override { return FRectList; }
    const TVtModelViewParams *ModelViewParams() const override { return FParams.get(); }

    const TVtModelViewParams &Params() const noexcept { return *FParams; }
    // A copy of Value is kept; the caller's record is never held.
    void SetParams(const TVtModelViewParams &Value);
    const TFormProgressEvent &OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TFormProgressEvent Value) { FOnProgress = std::move(Value); }
    bool DisableScaleFastInBlocks() const noexcept { return FDisableScaleFastInBlocks; }
    void SetDisableScaleFastInBlocks(bool Value) noexcept { FDisableScaleFastInBlocks = Value; }
    double AngleX() const noexcept { return FAngleX; }
    double AngleY() const noexcept { return FAngleY; }
    // The root rectangle of the last Draw divided by the sheet scale.
    const TBoundRect2P &ViewGabarits() const noexcept { return FViewGabarits; }
    const TBoundRect4P &ViewGabarits4P() const noexcept { return FViewGabarits4P; }
    TRectList &RectList() noexcept { return FRectList; }
    THLModel &HL() noexcept { return *FHL; }
    const TBoundRect2P &CustomGabarits() const noexcept { return FCustomGabarits; }
    T2DElemList &DoorProfileLines() noexcept { return *FDoorProfileLines; }

    // Draws the objects of List3D (of DS's model) into the layer and returns
    // the matrix from model points to view points; the model origin lands at
    // (0, 0). The user's camera and the renderer's update lock are as they
    // were afterwards, also when something raises.
    TMatrix4 Draw(TDesigner3D &DS, const TList3D &List3D, TObject3D *AParentObj = nullptr);
    // The same for one object, with its own designer.
    TMatrix4 Draw(TObject3D &AObj);
    // Writes the lines of the last Draw into the (cleared) layer again at
    // the current scale: the projection, the hidden lines and the joined
    // lines do not depend on the scale, so a sheet trying its views at
    // several scales projects them once. The rectangles keep what the last
    // Draw and the leaders' choice made of them.
    void DrawAgain();
    // The hidden-line model's pieces sorted to the rectangles, fused and
    // drawn.
    void AddHLLinesToRects(THLModel &HL);

    // Position leaders of the rectangles that have DrawSPC. BlockSheet (a
    // block's sheet, whose table beside the views gives each part's count):
    // a number equal parts share is drawn once in the view also where its
    // copies only take the numbers into more rows, and the leaders keep off
    // the dimensions' arrows and the extension lines beside the view.
    void AlignAndDrawSPC(bool BlockSheet = false);
    // How many numbers of the last AlignAndDrawSPC stand crowded: their
    // leaders cross another or strike a number (the scale leaves the parts
    // narrower than their numbers).
    int CrowdedPositions() const noexcept { return FCrowdedPositions; }

    // Overall dimensions of the view (ViewGabarits), or of AViewGabarits
    // (in the units of ViewGabarits), into AOblBufer.
    void DrawGabaritSizes(TOblBufer &AOblBufer);
    void DrawGabaritSizes(TOblBufer &AOblBufer, const TBoundRect2P &AViewGabarits);
    // Overall dimensions of the carcass or door box into the drawer's layer.
    void DrawCustomGabaritSizes();
    void CalcBoxesSizes();
    void CalcDoorsSizes();
    // Chains of door widths and gaps along the door box's sides.
    void DrawDoorsSizes();

    // The custom box's growing step: the first line sets it, later ones widen it.
    void AddCustomGabaritsLine(const TVector3d &P1, const TVector3d &P2);

private:
    void ResetCustomGabarits();
    void Report(double Progress, bool &Cancel, const QString &Info) const;

    TBoundRect4P FViewGabarits4P;
    TRectList FRectList;
    TAssemblyViewType FViewType;
    std::unique_ptr<TVtModelViewParams> FParams;
    TBoundRect2P FViewGabarits;
    bool FDisableScaleFastInBlocks = false;
    TFormProgressEvent FOnProgress;
    double FAngleX = 0, FAngleY = 0;
    bool FCustomGabsInit = false;
    TBoundRect2P FCustomGabarits;
    std::unique_ptr<T2DElemList> FDoorProfileLines;
    std::unique_ptr<THLModel> FHL;
    int FCrowdedPositions = 0;
};

// The drawers of several views of the same objects: which object gets a
// leader, and in which view. The list does not own its drawers.
class TDrawerListPositions : public TDrawerList
{
public:
    TDrawerListPositions();
    ~TDrawerListPositions() override;

    const TVtModelViewParams &Params() const noexcept { return *FParams; }
    // A copy; with PositionsEnabled off the kind switches and the duplicate
    // removal are cleared in it.
    void SetParams(const TVtModelViewParams &Value);
    bool DisablePositionsInBlocks() const noexcept { return FDisablePositionsInBlocks; }
    void SetDisablePositionsInBlocks(bool Value) noexcept { FDisablePositionsInBlocks = Value; }
    const TFormProgressEvent &OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TFormProgressEvent Value) { FOnProgress = std::move(Value); }

    // Item Index as a view drawer; EListError for another kind.
    TObjViewDrawer *Item(int Index) const;
    // Marks the rectangles that get a leader (DrawSPC). False when cancelled.
    bool CheckNeededPositions();
    // One leader for a group of rectangles of different objects, in the view
    // where they overlap least.
    void CalculateGroupPos(const std::vector<TObjectViewRect *> &Group, bool PositionGroup);

private:
    std::unique_ptr<TVtModelViewParams> FParams;
    bool FDisablePositionsInBlocks = false;
    TFormProgressEvent FOnProgress;
};

// How many leaders each side of a view takes and has.
class TSPCAlignerSidesCount
{
public:
    int CountH = 0, CountV = 0;
    int LeftCount = 0, RightCount = 0, TopCount = 0, BottomCount = 0;

    TSPCSide GetCurrentSide() const noexcept;
    bool NeedMove() const noexcept;
    TSPCSide GetSosedMinSide(TSPCSide Side, bool &ToRight) const noexcept;
};

// Places the leader ends round one view.
class TSPCAligner
{
public:
    explicit TSPCAligner(TObjViewDrawer &ViewDrawer) : FViewDrawer(ViewDrawer) {}

    // The widened frame's corners and the two apex points.
    struct TFrame
    {
        Pnt BL, BR, TR, TL, PA, PB;
        bool Wide = false;
    };
    TFrame Frame() const;
    TSPCSide SideOf(const TFrame &F, const Pnt &C) const;

    void AlignPositions();
    // Places the leader ends outside everything the view's layer holds so
    // far (the view and its dimensions): numbers in rows above the view (and
    // below it when one row above does not hold them), apart from one
    // another and from the leaders; each leader's start on its object
    // (SPCStart) as straight under its number as the object lets it, so
    // that leaders do not cross nor run close beside each other. Returns
    // how many numbers found no such place: their leaders cross another or
    // strike a number, or they stand past all the others. Rows, when
    // given, takes how many rows of numbers the view got (above and below
    // together). ClearOfArrows: the leaders keep off the dimensions' arrows
    // and off the extension lines beside the view too.
    int AlignOutside(int *Rows = nullptr, bool ClearOfArrows = false);
    // Places numbers in circles without leaders (SPCPos) on their parts:
    // wholly on a part where it is large enough, else across it or beside
    // it, never over another circle or a dimension. Returns how many found
    // no such place (they stand at their part's middle).
    int AlignOnParts();
    void FillItems(std::vector<TObjectViewRect *> &Left, std::vector<TObjectViewRect *> &Right,
                   std::vector<TObjectViewRect *> &Top, std::vector<TObjectViewRect *> &Bottom);
    void RecalcPosAutoArrange(TSPCSide Side, std::vector<TObjectViewRect *> &List);

private:
    TObjViewDrawer &FViewDrawer;
};

// The section contour of an extruded or swept body with its dimensions and
// a caption above it, in a block named after the caption.
class TContourViewDrawer : public TCustomItemDrawer
{
public:
    void Draw(const T2DElemList &Contour, const QString &Caption, uint32_t Color);
};

// A sphere as a circle at the origin with its diameter dimension.
class TCircleWithSizeDrawer : public TCustomItemDrawer
{
public:
    void Draw(const TSphere3D &Sphere);
};

} // namespace drawings
