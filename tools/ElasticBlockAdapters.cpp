// The stretch of objects resized as boxes: elastic blocks and limits boxes
// (the face the box holds follows the drag; an oblique drag tilts the object
// about its anchor corner), and joint blocks (a caught end moves, the joint
// turns and remounts its fittings).
#include "tools/ElasticTransformation.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnitureSchemes.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "tools/ElasticBlockTransformer.h"

#include <cmath>

// Tests the eight box corners, taken to world coordinates, against the drag rectangle. StretchAxis
// and Shift are set together: a caught high face gives its axis with Shift false, a caught low
// face gives Shift true because the object's position must then follow. With no full face inside,
// the result is false and both are left as they were.
bool ClassifyElasticFaces(const TObject3D *Obj, const TVector3d &GMin, const TVector3d &GMax, TElasticRect &Rect,
                          int &StretchAxis, bool &Shift)
{
    // Corner i: bit 2 the maximum X, bit 1 the maximum Y, bit 0 the maximum Z.
    bool in[8];
    bool all = true;
    for (int i = 0; i < 8; ++i) {
        const TVector3d c((i & 4) ? GMax.x : GMin.x, (i & 2) ? GMax.y : GMin.y, (i & 1) ? GMax.z : GMin.z);
        in[i] = Rect.PosInRect(Obj->ObjectToGlobal(c));
        all = all && in[i];
    }
    if (all) {
        // The whole box is caught, so there is no axis to stretch. TLimitsElasticObject::Apply
        // takes this case as a plain move.
        StretchAxis = -1;
        Shift = false;
        return true;
    }
    struct TFace
    {
        int Corners[4];
        int Axis;
        bool Low;
    };
    // The lists follow the corner bits: the low X face has bit 2 clear, so corners 0 to 3. The
    // first full face in this order wins.
    static constexpr TFace kFaces[6] = {{{0, 1, 2, 3}, 0, true}, {{4, 5, 6, 7}, 0, false},
                                        {{0, 1, 4, 5}, 1, true}, {{2, 3, 6, 7}, 1, false},
                                        {{0, 2, 4, 6}, 2, true}, {{1, 3, 5, 7}, 2, false}};
    for (const TFace &f : kFaces)
        if (in[f.Corners[0]] && in[f.Corners[1]] && in[f.Corners[2]] && in[f.Corners[3]]) {
            StretchAxis = f.Axis;
            Shift = f.Low;
            return true;
        }
    return false;
}

namespace {

// The placement being worked out (the object itself changes only in Apply).
struct TObjectPlacement
{
    TVector3d Position;
    TQuaternion Rotation;
    // A point of the object in its owner's coordinates.
    TVector3d ToLocal(const TVector3d &P) const { return VectorTransform(P, MakeTransformMatrix(Position, Rotation)); }
};

// Steps 2 to 5 of both adapters' placement: Box is the object's box in its
// own coordinates, Elastic whether it may stretch along the axis, Normalize
// whether the tilt is looked for between unit vectors (blocks) or between
// the stretched edges themselves (limits).
bool TransformAndSize(TObject3D *Obj, const TRange3d &Box, bool Elastic, bool Normalize, int StretchAxis, bool Shift,
                      const TVector3d &Move, TTransformation &Transform, TVector3d &NewSize)
{
    if (!Shift && StretchAxis < 0)
        return false;
    TObjectPlacement temp{Obj->Position(), Obj->Rotation()};
    NewSize = Box.Size();
    // A low face carries the position with it by the full drag. If the object cannot stretch, this
    // move is the whole result.
    if (Shift)
        temp.Position = temp.Position + Obj->NGlobalToLocal(Move);
    if (StretchAxis >= 0 && Elastic) {
        TVector3d E(0, 0, 0);
        E[StretchAxis] = NewSize[StretchAxis];
        // Example: an edge E of 600 along X and a drag of 50 along X. The high face gives |E + m|
        // = 650; the low face gives |E - m| = 550, with the position already moved by 50, so the
        // far face stays put. A drag of (0, 400, 0) on a high face with E = 300 gives 500 and a
        // tilt.
        const TVector3d m = Obj->NGlobalToObject(Move);
        TVector3d from, to;
        if (!Shift) {
            NewSize[StretchAxis] = (E + m).Length();
            from = E;
            to = E + m;
        } else {
            NewSize[StretchAxis] = (E - m).Length();
            from = -E;
            to = m - E;
        }
        // A zero vector has no direction to turn from or to, as when an edge is dragged down to
        // nothing.
        bool tilt = !IsZeroVector(from) && !IsZeroVector(to);
        if (tilt && Normalize) {
            from = VectorNormalized(from);
            to = VectorNormalized(to);
            // A drag straight along the axis leaves the unit vectors equal, and the rotation is
            // not touched.
            tilt = !IsEqualVectors(from, to);
        }
        if (tilt) {
            // The anchor corner stays where it was.
            const TVector3d before = temp.ToLocal(Box.Min);
            // The tilt is the right-hand factor because both vectors are in the object's own
            // coordinates: it acts before the old rotation.
            const TMatrix4 rot = MatrixMultiply(QuaternionToMatrix(temp.Rotation), MakeRotationBetween(from, to));
            temp.Rotation = QuaternionFromMatrix(rot);
            NormalizeQuaternion(temp.Rotation);
            // The turn is about the object's origin, which need not be the corner, so the corner's
            // drift is taken back. For a low face, before already includes the shift.
            temp.Position = temp.Position + (before - temp.ToLocal(Box.Min));
        }
    }
    Transform = TTransformation{temp.Position, temp.Rotation};
    return true;
}

// The twelve edges of the box Min..Min + Size placed by M (to world).
void DrawBox(TRenderer *RD, const TVector3d &Min, const TVector3d &Size, const TMatrix4 &M, uint32_t Color)
{
    TVectorList l;
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit <= 4; bit <<= 1) {
            // An edge is taken from the end whose bit is clear, so each of the twelve is drawn
            // once.
            if (i & bit)
                continue;
            const int j = i | bit;
            auto corner = [&](int k) {
                return VectorTransform(TVector3d(Min.x + ((k & 4) ? Size.x : 0), Min.y + ((k & 2) ? Size.y : 0),
                                                 Min.z + ((k & 1) ? Size.z : 0)),
                                       M);
            };
            l.Add(corner(i));
            l.Add(corner(j));
        }
    RD->SetColor(Color);
    RD->DrawLines(l);
}

TMatrix4 PlacedMatrix(const TObject3D *Obj, const TTransformation &T)
{
    const TMatrix4 local = T.Matrix();
    return Obj->Owner() ? MatrixMultiply(Obj->Owner()->GlobalMatrix(), local) : local;
}

} // namespace

// --- elastic blocks ---------------------------------------------------------------------------

bool TElasticBlockElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    if (!TElasticBlockTransformer::IsElasticBlock(Obj))
        return false;
    if (!ClassifyElasticFaces(Obj, Obj->GMin(), Obj->GMax(), Rect, FStretchAxis, FShift))
        return false;
    // A block that cannot stretch along the caught axis is moved instead: with Shift set,
    // FindTransformAndSize changes the position alone and leaves the size.
    if (FStretchAxis >= 0 && !TElasticBlockTransformer::IsElasticAlongAxis(Obj, FStretchAxis))
        FShift = true;
    // The axis ends are tested as points of their own, since a drag can hold one end and not the
    // other. Their world positions are kept for Apply, which uses them after the block has moved.
    if (auto *anim = dynamic_cast<TAnimBlock3D *>(Obj); anim && anim->HasAnimation()) {
        FAxisStart = anim->ObjectToGlobal(anim->Animation()->AxisStart());
        FAxisEnd = anim->ObjectToGlobal(anim->Animation()->AxisEnd());
        FMoveAxisStart = Rect.PosInRect(FAxisStart);
        FMoveAxisEnd = Rect.PosInRect(FAxisEnd);
    }
    return true;
}

bool TElasticBlockElasticObject::FindTransformAndSize(T3DObjectList *Block, int StretchAxis, bool Shift,
                                                      const TVector3d &Move, TTransformation &Transform,
                                                      TVector3d &NewSize)
{
    const bool elastic = StretchAxis >= 0 && TElasticBlockTransformer::IsElasticAlongAxis(Block, StretchAxis);
    return TransformAndSize(Block, TElasticBlockTransformer::CalcBlockBox(Block), elastic, true, StretchAxis, Shift,
                            Move, Transform, NewSize);
}

void TElasticBlockElasticObject::Draw(TRenderer *RD)
{
    auto *block = static_cast<T3DObjectList *>(FObj);
    TTransformation t;
    TVector3d size;
    if (!FindTransformAndSize(block, FStretchAxis, FShift, FMove, t, size))
        return;
    size = TElasticBlockTransformer::GetCorrectSize(block, size);
    DrawBox(RD, block->GMin(), size, PlacedMatrix(block, t), block->DrawColor());
}

void TElasticBlockElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    auto *block = static_cast<T3DObjectList *>(FObj);
    TTransformation t;
    TVector3d size;
    const bool placed = FindTransformAndSize(block, FStretchAxis, FShift, FMove, t, size);
    const bool axis = FMoveAxisStart || FMoveAxisEnd;
    // The old state is recorded before the first change, and with the children, since the resize
    // moves and stretches them.
    if ((placed || axis) && Undo)
        Undo->RecursiveChanging(block);
    if (placed) {
        // The placement goes first and the size after it. AdjustBlockDimensions uses the
        // difference of the two corners, so the block's minimum serves as the base.
        block->SetTransformation(t);
        const TVector3d gmin = block->GMin();
        TElasticBlockTransformer::AdjustBlockDimensions(block, gmin, gmin + size);
    }
    if (axis) {
        auto *anim = static_cast<TAnimBlock3D *>(block);
        // GlobalToObject works with the placement set above, so a dragged end lands at its old
        // world position plus the drag even when the block was moved or tilted.
        if (FMoveAxisStart)
            anim->Animation()->SetAxisStart(anim->GlobalToObject(FAxisStart + FMove));
        if (FMoveAxisEnd)
            anim->Animation()->SetAxisEnd(anim->GlobalToObject(FAxisEnd + FMove));
    }
}

// --- limits boxes -------------------------------------------------------------------------------

bool TLimitsElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    // Takes exactly TModelLimits, no derived class, and passes over limits boxes without an owner
    // or lying directly in the model.
    if (Obj->ClassType() != TModelLimits::StaticClass() || !Obj->Owner() ||
        Obj->Owner() == static_cast<T3DObjectList *>(Obj->Model()))
        return false;
    FLimits = static_cast<TModelLimits *>(Obj);
    return ClassifyElasticFaces(Obj, Obj->GMin(), Obj->GMax(), Rect, FStretchAxis, FShift);
}

bool TLimitsElasticObject::FindTransformAndSize(TModelLimits *Limits, int StretchAxis, bool Shift,
                                                const TVector3d &Move, TTransformation &Transform, TVector3d &NewSize)
{
    return TransformAndSize(Limits, TRange3d{Limits->GMin(), Limits->GMax()}, true, false, StretchAxis, Shift, Move,
                            Transform, NewSize);
}

void TLimitsElasticObject::Draw(TRenderer *RD)
{
    TTransformation t;
    TVector3d size;
    if (FindTransformAndSize(FLimits, FStretchAxis, FShift, FMove, t, size))
        DrawBox(RD, FLimits->GMin(), size, PlacedMatrix(FLimits, t), FLimits->DrawColor());
}

void TLimitsElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    if (Undo)
        Undo->Changing(FLimits);
    TTransformation t;
    TVector3d size;
    if (FindTransformAndSize(FLimits, FStretchAxis, FShift, FMove, t, size)) {
        FLimits->SetTransformation(t);
        FLimits->SetLimitSize(size);
        // The clear distance is the Z size less both thicknesses: 600 with two of 16 gives 568.
        if (FLimits->DatumMode() == fdmParallelFaces)
            FLimits->SetLDistance(size.z - FLimits->Thickness1() - FLimits->Thickness2());
    } else
        FLimits->SetPosition(FLimits->Position() + FLimits->NGlobalToLocal(FMove));
    FLimits->Build();
}

// --- joints ------------------------------------------------------------------------------------

bool TJointElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    auto *b = dynamic_cast<TFurnBlock *>(Obj);
    if (!b)
        return false;
    TVector3d start, end;
    if (!b->JointData().isEmpty()) {
        // The joint runs along the block's Z axis; the test points sit just
        // inside its ends.
        start = TVector3d(0, 0, GeomAccuracy);
        end = TVector3d(0, 0, b->JointLength() - GeomAccuracy);
    } else if (b->DatumMode() == fdmJoint) {
        start = TElasticBlockTransformer::CalcBlockCorner(b);
        end = start + TElasticBlockTransformer::CalcBlockArea(b);
    } else
        return false;
    FMovePointStart = Rect.PosInRect(b->ObjectToGlobal(start));
    FMovePointEnd = Rect.PosInRect(b->ObjectToGlobal(end));
    const TVector3d up = b->NGlobalToObject(Rect.Camera->UpDirection());
    const TVector3d right = b->NGlobalToObject(Rect.Camera->RightDirection());
    // True when the block's Z axis runs along the screen's up or right direction, so the joint is
    // seen at full length. Apply needs this to move a single end.
    FResize = std::abs(std::abs(up.z) - 1) <= GeomAccuracy || std::abs(std::abs(right.z) - 1) <= GeomAccuracy;
    return FMovePointStart || FMovePointEnd;
}

void TJointElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    const bool both = FMovePointStart && FMovePointEnd;
    const bool one = FMovePointStart != FMovePointEnd;
    if (!both && !(one && FResize))
        return;
    auto *b = static_cast<TFurnBlock *>(FObj);
    if (Undo)
        Undo->RecursiveChanging(b);
    const TVector3d m = b->NGlobalToObject(FGlobalMove);
    if (!b->JointData().isEmpty()) {
        // L runs from start to end in the block's coordinates. With a length of 500, dragging the
        // start by (0, 0, 100) gives 400, dragging the end by the same gives 600, and dragging
        // both leaves 500.
        TVector3d L(0, 0, b->JointLength());
        if (FMovePointStart) {
            L = L - m;
            b->SetPosition(b->ObjectToLocal(m));
        }
        if (FMovePointEnd)
            L = L + m;
        if (one) {
            // A negative length has the end on the minus side of Z. For -500 with the end dragged
            // by (0, 0, -100), L is (0, 0, -600); times s the direction is (0, 0, 1) and the
            // length passed on is -600, so the sign of the length is kept.
            const double s = b->JointLength() < 0 ? -1 : 1;
            TFurnPlaneJoint::RotateBlock(b, VectorNormalized(L) * s);
            TFurnPlaneJoint::RemountFurnBlock(b, TVector3d(0, 0, s * L.Length()), true);
        }
        return;
    }
    if (FMovePointStart)
        b->Translate(b->NObjectToLocal(m));
    // Pulling the start forward shortens the block, hence -m; with the end the size grows by the
    // drag.
    if (one)
        TElasticBlockTransformer::EditBlockSize(b, FMovePointStart ? -m : m, nullptr);
}
