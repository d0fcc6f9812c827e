/*
 * Describes the Qt properties of a class as a table of members and moves their values between
 * objects and typed variables, bypassing QVariant where the type is known. KindOf sorts a property
 * into a broad kind, StoreOf then picks the exact C++ type, and the read and write methods switch
 * on that store. MemberTable builds the table of a class on first use, with a hash index over the
 * member names, and keeps it per thread. The free functions at the end convert integers and
 * characters to and from QVariant for values that go that way.
 */
#include "core/PublishedMembers.h"

#include "core/XBSFormat.h"
#include "core/XBSObject.h"
#include "platform/SysUtils.h"

#include <QMetaEnum>

#include <array>
#include <memory>
#include <unordered_map>

bool HoldsObject(const QMetaProperty &p)
{
    return (p.metaType().flags() & QMetaType::PointerToQObject) != 0;
}

TMemberKind KindOf(const QMetaProperty &p)
{
    // Enumerations are tested first, as their type ids match none of the cases below. A flags type
    // also counts as an enumeration here, but a combination of flags has no single key to name it,
    // so it becomes Other.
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
        // long has 4 bytes on Windows and 8 on 64-bit Linux, so the same property can be of a
        // different kind on each.
        return sizeof(long) > 4 ? TMemberKind::Int64 : TMemberKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    // Character types travel as 64-bit numbers; Int64Of and Int64Variant convert them.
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
    // These types get their ids at run time, so they can't be case labels and are compared here.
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

namespace {

// Chooses the C++ type through which a member is accessed. It must match the property's type in
// size and form, because ReadRaw and WriteRaw pass a bare pointer that nothing checks. What has no
// store of its own, such as the Int64 and Other kinds, falls through to Variant.
TMemberStore StoreOf(const QMetaProperty &p, TMemberKind Kind)
{
    const QMetaType t = p.metaType();
    switch (Kind) {
    case TMemberKind::Boolean:
        return TMemberStore::Bool;
    case TMemberKind::Integer:
        switch (t.id()) {
        case QMetaType::SChar:
            return TMemberStore::SChar;
        case QMetaType::UChar:
            return TMemberStore::UChar;
        case QMetaType::Short:
            return TMemberStore::Short;
        case QMetaType::UShort:
            return TMemberStore::UShort;
        case QMetaType::Int:
            return TMemberStore::Int;
        case QMetaType::UInt:
            return TMemberStore::UInt;
        case QMetaType::Long:
            return TMemberStore::Long;
        case QMetaType::ULong:
            return TMemberStore::ULong;
        default:
            break;
        }
        break;
    case TMemberKind::Enumeration:
        // The enumeration's own type isn't known at compile time, so an integer of the same width
        // stands in for it.
        switch (t.sizeOf()) {
        case 1:
            return TMemberStore::Enum8;
        case 2:
            return TMemberStore::Enum16;
        case 4:
            return TMemberStore::Enum32;
        default:
            break;
        }
        break;
    case TMemberKind::DateTime:
        return t == QMetaType::fromType<TTimeValue>() ? TMemberStore::Time : TMemberStore::DateTime;
    case TMemberKind::Float:
        return t.id() == QMetaType::Float ? TMemberStore::Float : TMemberStore::Double;
    case TMemberKind::Text:
        return TMemberStore::Text;
    case TMemberKind::AnsiText:
        return TMemberStore::AnsiText;
    case TMemberKind::Object:
        return TMemberStore::Object;
    default:
        break;
    }
    return TMemberStore::Variant;
}

// The bits of an enumeration's value of that width: an unsigned
// enumeration's values compare with its keys' the same way as a signed one's.
uint32_t EnumBits(int Value, TMemberStore Store) noexcept
{
    // For example, the value 200 of an 8-bit enumeration is read through int8_t as -56, while its
    // key says 200; cut to 8 bits, both are 200.
    switch (Store) {
    case TMemberStore::Enum8:
        return uint8_t(Value);
    case TMemberStore::Enum16:
        return uint16_t(Value);
    default:
        return uint32_t(Value);
    }
}

} // namespace

const void *TPublishedMember::ReadRaw(const QObject *Obj, void *Value) const
{
    // The same arguments as a read through the property.
    int status = -1;
    // Qt's layout for a property call: the value comes first and the status third. Value must
    // point to a constructed variable of the property's type.
    void *argv[] = {Value, nullptr, &status};
    // A class's static_metacall counts only the properties of that class, hence LocalIndex.
    // Without one, the call goes through the object with the index that includes the base classes.
    if (Call)
        Call(const_cast<QObject *>(Obj), QMetaObject::ReadProperty, LocalIndex, argv);
    else
        QMetaObject::metacall(const_cast<QObject *>(Obj), QMetaObject::ReadProperty, Index, argv);
    // Code generated by moc may point argv[0] at the stored value itself when the getter returns a
    // pointer or reference to it. Callers must therefore use the returned pointer, not their own
    // buffer.
    return argv[0];
}

void TPublishedMember::WriteRaw(QObject *Obj, void *Value) const
{
    int status = -1;
    int flags = 0;
    // A write takes a fourth argument, the flags, which a read doesn't have.
    void *argv[] = {Value, nullptr, &status, &flags};
    if (Call)
        Call(Obj, QMetaObject::WriteProperty, LocalIndex, argv);
    else
        QMetaObject::metacall(Obj, QMetaObject::WriteProperty, Index, argv);
}

QObject *TPublishedMember::Held(const QObject *Obj) const
{
    // The property may be declared with a derived class. Reading it as QObject * works because moc
    // requires QObject to come first among the bases, so both pointers hold the same address.
    return Read<QObject *>(Obj);
}

int32_t TPublishedMember::ReadInteger(const QObject *Obj) const
{
    switch (Store) {
    case TMemberStore::SChar:
        return Read<signed char>(Obj);
    case TMemberStore::UChar:
        return Read<uchar>(Obj);
    case TMemberStore::Short:
        return Read<short>(Obj);
    case TMemberStore::UShort:
        return Read<ushort>(Obj);
    case TMemberStore::Int:
        return Read<int>(Obj);
    case TMemberStore::UInt:
        // Values above the int32_t range wrap: 4294967295 is returned as -1, and WriteInteger
        // turns -1 back into 4294967295.
        return int32_t(Read<uint>(Obj));
    case TMemberStore::Long:
        return int32_t(Read<long>(Obj));
    case TMemberStore::ULong:
        return int32_t(Read<unsigned long>(Obj));
    default:
        return int32_t(Prop.read(Obj).toLongLong());
    }
}

void TPublishedMember::WriteInteger(QObject *Obj, int32_t AValue) const
{
    switch (Store) {
    case TMemberStore::SChar:
        return Write(Obj, static_cast<signed char>(AValue));
    case TMemberStore::UChar:
        // Narrow types keep the low bits only: 300 is stored as 44.
        return Write(Obj, static_cast<uchar>(AValue));
    case TMemberStore::Short:
        return Write(Obj, static_cast<short>(AValue));
    case TMemberStore::UShort:
        return Write(Obj, static_cast<ushort>(AValue));
    case TMemberStore::Int:
        return Write(Obj, AValue);
    case TMemberStore::UInt:
        return Write(Obj, static_cast<uint>(AValue));
    case TMemberStore::Long:
        return Write(Obj, static_cast<long>(AValue));
    case TMemberStore::ULong:
        return Write(Obj, static_cast<unsigned long>(static_cast<uint32_t>(AValue)));
    default: {
        QVariant v = IntegerVariant(Prop.metaType(), AValue);
        WriteRaw(Obj, v.data());
    }
    }
}

double TPublishedMember::ReadFloat(const QObject *Obj) const
{
    return Store == TMemberStore::Float ? double(Read<float>(Obj)) : Read<double>(Obj);
}

void TPublishedMember::WriteFloat(QObject *Obj, double AValue) const
{
    if (Store == TMemberStore::Float)
        Write(Obj, static_cast<float>(AValue));
    else
        Write(Obj, AValue);
}

QString TPublishedMember::ReadEnumKey(const QObject *Obj) const
{
    int value = 0;
    switch (Store) {
    case TMemberStore::Enum8:
        value = Read<int8_t>(Obj);
        break;
    case TMemberStore::Enum16:
        value = Read<int16_t>(Obj);
        break;
    case TMemberStore::Enum32:
        value = Read<int32_t>(Obj);
        break;
    default:
        value = Prop.read(Obj).toInt();
        break;
    }
    // Both sides are cut to the width of the store before comparing. Of several keys with the same
    // value the first declared is returned.
    const uint32_t bits = EnumBits(value, Store);
    for (const TEnumKey &k : Keys)
        if (EnumBits(k.Value, Store) == bits)
            return k.Text;
    // No key has this value; the caller gets an empty string, not an error.
    return QString();
}

void TPublishedMember::WriteEnumKey(QObject *Obj, const TEnumKey &Key) const
{
    switch (Store) {
    case TMemberStore::Enum8:
        return Write(Obj, static_cast<int8_t>(Key.Value));
    case TMemberStore::Enum16:
        return Write(Obj, static_cast<int16_t>(Key.Value));
    case TMemberStore::Enum32:
        return Write(Obj, static_cast<int32_t>(Key.Value));
    default: {
        // Here the width has no store, so Qt converts the number to the property's type. Only
        // after that conversion does the variant's data have the form WriteRaw needs.
        QVariant v(Key.Value);
        if (!v.convert(Prop.metaType()))
            throw EPropertyConvertError(Format(SysConst::SInvalidPropertyElement, Key.Text));
        WriteRaw(Obj, v.data());
    }
    }
}

// Compares the whole text, case included. The result points into Keys, so it lives no longer than
// this member; null means that there is no such key.
const TEnumKey *TPublishedMember::FindKey(QStringView Text) const noexcept
{
    for (const TEnumKey &k : Keys)
        if (k.Text == Text)
            return &k;
    return nullptr;
}

TPublishedMember PublishedMember(const QMetaProperty &p)
{
    // Throws for an enumeration Qt has no keys for, so no member is made of it.
    const TMemberKind kind = KindOf(p);
    const QMetaObject *owner = p.enclosingMetaObject();
    // The initializers follow the order of the struct's fields. The local index is the full index
    // less the properties of the base classes: index 7 in a class whose own start at 5 gives 2.
    // The name hash and the keys are filled in below.
    TPublishedMember m{p,       kind, StoreOf(p, kind), p.propertyIndex(), owner->d.static_metacall,
                       p.propertyIndex() - owner->propertyOffset(), QByteArray(p.name()), 0, {}};
    m.NameHash = TXBSIdentObj::NameHash(m.Name);
    if (kind == TMemberKind::Enumeration) {
        const QMetaEnum e = p.enumerator();
        m.Keys.reserve(size_t(e.keyCount()));
        for (int k = 0; k < e.keyCount(); ++k)
            m.Keys.push_back({QString::fromLatin1(e.key(k)), e.value(k)});
    }
    return m;
}

namespace {

// The members of Meta's classes, own class first.
std::vector<TPublishedMember> MakeList(const QMetaObject *Meta, bool Fields)
{
    std::vector<TPublishedMember> list;
    // The walk stops before QObject, so its objectName isn't a member.
    for (const QMetaObject *m = Meta; m && m != &QObject::staticMetaObject; m = m->superClass()) {
        for (int i = m->propertyOffset(), n = m->propertyCount(); i < n; ++i) {
            const QMetaProperty p = m->property(i);
            // The DESIGNABLE attribute separates the two lists: designable properties go into the
            // one for Fields false, the others into the one for Fields true.
            if (p.isDesignable() == Fields || !p.isReadable())
                continue;
            // A read-only property is kept only when it holds an object, which can be reached
            // through the getter without replacing the pointer.
            if (!p.isWritable() && !HoldsObject(p))
                continue;
            list.push_back(PublishedMember(p));
        }
    }
    return list;
}

std::unique_ptr<TMemberTable> MakeTable(const QMetaObject *Meta)
{
    auto t = std::make_unique<TMemberTable>();
    for (int f = 0; f < 2; ++f) {
        t->Members[f] = MakeList(Meta, f != 0);
        const std::vector<TPublishedMember> &members = t->Members[f];
        // The size is a power of two, so that a mask can replace the remainder, and at least twice
        // the number of members: 5 members give 16 slots. At least half the slots stay empty,
        // which ends every probe below.
        size_t size = 4;
        while (size < members.size() * 2)
            size *= 2;
        std::vector<TMemberTable::TSlot> &index = t->Slots[f];
        // A Member of -1 marks an empty slot; in NextSameHash it marks the end of a chain.
        index.assign(size, {0, -1});
        std::vector<int32_t> &next = t->NextSameHash[f];
        next.assign(members.size(), -1);
        for (size_t m = 0; m < members.size(); ++m) {
            const int32_t h = members[m].NameHash;
            // The multiplication mixes the hash before the mask keeps its low bits; a lookup must
            // start from the same slot and step the same way.
            size_t i = size_t(uint32_t(h) * 0x9E3779B1u) & (size - 1);
            while (index[i].Member >= 0 && index[i].Hash != h)
                i = (i + 1) & (size - 1);
            if (index[i].Member < 0) {
                index[i] = {h, int32_t(m)};
                continue;
            }
            // A second member of that hash: chained after the first.
            int32_t last = index[i].Member;
            // Appending at the end keeps the order of the list, so a member of the derived class
            // comes before one of the same name in a base. Different names can share a hash too,
            // so a match of hashes alone doesn't settle the name.
            while (next[size_t(last)] >= 0)
                last = next[size_t(last)];
            next[size_t(last)] = int32_t(m);
        }
    }
    return t;
}

} // namespace

const TMemberTable &MemberTable(const QMetaObject *Meta)
{
    // Walking the meta-object makes each property anew, which costs more than
    // storing most values: the table of each class is kept for the thread.
    thread_local std::unordered_map<const QMetaObject *, std::unique_ptr<TMemberTable>> tables;
    // The tables used last, by class: a load asks for a few classes over and
    // over, and a look in the map costs about as much as a member.
    thread_local std::array<std::pair<const QMetaObject *, const TMemberTable *>, 16> recent{};
    // The low four address bits are dropped as they vary little between meta-objects: address
    // 0x1230 gives entry 3. Classes that share an entry displace each other there but stay in the
    // map. Meta must not be null, since an unused entry holds null.
    auto &r = recent[(reinterpret_cast<uintptr_t>(Meta) >> 4) % recent.size()];
    if (r.first == Meta)
        return *r.second;
    std::unique_ptr<TMemberTable> &slot = tables[Meta];
    // If MakeTable throws, the slot stays null and the next call for this class tries again.
    if (!slot)
        slot = MakeTable(Meta);
    // Growth of the map moves no table, as each is held by pointer, so this entry and the returned
    // reference stay valid until the thread ends.
    r = {Meta, slot.get()};
    return *slot;
}

const std::vector<TPublishedMember> &PublishedMembers(const QMetaObject *Meta, bool Fields)
{
    // False and true index the two lists as 0 and 1, in the order MakeTable fills them. The list
    // belongs to the calling thread's table.
    return MemberTable(Meta).Members[Fields];
}

QObject *HeldObject(const QObject *Obj, const QMetaProperty &p)
{
    // Gives null when the property's value is not a pointer to a QObject.
    return p.read(Obj).value<QObject *>();
}

int64_t Int64Of(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
        // char may be signed; going through uint8_t makes the byte 0xE9 give 233 and not -23.
        return static_cast<uint8_t>(v.value<char>());
    case QMetaType::QChar:
        return v.value<QChar>().unicode();
    case QMetaType::Char16:
        return v.value<char16_t>();
    case QMetaType::Char32:
        return v.value<char32_t>();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Values above the int64_t range turn negative, and the cast in Int64Variant restores
        // them.
        return static_cast<int64_t>(v.toULongLong());
    default:
        return v.toLongLong();
    }
}

QVariant Int64Variant(QMetaType t, int64_t x)
{
    // The variant must hold exactly the type t for its data to be written raw. Types not listed
    // get a qlonglong.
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
        // Going through uint32_t prevents sign extension where unsigned long has 8 bytes: -1
        // becomes 4294967295.
        return QVariant::fromValue(static_cast<unsigned long>(static_cast<uint32_t>(x)));
    default:
        return QVariant::fromValue(x);
    }
}

