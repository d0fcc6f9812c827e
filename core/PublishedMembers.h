// The published members of a persistent class, as the persistence layers
// (structured binary documents, XML) see them: which properties are stored,
// in which order, and as what kind of value.
#pragma once

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <cstdint>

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

// Calls F(property, kind) for the persisted properties (Fields false) or the
// public fields (Fields true, DESIGNABLE false) of Obj's class: the class's
// own members in declaration order, then its base class's, up to (not
// including) QObject. Read-only members count only when they hold an object.
template <class F>
void ForEachMember(const QObject *Obj, bool Fields, F &&f)
{
    for (const QMetaObject *m = Obj->metaObject(); m && m != &QObject::staticMetaObject; m = m->superClass()) {
        for (int i = m->propertyOffset(), n = m->propertyCount(); i < n; ++i) {
            const QMetaProperty p = m->property(i);
            if (p.isDesignable() == Fields || !p.isReadable())
                continue;
            if (!p.isWritable() && !HoldsObject(p))
                continue;
            f(p, KindOf(p));
        }
    }
}
