// How a panel is placed on its drawing: turned, mirrored, its holes brought
// into its own coordinates, its dimension base corner; and the contour
// helpers of the panel drawers.
#include "drawings/DrawingsClasses.h"

#include "drawings/DrawingsParams.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace drawings {

namespace {

constexpr double PlacementTwoPi = 2 * std::numbers::pi;

// The tolerance is absolute and sign-blind, so an angle just under 2 pi does not count as zero
// here; callers pass the angle through AngleNormalize first.
bool PlacementNearZero(double Angle)
{
    return std::fabs(Angle) < GeomAccuracy;
}

T2DMatrix PlacementMirror2D(TSortAxis Axis)
{
    switch (Axis) {
    case sAxisX:
        return Make2DScale(-1, 1);
    case sAxisY:
        return Make2DScale(1, -1);
    default:
        return Identity2DMatrix;
    }
}

// Distance of P from the nearest element of the contour (infinite for an
// empty contour).
double PlacementContourDistance(const T2DElemList &Contour, const T2DPoint &P)
{
    double d = std::numeric_limits<double>::infinity();
    for (const T2DElement *e : Contour)
        d = std::min(d, e->DistanceToPoint(P));
    return d;
}

// On equal lengths the element met first wins, since only a strictly longer one replaces it. An
// empty list gives null, and the pointer still belongs to the list.
const T2DElement *PlacementLongest(const T2DElemList &List)
{
    const T2DElement *best = nullptr;
    for (const T2DElement *e : List)
        if (!best || e->ObjLength() > best->ObjLength())
            best = e;
    return best;
}

} // namespace

// Brings an angle to 0..2 pi by adding or taking away whole rounds, so -pi/2 becomes 3 pi/2.
double TDrawingCalc::AngleNormalize(double Ang)
{
    // A turn of more than one round below zero still ends in 0..2 pi.
    while (Ang < 0)
        Ang += PlacementTwoPi;
    while (Ang > PlacementTwoPi)
        Ang -= PlacementTwoPi;
    // A full round, or a tiny negative angle that has just become almost 2 pi, collapses to 0, so
    // that callers testing for "no turn" recognise it.
    if (std::fabs(Ang - PlacementTwoPi) < GeomAccuracy)
        Ang = 0;
    return Ang;
}

// Decides by majority, and each comparison is strict: a tie, including a panel with no holes or
// cuts, leaves the panel unmirrored.
bool TDrawingCalc::NeedMirrorPanel(TFirstViewMirror MirrorType, const std::vector<TDrilledHole *> &Holes,
                                   const std::vector<bool> &CutsOnFace)
{
    int front = 0, back = 0, throughFromBack = 0, throughFromFace = 0;
    for (const TDrilledHole *h : Holes) {
        if (!HoleIsUsed(*h))
            continue;
        if (THoleType::IsFrontHole(*h))
            ++front;
        else if (THoleType::IsBackHole(*h))
            ++back;
        else if (THoleType::IsSkvoznHole(*h)) {
            // A through hole whose direction has practically no Z part tells no side and is
            // counted in neither group.
            if (h->Direction.z > GeomAccuracy)
                ++throughFromBack;
            else if (h->Direction.z < -GeomAccuracy)
                ++throughFromFace;
        }
    }
    switch (MirrorType) {
    case fvmMaxBackHoles:
        return back > front;
    case fvmMinBackHoles:
        return front > back;
    case fvmMaxSkvoznHoles:
        return throughFromBack > throughFromFace;
    case fvmMaxCuts: {
        const int onFace = int(std::count(CutsOnFace.begin(), CutsOnFace.end(), true));
        const int notOnFace = int(CutsOnFace.size()) - onFace;
        // Equal cut counts, also 0 and 0, hand the decision to the holes. With cuts {true, false,
        // false} it is 1 against 2, so the panel is mirrored whatever its holes are.
        if (onFace == notOnFace)
            return back > front;
        return notOnFace > onFace;
    }
    default:
        return false;
    }
}

// The length modes compare strictly, so a square panel is not turned; the texture modes ignore the
// sizes, and a panel without texture stays as it is.
bool TDrawingCalc::NeedRotatePanel(TRotatePanel RotatePanel, double GWidth, double GHeight,
                                   TFurnTextureOrientation Texture)
{
    switch (RotatePanel) {
    case rpLengthAxisX:
        return GHeight > GWidth;
    case rpLengthAxisY:
        return GWidth > GHeight;
    case rpTextureAxisX:
        return Texture == ftoVertical;
    case rpTextureAxisY:
        return Texture == ftoHorizontal;
    default:
        return false;
    }
}

// Texture direction outranks size: a horizontal texture never exchanges the sizes, even on a tall
// panel. Only without texture does the longer side decide.
bool TDrawingCalc::NeedExchangeGabs(TFurnTextureOrientation Texture, double GWidth, double GHeight)
{
    return Texture == ftoVertical || (Texture == ftoNone && GHeight > GWidth);
}

T2DMatrix TDrawingCalc::GetMirror2DMatrixNorm(TSortAxis Axis, double AngR)
{
    const double a = AngleNormalize(AngR);
    const T2DMatrix turn = PlacementNearZero(a) ? Identity2DMatrix : Make2DRotation(a);
    return Multiply2DMatrix(PlacementMirror2D(Axis), turn);
}

// The factors stand in the reverse order of GetMirror2DMatrixNorm. As a mirror is its own inverse,
// this matrix with the angle negated undoes the one built there, so the two orders must be kept in
// step.
T2DMatrix TDrawingCalc::GetMirror2DMatrixObr(TSortAxis Axis, double AngR)
{
    return Multiply2DMatrix(Make2DRotation(AngR), PlacementMirror2D(Axis));
}

TMatrix4 TDrawingCalc::GetMirror3DMatrix(TSortAxis Axis, double AngR)
{
    // The mirror is a half turn in space, not a reflection: for sAxisX a point (x, y, z) goes to
    // (-x, y, -z). In the plane this equals the 2D mirror, while Z changes sign and the panel's
    // two faces swap.
    TMatrix4 mirror = IdentityMatrix;
    if (Axis == sAxisX)
        mirror = MakeRotationMatrixY(std::numbers::pi);
    else if (Axis == sAxisY)
        mirror = MakeRotationMatrixX(std::numbers::pi);
    return MatrixMultiply(MakeRotationMatrixZ(AngR), mirror);
}

// Changes the holes in place, so a second call with the same matrix moves them again. Directions
// are only rotated, because a shift must not alter them.
void TDrawingCalc::TransformHoles(const TMatrix4 &Matrix3, const std::vector<TDrilledHole *> &AHoles)
{
    for (TDrilledHole *h : AHoles) {
        h->Position = VectorTransform(h->Position, Matrix3);
        h->Direction = VectorRotate(h->Direction, Matrix3);
    }
}

void TDrawingCalc::EkvidistContour(T2DElemList &List, double Offs)
{
    if (List.Count() == 0)
        return;
    // The sign of the offset picks the side: a negative one is carried out as a positive offset of
    // the reversed contour. The reference point is taken after this, from the first element as it
    // then stands.
    if (Offs < 0) {
        List.InvertDirection();
        Offs = -Offs;
    }
    T2DPoint ref{};
    OffsetMidPoint(*List.First(), ref, 100 * GeomAccuracy);
    T2DElemList result;
    EquidistantContour(List, result, ref, Offs, 1, 3);
    List.Clear();
    List.AddList(result, true);
}

void TDrawingCalc::DeleteInvalidsElemsInContour(T2DElemList &List)
{
    // Running from the end keeps the indexes still to be visited valid after a deletion. The
    // negated comparison also removes an element whose length is not a number.
    for (int i = List.Count() - 1; i >= 0; --i)
        if (!(List.Objects(i)->ObjLength() > GeomTinyEps))
            List.Delete(i);
}

// Finds the longest stretch of the contour that lies on the panel. If a line of 100 sticks out by
// 60, it is split into 40 and 60, the middle of the 60 lies outside, and the 40 is returned.
std::unique_ptr<T2DElement> TDrawingCalc::GetMaxLengthElem(const T2DElemList &Contour, const T2DElemList &PanelContour)
{
    if (Contour.Count() == 0)
        return nullptr;
    T2DElemList pieces;
    SplitElementsAtIntersections(Contour, PanelContour, pieces);
    const T2DElement *best = nullptr;
    for (const T2DElement *e : pieces) {
        T2DPoint mid{};
        if (!e->PointOn(0.5, mid))
            continue;
        // The border counts as part of the panel, so a piece running along the panel's contour is
        // kept whatever the inside test says of it.
        if (PlacementContourDistance(PanelContour, mid) >= GeomAccuracy && !PanelContour.IsPointInside(mid))
            continue;
        if (!best || e->ObjLength() > best->ObjLength())
            best = e;
    }
    // With no piece on the panel the longest whole element serves instead, so only an empty
    // contour gives null.
    if (!best)
        best = PlacementLongest(Contour);
    // A copy is needed because the chosen piece belongs to a local list that ends with this call.
    return best->MakeCopy();
}

T2DPoint TDrawingCalc::MaxPnt(const T2DPoint &P1, const T2DPoint &P2, TSortAxis SortAxis)
{
    // Only the chosen coordinate is compared, and every axis but sAxisX means Y. On a tie both
    // this and MinPnt return P2.
    return (SortAxis == sAxisX ? P1.x > P2.x : P1.y > P2.y) ? P1 : P2;
}

T2DPoint TDrawingCalc::MinPnt(const T2DPoint &P1, const T2DPoint &P2, TSortAxis SortAxis)
{
    return (SortAxis == sAxisX ? P1.x < P2.x : P1.y < P2.y) ? P1 : P2;
}

// ---------------------------------------------------------------------------

int PanelTypeByOrientation(const TFurnPanel &Panel)
{
    // The panel's own Z axis is its normal; the global axis it leans to most gives the type: X
    // vertical, Y horizontal, Z frontal. On ties X wins over both others and Z over Y, so (0, 0.7,
    // 0.7) is frontal.
    const TVector3d n = Panel.N3DObjectToGlobal(TVector3d(0, 0, 1));
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return ptVertical;
    if (az >= ay)
        return ptFrontal;
    return ptHorizontal;
}

// Snaps a vector to the signed axis of its largest component: (0.2, -0.9, 0.3) gives (0, -1, 0).
// Ties go to X, then Y, and a zero vector gives +X.
TVector3d PrincipalDirection(const TVector3d &V)
{
    const double ax = std::fabs(V.x), ay = std::fabs(V.y), az = std::fabs(V.z);
    if (ax >= ay && ax >= az)
        return TVector3d(V.x < 0 ? -1 : 1, 0, 0);
    if (ay >= az)
        return TVector3d(0, V.y < 0 ? -1 : 1, 0);
    return TVector3d(0, 0, V.z < 0 ? -1 : 1);
}

void HolesToPanelCoords(const std::vector<TDrilledHole *> &Holes, const TFurnPanel &Panel)
{
    if (Panel.Bent()) {
        for (TDrilledHole *h : Holes) {
            const TVector3d p = Panel.V3DGlobalToObject(h->Position);
            // A hole away from the contour is drilled into a face: its direction is set square to
            // the panel, pointing from the half of the thickness it starts in towards the other. A
            // hole on the contour is an edge hole and keeps its own direction, found by converting
            // a second point along it.
            if (PlacementContourDistance(Panel.Contour(), T2DPoint{p.x, p.y}) >= GeomAccuracy)
                h->Direction = p.z <= Panel.MiddleZ() ? TVector3d(0, 0, 1) : TVector3d(0, 0, -1);
            else
                h->Direction = Panel.V3DGlobalToObject(h->Position + h->Direction) - p;
            // Stored last, because the edge branch still needs the global position.
            h->Position = p;
        }
        return;
    }
    const TMatrix4 inv = MatrixInvert(Panel.GlobalMatrix());
    for (TDrilledHole *h : Holes) {
        h->Transform(inv);
        // The sign is tested after the transform, when the direction is already in panel
        // coordinates.
        if (h->Contour() && h->Direction.z < 0)
            h->Contour()->Transform(Make2DScale(-1, 1));
    }
}

// Reports the turn and then the mirror that bring the panel into its view, each only when needed,
// so Action may not be called at all.
void PanelViewOrientation(const TFurnPanel &Panel, const TPanelViewAction &Action)
{
    TVector3d a, b, c;
    switch (PanelTypeByOrientation(Panel)) {
    case ptHorizontal:
        a = TVector3d(1, 0, 0), b = TVector3d(0, 0, -1), c = TVector3d(0, -1, 0);
        break;
    case ptVertical:
        a = TVector3d(0, 0, 1), b = TVector3d(0, 1, 0), c = TVector3d(1, 0, 0);
        break;
    default:
        a = TVector3d(1, 0, 0), b = TVector3d(0, 1, 0), c = TVector3d(0, 0, -1);
        break;
    }
    auto local = [&Panel](const TVector3d &V) { return Panel.N3DGlobalToObject(V); };
    TVector3d d = PrincipalDirection(local(b));
    // A direction along the panel's own Z can not define a turn in its plane, so the next axis is
    // tried.
    if (std::fabs(d.z) >= GeomAccuracy)
        d = PrincipalDirection(local(c));
    if (std::fabs(d.z) >= GeomAccuracy)
        d = PrincipalDirection(local(a));
    TVector3d n(0, 0, 1);
    double dot = local(c).z;
    if (std::fabs(dot) < 1e-12)
        dot = local(a).z;
    const bool mirrored = dot > 0;
    if (mirrored)
        n = TVector3d(0, 0, -1);
    // With d = (0, 1, 0) the product is (1, 0, 0) and the angle 0; with d = (1, 0, 0) it is (0,
    // -1, 0) and the angle pi/2. For a mirrored panel n is reversed, so the first case gives pi:
    // the angle already allows for the mirror that follows, and the two actions must keep their
    // order.
    const TVector3d v = VectorCross(d, n);
    double angle;
    if (std::fabs(v.x) <= std::fabs(v.y))
        angle = v.y <= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    else
        angle = v.x < 0 ? -std::numbers::pi : 0.0;
    angle = TDrawingCalc::AngleNormalize(angle);
    if (!PlacementNearZero(angle))
        Action(sNone, angle);
    if (mirrored)
        Action(sAxisY, 0);
}

TSizedBase PanelBaseCorner(int PanelType, TBaseType Base)
{
    // The bases of each corner by panel type: two of the eight 3D bases.
    static constexpr int Table[3][4][2] = {
        {{0, 2}, {1, 3}, {4, 6}, {5, 7}},   // horizontal
        {{2, 3}, {6, 7}, {0, 1}, {4, 5}},   // vertical
        {{2, 6}, {3, 7}, {0, 4}, {1, 5}},   // frontal
    };
    static const TSizedBase Corners[4] = {{sLeft, sTop}, {sRight, sTop}, {sLeft, sBottom}, {sRight, sBottom}};
    // The type indexes the table rows directly, so the values of the panel types must follow the
    // row order. A type or base outside the table gives a default corner.
    if (PanelType < 0 || PanelType > 2)
        return {};
    // Each base stands once in a row, so the first match is the only one: base 6 of a vertical
    // panel is found at k = 1, the right top corner.
    for (int k = 0; k < 4; ++k)
        if (Table[PanelType][k][0] == int(Base) || Table[PanelType][k][1] == int(Base))
            return Corners[k];
    return {};
}

TSizedBase PanelBaseCorner(const TFurnPanel &Panel)
{
    return PanelBaseCorner(PanelTypeByOrientation(Panel), CreateDrawingsParams().ActiveSet()->Drawing->CurrentBase);
}

} // namespace drawings
