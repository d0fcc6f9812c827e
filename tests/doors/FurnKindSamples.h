// Fittings of every registered kind with all their dimensions set, for the
// tests, the benchmarks and the fuzz seeds.
#pragma once

#include "doors/ParamFurn.h"

#include <QMetaProperty>

#include <memory>
#include <vector>

// Every published dimension of a fitting (and of its holes) set away from
// its default: numbers from Base up, counts 2, enumerations their last
// member, holes 5 wide; the name and colour too.
inline void SetSampleValues(QObject *O, double Base)
{
    const QMetaObject *mo = O->metaObject();
    double v = Base;
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QByteArray name = p.name();
        if (p.isEnumType()) {
            const QMetaEnum e = p.enumerator();
            p.write(O, e.value(e.keyCount() - 1));
        } else if (p.metaType().id() == QMetaType::Double) {
            p.write(O, name == "d" ? 5.0 : v);
            v += 3.5;
        } else if (p.metaType().id() == QMetaType::Int) {
            p.write(O, name == "Color" ? 0x203040 : 2);
        } else if (p.metaType().id() == QMetaType::QString) {
            p.write(O, QStringLiteral("Образец %1\rA-%1").arg(Base));
        } else if (p.metaType().flags() & QMetaType::PointerToQObject) {
            if (QObject *child = p.read(O).value<QObject *>())
                SetSampleValues(child, Base + 1);
        }
    }
}

// The kinds registered now, made fresh.
inline std::vector<std::unique_ptr<TParamFurnCustom>> RegisteredKinds()
{
    std::vector<std::unique_ptr<TParamFurnCustom>> r;
    for (int code = 0; code <= TParamFurnCustom::LastType; ++code)
        if (TParamFurnCustom::KindMaker(code))
            r.push_back(TParamFurnCustom::CreateNew(code));
    return r;
}
