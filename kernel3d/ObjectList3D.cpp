/*
 * Implements the containers of the 3D scene tree: a plain list of raw object pointers, a list node
 * that owns its children, a walker over the whole tree, and a clone node that shows another object
 * in its own place. An owning list keeps each child's owner pointer in step with its own contents,
 * and the walker relies on those pointers to climb back up. Drawing takes two passes:
 * PrepareToDraw fills a sorted draw order list, then Draw reads it, so a child added in between is
 * not drawn until the next preparation. Bounding boxes are built upward by merging the children's
 * boxes through their matrices. A clone holds just an ID, resolved on each use.
 */
#include "kernel3d/Enumerators3D.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Streaming3D.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

TV_3D_CLASS_IMPL(T3DObjectList, TObject3D);
TV_3D_CLASS_IMPL(T3DObjectClone, TObject3D);

// --- TList3D -----------------------------------------------------------------

TObject3D *TList3D::Items(int Index) const
{
    // The cast turns a negative index into a huge value, so one comparison rejects both ends: -1
    // becomes 4294967295 with a 32-bit int.
    if (static_cast<unsigned>(Index) >= FItems.size())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

void TList3D::Insert(int Index, TObject3D *Obj)
{
    // Index equal to Count() is allowed here, unlike in Items and Delete, and appends.
    if (Index < 0 || Index > Count())
        RaiseListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Obj);
}

void TList3D::Delete(int Index)
{
    if (static_cast<unsigned>(Index) >= FItems.size())
        RaiseListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

int TList3D::IndexOf(const TObject3D *Obj) const noexcept
{
    const auto it = std::find(FItems.begin(), FItems.end(), Obj);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// Differs from IndexOf only when an object is listed twice: for A, B, A the first search gives 0
// for A and this one gives 2.
int TList3D::LastIndexOf(const TObject3D *Obj) const noexcept
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)] == Obj)
            return i;
    return -1;
}

// Drops just the first occurrence and does not free the object. The result is the index it had
// before removal, or -1 if it was not listed.
int TList3D::Remove(const TObject3D *Obj)
{
    const int i = IndexOf(Obj);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    return i;
}

// Copies the pointers of the direct children only; List keeps owning them, and nested children are
// not added.
void TList3D::AddList(const T3DObjectList *List)
{
    FItems.reserve(FItems.size() + size_t(List->Count()));
    for (int i = 0; i < List->Count(); ++i)
        FItems.push_back(List->GetObjectByIndex(i));
}

void TList3D::Build()
{
    // Indexing with Count() read on each pass keeps the loop valid if a Build call adds or removes
    // entries here, which would invalidate an iterator.
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)]->Build();
}

void TList3D::FreeAndClear()
{
    std::vector<TObject3D *> items;
    // The member is emptied before the first object is freed, so code reached from a destructor
    // sees an empty list and cannot disturb this loop. Each object must be listed once, because
    // every pointer is read after the ones before it were freed.
    items.swap(FItems);
    for (TObject3D *o : items) {
        // An owned object goes through Free because its owner still holds it; an object without an
        // owner is deleted directly.
        if (o->Owner())
            o->Free();
        else
            TObject3DDelete()(o);
    }
}

void TList3D::DrawObj(TRenderer *RD)
{
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)]->DrawInRenderer(RD);
}

TObject3D *TList3D::FindObject(const T3DObjectClass *ObjClass) const noexcept
{
    for (TObject3D *o : FItems)
        if (o->InheritsFrom(ObjClass))
            return o;
    return nullptr;
}

// Appends matches to List without clearing it. A matching object is added but not searched
// further, so matches nested inside a matching list are left out. List must be a different list
// from this one, since adding to FItems during the loop would invalidate its iterators. A true
// List() is what permits the cast to T3DObjectList, here and in the other tree walks.
void TList3D::GetObjectsList(const T3DObjectClass *ObjectType, TList3D *List) const
{
    for (TObject3D *o : FItems) {
        if (o->InheritsFrom(ObjectType))
            List->Add(o);
        else if (o->List())
            static_cast<T3DObjectList *>(o)->GetObjectsList(ObjectType, List);
    }
}

// Walks from the back and visits an object before its children. Action may take entries out of the
// list but must keep the object it was given alive, because that object is read again afterwards
// to descend into it.
void TList3D::DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass)
{
    for (int i = Count() - 1; i >= 0; --i) {
        // One call may remove several entries. With 5 entries, if the call at index 4 removes
        // three, Count() is 2, so indices 3 and 2 are skipped and the walk resumes at 1.
        if (i >= Count())
            continue;
        TObject3D *o = FItems[size_t(i)];
        if (!ObjectClass || o->InheritsFrom(ObjectClass))
            Action(o);
        if (o->List())
            static_cast<T3DObjectList *>(o)->DoAction(Action, ObjectClass);
    }
}

T3DListEnumerator TList3D::Enumerate(const T3DObjectClass *ObjType) const
{
    return T3DListEnumerator(this, ObjType);
}

bool TList3D::CalcGabarit(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const
{
    if (FItems.empty()) {
        Min = TVector3d(-1, -1, -1);
        Max = TVector3d(1, 1, 1);
        return false;
    }
    // The box starts inside out, so the first corner replaces both limits.
    Min = TVector3d(1e25, 1e25, 1e25);
    Max = TVector3d(-1e25, -1e25, -1e25);
    for (TObject3D *o : FItems) {
        // GlobalMatrix brings objects with different owners into one common space before Matrix is
        // applied.
        const TMatrix4 m = MatrixMultiply(Matrix, o->GlobalMatrix());
        const TVector3d &a = o->GMin(), &b = o->GMax();
        // The three low bits of i pick the corner: i = 5, binary 101, takes b.x, a.y and b.z. All
        // eight are needed once a rotation is involved: a unit square turned 45 degrees spans
        // about -0.707 to 0.707 in x, yet its min and max corners both land on x = 0.
        for (int i = 0; i < 8; ++i) {
            const TVector3d p =
                VectorTransformPerspective(TVector3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z), m);
            VectorMin(Min, p, Min);
            VectorMax(Max, p, Max);
        }
    }
    return true;
}

// --- T3DObjectList -------------------------------------------------------------

T3DObjectList::T3DObjectList()
{
    SetFlag(o3fList, true);
}

T3DObjectList::~T3DObjectList()
{
    // Releasing the children here, while this object is still a whole list, clears their owner
    // pointers before they are destroyed. Plain member destruction would leave them pointing at a
    // partly destroyed owner.
    Clear();
}

TObject3D *T3DObjectList::GetObjectByIndex(int Index) const
{
    if (static_cast<unsigned>(Index) >= FObjList.size())
        RaiseListIndexError(Index);
    return FObjList[size_t(Index)].get();
}

int T3DObjectList::IndexOf(const TObject3D *Obj) const noexcept
{
    // Recently added children are looked up most often (moves, frees).
    for (int i = Count() - 1; i >= 0; --i)
        if (FObjList[size_t(i)].get() == Obj)
            return i;
    return -1;
}

// Obj must not be null or still held by another list: the owner pointer is overwritten without a
// check.
void T3DObjectList::AppendChild(TObject3DPtr Obj)
{
    Obj->FOwner = this;
    FObjList.push_back(std::move(Obj));
    MarkModelChanged();
    SizeChanged();
}

// Hands ownership to the caller, so dropping the result destroys the child. An object that is not
// a direct child gives an empty pointer and changes nothing.
TObject3DPtr T3DObjectList::ExtractChild(TObject3D *Obj)
{
    const int i = IndexOf(Obj);
    if (i < 0)
        return TObject3DPtr();
    TObject3DPtr r = std::move(FObjList[size_t(i)]);
    FObjList.erase(FObjList.begin() + i);
    // The draw order of the last frame must not keep a freed child.
    const auto d = std::find(FDrawOrderList.begin(), FDrawOrderList.end(), Obj);
    if (d != FDrawOrderList.end())
        FDrawOrderList.erase(d);
    Obj->FOwner = nullptr;
    SizeChanged();
    return r;
}

TObject3D *T3DObjectList::Add(TObject3DPtr &&Obj)
{
    if (!Obj)
        return nullptr;
    if (Obj->FOwner)
        throw E3DError(QStringLiteral("The object already has an owner"));
    // The raw pointer is taken first because DoSetOwner receives the smart pointer itself and can
    // empty it.
    TObject3D *raw = Obj.get();
    raw->DoSetOwner(this, Obj);
    return raw;
}

void T3DObjectList::Clear()
{
    if (FObjList.empty())
        return;
    BeginUpdate();
    while (!FObjList.empty()) {
        // Each child leaves the list and loses its owner before it is destroyed, so its destructor
        // cannot reach back into this list.
        TObject3DPtr c = std::move(FObjList.back());
        FObjList.pop_back();
        c->FOwner = nullptr;
        c.reset();
    }
    FDrawOrderList.clear();
    EndUpdate(false);
    // The bits are cleared before SizeChanged, so whatever that call sets is kept.
    FObjFlags &= ~(o3fSizeUpdate | o3fTransformUpdate);
    SizeChanged();
}

// Can only shrink the list, freeing from the back: going from 5 to 2 frees indices 4, 3 and 2. The
// loop relies on Free taking the object out of FObjList.
void T3DObjectList::SetCount(int Value)
{
    if (Value > Count() || Value < 0)
        throw E3DError(QStringLiteral("Can not change 3d objects count."));
    while (Count() > Value)
        FObjList.back()->Free();
}

// NewIndex is the final position, counted after the object has been taken out: moving A to 2 in A,
// B, C, D gives B, C, A, D. An object that is not a direct child is ignored.
void T3DObjectList::ChangeObjectIndex(TObject3D *Obj, int NewIndex)
{
    const int i = IndexOf(Obj);
    if (i < 0)
        return;
    // Count() still includes the object, so the highest index allowed equals the size after the
    // erase, and the insert then lands at the end.
    if (NewIndex > Count() - 1)
        NewIndex = Count() - 1;
    if (NewIndex < 0)
        RaiseListIndexError(NewIndex);
    TObject3DPtr p = std::move(FObjList[size_t(i)]);
    FObjList.erase(FObjList.begin() + i);
    FObjList.insert(FObjList.begin() + NewIndex, std::move(p));
}

// Moves the children instead of copying them. Taking the front one each time keeps their order,
// and the loop ends only once List is empty, which is why a list passed to itself is turned away
// first.
void T3DObjectList::AddChildren(T3DObjectList *List)
{
    if (List == this)
        return;
    BeginUpdate();
    List->BeginUpdate();
    try {
        while (List->Count() > 0)
            List->FObjList.front()->SetOwner(this);
    } catch (...) {
        // Both updates are closed on failure too, innermost first. Children moved before the
        // exception stay in this list.
        List->EndUpdate(true);
        EndUpdate(true);
        throw;
    }
    List->EndUpdate(true);
    EndUpdate(true);
}

void T3DObjectList::AddChildrenCopies(const T3DObjectList *List)
{
    BeginUpdate();
    try {
        for (int i = 0; i < List->Count(); ++i)
            Add(List->GetObjectByIndex(i)->Clone(DS()));
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

void T3DObjectList::DeleteSelection()
{
    BeginUpdate();
    // Freeing a selected list takes its whole subtree along, so only unselected lists are
    // searched. The backward walk and the check against Count() allow for entries vanishing during
    // Free.
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        TObject3D *c = FObjList[size_t(i)].get();
        if (c->Selected())
            c->Free();
        else if (c->List())
            static_cast<T3DObjectList *>(c)->DeleteSelection();
    }
    EndUpdate(true);
}

// Searches depth first in list order: a child is tested before its own children, and those before
// its next sibling. Derived classes match as well.
TObject3D *T3DObjectList::FindChild(const T3DObjectClass *ChildClass, bool Recurse) const noexcept
{
    for (const auto &c : FObjList) {
        if (c->InheritsFrom(ChildClass))
            return c.get();
        if (Recurse && c->List())
            if (TObject3D *r = static_cast<T3DObjectList *>(c.get())->FindChild(ChildClass, true))
                return r;
    }
    return nullptr;
}

TObject3D *T3DObjectList::FindChild(int ID, bool Recurse) const noexcept
{
    for (const auto &c : FObjList) {
        if (c->UID() == ID)
            return c.get();
        if (Recurse && c->List())
            if (TObject3D *r = static_cast<T3DObjectList *>(c.get())->FindChild(ID, true))
                return r;
    }
    return nullptr;
}

// Accepts only the exact class, where FindChild also accepts derived ones.
TObject3D *T3DObjectList::FindChildEquals(const T3DObjectClass *ChildClass, bool Recurse) const noexcept
{
    for (const auto &c : FObjList) {
        if (c->ClassType() == ChildClass)
            return c.get();
        if (Recurse && c->List())
            if (TObject3D *r = static_cast<T3DObjectList *>(c.get())->FindChildEquals(ChildClass, true))
                return r;
    }
    return nullptr;
}

void T3DObjectList::GetObjectsList(const T3DObjectClass *ObjectType, TList3D *List) const
{
    for (const auto &c : FObjList) {
        if (c->InheritsFrom(ObjectType))
            List->Add(c.get());
        else if (c->List())
            static_cast<T3DObjectList *>(c.get())->GetObjectsList(ObjectType, List);
    }
}

void T3DObjectList::DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass)
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        TObject3D *c = FObjList[size_t(i)].get();
        if (!ObjectClass || c->InheritsFrom(ObjectClass))
            Action(c);
        if (c->List())
            static_cast<T3DObjectList *>(c)->DoAction(Action, ObjectClass);
    }
}

void T3DObjectList::HideChildren()
{
    for (auto &c : FObjList)
        c->SetVisible(false);
}

void T3DObjectList::ShowChildren()
{
    for (auto &c : FObjList)
        c->SetVisible(true);
}

void T3DObjectList::SetVisibleAllObjects()
{
    SetVisible(true);
    for (auto &c : FObjList) {
        if (c->List())
            static_cast<T3DObjectList *>(c.get())->SetVisibleAllObjects();
        else
            c->SetVisible(true);
    }
}

void T3DObjectList::UnSelectAll()
{
    // DoAction reaches the descendants but not the list itself, so its own flag is cleared
    // separately.
    SetSelected(false);
    DoAction([](TObject3D *o) { o->SetSelected(false); });
}

void T3DObjectList::UnHighlightAll()
{
    SetHighlighted(false);
    DoAction([](TObject3D *o) { o->SetHighlighted(false); });
}

T3DRecursiveEnumerator T3DObjectList::Enumerate(const T3DObjectClass *ObjType) const
{
    return T3DRecursiveEnumerator(this, ObjType);
}

T3DRecursiveEnumerator T3DObjectList::GetEnumerator() const
{
    return T3DRecursiveEnumerator(this, nullptr);
}

T3DObjListEnumerator T3DObjectList::Children() const
{
    return T3DObjListEnumerator(this);
}

// FChildMaxSize is as recent as the last CalculateSurroundGabarits call, which is what fills it.
double T3DObjectList::GetMaxSize() const
{
    return std::max(TObject3D::GetMaxSize(), FChildMaxSize);
}

void T3DObjectList::PrepareToDraw(const TMatrix4 &M)
{
    TObject3D::PrepareToDraw(M);
    const TMatrix4 m = DefaultTransform() ? M : MatrixMultiply(M, LocalMatrix());
    FDrawOrderList.clear();
    FDrawOrderList.reserve(FObjList.size());
    for (auto &c : FObjList) {
        c->PrepareToDraw(m);
        FDrawOrderList.push_back(c.get());
    }
    // Lower zOrder is drawn first. The stable sort leaves children with the same zOrder in list
    // order.
    std::stable_sort(FDrawOrderList.begin(), FDrawOrderList.end(), [](const TObject3D *a, const TObject3D *b) {
        return a->zOrder < b->zOrder - GeomAccuracy;
    });
}

void T3DObjectList::Draw(TRenderer *Renderer)
{
    // In any state but rosNormal hidden children are drawn too. In the normal state a hidden child
    // still appears while it is selected or highlighted.
    const bool all = Renderer->State() != rosNormal;
    for (TObject3D *c : FDrawOrderList)
        if (all || c->Visible() || c->Selected() || c->Highlighted())
            Renderer->DrawObject(c);
}

void T3DObjectList::Build()
{
    BeginUpdate();
    try {
        for (int i = 0; i < Count(); ++i)
            FObjList[size_t(i)]->Build();
    } catch (...) {
        // Every BeginUpdate needs its EndUpdate, so the exception path closes the update before
        // passing the error on.
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

void T3DObjectList::TextureCoordsChanged()
{
    for (auto &c : FObjList)
        c->TextureCoordsChanged();
}

// M must already include this list's own transform, since only the children's local matrices are
// added. Children that report no box are left out; if none has one, the result is false with a
// placeholder box from -1 to 1.
bool T3DObjectList::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    bool found = false;
    for (const auto &c : FObjList) {
        TVector3d a, b;
        if (c->CalculateGabarits(a, b, MatrixMultiply(M, c->LocalMatrix()))) {
            if (!found) {
                Min = a;
                Max = b;
            } else {
                VectorMin(Min, a, Min);
                VectorMax(Max, b, Max);
            }
            found = true;
        }
    }
    if (!found) {
        Min = TVector3d(-1, -1, -1);
        Max = TVector3d(1, 1, 1);
    }
    return found;
}

// Uses each child's stored GMin and GMax instead of descending into it. A child without o3fSize
// adds nothing to the box but still counts towards the largest child size.
bool T3DObjectList::CalculateSurroundGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    Min = TVector3d(1e25, 1e25, 1e25);
    Max = TVector3d(-1e25, -1e25, -1e25);
    bool found = false;
    double maxSize = 0;
    for (const auto &c : FObjList) {
        maxSize = std::max(maxSize, c->GetMaxSize());
        if (!c->HasFlag(o3fSize))
            continue;
        const TMatrix4 m = c->DefaultTransform() ? M : MatrixMultiplyAffine(M, c->LocalMatrix());
        const TVector3d &a = c->GMin(), &b = c->GMax();
        for (int i = 0; i < 8; ++i) {
            const TVector3d p =
                VectorTransform(TVector3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z), m);
            VectorMin(Min, p, Min);
            VectorMax(Max, p, Max);
        }
        found = true;
    }
    FChildMaxSize = maxSize;
    if (!found) {
        Min = TVector3d(0, 0, 0);
        // With no sized child, a list that has an owner gets a unit box and one without gets a box
        // of 1000 per side.
        Max = Owner() ? TVector3d(1, 1, 1) : TVector3d(1000, 1000, 1000);
    }
    return found;
}

// Hidden children are skipped, and those flagged o3fLimits count only while limits are drawn.
// Nested lists use this same method, so their hidden children are left out as well. If the list
// has children but none yields a box, Min and Max are not written, so test the result before using
// them.
bool T3DObjectList::CalculateGabaritsVisibleObjects(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    if (FObjList.empty()) {
        Min = TVector3d(-1, -1, -1);
        Max = TVector3d(1, 1, 1);
        return false;
    }
    const bool limits = DS() && DS()->DrawLimits();
    bool found = false;
    for (const auto &c : FObjList) {
        if ((c->HasFlag(o3fLimits) && !limits) || !c->Visible())
            continue;
        const TMatrix4 m = MatrixMultiply(M, c->LocalMatrix());
        TVector3d a, b;
        const bool got = c->List() ? static_cast<T3DObjectList *>(c.get())->CalculateGabaritsVisibleObjects(a, b, m)
                                   : c->CalculateGabarits(a, b, m);
        if (!got)
            continue;
        if (!found) {
            Min = a;
            Max = b;
        } else {
            VectorMin(Min, a, Min);
            VectorMax(Max, b, Max);
        }
        found = true;
    }
    return found;
}

bool T3DObjectList::IsMaterialUse(const TObject *Mt) const
{
    for (const auto &c : FObjList)
        if (c->IsMaterialUse(Mt))
            return true;
    return false;
}

double T3DObjectList::MaterialSurfaceArea(const TObject *Mt) const
{
    double s = 0;
    for (const auto &c : FObjList)
        s += c->MaterialSurfaceArea(Mt);
    return s;
}

void T3DObjectList::UpdateEdges()
{
    for (auto &c : FObjList)
        c->UpdateEdges();
}

double T3DObjectList::DistanceToPoint(const TVector3d &Pos) const
{
    double d = TObject3D::DistanceToPoint(Pos);
    // Pos is in this list's space; each child's inverse matrix takes it into the child's own
    // space.
    for (const auto &c : FObjList)
        d = std::min(d, c->DistanceToPoint(VectorTransform(Pos, c->InvLocalMatrix())));
    return d;
}

// --- enumeration -------------------------------------------------------------------

bool T3DRecursiveEnumerator::Step()
{
    // A negative FIndex means the walk has not started, so there is no current object to descend
    // into.
    if (FIndex >= 0) {
        TObject3D *cur = FActiveList->GetObjectByIndex(FIndex);
        if (cur->List() && static_cast<T3DObjectList *>(cur)->Count() > 0) {
            FActiveList = static_cast<T3DObjectList *>(cur);
            FIndex = 0;
            return true;
        }
    }
    ++FIndex;
    // At the end of a list the walk climbs to the entry after it in its owner. With A holding B,
    // followed by C: after B, A is found at index 0, so FIndex becomes 1 and C is next. Looking
    // the position up replaces a stack.
    while (FIndex >= FActiveList->Count()) {
        // Stopping at FRoot keeps the walk from running on into the root's own siblings. FIndex is
        // then past the end, so Step must not be called again after it returns false.
        if (FActiveList == FRoot)
            return false;
        const T3DObjectList *parent = FActiveList->Owner();
        if (!parent)
            return false;
        FIndex = parent->IndexOf(FActiveList) + 1;
        FActiveList = parent;
    }
    return true;
}

// The filter affects only what is reported. Lists that do not match are still entered, and so are
// those that do, unlike in GetObjectsList.
bool T3DRecursiveEnumerator::MoveNext()
{
    while (Step())
        if (!FFilter || Current()->InheritsFrom(FFilter))
            return true;
    return false;
}

// --- references and clones ------------------------------------------------------------

TObject3D *TObject3DID::GetObject() const noexcept
{
    return FUID > 0 && FGen ? FGen->GetObjectByID(FUID) : nullptr;
}

// Passing null zeroes the ID but leaves the generator in place. An object without a DS() leaves no
// generator, so the reference resolves to null even though its ID is stored.
void TObject3DID::SetObject(TObject3D *AObj) noexcept
{
    if (AObj) {
        FGen = AObj->DS() ? AObj->DS()->UIDGen() : nullptr;
        FUID = AObj->UID();
    } else {
        FUID = 0;
    }
}

T3DObjectClone::T3DObjectClone()
{
    SetFlag(o3fClone, true);
}

namespace {

// Whether showing Obj means showing Target: Obj is Target, contains it, or
// shows it through a clone. Each object is looked at once.
bool Shows(const TObject3D *Obj, const TObject3D *Target)
{
    std::unordered_set<const TObject3D *> seen;
    std::vector<const TObject3D *> todo{Obj};
    while (!todo.empty()) {
        const TObject3D *o = todo.back();
        todo.pop_back();
        if (o == Target)
            return true;
        if (!seen.insert(o).second)
            continue;
        if (const auto *clone = dynamic_cast<const T3DObjectClone *>(o)) {
            if (const TObject3D *orig = clone->Original())
                todo.push_back(orig);
        }
        if (o->List()) {
            const auto *l = static_cast<const T3DObjectList *>(o);
            for (int i = 0; i < l->Count(); ++i)
                todo.push_back(l->GetObjectByIndex(i));
        }
    }
    return false;
}

// Marks a clone as being walked through, so that a cycle made by moving
// objects after their clones were set shows nothing instead of recursing.
struct TCloneWalk
{
    bool &busy;
    explicit TCloneWalk(bool &b) : busy(b) { busy = true; }
    // Runs on exceptions as well; a flag left set would keep the clone blank from then on.
    ~TCloneWalk() { busy = false; }
};

} // namespace

void T3DObjectClone::SetOriginal(TObject3D *Obj)
{
    // Example: a clone inside list L may not take L as its original, because walking L reaches the
    // clone itself. Null passes and clears the reference.
    if (Obj && Shows(Obj, this))
        throw E3DError(QStringLiteral("Circular object reference"));
    FOriginal.SetObject(Obj);
    SizeChanged();
}

void T3DObjectClone::Draw(TRenderer *Renderer)
{
    if (FWalking)
        return;
    TCloneWalk walk(FWalking);
    // Calls the original's Draw directly, without testing its Visible flag here. If the original
    // is a list, it draws from the order its own PrepareToDraw left behind.
    if (TObject3D *o = Original())
        o->Draw(Renderer);
}

bool T3DObjectClone::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    if (!FWalking) {
        TCloneWalk walk(FWalking);
        // M is passed on unchanged: the caller has already included the clone's matrix, and the
        // original's own local matrix is not added, so the box sits where the clone is.
        if (TObject3D *o = Original())
            return o->CalculateGabarits(Min, Max, M);
    }
    Min = TVector3d(0, 0, 0);
    Max = TVector3d(1, 1, 1);
    return false;
}

void T3DObjectClone::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    Node->WriteInteger("Original", FOriginal.FUID, 0);
}

void T3DObjectClone::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    // Only the ID is set, so the original need not be loaded yet. This bypasses the circular check
    // in SetOriginal, leaving FWalking to stop a cycle that comes from stored data.
    FOriginal.FUID = Node->ReadInteger("Original", 0);
}

void T3DObjectClone::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    Node.WriteInteger("Original", FOriginal.FUID, 0);
}

void T3DObjectClone::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    FOriginal.FUID = Node.ReadInteger("Original", 0);
}
