/*
 * Records edits of a 3D model as steps that can be undone, redone and stored. A step names its
 * object by UID, captures a state when it is given the object, and in the exchanging classes swaps
 * that state with the current one, so the same call leads back and forth. TUndo3D::Add sends a
 * step to the innermost open group, to the delayed buffer or to the linear history, where
 * ActiveIndex separates made steps from undone ones. Saved object states are nodes in the
 * history's own store, so the steps have to be destroyed before the store is.
 */
#include "kernel3d/UndoRedo3D.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/Classes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <typeinfo>

namespace {

// A rotation smaller than this is stored as none: the angle of a turn read
// back from its own axis and angle is noise below it.
constexpr double kStoredAngleEps = 1e-10;
// A stored rotation axis whose components are all below this is no axis.
constexpr double kStoredAxisEps = 0.001;
// Groups nest a few levels in practice; a stored history nested deeper is
// damaged and refused before the reader runs out of stack.
constexpr int kMaxGroupNesting = 64;
// Running numbers above this would overflow once operations are counted on.
constexpr int kMaxOperationNumber = 1 << 30;

// The operation classes in the order of the stored class numbers ("T").
struct TOperationClassEntry
{
    // Type recognises a step when it is written; Make creates an empty one of the same class when
    // it is read, before its LoadFrom fills it.
    const std::type_info *Type;
    std::unique_ptr<TCustomOperation> (*Make)(TUndo3D *);
};

template <class Op>
std::unique_ptr<TCustomOperation> MakeOp(TUndo3D *Owner)
{
    return std::make_unique<Op>(Owner);
}

// The stored number is the position plus one, so the order belongs to the stored form:
// TObjectTransform is 1, TObjectParamChange is 12. Inserting or moving an entry would make stored
// histories read as other classes; a new class goes at the end.
const TOperationClassEntry kOperationClasses[] = {
    {&typeid(TObjectTransform), &MakeOp<TObjectTransform>},
    {&typeid(TObjectRename), &MakeOp<TObjectRename>},
    {&typeid(TObjectChange), &MakeOp<TObjectChange>},
    {&typeid(TObjectOwnerChange), &MakeOp<TObjectOwnerChange>},
    {&typeid(TObjectAdd), &MakeOp<TObjectAdd>},
    {&typeid(TObjectDelete), &MakeOp<TObjectDelete>},
    {&typeid(TObjectBuild), &MakeOp<TObjectBuild>},
    {&typeid(TMultipleOperation), &MakeOp<TMultipleOperation>},
    {&typeid(TPropertyChange), &MakeOp<TPropertyChange>},
    {&typeid(TUndoOperation), &MakeOp<TUndoOperation>},
    {&typeid(TMaterialChange), &MakeOp<TMaterialChange>},
    {&typeid(TObjectParamChange), &MakeOp<TObjectParamChange>},
};
constexpr int kOperationClassCount = int(std::size(kOperationClasses));
// Has to agree with the table, where TUndoOperation is the tenth entry;
// TMultipleOperation::LoadFrom relies on it to recognise a fold before creating it.
constexpr int kFoldClassNumber = 10;   // TUndoOperation's "T"

// "T" and the operation's keys into Node.
void SaveOperation(const TCustomOperation *Op, TXBSNode *Node)
{
    const int t = Op->ClassIndex();
    if (t == 0)
        throw EUndoError(TranslateText("Can not find undo operation"));
    Node->WriteInteger("T", t);
    Op->SaveTo(Node);
}

// Number of ancestors of Node named like it ("Opers" of enclosing groups).
int GroupNesting(const TXBSNode *Node)
{
    // The count starts with Node itself, so the "Opers" node of an outermost group gives 1.
    int n = 0;
    for (const TXBSNode *p = Node; p; p = p->Owner())
        if (p->Name() == "Opers")
            ++n;
    return n;
}

// Whether List lies in the designer's model (is the model or inside it). A
// stored owner may name any list the designer knows, also one outside the
// model: a model's scratch area, held by its model rather than as a child.
// An object put there would be freed by nobody, and an object put into the
// scratch area of a model inside itself would hold itself.
bool InModel(const TObject3D *List, const TDesigner3D *DS)
{
    return List && DS && DS->Model() && List->IsOwner(DS->Model());
}

// A stored list index clamped to the list.
int ClampIndex(int Index, const T3DObjectList *List)
{
    // In a list of 3 objects index 7 becomes 2 and -1 becomes 0. The inner max keeps the upper
    // bound at 0 for an empty list, since std::clamp needs bounds in order.
    return std::clamp(Index, 0, std::max(0, List->Count() - 1));
}

// The first child of each of N names, found in one pass over the children
// (a stored step holds a dozen keys; a lookup per key would pass a dozen times).
template <size_t N>
struct TKeys
{
    // A key that was not stored stays null here, and the accessors below turn it into false, 0 or
    // an empty string. Names are compared by hash alone, and of several children with one name the
    // first is kept.
    std::array<const TXBSNode *, N> Found{};
    TKeys(const TXBSNode *Node, const std::array<int32_t, N> &Hashes) noexcept
    {
        for (int i = 0; i < Node->Count(); ++i) {
            const TXBSNode *c = Node->GetNode(i);
            const int32_t h = c->NameHash();
            for (size_t k = 0; k < N; ++k)
                if (h == Hashes[k] && !Found[k]) {
                    Found[k] = c;
                    break;
                }
        }
    }
    bool Bool(size_t K) const { return Found[K] && Found[K]->AsBool(); }
    int32_t Int(size_t K) const { return Found[K] ? Found[K]->AsInteger() : 0; }
    double Float(size_t K) const { return Found[K] ? Found[K]->AsFloat() : 0; }
    QString Str(size_t K) const { return Found[K] ? Found[K]->AsString() : QString(); }
};

int32_t Hash(QByteArrayView Name) noexcept
{
    return TXBSIdentObj::NameHash(Name);
}

// Deletes a fresh data node when the step that made it fails.
struct TDataNodeGuard
{
    // Null once released. The steps build a new state in a guarded node and hand it to
    // ReplaceDataNode last, so an exception on the way deletes the unfinished node and the step
    // keeps its old state.
    TXBSNode *Node;
    ~TDataNodeGuard()
    {
        if (Node)
            Node->Delete();
    }
    TXBSNode *Release() noexcept { return std::exchange(Node, nullptr); }
};

} // namespace

// --- TCustomOperation --------------------------------------------------------

TCustomOperation::TCustomOperation(TUndo3D *AOwner) : FOwner(AOwner) {}

TCustomOperation::~TCustomOperation()
{
    // While TUndo3D::Clear drops the whole history it removes all state nodes with one call, so
    // the steps must not delete theirs one by one. In every other case a step takes its node
    // along.
    if (!FOwner || !FOwner->FFreeingAll)
        ReplaceDataNode(nullptr);
}

void TCustomOperation::Undo()
{
    // The flag changes after DoUndo has returned, so a step that throws still counts as made. Redo
    // follows the same order.
    DoUndo();
    FMade = false;
}

void TCustomOperation::Redo()
{
    DoRedo();
    FMade = true;
}

TDesigner3D *TCustomOperation::Designer() const noexcept
{
    return FOwner ? FOwner->Designer() : nullptr;
}

TXBSNode *TCustomOperation::NewDataNode() const
{
    // The node is created in the history's store, so a step that keeps data needs an owner.
    return FOwner->OperationNode()->NodeNew("Data");
}

void TCustomOperation::ReplaceDataNode(TXBSNode *Node) noexcept
{
    // The comparison lets a step be given the node it already holds without deleting it.
    if (FData && FData != Node)
        FData->Delete();
    FData = Node;
}

int TCustomOperation::ClassIndex() const noexcept
{
    // The exact dynamic type is compared. A class derived from a listed one but not listed itself
    // gets 0, which SaveOperation refuses to write.
    for (int i = 0; i < kOperationClassCount; ++i)
        if (typeid(*this) == *kOperationClasses[i].Type)
            return i + 1;
    return 0;
}

void TCustomOperation::SaveTo(TXBSNode *Node) const
{
    Node->WriteBool("Made", FMade, false);
    Node->WriteString("Name", FName, QString());
    Node->WriteString("Note", FNote, QString());
    if (FData)
        Node->NodeNew("Data")->Assign(FData);
}

void TCustomOperation::LoadFrom(const TXBSNode *Node)
{
    static const std::array<int32_t, 4> kKeys{Hash("Made"), Hash("Name"), Hash("Note"), Hash("Data")};
    const TKeys<4> keys(Node, kKeys);
    FMade = keys.Bool(0);
    FName = keys.Str(1);
    FNote = keys.Str(2);
    if (const TXBSNode *d = keys.Found[3]) {
        // The state is copied into the history's store, so the step does not depend on the
        // document it is read from. SaveTo copies the other way for the same reason.
        TXBSNode *n = NewDataNode();
        TDataNodeGuard guard{n};
        n->Assign(d);
        ReplaceDataNode(guard.Release());
    }
}

std::unique_ptr<TCustomOperation> TCustomOperation::CreateFrom(TUndo3D *AOwner, const TXBSNode *Node)
{
    // A missing "T" reads as 0 and is refused like any number outside the table. The message gives
    // the zero-based index, so a stored 13 is reported as 12.
    const int t = Node->ReadInteger("T", 0);
    if (t < 1 || t > kOperationClassCount)
        throw EListError(Format("List index out of bounds (%d)", t - 1));
    auto op = kOperationClasses[t - 1].Make(AOwner);
    op->LoadFrom(Node);
    return op;
}

// --- TOperationList --------------------------------------------------------

TOperationList::TOperationList() = default;

TOperationList::~TOperationList()
{
    // Cleared first, so that no handler is called for a list that is being destroyed.
    OnChange = nullptr;
    FOps.clear();
}

TCustomOperation *TOperationList::Add(std::unique_ptr<TCustomOperation> Op, const QString &AName)
{
    // Undone steps are not thrown away: a fold is put behind them that stands for undoing them.
    // With 5 steps and ActiveIndex 3 the fold gets depth 2 and index 5, ActiveIndex becomes 6, and
    // the new step follows at index 6. Undoing the new step and then the fold brings steps 3 and 4
    // back.
    if (RCount() > 0) {
        const int depth = RCount();
        auto fold = std::make_unique<TUndoOperation>(Op->Owner());
        fold->SetDepth(depth);
        fold->SetName(TranslateFormat("Отмена %d действий", depth));
        FOps.push_back(std::move(fold));
        FActiveIndex = OpCount();
    }
    // Makes room for one step before it is added: at a limit of 20 with 20 made steps, one is
    // dropped. After the limit was lowered to 10 with 50 steps, 41 go at once. Nothing is left to
    // redo at this point, and the first number moves along so that the remaining steps keep their
    // numbers.
    if (UCount() >= FMaxUndo) {
        const int drop = UCount() - FMaxUndo + 1;
        FOps.erase(FOps.begin(), FOps.begin() + drop);
        FActiveIndex -= drop;
        FFirstOperationNumber += drop;
    }
    if (!AName.isEmpty())
        Op->SetName(AName);
    TCustomOperation *r = Op.get();
    FOps.push_back(std::move(Op));
    ++FActiveIndex;
    Changed();
    return r;
}

void TOperationList::Clear()
{
    // Numbering goes on past the cleared steps, so that a number noted inside the old history
    // falls below the first one and ScanChanged reports a change. New starts again from 0 instead.
    FFirstOperationNumber += OpCount();
    FOps.clear();
    FActiveIndex = 0;
    Changed();
}

void TOperationList::New()
{
    Clear();
    FFirstOperationNumber = 0;
}

void TOperationList::Undo(int Count)
{
    if (OnRedoUndo)
        OnRedoUndo(this);
    // An EUndoError ends the run quietly; the steps undone before it stay undone and ActiveIndex
    // matches them. Other exceptions reach the caller.
    try {
        // UndoLast may first commit delayed steps, so the count of steps
        // is asked after each one.
        for (int i = 0; i < Count; ++i) {
            UndoLast();
            if (UCount() == 0)
                break;
        }
    } catch (const EUndoError &) {
    }
}

void TOperationList::Redo(int Count)
{
    if (OnRedoUndo)
        OnRedoUndo(this);
    try {
        for (int i = 0; i < Count; ++i) {
            RedoNext();
            if (RCount() == 0)
                break;
        }
    } catch (const EUndoError &) {
    }
}

void TOperationList::UndoLast()
{
    if (UCount() <= 0)
        return;
    // The index moves only after the step has succeeded. A fold also reads ActiveIndex while it is
    // undone and expects it to stand one past itself.
    FOps[size_t(FActiveIndex - 1)]->Undo();
    --FActiveIndex;
    Changed();
}

void TOperationList::RedoNext()
{
    if (RCount() <= 0)
        return;
    FOps[size_t(FActiveIndex)]->Redo();
    ++FActiveIndex;
    Changed();
}

void TOperationList::EndUpdate()
{
    // However many changes happen between nested BeginUpdate and EndUpdate calls, the outermost
    // end reports them once, and not at all if there were none. A surplus call is ignored.
    if (FUpdateLevel <= 0)
        return;
    if (--FUpdateLevel == 0 && FChangePending) {
        FChangePending = false;
        Changed();
    }
}

void TOperationList::Changed()
{
    if (FUpdateLevel > 0) {
        FChangePending = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

TCustomOperation *TOperationList::GetUndoOp(int Index) const
{
    if (Index < 0 || Index >= OpCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FOps[size_t(Index)].get();
}

void TOperationList::SetActiveIndex(int AValue)
{
    // Moves by running steps, not by setting the number: going from 5 to 2 undoes three steps.
    // SetActiveIndexRaw is the form that runs nothing.
    if (AValue < FActiveIndex)
        Undo(FActiveIndex - AValue);
    else if (AValue > FActiveIndex)
        Redo(AValue - FActiveIndex);
}

void TOperationList::SetMaxUndo(int AValue) noexcept
{
    // Takes effect with the next Add. A limit of 0 would make the count of dropped steps there one
    // larger than the number of steps.
    FMaxUndo = std::max(AValue, 1);
}

template <class Pred>
bool TOperationList::ScanChanged(int OldOperNum, Pred P) const
{
    // OldOperNum is a position in the running numbering: the first number plus the ActiveIndex of
    // that time. With the first number 10, position 12 becomes index 2.
    const int old = OldOperNum - FFirstOperationNumber;
    // The steps after that position have been dropped or cleared, so what they touched can no
    // longer be told and a change is assumed.
    if (old < 0)
        return true;
    if (old == FActiveIndex)
        return false;
    // Covers the steps between the old and the present position, whichever is higher. Index 2
    // against ActiveIndex 5 looks at steps 4, 3 and 2, and so does index 5 against ActiveIndex 2,
    // where they were undone since. The second min guards against a position beyond the history.
    int i = std::min(old < FActiveIndex ? FActiveIndex - 1 : old - 1, OpCount() - 1);
    const int low = std::min(old, FActiveIndex);
    for (; i >= low; --i) {
        const TCustomOperation *op = FOps[size_t(i)].get();
        if (auto *u = dynamic_cast<const TUndoOperation *>(op))
            i -= std::max(u->Depth(), 0);   // it and the steps it undoes cancel out
        else if (P(op))
            return true;
    }
    return false;
}

bool TOperationList::IsObjectChanged(int ObjUID, int OldOperNum) const
{
    return ScanChanged(OldOperNum, [ObjUID](const TCustomOperation *Op) { return Op->IsObjChanged(ObjUID); });
}

bool TOperationList::IsObjectChanged(const TObject3D *Obj, int OldOperNum) const
{
    return IsObjectChanged(Obj ? Obj->UID() : 0, OldOperNum);
}

bool TOperationList::IsStructureChanged(int OldOperNum) const
{
    return ScanChanged(OldOperNum, [](const TCustomOperation *Op) { return Op->StructureChanged(); });
}

// --- TObjectOperation --------------------------------------------------------

TObjectOperation::TObjectOperation(TUndo3D *AOwner) : TCustomOperation(AOwner)
{
    if (TDesigner3D *ds = Designer())
        FObj = TObject3DID::CreateGen(ds->UIDGen());
}

void TObjectOperation::SetObj(TObject3D *AObj)
{
    // The object is held by UID and not by pointer. Undoing a deletion makes a new object under
    // the old UID, and steps recorded earlier still find it.
    FObj.FUID = AObj ? AObj->UID() : 0;
}

void TObjectOperation::SaveTo(TXBSNode *Node) const
{
    TCustomOperation::SaveTo(Node);
    Node->WriteInteger("Obj", FObj.FUID, 0);
}

void TObjectOperation::LoadFrom(const TXBSNode *Node)
{
    TCustomOperation::LoadFrom(Node);
    FObj.FUID = Node->ReadInteger("Obj", 0);
}

// --- TObjectTransform --------------------------------------------------------

void TObjectTransform::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    if (AObj) {
        FPos = AObj->Position();
        FRot = AObj->Rotation();
        FDefault = AObj->DefaultTransform();
    }
}

void TObjectTransform::Exchange()
{
    TObject3D *obj = Obj();
    if (!obj)
        return;
    // The present placement is read before anything is set and kept at the end, so calling
    // Exchange twice restores what was there first.
    const TVector3d pos = obj->Position();
    const TQuaternion rot = obj->Rotation();
    const bool def = obj->DefaultTransform();
    // The default placement has a call of its own; setting equal numbers instead is not taken as
    // the same thing, which is why FDefault is kept beside FPos and FRot.
    if (FDefault) {
        obj->SetDefaultTransform();
    } else {
        obj->SetPosition(FPos);
        obj->SetRotation(FRot);
    }
    obj->NotifyChanges();
    FPos = pos;
    FRot = rot;
    FDefault = def;
}

void TObjectTransform::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteFloat("X", FPos.x);
    Node->WriteFloat("Y", FPos.y);
    Node->WriteFloat("Z", FPos.z);
    TVector3d axis;
    double angle;
    QuaternionToAxisAngle(FRot, axis, angle);
    // The angle is stored in degrees: a quarter turn about the Z axis gives 0, 0, 1 and 90.
    // Without these four keys LoadFrom reads a zero axis and takes the identity rotation.
    if (std::abs(angle) > kStoredAngleEps) {
        Node->WriteFloat("Rx", axis.x);
        Node->WriteFloat("Ry", axis.y);
        Node->WriteFloat("Rz", axis.z);
        Node->WriteFloat("Ang", angle * 180 / std::numbers::pi);
    }
}

void TObjectTransform::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    static const std::array<int32_t, 7> kKeys{Hash("X"),  Hash("Y"),  Hash("Z"),  Hash("Rx"),
                                              Hash("Ry"), Hash("Rz"), Hash("Ang")};
    const TKeys<7> keys(Node, kKeys);
    FPos = {keys.Float(0), keys.Float(1), keys.Float(2)};
    TVector3d axis{keys.Float(3), keys.Float(4), keys.Float(5)};
    const double angle = keys.Float(6);
    const bool noAxis = std::abs(axis.x) < kStoredAxisEps && std::abs(axis.y) < kStoredAxisEps &&
                        std::abs(axis.z) < kStoredAxisEps;
    // A damaged value (infinite or not a number) reads as no rotation rather
    // than a quaternion that would poison every matrix made from it.
    if (noAxis || !std::isfinite(axis.Length()) || !std::isfinite(angle)) {
        FRot = IdentityQuaternion;
    } else {
        // The stored axis need not have unit length: 0, 0, 2 with 90 degrees still gives a quarter
        // turn about Z.
        axis = axis / axis.Length();
        FRot = QuaternionFromAxisAngle(axis, angle * std::numbers::pi / 180);
    }
    // The stored form has no flag for it: no move and no turn is no placement.
    FDefault = FPos == TVector3d(0, 0, 0) && noAxis;
}

// --- TObjectRename --------------------------------------------------------

void TObjectRename::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    if (AObj)
        FOtherName = AObj->Name();
}

void TObjectRename::Exchange()
{
    TObject3D *obj = Obj();
    if (!obj)
        return;
    // The current name has to be read before it is overwritten, since it becomes the name for the
    // next exchange.
    QString name = obj->Name();
    obj->SetName(FOtherName);
    FOtherName = std::move(name);
}

void TObjectRename::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteString("Name", FOtherName, QString());
}

// The display name and the object's other name share the key "Name": the
// display name comes before "Obj", the other name after it. Without "Obj"
// (UID 0) the first "Name" is the display name and a second one the other.
void TObjectRename::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    // Names matched by hash, as FindNode does.
    static const int32_t kObjHash = TXBSIdentObj::NameHash("Obj");
    static const int32_t kNameHash = TXBSIdentObj::NameHash("Name");
    // With the children "Name", "Obj", "Name" objAt is 1, so child 0 is the display name and child
    // 2 the object's other name. With only "Obj", "Name" the display name stays empty.
    int objAt = -1;
    for (int i = 0; i < Node->Count() && objAt < 0; ++i)
        if (Node->GetNode(i)->NameHash() == kObjHash)
            objAt = i;
    QString display, other;
    bool haveDisplay = false, haveOther = false;
    for (int i = 0; i < Node->Count(); ++i) {
        if (Node->GetNode(i)->NameHash() != kNameHash)
            continue;
        const bool isOther = objAt >= 0 ? i > objAt : haveDisplay;
        QString &dst = isOther ? other : display;
        bool &have = isOther ? haveOther : haveDisplay;
        if (!have) {
            dst = Node->GetNode(i)->AsString();
            have = true;
        }
    }
    // The inherited LoadFrom has already taken the first "Name" it met, which is the object's
    // other name when no display name was stored; this puts it right.
    SetName(display);
    FOtherName = other;
}

// --- TObjectChange --------------------------------------------------------

void TObjectChange::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    // No state is held yet, so this first exchange only captures the present one. It has to happen
    // before the object is edited, and FRecursive has to be set by then.
    Exchange();
}

bool TObjectChange::StructureChanged() const
{
    // Only a recursive step replaces children, and only a list has any. The answer depends on the
    // object being alive: for a deleted one it is false.
    const TObject3D *obj = FObj.GetObject();
    return FRecursive && obj && obj->List();
}

void TObjectChange::Exchange()
{
    TObject3D *obj = Obj();
    if (!obj)
        return;
    // The present state is saved in full before the old one is loaded over it. If saving or
    // loading throws, the guard removes the new node and the step still holds the previous state.
    TDataNodeGuard fresh{NewDataNode()};
    TXBS3D *store = Owner()->Store();
    if (FRecursive)
        store->SaveObj(obj, fresh.Node);
    else
        obj->SaveToXBS(fresh.Node);
    if (TXBSNode *prev = DataNode()) {
        if (FRecursive) {
            // The stored data brings the children with it, so the present ones are removed before
            // loading.
            if (obj->List())
                static_cast<T3DObjectList *>(obj)->Clear();
            store->LoadToObj(prev, obj);
        } else {
            obj->LoadFromXBS(prev);
        }
        obj->FullBuild();
    }
    ReplaceDataNode(fresh.Release());
}

void TObjectChange::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    // The flag also tells how the data node was written: SaveObj and SaveToXBS data are read back
    // by different calls, so it has to be stored with the data.
    Node->WriteBool("Recurse", FRecursive, false);
}

void TObjectChange::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    FRecursive = Node->ReadBool("Recurse", false);
}

// --- TObjectParamChange --------------------------------------------------------

void TObjectParamChange::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    Exchange();
}

void TObjectParamChange::Exchange()
{
    TObject3D *obj = Obj();
    if (!obj)
        return;
    TDataNodeGuard fresh{NewDataNode()};
    // A node is made even for an object without parameters. The missing "Params" child then
    // records that there were none, and the next exchange passes null to SetParams.
    if (obj->HasParams())
        fresh.Node->NodeNew("Params")->AssignChildren(obj->Params());
    if (const TXBSNode *prev = DataNode())
        obj->SetParams(prev->FindNode("Params"));
    ReplaceDataNode(fresh.Release());
}

// --- TObjectOwnerChange --------------------------------------------------------

void TObjectOwnerChange::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    FOwnerRef = TObject3DID::CreateGen(FObj.FGen);
    if (AObj && AObj->Owner()) {
        FOwnerRef.FUID = AObj->Owner()->UID();
        FIndex = AObj->OwnerIndex();
    }
}

void TObjectOwnerChange::Exchange()
{
    TObject3D *obj = Obj();
    T3DObjectList *cur = obj ? obj->Owner() : nullptr;
    // Resolved anew at each exchange, because the list may have been deleted and restored since it
    // was noted.
    TObject3D *stored = FOwnerRef.GetObject();
    // A stored owner inside the object itself would make the tree a cycle.
    if (!cur || !stored || !stored->List() || stored->IsOwner(obj) || !InModel(stored, Designer()))
        return;
    auto *dest = static_cast<T3DObjectList *>(stored);
    // Has to be read before the move: afterwards OwnerIndex refers to the new list.
    const int curIndex = obj->OwnerIndex();
    obj->SetOwner(dest);
    // The object did not change hands. The noted owner and index stay as they are, so the step can
    // be tried again.
    if (obj->Owner() != dest)
        return;
    obj->SetOwnerIndex(ClampIndex(FIndex, dest));
    // The step now points to the list the object came from, at its old place there, which is what
    // the next call needs.
    FOwnerRef.FUID = cur->UID();
    FIndex = curIndex;
    if (cur->IsPartOfCSG()) {
        obj->FullBuild();
        cur->FullBuild();
    } else {
        dest->BuildIfCSG();
    }
}

void TObjectOwnerChange::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteInteger("Owner", FOwnerRef.FUID, 0);
    Node->WriteInteger("Index", FIndex, 0);
}

void TObjectOwnerChange::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    FOwnerRef = TObject3DID::CreateGen(FObj.FGen);
    FOwnerRef.FUID = Node->ReadInteger("Owner", 0);
    FIndex = Node->ReadInteger("Index", 0);
}

// --- TObjectAddDelete --------------------------------------------------------

void TObjectAddDelete::SetObj(TObject3D *AObj)
{
    TObjectOperation::SetObj(AObj);
    FOwnerRef = TObject3DID::CreateGen(FObj.FGen);
    if (AObj && AObj->Owner()) {
        FOwnerRef.FUID = AObj->Owner()->UID();
        FIndex = AObj->OwnerIndex();
    }
}

void TObjectAddDelete::StoreAndFree()
{
    TObject3D *obj = Obj();
    // The model root belongs to its designer, never to a step.
    if (!obj || !obj->Owner())
        return;
    // Saving is finished and the node handed over before the object is freed. A failed save leaves
    // the object in the model and the step with its earlier data.
    TDataNodeGuard fresh{NewDataNode()};
    Owner()->Store()->SaveObj(obj, fresh.Node);
    ReplaceDataNode(fresh.Release());
    obj->Free();
}

void TObjectAddDelete::Restore()
{
    TXBSNode *data = DataNode();
    // No data means that nothing waits to be restored, for example because an earlier Restore has
    // already put the object back.
    if (!data || data->Count() == 0)
        return;
    // The pointer owns the object until dest->Add takes it. If no list can receive it, the object
    // is freed on return and the data node stays for another attempt.
    TObject3DPtr made = Owner()->Store()->LoadFreeObj(data);
    // Asked after the object is made: its own parts have identities now, and
    // none of them, nor any list outside the model, may receive it.
    TObject3D *owner = FOwnerRef.GetObject();
    // An owner that is gone, is not a list or lies outside the model is replaced by the designer's
    // active root, which is then checked in the same way.
    T3DObjectList *dest = owner && owner->List() && InModel(owner, Designer()) ? static_cast<T3DObjectList *>(owner)
                                                                               : Designer()->ActiveRoot();
    if (!dest || !InModel(dest, Designer()))
        return;
    TObject3D *obj = dest->Add(std::move(made));
    // From here on the object lives in the model and not in the step; StoreAndFree will save its
    // state afresh, including later edits.
    ReplaceDataNode(nullptr);
    obj->SetOwnerIndex(ClampIndex(FIndex, dest));
    // The stored UID is given back unless another object took it meanwhile;
    // the step then follows the object under its new UID.
    FObj.FUID = obj->UID();
    obj->FullBuild();
}

void TObjectAddDelete::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteInteger("Owner", FOwnerRef.FUID, 0);
    Node->WriteInteger("Index", FIndex, 0);
}

void TObjectAddDelete::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    FOwnerRef = TObject3DID::CreateGen(FObj.FGen);
    FOwnerRef.FUID = Node->ReadInteger("Owner", 0);
    FIndex = Node->ReadInteger("Index", 0);
}

void TObjectDelete::SetObj(TObject3D *AObj)
{
    TObjectAddDelete::SetObj(AObj);
    if (!AObj)
        return;
    // Saved at recording time because the caller may free the object right afterwards, as
    // TUndo3D::Delete does; without this copy an undo would have nothing to restore.
    TDataNodeGuard fresh{NewDataNode()};
    Owner()->Store()->SaveObj(AObj, fresh.Node);
    ReplaceDataNode(fresh.Release());
}

// --- TObjectBuild --------------------------------------------------------

void TObjectBuild::DoUndo()
{
    // The step holds no state, so its place among the others matters. A group is undone newest
    // first, so an obmUndo step recorded as the first one rebuilds the object after all other
    // steps of the group are undone.
    if (FMode == obmUndo || FMode == obmAlways)
        if (TObject3D *obj = Obj())
            obj->FullBuild();
}

void TObjectBuild::DoRedo()
{
    if (FMode == obmRedo || FMode == obmAlways)
        if (TObject3D *obj = Obj())
            obj->FullBuild();
}

void TObjectBuild::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteInteger("Time", int(FMode), 0);
}

void TObjectBuild::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    const int mode = Node->ReadInteger("Time", 0);
    // Checked before the cast, so that FMode holds a value within obmUndo to obmAlways.
    if (mode < obmUndo || mode > obmAlways)
        throw EReadError(Format("Invalid build mode %d", mode));
    FMode = TObjectBuildMode(mode);
}

// --- TUndoOperation --------------------------------------------------------

// The temporary ActiveIndex values make a nested fold see the same index as
// when it is undone or redone directly.
void TUndoOperation::DoRedo()
{
    TUndo3D *h = Owner();
    // On redo ActiveIndex is the fold's own index. The lower bound fails when the undo limit has
    // dropped some of the steps that the fold covers; the fold is then refused before any of them
    // is touched.
    const int u = h->ActiveIndex();
    // Only a fold standing in the history at the active place can replay it.
    if (u < 0 || u >= h->OpCount() || h->GetUndoOp(u) != this || u - FDepth < 0)
        throw EUndoError(TranslateText("Невозможно повторить операцию"));
    // Newest first: a fold at index 5 with depth 2 undoes step 4, then step 3.
    for (int k = u - 1; k >= u - FDepth; --k) {
        h->SetActiveIndexRaw(k + 1);
        h->GetUndoOp(k)->Undo();
    }
    // Put back to the fold's place, because RedoNext advances the index itself after this returns.
    h->SetActiveIndexRaw(u);
}

void TUndoOperation::DoUndo()
{
    TUndo3D *h = Owner();
    // On undo ActiveIndex stands one past the fold, hence the minus one.
    const int u = h->ActiveIndex() - 1;
    if (u < 0 || u >= h->OpCount() || h->GetUndoOp(u) != this || u - FDepth < 0)
        throw EUndoError(TranslateText("Невозможно отменить операцию"));
    // Oldest first, the reverse of DoRedo: a fold at index 5 with depth 2 redoes step 3, then step
    // 4.
    for (int k = u - FDepth; k <= u - 1; ++k) {
        h->SetActiveIndexRaw(k);
        h->GetUndoOp(k)->Redo();
    }
    h->SetActiveIndexRaw(u + 1);
}

void TUndoOperation::SaveTo(TXBSNode *Node) const
{
    TObjectOperation::SaveTo(Node);
    Node->WriteInteger("Depth", FDepth, 0);
}

void TUndoOperation::LoadFrom(const TXBSNode *Node)
{
    TObjectOperation::LoadFrom(Node);
    FDepth = Node->ReadInteger("Depth", 0);
    if (FDepth < 0)
        throw EReadError(Format("Invalid undo depth %d", FDepth));
}

// --- TPropertyChange --------------------------------------------------------

TPropertyChange::TPropertyChange(TUndo3D *AOwner) : TCustomOperation(AOwner)
{
    if (TDesigner3D *ds = Designer())
        FUIDs.SetGenerator(ds->UIDGen());
}

void TPropertyChange::SetProp(const TObjectProperty *Prop)
{
    FUIDs.Clear();
    FValues.clear();
    FPropClass = Prop->PropClass();
    FPropData = Prop->PropData();
    // The values are those in force now, so this has to run before the property is set. Objects of
    // the property that are not 3D objects are left out and will not be restored.
    for (TObject *o : Prop->ObjectList())
        if (auto *obj = dynamic_cast<TObject3D *>(o))
            AddPair(obj, FPropClass->GetValue2(o, FPropData));
}

void TPropertyChange::AddPair(TObject3D *Obj, const Variant &OldValue)
{
    // FUIDs and FValues are parallel: entry i of one belongs to entry i of the other, and both
    // must grow together.
    FUIDs.Add(Obj ? Obj->UID() : 0);
    FValues.push_back(OldValue);
}

bool TPropertyChange::IsValidObjects() const
{
    for (int i = 0; i < FUIDs.Count(); ++i)
        if (!FUIDs.GetObject(i))
            return false;
    return true;
}

bool TPropertyChange::IsObjChanged(int ObjUID) const
{
    // UID 0 stands for a null object and matches nothing, even if such a pair was added.
    return ObjUID != 0 && FUIDs.IndexOf(ObjUID) >= 0;
}

void TPropertyChange::Exchange()
{
    if (!FPropClass)
        return;
    // An object that does not exist at the moment is passed over and keeps its stored value, so
    // the pairs stay aligned and it can still be exchanged once it is back.
    for (int i = 0; i < FUIDs.Count(); ++i) {
        TObject3D *obj = FUIDs.GetObject(i);
        if (!obj)
            continue;
        Variant cur = FPropClass->GetValue2(obj, FPropData);
        FPropClass->SetValue2(obj, FPropData, FValues[size_t(i)]);
        FValues[size_t(i)] = std::move(cur);
    }
}

void TPropertyChange::SaveTo(TXBSNode *Node) const
{
    TCustomOperation::SaveTo(Node);
    if (!FPropClass)
        return;
    Node->WriteString("Prop", QString::fromLatin1(FPropClass->ClassName()));
    Node->WriteVariant("PropData", FPropData);
    TXBSNode *props = Node->NodeNew("Props");
    for (int i = 0; i < FUIDs.Count(); ++i) {
        TXBSNode *o = props->NodeNew("Obj");
        o->WriteInteger("ID", FUIDs.GetIDs(i));
        o->NodeNew("Val")->SetValue(FValues[size_t(i)]);
    }
}

void TPropertyChange::LoadFrom(const TXBSNode *Node)
{
    TCustomOperation::LoadFrom(Node);
    FUIDs.Clear();
    FValues.clear();
    // The class is found again by the name SaveTo wrote. An unknown name leaves the step without
    // pairs, and Exchange then does nothing.
    FPropClass = FindPropertyClass(Node->ReadString("Prop", QString()).toLatin1());
    if (!FPropClass)
        return;
    FPropData = Node->ReadVariant("PropData");
    if (const TXBSNode *props = Node->FindNode("Props")) {
        for (int i = 0; i < props->Count(); ++i) {
            const TXBSNode *o = props->GetNode(i);
            // A pair without "Val" still gets an empty value, so that both lists keep the same
            // length.
            const TXBSNode *val = o->FindNode("Val");
            FUIDs.Add(o->ReadInteger("ID", 0));
            FValues.push_back(val ? val->Value() : Variant());
        }
    }
}

// --- TMaterialChange --------------------------------------------------------

TMaterialChange::TMaterialChange(TUndo3D *AOwner) : TCustomOperation(AOwner) {}

TMaterialChange::~TMaterialChange() = default;

void TMaterialChange::SetMaterial(const TMaterial *Mt)
{
    if (!Mt) {
        FMaterial.reset();
        return;
    }
    // The step owns a separate copy, so editing Mt after this call does not alter the recorded
    // state.
    FMaterial = std::make_unique<TMaterial>(Mt->MaterialName());
    FMaterial->Assign(Mt);
}

void TMaterialChange::Exchange()
{
    TDesigner3D *ds = Designer();
    if (!FMaterial || !ds || !ds->MtList())
        return;
    TMaterialList *list = ds->MtList();
    // The material is looked up by name each time, and one that has left the list since is created
    // again under that name.
    TMaterial *mt = list->Find(FMaterial->MaterialName());
    if (!mt)
        mt = list->AddMaterial(FMaterial->MaterialName());
    // The contents are swapped through a third material while the listed object stays the same
    // one, so pointers to it, such as those held by triangle lists, remain valid.
    TMaterial tmp(mt->MaterialName());
    tmp.Assign(mt);
    mt->Assign(FMaterial.get());
    FMaterial->Assign(&tmp);
}

void TMaterialChange::SaveTo(TXBSNode *Node) const
{
    TCustomOperation::SaveTo(Node);
    if (!FMaterial)
        return;
    TXBSNode *mt = Node->NodeNew("Mt");
    mt->WriteString("Name", FMaterial->MaterialName());
    FMaterial->SaveToXBS(mt);
}

void TMaterialChange::LoadFrom(const TXBSNode *Node)
{
    TCustomOperation::LoadFrom(Node);
    FMaterial.reset();
    if (const TXBSNode *mt = Node->FindNode("Mt")) {
        FMaterial = std::make_unique<TMaterial>(mt->ReadString("Name", QString()));
        FMaterial->LoadFromXBS(mt);
    }
}

// --- TMultipleOperation --------------------------------------------------------

TMultipleOperation::TMultipleOperation(TUndo3D *AOwner) : TCustomOperation(AOwner) {}

TMultipleOperation::~TMultipleOperation()
{
    // Newest first, as they were made.
    while (!FOps.empty())
        FOps.pop_back();
}

TCustomOperation *TMultipleOperation::GetOpers(int Index) const
{
    if (Index < 0 || Index >= OpCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FOps[size_t(Index)].get();
}

TCustomOperation *TMultipleOperation::AddOp(std::unique_ptr<TCustomOperation> Op)
{
    FOps.push_back(std::move(Op));
    return FOps.back().get();
}

void TMultipleOperation::Revert()
{
    // Takes back what the group has done so far but leaves it usable: DoUndo is called directly,
    // the group is marked as made, and it can collect new steps. If it stays empty, EndOper drops
    // it.
    DoUndo();
    SetMade(true);
    while (!FOps.empty())
        FOps.pop_back();
}

void TMultipleOperation::DoUndo()
{
    // A later step captured the state that an earlier one had left, so they have to be undone in
    // reverse order.
    for (auto it = FOps.rbegin(); it != FOps.rend(); ++it)
        (*it)->Undo();
}

void TMultipleOperation::DoRedo()
{
    for (auto &op : FOps)
        op->Redo();
}

bool TMultipleOperation::IsObjChanged(int ObjUID) const
{
    return std::any_of(FOps.begin(), FOps.end(), [ObjUID](const auto &op) { return op->IsObjChanged(ObjUID); });
}

bool TMultipleOperation::StructureChanged() const
{
    return std::any_of(FOps.begin(), FOps.end(), [](const auto &op) { return op->StructureChanged(); });
}

void TMultipleOperation::SaveTo(TXBSNode *Node) const
{
    TCustomOperation::SaveTo(Node);
    TXBSNode *opers = Node->NodeNew("Opers");
    for (const auto &op : FOps)
        SaveOperation(op.get(), opers->NodeNew(QByteArrayView()));
}

void TMultipleOperation::LoadFrom(const TXBSNode *Node)
{
    TCustomOperation::LoadFrom(Node);
    FOps.clear();
    const TXBSNode *opers = Node->FindNode("Opers");
    if (!opers)
        return;
    // Tested before any child is created, because CreateFrom leads back here for each inner group.
    // 64 levels are accepted and the 65th is refused.
    if (GroupNesting(opers) > kMaxGroupNesting)
        throw EReadError(Format("Invalid undo data: groups nested deeper than %d", kMaxGroupNesting));
    for (int i = 0; i < opers->Count(); ++i) {
        const TXBSNode *n = opers->GetNode(i);
        // A fold replays the history around it; inside a group it has none.
        if (n->ReadInteger("T", 0) == kFoldClassNumber)
            throw EReadError(QStringLiteral("Invalid undo data: a folded step inside a group"));
        FOps.push_back(CreateFrom(Owner(), n));
    }
}

// --- TUndo3D ---------------------------------------------------------------------

TUndo3D::TUndo3D(TDesigner3D *ADesigner) : FDesigner(ADesigner), FStore(std::make_unique<TXBS3D>(ADesigner))
{
    // Objects loaded from the store have to come back under their stored UIDs, since other steps
    // refer to them by these numbers.
    FStore->RestoreID = true;
    FFurnNode = FStore->FurnNode();
    FOpNode = FStore->FindOrCreate("OpData");
}

TUndo3D::~TUndo3D()
{
    // Clear reports a change, and a handler should not be called from the destructor. Steps of
    // groups still open survive Clear and are destroyed next, while the store that holds their
    // nodes exists.
    OnChange = nullptr;
    TUndo3D::Clear();
    FGroups.clear();
    FDelayedOps.clear();
    // The operations' data nodes live in the store: the base's list is
    // empty by now, so nothing outlives it.
}

TCustomOperation *TUndo3D::Add(std::unique_ptr<TCustomOperation> Op, const QString &AName)
{
    if (!AName.isEmpty())
        Op->SetName(AName);
    // An open group comes before the delay: its steps go into the group, and the finished group as
    // a whole is then delayed or added by EndOper.
    if (!FGroups.empty())
        return FGroups.back()->AddOp(std::move(Op));
    if (FDelayed) {
        FDelayedOps.push_back(std::move(Op));
        return FDelayedOps.back().get();
    }
    AddDelayed();
    return TOperationList::Add(std::move(Op));
}

void TUndo3D::Clear()
{
    // The states of the steps of open groups stay: their steps still own
    // them. Without open groups every state goes at once.
    FFreeingAll = FGroups.empty();
    try {
        TOperationList::Clear();
    } catch (...) {
        // Left set, the flag would make steps destroyed later abandon their nodes in the store.
        FFreeingAll = false;
        throw;
    }
    // Dropped while FFreeingAll still holds, since their nodes go with the others below; with open
    // groups each step deletes its own node.
    CancelDelayed();
    if (FFreeingAll)
        FOpNode->NodesClear();
    FFreeingAll = false;
    FStore->FurnNode()->NodesClear();
}

void TUndo3D::UndoLast()
{
    // Delayed steps are the latest edits, so they enter the history first and the newest of them
    // is the one undone.
    AddDelayed();
    TOperationList::UndoLast();
}

void TUndo3D::RedoNext()
{
    // If delayed steps are committed here while undone steps remain, adding them folds those
    // steps, and the call below finds nothing left to redo.
    AddDelayed();
    TOperationList::RedoNext();
}

// The step captures its state in SetObj before Add takes ownership. The returned pointer is not
// owned by the caller and lasts only as long as the step stays in its group, buffer or history.
template <class Op>
Op *TUndo3D::Record(TObject3D *Obj, const QString &AName)
{
    auto op = std::make_unique<Op>(this);
    op->SetObj(Obj);
    return static_cast<Op *>(Add(std::move(op), AName));
}

TObjectTransform *TUndo3D::Transforming(TObject3D *Obj, const QString &AName)
{
    auto op = std::make_unique<TObjectTransform>(this);
    // The placement is captured before Transforming is called on the object.
    op->SetObj(Obj);
    if (Obj)
        Obj->Transforming();
    return static_cast<TObjectTransform *>(Add(std::move(op), AName));
}

TObjectChange *TUndo3D::Changing(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectChange>(Obj, AName);
}

TObjectChange *TUndo3D::RecursiveChanging(TObject3D *Obj, const QString &AName)
{
    auto op = std::make_unique<TObjectChange>(this);
    // Has to come before SetObj, which captures the state at once and reads the flag to choose
    // between the object alone and the object with its children.
    op->SetRecursive(true);
    op->SetObj(Obj);
    return static_cast<TObjectChange *>(Add(std::move(op), AName));
}

TObjectParamChange *TUndo3D::ParamChanging(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectParamChange>(Obj, AName);
}

TMaterialChange *TUndo3D::MaterialChanging(const TMaterial *Mt, const QString &AName)
{
    auto op = std::make_unique<TMaterialChange>(this);
    op->SetMaterial(Mt);
    return static_cast<TMaterialChange *>(Add(std::move(op), AName));
}

TObjectAdd *TUndo3D::Added(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectAdd>(Obj, AName);
}

TObjectDelete *TUndo3D::Deleting(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectDelete>(Obj, AName);
}

void TUndo3D::Delete(TObject3D *Obj, const QString &AName)
{
    // Recorded while the object is still alive and in its list, so that its state, owner and index
    // can be noted. An object without an owner, such as the model root, is not freed.
    Deleting(Obj, AName);
    if (Obj && Obj->Owner())
        Obj->Free();
}

TObjectOwnerChange *TUndo3D::OwnerChanging(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectOwnerChange>(Obj, AName);
}

TObjectRename *TUndo3D::Renaming(TObject3D *Obj, const QString &AName)
{
    return Record<TObjectRename>(Obj, AName);
}

TObjectBuild *TUndo3D::BuildObject(TObject3D *Obj, TObjectBuildMode Mode)
{
    auto op = std::make_unique<TObjectBuild>(this);
    op->SetMode(Mode);
    op->SetObj(Obj);
    return static_cast<TObjectBuild *>(Add(std::move(op)));
}

std::unique_ptr<TPropertyChange> TUndo3D::MakePropertyChange(const TObjectProperty *Prop, const QString &AName)
{
    auto op = std::make_unique<TPropertyChange>(this);
    op->SetProp(Prop);
    op->SetName(AName.isEmpty() ? TranslateFormat("Редактирование свойства %s", Prop->Name()) : AName);
    return op;
}

void TUndo3D::PropertyChanging(const TObjectProperty *Prop, const QString &AName)
{
    if (!Prop)
        return;
    // With pumValue one step keeps the old value of each object. With pumData each 3D object is
    // captured whole with its children, and a group joins these captures so that one undo returns
    // them all.
    switch (Prop->UndoMode()) {
    case pumValue:
        Add(MakePropertyChange(Prop, AName));
        break;
    case pumData: {
        BeginOper(AName.isEmpty() ? TranslateFormat("Редактирование свойства %s", Prop->Name()) : AName);
        try {
            for (TObject *o : Prop->ObjectList())
                if (auto *obj = dynamic_cast<TObject3D *>(o))
                    RecursiveChanging(obj);
        } catch (...) {
            // The group has to be closed on failure too, or it would go on collecting unrelated
            // edits. Captures already made are kept as a step; an empty group disappears.
            EndOper();
            throw;
        }
        EndOper();
        break;
    }
    case pumNone:
        break;
    }
}

bool TUndo3D::ChangeProperty(const TObjectPropertyClass *PropClass, TObject3D *Obj, const QString &AName,
                             const Variant &NewValue)
{
    if (!PropClass || !Obj)
        return false;
    std::unique_ptr<TObjectProperty> prop = PropClass->Create();
    prop->Add(Obj);
    const Variant before = prop->Value();
    // The old value goes into the step before SetValue; made afterwards, the step would hold the
    // new one.
    auto op = MakePropertyChange(prop.get(), AName);
    prop->SetValue(NewValue);
    // Read back instead of comparing NewValue, so a property that refuses the value or adjusts it
    // back to the old one leaves no step in the history.
    const Variant after = prop->Value();
    if (after == before)
        return false;
    Add(std::move(op));
    return true;
}

TMultipleOperation *TUndo3D::BeginOper(const QString &AName)
{
    auto g = std::make_unique<TMultipleOperation>(this);
    g->SetName(AName);
    // Notes the next UID to be issued. AddNewObjects later takes objects with this UID or a higher
    // one for new.
    g->SetStartUID(FDesigner && FDesigner->UIDGen() ? FDesigner->UIDGen()->CurrentValue() : 0);
    FGroups.push_back(std::move(g));
    return FGroups.back().get();
}

void TUndo3D::EndOper(const QString &AName)
{
    if (FGroups.empty())
        return;
    // Taken off the stack before Add, which would otherwise put the group into itself. It now goes
    // to the enclosing group, the delayed buffer or the history. An empty group leaves no step.
    std::unique_ptr<TMultipleOperation> g = std::move(FGroups.back());
    FGroups.pop_back();
    if (g->OpCount() == 0)
        return;
    Add(std::move(g), AName);
}

void TUndo3D::EndAndUndoOper()
{
    if (FGroups.empty())
        return;
    // The steps are undone and then freed with the group at the end of this function, so nothing
    // reaches the history.
    std::unique_ptr<TMultipleOperation> g = std::move(FGroups.back());
    FGroups.pop_back();
    g->Undo();
}

void TUndo3D::AddNewObjectsOf(T3DObjectList *List, TMultipleOperation *Group)
{
    // A new list is recorded as a whole and not entered, since its saved state contains its
    // children. With StartUID 40, an old list 12 holding a new list 41 with child 42 gives one
    // step, for 41.
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *c = List->GetObjectByIndex(i);
        if (c->UID() >= Group->StartUID())
            Added(c);
        else if (c->List())
            AddNewObjectsOf(static_cast<T3DObjectList *>(c), Group);
    }
}

void TUndo3D::AddNewObjects()
{
    if (FGroups.empty() || !FDesigner || !FDesigner->Model())
        return;
    AddNewObjectsOf(FDesigner->Model(), FGroups.back().get());
}

void TUndo3D::AddDelayed()
{
    FDelayed = false;
    if (FDelayedOps.empty())
        return;
    // The steps are moved out first, so that the buffer is already empty while they are being
    // added.
    std::vector<std::unique_ptr<TCustomOperation>> ops = std::move(FDelayedOps);
    FDelayedOps.clear();
    // The whole batch is reported as one change, and EndUpdate on both paths keeps the level
    // balanced.
    BeginUpdate();
    try {
        for (auto &op : ops)
            TOperationList::Add(std::move(op));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TUndo3D::BeginDelayed()
{
    // Steps left from an earlier delay are committed first, so that CancelDelayed and UndoDelayed
    // concern only the steps recorded from now on.
    AddDelayed();
    FDelayed = true;
}

void TUndo3D::CancelDelayed() noexcept
{
    // Forgets the steps without undoing them: the edits stay in the model but can no longer be
    // undone through these steps. UndoDelayed is the call that takes them back.
    FDelayed = false;
    FDelayedOps.clear();
}

void TUndo3D::UndoDelayed()
{
    FDelayed = false;
    while (!FDelayedOps.empty()) {
        // Each step leaves the buffer before it is undone, newest first, so one that throws is not
        // met a second time.
        std::unique_ptr<TCustomOperation> op = std::move(FDelayedOps.back());
        FDelayedOps.pop_back();
        op->Undo();
    }
}

void TUndo3D::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("ActiveIndex", ActiveIndex(), 0);
    Node->WriteInteger("FirstOperationNumber", FirstOperationNumber(), 0);
    Node->WriteString("StartName", FStartName, QString());
    TXBSNode *ops = Node->NodeNew("Operations");
    // Undone steps are written as well; the stored ActiveIndex tells them from the made ones, so a
    // redo is still possible after loading.
    for (int i = 0; i < OpCount(); ++i)
        SaveOperation(GetUndoOp(i), ops->NodeNew(QByteArrayView()));
    if (!FFurnNode || !Node->Doc())
        return;
    TXBSNode *docFurn = Node->Doc()->FindOrCreate("FurnList");
    if (docFurn == FFurnNode)
        return;
    // Only entries whose names the document lacks are copied; those it already has are left
    // untouched.
    for (int i = 0; i < FFurnNode->Count(); ++i) {
        const TXBSNode *f = FFurnNode->GetNode(i);
        if (!docFurn->FindNode(f->Name()))
            docFurn->NodeNew(f->Name())->Assign(f);
    }
}

void TUndo3D::LoadFrom(const TXBSNode *Node)
{
    Clear();
    try {
        const int active = Node->ReadInteger("ActiveIndex", ActiveIndex());
        const int first = Node->ReadInteger("FirstOperationNumber", FirstOperationNumber());
        if (first < 0 || first > kMaxOperationNumber)
            throw EReadError(Format("Invalid undo data: FirstOperationNumber %d", first));
        FStartName = Node->ReadString("StartName", QString());
        if (const TXBSNode *ops = Node->FindNode("Operations"))
            for (int i = 0; i < ops->Count(); ++i)
                AppendRaw(TCustomOperation::CreateFrom(this, ops->GetNode(i)));
        // Can be tested only now, since the bound is the number of steps read: with 3 operations 0
        // to 3 is accepted, where 3 means that nothing is left to redo.
        if (active < 0 || active > OpCount())
            throw EReadError(Format("Invalid undo data: ActiveIndex %d of %d operations", active, OpCount()));
        // Set without running any step: the stored steps already hold the states that belong to
        // this position.
        SetActiveIndexRaw(active);
        SetFirstOperationNumber(first);
        if (Node->Doc())
            if (const TXBSNode *docFurn = Node->Doc()->FindNode("FurnList"))
                if (docFurn != FStore->FurnNode())
                    FStore->FurnNode()->AssignChildren(docFurn);
    } catch (...) {
        // A damaged section leaves no half-read history behind.
        Clear();
        throw;
    }
    Changed();
}
