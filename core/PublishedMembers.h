// The published members of a persistent class, as the persistence layers
// (structured binary documents, XML) see them: which properties are stored,
// in which order, and as what kind of value.
#pragma once

#include <QByteArray>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <vector>

enum class TMemberKind { Integer, Boolean, Enumeration, DateTime, Float, Text, AnsiText, Object, Int64, Other };

bool HoldsObject(const QMetaProperty &p);
// Raises Exception for an enumeration not declared with Q_ENUM (its
// identifiers would be lost).
TMemberKind KindOf(const QMetaProperty &p);
QObject *HeldObject(const QObject *Obj, const QMetaProperty &p);

// The value of a 64-bit or character member as a number, and back.
int64_t Int64Of(const QVariant &v);
QVariant Int64Variant(QMetaType t, int64_t x);
// A 32-bit integer as a variant of the member's integer type.
QVariant IntegerVariant(QMetaType t, int32_t x);

// How a member's value is held in C++: the persistence layers read and write
// it in place through the class's meta-call, without a QVariant (which costs
// more than the value's load). Variant is the general way, for the rare
// types the others don't cover.
enum class TMemberStore : uint8_t {
    Variant, Bool, SChar, UChar, Short, UShort, Int, UInt, Long, ULong, Double, Float, Text, AnsiText, DateTime,
    Time, Enum8, Enum16, Enum32, Object
};

// An identifier of an enumeration member and its value.
struct TEnumKey
{
    QString Text;
    int Value;
};

// One persisted member of a class: its property, how it is stored and how it
// is held, with what its loads and saves would otherwise look up each time.
struct TPublishedMember
{
    QMetaProperty Prop;
    TMemberKind Kind;
    TMemberStore Store;
    int Index;          // the property's index for QMetaObject::metacall
    // moc's static meta-call of the declaring class and the property's index
    // there: the object's qt_metacall would reach it through every class
    // above it. Null when the class has none.
    QMetaObject::Data::StaticMetacallFunction Call;
    int LocalIndex;
    QByteArray Name;    // also the name of its child node
    int32_t NameHash;   // of Name, as child nodes are found
    // The identifiers of an enumeration in declaration order.
    std::vector<TEnumKey> Keys;

    // The member's value of Obj, T being the member's own C++ type (Store
    // not Variant).
    template <class T>
    T Read(const QObject *Obj) const
    {
        T v{};
        const void *at = ReadRaw(Obj, &v);
        return at == &v ? v : *static_cast<const T *>(at);
    }
    // Sets the member of Obj, T being its own C++ type.
    template <class T>
    void Write(QObject *Obj, T AValue) const
    {
        WriteRaw(Obj, &AValue);
    }
    // Through the class's meta-call, as the property would: Value is an
    // object of the member's type; a getter may answer with the address of
    // its own object instead of filling Value, which the read returns.
    const void *ReadRaw(const QObject *Obj, void *Value) const;
    void WriteRaw(QObject *Obj, void *Value) const;
    // The object held (Store Object).
    QObject *Held(const QObject *Obj) const;
    // An integer member (Kind Integer) as a 32-bit integer, and back with the
    // bits of its own width.
    int32_t ReadInteger(const QObject *Obj) const;
    void WriteInteger(QObject *Obj, int32_t AValue) const;
    // A double or float member (Kind Float).
    double ReadFloat(const QObject *Obj) const;
    void WriteFloat(QObject *Obj, double AValue) const;
    // The identifier of an enumeration member's value (the first of that
    // value); empty when it has none. Loading sets the value of one of Keys.
    QString ReadEnumKey(const QObject *Obj) const;
    void WriteEnumKey(QObject *Obj, const TEnumKey &Key) const;
    // The identifier's key, null when the enumeration has none of that text.
    const TEnumKey *FindKey(QStringView Text) const noexcept;
};

// The member of that property (raises as KindOf does).
TPublishedMember PublishedMember(const QMetaProperty &p);

// The persisted properties (Fields false) or the public fields (Fields true,
// DESIGNABLE false) of the class Meta: the class's own members in
// declaration order, then its base class's, up to (not including) QObject.
// Read-only members count only when they hold an object. Made once per class
// and thread (persistence runs on worker threads too); raises Exception as
// KindOf does.
const std::vector<TPublishedMember> &PublishedMembers(const QMetaObject *Meta, bool Fields);

// The persisted properties (Members[0]) and public fields (Members[1]) of a
// class with, for each list, an index by name hash: a load matches the
// children of a node to the members in one pass over the children.
struct TMemberTable
{
    std::vector<TPublishedMember> Members[2];
    struct TSlot
    {
        int32_t Hash;
        int32_t Member;   // -1: empty
    };
    // Open addressing, a power of two long; per list.
    std::vector<TSlot> Slots[2];
    // The next member of the same list with the same name hash, -1 at the end.
    std::vector<int32_t> NextSameHash[2];

    // The first member of the list with that name hash, -1 when none.
    int32_t Find(bool Fields, int32_t Hash) const noexcept
    {
        const std::vector<TSlot> &table = Slots[Fields];
        const size_t mask = table.size() - 1;
        for (size_t i = size_t(uint32_t(Hash) * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
            if (table[i].Member < 0 || table[i].Hash == Hash)
                return table[i].Member;
        }
    }
};

// The table of Meta's class, made once per class and thread as
// PublishedMembers is.
const TMemberTable &MemberTable(const QMetaObject *Meta);

// Calls F(property, kind) for each of PublishedMembers(Obj's class, Fields).
template <class F>
void ForEachMember(const QObject *Obj, bool Fields, F &&f)
{
    for (const TPublishedMember &m : PublishedMembers(Obj->metaObject(), Fields))
        f(m.Prop, m.Kind);
}
