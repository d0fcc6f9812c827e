#include "core/XBSObject.h"

#include "core/PublishedMembers.h"
#include "core/XBSFormat.h"
#include "platform/Variants.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QVariant>

#include <typeinfo>

namespace {

void SaveObject(const QObject *Obj, TXBSNode *Node, bool PublicFields);
void LoadObject(QObject *Obj, TXBSNode *Node, bool PublicFields);

void SaveMember(const QObject *Obj, const QMetaProperty &p, TMemberKind kind, TXBSNode *Node, bool PublicFields)
{
    TXBSNode *child = Node->NodeNew(QByteArrayView(p.name()));
    if (kind == TMemberKind::Other)
        return;
    const QVariant v = p.read(Obj);
    switch (kind) {
    case TMemberKind::Integer:
        child->SetValue(Variant(static_cast<int32_t>(v.toLongLong())));
        break;
    case TMemberKind::Boolean:
        child->SetValue(Variant(v.toBool()));
        break;
    case TMemberKind::Enumeration: {
        const char *key = p.enumerator().valueToKey(v.toInt());
        child->SetValue(Variant(key ? QString::fromLatin1(key) : QString()));
        break;
    }
    case TMemberKind::DateTime:
        child->SetValue(Variant::FromDateTime(v.metaType() == QMetaType::fromType<TTimeValue>()
                                                  ? v.value<TTimeValue>().Value
                                                  : v.value<TDateTimeValue>().Value));
        break;
    case TMemberKind::Float:
        child->SetValue(Variant(v.toDouble()));
        break;
    case TMemberKind::Text:
        child->SetValue(Variant(v.toString()));
        break;
    case TMemberKind::AnsiText:
        child->SetValue(Variant(AnsiToUnicode(v.toByteArray())));
        break;
    case TMemberKind::Int64:
        child->SetValue(Variant(Int64Of(v)));
        break;
    case TMemberKind::Object:
        if (const QObject *held = v.value<QObject *>()) {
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

// An enumeration's value as a variant of the property's own type, made
// directly for the usual sizes (a conversion costs more than the load).
QVariant EnumVariant(QMetaType t, int Value, const QString &Text)
{
    switch (t.sizeOf()) {
    case 1: {
        const int8_t x = static_cast<int8_t>(Value);
        return QVariant(t, &x);
    }
    case 2: {
        const int16_t x = static_cast<int16_t>(Value);
        return QVariant(t, &x);
    }
    case 4: {
        const int32_t x = Value;
        return QVariant(t, &x);
    }
    default:
        break;
    }
    QVariant v(Value);
    if (!v.convert(t))
        throw EPropertyConvertError(Format(SysConst::SInvalidPropertyElement, Text));
    return v;
}

void WriteProperty(QObject *Obj, const QMetaProperty &p, const QVariant &v)
{
    if (!p.write(Obj, v))
        throw EPropertyConvertError(Format("Property %s can't take the stored value", p.name()));
}

void LoadMember(QObject *Obj, const QMetaProperty &p, TMemberKind kind, TXBSNode *Node, bool PublicFields,
                bool IsField)
{
    TXBSNode *child = Node ? Node->FindNode(QByteArrayView(p.name())) : nullptr;
    if (!child) {
        // A nested persistent object never keeps its previous state.
        if (kind == TMemberKind::Object)
            if (auto *x = qobject_cast<TXBSObject *>(HeldObject(Obj, p)))
                x->SetDefaults();
        return;
    }
    switch (kind) {
    case TMemberKind::Integer:
        WriteProperty(Obj, p, IntegerVariant(p.metaType(), child->AsInteger()));
        break;
    case TMemberKind::Boolean:
        WriteProperty(Obj, p, QVariant(child->AsBool()));
        break;
    case TMemberKind::Enumeration: {
        const QString text = child->AsString();
        const QMetaEnum e = p.enumerator();
        for (int k = 0; k < e.keyCount(); ++k) {
            if (text == QLatin1String(e.key(k))) {
                WriteProperty(Obj, p, EnumVariant(p.metaType(), e.value(k), text));
                return;
            }
        }
        throw EPropertyConvertError(Format(SysConst::SInvalidPropertyElement, text));
    }
    case TMemberKind::DateTime:
        if (p.metaType() == QMetaType::fromType<TTimeValue>())
            WriteProperty(Obj, p, QVariant::fromValue(TTimeValue(child->AsFloat())));
        else
            WriteProperty(Obj, p, QVariant::fromValue(TDateTimeValue(child->AsFloat())));
        break;
    case TMemberKind::Float:
        if (p.metaType().id() == QMetaType::Float)
            WriteProperty(Obj, p, QVariant(static_cast<float>(child->AsFloat())));
        else
            WriteProperty(Obj, p, QVariant(child->AsFloat()));
        break;
    case TMemberKind::Text:
        WriteProperty(Obj, p, QVariant(child->AsString()));
        break;
    case TMemberKind::AnsiText:
        WriteProperty(Obj, p, QVariant(UnicodeToAnsi(child->AsString())));
        break;
    case TMemberKind::Int64:
        WriteProperty(Obj, p, Int64Variant(p.metaType(), child->Value().AsInt64()));
        break;
    case TMemberKind::Object:
        if (QObject *held = HeldObject(Obj, p)) {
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
    ForEachMember(Obj, false, [&](const QMetaProperty &p, TMemberKind kind) {
        SaveMember(Obj, p, kind, Node, PublicFields);
    });
    if (PublicFields)
        ForEachMember(Obj, true, [&](const QMetaProperty &p, TMemberKind kind) {
            SaveMember(Obj, p, kind, Node, PublicFields);
        });
}

void LoadObject(QObject *Obj, TXBSNode *Node, bool PublicFields)
{
    if (auto *x = qobject_cast<TXBSObject *>(Obj))
        x->SetDefaults();
    // Without a node every member is missing: nested persistent objects are
    // reset too, so that loading from nothing equals loading an empty node.
    ForEachMember(Obj, false, [&](const QMetaProperty &p, TMemberKind kind) {
        LoadMember(Obj, p, kind, Node, PublicFields, false);
    });
    if (PublicFields)
        ForEachMember(Obj, true, [&](const QMetaProperty &p, TMemberKind kind) {
            LoadMember(Obj, p, kind, Node, PublicFields, true);
        });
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
    LoadObject(this, Node, FUsePublic);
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
