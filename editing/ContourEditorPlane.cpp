// The contour editor in its plane: the cursor in contour coordinates with 2D
// ortho, window <-> contour points, the element under the cursor, the
// binding-point searches joined with the model's, and drawing in the plane.
#include "editing/ContourEditor.h"

#include "editing/ActionView.h"
#include "geometry/GLDraw.h"
#include "geometry/GeomAlgorithm2d.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/Renderer3D.h"

#include <cmath>

// Lengths given in pixels keep their size on screen at any zoom: at 0.5 mm per pixel, 20 pixels
// become 10.
double TContourEditorAction::PixelsToModel(double Pixels) const
{
    return DS()->MillimetersInPixel() * Pixels;
}

TVector3d TContourEditorAction::ContourToGlobal(const T2DPoint &P) const
{
    return VectorTransform(TVector3d(P.x, P.y, 0), FObjMatrix);
}

// The z in the plane's axes is dropped, so a point off the plane is flattened onto it, and
// ContourToGlobal does not bring such a point back to where it was.
T2DPoint TContourEditorAction::GlobalToContour(const TVector3d &V) const
{
    const TVector3d p = VectorTransform(V, FInvObjMatrix);
    return T2DPoint{p.x, p.y};
}

// Hit must be checked before the result is used: on a miss the returned point is the contour
// origin, which is also a valid position.
T2DPoint TContourEditorAction::WindowPointToContour(double X, double Y, bool &Hit) const
{
    const TVector3d miss = ContourToGlobal(Zero2DPoint);
    TVector3d p, d;
    DS()->GetRayFromPoint(X, Y, p, d);
    // For unit vectors this product is the sine of the angle between the ray and the plane. Below
    // 0.001, about 0.06 degrees, the plane is seen edge-on and a crossing would be missing or
    // extremely far away.
    Hit = std::abs(FObjPlane.N * d) >= 0.001;
    if (!Hit)
        return Zero2DPoint;
    return GlobalToContour(DS()->Get3dPointOnCustomPlane(X, Y, FObjPlane, miss));
}

// Drops the hit flag, so an edge-on plane gives the origin here. Callers that must tell the two
// apart need WindowPointToContour.
T2DPoint TContourEditorAction::ScreenToContourPoint(double X, double Y) const
{
    bool hit;
    return WindowPointToContour(X, Y, hit);
}

TPoint TContourEditorAction::ContourToScreenPoint(const T2DPoint &P) const
{
    return DS()->ModelCoordToScreen(ContourToGlobal(P));
}

bool TContourEditorAction::OrthoSnapTest(const T2DPoint &P, const T2DPoint &S, T2DPoint &R, double &LimX,
                                         double &LimY) const
{
    T2DPoint d = S - P;
    const double len = d.Length();
    // On top of the source there is no direction to measure and the division below would fail.
    // This counts as snapped, with R and the limits left as they are.
    if (len <= 0.001)
        return true;
    d = d / len;
    bool r = false;
    // Rounding can push a normalized component just above 1, where acos gives NaN and an exact
    // alignment would be lost. The absolute value treats both directions along the axis alike.
    const double a = std::acos(std::min(1.0, std::abs(d.x)));
    if (a < LimX) {
        R.y = S.y;
        LimX = a;
        r = true;
    }
    const double b = std::acos(std::min(1.0, std::abs(d.y)));
    if (b < LimY) {
        R.x = S.x;
        LimY = b;
        r = true;
    }
    return r;
}

// Besides returning the cursor, this updates the state of the temporary ortho point and may
// request a repaint, so it is not a plain getter. Both ways out pass through ConstrainPoint2D.
T2DPoint TContourEditorAction::GetCurPoint2D()
{
    const T2DPoint p = GlobalToContour(Pos3());
    if (PointAvailable() || !Options()->OrthoEnabled ||
        (FSrcOrthoPoints.Count() == 0 && !FTempOrthoPointActive))
        return ConstrainPoint2D(p);
    // R starts as the cursor itself, so an axis on which no source is within the angle keeps the
    // cursor's coordinate.
    double limX = Options()->OrthoAngle, limY = limX;
    T2DPoint r = p;
    for (int i = 0; i < FSrcOrthoPoints.Count(); ++i)
        OrthoSnapTest(p, FSrcOrthoPoints[i], r, limX, limY);
    // Tested last, against limits already narrowed by the source points, so beyond 0.001 from the
    // cursor it snaps only if it is better aligned than they are.
    if (FTempOrthoPointActive) {
        const bool snaps = OrthoSnapTest(p, FTempOrthoPoint, r, limX, limY);
        // The repaint is requested on a change only: AfterDrawModel calls this method while it
        // draws the guide, and an unconditional request would make every such drawing ask for
        // another.
        if (snaps != FTempOrthoPointDraw) {
            FTempOrthoPointDraw = snaps;
            RepaintView();
        }
        // The point is given up once it no longer snaps and the cursor is more than two capture
        // distances away: with 10 pixels at 0.5 mm per pixel, beyond 10 mm.
        if (!FTempOrthoPointDraw &&
            Distance2D(FTempOrthoPoint, p) > 2 * PixelsToModel(Options()->CaptureDistance()))
            FTempOrthoPointActive = false;
    }
    return ConstrainPoint2D(r);
}

// The element returned still belongs to the contour or to FAuxContour; the caller must not delete
// it or keep it past a change of those lists.
T2DElement *TContourEditorAction::ElemUnderCursor()
{
    if (!FObject || !FContour)
        return nullptr;
    const T2DPoint p = GetCurPoint2D();
    double d = PixelsToModel(EdgeSearchDistance());
    T2DElement *best = nullptr;
    FContour->FindNearestObject(p, d, best);
    // A construction line wins only when nearer by more than the tolerance.
    double da = d - 0.001;
    T2DElement *aux = nullptr;
    // d carries the result of the contour search into this one. With a contour element at 0.5, a
    // construction line has to be nearer than 0.499; with nothing left of the limit the second
    // search is skipped.
    if (da > 0 && FAuxContour.FindNearestObject(p, da, aux))
        best = aux;
    return best;
}

// Distance, Best, Found and Kind are carried in from the earlier searches and improved in place.
// Found is set but not cleared, so a result the caller already had survives when nothing here is
// nearer.
void TContourEditorAction::CollectIntersections(const T2DPoint &P, double &Distance, T2DPoint &Best, bool &Found,
                                                TBindPointType &Kind)
{
    auto offer = [&](const T2DPoint &C, TBindPointType K) {
        const double d = Distance2D(C, P);
        // The strict comparison keeps the earlier candidate on a tie, so a binding point found
        // before wins over an intersection at the same place.
        if (d < Distance) {
            Distance = d;
            Best = C;
            Kind = K;
            Found = true;
        }
    };
    for (int i = 0; i < FSrcOrthoPoints.Count(); ++i)
        offer(FSrcOrthoPoints[i], bptEnd);
    // Taken after the ortho points may have narrowed Distance. A crossing that can still win lies
    // inside this square, so elements whose bounding box misses it can be left out.
    const T2DPoint lo = P - Distance, hi = P + Distance;
    // The candidates: elements of the contour and the construction lines
    // near the cursor, and straight model edges near it.
    std::vector<const T2DElement *> near;
    std::vector<T2DPoint> boxLo, boxHi;
    auto take = [&](const T2DElement *E) {
        T2DPoint a, b;
        E->Gabarits(a, b);
        if (!IsRectsOverlap2D(a, b, lo, hi))
            return;
        near.push_back(E);
    };
    for (const T2DElement *e : *FContour)
        if (e && !e->IsList())
            take(e);
    for (const T2DElement *e : FAuxContour)
        if (e && !e->IsList())
            take(e);
    // The candidates include pointers to lines made in this list, so it has to live until all
    // pairs have been intersected.
    T2DElemList modelLines;
    std::vector<T3DEdge *> edges;
    const T2DPoint sp = [&] {
        const TPoint w = ContourToScreenPoint(P);
        return T2DPoint{double(w.X), double(w.Y)};
    }();
    // The model search works in pixels, so the distance is converted back: 5 mm at 0.5 mm per
    // pixel is 10. The lower bound prevents a division by zero.
    const double px = Distance / std::max(1e-12, DS()->MillimetersInPixel());
    if (Model() && px > 0) {
        const T3DEdgeFilter none;
        DS()->FindEdgeList(Model(), TPoint{int(sp.x), int(sp.y)}, px, &edges, none, true);
        for (const T3DEdge *e : edges) {
            // Two vertices mean a straight edge. Edges of FTempObject are excluded because
            // FindEdge makes its edges for that object, and they repeat contour elements.
            if (e->Count() != 2 || e->Owner() == FTempObject)
                continue;
            const T2DPoint a = GlobalToContour(e->GVertices(0)), b = GlobalToContour(e->GVertices(1));
            // An edge perpendicular to the plane shrinks to a point in contour coordinates and has
            // no direction to intersect with.
            if (Distance2D(a, b) > 1e-10)
                near.push_back(modelLines.AddLine(a, b));
        }
    }
    // Starting j after i tries each pair once. The work grows with the square of the candidates,
    // which is why they are filtered by box first.
    for (size_t i = 0; i < near.size(); ++i)
        for (size_t j = i + 1; j < near.size(); ++j) {
            T2DPoint p1, p2;
            const int n = near[i]->Intersect(*near[j], p1, p2);
            if (n >= 1)
                offer(p1, bptIntersection);
            if (n >= 2)
                offer(p2, bptIntersection);
        }
}

// Runs three searches from the same p0, passing Distance along so that later ones have to beat
// earlier ones. P is changed only on success.
bool TContourEditorAction::FindBindingPoint2D(T2DPoint &P, double &Distance, TBindPointType &Kind)
{
    const T2DPoint p0 = P;
    T2DPoint best = P;
    bool found = FindNearestBindPoint(*FContour, p0, Distance, best, Options()->BindingTypes, Kind);
    T2DPoint q;
    if (FBindPoints2D.FindClosestPoint(p0, Distance, q)) {
        Distance = Distance2D(q, p0);
        best = q;
        Kind = bptEnd;
        found = true;
    }
    CollectIntersections(p0, Distance, best, found, Kind);
    if (found)
        P = best;
    return found;
}

// Searches the contour first, then the model. Distance arrives in pixels and the plane search
// needs millimetres: 10 pixels at 0.5 mm per pixel give 5, and a point found 2 mm away leaves 4
// pixels for the model search.
bool TContourEditorAction::FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                                            TParamAnchor *Anchor)
{
    bool found = false;
    if (FObject && FContour) {
        bool hit;
        const T2DPoint p0 = WindowPointToContour(Cur.X, Cur.Y, hit);
        T2DPoint p = p0;
        const double mm = DS()->MillimetersInPixel();
        double d = mm * Distance;
        if (hit && FindBindingPoint2D(p, d, PointType)) {
            Pos = ContourToGlobal(p);
            // The model's points must be strictly nearer to win.
            Distance = Distance2D(p, p0) / mm;
            Anchor = nullptr;
            found = true;
        }
    }
    // The base call has to stand first: with found on the left, the short circuit would skip the
    // model's points whenever the contour had one.
    return TBaseAction::FindBindingPoint(Cur, Distance, Pos, PointType, Anchor) || found;
}

// Compares the model's edge point and the closest points of contour and construction elements by
// their distance in the plane. The value 1e25 marks that nothing was found.
bool TContourEditorAction::FindPointOnEdge(const TVector3d &Src, TVector3d &Pos)
{
    if (!FObject || !FContour)
        return TBaseAction::FindPointOnEdge(Src, Pos);
    const T2DPoint p = GlobalToContour(Src);
    double best = 1e25;
    T2DPoint bp;
    TVector3d m;
    if (TBaseAction::FindPointOnEdge(Src, m)) {
        bp = GlobalToContour(m);
        best = Distance2D(bp, p);
    }
    bool own = false;
    for (const T2DElemList *list : {static_cast<const T2DElemList *>(FContour.get()),
                                    static_cast<const T2DElemList *>(&FAuxContour)})
        for (const T2DElement *e : *list) {
            if (!e)
                continue;
            const T2DPoint c = e->ClosestPoint(p);
            const double d = Distance2D(c, p);
            if (d < best) {
                best = d;
                bp = c;
                own = true;
            }
        }
    if (best >= 1e25)
        return false;
    // The model's point is returned as m, not rebuilt from bp, because bp has lost its height
    // above the plane.
    Pos = own ? ContourToGlobal(bp) : m;
    return true;
}

bool TContourEditorAction::FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor)
{
    if (!FObject || !FContour)
        return TBaseAction::FindEdgeMiddle(Cur, Pos, Anchor);
    bool hit;
    const T2DPoint p = WindowPointToContour(Cur.X, Cur.Y, hit);
    double best = 1e25;
    TVector3d m;
    bool found = false;
    if (TBaseAction::FindEdgeMiddle(Cur, m, Anchor)) {
        best = Distance2D(GlobalToContour(m), p);
        Pos = m;
        found = true;
    }
    // There is no distance limit for contour elements: the nearest middle wins, however far away.
    // Circles and ellipses offer their centre.
    for (const T2DElement *e : *FContour) {
        if (!e)
            continue;
        T2DPoint c;
        switch (e->ElType()) {
        case etLine:
            c = e->AsLine().LineCenter();
            break;
        case etArc:
            c = e->AsArc().ArcCenter();
            break;
        case etCircle:
            c = e->AsCircle().Center;
            break;
        case etEllipse:
            c = e->AsEllipse().Center;
            break;
        default:
            // This continues the loop over the elements, not just the switch, so c is not used
            // without a value.
            continue;
        }
        const double d = Distance2D(c, p);
        if (d < best) {
            best = d;
            Pos = ContourToGlobal(c);
            found = true;
        }
    }
    return found;
}

// The returned edge is owned by FCurEdge and is destroyed when a later call builds another, so
// callers must not keep the pointer. Ellipses, lists and an empty spot go to the model search.
T3DEdge *TContourEditorAction::FindEdge(TPoint CursorPos)
{
    T2DElement *e = FObject ? ElemUnderCursor() : nullptr;
    if (!e || !(e->IsLine() || e->IsArc() || e->IsCircle()))
        return TBaseAction::FindEdge(CursorPos);
    // One current edge: the highlight and the snapping of the cursor work on
    // the contour element as on a model edge.
    const T3DEdge::TEdgeType type = e->IsLine() ? T3DEdge::e3tLine : e->IsArc() ? T3DEdge::e3tArc : T3DEdge::e3tCircle;
    FCurEdge = std::make_unique<T3DEdge>(FTempObject, type);
    // Centre and vertices are given in contour coordinates with z 0, not in global ones.
    if (e->IsArc()) {
        FCurEdge->SetCenter(TVector3d(e->AsArc().Center.x, e->AsArc().Center.y, 0));
        FCurEdge->SetRadius(e->AsArc().ArcRadius());
    } else if (e->IsCircle()) {
        FCurEdge->SetCenter(TVector3d(e->AsCircle().Center.x, e->AsCircle().Center.y, 0));
        FCurEdge->SetRadius(e->AsCircle().CirRadius);
    }
    TVectorList pts;
    e->Approximate(std::max(FDrawAccuracy, 1e-6), pts, 0);
    for (int i = 0; i < pts.Count(); ++i)
        FCurEdge->AddVertex(pts[i]);
    return FCurEdge.get();
}

// --- drawing ---------------------------------------------------------------------------------

void TContourEditorAction::DrawElem(const T2DElement *Elem, uint32_t Color, bool UseElemColor, double Width)
{
    // Null elements are accepted, so callers can pass list entries and FCurElem unchecked. A list
    // is drawn through its entries, to any depth.
    IGLDraw *gl = CurrentGLDraw();
    if (!Elem || !gl)
        return;
    if (Elem->IsList()) {
        for (const T2DElement *e : Elem->AsList())
            DrawElem(e, Color, UseElemColor, Width);
        return;
    }
    TRenderer *r = DS()->Render();
    // The width belongs to the shared renderer, so it is put back at the end; the colour is
    // likewise pushed and popped.
    const double oldWidth = r ? r->LineWidth() : 0;
    if (r)
        r->SetLineWidth(Width);
    gl->PushColor(UseElemColor && Elem->Color() != NoElementColor ? Elem->Color() : Color);
    TVectorList pts;
    Elem->Approximate(FDrawAccuracy, pts, 0);
    gl->Begin(bmLineStrip);
    for (int i = 0; i < pts.Count(); ++i) {
        const TVector3d p = VectorTransform(pts[i], FObjMatrix);
        gl->Vertex3d(p.x, p.y, p.z);
    }
    gl->End();
    gl->PopColor();
    if (r)
        r->SetLineWidth(oldWidth);
}

void TContourEditorAction::DrawAuxElem(const T2DElement *Elem)
{
    DrawElem(Elem, AuxLineColor, false, AuxLineWidth);
}

void TContourEditorAction::DrawContourElem(const T2DElement *Elem)
{
    DrawElem(Elem, LineColor, true, LineWidth);
}

void TContourEditorAction::DrawDynamicElem(const T2DElement *Elem)
{
    DrawElem(Elem, DynamicLineColor, false, AuxLineWidth);
}

void TContourEditorAction::DrawDimLine(const T2DElement *Elem)
{
    DrawElem(Elem, DS()->GreyLinesColor(), false, DS()->GreyLinesWidth());
}

void TContourEditorAction::DrawCaptureElem(const T2DElement *Elem)
{
    DrawElem(Elem, Options()->CaptureRectColor(), false, SelectedLineWidth);
}

void TContourEditorAction::DrawHighlightedElem(const T2DElement *Elem)
{
    if (Options()->DynamicHighlight)
        DrawCaptureElem(Elem);
}

void TContourEditorAction::DrawSelectedElem(const T2DElement *Elem)
{
    DrawElem(Elem, SelectedLineColor, false, SelectedLineWidth);
}

void TContourEditorAction::DrawSelectorElem(const T2DElement *Elem, bool Thin)
{
    DrawElem(Elem, SelectorLineColor, false, Thin ? AuxLineWidth : LineWidth);
}

void TContourEditorAction::DrawPointMark2D(const T2DPoint &P, uint32_t Color, double Size)
{
    if (!Canvas())
        return;
    const T2DPoint s = DS()->ModelToScreen(ContourToGlobal(P));
    DrawPointMark(bptEnd, Color, s.x, s.y, Size);
}

// Each arm reaches 15 pixels times Scale from P along the diagonals, whatever the zoom.
void TContourEditorAction::DrawCrossMark(const T2DPoint &P, double Scale)
{
    const double h = PixelsToModel(15 * Scale);
    const T2DPoint a = PolarVector2D(h, M_PI / 4), b = PolarVector2D(h, 3 * M_PI / 4);
    const T2DLine l1(P - a, P + a), l2(P - b, P + b);
    DrawElem(&l1, SelectorLineColor, false, AuxLineWidth);
    DrawElem(&l2, SelectorLineColor, false, AuxLineWidth);
}

void TContourEditorAction::DrawArrow(const T2DPoint &Tail, const T2DPoint &Head)
{
    const T2DLine shaft(Head, Tail);
    DrawDimLine(&shaft);
    const double a = Angle2D(Head, Tail), h = PixelsToModel(20);
    // The barbs are 20 pixels long and lean 0.2618 radians, 15 degrees, to either side of the
    // shaft, running back from the head.
    const T2DLine b1(Head, PolarPoint2D(Head, h, a + 0.2618)), b2(Head, PolarPoint2D(Head, h, a - 0.2618));
    DrawDimLine(&b1);
    DrawDimLine(&b2);
}

void TContourEditorAction::DrawSizeText(const T2DPoint &P, const QString &Text)
{
    TRenderer *r = DS()->Render();
    if (!r || !CurrentGLDraw())
        return;
    // The text height follows the size of the model, not the zoom: a radius of 1000 gives 15.
    // TextLength and DrawText must get the same height and factor, or the centring on P is off.
    const double h = 0.015 * Model()->SphereRad();
    const double len = r->TextLength(Text, h, 1.31);
    // In the plane: the renderer takes the plane's matrix as an object's.
    r->BeginObject(FObjMatrix, false, 0);
    r->DrawText(TVector3d(P.x - len / 2, P.y - h / 2, 0), Text, h, 1.31);
    r->EndObject(false);
}

void TContourEditorAction::DrawLineSize(const T2DLine &Line)
{
    const double h = PixelsToModel(15);
    // The dimension line is shifted 15 pixels to the right of the direction from Pos1 to Pos2: a
    // line from (0, 0) to (100, 0) gets its dimension below, at negative y.
    const T2DPoint off = PolarVector2D(h, Line.LineAngle() - M_PI / 2);
    const T2DLine e1(Line.Pos1, Line.Pos1 + off), dim(Line.Pos2 + off, Line.Pos1 + off), e2(Line.Pos2 + off, Line.Pos2);
    DrawDimLine(&e1);
    DrawDimLine(&dim);
    DrawDimLine(&e2);
    DrawSizeText(dim.LineCenter(), DS()->FloatToStr(Line.ObjLength()));
}

// An arc is labelled with its radius but a circle with its diameter: for a radius of 5 the texts
// show 5 and 10. Other kinds get no label.
void TContourEditorAction::DrawElemSize(const T2DElement *Elem)
{
    if (!Elem)
        return;
    if (Elem->IsLine())
        DrawLineSize(Elem->AsLine());
    else if (Elem->IsArc())
        DrawSizeText(Elem->AsArc().ArcCenter(), DS()->FloatToStr(Elem->AsArc().ArcRadius()));
    else if (Elem->IsCircle())
        DrawSizeText(Elem->AsCircle().Center, DS()->FloatToStr(2 * Elem->AsCircle().CirRadius));
}

void TContourEditorAction::DrawElemSizes(const T2DElemList &Contour)
{
    for (const T2DElement *e : Contour)
        DrawElemSize(e);
}

void TContourEditorAction::AfterDrawModel(TRenderer *Renderer)
{
    TBaseAction::AfterDrawModel(Renderer);
    if (!FObject || !FContour)
        return;
    if (ShowElemSizes)
        DrawElemSizes(*FContour);
    DrawAuxElem(&FAuxContour);
    for (const T2DElement *e : *FContour)
        DrawContourElem(e);
    DrawHighlightedElem(FCurElem);
    DrawSelectedElem(&FSelList);
    if (FTempOrthoPointDraw) {
        const T2DLine guide(GetCurPoint2D(), FTempOrthoPoint);
        DrawAuxElem(&guide);
    }
}

void TContourEditorAction::Paint2D()
{
    TBaseAction::Paint2D();
    // The last argument is true when the window is dragged from left to right.
    if (FSelectByWindow)
        DrawSelectionWindow(PrevMouseDownPos(), MousePos(), PrevMouseDownPos().X < MousePos().X);
    if (FEndPointActive)
        DrawPointMark2D(FEndPoint, clNoColor3D, 1);
    for (int i = 0; i < FBindPoints2D.Count(); ++i)
        DrawPointMark2D(FBindPoints2D[i], AuxLineColor, 0.75);
}

void TContourEditorAction::CameraChanged()
{
    TBaseAction::CameraChanged();
    // A fifth of a pixel keeps the chords of curves from showing: 0.1 mm at 0.5 mm per pixel.
    // DrawElem and FindEdge use this value, so it has to follow each change of scale.
    FDrawAccuracy = 0.2 * DS()->MillimetersInPixel();
}
