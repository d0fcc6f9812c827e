/*
 * Draws the assembly sheet of a model: the chosen views are projected, the leaders are assigned,
 * dimensions and numbers are added, and each view is shifted to its place round the front view
 * before all are copied to the sheet layer. TDrawingAssembly runs these stages with the drawers
 * that TAssemblyViews owns, while a progress scope holds the window and detaches its callbacks at
 * the end. The stages must keep this order, since spacing depends on finished views. They share
 * the scale DraftState().mstb, which turns paper distances into model ones and is restored after
 * calls to the progress window.
 */
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyImpl.h"

#include "core/Localization.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/SysUtils.h"

namespace drawings {

// ---------------------------------------------------------------------------
// TAssemblyViews

TAssemblyViews::TAssemblyViews()
    : FrontViewDrawer(std::make_unique<TObjViewDrawer>(avFront)),
      BackViewDrawer(std::make_unique<TObjViewDrawer>(avBack)),
      LeftViewDrawer(std::make_unique<TObjViewDrawer>(avLeft)),
      RightViewDrawer(std::make_unique<TObjViewDrawer>(avRight)),
      TopViewDrawer(std::make_unique<TObjViewDrawer>(avTop)),
      BottomViewDrawer(std::make_unique<TObjViewDrawer>(avBottom)),
      CustomViewDrawer(std::make_unique<TObjViewDrawer>(avStandart))
{
}

TAssemblyViews::~TAssemblyViews() = default;

// AsmViews holds one bit per view type, at position ViewType(). The list order matters to
// PlaceAssemblyView: the back view is placed beside the left one and the axonometric view beside
// or below the top one, so those must already stand in place.
void TAssemblyViews::ListViews(TDrawerListPositions &List, uint8_t AsmViews)
{
    TObjViewDrawer *const all[] = {FrontViewDrawer.get(), LeftViewDrawer.get(),   RightViewDrawer.get(),
                                   BackViewDrawer.get(),  TopViewDrawer.get(),    BottomViewDrawer.get(),
                                   CustomViewDrawer.get()};
    for (TObjViewDrawer *d : all) {
        d->Clear();
        // Drops a handler from an earlier run, which would hold a pointer to that run's window.
        d->SetOnProgress(nullptr);
    }
    for (TObjViewDrawer *d : all)
        if (AsmViews & (1u << d->ViewType()))
            List.Add(d);
}

std::unique_ptr<IDrawingProgress> TAssemblyViews::OpenProgress(int Count) const
{
    std::unique_ptr<IDrawingProgress> p =
        OpenDrawingProgress(FProgressFactory, TranslateText("Создание сборочного чертежа"), Count);
    // The window may redraw other documents while it reports.
    const double mstb = DraftState().mstb;
    bool cancel = false;
    p->DoProgress(0, cancel, TranslateText("Загрузка..."));
    DraftState().mstb = mstb;
    return p;
}

QString TAssemblyViews::PlacingText()
{
    // The scale is shown as its reciprocal with six significant digits: 0.04 gives 1:25 and 0.3
    // gives 1:3.33333.
    return TranslateFormat("Размеры и позиции в масштабе 1:%s...", QString::number(1 / DraftState().mstb, 'g', 6));
}

double TAssemblyViews::ShtampOffset()
{
    // Dividing by the scale turns paper size into model size: a text height of 2.5 at scale 0.1
    // gives 4 * 2.5 / 0.1 = 100.
    return 4 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
}

void TAssemblyViews::PlaceShtampBelow(TCustomDrawing &ASheet, TOblBufer &Layer)
{
    // Drawn first, because its visibility and extents are read below.
    ASheet.DrawSheetShtamp();
    TShtampDrawer &shtamp = ASheet.ShtampDrawer();
    if (!shtamp.Visible())
        return;
    const TBoundRect2P g = LayerGabarits(Layer);
    const TBoundRect2P s = shtamp.Gabarits();
    // Brings the right edges together and leaves the offset between the drawing's bottom and the
    // block's top. With a drawing bottom of -200, an offset of 100 and a block top of 55, the
    // shift is -355 and the top lands at -300.
    shtamp.OblBufer().Sdwig(g.TopRight.xp - s.TopRight.xp, g.BottomLeft.yp - ShtampOffset() - s.TopRight.yp);
    shtamp.DrawTo(Layer);
}

// ---------------------------------------------------------------------------
// Progress, placing

TViewsProgressScope::TViewsProgressScope(TDrawerListPositions &AList, std::unique_ptr<IDrawingProgress> AWindow)
    : FList(AList), FWindow(std::move(AWindow))
{
}

TViewsProgressScope::~TViewsProgressScope()
{
    // Early returns from DrawAssembly pass through here, so the drawers do not keep a handler for
    // a destroyed window.
    Close();
}

TFormProgressEvent TViewsProgressScope::Handler() const
{
    // The handler holds a plain pointer to the window, so it must not be called after Close() or
    // on a scope without a window.
    IDrawingProgress *w = FWindow.get();
    return [w](double Progress, bool &Cancel, const QString &Info) { w->DoProgress(Progress, Cancel, Info); };
}

// Returns true when the user has cancelled, whether that comes back through the callback or from
// the window's own flag. Without a window nothing can cancel.
bool TViewsProgressScope::Placing(const QString &Info)
{
    if (!FWindow)
        return false;
    const double mstb = DraftState().mstb;
    bool cancel = false;
    FWindow->DoProgress(0, cancel, Info);
    DraftState().mstb = mstb;
    return cancel || FWindow->Cancel();
}

bool TViewsProgressScope::Placed()
{
    if (!FWindow)
        return false;
    // The scale is kept across this call for the same reason as when the window opens.
    const double mstb = DraftState().mstb;
    FWindow->NextProgress();
    DraftState().mstb = mstb;
    return FWindow->Cancel();
}

void TViewsProgressScope::Close() noexcept
{
    // Handlers are detached before the window is destroyed, since they point at it. A second call
    // does no harm, so closing early and then again in the destructor is fine.
    for (TCustomItemDrawer *d : FList)
        if (auto *v = dynamic_cast<TObjViewDrawer *>(d))
            v->SetOnProgress(nullptr);
    FList.SetOnProgress(nullptr);
    FWindow.reset();
}

TBoundRect2P LayerGabarits(const TOblBufer &Layer)
{
    Pnt p1, p2;
    Layer.Gabarit(p1, p2);
    // Brings the layer's extents to the model units in which views are shifted: a width of 50 at
    // scale 0.1 becomes 500.
    return TBoundRect2P(p1, p2) / DraftState().mstb;
}

int AssemblyArrangements(uint8_t AsmViews)
{
    const uint8_t axonometric = uint8_t(1u << avStandart);
    // Two arrangements exist only when the axonometric view is shown together with another view.
    // Alone it has nothing to be placed against.
    return (AsmViews & axonometric) && (AsmViews & ~axonometric) ? 2 : 1;
}

// Shifts D by whole extents and leaves the front view where it is. The orthogonal views move along
// one axis and keep their other coordinate. The left view goes to the right of the front one and
// the top view below it, as in first-angle projection.
void PlaceAssemblyView(const TAssemblyViews &Views, const TDrawerListPositions &List, TObjViewDrawer &D, double Gap,
                       bool ForBlock, bool Stacked)
{
    const auto shown = [&](const std::unique_ptr<TObjViewDrawer> &V) { return List.IndexOf(V.get()) >= 0; };
    const TBoundRect2P front = Views.FrontViewDrawer->Gabarits();
    const TBoundRect2P own = D.Gabarits();
    double dx = 0, dy = 0;
    switch (D.ViewType()) {
    case avBack: {
        const TBoundRect2P beside = shown(Views.LeftViewDrawer) ? Views.LeftViewDrawer->Gabarits() : front;
        dx = beside.TopRight.xp - own.BottomLeft.xp + Gap;
        break;
    }
    // With the front view's right edge at 600, this view's left edge at -250 and a gap of 50, dx
    // is 900 and the left edge lands at 650.
    case avLeft: dx = front.TopRight.xp - own.BottomLeft.xp + Gap; break;
    case avRight: dx = front.BottomLeft.xp - own.TopRight.xp - Gap; break;
    case avTop: dy = front.BottomLeft.yp - own.TopRight.yp - Gap; break;
    case avBottom: dy = front.TopRight.yp - own.BottomLeft.yp + Gap; break;
    case avStandart:
        // The stacked form puts the axonometric view under the lowest of the front and top views,
        // centred on the front one.
        if (Stacked) {
            const TBoundRect2P above = shown(Views.TopViewDrawer) ? Views.TopViewDrawer->Gabarits() : front;
            dy = above.BottomLeft.yp - own.TopRight.yp - Gap;
            dx = front.Center().xp - own.Center().xp;
            break;
        }
        if (ForBlock && !shown(Views.BackViewDrawer)) {
            // Level with the front view, right of the side view.
            const TBoundRect2P beside = shown(Views.LeftViewDrawer) ? Views.LeftViewDrawer->Gabarits() : front;
            dy = front.Center().yp - own.Center().yp;
            dx = beside.TopRight.xp - own.BottomLeft.xp + Gap;
            break;
        }
        // Otherwise it goes below the front view, to the right of the top view if that is shown,
        // or else centred under the front one. A block reaches this point only when its back view
        // is shown.
        dy = front.BottomLeft.yp - own.TopRight.yp - Gap;
        if (shown(Views.TopViewDrawer))
            dx = Views.TopViewDrawer->Gabarits().TopRight.xp - own.BottomLeft.xp + Gap;
        else
            dx = front.Center().xp - own.Center().xp + (ForBlock ? Gap : 0);
        break;
    default: break;
    }
    if (dx != 0 || dy != 0)
        D.OblBufer().Sdwig(dx, dy);
}

// ---------------------------------------------------------------------------
// TDrawingAssembly

namespace {

// Runs while the drawing is being constructed, so a null or unsuitable object throws and FModel is
// never null in a finished one.
TModel3D *ModelOf(TDrawingObj *ADrawingObj)
{
    TObject3D *obj = ADrawingObj ? ADrawingObj->Obj() : nullptr;
    if (!obj || !obj->InheritsFrom(TModel3D::StaticClass()))
        throw EInvalidOperation(QStringLiteral("An assembly drawing needs a model"));
    return static_cast<TModel3D *>(obj);
}

} // namespace

TDrawingAssembly::TDrawingAssembly(TDrawingObj *ADrawingObj) : TCustomDrawing(ADrawingObj), FModel(ModelOf(ADrawingObj))
{
}

TDrawingAssembly::~TDrawingAssembly() = default;

int TDrawingAssembly::ViewArrangements() const
{
    return AssemblyArrangements(CreateDrawingsParams().ActiveSet()->Assembly->AsmViews);
}

double TDrawingAssembly::CalcMstb()
{
    // The scale comes straight from the active parameter set; nothing is fitted here.
    return CreateDrawingsParams().ActiveSet()->Assembly->ModelViewParams.DrawMstb;
}

void TDrawingAssembly::DrawViews()
{
    DrawAssembly();
    // A cancelled drawing gets no title block, as the layer holds no views to place it under.
    if (FCancel)
        return;
    if (IsShtampOnSheet())
        PlaceShtampBelow(*this, *OblOkn().TekBufer());
}

// A cancel is checked after each stage and leaves at once, and the views reach the layer only
// after the last check, so a cancelled run adds none of them. With three views the window gets
// seven steps: three projections, one leader choice and three for numbers.
void TDrawingAssembly::DrawAssembly()
{
    const TCrDrawingParAssembly &params = *CreateDrawingsParams().ActiveSet()->Assembly;
    TDrawerListPositions list;
    ListViews(list, params.AsmViews);
    // A step for each view's projection, one for the choice of leaders and
    // one for each view's numbers: on a long row the numbers take most of a
    // layout's time.
    TViewsProgressScope scope(list, OpenProgress(2 * list.Count() + 1));

    // Another scale of the same fitting: the views' projection is kept.
    const bool again = ViewsKept();
    TList3D objects;
    // Both conditions are needed: the parameter set can demand the whole model even when a drawing
    // of the selection was requested.
    if (CreateDrawingsParams().MakeForSelected && !params.AssemblyForAllObjects)
        FModel->GetSelectedObjects(&objects);
    else
        objects.AddList(FModel);
    for (int i = 0; i < list.Count(); ++i) {
        TObjViewDrawer &d = *list.Item(i);
        d.SetParams(params.ModelViewParams);
        d.SetOnProgress(scope.Handler());
        if (again)
            d.DrawAgain();
        else
            d.Draw(*FModel->DS(), objects);
        NoteViewModelSize(d);
        scope.Window().NextProgress();
        FCancel = scope.Window().Cancel();
        if (FCancel)
            return;
    }
    list.SetOnProgress(scope.Handler());
    list.SetParams(params.ModelViewParams);
    // Which objects get a leader, and in which view, was decided with the
    // projection and is kept with it.
    const bool decided = again || list.CheckNeededPositions();
    // A false result from the leader choice ends the drawing just as the user's cancel does.
    FCancel = !decided || scope.Window().Cancel();
    if (FCancel)
        return;
    scope.Window().NextProgress();
    // Marked only once the projections and the leader choice are complete; a run cancelled earlier
    // returns before this.
    SetViewsKept();
    list.SetOnProgress(nullptr);

    const QString placing = PlacingText();
    // A paper distance turned into model units: 10 at scale 0.1 is a gap of 100.
    const double gap = params.ViewOffset / DraftState().mstb;
    for (int i = 0; i < list.Count(); ++i) {
        TObjViewDrawer &d = *list.Item(i);
        FCancel = scope.Placing(placing);
        if (FCancel)
            return;
        // Dimensions first: the leaders' numbers go outside them.
        if (d.Params().ShowGabaritSizes && d.ViewType() != avStandart)
            d.DrawGabaritSizes(d.OblBufer());
        // Numbers are drawn before the view is placed, so that the extents used for spacing are
        // taken from the finished view.
        d.AlignAndDrawSPC();
        FCrowdedPositions += d.CrowdedPositions();
        // Arrangement 1 stacks the axonometric view under the others. The false argument selects
        // the assembly rules and not those for blocks.
        PlaceAssemblyView(*this, list, d, gap, false, ViewArrangement() == 1);
        FCancel = scope.Placed();
        if (FCancel)
            return;
    }
    // Nothing below reports progress, so the window and its handlers can go before the views are
    // copied.
    scope.Close();
    TOblBufer &layer = *OblOkn().TekBufer();
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->DrawTo(layer);
}

} // namespace drawings
