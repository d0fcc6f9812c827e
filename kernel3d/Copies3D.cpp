// The parameter store with its user properties, and copies of objects.
#include "kernel3d/ObjectList3D.h"

#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Streaming3D.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr QByteArrayView kUser = "User";
}

// Creates the store on first use, so it does not return null. Code that only reads tests FParams
// instead, which keeps objects without parameters free of an empty store.
TXBSNode *TObject3D::Params()
{
    if (!FParams)
        FParams = std::make_unique<TXBSDoc>("Params");
    return FParams.get();
}

// Null drops the whole store. Passing the object's own store changes nothing; otherwise the
// children of Value are assigned to the store, which is created if needed.
void TObject3D::SetParams(const TXBSNode *Value)
{
    if (!Value) {
        FParams.reset();
        return;
    }
    if (Value == FParams.get())
        return;
    Params()->AssignChildren(Value);
}

TXBSNode *TObject3D::ParamSectionNode(QByteArrayView Section, bool Create)
{
    // Without Create a lookup leaves the object as it was: a missing store or section gives null.
    if (Create)
        return Params()->FindOrCreate(Section);
    return FParams ? FParams->FindNode(Section) : nullptr;
}

void TObject3D::ParamRemoveSection(QByteArrayView Section)
{
    if (!FParams)
        return;
    FParams->DeleteNode(Section);
    // The store goes together with its last section, so a pointer taken earlier from Params() must
    // not be used after this call.
    if (FParams->Count() == 0)
        FParams.reset();
}

// A numeric variant is a position in the User section, anything else is a name. Names are compared
// exactly and the first match wins; null means no section or no match.
TXBSNode *TObject3D::UserVarNode(const Variant &NameOrIndex) const
{
    TXBSNode *user = FParams ? FParams->FindNode(kUser) : nullptr;
    if (!user)
        return nullptr;
    if (NameOrIndex.IsNumeric())
        return user->GetNode(NameOrIndex.AsInteger());
    const QString name = NameOrIndex.AsString();
    for (int i = 0; i < user->Count(); ++i) {
        TXBSNode *v = user->GetNode(i);
        if (v->ReadString("Name") == name)
            return v;
    }
    return nullptr;
}

int TObject3D::UserPropCount() const
{
    const TXBSNode *user = FParams ? FParams->FindNode(kUser) : nullptr;
    return user ? user->Count() : 0;
}

QString TObject3D::GetUserPropertyName(int Index) const
{
    const TXBSNode *user = FParams ? FParams->FindNode(kUser) : nullptr;
    return user ? user->GetNode(Index)->ReadString("Name") : QString();
}

void TObject3D::SetUserPropertyName(int Index, const QString &Value)
{
    if (TXBSNode *user = FParams ? FParams->FindNode(kUser) : nullptr)
        user->GetNode(Index)->OverwriteString("Name", Value);
}

Variant TObject3D::GetUserProperty(const Variant &NameOrIndex) const
{
    const TXBSNode *v = UserVarNode(NameOrIndex);
    return v ? v->ReadVariant("Value") : Variant();
}

void TObject3D::SetUserProperty(const Variant &NameOrIndex, const Variant &Value)
{
    TXBSNode *user = ParamSectionNode(kUser, true);
    TXBSNode *v = UserVarNode(NameOrIndex);
    if (!v) {
        v = user->NodeNew("Var");
        v->WriteString("Name", NameOrIndex.AsString());
    }
    // An empty value removes the property. For an unknown name that is the node just added above,
    // so only the User section itself stays.
    if (Value.IsEmpty()) {
        v->Delete();
        return;
    }
    // The old entry goes first, so the new value may have another type; Name and Variants stay.
    v->DeleteNode("Value");
    v->WriteVariant("Value", Value);
}

QString TObject3D::GetUserPropertyVariants(const Variant &NameOrIndex) const
{
    const TXBSNode *v = UserVarNode(NameOrIndex);
    return v ? v->ReadString("Variants") : QString();
}

void TObject3D::SetUserPropertyVariants(const Variant &NameOrIndex, const QString &Value)
{
    TXBSNode *v = UserVarNode(NameOrIndex);
    // Unlike SetUserProperty, an unknown property is ignored here, not created.
    if (!v)
        return;
    if (Value.isEmpty())
        v->DeleteNode("Variants");
    else
        v->OverwriteString("Variants", Value);
}

// --- copies -----------------------------------------------------------------------

void TObject3D::Assign(const TObject3D *Src)
{
    if (!Src || Src == this)
        return;
    // The copy carries what SaveToXBS writes. CloneInto and Replace handle the children of lists
    // themselves.
    TXBSDoc doc;
    Src->SaveToXBS(&doc);
    LoadFromXBS(&doc);
}

// Copies one object, then its children by recursion. Result is set at the very end, so an
// exception leaves it untouched.
void TObject3D::CloneInto(TDesigner3D *Dest, bool KeepIDs, TXBSDoc &Scratch, TObject3DPtr &Result) const
{
    Scratch.Clear();
    SaveToXBS(&Scratch);
    TObject3DPtr copy = ClassType()->CreateID(Dest, KeepIDs ? FUID : 0);
    copy->FOldUID = FUID;
    copy->LoadFromXBS(&Scratch);
    // The children write into the same Scratch, so this object must be loaded completely before
    // the recursion starts.
    Scratch.Clear();
    if (List()) {
        const auto *src = static_cast<const T3DObjectList *>(this);
        auto *dst = static_cast<T3DObjectList *>(copy.get());
        dst->BeginUpdate();
        try {
            dst->SetCapacity(src->Count());
            for (int i = 0; i < src->Count(); ++i) {
                TObject3DPtr c;
                src->GetObjectByIndex(i)->CloneInto(Dest, KeepIDs, Scratch, c);
                dst->Add(std::move(c));
            }
        } catch (...) {
            // Balances BeginUpdate on the failure path too; the partly filled copy is then freed
            // by its pointer.
            dst->EndUpdate(true);
            throw;
        }
        dst->EndUpdate(true);
    }
    Result = std::move(copy);
}

TObject3DPtr TObject3D::Clone() const
{
    return Clone(FDS);
}

TObject3DPtr TObject3D::Clone(TDesigner3D *Dest) const
{
    TXBSDoc scratch;
    TObject3DPtr r;
    CloneInto(Dest, false, scratch, r);
    return r;
}

TObject3DPtr TObject3D::CloneWithID(TDesigner3D *Dest) const
{
    TXBSDoc scratch;
    TObject3DPtr r;
    CloneInto(Dest, true, scratch, r);
    return r;
}

// Uses one TXBS3D document instead of CloneInto's walk, and requests ID -1 instead of passing on
// the source's ID.
TObject3DPtr TObject3D::CloneTemp() const
{
    TXBS3D doc(FDS);
    TXBSNode *node = doc.NodeNew("Obj");
    doc.SaveObj(this, node);
    TObject3DPtr r = ClassType()->CreateID(FDS, -1);
    doc.LoadToObj(node, r.get());
    return r;
}

// Puts a free object in this one's place and destroys this one: the caller must go on with the
// returned pointer.
TObject3D *TObject3D::Replace(TObject3DPtr Replacement, bool DoAssign)
{
    if (!FOwner)
        throw E3DError(QStringLiteral("Can not replace an object without owner"));
    if (!Replacement || Replacement->FOwner)
        throw E3DError(QStringLiteral("The replacement must be a free object"));
    TObject3D *r = Replacement.get();
    if (DoAssign)
        r->Assign(this);
    if (List() && r->List()) {
        auto *src = static_cast<T3DObjectList *>(this);
        auto *dst = static_cast<T3DObjectList *>(r);
        // From the last child to the first, each appended at the end.
        for (int i = src->Count() - 1; i >= 0; --i) {
            // Going down keeps the remaining indices valid while Detach shortens the list.
            // Children A, B, C arrive as C, B, A.
            TObject3DPtr c = src->GetObjectByIndex(i)->Detach();
            dst->Add(std::move(c));
        }
    }
    // Owner and index are read before Free destroys this object. In X, this, Y the index is 1: the
    // replacement is appended, moved to 1, and Free leaves X, replacement, Y.
    T3DObjectList *owner = FOwner;
    const int index = OwnerIndex();
    owner->Add(std::move(Replacement));
    owner->ChangeObjectIndex(r, index);
    Free();
    return r;
}

TObject3D *TObject3D::Replace(const T3DObjectClass *ReplacementClass)
{
    return Replace(ReplacementClass->Create(FDS), true);
}

int TObject3D::DebugWrite(void *Data, int MaxSize) const
{
    TXBS3D doc(FDS);
    doc.SaveObj(this, doc.ModelNode());
    TMemoryStream ms;
    doc.SaveToStream(ms);
    // The full size is returned even when less is copied: 500 bytes with MaxSize 200 copy 200 and
    // return 500. Null Data or a MaxSize of 0 or less just asks for the size.
    const int64_t size = ms.Size();
    const int64_t n = std::min<int64_t>(size, std::max(MaxSize, 0));
    if (n > 0 && Data)
        std::memcpy(Data, ms.Memory(), size_t(n));
    return int(size);
}
