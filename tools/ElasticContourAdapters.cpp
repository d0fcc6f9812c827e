// The stretch of objects made of a 2D contour in their XY plane: panels,
// extrusions, shaped holes, bodies swept along a 2D path and flat contours.
// Contour points inside the box move, a caught Z face moves, or the whole
// object moves when the box holds all of it.
#include "tools/ElasticTransformation.h"

#include "editing/ContourCheck.h"
#include "editing/PanelEditor.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <algorithm>
#include <cmath>

namespace {

// |A·Z| within GeomAccuracy of 1: A runs along the object's Z axis.
bool AlongZ(const TVector3d &A)
{
    // Either direction along Z passes, so views from above and from below share one branch. A must
    // be a unit vector.
    return std::abs(std::abs(A.z) - 1) <= GeomAccuracy;
}

std::unique_ptr<T2DElemList> CopyOf(const T2DElemList &List)
{
    auto r = std::make_unique<T2DElemList>();
    r->Assign(List);
    return r;
}

} // namespace

TContourElasticObject::TContourElasticObject(TObject3D *AObj)
    : TElasticObject(AObj), FNewContour(std::make_unique<T2DElemList>())
{
}

TContourElasticObject::~TContourElasticObject() = default;

bool TContourElasticObject::SetupFrame(const TVector3d &Axis, bool BoundY, bool BoundX)
{
    // Only the part of the axis lying in the object's XY plane gives the frame a direction. With x
    // and y both near zero there is none, so the axis is refused.
    const TVector3d a = FObj->NGlobalToObject(Axis);
    if (std::abs(a.x) < GeomAccuracy && std::abs(a.y) < GeomAccuracy)
        return false;
    // The negative sign undoes the axis's own angle: an axis along object +Y has 90 degrees, so
    // FAngle is -90 and the axis comes to lie on +X. FRectMin and FRectMax below are kept in this
    // turned frame.
    FAngle = -std::atan2(a.y, a.x);
    const T2DMatrix rot = Make2DRotation(FAngle);
    const T2DElemList *contour = GetContour();
    if (!contour || contour->Count() == 0)
        return false;
    std::unique_ptr<T2DElemList> c = CopyOf(*contour);
    c->Transform(rot);
    T2DPoint cmin, cmax;
    c->Gabarits(cmin, cmax);
    const T2DPoint p1 = T2DPoint{FP1.x, FP1.y} * rot, p2 = T2DPoint{FP2.x, FP2.y} * rot;
    FRectMin = T2DPoint{std::min(p1.x, p2.x), std::min(p1.y, p2.y)};
    FRectMax = T2DPoint{std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
    // An axis is left unbound when the box should not limit it, such as the depth of a side view.
    // It is opened 10000 beyond the contour on both sides, so 0 to 600 becomes -10000 to 10600,
    // and the tests below are decided by the other axis.
    if (!BoundY) {
        FRectMin.y = cmin.y - 10000;
        FRectMax.y = cmax.y + 10000;
    }
    if (!BoundX) {
        FRectMin.x = cmin.x - 10000;
        FRectMax.x = cmax.x + 10000;
    }
    const bool overlap =
        cmin.x <= FRectMax.x && FRectMin.x <= cmax.x && cmin.y <= FRectMax.y && FRectMin.y <= cmax.y;
    auto inside = [this](const T2DPoint &p) {
        return FRectMin.x - GeomAccuracy < p.x && p.x < FRectMax.x + GeomAccuracy && FRectMin.y - GeomAccuracy < p.y &&
               p.y < FRectMax.y + GeomAccuracy;
    };
    // With both corners of the contour's bounding box inside, the whole contour is inside, and a
    // drag in the plane shifts the object instead of reshaping it.
    FMoveOnly = inside(cmin) && inside(cmax);
    FCanMoveAlongZ = FZ1 <= FLo && FZ2 >= FHi;
    return overlap;
}

// True means Result holds the answer; false sends the caller on to its own SetupFrame. A caught
// face also returns false, having set only FMoveMode, because the box must still overlap the
// contour across the view. With limits 0 to 16 and FCanMoveZ set, a box from 10 to 30 catches the
// high face, -5 to 8 the low face, 4 to 10 works on the contour, and -10 to -2 misses the object.
bool TContourElasticObject::ZFaceRule(bool FirstSideView, const TVector3d &ViewDir, const TVector3d &UpDir,
                                      bool &Result)
{
    const double z1 = FZ1, z2 = FZ2, lo = FLo, hi = FHi;
    const bool partial = z1 >= lo + GeomAccuracy || z2 <= hi - GeomAccuracy;
    const bool touching = z2 >= lo + GeomAccuracy || z1 <= hi - GeomAccuracy;
    if (!partial || !touching)
        return false;
    auto inRange = [lo, hi](double v) { return lo - GeomAccuracy < v && v < hi + GeomAccuracy; };
    if (FCanMoveZ && inRange(z1) && z2 >= hi) {
        FMoveMode = TMoveMode::mmHighZ;
        return false;
    }
    if (FCanMoveZ && inRange(z2) && z1 <= lo) {
        FMoveMode = TMoveMode::mmLowZ;
        return false;
    }
    const bool overlap = (z1 <= lo && lo <= z2) || (z1 <= hi && hi <= z2) || (lo <= z1 && z1 <= hi);
    if (!overlap)
        Result = false;
    else if (FirstSideView)
        Result = SetupFrame(VectorCross(ViewDir, FObj->NObjectToGlobal(TVector3d(0, 0, 1))), false, true);
    else
        Result = SetupFrame(UpDir, false, true);
    return true;
}

// A subclass must set its typed object pointer before calling this, because GetZLimits and
// GetContour read it. The corners are swapped whole; SetupFrame sorts out X and Y.
bool TContourElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FP1 = Obj->GlobalToObject(Rect.Pos1);
    FP2 = Obj->GlobalToObject(Rect.Pos2);
    if (FP1.z > FP2.z)
        std::swap(FP1, FP2);
    FZ1 = FP1.z;
    FZ2 = FP2.z;
    GetZLimits(FLo, FHi);

    // A bent panel held along one of its long sides stretches along its X.
    if (auto *panel = dynamic_cast<TFurnPanel *>(Obj); panel && panel->Bent()) {
        const TVector3d mn = panel->GMin(), mx = panel->GMax();
        // A side counts as held when all four of its corners are in the box. If its frame then
        // fails, the other side is not tried and the view tests below decide.
        for (double y : {mn.y, mx.y}) {
            bool all = true;
            for (double x : {mn.x, mx.x})
                for (double z : {mn.z, mx.z})
                    all = all && Rect.PosInRect(panel->ObjectToGlobal(TVector3d(x, y, z)));
            if (all) {
                if (SetupFrame(panel->NObjectToGlobal(TVector3d(1, 0, 0)), true, false))
                    return true;
                break;
            }
        }
    }

    TCamera3D *cam = Rect.Camera;
    const TVector3d viewW = cam->ViewDirection(), upW = cam->UpDirection(), rightW = cam->RightDirection();
    const TVector3d V = Obj->NGlobalToObject(viewW);
    if (AlongZ(V))
        return SetupFrame(rightW, true, true);
    const TVector3d U = Obj->NGlobalToObject(upW);
    bool result = false;
    if (AlongZ(U)) {
        if (ZFaceRule(true, viewW, upW, result))
            return result;
        return SetupFrame(rightW, false, true);
    }
    const TVector3d R = Obj->NGlobalToObject(rightW);
    if (AlongZ(R)) {
        if (ZFaceRule(false, viewW, upW, result))
            return result;
        return SetupFrame(upW, false, true);
    }
    // An oblique view: the box corners projected along the view onto z = 0.
    if (std::abs(V.z) < 1e-12)
        return false;
    // Each corner slides along the view until its Z is 0: (0, 0, 10) with V = (0.6, 0, -0.8) moves
    // by 12.5 times V to (7.5, 0, 0). FZ1 and FZ2 keep the heights from before.
    FP1 = FP1 - V * (FP1.z / V.z);
    FP2 = FP2 - V * (FP2.z / V.z);
    TVector3d axis;
    // One screen axis must lie in the object's plane. The other, projected along the view, is then
    // at right angles to it and the box stays a rectangle in the frame; with both tilted it would
    // be skewed.
    if (std::abs(U.z) < GeomAccuracy)
        axis = upW;
    else if (std::abs(R.z) < GeomAccuracy)
        axis = rightW;
    else
        return false;
    FElasticXAxisOnly = true;
    return SetupFrame(axis, true, true);
}

void TContourElasticObject::StretchList(T2DElemList &List, const T2DPoint &M) const
{
    List.Transform(Make2DRotation(FAngle));
    ElasticMoveContour(List, M, FRectMin, FRectMax);
    List.Transform(Make2DRotation(-FAngle));
}

void TContourElasticObject::Move(const TVector3d &Dir)
{
    // Face drags are measured by FaceOffset instead. FNewContour stays empty and FPanelMove zero,
    // so the base Apply does nothing for them.
    if (FMoveMode != TMoveMode::mmContour)
        return;
    const TVector3d D = FObj->NGlobalToObject(Dir);
    // Dir counts from the start of the drag, so the previous result is dropped. Afterwards at most
    // one of FNewContour and FPanelMove is filled, which is how Apply tells a stretch from a move.
    FNewContour->Clear();
    FPanelMove = ZeroVector;
    if (std::abs(D.z) >= std::abs(D.x) && std::abs(D.z) >= std::abs(D.y)) {
        if (FCanMoveAlongZ)
            FPanelMove = FObj->NObjectToGlobal(TVector3d(0, 0, D.z));
    } else if (FMoveOnly)
        FPanelMove = Dir;
    else {
        // The stretch follows the frame axis with the larger component: (3, 5) becomes (0, 5).
        // With FElasticXAxisOnly that turns into (0, 0), so in an oblique view a drag mainly
        // across the axis leaves the shape alone.
        T2DPoint M = T2DPoint{D.x, D.y} * Make2DRotation(FAngle);
        if (std::abs(M.y) >= std::abs(M.x))
            M.x = 0;
        else
            M.y = 0;
        if (FElasticXAxisOnly)
            M.y = 0;
        if (const T2DElemList *c = GetContour()) {
            FNewContour->Assign(*c);
            StretchList(*FNewContour, M);
        }
        FLastMove = M;
    }
}

double TContourElasticObject::FaceOffset(const TVector3d &Dir) const
{
    if (FMoveMode == TMoveMode::mmContour)
        return 0;
    const TVector3d D = FObj->NGlobalToObject(Dir);
    return std::abs(D.z) >= std::abs(D.x) && std::abs(D.z) >= std::abs(D.y) ? D.z : 0;
}

void TContourElasticObject::Draw(TRenderer *RD)
{
    // An empty FNewContour means the shape is unchanged, so the object's own contour is drawn,
    // shifted by FPanelMove in world coordinates.
    const T2DElemList *c = FNewContour->Count() > 0 ? FNewContour.get() : GetContour();
    if (!c)
        return;
    const TMatrix4 m = FObj->GlobalMatrix();
    const double acc = FObj->ObjectAccuracy();
    TVectorList lines;
    for (double z : {FLo, FHi})
        for (int i = 0; i < c->Count(); ++i) {
            const T2DElement *e = c->Objects(i);
            if (!e)
                continue;
            TVectorList pts;
            e->Approximate(acc, pts, z);
            for (int k = 0; k + 1 < pts.Count(); ++k) {
                lines.Add(VectorTransform(pts[k], m) + FPanelMove);
                lines.Add(VectorTransform(pts[k + 1], m) + FPanelMove);
            }
        }
    RD->SetColor(FObj->DrawColor());
    RD->DrawLines(lines);
}

void TContourElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    if (IsZeroVector(FPanelMove))
        return;
    if (Undo)
        Undo->Transforming(FObj);
    FObj->Translate(FObj->NGlobalToLocal(FPanelMove));
}

// --- panels ------------------------------------------------------------------------------------

TPanelElasticObject::TPanelElasticObject(TObject3D *AObj) : TContourElasticObject(AObj)
{
    // A panel keeps its thickness.
    FCanMoveZ = false;
}

bool TPanelElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FPanel = dynamic_cast<TFurnPanel *>(Obj);
    return FPanel && TContourElasticObject::IsAffected(Obj, Rect);
}

T2DElemList *TPanelElasticObject::GetContour()
{
    return &FPanel->Contour();
}

void TPanelElasticObject::GetZLimits(double &ZMin, double &ZMax)
{
    ZMin = FPanel->LowZ();
    ZMax = FPanel->HighZ();
}

void TPanelElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    TContourElasticObject::Apply(Undo, Notify);
    // A contour refused by the check ends the stretch here, before the cuts are touched.
    if (FNewContour->Count() == 0 ||
        !TFurnPanelCustomEditor::CheckPanelContour(FPanel, *FNewContour, nullptr, Notify))
        return;
    if (Undo)
        Undo->Changing(FPanel);
    FPanel->SetContour(*FNewContour);
    TFurnCutList &cuts = FPanel->Cuts();
    for (int i = 0; i < cuts.Count(); ++i) {
        TFurnCut *cut = cuts.Cuts(i);
        const bool extrusion = cut->CutType() == fctExtrusion;
        T2DElemList &target = extrusion ? cut->Contour() : cut->Trajectory();
        // Cuts are stretched with the same frame and offset as the outline, each on a copy. A cut
        // whose copy fails its check keeps its old shape, while the panel and the other cuts still
        // change.
        std::unique_ptr<T2DElemList> copy = CopyOf(target);
        StretchList(*copy, FLastMove);
        const bool ok = extrusion
                            ? TContourCheckEditorAction::CheckContour(*copy, actCloset, 1, 1, Notify, nullptr, FPanel)
                            : TContourCheckEditorAction::CheckContour(*copy, actAny, 1, -1, Notify, nullptr, FPanel);
        if (ok)
            target.Assign(*copy);
    }
    FPanel->Build();
}

// --- extrusions and shaped holes ----------------------------------------------------------------

bool TExtrusionElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FExtr = dynamic_cast<TExtrusionBody *>(Obj);
    return FExtr && TContourElasticObject::IsAffected(Obj, Rect);
}

T2DElemList *TExtrusionElasticObject::GetContour()
{
    return &FExtr->Contour();
}

void TExtrusionElasticObject::GetZLimits(double &ZMin, double &ZMax)
{
    FExtr->CalcZLimits(ZMin, ZMax);
}

void TExtrusionElasticObject::Move(const TVector3d &Dir)
{
    TContourElasticObject::Move(Dir);
    // This is nonzero only in the face modes, where FNewContour stays empty, so Apply changes
    // either the contour or the thickness, not both.
    FDz = FaceOffset(Dir);
}

void TExtrusionElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    TContourElasticObject::Apply(Undo, Notify);
    if (FNewContour->Count() > 0 &&
        TContourCheckEditorAction::CheckContour(*FNewContour, actCloset, 1, -1, Notify, nullptr, FExtr)) {
        if (Undo)
            Undo->Changing(FExtr);
        FExtr->Contour().Assign(*FNewContour);
        FExtr->Build();
    }
    if (std::abs(FDz) < GeomAccuracy)
        return;
    if (Undo)
        Undo->Changing(FExtr);
    const double old = FExtr->Thickness();
    // The thickness can be negative, so the caught face may be the far end or the one at the
    // origin. With t = 16, dragging the high face by 4 gives 20; dragging the low face by 4 moves
    // the body by 4 and gives 12, so the top stays at 16. With t = -16 the high face is at the
    // origin: the body moves by 4 and t becomes -20, keeping the bottom at -16.
    double t = old;
    // The face under the box follows the drag, the other stays, whichever
    // way the body is extruded.
    if ((t <= 0) != (FMoveMode == TMoveMode::mmHighZ))
        t += FDz;
    else {
        FExtr->Translate(FExtr->NObjectToLocal(TVector3d(0, 0, FDz)));
        t -= FDz;
    }
    FExtr->SetThickness(t);
    FExtr->TransformClipPlanes(t - old);
    FExtr->Build();
}

bool TFastenerHoleObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FHole = dynamic_cast<TFastenerHole *>(Obj);
    return FHole && FHole->Hole().Contour() && TContourElasticObject::IsAffected(Obj, Rect);
}

T2DElemList *TFastenerHoleObject::GetContour()
{
    return FHole->Hole().Contour();
}

void TFastenerHoleObject::GetZLimits(double &ZMin, double &ZMax)
{
    ZMin = 0;
    ZMax = FHole->Hole().Depth;
}

void TFastenerHoleObject::Move(const TVector3d &Dir)
{
    TContourElasticObject::Move(Dir);
    FDz = FaceOffset(Dir);
}

void TFastenerHoleObject::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    TContourElasticObject::Apply(Undo, Notify);
    if (FNewContour->Count() > 0 &&
        TContourCheckEditorAction::CheckContour(*FNewContour, actCloset, 1, -1, Notify, nullptr, FHole)) {
        if (Undo)
            Undo->Changing(FHole);
        FHole->Hole().SetContour(FNewContour.get());
        FHole->Build();
    }
    if (std::abs(FDz) < GeomAccuracy)
        return;
    if (Undo)
        Undo->Changing(FHole);
    THole &h = FHole->Hole();
    // The rule is that of the extrusion, with depth for thickness: a hole 12 deep whose low face
    // is dragged by 3 moves by 3 and becomes 9 deep, so its far end stays.
    if ((h.Depth <= 0) != (FMoveMode == TMoveMode::mmHighZ))
        h.Depth += FDz;
    else {
        FHole->Translate(FHole->NObjectToLocal(TVector3d(0, 0, FDz)));
        h.Depth -= FDz;
    }
    FHole->Build();
}

// --- swept bodies and flat contours --------------------------------------------------------------

bool TTrajectoryElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FTraj = dynamic_cast<T2DTrajectoryBody *>(Obj);
    return FTraj && TContourElasticObject::IsAffected(Obj, Rect);
}

T2DElemList *TTrajectoryElasticObject::GetContour()
{
    return &FTraj->Trajectory2D();
}

void TTrajectoryElasticObject::GetZLimits(double &ZMin, double &ZMax)
{
    // The Y range of the cross-section serves as the body's Z range. The section is only measured;
    // the stretch works on the path.
    T2DPoint mn, mx;
    FTraj->Contour2D().Gabarits(mn, mx);
    ZMin = mn.y;
    ZMax = mx.y;
}

void TTrajectoryElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    TContourElasticObject::Apply(Undo, Notify);
    if (FNewContour->Count() == 0 ||
        !TContourCheckEditorAction::CheckContour(*FNewContour, actAny, 1, 1, Notify, nullptr, FTraj))
        return;
    if (Undo)
        Undo->Changing(FTraj);
    FTraj->Trajectory2D().Assign(*FNewContour);
    FTraj->Build();
}

bool TContour3DElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    FCont = dynamic_cast<TContour3D *>(Obj);
    return FCont && TContourElasticObject::IsAffected(Obj, Rect);
}

T2DElemList *TContour3DElasticObject::GetContour()
{
    return &FCont->Contour();
}

void TContour3DElasticObject::GetZLimits(double &ZMin, double &ZMax)
{
    // With equal limits ZFaceRule cannot find a caught face, so this class needs no face offset.
    // Seen edge-on, the contour is affected only when the box's Z range reaches its plane.
    ZMin = 0;
    ZMax = 0;
}

void TContour3DElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    TContourElasticObject::Apply(Undo, Notify);
    // The list is empty after a whole-object move, which the base call has already carried out.
    if (FNewContour->Count() == 0)
        return;
    if (Undo)
        Undo->Changing(FCont);
    FCont->Contour().Assign(*FNewContour);
    FCont->Build();
}
