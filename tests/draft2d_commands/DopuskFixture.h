// A tolerance table written by the tests into the program folder of a
// temporary settings object: three size ranges (to 10, 18, 30 mm) and the
// shaft fields h7, g6, js8, f7 and zz (zz all zero), micrometres.
#pragma once

#include "TempSettings.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <utility>
#include <vector>

struct TDopuskField
{
    const char *Name;
    std::vector<std::pair<double, double>> Pairs;
};

inline QByteArray DopuskBytes(const std::vector<double> &Bounds, const std::vector<TDopuskField> &Fields)
{
    QByteArray b;
    auto putInt = [&](int32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    auto putDouble = [&](double v) { b.append(reinterpret_cast<const char *>(&v), 8); };
    putInt(int32_t(Bounds.size()));
    putInt(int32_t(Fields.size()));
    for (double v : Bounds)
        putDouble(v);
    for (const TDopuskField &f : Fields) {
        QByteArray n(f.Name);
        n = n.leftJustified(6, ' ', true);
        b.append(n);
    }
    for (const TDopuskField &f : Fields)
        for (const auto &[up, lo] : f.Pairs) {
            putDouble(up);
            putDouble(lo);
        }
    return b;
}

inline QByteArray TestDopuskBytes()
{
    return DopuskBytes({10, 18, 30}, {{"h7", {{0, -15}, {0, -18}, {0, -21}}},
                                      {"g6", {{-5, -14}, {-6, -17}, {-7, -20}}},
                                      {"js8", {{11, -11}, {13.5, -13.5}, {10.5, -10.5}}},
                                      {"f7", {{-13, -28}, {-16, -34}, {-20, -41}}},
                                      {"zz", {{0, 0}, {0, 0}, {0, 0}}}});
}

inline void WriteDopusk(const TTempSettings &Settings, const QByteArray &Bytes,
                        const QString &Name = QStringLiteral("DOPUSK.WIN"))
{
    QFile f(Settings.Program + Name);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
}
