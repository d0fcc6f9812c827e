#include "core/XBSObject.h"

#include "core/PublishedMembers.h"
#include "core/XBSFormat.h"
#include "platform/Variants.h"

#include <QMetaProperty>
#include <QVariant>

#include <algorithm>
#include <array>
#include <typeinfo>
#include <vector>

namespace {

void SaveObject(const QObject *Obj, TXBSNode *Node, bool PublicFields);
void LoadObject(QObject *Obj, TXBSNode *Node, bool PublicFields);

// The children of a node matched to the members of one list of a class, in
// one pass over the children: each member gets the first child of its name
// hash.
class TMatched
{
public:
    TMatched(const TXBSNode *Node, const TMemberTable &Table, bool Fields)
    {
        const size_t n = Table.Members[Fields].size();
        if (n > FLocal.size()) {
            FHeap.assign(n, nullptr);
            FFound = FHeap.data();
        } else {
            std::fill_n(FLocal.begin(), n, nullptr);
        }
        if (!Node || n == 0)
            return;
        const std::vector<int32_t> &next = Table.NextSameHash[Fields];
        for (int i = 0, count = Node->Count(); i < count; ++i) {
            TXBSNode *child = Node->Nodes(i);
            for (int32_t m = Table.Find(Fields, child->NameHash()); m >= 0; m = next[size_t(m)])
                if (!FFound[m])
                    FFound[m] = child;
        }
    }
    TXBSNode *operator[](size_t Member) const noexcept { return FFound[Member]; }

private:
    std::array<TXBSNode *, 48> FLocal;
    std::vector<TXBSNode *> FHeap;
    TXBSNode **FFound = FLocal.data();
};

// A zero is written without its sign: a property takes a value only when it
// differs from the one it holds, and -0 equals 0, so a stored -0 read into a
// member holding 0 leaves it 0 and the object would not write back the bytes
// it was read from.
double UnsignedZero(double Value) noexcept
{
    return Value == 0 ? 0.0 : Value;
}

void SaveMember(const QObject *Obj, const TPublishedMember &m, TXBSNode *Node, bool PublicFields)
{
    TXBSNode *child = Node->NodeNew(m.Name);
    switch (m.Kind) {
    case TMemberKind::Integer:
        child->SetValue(Variant(m.ReadInteger(Obj)));
        break;
    case TMemberKind::Boolean:
        child->SetValue(Variant(m.Read<bool>(Obj)));
        break;
    case TMemberKind::Enumeration:
        child->SetValue(Variant(m.ReadEnumKey(Obj)));
        break;
    case TMemberKind::DateTime:
        child->SetValue(Variant::FromDateTime(UnsignedZero(m.Store == TMemberStore::Time ? m.Read<TTimeValue>(Obj).Value
                                                                                          : m.Read<TDateTimeValue>(Obj).Value)));
        break;
    case TMemberKind::Float:
        child->SetValue(Variant(UnsignedZero(m.ReadFloat(Obj))));
        break;
    case TMemberKind::Text:
        child->SetValue(Variant(m.Read<QString>(Obj)));
        break;
    case TMemberKind::AnsiText:
        child->SetValue(Variant(AnsiToUnicode(m.Read<QByteArray>(Obj))));
        break;
    case TMemberKind::Int64:
        child->SetValue(Variant(Int64Of(m.Prop.read(Obj))));
        break;
    case TMemberKind::Object:
        if (const QObject *held = m.Held(Obj)) {
            if (const auto *x = qobject_cast<const TXBSObject *>(held))
                x->SaveTo(child);
            else
                SaveObject(held, child, PublicFields);
        }
        break;
    case TMemberKind::Other:
        break;
    }
}

void LoadMember(QObject *Obj, const TPublishedMember &m, TXBSNode *child, bool PublicFields, bool IsField)
{
    if (!child) {
        // A nested persistent object never keeps its previous state.
        if (m.Kind == TMemberKind::Object)
            if (auto *x = qobject_cast<TXBSObject *>(m.Held(Obj)))
                x->SetDefaults();
        return;
    }
    switch (m.Kind) {
    case TMemberKind::Integer:
        m.WriteInteger(Obj, child->AsInteger());
        break;
    case TMemberKind::Boolean:
        m.Write(Obj, child->AsBool());
        break;
    case TMemberKind::Enumeration: {
        // Stored as text, the identifier is compared where it lies.
        const TEnumKey *key =
            child->VarType() == varUString ? m.FindKey(child->TextView()) : m.FindKey(child->AsString());
        if (!key)
            throw EPropertyConvertError(Format(SysConst::SInvalidPropertyElement, child->AsString()));
        m.WriteEnumKey(Obj, *key);
        break;
    }
    case TMemberKind::DateTime:
        if (m.Store == TMemberStore::Time)
            m.Write(Obj, TTimeValue(child->AsFloat()));
        else
            m.Write(Obj, TDateTimeValue(child->AsFloat()));
        break;
    case TMemberKind::Float:
        m.WriteFloat(Obj, child->AsFloat());
        break;
    case TMemberKind::Text: {
        // Handed over as it is: a copy would cost two atomic counts more.
        QString text = child->AsString();
        m.WriteRaw(Obj, &text);
        break;
    }
    case TMemberKind::AnsiText: {
        QByteArray text = UnicodeToAnsi(child->AsString());
        m.WriteRaw(Obj, &text);
        break;
    }
    case TMemberKind::Int64: {
        QVariant v = Int64Variant(m.Prop.metaType(), child->Value().AsInt64());
        m.WriteRaw(Obj, v.data());
        break;
    }
    case TMemberKind::Object:
        if (QObject *held = m.Held(Obj)) {
            auto *x = qobject_cast<TXBSObject *>(held);
            // A field's object is filled member by member, not through its
            // own LoadFrom.
            if (x && !IsField)
                x->LoadFrom(child);
            else
                LoadObject(held, child, PublicFields);
        }
        break;
    case TMemberKind::Other:
        break;
    }
}

void SaveObject(const QObject *Obj, TXBSNode *Node, bool PublicFields)
{
    for (const TPublishedMember &m : PublishedMembers(Obj->metaObject(), false))
        SaveMember(Obj, m, Node, PublicFields);
    if (PublicFields)
        for (const TPublishedMember &m : PublishedMembers(Obj->metaObject(), true))
            SaveMember(Obj, m, Node, PublicFields);
}

void LoadMembers(QObject *Obj, const TMemberTable &Table, TXBSNode *Node, bool PublicFields, bool Fields)
{
    const std::vector<TPublishedMember> &members = Table.Members[Fields];
    const TMatched children(Node, Table, Fields);
    for (size_t i = 0; i < members.size(); ++i)
        LoadMember(Obj, members[i], children[i], PublicFields, Fields);
}

// X is Obj when it is a persistent object (its defaults are set first).
void LoadObject(QObject *Obj, TXBSObject *X, TXBSNode *Node, bool PublicFields)
{
    if (X)
        X->SetDefaults();
    // Without a node every member is missing: nested persistent objects are
    // reset too, so that loading from nothing equals loading an empty node.
    const TMemberTable &table = MemberTable(Obj->metaObject());
    LoadMembers(Obj, table, Node, PublicFields, false);
    if (PublicFields)
        LoadMembers(Obj, table, Node, PublicFields, true);
}

void LoadObject(QObject *Obj, TXBSNode *Node, bool PublicFields)
{
    LoadObject(Obj, qobject_cast<TXBSObject *>(Obj), Node, PublicFields);
}

} // namespace

// ---------------------------------------------------------------------------

TXBSObject::TXBSObject() = default;

TXBSObject::~TXBSObject() = default;

void TXBSObject::SaveTo(TXBSNode *Node) const
{
    SaveObject(this, Node, FUsePublic);
}

void TXBSObject::LoadFrom(TXBSNode *Node)
{
    LoadObject(this, this, Node, FUsePublic);
}

void TXBSObject::Assign(const TXBSObject *Source)
{
    if (!Source) {
        LoadFrom(nullptr);
        return;
    }
    TXBSDoc doc;
    Source->SaveTo(&doc);
    LoadFrom(&doc);
}

void TXBSObject::SetDefaults()
{
}

bool TXBSObject::StoredEqual(const TXBSObject *A, const TXBSObject *B, const char *NodeName)
{
    if (!A || !B)
        return A == B;
    TXBSDoc doc;
    TXBSNode *n1 = doc.NodeNew(NodeName);
    TXBSNode *n2 = doc.NodeNew(NodeName);
    A->SaveTo(n1);
    B->SaveTo(n2);
    return TXBSNode::Compare(n1, n2) == 0;
}

std::unique_ptr<TXBSObject> TXBSObject::Clone() const
{
    std::unique_ptr<QObject> made(metaObject()->newInstance());
    auto *copy = qobject_cast<TXBSObject *>(made.get());
    // A class without its own Q_OBJECT or invokable constructor would give
    // an object of a base class here.
    if (!copy || typeid(*copy) != typeid(*this))
        throw Exception(Format("Class %s can't be created through its meta-object", metaObject()->className()));
    made.release();
    std::unique_ptr<TXBSObject> result(copy);
    result->Assign(this);
    return result;
}

QString TXBSObject::AsString() const
{
    TXBSDoc doc;
    SaveTo(&doc);
    return doc.DataString();
}

void TXBSObject::SetAsString(const QString &AValue)
{
    TXBSDoc doc;
    doc.SetDataString(AValue);
    LoadFrom(&doc);
}

// ---------------------------------------------------------------------------
// The object operations of the document nodes.

void TXBSNode::WriteObject(const QByteArray &name, QObject *obj)
{
    TXBSNode *child = NodeNew(name);
    if (obj)
        SaveObject(obj, child, false);
}

void TXBSNode::ReadObject(const QByteArray &name, QObject *obj)
{
    if (obj)
        LoadObject(obj, FindNode(name), false);
}
