#include "core/PublishedMembers.h"

#include "core/XBSObject.h"
#include "platform/SysUtils.h"

#include <array>
#include <memory>
#include <unordered_map>

bool HoldsObject(const QMetaProperty &p)
{
    return (p.metaType().flags() & QMetaType::PointerToQObject) != 0;
}

TMemberKind KindOf(const QMetaProperty &p)
{
    if (p.isEnumType())
        return p.isFlagType() ? TMemberKind::Other : TMemberKind::Enumeration;
    const QMetaType t = p.metaType();
    switch (t.id()) {
    case QMetaType::Bool:
        return TMemberKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TMemberKind::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
        return sizeof(long) > 4 ? TMemberKind::Int64 : TMemberKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return TMemberKind::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return TMemberKind::Float;
    case QMetaType::QString:
        return TMemberKind::Text;
    case QMetaType::QByteArray:
        return TMemberKind::AnsiText;
    default:
        break;
    }
    if (t == QMetaType::fromType<TDateTimeValue>() || t == QMetaType::fromType<TTimeValue>())
        return TMemberKind::DateTime;
    if (HoldsObject(p))
        return TMemberKind::Object;
    // Stored enumerations need their identifiers; an enum the meta-object
    // system doesn't know would silently lose its value.
    if (t.flags() & QMetaType::IsEnumeration)
        throw Exception(Format("Property %s: enumeration is not declared with Q_ENUM", p.name()));
    return TMemberKind::Other;
}

const std::vector<TPublishedMember> &PublishedMembers(const QMetaObject *Meta, bool Fields)
{
    // Walking the meta-object makes each property anew, which costs more than
    // storing most values: the list of each class is kept for the thread.
    thread_local std::unordered_map<const QMetaObject *, std::array<std::unique_ptr<std::vector<TPublishedMember>>, 2>>
        tables;
    std::unique_ptr<std::vector<TPublishedMember>> &slot = tables[Meta][Fields ? 1 : 0];
    if (slot)
        return *slot;
    auto list = std::make_unique<std::vector<TPublishedMember>>();
    for (const QMetaObject *m = Meta; m && m != &QObject::staticMetaObject; m = m->superClass()) {
        for (int i = m->propertyOffset(), n = m->propertyCount(); i < n; ++i) {
            const QMetaProperty p = m->property(i);
            if (p.isDesignable() == Fields || !p.isReadable())
                continue;
            if (!p.isWritable() && !HoldsObject(p))
                continue;
            list->push_back({p, KindOf(p)});
        }
    }
    slot = std::move(list);
    return *slot;
}

QObject *HeldObject(const QObject *Obj, const QMetaProperty &p)
{
    return p.read(Obj).value<QObject *>();
}

int64_t Int64Of(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
        return static_cast<uint8_t>(v.value<char>());
    case QMetaType::QChar:
        return v.value<QChar>().unicode();
    case QMetaType::Char16:
        return v.value<char16_t>();
    case QMetaType::Char32:
        return v.value<char32_t>();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<int64_t>(v.toULongLong());
    default:
        return v.toLongLong();
    }
}

QVariant Int64Variant(QMetaType t, int64_t x)
{
    switch (t.id()) {
    case QMetaType::Char:
        return QVariant::fromValue(static_cast<char>(x));
    case QMetaType::QChar:
        return QVariant::fromValue(QChar(static_cast<char16_t>(x)));
    case QMetaType::Char16:
        return QVariant::fromValue(static_cast<char16_t>(x));
    case QMetaType::Char32:
        return QVariant::fromValue(static_cast<char32_t>(x));
    case QMetaType::Long:
        return QVariant::fromValue(static_cast<long>(x));
    case QMetaType::ULong:
        return QVariant::fromValue(static_cast<unsigned long>(x));
    case QMetaType::ULongLong:
        return QVariant::fromValue(static_cast<qulonglong>(x));
    default:
        return QVariant::fromValue(static_cast<qlonglong>(x));
    }
}

QVariant IntegerVariant(QMetaType t, int32_t x)
{
    switch (t.id()) {
    case QMetaType::UInt:
        return QVariant::fromValue(static_cast<uint>(x));
    case QMetaType::Short:
        return QVariant::fromValue(static_cast<short>(x));
    case QMetaType::UShort:
        return QVariant::fromValue(static_cast<ushort>(x));
    case QMetaType::SChar:
        return QVariant::fromValue(static_cast<signed char>(x));
    case QMetaType::UChar:
        return QVariant::fromValue(static_cast<uchar>(x));
    case QMetaType::Long:
        return QVariant::fromValue(static_cast<long>(x));
    case QMetaType::ULong:
        return QVariant::fromValue(static_cast<unsigned long>(static_cast<uint32_t>(x)));
    default:
        return QVariant::fromValue(x);
    }
}

