// The published members of a persistent class, as the persistence layers
// (structured binary documents, XML) see them: which properties are stored,
// in which order, and as what kind of value.
#pragma once

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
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

// One persisted member of a class: its property and how it is stored.
struct TPublishedMember
{
    QMetaProperty Prop;
    TMemberKind Kind;
};

// The persisted properties (Fields false) or the public fields (Fields true,
// DESIGNABLE false) of the class Meta: the class's own members in
// declaration order, then its base class's, up to (not including) QObject.
// Read-only members count only when they hold an object. Made once per class
// and thread (persistence runs on worker threads too); raises Exception as
// KindOf does.
const std::vector<TPublishedMember> &PublishedMembers(const QMetaObject *Meta, bool Fields);

// Calls F(property, kind) for each of PublishedMembers(Obj's class, Fields).
template <class F>
void ForEachMember(const QObject *Obj, bool Fields, F &&f)
{
    for (const TPublishedMember &m : PublishedMembers(Obj->metaObject(), Fields))
        f(m.Prop, m.Kind);
}
