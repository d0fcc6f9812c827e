/*
 * Turns the grooves of a furniture panel into drawing graphics. A TDrCutList makes a TDrCut for
 * each accepted groove, and MakeFromPanel fills its front and back lines by solid booleans and
 * hidden-line removal. Transform then moves these together with the path and the panel data, and
 * Draw writes the front lines, the section mark and the leader note. TCutViewDrawer draws the
 * cross section from the same CutsSection result that sizes the mark, and TCutsViewDrawer stacks
 * the sections on one layer. The section label reads FAddSymRotate, which DrawSpecznaks sets, so a
 * groove is drawn before its section.
 */
#include "drawings/DrawingsDrawersCuts.h"

#include "core/Localization.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "drawings/DrawingsObjects3DDrawers.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"
#include "drawings/HiddenLineRemoval.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <numbers>

namespace drawings {

namespace {

// Used for lengths as well as for angles in degrees.
constexpr double CutsEps = 0.001;

// Null when there is no active set or the set has no drawing part, so callers test the result
// before reading an option.
TCreateDrawingsParamsDrawingAdvanced *CutsAdvParams()
{
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set && set->Drawing ? set->Drawing->AdvParams.get() : nullptr;
}

double CutsDeg(double Rad) { return Rad * 180 / std::numbers::pi; }

double CutsNormDeg(double A)
{
    // fmod keeps the sign of its argument, so a negative angle needs one more turn: -450 gives -90
    // and then 270.
    A = std::fmod(A, 360);
    if (A < 0)
        A += 360;
    return A;
}

// The strict comparison keeps the first of several equally long elements, so the choice depends on
// list order. An empty list gives null.
const T2DElement *CutsLongest(const T2DElemList &L)
{
    const T2DElement *best = nullptr;
    for (const T2DElement *e : L)
        if (!best || e->ObjLength() > best->ObjLength())
            best = e;
    return best;
}

// Degrees, 0..360: the side the section of the element is seen from.
double CutsNormalAngle(const T2DElement &E)
{
    double a = 90;
    if (E.IsLine()) {
        // A line angle of 0 gives 180 and one of 90 gives 270 after normalising. SectionMirrored
        // sorts the grooves by this value, so reversing a path also changes which way its section
        // is shown.
        a = CutsDeg(E.AsLine().LineAngle()) - 180;
    } else if (E.IsArc()) {
        const T2DArc &arc = E.AsArc();
        const double m = CutsDeg(Angle2D(arc.Center, arc.ArcCenter()));
        // A quarter turn from the radius through the arc's middle, its sense set by ArcDir: a
        // radius at 90 degrees gives 0 or 180.
        a = arc.ArcDir ? m - 90 : m + 90;
    } else if (E.IsCircle()) {
        // The same rule as for an arc, with the radius at 0 degrees, which is the point CutsMiddle
        // takes on a circle.
        a = E.AsCircle().Dir ? 270 : 90;
    }
    return CutsNormDeg(a);
}

T2DPoint CutsMiddle(const T2DElement &E)
{
    if (E.IsLine())
        return E.AsLine().LineCenter();
    if (E.IsArc())
        return E.AsArc().ArcCenter();
    if (E.IsCircle()) {
        const T2DCircle &c = E.AsCircle();
        // A circle has no middle, so its rightmost point stands in. CutsNormalAngle relies on this
        // choice.
        return T2DPoint{c.Center.x + c.CirRadius, c.Center.y};
    }
    T2DPoint p{};
    E.PointOn(0.5, p);
    return p;
}

// The point at a fraction of the element's length (an arc's and a
// circle's notes start at one point whatever the fraction).
T2DPoint CutsPointAt(const T2DElement &E, double T)
{
    if (!E.IsLine())
        return CutsMiddle(E);
    const T2DLine &l = E.AsLine();
    return T2DPoint{l.Pos1.x + (l.Pos2.x - l.Pos1.x) * T, l.Pos1.y + (l.Pos2.y - l.Pos1.y) * T};
}

Pnt CutsPnt(const T2DPoint &P) { return {P.x, P.y}; }

void CutsMinMaxX(const T2DElemList &L, double &MinX, double &MaxX)
{
    T2DPoint mn, mx;
    L.Gabarits(mn, mx);
    MinX = mn.x;
    MaxX = mx.x;
}

enum TCutsEnd : uint8_t { ceOn, ceInside, ceOutside };

// The distance test comes first, so a point within the tolerance of the outline counts as on it
// whichever side rounding puts it.
TCutsEnd CutsClassify(const T2DPoint &P, const T2DElemList &Outline)
{
    if (Outline.Count() == 0)
        return ceInside;   // no panel limits known: the section goes on past the groove
    for (const T2DElement *e : Outline)
        if (e->DistanceToPoint(P) < CutsEps)
            return ceOn;
    return Outline.IsPointInside(P) ? ceInside : ceOutside;
}

// The distance from P to the nearest crossing of the segment with the
// outline, -1 when they do not cross.
double CutsNearestCrossing(const T2DLine &Cross, const T2DPoint &P, const T2DElemList &Outline)
{
    double best = -1;
    for (const T2DElement *e : Outline) {
        T2DPoint a{}, b{};
        const int n = Cross.Intersect(*e, a, b);
        // Two points at most are stored, whatever count Intersect returns.
        for (int k = 0; k < n && k < 2; ++k) {
            const double d = Distance2D(P, k == 0 ? a : b);
            if (best < 0 || d < best)
                best = d;
        }
    }
    return best;
}

// Runs from the low corner along Y1 first, so it is counter-clockwise when X1 < X2 and Y1 < Y2.
// Equal limits give zero-length sides, which CutsSection cleans out afterwards.
void CutsRectangle(T2DElemList &R, double X1, double Y1, double X2, double Y2)
{
    R.AddLine(X1, Y1, X2, Y1);
    R.AddLine(X2, Y1, X2, Y2);
    R.AddLine(X2, Y2, X1, Y2);
    R.AddLine(X1, Y2, X1, Y1);
}

void CutsOrientCCW(T2DElemList &L)
{
    if (L.Count() > 0 && L.IsClockOtherWise())
        L.InvertDirection();
}

// The panel section R across the groove and the groove's section outline S,
// both cleaned of invalid elements; S may come back empty. Solid: the
// section's end lines stay solid. False when there is nothing to show.
bool CutsSection(TDrCut &Cut, T2DElemList &R, T2DElemList &S, bool &Solid)
{
    Solid = false;
    S.AddList(Cut.FCut->Contour(), true);
    const T2DElement *e = CutsLongest(Cut.FCut->Trajectory());
    // On this exit R is still empty, but S may already hold the groove's contour, so a caller that
    // ignores the result must test R before combining the two.
    if (S.Count() == 0 || !e)
        return false;
    double x1, x2;
    CutsMinMaxX(S, x1, x2);
    T2DPoint p1{}, p2{};
    // The section's x is the sideways distance from the path, so its two x limits become two
    // points beside the middle of the longest path element. Where these lie against the outline
    // decides how far the panel is drawn.
    OffsetMidPoint(*e, p1, x1);
    OffsetMidPoint(*e, p2, x2);
    const T2DElemList &outline = *Cut.FPanelContour;
    const TCutsEnd c1 = CutsClassify(p1, outline), c2 = CutsClassify(p2, outline);
    const T2DLine cross(p1, p2);
    const double n1 = CutsNearestCrossing(cross, p1, outline), n2 = CutsNearestCrossing(cross, p2, outline);
    // Both distances come from the same crossings, so n1 and n2 are either both -1 or both not
    // negative, and testing one is enough.
    const bool crossing = n1 >= 0;
    // Without a crossing the limit stays where it is instead of moving by -1.
    const double d1 = std::max(n1, 0.0), d2 = std::max(n2, 0.0);
    double X1 = x1, X2 = x2;
    bool empty = false;
    // An end inside the panel gets 10 more of panel beyond the groove, and an end outside is
    // pulled back to the outline. For a section from -4 to 4 with its left end outside, 1 away
    // from the outline, and its right end inside, the panel runs from -3 to 14.
    switch (c1) {
    case ceInside:
        X1 -= 10;
        if (c2 == ceInside)
            X2 += 10;
        else if (c2 == ceOutside)
            X2 -= d2;
        break;
    case ceOutside:
        X1 += d1;
        if (c2 == ceInside) {
            X2 += 10;
        } else if (c2 == ceOutside) {
            X2 -= d2;
            // Both ends lie outside and the outline is not met between them, so the groove misses
            // the panel and its section is dropped.
            empty = !crossing;
        } else {
            Solid = true;
            empty = !crossing;
        }
        break;
    case ceOn:
        if (c2 == ceInside) {
            X2 += 10;
        } else if (c2 == ceOutside) {
            X2 -= d2;
            empty = !crossing;
        } else {
            // The groove spans the panel from edge to edge: its own section is dropped, the panel
            // rectangle stays and its end lines are kept solid.
            X1 += d1;
            X2 -= d2;
            Solid = true;
            empty = true;
        }
        break;
    }
    if (empty)
        S.Clear();
    // The section's y is the panel's Z, so the rectangle's height is the panel thickness.
    CutsRectangle(R, X1, Cut.FPanelLowZ, X2, Cut.FPanelHighZ);
    TDrawingCalc::DeleteInvalidsElemsInContour(R);
    TDrawingCalc::DeleteInvalidsElemsInContour(S);
    // Both contours must run the same way round before the callers pass them to ContoursBoolean.
    CutsOrientCCW(R);
    CutsOrientCCW(S);
    return true;
}

// The fused lines of a view in an order of their own (by kind and box) with
// their ends rounded to a millionth of a millimetre, so that a view comes out
// the same whatever order the fusing met its pieces in.
void CutsNormalizeLines(T2DElemList &L)
{
    // Adding 0.0 turns a negative zero into a plain one: -3e-7 rounds to -0.0 and comes out as 0,
    // the same as +3e-7.
    const auto r = [](double V) { return std::round(V * 1e6) / 1e6 + 0.0; };
    std::vector<std::unique_ptr<T2DElement>> items;
    while (L.Count() > 0) {
        // Extract hands the element over, so the list is empty when the sorted elements are put
        // back.
        std::unique_ptr<T2DElement> e(L.Extract(L.Count() - 1));
        if (e->IsLine()) {
            T2DLine &l = e->AsLine();
            l.Pos1 = T2DPoint{r(l.Pos1.x), r(l.Pos1.y)};
            l.Pos2 = T2DPoint{r(l.Pos2.x), r(l.Pos2.y)};
        }
        items.push_back(std::move(e));
    }
    // Different elements can share a key, as the two diagonals of one box do. The stable sort then
    // leaves them in the order they were extracted.
    const auto key = [](const T2DElement &E) {
        T2DPoint mn, mx;
        E.Gabarits(mn, mx);
        return std::make_tuple(int(E.ElType()), mn.x, mn.y, mx.x, mx.y);
    };
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto &A, const auto &B) { return key(*A) < key(*B); });
    for (auto &e : items)
        L.Add(std::move(e));
}

// A 2D element list of the hidden-line result lines of one view.
void CutsTakeView(THLModel &Model, TDrHLLines &Out)
{
    TObjectViewRect rect(nullptr, nullptr);
    for (THLLine *l : Model.Lines())
        rect.AddHLLine(l, true);
    for (THLLine *l : Model.HiddenLines())
        rect.AddHLLine(l, false);
    // Fusing waits until the visible and the hidden lines are both in. The results are then read
    // from rect's own lists, where arcs stand apart from lines.
    rect.OptimizeLines(THLProgressEvent(), false);
    for (THLLine *l : rect.VisibleLines)
        Out.AddHLLine(*l, true);
    for (THLLine *l : rect.HiddenLines)
        Out.AddHLLine(*l, false);
    for (const T2DElement *e : rect.VisibleArcs)
        Out.FVisibleLines->AddCopy(*e);
    for (const T2DElement *e : rect.HiddenArcs)
        Out.FHiddenLines->AddCopy(*e);
    CutsNormalizeLines(*Out.FVisibleLines);
    CutsNormalizeLines(*Out.FHiddenLines);
}

// Moves the body's placement into its geometry. CutsBoolean does not bring its operands into
// global coordinates, so a Z position left in the matrix would be missed there.
void CutsBake(TSolidBody &Body)
{
    if (!Body.IsDefaultTransform()) {
        Body.Transform(Body.LocalMatrix(), true, false);
        Body.SetDefaultTransform();
    }
}

// A body of Src's triangles (a clone of a built body would build anew).
T3DPtr<TSolidBody> CutsCopyBody(TSolidBody &Src)
{
    T3DPtr<TSolidBody> copy = TObject3D::CreateTemp<TSolidBody>(Src.DS());
    copy->SetMaterial(Src.Material());
    copy->AssignTriangles(&Src, false);
    return copy;
}

// The triangle lists a boolean left in Body join Dest.
void CutsMoveTriLists(TSolidBody &Body, TTriMesh &Dest)
{
    // Runs from the end because a list given to another owner leaves Body and would shift the
    // indices after it.
    for (int i = Body.TriListsCount() - 1; i >= 0; --i) {
        TTriangleList *l = Body.GetTriList(i);
        if (!l->Count())
            continue;
        // Set before the move, while the list can still take its material from the body it came
        // from.
        if (!l->Material())
            l->SetMaterial(Body.Material());
        l->SetOwner(&Dest);
    }
}

// A op B on the two bodies; the result is split between them.
void CutsBoolean(TSolidBody &A, TSolidBody &B, TCSGFunction Function)
{
    TCSGOperator op;
    op.Operand1().SetTransformToGCS(false);
    // The operands are taken in their own coordinates, so both bodies must already share one
    // frame.
    op.Operand2().SetTransformToGCS(false);
    op.SetProcessEdges(true);
    op.SetCSGFunction(Function);
    op.Operand1().AddObject(&A);
    op.Operand2().AddObject(&B);
    // Each caller follows this with CutsMoveTriLists from B to A, since A alone holds just a part
    // of the result.
    op.Apply();
}

} // namespace

// ---------------------------------------------------------------------------
// TDrHLLines

TDrHLLines::TDrHLLines() : FVisibleLines(std::make_unique<T2DElemList>()), FHiddenLines(std::make_unique<T2DElemList>())
{
}

TDrHLLines::~TDrHLLines() = default;

void TDrHLLines::Assign(const TDrHLLines &Src)
{
    // Without this test, copying onto itself would clear the lists before reading them.
    if (&Src == this)
        return;
    FVisibleLines->Clear();
    FVisibleLines->AddList(*Src.FVisibleLines, true);
    FHiddenLines->Clear();
    FHiddenLines->AddList(*Src.FHiddenLines, true);
}

void TDrHLLines::Transform(const T2DMatrix &Mt)
{
    FVisibleLines->Transform(Mt);
    FHiddenLines->Transform(Mt);
}

void TDrHLLines::AddHLLine(const THLLine &Line, bool Visible)
{
    const T2DPoint a{Line.Pos1.x, Line.Pos1.y}, b{Line.Pos2.x, Line.Pos2.y};
    // A line seen end-on projects to a point: one from (5, 5, 0) to (5, 5, 18) has no length in
    // the view and is left out.
    if (Distance2D(a, b) < 1e-9)
        return;
    (Visible ? FVisibleLines : FHiddenLines)->AddLine(a, b);
}

void TDrHLLines::Draw(TOblBufer &Layer, uint32_t Color) const
{
    // Hidden lines go in first, so that visible ones come later in the buffer where the two
    // coincide.
    ElemListToObl(&Layer, *FHiddenLines, 3, Color);
    ElemListToObl(&Layer, *FVisibleLines, 1, Color);
}

// ---------------------------------------------------------------------------
// TDrCut

TDrCut::TDrCut()
    : FCut(TFurnCut::CreateTemp(nullptr)), FFrontCut(std::make_unique<TDrHLLines>()),
      FBackCut(std::make_unique<TDrHLLines>()), FPanelContour(std::make_unique<T2DElemList>()),
      FProfile(std::make_unique<T2DElemList>())
{
}

TDrCut::~TDrCut() = default;

void TDrCut::Assign(const TCustomItemDrawer &Src)
{
    TCustomItemDrawer::Assign(Src);
    const auto *s = dynamic_cast<const TDrCut *>(&Src);
    // A source of another drawer type hands over the base part alone.
    if (!s || s == this)
        return;
    // The groove, its lines, its profile and the outline are copied, so the copy can be turned or
    // mirrored without touching the source.
    FCut->Assign(*s->FCut);
    FProfile->Clear();
    FProfile->AddList(*s->FProfile, true);
    FFrontCut->Assign(*s->FFrontCut);
    FBackCut->Assign(*s->FBackCut);
    FNumber = s->FNumber;
    FPanelContour->Clear();
    FPanelContour->AddList(*s->FPanelContour, true);
    FPanelHighZ = s->FPanelHighZ;
    FPanelLowZ = s->FPanelLowZ;
    FDrawSPC = s->FDrawSPC;
    FNotMakeSeparateLines = s->FNotMakeSeparateLines;
}

void TDrCut::AssignCut(const TFurnCut &ACut)
{
    FCut->Assign(ACut);
    // The ordering is done on the drawer's own groove, so the caller's path keeps its order.
    FCut->Trajectory().OrderContours(false);
}

// A pocket's contour lies in the panel plane and its thickness is the depth. Any other groove is a
// channel, whose contour is a cross section carried along the path. Transform, FrontSide and
// DrawSpecznaks all branch on this.
bool TDrCut::IsPocket() const
{
    return FCut->CutType() == fctExtrusion;
}

QString TDrCut::Caption() const
{
    return FCut->Sign().isEmpty() ? FCut->Name() : FCut->Sign();
}

bool TDrCut::SectionMirrored() const
{
    const T2DElement *e = CutsLongest(FCut->Trajectory());
    if (!e)
        return false;
    const double a = CutsNormalAngle(*e);
    // Angles above 180 and below 360 are mirrored, and so is 0, while 180 is not. Thus 270 and 0
    // give true, 90 and 180 false. The tolerance makes 359.9995 count as 0 and 180.0005 as 180.
    return a > 180 + CutsEps || a < CutsEps || a > 360 - CutsEps;
}

void TDrCut::MakeFromPanel(TFurnPanel &APanel)
{
    TDesigner3D *ds = APanel.DS();
    // 1. The panel and a copy of it.
    T3DPtr<TExtrusionBody> panel = TObject3D::CreateTemp<TExtrusionBody>(ds);
    panel->Contour().Assign(APanel.Contour());
    panel->SetThickness(FPanelHighZ - FPanelLowZ);
    panel->SetPositionZ(FPanelLowZ);
    panel->Build();
    CutsBake(*panel);
    // Taken before any boolean, because step 3 needs the whole panel twice and the first operation
    // changes its operands.
    T3DPtr<TSolidBody> panelCopy = CutsCopyBody(*panel);

    // 2. The groove solid: a body per connected chain of a channel's path.
    std::vector<T3DPtr<TSolidBody>> parts;
    if (IsPocket()) {
        parts.push_back(FCut->CreateBody(&APanel));
    } else {
        T2DElemList rest;
        rest.AddList(FCut->Trajectory(), true);
        while (rest.Count() > 0) {
            T2DElemList chain;
            // Ends the loop when no further chain can be taken out of the rest, which would
            // otherwise never become empty.
            if (!rest.FindContour(chain, false))
                break;
            std::unique_ptr<TFurnCut> one = TFurnCut::CreateTemp(nullptr);
            one->Assign(*FCut);
            one->Trajectory().Clear();
            one->Trajectory().AddList(chain, true);
            parts.push_back(one->CreateBody(&APanel));
        }
    }
    std::erase_if(parts, [](const T3DPtr<TSolidBody> &B) { return !B || !B->TriCount(); });
    // With no groove body the two views stay as they were, which for a new item means empty.
    if (parts.empty())
        return;
    T3DPtr<TSolidBody> groove = std::move(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) {
        // The chains are joined into one solid first, so that where they overlap or meet no inner
        // edges reach the views.
        CutsBoolean(*groove, *parts[i], csgfUnion);
        CutsMoveTriLists(*parts[i], *groove);
    }
    parts.clear();
    T3DPtr<TSolidBody> grooveCopy = CutsCopyBody(*groove);

    // 3. Panel minus grooves, panel intersected with grooves.
    CutsBoolean(*panel, *groove, csgfSubstraction);
    CutsMoveTriLists(*groove, *panel);
    CutsBoolean(*panelCopy, *grooveCopy, csgfIntersection);
    CutsMoveTriLists(*grooveCopy, *panelCopy);

    // 4. The two views, both keeping the panel's x and y.
    const auto view = [&](const TMatrix4 &M, bool Inverted, TDrHLLines &Out) {
        // The settings apply to the objects added after them. The cut panel adds no edges of its
        // own and serves to hide. The intersection, which is the groove's own volume, gives the
        // lines but no triangles, so it hides nothing. The result is the groove's edges as covered
        // by the remaining panel.
        THLModel hl;
        hl.TransformationMatrix = M;
        hl.InvertedMatrix = Inverted;
        hl.AddEdgeMode = hlaemDoNotAdd;
        hl.AddObject(panel.get());
        hl.AddEdgeMode = hlaemAuto;
        hl.AddTriangles = false;
        hl.AddObject(panelCopy.get());
        hl.HideLines();
        CutsTakeView(hl, Out);
    };
    TMatrix4 negZ = IdentityMatrix;
    // Reversing z turns the viewing side around and leaves x and y alone, so both results lie on
    // the same panel contour.
    negZ[2][2] = -1;
    view(negZ, false, *FFrontCut);
    view(IdentityMatrix, true, *FBackCut);
}

void TDrCut::Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis)
{
    const bool mirror = MirrorAxis != sNone;
    FFrontCut->Transform(Mt);
    FBackCut->Transform(Mt);
    // The path keeps its direction: the section's own x is negated below.
    FCut->Trajectory().Transform(Mt);
    for (T2DElement *e : *FPanelContour)
        TransformDrawingElem(*e, Mt, mirror);
    // Only a pocket's contour lies in the panel plane and follows the matrix. A channel's section
    // has its own axes.
    if (IsPocket())
        FCut->Contour().Transform(Mt);
    if (!mirror)
        return;
    // Mirroring shows the panel from its other side, so front and back lines change places and the
    // flag for marks and notes flips with them.
    std::swap(FFrontCut, FBackCut);
    FDrawSPC = !FDrawSPC;
    // Negating swaps the limits, so they are sorted again: a panel from 0 to 18 becomes one from
    // -18 to 0 and high stays above low.
    const double high = std::max(-FPanelHighZ, -FPanelLowZ), low = std::min(-FPanelHighZ, -FPanelLowZ);
    FPanelHighZ = high;
    FPanelLowZ = low;
    // FrontSide reads a pocket's side from this sign, so the sign has to change with the side.
    FCut->SetThickness(-FCut->Thickness());
    if (!IsPocket()) {
        const T2DMatrix negX = Make2DScale(-1, 1);
        FCut->Contour().Transform(negX);
        FProfile->Transform(negX);
    }
}

bool TDrCut::FrontSide() const
{
    if (IsPocket())
        return FCut->Thickness() < 0;
    T2DPoint mn, mx;
    const T2DElemList &s = FCut->Contour();
    if (s.Count() == 0)
        return false;
    s.Gabarits(mn, mx);
    // For a panel from 0 to 18, a section from 0 to 8 reaches the low face alone and gives false,
    // and one from 10 to 18 gives true. One that reaches both faces or neither is decided by area
    // below.
    const bool reachesLow = mn.y < FPanelLowZ + CutsEps;
    const bool reachesHigh = !(mx.y < FPanelHighZ - CutsEps);
    if (reachesLow && !reachesHigh)
        return false;
    if (mn.y > FPanelLowZ + CutsEps && mx.y > FPanelHighZ - CutsEps)
        return true;
    // Which half of its box holds more of the section: the outline as a
    // polygon clipped at the middle height.
    T2DElemList chain;
    chain.AddList(s, true);
    // The points must follow each other round the outline, or the area sums would be meaningless.
    // A point repeated where two elements meet adds no area.
    chain.OrderContours(false);
    std::vector<T2DPoint> poly;
    TVectorList pts;
    for (const T2DElement *e : chain) {
        pts.Clear();
        e->Approximate(0.01, pts, 0);
        for (int i = 0; i < pts.Count(); ++i)
            poly.push_back(T2DPoint{pts[i].x, pts[i].y});
    }
    const double mid = (mn.y + mx.y) / 2;
    const auto areaAbove = [&](bool Above) {
        std::vector<T2DPoint> clip;
        const auto in = [&](const T2DPoint &P) { return Above ? P.y >= mid : P.y <= mid; };
        for (size_t i = 0; i < poly.size(); ++i) {
            const T2DPoint &a = poly[i], &b = poly[(i + 1) % poly.size()];
            if (in(a))
                clip.push_back(a);
            // An edge that crosses the middle height adds its crossing point. The height test
            // avoids dividing by almost nothing.
            if (in(a) != in(b) && std::abs(b.y - a.y) > 1e-12) {
                const double t = (mid - a.y) / (b.y - a.y);
                clip.push_back(T2DPoint{a.x + (b.x - a.x) * t, mid});
            }
        }
        double sum = 0;
        for (size_t i = 0; i < clip.size(); ++i) {
            const T2DPoint &a = clip[i], &b = clip[(i + 1) % clip.size()];
            sum += a.x * b.y - b.x * a.y;
        }
        return std::abs(sum) / 2;
    };
    // A section 18 high, 10 wide at the top and 4 at the bottom has 76.5 above the middle and 49.5
    // below, so it gives true. Equal halves, as in a rectangle, give false, and the margin keeps
    // rounding from deciding.
    return areaAbove(true) > areaAbove(false) + 1e-9;
}

void TDrCut::Draw(uint32_t Color)
{
    Clear();
    TDraftState &st = DraftState();
    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(),
                                 TranslateText("Траектория паза") + QLatin1Char(' ') + QLatin1Char('"') +
                                     FCut->Name() + QLatin1Char('"'),
                                 false);
        // The back lines are not drawn here. A mirrored view shows them because Transform has
        // swapped them into FFrontCut.
        FFrontCut->Draw(block->Structur, Color);
    }
    DrawSpecznaks();
}

QString TDrCut::NoteText() const
{
    const auto oneLine = [](QString S) {
        // Line breaks are removed without a space in their place, so two lines run together. A
        // sign made of spaces alone becomes empty and the name is used instead.
        S.remove(QLatin1Char('\r'));
        S.remove(QLatin1Char('\n'));
        return S.trimmed();
    };
    QString text = oneLine(FCut->Sign());
    if (text.isEmpty())
        text = oneLine(FCut->Name());
    if (text.isEmpty())
        text = TranslateText("Паз") + QString::number(FNumber);
    return text;
}

void TDrCut::DrawSpecznaks()
{
    const bool pocket = IsPocket();
    if (pocket ? FCut->Contour().Count() == 0 : FCut->Trajectory().Count() == 0)
        return;
    std::unique_ptr<T2DElement> ref;
    double halfExtent = 0;
    double normal = 90;
    if (pocket) {
        ref = TDrawingCalc::GetMaxLengthElem(FCut->Contour(), *FPanelContour);
        if (!ref)
            return;
        normal = CutsNormalAngle(*ref);
    } else {
        const T2DElement *longest = CutsLongest(FCut->Trajectory());
        normal = CutsNormalAngle(*longest);
        T2DElemList section;
        TCutViewDrawer::GetSubContourForDrawings(*this, section);
        T2DElemList moved;
        moved.AddCopy(*longest);
        if (section.Count() > 0) {
            double x1, x2;
            CutsMinMaxX(section, x1, x2);
            // The mark is centred on the groove, not on its path. For a section from -2 to 8 the
            // half width is 5 and the path element is shifted sideways by 3.
            halfExtent = (x2 - x1) / 2;
            const double mid = (x1 + x2) / 2;
            if (std::abs(mid) > 1e-9)
                TDrawingCalc::EkvidistContour(moved, mid);
        }
        // Falls back to the unshifted element if the offset left nothing.
        ref = moved.Count() > 0 ? moved.Objects(0)->MakeCopy() : longest->MakeCopy();
        FAddSymRotate = std::abs(normal - 90) >= CutsEps;
    }
    // Tested only now because FAddSymRotate, set above for a channel, is needed by the section
    // label even when this view carries no marks.
    if (!FDrawSPC)
        return;
    const TCreateDrawingsParamsDrawingAdvanced *adv = CutsAdvParams();
    if (!adv)
        return;
    TDraftState &st = DraftState();
    if (adv->CutsViewDraw) {
        double a = normal;
        // Turns the mark round for the same grooves whose section TCutViewDrawer::Draw mirrors, so
        // that the mark and the section agree.
        if (SectionMirrored())
            a += 180;
        // The doubled text height holds for the section mark alone. The leader below uses the
        // restored height.
        TDraftValueScope<double> height(st.ParRazmer80.htxtrn, 2 * st.ParRazmer80.htxtrn);
        BuildSectionMarks(OblBufer(), CutsPnt(CutsMiddle(*ref)), TDrawingCalc::GetSymbolAlfavit(FNumber, true),
                          a * std::numbers::pi / 180, halfExtent);
    }
    if (adv->CutsDrawSpecznak) {
        const T2DPoint p13 = CutsPointAt(*ref, 1.0 / 3), p23 = CutsPointAt(*ref, 2.0 / 3);
        T2DPoint mn, mx;
        FPanelContour->Gabarits(mn, mx);
        const T2DPoint c{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2};
        T2DPoint start;
        double angle;
        int dir;
        // The note starts from whichever of the two points is nearer the middle of the panel's
        // box, the second on a tie, and leans towards that middle in x. In a 600 by 400 panel, a
        // path from (100, 100) to (400, 100) offers (200, 100) and (300, 100). The second is
        // nearer to (300, 200), so the leader goes up at 120 degrees with its shelf to the left.
        if (Distance2D(p23, c) > Distance2D(p13, c)) {
            start = p13;
            const bool left = start.x >= c.x;
            angle = left ? 240 : 300;
            dir = left ? -1 : 1;
        } else {
            start = p23;
            const bool left = start.x >= c.x;
            angle = left ? 120 : 60;
            dir = left ? -1 : 1;
        }
        // Dividing by the sheet scale keeps the leader's length on paper constant: a height of 3.5
        // at scale 0.1 gives 140 drawing units.
        const double len = 4 * st.ParRazmer80.htxtrn / st.mstb;
        const double r = angle * std::numbers::pi / 180;
        const Pnt a = CutsPnt(start);
        const Pnt b{a.xp + len * std::cos(r), a.yp + len * std::sin(r)};
        const QString text = NoteText();
        double shelfEnd = b.xp;
        BuildLeaderTwoTexts(OblBufer(), 1, dir, 0, text, QString(), 1, 0, shelfEnd, b, a, 1);
    }
}

// ---------------------------------------------------------------------------
// TDrCutList

TDrCutList::TDrCutList() = default;
TDrCutList::~TDrCutList() = default;

TDrCut *TDrCutList::AddItem(TFurnPanel &APanel, const T2DElemList *AOutline)
{
    auto d = std::make_unique<TDrCut>();
    // Counted before the item is added, so numbering starts at 1. The number gives the section its
    // letter and is the last resort for the note text.
    d->FNumber = Count() + 1;
    d->FPanelHighZ = APanel.HighZ();
    d->FPanelLowZ = APanel.LowZ();
    if (AOutline)
        d->FPanelContour->AddList(*AOutline, true);
    FItems.push_back(std::move(d));
    // The list owns the item. The pointer stays valid when further items are added, since the
    // vector moves just the owning pointers.
    return FItems.back().get();
}

namespace {

// Solid booleans and hidden-line removal are run in these modes alone. In the others the front and
// back lines stay empty, while path, section and outline are still filled.
bool CutsMakesViews()
{
    const TDrawingMode m = CreateDrawingsParams().Mode();
    return m == dmDefault || m == dmPreview || m == dmCuttingBirka;
}

} // namespace

TDrCut *TDrCutList::AddNew(const TFurnCut &ACut, TFurnPanel &APanel, const T2DElemList *AOutline)
{
    const bool channel = ACut.Trajectory().Count() > 0 && ACut.Contour().Count() > 0;
    // The depth may have either sign, as the sign tells the pocket's side.
    const bool pocket = ACut.Contour().Count() > 0 && std::abs(ACut.Thickness()) >= CutsEps;
    // A rejected groove takes no number, so the letters of the others have no gap.
    if (!channel && !pocket)
        return nullptr;
    TDrCut *d = AddItem(APanel, nullptr);
    d->AssignCut(ACut);
    if (CutsMakesViews())
        d->MakeFromPanel(APanel);
    // MakeFromPanel does not read this outline; the sections and marks do. Without it CutsClassify
    // takes both ends as inside the panel.
    if (AOutline)
        d->FPanelContour->AddList(*AOutline, true);
    return d;
}

void TDrCutList::AddButts(TFurnPanel &APanel, const T2DElemList *AOutline)
{
    const TFurnButtList &butts = APanel.Butts();
    // The first groove of each cut index.
    std::vector<std::pair<int, TDrCut *>> byIndex;
    for (int i = 0; i < butts.Count(); ++i) {
        TFurnButt &b = *butts[i];
        if (!b.Profile() || b.Profile()->Count() == 0)
            continue;
        T2DElemList traj;
        b.MakeTrajectory(&APanel, traj);
        if (b.CutIndex() != -1) {
            TDrCut *first = nullptr;
            for (const auto &[idx, d] : byIndex)
                if (idx == b.CutIndex())
                    first = d;
            if (first) {
                // Edges that share a cut index form one groove: indices 2, 2 and -1 give two
                // items, the first with both paths. An index of -1 is never merged.
                first->FCut->Trajectory().AddList(traj, true);
                continue;
            }
        }
        const bool assigned = b.CutAssigned();
        std::unique_ptr<TFurnCut> cut = TFurnCut::CreateTemp(nullptr);
        if (assigned) {
            cut->Assign(*b.Cut());
        } else {
            // An edge without an assigned cut passes on just its name and material. What its
            // section view draws is the profile added below.
            cut->SetName(b.Sign());
            cut->SetMaterial(b.Material());
        }
        // The path comes from the edge in both cases, so one brought along by an assigned cut is
        // dropped first.
        cut->Trajectory().Clear();
        cut->Trajectory().AddList(traj, true);
        TDrCut *d = AddItem(APanel, nullptr);
        d->AssignCut(*cut);
        d->FProfile->AddList(*b.Profile(), true);
        if (b.CutIndex() != -1)
            byIndex.emplace_back(b.CutIndex(), d);
        if (assigned && CutsMakesViews())
            d->MakeFromPanel(APanel);
        if (AOutline)
            d->FPanelContour->AddList(*AOutline, true);
    }
}

// Copies keep the numbers they had in Source and are not renumbered, so their letters still match.
void TDrCutList::AddList(const TDrCutList &Source)
{
    for (const auto &s : Source.FItems) {
        auto d = std::make_unique<TDrCut>();
        d->Assign(*s);
        FItems.push_back(std::move(d));
    }
}

TDrCut *TDrCutList::Add(std::unique_ptr<TDrCut> ACut)
{
    FItems.push_back(std::move(ACut));
    return FItems.back().get();
}

void TDrCutList::Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis)
{
    for (const auto &d : FItems)
        d->Transform(Mt, MirrorAxis);
}

// ---------------------------------------------------------------------------
// Sections

void TCutViewDrawer::GetSubContourForDrawings(TDrCut &ACut, T2DElemList &Out)
{
    T2DElemList r, s;
    bool solid;
    // Out is left untouched when the groove does not show, which DrawSpecznaks takes as a zero
    // half width.
    if (!CutsSection(ACut, r, s, solid) || s.Count() == 0)
        return;
    T2DElemList ra, sb;
    // The two lists own what the boolean puts in them, and Out receives copies, so nothing in Out
    // depends on them after the return.
    ra.SetOwnsObjects(true);
    sb.SetOwnsObjects(true);
    ContoursBoolean(r, s, 2, ra, sb);
    Out.AddList(sb, true);
    Out.AddList(ra, true);
}

void TCutViewDrawer::GetSubContour(TFurnPanel &APanel, const TFurnCut &ACut, T2DElemList &Out)
{
    // A temporary item carries the limits and the outline that CutsSection reads. No views are
    // made for it.
    TDrCut cut;
    cut.AssignCut(ACut);
    cut.FPanelHighZ = APanel.HighZ();
    cut.FPanelLowZ = APanel.LowZ();
    cut.FPanelContour->AddList(APanel.Contour(), true);
    GetSubContourForDrawings(cut, Out);
}

void TCutViewDrawer::Draw(TDrCut &ACut)
{
    Clear();
    if (ACut.FCut->Contour().Count() == 0 && ACut.FProfile->Count() == 0)
        return;
    TDraftState &st = DraftState();
    const QString caption = ACut.Caption();
    const TCreateDrawingsParamsDrawingAdvanced *adv = CutsAdvParams();

    bool placed = false;
    // A fragment file registered under the groove's name replaces the computed section. If there
    // is none, or it cannot be read, placed stays false and the section is built below.
    if (adv && adv->CutsUseFragmets)
        if (const TVtCutSymbol *sym = CreateDrawingsParams().CutSymbols.FindSymbol(ACut.FCut->Name())) {
            const QString file = sym->Fragment;
            TOblBufer &temp = TempBufer();
            // The temporary buffer is emptied before the read and again afterwards, so nothing is
            // left in it for its next user.
            temp.AllClear();
            double mstb = 1;
            bool read = false;
            if (!file.isEmpty() && QFileInfo(file).isFile())
                try {
                    read = TRWFiles::ReadFrgFromFileMstb(file, temp, mstb);
                } catch (const EStreamError &) {
                    read = false;
                }
            if (read) {
                const Pnt base = st.KomPoints[3];
                temp.DeleteMebelElems();
                {
                    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
                    TBlock *block = AddBlock(OblBufer(), TranslateText("Фрагмент сечения паза"), false);
                    // Directs the placed fragment into the new block; RevertBufer below is its
                    // counterpart and must follow.
                    SetDrBufer(&block->Structur);
                }
                {
                    TDraftValueScope<bool> quiet(st.DrawOff, true);
                    // Scales the fragment from its own scale to the sheet's: one stored at 0.2 is
                    // doubled on a sheet at 0.1.
                    PlaceTempBufer(Pnt{0, 0}, base, true, 0, mstb / st.mstb, true, &OblBufer());
                }
                RevertBufer();
                placed = true;
            }
            temp.AllClear();
        }

    if (!placed) {
        T2DElemList r, s;
        bool solid = false;
        CutsSection(ACut, r, s, solid);
        ACut.FNotMakeSeparateLines = solid;
        T2DElemList p;
        p.AddList(*ACut.FProfile, true);
        T2DElemList rCut, sCut;
        rCut.SetOwnsObjects(true);
        sCut.SetOwnsObjects(true);
        // Without a panel rectangle just the profile is drawn. Without a groove section the
        // rectangle is shown whole.
        if (r.Count() > 0) {
            if (s.Count() > 0)
                ContoursBoolean(r, s, 0, rCut, sCut);
            else
                rCut.AddList(r, true);
        }
        if (ACut.SectionMirrored()) {
            const T2DMatrix negX = Make2DScale(-1, 1);
            rCut.Transform(negX);
            sCut.Transform(negX);
            p.Transform(negX);
        }
        T2DElemList w;
        if (!ACut.FNotMakeSeparateLines) {
            const double t = ACut.FPanelHighZ - ACut.FPanelLowZ;
            // Upright lines as high as the panel is thick are the ends of the drawn piece. They
            // move to a list of their own with another line style. With a thickness of 18, an
            // upright of 18 moves and a groove wall of 8 stays. The loop runs backwards because
            // Extract shifts the later indices.
            for (int i = rCut.Count() - 1; i >= 0; --i) {
                const T2DElement *e = rCut.Objects(i);
                if (!e->IsLine())
                    continue;
                const T2DLine &l = e->AsLine();
                if (std::abs(l.Pos1.x - l.Pos2.x) < CutsEps && std::abs(l.ObjLength() - t) < CutsEps)
                    w.Add(std::unique_ptr<T2DElement>(rCut.Extract(i)));
            }
        }
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(), TranslateText("Сечение паза"), false);
        TOblBufer &b = block->Structur;
        const auto outline = [&](TOblBufer &Into) {
            ElemListToObl(&Into, rCut, 1, NoElementColor);
            ElemListToObl(&Into, w, 6, NoElementColor);
            ElemListToObl(&Into, sCut, 1, NoElementColor);
        };
        outline(b);
        const TPColor hatchColor = st.LineTypeColors[2];
        if (rCut.Count() + w.Count() + sCut.Count() > 0) {
            TStrih *h = AddStrih(b, hatchColor, st.ParStrih.TypStrihV, st.ParStrih.StepStrihV, st.ParStrih.NaklStrihV);
            // The hatch takes the same three lists as its boundary. The end lines in w must be
            // among them, or the boundary would be open where they were taken out.
            outline(h->Structur);
        }
        if (p.Count() > 0) {
            ElemListToObl(&b, p, 1, NoElementColor);
            TStrih *h = AddStrih(b, hatchColor, 2, st.ParStrih.StepStrihV, st.ParStrih.NaklStrihV);
            ElemListToObl(&h->Structur, p, 1, NoElementColor);
        }
        // Dimensions are given for the groove's part of the outline, after any mirroring, and not
        // for the panel piece around it.
        TSizeDrawer::DrawSizesContour(sCut, b);
    }

    // The label above the section, centred. Both coordinates are drawing
    // units at the sheet's scale.
    const QString letter = TDrawingCalc::GetSymbolAlfavit(ACut.FNumber, true);
    // Measured after the section or fragment is in the layer, since the label is placed from these
    // bounds.
    const TBoundRect2P g = Gabarits();
    const Pnt at{(g.BottomLeft.xp + g.TopRight.xp) / 2, g.TopRight.yp + 2 / st.mstb};
    const int before = OblBufer().Count();
    BuildViewLabel(OblBufer(), at, caption, ACut.FAddSymRotate, letter + QLatin1Char('-') + letter, st.mstb);
    // The label may add nothing, and then the last element would belong to the section. If it was
    // added, it is moved left by half its width: one 40 wide goes back by 20 and so stands
    // centred.
    if (OblBufer().Count() > before) {
        TElement *sign = OblBufer().Items(OblBufer().Count() - 1);
        Pnt a, b;
        sign->Gabarit(a, b);
        sign->Sdwig(-(b.xp - a.xp) / 2, 0);
    }
}

void TCutsViewDrawer::Draw(TDrCutList &ACuts)
{
    List().Clear();
    Clear();
    const double gap = 2 * DraftState().ParRazmer80.htxtrn;
    for (int i = 0; i < ACuts.Count(); ++i) {
        TDrCut &cut = *ACuts[i];
        if (cut.FCut->Trajectory().Count() == 0)
            continue;
        auto d = std::make_unique<TCutViewDrawer>();
        d->Draw(cut);
        if (i > 0) {
            // The section is first aligned with what is already drawn and then moved clear of it
            // by the gap. The second step measures the bounds left by the first, so their order
            // matters.
            const Pnt a = TDrawersAligner::MoveItemAlignment(Gabarits(), d->Gabarits(), TAlign::alTop,
                                                             TAlignment::taCenter, TVerticalAlignment::taVerticalCenter);
            d->OblBufer().MoveElements(a, false);
            const Pnt o = TDrawersAligner::MoveItemOffset(*this, *d, TAlign::alTop, gap, 0, true);
            d->OblBufer().MoveElements(o, false);
        }
        // Copied after the moves. The layer's bounds now include this section, and the next one is
        // placed against them.
        d->DrawTo(OblBufer());
        List().Add(std::move(d));
    }
}

} // namespace drawings
