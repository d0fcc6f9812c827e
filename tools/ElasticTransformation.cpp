/*
 * Finds the objects a screen box catches and carries one drag through to the model. Prepare walks
 * the object tree and offers each eligible object to the adapter classes of a shared registry
 * until one accepts; the accepted adapters wait in FObjs. Move gives each of them the whole
 * offset, and Apply lets them change the model in the order they were found, then empties the
 * list. The adapters for ends and axes remember world positions from Prepare, so the model should
 * not change between Prepare and Apply. Whole objects, lines, dimensions, fastener blocks, opening
 * axes and boolean results have their adapters here.
 */
#include "tools/ElasticTransformation.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "geometry/VectorListsLib.h"
#include "tools/ElasticBlockTransformer.h"

#include <algorithm>

namespace {

// The built-in classes, tried in this order: a joint or a limits box is
// taken by its own adapter before the whole-object mover could take it, and
// an object wholly inside the box is moved before a block, panel or contour
// adapter could stretch it.
std::vector<TElasticObjectClass> &Registry()
{
    // The list is built on the first call and shared by all transformers, so a class may be
    // registered before start-up has reached RegisterElasticTools. TCSGElasticObject is absent
    // because PrepareList adds it itself.
    static std::vector<TElasticObjectClass> registry{
        &MakeElasticObject<TJointElasticObject>,        &MakeElasticObject<TLimitsElasticObject>,
        &MakeElasticObject<TMovingElasticObject>,       &MakeElasticObject<TElasticBlockElasticObject>,
        &MakeElasticObject<TAnimationElasticObject>,    &MakeElasticObject<TPanelElasticObject>,
        &MakeElasticObject<TExtrusionElasticObject>,    &MakeElasticObject<TFastenerHoleObject>,
        &MakeElasticObject<TTrajectoryElasticObject>,   &MakeElasticObject<TContour3DElasticObject>,
        &MakeElasticObject<TFastenerBlockElasticObject>, &MakeElasticObject<TLine3DElasticObject>,
        &MakeElasticObject<TSize3DElasticObject>};
    return registry;
}

bool HasElasticSection(TObject3D *Obj)
{
    return Obj->ParamSectionNode("Elastic", false) != nullptr;
}

// V (world, a direction) in the coordinates of Obj's owner.
TVector3d InOwner(const TObject3D *Obj, const TVector3d &V)
{
    return Obj->NGlobalToLocal(V);
}

} // namespace

// --- the box -----------------------------------------------------------------

TElasticRect::TElasticRect(TCamera3D *ACamera, const TVector3d &APos1, const TVector3d &APos2)
    : Pos1(APos1), Pos2(APos2), Camera(ACamera)
{
    const T2DPoint a = Camera->ToScreen(Pos1), b = Camera->ToScreen(Pos2);
    ScreenMin = T2DPoint{std::min(a.x, b.x), std::min(a.y, b.y)};
    ScreenMax = T2DPoint{std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool TElasticRect::PosInRect(const TVector3d &Pos) const
{
    const T2DPoint p = Camera->ToScreen(Pos);
    return ScreenMin.x - GeomAccuracy < p.x && p.x < ScreenMax.x + GeomAccuracy && ScreenMin.y - GeomAccuracy < p.y &&
           p.y < ScreenMax.y + GeomAccuracy;
}

// --- adapters -----------------------------------------------------------------

TElasticObject::TElasticObject(TObject3D *AObj) : FDS(AObj ? AObj->DS() : nullptr), FObj(AObj) {}

TElasticObject::~TElasticObject() = default;

// The adapter is created before the test because the test is its own method; a rejected one is
// freed on return.
std::unique_ptr<TElasticObject> GetElastic(TElasticObjectClass Cls, TObject3D *Obj, TElasticRect &Rect)
{
    std::unique_ptr<TElasticObject> e = Cls(Obj);
    if (e && e->IsAffected(Obj, Rect))
        return e;
    return nullptr;
}

// One object can have two adapters, such as a boolean operation that is moved whole and also
// rebuilt, so a match does not mean a single entry.
bool TElasticObjectList::ContainsObj(const TObject3D *Obj) const noexcept
{
    return std::any_of(FItems.begin(), FItems.end(), [Obj](const auto &e) { return e->Obj() == Obj; });
}

// Whole objects.

bool TMovingElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    TVector3d mn, mx;
    // The combined matrix takes object coordinates straight to the screen, so both tests below
    // compare with ScreenMin and ScreenMax directly.
    const TMatrix4 m = MatrixMultiply(Rect.Camera->WindowTransformMatrix(), Obj->GlobalMatrix());
    // The object's own box, projected, holds its projected geometry: when it
    // misses the screen box, the geometry cannot lie inside (far objects are
    // rejected without walking their vertices).
    if (Obj->HasFlag(o3fSize)) {
        const TVector3d g0 = Obj->GMin(), g1 = Obj->GMax();
        TVector3d lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
        // The bits of i pick the corner: i = 5 takes the high X, the low Y and the high Z.
        for (int i = 0; i < 8; ++i) {
            const TVector3d p =
                VectorTransform(TVector3d((i & 4) ? g1.x : g0.x, (i & 2) ? g1.y : g0.y, (i & 1) ? g1.z : g0.z), m);
            VectorMin(lo, p, lo);
            VectorMax(hi, p, hi);
        }
        if (hi.x <= Rect.ScreenMin.x || lo.x >= Rect.ScreenMax.x || hi.y <= Rect.ScreenMin.y ||
            lo.y >= Rect.ScreenMax.y)
            return false;
    }
    if (!Obj->CalculateGabarits(mn, mx, m))
        return false;
    // Depth is ignored, and unlike PosInRect there is no GeomAccuracy margin. An object that just
    // touches the border is not moved whole and goes on to the later adapter classes.
    return Rect.ScreenMin.x < mn.x && Rect.ScreenMin.y < mn.y && mx.x < Rect.ScreenMax.x && mx.y < Rect.ScreenMax.y;
}

void TMovingElasticObject::Draw(TRenderer *RD)
{
    // BeginObject and EndObject must stay paired even when drawing throws, or the shift would
    // remain in force for whatever is drawn next.
    RD->BeginObject(MakeTranslationMatrixV(FMove), false, 0);
    try {
        RD->DrawObj(FObj);
    } catch (...) {
        RD->EndObject(false);
        throw;
    }
    RD->EndObject(false);
}

void TMovingElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    if (IsZeroVector(FMove))
        return;
    if (Undo)
        Undo->Transforming(FObj);
    FObj->Translate(InOwner(FObj, FMove));
}

// Lines.

namespace {
TObjMoveMode ModeOf(bool First, bool Second)
{
    return First && Second ? TObjMoveMode::mmMove
           : First         ? TObjMoveMode::mmPos1
           : Second        ? TObjMoveMode::mmPos2
                           : TObjMoveMode::mmNone;
}
bool FirstMoves(TObjMoveMode M)
{
    return M == TObjMoveMode::mmPos1 || M == TObjMoveMode::mmMove;
}
bool SecondMoves(TObjMoveMode M)
{
    return M == TObjMoveMode::mmPos2 || M == TObjMoveMode::mmMove;
}
} // namespace

bool TLine3DElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    auto *line = dynamic_cast<TLine3D *>(Obj);
    if (!line)
        return false;
    // The ends are kept in world coordinates, like the drag offset, and Apply converts their sum
    // back to object coordinates.
    FPos1 = line->ObjectToGlobal(line->Pos1());
    FPos2 = line->ObjectToGlobal(line->Pos2());
    FMoveMode = ModeOf(Rect.PosInRect(FPos1), Rect.PosInRect(FPos2));
    return FMoveMode != TObjMoveMode::mmNone;
}

void TLine3DElasticObject::Draw(TRenderer *RD)
{
    TVectorList l;
    l.Add(FirstMoves(FMoveMode) ? FPos1 + FDir : FPos1);
    l.Add(SecondMoves(FMoveMode) ? FPos2 + FDir : FPos2);
    RD->SetColor(FObj->DrawColor());
    RD->DrawLines(l);
}

void TLine3DElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    auto *line = static_cast<TLine3D *>(FObj);
    if (Undo)
        Undo->Changing(line);
    switch (FMoveMode) {
    case TObjMoveMode::mmPos1:
        line->SetPos1(line->GlobalToObject(FPos1 + FDir));
        break;
    case TObjMoveMode::mmPos2:
        line->SetPos2(line->GlobalToObject(FPos2 + FDir));
        break;
    case TObjMoveMode::mmMove:
        line->Translate(InOwner(line, FDir));
        break;
    case TObjMoveMode::mmNone:
        break;
    }
    line->Build();
}

// Dimensions.

TSize3DElasticObject::TSize3DElasticObject(TObject3D *AObj) : TElasticObject(AObj) {}

TSize3DElasticObject::~TSize3DElasticObject() = default;

bool TSize3DElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    auto *size = dynamic_cast<TSize3D *>(Obj);
    if (!size)
        return false;
    FPos1 = size->ObjectToGlobal(TVector3d(0, 0, 0));
    FPos2 = size->ObjectToGlobal(TVector3d(size->Size(), 0, 0));
    FMoveMode = ModeOf(Rect.PosInRect(FPos1), Rect.PosInRect(FPos2));
    return FMoveMode != TObjMoveMode::mmNone;
}

void TSize3DElasticObject::PlaceSize(TSize3D *S) const
{
    const TVector3d p1 = FirstMoves(FMoveMode) ? FPos1 + FDir : FPos1;
    const TVector3d p2 = SecondMoves(FMoveMode) ? FPos2 + FDir : FPos2;
    TVector3d d = p2 - p1;
    if (d.Length() <= GeomAccuracy)
        return;
    // The owner and the Y axis come from the wrapped dimension, not from S, because S may be the
    // preview copy. In Apply both are the same object, so Y has to be read before the rotation is
    // set.
    const auto *wrapped = static_cast<const TSize3D *>(FObj);
    T3DObjectList *owner = wrapped->Owner();
    const TVector3d dOwn = owner ? owner->NGlobalToObject(d) : d;
    S->SetSize(dOwn.Length());
    // The dimension keeps its plane as far as it can: its Y axis stays.
    TVector3d dir = VectorNormalized(dOwn);
    const TVector3d y = wrapped->NObjectToLocal(TVector3d(0, 1, 0));
    // The product is zero when the new direction runs along the Y axis; the two then span no plane
    // to turn into.
    const TVector3d z = VectorCross(dir, y);
    if (IsZeroVector(z))
        return;
    const TVector3d zn = VectorNormalized(z);
    // Y leads: X is built from Y and the normal, which gives three perpendicular unit axes with Y
    // unchanged. They fill the rows of the matrix below.
    const TVector3d xAxis = VectorNormalized(VectorCross(y, zn));
    const TVector3d yAxis = VectorCross(zn, xAxis);
    S->SetPosition(owner ? owner->GlobalToObject(p1) : p1);
    TMatrix4 r = IdentityMatrix;
    for (int c = 0; c < 3; ++c) {
        r.M[0][c] = xAxis[c];
        r.M[1][c] = yAxis[c];
        r.M[2][c] = zn[c];
    }
    S->SetRotMatrix(r);
}

void TSize3DElasticObject::Draw(TRenderer *RD)
{
    const auto *s = static_cast<const TSize3D *>(FObj);
    if (!FTempSize) {
        FTempSize = TObject3D::CreateTemp<TSize3D>(RD->Designer() ? RD->Designer() : FDS);
        static_cast<TSize3D *>(FTempSize.get())->SetLength(s->Length());
    }
    // The copy is placed in the wrapped dimension's owner coordinates.
    auto *t = static_cast<TSize3D *>(FTempSize.get());
    t->SetSize(s->Size());
    // The copy starts from the wrapped dimension's state on every draw, because PlaceSize can
    // return early and would otherwise leave the previous offset showing.
    t->SetTransformation(s->Transformation());
    PlaceSize(t);
    t->Build();
    const bool owned = s->Owner() != nullptr;
    // The copy's position is relative to the wrapped dimension's owner, so the owner's matrix is
    // applied around it; without an owner it is already in world coordinates.
    if (owned)
        RD->BeginObject(s->Owner()->GlobalMatrix(), false, 0);
    try {
        RD->DrawObj(t);
    } catch (...) {
        if (owned)
            RD->EndObject(false);
        throw;
    }
    if (owned)
        RD->EndObject(false);
}

void TSize3DElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    auto *s = static_cast<TSize3D *>(FObj);
    if (Undo)
        Undo->Changing(s);
    PlaceSize(s);
    s->Build();
}

// Fastener blocks.

bool TFastenerBlockElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    auto *b = dynamic_cast<TFurnBlock *>(Obj);
    return b && b->IsFastener() && Rect.PosInRect(b->ObjectToGlobal(TVector3d(0, 0, 0)));
}

void TFastenerBlockElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    if (Undo)
        Undo->Transforming(FObj);
    // The contents shift with the block and are then shifted back one by one. For a block at 100
    // with a part at 130 and a drag of 20, the block ends at 120, while the part goes to 150 and
    // returns to 130.
    FObj->TranslateGCS(FMove);
    if (T3DObjectList *list = ListOrNull(FObj))
        for (int i = 0; i < list->Count(); ++i) {
            TObject3D *c = list->GetObjectByIndex(i);
            if (Undo)
                Undo->Transforming(c);
            c->TranslateGCS(-FMove);
        }
}

// Opening axes.

bool TAnimationElasticObject::IsAffected(TObject3D *Obj, TElasticRect &Rect)
{
    auto *b = dynamic_cast<TAnimBlock3D *>(Obj);
    if (!b || !b->HasAnimation())
        return false;
    FAxisStart = b->ObjectToGlobal(b->Animation()->AxisStart());
    FAxisEnd = b->ObjectToGlobal(b->Animation()->AxisEnd());
    // The ends are tested separately, so one caught end tilts the axis and two shift it whole.
    FMoveAxisStart = Rect.PosInRect(FAxisStart);
    FMoveAxisEnd = Rect.PosInRect(FAxisEnd);
    return FMoveAxisStart || FMoveAxisEnd;
}

void TAnimationElasticObject::Apply(TUndo3D *Undo, IActionNotificationWindow *)
{
    auto *b = static_cast<TAnimBlock3D *>(FObj);
    if (Undo)
        Undo->Changing(b);
    if (FMoveAxisStart)
        b->Animation()->SetAxisStart(b->GlobalToObject(FAxisStart + FMove));
    if (FMoveAxisEnd)
        b->Animation()->SetAxisEnd(b->GlobalToObject(FAxisEnd + FMove));
}

// Boolean results.

bool TCSGElasticObject::IsAffected(TObject3D *Obj, TElasticRect &)
{
    return dynamic_cast<TCSGOperation *>(Obj) != nullptr;
}

void TCSGElasticObject::Apply(TUndo3D *, IActionNotificationWindow *)
{
    // Only a rebuild is needed, and it must run after the operands' adapters; PrepareList sees to
    // that by adding this one last.
    FObj->Build();
}

// --- the transformer ------------------------------------------------------------

TElasticTransformer::TElasticTransformer(bool Hidden) : FTrasformHidden(Hidden) {}

TElasticTransformer::~TElasticTransformer() = default;

void TElasticTransformer::RegistryEditor(TElasticObjectClass Editor)
{
    std::vector<TElasticObjectClass> &r = Registry();
    // The newest class is tried first, and registering one twice gives two entries. Do not call
    // this from an IsAffected test: PrepareList is looping over the same vector then, and an
    // insertion would invalidate the loop.
    r.insert(r.begin(), Editor);
}

bool TElasticTransformer::Prepare(T3DObjectList *Root, TCamera3D *Camera, const TVector3d &SelStart,
                                  const TVector3d &SelEnd, bool SelectedOnly)
{
    // Adapters of an earlier call are dropped even when the arguments are refused, so a false
    // result never leaves old ones to be applied.
    FObjs.Clear();
    if (!Root || !Camera)
        return false;
    TElasticRect rect(Camera, SelStart, SelEnd);
    // The root's own opening axis may be caught; it does not count as found.
    if (auto anim = GetElastic(&MakeElasticObject<TAnimationElasticObject>, Root, rect))
        FObjs.Add(std::move(anim));
    bool result = false;
    PrepareList(Root, rect, SelectedOnly, result);
    return result;
}

void TElasticTransformer::PrepareList(T3DObjectList *List, TElasticRect &Rect, bool SelectedOnly, bool &Result)
{
    const std::vector<TElasticObjectClass> &registry = Registry();
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *obj = List->GetObjectByIndex(i);
        if (auto *layer = dynamic_cast<TLayer3D *>(obj); layer && !layer->Selectable())
            continue;
        if (dynamic_cast<TAuxLine3D *>(obj))
            continue;
        // Skipping an object here, as with the layers above, skips everything inside it too.
        if (!obj->Visible() && !FTrasformHidden)
            continue;
        TElasticObject *taken = nullptr;
        // In SelectedOnly mode an unselected object is not offered to the adapters, but its
        // contents may still be searched.
        if (!SelectedOnly || obj->IsSelected())
            for (TElasticObjectClass cls : registry)
                if (auto e = GetElastic(cls, obj, Rect)) {
                    taken = e.get();
                    FObjs.Add(std::move(e));
                    Result = true;
                    break;
                }
        // Fastener and opening-axis adapters leave the contents in place, so those are searched as
        // well. Any other adapter has dealt with the object as a whole, and descending would
        // change its parts twice.
        const bool descend = !taken || dynamic_cast<TFastenerBlockElasticObject *>(taken) ||
                             dynamic_cast<TAnimationElasticObject *>(taken);
        // A list with an "Elastic" section is normally left closed, even if no adapter took it. It
        // is entered only when SelectedOnly is set and the list itself is not selected, so that
        // selected parts inside can be reached.
        if (descend && obj->List() && obj->ClassType() != TFurnAsm::StaticClass() &&
            (!HasElasticSection(obj) || (SelectedOnly && !obj->IsSelected())))
            PrepareList(static_cast<T3DObjectList *>(obj), Rect, SelectedOnly, Result);
        // Added after the descent, so the rebuild follows the changes to the operands. It is added
        // even if nothing inside was caught, and it does not set Result.
        if (dynamic_cast<TCSGOperation *>(obj))
            FObjs.Add(MakeElasticObject<TCSGElasticObject>(obj));
    }
}

void TElasticTransformer::Move(const TVector3d &Dir)
{
    for (int i = 0; i < FObjs.Count(); ++i)
        FObjs[i]->Move(Dir);
}

void TElasticTransformer::DrawPreview(TRenderer *RD)
{
    for (int i = 0; i < FObjs.Count(); ++i)
        FObjs[i]->Draw(RD);
}

void TElasticTransformer::Apply(TUndo3D *Undo, IActionNotificationWindow *Notify)
{
    if (Undo)
        Undo->BeginOper(TranslateText("Резиновая нить"));
    try {
        for (int i = 0; i < FObjs.Count(); ++i)
            FObjs[i]->Apply(Undo, Notify);
    } catch (...) {
        // The undo group is closed before the exception goes on. Changes made by earlier adapters
        // stay in the model and in that group.
        if (Undo)
            Undo->EndOper();
        FObjs.Clear();
        throw;
    }
    if (Undo)
        Undo->EndOper();
    FObjs.Clear();
}

// --- start-up ----------------------------------------------------------------------

void RegisterElasticTools()
{
    // The call is made only for its side effect of building the list.
    Registry();
}
