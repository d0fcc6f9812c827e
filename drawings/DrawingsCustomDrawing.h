// The base of every generated drawing sheet: the build sequence (area, scale,
// views, fitting or moving to the origin, title block), the title-block
// drawer and the operations table.
#pragma once

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsShtamp.h"

#include <functional>
#include <memory>
#include <vector>

class TElement;

namespace drawings {
class TObjViewDrawer;
}

namespace drawings {

// The columns of the table of labour operations.
class TOutInfoFormatTablesOper : public TOutInfoFormat
{
public:
    void Init() override;
};

class TCustomDrawing : public TCustomDrawing2DForm
{
public:
    explicit TCustomDrawing(TDrawingObj *ADrawingObj);
    ~TCustomDrawing() override;

    // area, scale, DrawViews, fitting or origin, AfterPlace, title block
    void BuildSheet() override;

    virtual void DrawShtamp(int ListIndex, int ListCount);
    // Four sizes of the drawn object for the title block; zeros here.
    virtual TBoundRect2P GetObjGabarits();
    virtual void DrawViews() {}
    virtual void AfterPlace() {}
    // The sheet's scale; 0 here.
    virtual double CalcMstb() { return 0; }
    // 1 with automatic scale, else the settings' scale.
    virtual double GetParamsMstb();
    virtual TBoundRect2P GetDrawingArea();
    virtual bool HasShtamp() { return true; }
    // The assembly sheets take the assembly title block.
    virtual bool IsAssemblySheet() const { return false; }
    // A sheet of the whole product other than the assembly gives its
    // designation and kind for that title block (empty: the assembly's).
    virtual QString ShtampDesignation() const { return {}; }
    virtual QString ShtampKindText() const { return {}; }

    // The scale a sheet is built at for the scale its CalcMstb gives: the
    // largest of the standard series (enlargements from 2:1 to 100:1 too)
    // not above it; one not above 0 (or no number) gives 1.
    static double SheetScale(double AMstb);

    // The scales a sheet fitted into its format is drawn at, largest first:
    // the standard series from 1:1 to 1:1000.
    static const std::vector<double> &StandardScales();
    // The largest standard scale not above AMstb; the smallest when none is.
    static double StandardScaleAtMost(double AMstb);
    // The formats a sheet that Chosen can not hold may go onto, smallest
    // first: Chosen in the other orientation, then the larger formats up to
    // A0 and A0 of growing multiplicity (up to ×9), each in Chosen's
    // orientation first.
    static std::vector<TShtampDrawer::TSheetFormat> LargerFormats(const TShtampDrawer::TSheetFormat &Chosen);
    // The smallest scale a workshop still reads a sheet at.
    static constexpr double ReadableScale = 1.0 / 50;

    // What a sheet fitted into a format too small for it reports: the scale
    // it had to take, what had to be made smaller and a format that holds it
    // readably.
    struct TFormatShortage
    {
        bool Short = false;
        // The scale the sheet was made at.
        double Scale = 0;
        // No scale of the series let the views fit: they were shrunk into
        // the area with their texts.
        bool ViewsShrunk = false;
        // The factor the sheet's tables were reduced by to go into the area
        // (1: drawn at their paper size).
        double TablesReduced = 1;
        // A format that holds the views at FormatScale beside the tables at
        // their paper size: "А1", "А0×2 альбомный"; empty when none does.
        QString Format;
        double FormatScale = 0;
        // A sheet of tables only (a specification sheet): no views to tell.
        bool NoViews = false;
        // The chosen format does not hold the sheet readably: it was made on
        // Format (a larger one), at Scale.
        bool Moved = false;
        // Why the chosen format did not hold it, and that format's name.
        enum TReason { rsNone, rsTables, rsSize, rsCrowded } Reason = rsNone;
        QString Chosen;
        // No format held it: the largest format tried.
        QString Largest;
        // No format held it readably with its position numbers apart: it was
        // made on the largest format (Format; Moved when that is not the
        // chosen one) at the largest standard scale that holds its views
        // (Scale); Crowded: its numbers do not stand apart there.
        bool OnLargest = false;
        bool Crowded = false;
    };
    const TFormatShortage &FormatShortage() const noexcept { return FFormatShortage; }

    ISpecificSheetPtr TableOperSheetInterface() const { return FTableOperSheetInterface; }
    void SetTableOperSheetInterface(ISpecificSheetPtr Value);

    TShtampDrawer &ShtampDrawer() const noexcept { return *FShtampDrawer; }
    TSpecificSheetDrawer &TableOperSheetDrawer() const noexcept { return *FTableOperSheetDrawer; }
    const TBoundRect2P &DrawingArea() const noexcept { return FDrawingArea; }

    void DrawFormatShtamp();
    void DrawSheetShtamp();
    bool IsShtampInFormat() const;
    bool IsShtampOnSheet() const;
    bool HasTableOper() const noexcept { return FTableOperSheetInterface != nullptr; }
    void DrawTableOper();
    TBoundRect2P GetContentGabarits();
    // The content shrunk (texts with it) into the drawing area, or into
    // Area (paper millimetres), when it is larger.
    void FitToArea();
    void FitToArea(const TBoundRect2P &Area);
    // The content centred in the drawing area, or in Area.
    void PlaceInArea();
    void PlaceInArea(const TBoundRect2P &Area);
    // Texts and dimension arrows of Element (and of what it holds) scaled by
    // K: they keep their paper size through a change of scale otherwise.
    static void ScaleElementTexts(TElement &Element, double K);

protected:
    // Tables and other content of paper size that a sheet puts beside its
    // views, each in its own layer. A sheet fitted into a format leaves them
    // out of its views (PaperItemsApart), and the fitting places them into
    // the area at their paper size with the views beside or above them.
    struct TPaperItem
    {
        TCustomItemDrawer *Drawer;
        // Draws the item again into its own layer at the current scale.
        std::function<void()> Redraw;
    };
    // Fills the sheet's paper items and draws them at the current scale;
    // none here.
    virtual std::vector<TPaperItem> DrawPaperItems() { return {}; }
    // The gap between the paper items and between them and the views, paper
    // millimetres.
    virtual double PaperItemsGap() const;
    // The number of ways the sheet may arrange its views; the fitting into a
    // format takes the one giving the largest scale.
    virtual int ViewArrangements() const { return 1; }
    // The arrangement DrawViews is to take (0: the usual one).
    int ViewArrangement() const noexcept { return FViewArrangement; }
    // The sheet is fitted into a format: its DrawViews draws the views only
    // and leaves its paper items to the fitting.
    bool PaperItemsApart() const { return IsShtampInFormat(); }

    // The user title block drawn into the format: a view "Штамп" of its own.
    void PutShtampIntoView();
    // Empties the sheet and draws its views at AMstb.
    void DrawViewsAt(double AMstb);
    // Fits the sheet into its format: the paper items placed at their paper
    // size, the views at the largest standard scale at which they fit the
    // room the items leave; notes a shortage of the format.
    void FitIntoFormat(double AMstb);
    bool BuildCancelled();

    std::unique_ptr<TShtampDrawer> FShtampDrawer;
    std::unique_ptr<TSpecificSheetDrawer> FTableOperSheetDrawer;
    ISpecificSheetPtr FTableOperSheetInterface;
    TBoundRect2P FDrawingArea;
    TFormatShortage FFormatShortage;
    int FViewArrangement = 0;
    // The position numbers the last DrawViews left crowded (see
    // TObjViewDrawer::CrowdedPositions): the fitting takes no scale with any.
    int FCrowdedPositions = 0;
    // The model size of the largest view the last DrawViews drew (0: not
    // told): at scale s the drawing is at least s times as wide and as
    // high, so the fitting passes over the scales at which it can not fit
    // without drawing them.
    double FViewsModelW = 0, FViewsModelH = 0;
    bool FFitting = false, FViewsKept = false;
    // Widens them to a view drawn at the current scale.
    void NoteViewModelSize(const TObjViewDrawer &View);
    // While the fitting tries scales, the views' drawers keep what they
    // projected: a DrawViews after the first of the fitting writes their
    // lines again (TObjViewDrawer::DrawAgain) instead of projecting the
    // model anew. A sheet that keeps its views sets ViewsKept once they are
    // drawn whole; a cancelled drawing leaves it unset.
    bool ViewsKept() const noexcept { return FFitting && FViewsKept; }
    void SetViewsKept() noexcept { FViewsKept = FFitting; }
};

} // namespace drawings
