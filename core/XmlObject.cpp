/*
 * Turns an object's published members into XML elements and back. Saving walks the members with
 * ForEachMember, and SaveMember writes one element for each; loading resets the object with
 * SetDefaults, walks the same members, and LoadMember finds the element by name and has
 * ParseMember convert its text. Held objects recurse through the virtual SaveTo and LoadFrom,
 * which a list overrides to handle one element per item instead of its members. Defaults must be
 * set before reading, because a member without an element is simply left alone.
 */
#include "core/XmlObject.h"

#include "core/PublishedMembers.h"
#include "core/XBSObject.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QMetaEnum>

#include <limits>

namespace {

// Shared by writing and reading, so numbers in a file don't depend on the machine's regional
// settings.
const TFormatSettings &Invariant()
{
    static const TFormatSettings fs = TFormatSettings::Invariant();
    return fs;
}

const QString kDateTimeForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Digits past the eighth are lost: 123.456789012 is written as 123.45679. Assign goes through this
// text too, so a copied double is rounded the same way.
QString FloatText(double v)
{
    return FloatToStrF(v, TFloatFormat::ffGeneral, 8, 0, Invariant());
}

// The element is found or created before the kind is looked at, so a null held object or a member
// of kind Other still has its element, with nothing written into it.
void SaveMember(const TXmlObject *Obj, const QMetaProperty &p, TMemberKind kind, const TXmlNode &Node)
{
    TXmlNode child = TXmlNode(Node).NodeFindOrCreate(QByteArrayView(p.name()));
    const QVariant v = p.read(Obj);
    switch (kind) {
    case TMemberKind::Integer:
    case TMemberKind::Int64:
        child.SetValueAsString(QString::number(kind == TMemberKind::Int64 ? Int64Of(v) : v.toLongLong()));
        break;
    case TMemberKind::Boolean:
        child.SetValueAsString(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case TMemberKind::Enumeration: {
        // valueToKey gives null for a number without an identifier. The empty text saved then
        // matches no identifier on loading, and the member stays at its default.
        const char *key = p.enumerator().valueToKey(v.toInt());
        child.SetValueAsString(key ? QString::fromLatin1(key) : QString());
        break;
    }
    case TMemberKind::DateTime: {
        const TDateTime dt = v.metaType() == QMetaType::fromType<TTimeValue>() ? v.value<TTimeValue>().Value
                                                                                : v.value<TDateTimeValue>().Value;
        // The form stops at seconds, so a fraction of a second survives neither saving nor Assign.
        child.SetValueAsString(DateTimeToQDateTime(dt).toString(kDateTimeForm));
        break;
    }
    case TMemberKind::Float:
        child.SetValueAsString(FloatText(v.toDouble()));
        break;
    case TMemberKind::Text:
        child.SetValueAsString(v.toString());
        break;
    case TMemberKind::AnsiText:
        child.SetValueAsString(AnsiToUnicode(v.toByteArray()));
        break;
    case TMemberKind::Object:
        if (const auto *x = qobject_cast<const TXmlObject *>(v.value<QObject *>()))
            x->SaveTo(child);
        break;
    case TMemberKind::Other:
        break;
    }
}

// Bounds are compared as signed 64-bit numbers, so a negative input isn't wrapped for unsigned
// types: -1 fails for UShort, while 4294967295 passes for UInt but fails the default signed 32-bit
// range.
bool FitsInteger(QMetaType t, int64_t x)
{
    auto in = [x](auto lo, auto hi) { return x >= int64_t(lo) && x <= int64_t(hi); };
    switch (t.id()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
        return in(0, std::numeric_limits<uint32_t>::max());
    case QMetaType::Short:
        return in(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    case QMetaType::UShort:
        return in(0, std::numeric_limits<uint16_t>::max());
    case QMetaType::SChar:
        return in(std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max());
    case QMetaType::UChar:
        return in(0, std::numeric_limits<uint8_t>::max());
    default:
        return in(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    }
}

// Parses the element's text into the member's value; false when it does not
// convert (Error then says why and which exception).
struct TLoadError
{
    // Set when the text is a number the member's type can't hold; Message stays empty and
    // LoadMember raises the range error instead.
    bool Range = false;
    QString Message;
};

bool ParseMember(const QMetaProperty &p, TMemberKind kind, const QString &text, QVariant &out, TLoadError &err)
{
    switch (kind) {
    case TMemberKind::Integer: {
        int64_t x = 0;
        if (!TryStrToInt64(text, x)) {
            err.Message = Format(SysConst::SInvalidInteger, text);
            return false;
        }
        if (!FitsInteger(p.metaType(), x)) {
            err.Range = true;
            return false;
        }
        // The low 32 bits are passed as a signed number: 4294967295 for a UInt member arrives as
        // -1, the same bit pattern.
        out = IntegerVariant(p.metaType(), int32_t(uint32_t(uint64_t(x))));
        return true;
    }
    case TMemberKind::Int64: {
        int64_t x = 0;
        if (!TryStrToInt64(text, x)) {
            err.Message = Format(SysConst::SInvalidInteger, text);
            return false;
        }
        out = Int64Variant(p.metaType(), x);
        return true;
    }
    case TMemberKind::Boolean:
        // Only the first character decides, in either case: "Yes" and "10" are true, "no" is
        // false. Empty text or a leading space fails.
        switch (text.isEmpty() ? u'\0' : text.at(0).toUpper().unicode()) {
        case u'T': case u'Y': case u'1':
            out = QVariant(true);
            return true;
        case u'F': case u'N': case u'0':
            out = QVariant(false);
            return true;
        default:
            err.Message = QStringLiteral("Cannot convert value to bool");
            return false;
        }
    case TMemberKind::DateTime: {
        const QDateTime d = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!d.isValid()) {
            err.Message = QStringLiteral("Cannot convert value to date-time");
            return false;
        }
        const TDateTime dt = QDateTimeToDateTime(d);
        out = p.metaType() == QMetaType::fromType<TTimeValue>() ? QVariant::fromValue(TTimeValue(dt))
                                                                 : QVariant::fromValue(TDateTimeValue(dt));
        return true;
    }
    case TMemberKind::Float: {
        QString s = text;
        // A decimal comma is accepted, so "3,5" reads as 3.5. There are no thousands separators:
        // "1,234" reads as 1.234.
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        double x = 0;
        if (!TryStrToFloat(s, x, Invariant())) {
            err.Message = QStringLiteral("Cannot convert value to float");
            return false;
        }
        out = p.metaType().id() == QMetaType::Float ? QVariant(static_cast<float>(x)) : QVariant(x);
        return true;
    }
    case TMemberKind::Text:
        out = QVariant(text);
        return true;
    case TMemberKind::AnsiText:
        out = QVariant(UnicodeToAnsi(text));
        return true;
    default:
        return false;
    }
}

void LoadMember(TXmlObject *Obj, const QMetaProperty &p, TMemberKind kind, const TXmlNode &Node)
{
    const TXmlNode child = Node.FindNode(QByteArrayView(p.name()));
    // Handled before the check for a missing element, because a held object has to be reset even
    // when it has none.
    if (kind == TMemberKind::Object) {
        auto *x = qobject_cast<TXmlObject *>(HeldObject(Obj, p));
        if (!x)
            return;
        // Must come before LoadFrom to affect this load. It is only switched on here: a held
        // object that is lenient already stays so under a strict owner.
        if (Obj->Lenient())
            x->SetLenient(true);
        if (child)
            x->LoadFrom(child);
        else
            x->SetDefaults();
        return;
    }
    if (!child || kind == TMemberKind::Other)
        return;
    const QString text = child.ValueAsString();
    if (kind == TMemberKind::Enumeration) {
        // An identifier the type does not have leaves the member as it is.
        const QMetaEnum e = p.enumerator();
        for (int k = 0; k < e.keyCount(); ++k)
            if (text == QLatin1String(e.key(k))) {
                // The number is converted to the property's own enum type before writing; if that
                // fails, the member keeps its value without an error.
                QVariant v(e.value(k));
                if (v.convert(p.metaType()))
                    p.write(Obj, v);
                return;
            }
        return;
    }
    QVariant v;
    TLoadError err;
    if (!ParseMember(p, kind, text, v, err)) {
        if (Obj->Lenient())
            return;
        if (err.Range)
            RaiseRangeError();
        throw EConvertError(err.Message);
    }
    // Raised even when Lenient is set, which covers only text that doesn't convert.
    if (!p.write(Obj, v))
        throw EPropertyConvertError(Format("Property %s can't take the stored value", p.name()));
}

} // namespace

// ---------------------------------------------------------------------------

TXmlObject::TXmlObject() = default;

TXmlObject::~TXmlObject() = default;

void TXmlObject::SaveTo(const TXmlNode &Node) const
{
    if (!Node)
        return;
    ForEachMember(this, false, [&](const QMetaProperty &p, TMemberKind kind) { SaveMember(this, p, kind, Node); });
}

void TXmlObject::LoadFrom(const TXmlNode &Node)
{
    SetDefaults();
    // When a member raises, those before it already hold loaded values and the later ones still
    // have their defaults.
    ForEachMember(this, false, [&](const QMetaProperty &p, TMemberKind kind) { LoadMember(this, p, kind, Node); });
}

// Source is written out completely before LoadFrom resets this object, so assigning an object to
// itself works. The classes may differ: members are matched by element name.
void TXmlObject::Assign(const TXmlObject &Source)
{
    TNativeXml doc;
    Source.SaveTo(doc.Root());
    LoadFrom(doc.Root());
}

// A class that doesn't override this keeps its old values for elements missing on load. Held
// objects needn't be reset here for loading, since LoadMember does it.
void TXmlObject::SetDefaults()
{
}

// ---------------------------------------------------------------------------

TXmlObjList::TXmlObjList(const QMetaObject &ItemClass) : FItemClass(&ItemClass)
{
}

TXmlObjList::~TXmlObjList() = default;

// Qt searches the base classes as well, so a derived list inherits the item name unless it
// declares its own.
QByteArray TXmlObjList::ItemName() const
{
    const int i = metaObject()->indexOfClassInfo("XmlItem");
    return i >= 0 ? QByteArray(metaObject()->classInfo(i).value()) : QByteArrayLiteral("Item");
}

QByteArray TXmlObjList::RootName() const
{
    const int i = metaObject()->indexOfClassInfo("XmlRoot");
    return i >= 0 ? QByteArray(metaObject()->classInfo(i).value()) : QByteArray();
}

// Replaces the member walk, so properties declared by a list class are not written. Node should
// hold no items yet: saving three items twice into it gives six elements.
void TXmlObjList::SaveTo(const TXmlNode &Node) const
{
    if (!Node)
        return;
    const QByteArray name = ItemName();
    for (const auto &item : FItems)
        item->SaveTo(TXmlNode(Node).NodeNew(name));
}

void TXmlObjList::LoadFrom(const TXmlNode &Node)
{
    Clear();
    // An item joins the list once it has read its element: one that fails
    // is not left half read in it.
    for (TXmlNode child : Node) {
        std::unique_ptr<TXmlObject> item = NewItem();
        item->SetLenient(FLenient);
        item->LoadFrom(child);
        Add(std::move(item));
    }
}

// Items are rebuilt by this list's NewItem, so they are separate objects of this list's item
// class, even if Source held a derived class.
void TXmlObjList::Assign(const TXmlObject &Source)
{
    TXmlObject::Assign(Source);
}

TXmlObject *TXmlObjList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

// A derived class of the item class is accepted too. A rejected item is freed, as the parameter
// owns it. The returned pointer stays valid until the item is deleted or the list cleared, even as
// the list grows.
TXmlObject *TXmlObjList::Add(std::unique_ptr<TXmlObject> Item)
{
    if (!Item || !Item->metaObject()->inherits(FItemClass))
        throw EInvalidOperation(Format("Item of class %s expected", FItemClass->className()));
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

std::unique_ptr<TXmlObject> TXmlObjList::NewItem() const
{
    // newInstance gives null without an invokable constructor. The object stays owned until the
    // cast succeeds, so one of a wrong class is freed when the exception is raised.
    std::unique_ptr<QObject> made(FItemClass->newInstance());
    auto *item = qobject_cast<TXmlObject *>(made.get());
    if (!item)
        throw Exception(Format("Class %s can't be created through its meta-object", FItemClass->className()));
    made.release();
    return std::unique_ptr<TXmlObject>(item);
}

TXmlObject *TXmlObjList::AddNew()
{
    return Add(NewItem());
}

void TXmlObjList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    // Frees the item; those after it move down by one index.
    FItems.erase(FItems.begin() + Index);
}
