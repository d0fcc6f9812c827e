// The data of elastic blocks: the "Elastic" section, the working area, size
// limits and steps, and the questions asked about elastic blocks.
#include "tools/ElasticBlockTransformer.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/SysUtils.h"
#include "tools/ParametricScheme.h"

#include <cmath>

namespace {

// A null result stands for "not elastic" in the queries below, so a null object and an object
// without the section take the same path.
TXBSNode *ElasticNode(TObject3D *Obj)
{
    return Obj ? Obj->ParamSectionNode("Elastic", false) : nullptr;
}

double ReadStoredFloat(const TXBSNode *Node, QByteArrayView Name)
{
    return StoredFinite(Node->ReadFloat(Name, 0), 0);
}

TVector3d ReadStoredVector(const TXBSNode *Node, QByteArrayView Name)
{
    TVector3d v;
    ReadVectorXBS(Node, Name, v);
    return StoredFinite(v, ZeroVector);
}

const char *const kAxisKeys[3] = {"x", "y", "z"};

// The working box is given by a limits child (the first of exact class).
TModelLimits *LimitsChild(TObject3D *Obj)
{
    // Obj may be a plain part rather than a list; such an object has no children to search and
    // yields null.
    T3DObjectList *list = ListOrNull(Obj);
    if (!list)
        return nullptr;
    for (int i = 0; i < list->Count(); ++i) {
        TObject3D *c = list->GetObjectByIndex(i);
        if (c->ClassType() == TModelLimits::StaticClass())
            return static_cast<TModelLimits *>(c);
    }
    return nullptr;
}

// The extents of the limits object measured through its local matrix, which puts them in the
// block's coordinates. When no extents can be calculated, the result is a zero-size box at the
// object's position, so Min and Max are still defined.
TRange3d LimitsBoxInBlock(const TModelLimits *L)
{
    TVector3d mn, mx;
    if (!L->CalculateSurroundGabarits(mn, mx, L->LocalMatrix())) {
        mn = L->Position();
        mx = L->Position();
    }
    return TRange3d{mn, mx};
}

} // namespace

// The constructor and destructor are defined here because the header only forward-declares
// TParametricScheme, and the unique_ptr holding it needs the complete type to destroy it.
TElasticBlockTransformer::TElasticBlockTransformer() = default;

TElasticBlockTransformer::~TElasticBlockTransformer() = default;

bool TElasticBlockTransformer::AxisInverted(int Axis) const
{
    // The check comes before the array access, because an index outside 0..2 would read beyond the
    // three flags.
    if (!ElasticAxisValid(Axis))
        throw ERangeError(QStringLiteral("Range check error"));
    return FAxisInverted[Axis];
}

void TElasticBlockTransformer::SetAxisInverted(int Axis, bool Value)
{
    if (!ElasticAxisValid(Axis))
        throw ERangeError(QStringLiteral("Range check error"));
    FAxisInverted[Axis] = Value;
}

// Gives the stored list itself, not a copy, so the caller edits the data in place and the next
// SaveTo writes what it finds there.
std::vector<double> &TElasticBlockTransformer::AreaSteps(int Axis)
{
    if (!ElasticAxisValid(Axis))
        throw ERangeError(QStringLiteral("Range check error"));
    return FAreaSteps[Axis];
}

// Takes ownership: the scheme held before is destroyed, and pointers from Scheme() to it become
// invalid. Passing null removes the scheme, and SaveTo then writes no "Scheme" node.
void TElasticBlockTransformer::SetScheme(std::unique_ptr<TParametricScheme> Value)
{
    FScheme = std::move(Value);
}

// --- the section -------------------------------------------------------------------

bool TElasticBlockTransformer::LoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return false;
    // Clear drops only the planes, so the scheme needs its own reset; otherwise a section without
    // "Scheme" would keep the scheme of the section loaded before.
    Clear();
    FScheme.reset();
    if (const TXBSNode *s = Node->FindNode("Scheme")) {
        FScheme = std::make_unique<TParametricScheme>();
        FScheme->SetAsString(s->AsString());
    }
    if (const TXBSNode *planes = Node->FindNode("Planes"))
        for (int i = 0; i < planes->Count(); ++i) {
            const TXBSNode *p = planes->GetNode(i);
            TElasticPlane *plane = AddPlane();
            // A missing "Axis" means 0, which matches SaveTo leaving the entry out for X planes.
            // The number is stored unchecked, so code that indexes by it has to test
            // ElasticAxisValid first.
            plane->Axis = p->ReadInteger("Axis", 0);
            plane->Position = ReadStoredFloat(p, "Pos");
            plane->Weight = ReadStoredFloat(p, "Weight");
        }
    FAreaMin = ReadStoredVector(Node, "AreaMin");
    FAreaMax = ReadStoredVector(Node, "AreaMax");
    FAreaStep = ReadStoredVector(Node, "AreaStep");
    // The "AreaStep" node serves twice: it is read as one vector above, and here its children x, y
    // and z may each hold a list of values.
    if (const TXBSNode *steps = Node->FindNode("AreaStep"))
        for (int a = 0; a < 3; ++a) {
            const TXBSNode *list = steps->FindNode(kAxisKeys[a]);
            if (!list || list->Count() == 0)
                continue;
            FAreaSteps[a].clear();
            FAreaSteps[a].reserve(size_t(list->Count()));
            for (int i = 0; i < list->Count(); ++i)
                FAreaSteps[a].push_back(StoredFinite(list->GetNode(i)->AsFloat(), 0));
        }
    // One bit per axis: bit 0 for X, bit 1 for Y, bit 2 for Z. A value of 5 (binary 101) inverts X
    // and Z and leaves Y as it is.
    const int inverted = Node->ReadInteger("Inverted", 0);
    for (int a = 0; a < 3; ++a)
        FAxisInverted[a] = (inverted >> a) & 1;
    // Presence is kept apart from the value, so that a stored area of zero is still told from no
    // area at all when saving.
    FHasArea = Node->FindNode("Area") != nullptr;
    FArea = FHasArea ? ReadStoredVector(Node, "Area") : ZeroVector;
    // An empty section has by now reset the planes and the scheme, yet gives false;
    // RewriteLibraryElasticData relies on this to leave such a section alone.
    return Node->Count() > 0;
}

bool TElasticBlockTransformer::LoadFrom(T3DObjectList *Block)
{
    const TXBSNode *node = ElasticNode(Block);
    return node && LoadFrom(node);
}

void TElasticBlockTransformer::SaveTo(TXBSNode *Node)
{
    if (!Node)
        return;
    // The old children must go first, since the NodeNew calls below add nodes and a second save
    // would otherwise pile up planes beside the earlier ones.
    Node->NodesClear();
    if (FScheme)
        Node->NodeNew("Scheme")->SetAsString(FScheme->AsString());
    TXBSNode *planes = Node->NodeNew("Planes");
    for (const auto &p : FPlanes) {
        TXBSNode *n = planes->NodeNew("Plane");
        // Zero is what LoadFrom assumes for a missing entry, so leaving it out loses nothing. The
        // zero vectors below are skipped in the same way.
        if (p->Axis != 0)
            n->WriteInteger("Axis", p->Axis);
        n->WriteFloat("Pos", p->Position);
        n->WriteFloat("Weight", p->Weight);
    }
    if (!IsZeroVector(FAreaMin))
        WriteVectorXBS(Node, "AreaMin", FAreaMin);
    if (!IsZeroVector(FAreaMax))
        WriteVectorXBS(Node, "AreaMax", FAreaMax);
    if (!IsZeroVector(FAreaStep))
        WriteVectorXBS(Node, "AreaStep", FAreaStep);
    for (int a = 0; a < 3; ++a) {
        if (FAreaSteps[a].empty())
            continue;
        // FindOrCreate is needed because the step vector may already have made the "AreaStep" node
        // a few lines up; the lists have to join that node, as LoadFrom looks for both in one
        // place.
        TXBSNode *list = Node->FindOrCreate("AreaStep")->FindOrCreate(kAxisKeys[a]);
        for (double v : FAreaSteps[a])
            list->NodeNew(QByteArrayView())->SetAsFloat(v);
    }
    // The reverse of the bit test in LoadFrom: X and Z inverted give 1 + 4 = 5. With no axis
    // inverted nothing is written, and loading falls back to 0.
    const int inverted = (FAxisInverted[0] ? 1 : 0) | (FAxisInverted[1] ? 2 : 0) | (FAxisInverted[2] ? 4 : 0);
    if (inverted != 0)
        Node->WriteInteger("Inverted", inverted);
    // The stored limits refer to this working area: without it they would be
    // measured against the bounding box after the next save.
    if (FHasArea)
        WriteVectorXBS(Node, "Area", FArea);
}

void TElasticBlockTransformer::SaveTo(T3DObjectList *Block)
{
    if (Block)
        SaveTo(Block->ParamSectionNode("Elastic", true));
}

// --- planes ------------------------------------------------------------------------

TElasticPlane *TElasticBlockTransformer::AddPlane()
{
    return AddPlane(std::make_unique<TElasticPlane>());
}

// The list owns the plane. The returned pointer survives later additions, since only the owning
// pointers move when the vector grows, but it dies with DeletePlane, DeletePlanes or Clear. Plane
// must not be null: HasPlanes, SaveTo and others dereference every entry.
TElasticPlane *TElasticBlockTransformer::AddPlane(std::unique_ptr<TElasticPlane> Plane)
{
    FPlanes.push_back(std::move(Plane));
    return FPlanes.back().get();
}

TElasticPlane *TElasticBlockTransformer::AddPlane(int Axis, double Pos)
{
    TElasticPlane *p = AddPlane();
    p->Axis = Axis;
    p->Position = Pos;
    p->Weight = 1;
    return p;
}

void TElasticBlockTransformer::DeletePlane(int Index)
{
    // Later planes move down by one index after the erase, so a loop that deletes by index should
    // run from the end.
    if (Index < 0 || Index >= PlaneCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FPlanes.erase(FPlanes.begin() + Index);
}

void TElasticBlockTransformer::DeletePlanes(int Axis)
{
    // Compares the raw axis number, so planes with an axis outside 0..2 can be removed too by
    // passing that number.
    std::erase_if(FPlanes, [Axis](const auto &p) { return p->Axis == Axis; });
}

void TElasticBlockTransformer::Clear()
{
    FPlanes.clear();
}

bool TElasticBlockTransformer::HasPlanes(int Axis) const
{
    for (const auto &p : FPlanes)
        if (p->Axis == Axis)
            return true;
    return false;
}

void TElasticBlockTransformer::MakeDefaultPlanes(TObject3D *Obj)
{
    // Planes are added to those already present; call Clear first to replace them. For a centre at
    // 500 and a size of 1000 the plane lands at 500 + 1000 / 10 = 600, off the middle of the
    // block. Obj must not be null.
    const TVector3d c = Obj->GCenter(), s = Obj->GSize();
    for (int a = 0; a < 3; ++a)
        AddPlane(a, c[a] + s[a] / 10);
}

void TElasticBlockTransformer::TransformPlanes(const TMatrix4 &Matrix)
{
    // Flags are gathered first and applied once after the loop. Toggling inside the loop would
    // cancel out when two planes of the same axis are both turned round.
    bool reversed[3] = {false, false, false};
    for (const auto &p : FPlanes) {
        if (!ElasticAxisValid(p->Axis))
            continue;
        TVector3d e(0, 0, 0);
        e[p->Axis] = 1;
        // The position is carried as a point, so translation counts, while the normal is only
        // rotated. A plane at X = 100 under a shift of 50 along X ends at 150 with its axis
        // unchanged.
        const TVector3d point = VectorTransform(e * p->Position, Matrix);
        const TVector3d dir = VectorRotate(e, Matrix);
        const int axis = DominantAxis(dir);
        // A negative dot product means the normal now points against its old direction. Mirroring
        // X turns (1, 0, 0) into (-1, 0, 0), the product is -1, and the X flag toggles.
        if (e * dir < 0)
            reversed[axis] = true;
        p->Axis = axis;
        p->Position = point[axis];
    }
    for (int a = 0; a < 3; ++a)
        if (reversed[a])
            FAxisInverted[a] = !FAxisInverted[a];
}

void TElasticBlockTransformer::TransformPlanes(T3DObjectList *Block, const TMatrix4 &Matrix)
{
    TElasticBlockTransformer t;
    // SaveTo asks for the section with the create flag set, so without this test a plain block
    // would become elastic merely by being transformed.
    if (!ElasticNode(Block))
        return;
    t.LoadFrom(Block);
    t.TransformPlanes(Matrix);
    t.SaveTo(Block);
}

T3DObjectList *ListOrNull(TObject3D *Obj) noexcept
{
    // A non-null List() is what marks an object as a list here, and the static_cast depends on it.
    return Obj && Obj->List() ? static_cast<T3DObjectList *>(Obj) : nullptr;
}

void RewriteLibraryElasticData(T3DObjectList *Model)
{
    TElasticBlockTransformer t;
    if (t.LoadFrom(Model))
        t.SaveTo(Model);
}

// --- questions ----------------------------------------------------------------------

bool TElasticBlockTransformer::IsElasticBlock(TObject3D *Obj)
{
    // The mere presence of the section decides; a block whose section holds no planes still counts
    // as elastic.
    return Obj && Obj->List() && ElasticNode(Obj);
}

bool TElasticBlockTransformer::IsParamtericBlock(TObject3D *Obj)
{
    if (!Obj || !Obj->List())
        return false;
    const TXBSNode *n = ElasticNode(Obj);
    return n && n->FindNode("Scheme");
}

bool TElasticBlockTransformer::IsElasticAlongAxis(TObject3D *Obj, int Axis)
{
    if (!Obj || !Obj->List())
        return false;
    // Reads the planes straight from the section, without building a transformer. The default of 0
    // has to match LoadFrom, or X planes saved without an "Axis" entry would be missed.
    const TXBSNode *n = ElasticNode(Obj);
    const TXBSNode *planes = n ? n->FindNode("Planes") : nullptr;
    if (!planes)
        return false;
    for (int i = 0; i < planes->Count(); ++i)
        if (planes->GetNode(i)->ReadInteger("Axis", 0) == Axis)
            return true;
    return false;
}

T3DObjectList *TElasticBlockTransformer::FindElasticOwner(const TObject3D *Obj)
{
    // The search begins at the owner, so Obj itself is not returned even when it is elastic.
    for (T3DObjectList *o = Obj ? Obj->Owner() : nullptr; o; o = o->Owner())
        if (IsElasticBlock(o))
            return o;
    return nullptr;
}

T3DObjectList *TElasticBlockTransformer::FindCommonElasticOwner(const TObject3D *Obj1, const TObject3D *Obj2)
{
    if (!Obj2)
        return nullptr;
    // Climbs from the innermost elastic owner of Obj1 outwards, so the first one that also owns
    // Obj2 is the closest common one. The step moves on because FindElasticOwner skips the object
    // it is given.
    for (T3DObjectList *o = FindElasticOwner(Obj1); o; o = FindElasticOwner(o))
        if (Obj2->IsOwner(o))
            return o;
    return nullptr;
}

namespace {
void RemoveElasticOf(TObject3D *Obj, TUndo3D *Undo)
{
    if (!ElasticNode(Obj))
        return;
    // The object is reported to undo before the section goes, while its old state is still there
    // to record. Objects without the section returned earlier and leave no record.
    if (Undo)
        Undo->Changing(Obj);
    Obj->ParamRemoveSection("Elastic");
}

void RemoveElasticBelow(T3DObjectList *List, TUndo3D *Undo)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *c = List->GetObjectByIndex(i);
        // Each child gets an operation nested in the one RemoveElasticData opened. Every BeginOper
        // needs its EndOper on the exception path as well, hence the catch that closes and
        // rethrows.
        if (Undo)
            Undo->BeginOper(TranslateText("Удаление эластичности"));
        try {
            RemoveElasticOf(c, Undo);
            if (T3DObjectList *l = ListOrNull(c))
                RemoveElasticBelow(l, Undo);
        } catch (...) {
            if (Undo)
                Undo->EndOper();
            throw;
        }
        if (Undo)
            Undo->EndOper();
    }
}
} // namespace

void TElasticBlockTransformer::RemoveElasticData(TObject3D *Obj, TUndo3D *Undo, bool Recurse)
{
    if (!Obj)
        return;
    if (Undo)
        Undo->BeginOper(TranslateText("Удаление эластичности"));
    try {
        RemoveElasticOf(Obj, Undo);
        // Without Recurse only Obj loses its data, and elastic blocks inside it stay elastic.
        if (Recurse)
            if (T3DObjectList *l = ListOrNull(Obj))
                RemoveElasticBelow(l, Undo);
    } catch (...) {
        if (Undo)
            Undo->EndOper();
        throw;
    }
    if (Undo)
        Undo->EndOper();
}

// --- working area --------------------------------------------------------------------

TVector3d TElasticBlockTransformer::CalcBlockArea(TObject3D *Obj)
{
    TVector3d r = Obj->GSize();
    if (const TModelLimits *l = LimitsChild(Obj)) {
        // Limits by parallel faces bound the block along Z only, so X and Y keep the block's own
        // size. In the other modes the limits give all three sizes.
        if (l->DatumMode() == fdmParallelFaces)
            r.z = l->LDistance();
        else
            r = l->GSize();
    }
    return r;
}

TVector3d TElasticBlockTransformer::CalcBlockCorner(TObject3D *Obj)
{
    TVector3d r = Obj->GMin();
    if (const TModelLimits *l = LimitsChild(Obj)) {
        if (l->DatumMode() == fdmParallelFaces)
            r.z = 0;
        else
            r = LimitsBoxInBlock(l).Min;
    }
    return r;
}

TRange3d TElasticBlockTransformer::CalcBlockBox(TObject3D *Obj)
{
    TRange3d r{Obj->GMin(), Obj->GMax()};
    if (const TModelLimits *l = LimitsChild(Obj)) {
        if (l->DatumMode() == fdmParallelFaces) {
            r.Min.z = 0;
            r.Max.z = l->LDistance();
        } else
            r = LimitsBoxInBlock(l);
    }
    return r;
}

// --- size limits and steps -------------------------------------------------------------

void TElasticBlockTransformer::CalcSizeConstraints(TObject3D *Block, TVector3d &Min, TVector3d &Max)
{
    Min = ZeroVector;
    Max = ZeroVector;
    const TXBSNode *n = ElasticNode(Block);
    if (!n)
        return;
    // The stored limits apply to the working area and are shifted here to the full size. With a
    // block 1000 wide, a stored area of 900 and a minimum of 500, the difference is 100 and Min
    // becomes 600. Without "Area" the difference is zero and the limits pass unchanged.
    const TVector3d box = Block->GSize();
    TVector3d area = box;
    if (n->FindNode("Area"))
        area = ReadStoredVector(n, "Area");
    const TVector3d d = box - area;
    Min = ReadStoredVector(n, "AreaMin");
    // A zero vector means no limit and must stay zero; shifting it would invent one.
    if (!IsZeroVector(Min))
        Min = Min + d;
    Max = ReadStoredVector(n, "AreaMax");
    if (!IsZeroVector(Max))
        Max = Max + d;
}

TVector3d TElasticBlockTransformer::GetCorrectSize(TObject3D *Obj, const TVector3d &FirstSize)
{
    const TXBSNode *n = ElasticNode(Obj);
    if (!n)
        return FirstSize;
    const TVector3d A = CalcBlockArea(Obj);
    TVector3d mn, mx;
    CalcSizeConstraints(Obj, mn, mx);
    const TVector3d step = ReadStoredVector(n, "AreaStep");
    bool elastic[3] = {false, false, false};
    if (const TXBSNode *planes = n->FindNode("Planes"))
        for (int i = 0; i < planes->Count(); ++i) {
            const int a = planes->GetNode(i)->ReadInteger("Axis", 0);
            if (ElasticAxisValid(a))
                elastic[a] = true;
        }
    TVector3d r = FirstSize;
    for (int i = 0; i < 3; ++i) {
        // The sign of the request is split off so that stepping works on magnitudes; a request of
        // 0 gives sign 0.
        const double s = FirstSize[i] > 0 ? 1 : FirstSize[i] < 0 ? -1 : 0;
        double v;
        // An axis without planes cannot stretch, so it keeps the present working size whatever was
        // asked.
        if (!elastic[i])
            v = s * A[i];
        else if (std::abs(step[i]) < GeomAccuracy)
            v = FirstSize[i];
        else {
            // Steps count from the present size and round down. From 600 with step 50, a request
            // of 730 gives floor(130 / 50) = 2 and so 700, while 580 gives floor(-20 / 50) = -1
            // and so 550. Adding GeomAccuracy keeps a size that already lies on a step from
            // dropping one step through rounding error.
            const double k = std::floor((std::abs(FirstSize[i]) - A[i] + GeomAccuracy) / step[i]);
            v = (k * step[i] + A[i]) * s;
        }
        if (std::abs(v) < mn[i])
            v = mn[i];
        else if (std::abs(v) > mx[i] && mx[i] > GeomAccuracy)
            v = mx[i];
        r[i] = v;
    }
    return r;
}

bool TElasticBlockTransformer::CheckSizeConstraints(TObject3D *Obj, const TVector3d &NewSize)
{
    // A size is accepted when correcting it changes nothing. If 730 would be corrected to 700 the
    // answer is false. Axes without planes are passed over, so a different size there does not
    // cause a refusal.
    const TVector3d c = GetCorrectSize(Obj, NewSize);
    for (int a = 0; a < 3; ++a)
        if (IsElasticAlongAxis(Obj, a) && std::abs(c[a] - NewSize[a]) >= GeomAccuracy)
            return false;
    return true;
}
