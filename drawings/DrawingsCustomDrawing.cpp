#include "drawings/DrawingsCustomDrawing.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificSheet.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace drawings {

void TOutInfoFormatTablesOper::Init()
{
    TOutInfoFormat::Init();
    Add(ctNumber, "№", true, cfInt);
    Add(ctDescription, "Наименование операции", true, cfString)->SetWidth(GetAutoWidth(77.5));
    Add(ctDescription, "Ед. изм.", true, cfString)->SetWidth(GetAutoWidth(13));
    Add(ctDescription, "Объем", true, cfString)->SetWidth(GetAutoWidth(17));
    Add(ctDescription, "Трудоемкость", true, cfString)->SetWidth(GetAutoWidth(24));
    Add(ctDescription, "Фамилия", true, cfString)->SetWidth(GetAutoWidth(21));
    Add(ctDescription, "Подпись", true, cfString)->SetWidth(GetAutoWidth(17));
}

TCustomDrawing::TCustomDrawing(TDrawingObj *ADrawingObj)
    : TCustomDrawing2DForm(ADrawingObj), FShtampDrawer(std::make_unique<TShtampDrawer>()),
      FTableOperSheetDrawer(std::make_unique<TSpecificSheetDrawer>())
{
}

TCustomDrawing::~TCustomDrawing() = default;

void TCustomDrawing::SetTableOperSheetInterface(ISpecificSheetPtr Value)
{
    FTableOperSheetInterface = std::move(Value);
    if (auto *sheet = dynamic_cast<TSpecificSheet *>(FTableOperSheetInterface.get()))
        sheet->DrawingObj = DrawingObj;
}

double TCustomDrawing::SheetScale(double AMstb)
{
    // Every paper size is divided by the scale: a scale of 0, a negative one
    // or no number at all would leave a sheet of no size or of inverted
    // sizes, so such a sheet is built at 1:1.
    if (!(AMstb > 0) || !std::isfinite(AMstb))
        return 1;
    // A workshop reads a sheet at a scale of the standard series: the one
    // not above the scale asked for (a scale table's 300 / 800 mm gives
    // 1:2.667, drawn at 1:4).
    const double tolerance = 1 + 1e-6;
    if (AMstb <= tolerance)
        return StandardScaleAtMost(AMstb * tolerance);
    for (double s : {100.0, 50.0, 40.0, 20.0, 10.0, 5.0, 4.0, 2.5, 2.0})
        if (s <= AMstb * tolerance)
            return s;
    return 1;
}

std::vector<TShtampDrawer::TSheetFormat> TCustomDrawing::LargerFormats(const TShtampDrawer::TSheetFormat &Chosen)
{
    using TSheetFormat = TShtampDrawer::TSheetFormat;
    const auto paperArea = [](const TSheetFormat &F) {
        const TBoundRect2P a = TShtampDrawer::FormatArea(F.Format, F.Kratn, false, 1);
        return (a.Width() + 35) * (a.Height() + 89);
    };
    std::vector<TSheetFormat> r;
    for (int step = 0; step <= 4 + 8; ++step) {
        const int f = step <= 4 ? 4 - step : 0, k = step <= 4 ? 1 : step - 3;
        if (paperArea({f, k, false}) < paperArea(Chosen) * (1 - 1e-9))
            continue;
        for (bool horiz : {Chosen.Horiz, !Chosen.Horiz})
            if (!(f == TShtampDrawer::SheetFormat(Chosen.Format) && k == TShtampDrawer::SheetMultiplicity(Chosen.Kratn) &&
                  horiz == Chosen.Horiz))
                r.push_back({f, k, horiz});
    }
    return r;
}

void TCustomDrawing::BuildSheet()
{
    // The area in paper millimetres, as a fresh document at scale 1 gives
    // it: the scale in force now may be a window's left by the host (a sheet
    // window activated after the previous sheet), and an area divided by it
    // would fit and centre the content somewhere off the frame.
    // A sheet built again starts from the settings' format and its usual
    // arrangement.
    FShtampDrawer->OwnFormat.reset();
    FViewArrangement = 0;
    {
        TDraftValueScope<double> paper(DraftState().mstb, 1.0);
        FDrawingArea = GetDrawingArea();
    }
    FFormatShortage = TFormatShortage();
    FViewsModelW = FViewsModelH = 0;
    FViewsKept = false;
    const double scale = SheetScale(CalcMstb());
    TOblOkn &okn = OblOkn();

    TCreateDrawingsParams &params = CreateDrawingsParams();
    if (params.ActiveSet()->Shtamp->NeedWriteToFormat()) {
        FitIntoFormat(scale);
    } else {
        DrawViewsAt(scale);
        if (params.Mode() == dmDefault)
            okn.MoveAllToNilPoint();
    }

    AfterPlace();

    if (okn.Count() > 1)
        DraftState().mstb = okn.Items(1)->MstbW;
    DrawFormatShtamp();
}

double TCustomDrawing::PaperItemsGap() const
{
    return 2 * DraftState().ParRazmer80.htxtrn;
}

void TCustomDrawing::DrawViewsAt(double AMstb)
{
    TOblOkn &okn = OblOkn();
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    okn.SetNewMstb(AMstb);
    // The title block of an earlier build is drawn again at the end; left
    // in place it would count as content while fitting.
    const int shtampView = okn.FindView(TranslateText("Штамп"));
    if (shtampView > 0)
        for (int l = 1; l < okn.Items(shtampView)->Count(); ++l)
            okn.Items(shtampView)->Items(l)->AllClear();
    FCrowdedPositions = 0;
    DrawViews();
}

void TCustomDrawing::NoteViewModelSize(const TObjViewDrawer &View)
{
    // The view's box is kept divided by the scale it was drawn at.
    const double s = DraftState().mstb;
    FViewsModelW = std::max(FViewsModelW, View.ViewGabarits().Width() * s);
    FViewsModelH = std::max(FViewsModelH, View.ViewGabarits().Height() * s);
}

bool TCustomDrawing::BuildCancelled()
{
    const auto *views = dynamic_cast<const TAssemblyViews *>(this);
    return views && views->Cancel();
}

const std::vector<double> &TCustomDrawing::StandardScales()
{
    static const std::vector<double> scales = [] {
        std::vector<double> r;
        for (double d : {1.0, 2.0, 2.5, 4.0, 5.0, 10.0, 15.0, 20.0, 25.0, 40.0, 50.0, 75.0, 100.0, 200.0, 400.0, 500.0,
                         800.0, 1000.0})
            r.push_back(1 / d);
        return r;
    }();
    return scales;
}

double TCustomDrawing::StandardScaleAtMost(double AMstb)
{
    for (double s : StandardScales())
        if (s <= AMstb * (1 + 1e-9))
            return s;
    return StandardScales().back();
}

// Texts and dimension arrows keep their paper size through a change of the
// view scale unless they are scaled with it.
void TCustomDrawing::ScaleElementTexts(TElement &Element, double K)
{
    if (auto *razmer = dynamic_cast<TRazmer *>(&Element))
        razmer->strmm *= K;
    if (auto *text = dynamic_cast<TText *>(&Element))
        text->Tte.hsim *= K;
    if (dynamic_cast<TStructurs *>(&Element))
        if (TOblBufer *nested = Element.NestedBufer())
            for (int i = 0; i < nested->Count(); ++i)
                ScaleElementTexts(*nested->Items(i), K);
}

namespace {

// The paper size of a sheet's views at one scale.
struct TFitTrial
{
    double Scale, W, H;
    // Position numbers that could not stand apart at this scale.
    bool Crowded = false;
};

// One way of sharing the drawing area between the views and the paper
// items, paper millimetres.
struct TPaperLayout
{
    TBoundRect2P Views;
    std::vector<Pnt> TopLeft;   // of each item
};

struct TPaperArrangement
{
    // In the order they are preferred; empty when the items do not go into
    // the area.
    std::vector<TPaperLayout> Layouts;
    // Each item's factor (1: its paper size).
    std::vector<double> K;
};

// The paper items (paper sizes W and H, in order) stacked in a column Gap
// apart, their left edges in line: at the area's bottom left under the
// views, or at its bottom right beside them. With Reduce an item wider or
// taller than the area is reduced to it, and a column taller than the area,
// or one that leaves the views less than a third of the area's height and
// width, is reduced as a whole; without it such items have no layout.
TPaperArrangement ArrangePaperItems(const TBoundRect2P &Area, const std::vector<TFitTrial> &Items, double Gap,
                                    bool Reduce)
{
    TPaperArrangement r;
    const double aw = Area.Width(), ah = Area.Height();
    const size_t n = Items.size();
    r.K.assign(n, 1);
    if (n == 0) {
        r.Layouts.push_back({Area, {}});
        return r;
    }
    for (size_t i = 0; i < n; ++i) {
        const TFitTrial &t = Items[i];
        r.K[i] = std::min({1.0, t.W > 0 ? aw / t.W : 1.0, t.H > 0 ? ah / t.H : 1.0});
    }
    const auto column = [&](double &W, double &H) {
        W = 0;
        H = Gap * double(n - 1);
        for (size_t i = 0; i < n; ++i) {
            W = std::max(W, Items[i].W * r.K[i]);
            H += Items[i].H * r.K[i];
        }
    };
    double w = 0, h = 0;
    column(w, h);
    const double eps = 1e-6;
    const auto reduceTo = [&](double MaxH) {
        const double items = h - Gap * double(n - 1);
        const double f = items > 0 ? std::max(0.0, MaxH - Gap * double(n - 1)) / items : 1;
        for (double &k : r.K)
            k *= std::min(1.0, f);
        column(w, h);
    };
    if (h > ah + eps)
        reduceTo(ah);
    if (Reduce && aw - w - Gap < aw / 3 && ah - h - Gap < ah / 3)
        reduceTo(ah * 2 / 3 - Gap);
    if (!Reduce && std::any_of(r.K.begin(), r.K.end(), [](double k) { return k < 1; }))
        return r;
    const auto stack = [&](double Left) {
        std::vector<Pnt> at;
        double top = Area.BottomLeft.yp + h;
        for (size_t i = 0; i < n; ++i) {
            at.push_back({Left, top});
            top -= Items[i].H * r.K[i] + Gap;
        }
        return at;
    };
    const TBoundRect2P under(Area.BottomLeft.xp, Area.BottomLeft.yp + h + Gap, Area.TopRight.xp, Area.TopRight.yp);
    if (under.Height() > 0)
        r.Layouts.push_back({under, stack(Area.BottomLeft.xp)});
    const TBoundRect2P beside(Area.BottomLeft.xp, Area.BottomLeft.yp, Area.TopRight.xp - w - Gap, Area.TopRight.yp);
    if (beside.Width() > 0)
        r.Layouts.push_back({beside, stack(Area.TopRight.xp - w)});
    return r;
}

bool Holds(const TBoundRect2P &Room, double W, double H)
{
    const double eps = 1e-6;
    return W <= Room.Width() + eps && H <= Room.Height() + eps;
}

// The first layout whose room holds content of W by H; -1: none.
int HoldingLayout(const std::vector<TPaperLayout> &Layouts, double W, double H)
{
    for (size_t i = 0; i < Layouts.size(); ++i)
        if (Holds(Layouts[i].Views, W, H))
            return int(i);
    return -1;
}

} // namespace

void TCustomDrawing::FitIntoFormat(double AMstb)
{
    TOblOkn &okn = OblOkn();
    // The views are projected once for every scale tried here.
    struct TFitting
    {
        TCustomDrawing &Sheet;
        explicit TFitting(TCustomDrawing &ASheet) : Sheet(ASheet) { Sheet.FFitting = true; }
        ~TFitting() { Sheet.FFitting = Sheet.FViewsKept = false; }
    } fitting(*this);
    // The paper items drawn at scale 1 give their paper sizes.
    std::vector<TPaperItem> items;
    std::vector<TFitTrial> sizes;
    {
        TDraftValueScope<double> paper(DraftState().mstb, 1.0);
        for (TPaperItem &item : DrawPaperItems())
            if (item.Drawer && item.Drawer->Visible()) {
                const TBoundRect2P g = item.Drawer->Gabarits();
                sizes.push_back({1, g.Width(), g.Height()});
                items.push_back(std::move(item));
            }
    }
    const double gap = PaperItemsGap();
    const int arrangements = std::max(1, ViewArrangements());
    FViewArrangement = 0;

    // The paper items drawn at the sheet's scale, each reduced by its factor,
    // and placed with their top left corners at TopLeft (paper millimetres)
    // on the current layer.
    const auto placeItems = [&](const std::vector<Pnt> &TopLeft, const std::vector<double> &K) {
        TOblBufer *layer = okn.TekBufer();
        if (!layer)
            return;
        const double mstb = okn.TekView() ? okn.TekView()->MstbW : DraftState().mstb;
        for (size_t i = 0; i < items.size(); ++i) {
            const double k = i < K.size() ? K[i] : 1.0;
            TDraftValueScope<double> scale(DraftState().mstb, mstb / k);
            items[i].Redraw();
            TOblBufer &own = items[i].Drawer->OblBufer();
            if (k < 1)
                for (int e = 0; e < own.Count(); ++e)
                    ScaleElementTexts(*own.Items(e), k);
            DraftState().mstb = mstb;
            const TBoundRect2P g = items[i].Drawer->Gabarits();
            own.Sdwig(TopLeft[i].xp / mstb - g.BottomLeft.xp, TopLeft[i].yp / mstb - g.TopRight.yp);
            items[i].Drawer->DrawTo(*layer);
        }
    };

    if (!(FDrawingArea.Width() > 0 && FDrawingArea.Height() > 0)) {
        // No area to fit into: the items go under the views, as on a sheet
        // that is not fitted.
        DrawViewsAt(AMstb);
        const TBoundRect2P g = GetContentGabarits();
        std::vector<Pnt> at;
        double top = g.BottomLeft.yp - gap;
        for (const TFitTrial &s : sizes) {
            at.push_back({g.BottomLeft.xp, top});
            top -= s.H + gap;
        }
        placeItems(at, {});
        return;
    }

    const std::vector<double> &series = StandardScales();
    const int n = int(series.size());
    const auto indexOf = [&](double S) {
        const double s = StandardScaleAtMost(S);
        for (int i = 0; i < n; ++i)
            if (series[size_t(i)] == s)
                return i;
        return n - 1;
    };
    const int readable = indexOf(ReadableScale);

    // The views' paper size at each scale of the series in each
    // arrangement, drawn once.
    std::vector<TFitTrial> known(size_t(n * arrangements), TFitTrial{0, 0, 0});
    int builtScale = -1, builtArrangement = -1;
    const auto drawAt = [&](int I, int A) {
        FViewArrangement = A;
        DrawViewsAt(series[size_t(I)]);
        builtScale = I;
        builtArrangement = A;
    };
    const auto sizeAt = [&](int I, int A) {
        TFitTrial &t = known[size_t(A * n + I)];
        if (t.Scale == 0) {
            drawAt(I, A);
            const TBoundRect2P g = GetContentGabarits();
            t = {series[size_t(I)], g.Width(), g.Height(), FCrowdedPositions > 0};
        }
        return t;
    };
    // Whether a room of Layouts can hold the views at the scale of index I
    // at all: at scale s the views are at least s times their model size.
    const auto mayHold = [&](const std::vector<TPaperLayout> &Layouts, int I) {
        const double s = series[size_t(I)] * (1 - 1e-6);
        for (const TPaperLayout &l : Layouts)
            if (Holds(l.Views, FViewsModelW * s, FViewsModelH * s))
                return true;
        return false;
    };
    struct TChoice
    {
        int Scale = -1, Arrangement = 0, Layout = 0;
    };
    // The largest scale, not below the one of index Last, at which the
    // views of any arrangement go into Layouts (the usual arrangement on a
    // tie). Every scale is tried from the largest down: the rows of numbers
    // that keep their paper size stack higher where the parts grow narrower
    // than a number, so a sheet may fit at 1:10 and not at 1:50. A scale at
    // which position numbers are left crossing one another's leaders is no
    // fit, unless Crowded: a workshop can not tell which part they name.
    // Scales at which the views' own model size overflows every room are
    // passed over undrawn.
    const auto bestFit = [&](const std::vector<TPaperLayout> &Layouts, int Last, bool Crowded = false) {
        TChoice r;
        if (Layouts.empty())
            return r;
        for (int i = 0; i <= Last && r.Scale < 0 && !BuildCancelled(); ++i)
            for (int a = 0; a < arrangements; ++a) {
                if (known[size_t(a * n + i)].Scale == 0 && !mayHold(Layouts, i))
                    continue;
                const TFitTrial t = sizeAt(i, a);
                const int l = t.Crowded && !Crowded ? -1 : HoldingLayout(Layouts, t.W, t.H);
                if (l >= 0) {
                    r = {i, a, l};
                    break;
                }
            }
        return r;
    };
    const auto build = [&](const TChoice &C, const std::vector<TPaperLayout> &Layouts, const std::vector<double> &K) {
        if (builtScale != C.Scale || builtArrangement != C.Arrangement)
            drawAt(C.Scale, C.Arrangement);
        const TBoundRect2P &room = Layouts[size_t(C.Layout)].Views;
        PlaceInArea(room);
        placeItems(Layouts[size_t(C.Layout)].TopLeft, K);
        if (okn.Count() > 1)
            FFormatShortage.Scale = okn.Items(1)->MstbW;
    };

    // The chosen format, the tables at their paper size: taken when it
    // holds the views at a readable scale with their numbers apart.
    const TPaperArrangement whole = ArrangePaperItems(FDrawingArea, sizes, gap, false);
    const TChoice onChosen = bestFit(whole.Layouts, readable);
    if (BuildCancelled())
        return;
    if (onChosen.Scale >= 0) {
        build(onChosen, whole.Layouts, whole.K);
        return;
    }

    const TCrDrawingShtamp &sh = *CreateDrawingsParams().ActiveSet()->Shtamp;
    const int listIndex = FShtampDrawer->ListIndex;
    using TSheetFormat = TShtampDrawer::TSheetFormat;
    const TSheetFormat chosen = FShtampDrawer->FrameFormat();
    // Why the chosen format does not hold it: its tables, the views' size
    // at every readable scale, or numbers that do not stand apart where the
    // size would do (every scale not passed over is known by now).
    FFormatShortage.Chosen = TShtampDrawer::FormatName(chosen);
    FFormatShortage.Reason = whole.Layouts.empty()                               ? TFormatShortage::rsTables
                             : bestFit(whole.Layouts, readable, true).Scale >= 0 ? TFormatShortage::rsCrowded
                                                                                  : TFormatShortage::rsSize;
    // The formats not smaller than the chosen one, smallest first: the
    // chosen orientation first, then the other; A4 up to A0, then A0 of
    // growing multiplicity.
    const std::vector<TSheetFormat> larger = LargerFormats(chosen);
    {
        const TSheetFormat &largest = larger.empty() ? chosen : larger.back();
        FFormatShortage.Largest = TShtampDrawer::FormatName(largest.Format, largest.Kratn);
    }
    // The smallest of them that holds the sheet readably, by the same
    // search as the chosen one.
    TSheetFormat holding{};
    TChoice there;
    TPaperArrangement holdingItems;
    for (const TSheetFormat &f : larger) {
        const TBoundRect2P area = TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, listIndex);
        TPaperArrangement a = ArrangePaperItems(area, sizes, gap, false);
        const TChoice c = bestFit(a.Layouts, readable);
        if (BuildCancelled())
            return;
        if (c.Scale >= 0) {
            holding = f;
            there = c;
            holdingItems = std::move(a);
            break;
        }
    }
    // Only the drawn GOST frame can change its format; a user's title
    // block drawn into the format keeps its area.
    if (there.Scale >= 0 && sh.ShtampType == shtA4) {
        FShtampDrawer->OwnFormat = holding;
        FDrawingArea = TShtampDrawer::FormatArea(holding.Format, holding.Kratn, holding.Horiz, listIndex);
        FFormatShortage.Short = true;
        FFormatShortage.Moved = true;
        FFormatShortage.Format = TShtampDrawer::FormatName(holding);
        build(there, holdingItems.Layouts, holdingItems.K);
        FFormatShortage.FormatScale = FFormatShortage.Scale;
        return;
    }
    // The format that would hold it is named, at the scale it would take;
    // where none does, the scale the search went down to.
    if (there.Scale >= 0) {
        FFormatShortage.Format = TShtampDrawer::FormatName(holding);
        FFormatShortage.FormatScale = series[size_t(there.Scale)];
    } else
        FFormatShortage.FormatScale = series[size_t(readable)];

    // No format holds it readably with its numbers apart. A drawn GOST frame
    // is never kept at the chosen format with its views shrunk off the
    // series: the sheet goes onto the largest format, in the orientation
    // that takes the larger scale (the chosen one on a tie), at the largest
    // standard scale at which its views fit there, its numbers apart or not.
    // The largest room crowds the numbers least, and every text keeps its
    // paper size.
    if (there.Scale < 0 && sh.ShtampType == shtA4) {
        std::vector<TSheetFormat> largest{chosen};
        const auto paperOf = [](const TSheetFormat &F) {
            const TBoundRect2P a = TShtampDrawer::FormatArea(F.Format, F.Kratn, false, 1);
            return a.Width() * a.Height();
        };
        for (const TSheetFormat &f : larger) {
            const double p = paperOf(f), top = paperOf(largest.front());
            if (p > top * (1 + 1e-9))
                largest = {f};
            else if (p > top * (1 - 1e-9))
                largest.push_back(f);
        }
        TSheetFormat best = largest.front();
        TChoice bestChoice;
        TPaperArrangement bestItems;
        for (const TSheetFormat &f : largest) {
            const TBoundRect2P area = TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, listIndex);
            TPaperArrangement a = ArrangePaperItems(area, sizes, gap, false);
            const TChoice c = bestFit(a.Layouts, n - 1, true);
            if (BuildCancelled())
                return;
            if (c.Scale >= 0 && (bestChoice.Scale < 0 || c.Scale < bestChoice.Scale)) {
                best = f;
                bestChoice = c;
                bestItems = std::move(a);
            }
        }
        const bool own = best.Format == chosen.Format && best.Kratn == chosen.Kratn && best.Horiz == chosen.Horiz;
        FShtampDrawer->OwnFormat = best;
        FDrawingArea = TShtampDrawer::FormatArea(best.Format, best.Kratn, best.Horiz, listIndex);
        FFormatShortage.Short = true;
        FFormatShortage.Moved = !own;
        FFormatShortage.Format = TShtampDrawer::FormatName(best);
        if (bestChoice.Scale >= 0) {
            FFormatShortage.OnLargest = true;
            build(bestChoice, bestItems.Layouts, bestItems.K);
            FFormatShortage.FormatScale = FFormatShortage.Scale;
            FFormatShortage.Crowded = known[size_t(bestChoice.Arrangement * n + bestChoice.Scale)].Crowded;
            return;
        }
        // Not even there at any scale of the series (or not with its tables
        // at their paper size): what follows shrinks it on that format.
    }

    // Nothing holds the sheet readably, or its format can not change: it
    // stays on the chosen format at the largest standard scale it fits,
    // its tables reduced only when they do not go into the area at all.
    FFormatShortage.Short = true;
    const TPaperArrangement here = ArrangePaperItems(FDrawingArea, sizes, gap, false);
    const TPaperArrangement reducing = ArrangePaperItems(FDrawingArea, sizes, gap, true);
    if (reducing.Layouts.empty())
        return;
    double reduced = 1;
    for (double k : reducing.K)
        reduced = std::min(reduced, k);
    FFormatShortage.TablesReduced = reduced;
    const std::vector<TPaperLayout> &layouts = reduced < 1 ? reducing.Layouts : here.Layouts;
    // The largest standard scale at which it fits, its numbers apart or
    // not: no readable scale keeps them apart here, and crowded numbers at
    // their paper size still read better than views shrunk with their
    // texts. (Looking further down for one with its numbers apart drew
    // every smaller scale, each crowded, for a sheet that gains nothing.)
    TChoice c = bestFit(layouts, n - 1, true);
    if (BuildCancelled())
        return;
    const std::vector<double> &k = reduced < 1 ? reducing.K : here.K;
    if (c.Scale >= 0) {
        build(c, layouts, k);
        return;
    }
    // No scale of the series lets the views fit: they are shrunk into their
    // room from the scale and arrangement that leave them largest (numbers
    // and texts that keep their size weigh more at a small scale). Scales
    // passed over undrawn are drawn for this.
    FFormatShortage.ViewsShrunk = true;
    for (int a = 0; a < arrangements; ++a)
        for (int i = 0; i < n && !BuildCancelled(); ++i)
            sizeAt(i, a);
    if (BuildCancelled())
        return;
    double best = 0;
    for (int a = 0; a < arrangements; ++a)
        for (int i = 0; i < n; ++i) {
            const TFitTrial &t = known[size_t(a * n + i)];
            if (t.Scale == 0)
                continue;
            for (size_t l = 0; l < layouts.size(); ++l) {
                const TBoundRect2P &v = layouts[l].Views;
                const double f =
                    t.Scale * std::min(t.W > 0 ? v.Width() / t.W : INFINITY, t.H > 0 ? v.Height() / t.H : INFINITY);
                if (f > best) {
                    best = f;
                    c = {i, a, int(l)};
                }
            }
        }
    if (c.Scale < 0)
        c = {n - 1, 0, 0};
    if (builtScale != c.Scale || builtArrangement != c.Arrangement)
        drawAt(c.Scale, c.Arrangement);
    const TBoundRect2P &room = layouts[size_t(c.Layout)].Views;
    FitToArea(room);
    PlaceInArea(room);
    placeItems(layouts[size_t(c.Layout)].TopLeft, k);
    if (okn.Count() > 1)
        FFormatShortage.Scale = okn.Items(1)->MstbW;
}

void TCustomDrawing::DrawShtamp(int ListIndex, int ListCount)
{
    const TCrDrawingShtamp &settings = *CreateDrawingsParams().ActiveSet()->Shtamp;
    if (!HasShtamp() || settings.ShtampType == shtNone)
        return;

    TShtampDrawer &drawer = *FShtampDrawer;
    drawer.Clear();
    drawer.ListIndex = ListIndex;
    drawer.ListCount = ListCount;
    drawer.DrawingObj = DrawingObj;
    drawer.FurnInfo = DrawingObj ? DrawingObj->FurnInfo : nullptr;
    drawer.CountInZakaz = CreateDrawingsParams().CountInZakaz;
    drawer.ObjGabs = GetObjGabarits();
    drawer.WriteToGabarits = false;
    drawer.IsAssembly = IsAssemblySheet();
    drawer.Designation = ShtampDesignation();
    drawer.KindText = ShtampKindText();

    TShtampType kind = settings.ShtampType;
    const QString userFile = TShtampDrawer::FragmentPath(settings.UserFileName);
    if (kind == shtUser) {
        if (settings.UserFileName.isEmpty() || !QFileInfo(userFile).isFile())
            kind = shtMebShtamp;
    }

    auto drawMebel = [&] {
        drawer.WriteToGabarits = false;
        drawer.ShtampFile = QLatin1String(TShtampDrawer::MebStampFileName);
        if (drawer.IsAssembly)
            drawer.DrawShtampMebelAssembly();
        else
            drawer.DrawShtampMebel();
    };

    switch (kind) {
    case shtMebShtamp:
        drawMebel();
        break;
    case shtA4:
        drawer.WriteToGabarits = true;
        drawer.DrawShtampA4(OblOkn());
        break;
    case shtUser: {
        drawer.WriteToGabarits = settings.WriteToGabarits;
        drawer.ShtampFile = userFile;
        if (!drawer.DrawShtampUser()) {
            drawer.Clear();
            drawMebel();
            break;
        }
        if (drawer.WriteToGabarits)
            PutShtampIntoView();
        break;
    }
    case shtNone:
        break;
    }
}

void TCustomDrawing::PutShtampIntoView()
{
    TOblOkn &okn = OblOkn();
    const int current = okn.Vtekwid;
    // A sheet built again (a page after a page) reuses the view of its
    // title block instead of stacking another one.
    const QString name = TranslateText("Штамп");
    int index = okn.FindView(name);
    if (index < 0) {
        TOblWid *view = okn.AddWid(1);
        view->ImjW = name;
        index = okn.Count() - 1;
    }
    okn.Items(index)->MstbW = 1;
    okn.SetTekwid(index);
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    TDraftState &state = DraftState();
    TDraftValueScope<double> scale(state.mstb, 1.0);
    const TBoundRect2P gabs = FShtampDrawer->Gabarits();
    FShtampDrawer->OblBufer().MoveElements(Pnt{} - gabs.BottomLeft, false);
    if (TOblBufer *layer = okn.TekBufer())
        FShtampDrawer->DrawTo(*layer);
    okn.SetTekwid(current);
}

TBoundRect2P TCustomDrawing::GetObjGabarits()
{
    return TBoundRect2P();
}

double TCustomDrawing::GetParamsMstb()
{
    const TCreateDrawingsParamsDrawing &drawing = *CreateDrawingsParams().ActiveSet()->Drawing;
    return drawing.AutoMstbDraw ? 1.0 : drawing.MstbDrawing;
}

TBoundRect2P TCustomDrawing::GetDrawingArea()
{
    return FShtampDrawer->GetGabarits();
}

void TCustomDrawing::DrawFormatShtamp()
{
    FShtampDrawer->Clear();
    if (IsShtampInFormat())
        DrawShtamp(1, 1);
}

void TCustomDrawing::DrawSheetShtamp()
{
    FShtampDrawer->Clear();
    if (IsShtampOnSheet())
        DrawShtamp(1, 1);
}

bool TCustomDrawing::IsShtampInFormat() const
{
    return CreateDrawingsParams().ActiveSet()->Shtamp->NeedWriteToFormat();
}

bool TCustomDrawing::IsShtampOnSheet() const
{
    const TCrDrawingShtamp &s = *CreateDrawingsParams().ActiveSet()->Shtamp;
    return s.ShtampType == shtMebShtamp || (s.ShtampType == shtUser && !s.WriteToGabarits);
}

void TCustomDrawing::DrawTableOper()
{
    FTableOperSheetDrawer->Clear();
    auto *sheet = dynamic_cast<TSpecificSheet *>(FTableOperSheetInterface.get());
    if (!sheet)
        return;

    // The column set lives for this drawing only; the sheet must not keep it.
    TOutInfoFormatTablesOper columns;
    struct TAdapterRelease
    {
        TSpecificSheet &Sheet;
        ~TAdapterRelease() { Sheet.SetColumnAdapter(nullptr); }
    } release{*sheet};
    sheet->SetColumnAdapter(&columns);
    columns.Init();
    sheet->SetTablesInBlocks(CreateDrawingsParams().ActiveSet()->Specif->TablesInBlocks);
    sheet->Scalling = DraftState().mstb;
    sheet->DrawAction();
    if (TOblBufer *layer = sheet->OblOkn().TekBufer())
        FTableOperSheetDrawer->OblBufer().CopyObl(*layer);
}

TBoundRect2P TCustomDrawing::GetContentGabarits()
{
    TBoundRect2P result;
    TOblOkn &okn = OblOkn();
    TDraftState &state = DraftState();
    TDraftValueScope<double> scale(state.mstb, state.mstb);
    bool first = true;
    for (int v = 1; v < okn.Count(); ++v) {
        const TOblWid &view = *okn.Items(v);
        for (int l = 1; l < view.Count(); ++l) {
            const TOblBufer &layer = *view.Items(l);
            if (layer.Count() == 0)
                continue;
            state.mstb = view.MstbW;
            Pnt a, b;
            layer.Gabarit(a, b);
            if (first) {
                result = TBoundRect2P(a, b);
                first = false;
            } else {
                result.BottomLeft = {std::min(result.BottomLeft.xp, a.xp), std::min(result.BottomLeft.yp, a.yp)};
                result.TopRight = {std::max(result.TopRight.xp, b.xp), std::max(result.TopRight.yp, b.yp)};
            }
        }
    }
    return result;
}

void TCustomDrawing::FitToArea()
{
    FitToArea(FDrawingArea);
}

void TCustomDrawing::FitToArea(const TBoundRect2P &Area)
{
    const TBoundRect2P g = GetContentGabarits();
    const TBoundRect2P &a = Area;
    const double gw = g.Width(), gh = g.Height(), aw = a.Width(), ah = a.Height();
    if (!(gw > aw || gh > ah))
        return;
    // An area of no size (no format drawn) would scale the content to nothing.
    if (!(aw > 0) || !(ah > 0))
        return;
    const double k = std::min(gw > 0 ? aw / gw : INFINITY, gh > 0 ? ah / gh : INFINITY);
    if (!(k > 0) || !std::isfinite(k))
        return;
    TOblOkn &okn = OblOkn();
    for (int v = 1; v < okn.Count(); ++v) {
        TOblWid &view = *okn.Items(v);
        view.MstbW *= k;
        for (int l = 1; l < view.Count(); ++l) {
            TOblBufer &layer = *view.Items(l);
            for (int i = 0; i < layer.Count(); ++i)
                ScaleElementTexts(*layer.Items(i), k);
        }
    }
}

void TCustomDrawing::PlaceInArea()
{
    PlaceInArea(FDrawingArea);
}

void TCustomDrawing::PlaceInArea(const TBoundRect2P &Area)
{
    const TBoundRect2P g = GetContentGabarits();
    const Pnt ca = Area.Center();
    const Pnt cg = g.Center();
    const Pnt shift{ca.xp - cg.xp, ca.yp - cg.yp};
    TOblOkn &okn = OblOkn();
    for (int v = 1; v < okn.Count(); ++v) {
        TOblWid &view = *okn.Items(v);
        const Pnt d{shift.xp / view.MstbW, shift.yp / view.MstbW};
        for (int l = 1; l < view.Count(); ++l)
            view.Items(l)->MoveElements(d, false);
    }
}

} // namespace drawings
