/*
 * Draws a sphere as one circle with its size, and another single body as three views plus, for
 * swept and extruded bodies, a contour view. CalcMstb derives the scale from the object's largest
 * size, while DrawViews fills the current buffer of OblOkn. Each part is drawn into its own
 * drawer, shifted by its own box and then written to the layer. Later parts are placed from the
 * box of what the layer already holds: views first, then the operations table, then the title
 * block. Gaps and boxes are divided by DraftState().mstb, so the scale has to be set before
 * DrawViews runs.
 */
#include "drawings/DrawingsObjects3D.h"

#include "core/Localization.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <vector>

namespace drawings {

namespace {

TSphere3D *SphereOf(TDrawingObj *ADrawingObj)
{
    TObject3D *obj = ADrawingObj ? ADrawingObj->Obj() : nullptr;
    // A null drawing object, a missing object and an object of another class all end in this
    // exception, which is what makes the static_cast below valid.
    if (!obj || !obj->InheritsFrom(TSphere3D::StaticClass()))
        throw EInvalidOperation(QStringLiteral("A sphere drawing needs a sphere"));
    return static_cast<TSphere3D *>(obj);
}

// M fitted into the free area when the title block is written into the
// format, else the scale table's value for M.
double ObjectMstb(double M, const TBoundRect2P &Area)
{
    const TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
    // The shorter side of the area decides, and the scale never exceeds 1: M = 2000 in an area of
    // 400 x 280 gives 280 / 2000 = 0.14, while M = 100 gives 1.
    if (set.Shtamp->NeedWriteToFormat())
        return std::min(1.0, std::min(Area.Width(), Area.Height()) / M);
    return set.Drawing->MstbList.GetMstbDrawing(M);
}

double TextOffset()
{
    // Dividing by the scale keeps the gap the same size on the sheet at each scale: htxtrn 3.5
    // with mstb 0.1 gives 4 * 3.5 / 0.1 = 140.
    return 4 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
}

TBoundRect2P LayerBox(const TOblBufer &Layer)
{
    // Measured afresh on each call, so the box also takes in whatever was written to the layer
    // since the last one.
    Pnt p1, p2;
    Layer.Gabarit(p1, p2);
    return TBoundRect2P(p1, p2) / DraftState().mstb;
}

// The operations table centred below the drawing; whether it was added.
bool PlaceTableOper(TCustomDrawing &Sheet, TOblBufer &Layer, double Offset)
{
    if (!Sheet.HasTableOper())
        return false;
    // The table has to be drawn before Visible and Gabarits are asked, as both describe its drawn
    // content.
    Sheet.DrawTableOper();
    TSpecificSheetDrawer &table = Sheet.TableOperSheetDrawer();
    if (!table.Visible())
        return false;
    const TBoundRect2P g = LayerBox(Layer);
    const TBoundRect2P t = table.Gabarits();
    // Centres the table in x and puts its top edge Offset below the layer: with the layer's bottom
    // at -100, Offset 20 and the table's top at 30, the shift is -150 and the top lands at -120.
    table.OblBufer().Sdwig(g.Center().xp - t.Center().xp, g.BottomLeft.yp - Offset - t.TopRight.yp);
    table.DrawTo(Layer);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TDrawingSphere

TDrawingSphere::TDrawingSphere(TDrawingObj *ADrawingObj)
    : TCustomDrawing(ADrawingObj), FCircleDrawer(std::make_unique<TCircleWithSizeDrawer>())
{
    // Called for its check alone, so that a wrong object fails at construction and not in the
    // middle of drawing.
    SphereOf(ADrawingObj);
}

TDrawingSphere::~TDrawingSphere() = default;

double TDrawingSphere::CalcMstb()
{
    return ObjectMstb(2 * SphereOf(DrawingObj)->Radius(), DrawingArea());
}

TBoundRect2P TDrawingSphere::GetObjGabarits()
{
    const double d = 2 * SphereOf(DrawingObj)->Radius();
    return TBoundRect2P(d, d, d, d);
}

void TDrawingSphere::DrawViews()
{
    TOblBufer &layer = *OblOkn().TekBufer();
    FCircleDrawer->Clear();
    FCircleDrawer->Draw(*SphereOf(DrawingObj));
    FCircleDrawer->DrawTo(layer);
    const double offset = TextOffset();
    PlaceTableOper(*this, layer, offset);
    if (!IsShtampOnSheet())
        return;
    DrawSheetShtamp();
    TShtampDrawer &shtamp = ShtampDrawer();
    // Taken after the table was written, so the title block goes below the table when there is
    // one, with the right edges aligned.
    const TBoundRect2P g = LayerBox(layer);
    const TBoundRect2P s = shtamp.Gabarits();
    shtamp.OblBufer().Sdwig(g.TopRight.xp - s.TopRight.xp, g.BottomLeft.yp - offset - s.TopRight.yp);
    shtamp.DrawTo(layer);
}

// ---------------------------------------------------------------------------
// TDrawingCustomObj

TDrawingCustomObj::TDrawingCustomObj(TDrawingObj *ADrawingObj)
    : TCustomDrawing(ADrawingObj), FrontViewDrawer(std::make_unique<TObjViewDrawer>(avFront)),
      LeftViewDrawer(std::make_unique<TObjViewDrawer>(avLeft)),
      TopViewDrawer(std::make_unique<TObjViewDrawer>(avTop)),
      ContourViewDrawer(std::make_unique<TContourViewDrawer>()), FViewsContainer(std::make_unique<TCustomItemDrawer>())
{
    if (!ADrawingObj || !ADrawingObj->Obj())
        throw EInvalidOperation(QStringLiteral("An object drawing needs an object"));
}

TDrawingCustomObj::~TDrawingCustomObj() = default;

double TDrawingCustomObj::CalcMstb()
{
    TVector3d lo, hi;
    DrawingObj->Obj()->GetGlobalGabarits(lo, hi);
    // The largest extent along the three axes stands for the whole body: 600 x 400 x 18 is scaled
    // as 600.
    const double m = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    return ObjectMstb(m, DrawingArea());
}

void TDrawingCustomObj::DrawViews()
{
    TOblBufer &layer = *OblOkn().TekBufer();
    DrawAllViews();
    FViewsContainer->DrawTo(layer);
    const double offset = TextOffset();
    // The result is kept because a table below the views rules out the corner position for the
    // title block.
    const bool table = PlaceTableOper(*this, layer, offset);
    if (!IsShtampOnSheet())
        return;
    DrawSheetShtamp();
    TShtampDrawer &shtamp = ShtampDrawer();
    const TBoundRect2P g = LayerBox(layer);
    const TBoundRect2P s = shtamp.Gabarits();
    // These boxes are already in their final places, since DrawAllViews has shifted the views.
    const TBoundRect2P left = LeftViewDrawer->Gabarits(), top = TopViewDrawer->Gabarits(),
                       contour = ContourViewDrawer->Gabarits();
    // Into the free lower right corner beside the top view when it fits.
    const bool corner = s.Width() <= left.Width() + contour.Width() + 0.75 * offset
                        && s.Height() <= top.Height() - contour.Height() && !table;
    // In the corner the bottom edges meet, otherwise the block hangs below the layer. With left
    // 300, contour 200 and offset 40 wide, a block up to 530 wide fits; with top 500 and contour
    // 150 high, it may be up to 350 high.
    if (corner)
        shtamp.OblBufer().Sdwig(g.TopRight.xp - s.TopRight.xp, g.BottomLeft.yp - s.BottomLeft.yp);
    else
        shtamp.OblBufer().Sdwig(g.TopRight.xp - s.TopRight.xp, g.BottomLeft.yp - offset - s.TopRight.yp);
    shtamp.DrawTo(layer);
}

T3DPtr<TFastener> TDrawingCustomObj::MakeHoleFastener(const TDrilledHole &AHole, TObject3D &ABody)
{
    // A hole may come without a fitting. The body then supplies the designer, and the new fitting
    // keeps the colour it was created with.
    TDesigner3D *ds = AHole.Fastener ? AHole.Fastener->DS() : ABody.DS();
    T3DPtr<TFastener> f = TObject3D::CreateTemp<TFastener>(ds);
    const QString name = AHole.Fastener ? AHole.Fastener->Name() : QString();
    f->SetName(Format(TranslateText("Отверстие от %s"), name));
    if (AHole.Fastener)
        f->SetColor(AHole.Fastener->Color());
    // The new fitting gets a hole of its own, filled from AHole, and is built only once that hole
    // is in place.
    f->Holes().NewHole()->Assign(AHole);
    f->Build();
    return f;
}

void TDrawingCustomObj::DrawObjView(TObjViewDrawer &ADrawer)
{
    const TVtModelViewParams &assembly = CreateDrawingsParams().ActiveSet()->Assembly->ModelViewParams;
    TVtModelViewParams p;
    // Starts from the drawer's own parameters and overrides only what these views need; the look
    // of hidden lines follows the assembly settings of the active set.
    p.Assign(ADrawer.Params());
    p.OptimizeLines = ADrawer.Params().OptimizeLines;
    p.ShowProgress = ADrawer.Params().ShowProgress;
    p.ViewStyle = 1;
    p.HideLinesColor = assembly.HideLinesColor;
    p.HideLinesStyle = assembly.HideLinesStyle;
    p.ShowGabaritSizes = true;
    p.MakeObjectsBlocks = false;
    ADrawer.SetParams(p);

    TObject3D &body = *DrawingObj->Obj();
    // The stand-ins of the holes live only while this view is drawn.
    std::vector<T3DPtr<TFastener>> holes;
    // The list gets bare pointers while the vector above holds the fittings. Being declared later,
    // the list is destroyed first and never outlives what it points to.
    TList3D objects;
    objects.Add(&body);
    for (int i = 0; i < DrawingObj->HoleList.Count(); ++i) {
        holes.push_back(MakeHoleFastener(*DrawingObj->HoleList.Items(i), body));
        objects.Add(holes.back().get());
    }
    ADrawer.Draw(*body.DS(), objects, &body);
    ADrawer.DrawGabaritSizes(ADrawer.OblBufer());
}

void TDrawingCustomObj::DrawAllViews()
{
    FViewsContainer->Clear();
    ContourViewDrawer->Clear();
    TObjViewDrawer *const views[] = {FrontViewDrawer.get(), LeftViewDrawer.get(), TopViewDrawer.get()};
    for (TObjViewDrawer *v : views)
        v->Clear();
    // All three views are drawn before any is moved, because the front view's box decides where
    // the other two go.
    for (TObjViewDrawer *v : views)
        DrawObjView(*v);

    const double gap = TextOffset();
    const TBoundRect2P front = FrontViewDrawer->Gabarits();
    // Moves in x only, which keeps heights level with the front view: front right edge 600, left
    // view starting at -50 and gap 40 give a shift of 690, so it starts at 640.
    LeftViewDrawer->OblBufer().Sdwig(front.TopRight.xp - LeftViewDrawer->Gabarits().BottomLeft.xp + gap, 0);
    TopViewDrawer->OblBufer().Sdwig(0, front.BottomLeft.yp - TopViewDrawer->Gabarits().TopRight.yp - gap);

    // Has to follow the shift of the top view, whose final box places the contour.
    DrawContourView();
    for (TObjViewDrawer *v : views)
        v->DrawTo(*FViewsContainer->DrBufer());
}

void TDrawingCustomObj::DrawContourView()
{
    // Needed when this method is called on its own, so that a contour from an earlier call does
    // not remain.
    ContourViewDrawer->Clear();
    TObject3D *obj = DrawingObj->Obj();
    const uint32_t color = TDrawingObjHelper::ObjColor(*obj);
    if (obj->InheritsFrom(T2DTrajectoryBody::StaticClass()))
        ContourViewDrawer->Draw(static_cast<T2DTrajectoryBody *>(obj)->Contour2D(),
                                TranslateText("Контур траектории"), color);
    else if (obj->InheritsFrom(TExtrusionBody::StaticClass()))
        ContourViewDrawer->Draw(static_cast<TExtrusionBody *>(obj)->Contour(), TranslateText("Контур выдавливания"),
                                color);
    // Bodies of other kinds reach this point with the drawer just cleared, and nothing is added to
    // the container.
    if (!ContourViewDrawer->Visible())
        return;
    const TBoundRect2P top = TopViewDrawer->Gabarits(), own = ContourViewDrawer->Gabarits();
    const double gap = TextOffset();
    // Places the contour one gap to the right of the top view with their top edges level.
    ContourViewDrawer->OblBufer().Sdwig(top.TopRight.xp + gap - own.BottomLeft.xp, top.TopRight.yp - own.TopRight.yp);
    ContourViewDrawer->DrawTo(*FViewsContainer->DrBufer());
}

} // namespace drawings
