// Test-only writers of the older catalogue formats: the binary fastener list
// and the binary furniture list, field by field as the old modules wrote them.
#pragma once

#include "core/VtReaderWriter.h"

#include <QString>

#include <vector>

struct TOldSet
{
    QString Name, Article;
    std::vector<double> Values;
    int Unused = 0;
};

struct TOldGroup
{
    int Tip = 0;
    bool New = false;
    QString Name;
    double DlOsi = 2;
    int TekIndex = 0;
    std::vector<TOldSet> Sets;
};

// Version 2..5; Groups as given (Groups.size() as the count unless Count >= 0).
inline void WriteOldFastenerList(const QString &FileName, int Version, const std::vector<TOldGroup> &Groups,
                                 int Count = -1, const QString &Header = QString())
{
    TVtFileWriter w(FileName);
    w.WriteShortString(Header.isEmpty() ? QStringLiteral("Параметры крепежа VORTA(%1)").arg(Version) : Header);
    w.WriteInteger(Count >= 0 ? Count : int(Groups.size()));
    for (const TOldGroup &g : Groups) {
        w.WriteInteger(g.Tip);
        w.WriteBoolean(g.New);
        w.WriteShortString(g.Name);
        w.WriteDouble(g.DlOsi);
        w.WriteInteger(g.TekIndex);
        w.WriteInteger(int(g.Sets.size()));
        for (const TOldSet &s : g.Sets) {
            w.WriteShortString(s.Name);
            w.WriteShortString(s.Article);
            w.WriteInteger(s.Unused);
            w.WriteInteger(int(s.Values.size()));
            for (double v : s.Values)
                w.WriteDouble(v);
        }
    }
    w.Commit();
}

// The eleven standard groups of kinds 1..11, each with one set of its kind's
// values (all 1 but the first, which is 5).
inline std::vector<TOldGroup> StandardOldGroups(int Kinds = 11)
{
    static const int counts[13] = {12, 4, 3, 4, 4, 4, 7, 2, 2, 12, 6, 1, 5};
    std::vector<TOldGroup> g;
    for (int k = 1; k <= Kinds; ++k) {
        TOldGroup x;
        x.Tip = k;
        x.Name = QStringLiteral("Группа %1").arg(k);
        TOldSet s;
        s.Name = QStringLiteral("Набор %1").arg(k);
        s.Values.assign(size_t(counts[k - 1]), 1.0);
        s.Values[0] = 5;
        x.Sets.push_back(s);
        g.push_back(x);
    }
    return g;
}

struct TOldFurn
{
    QString Name, Article;
    int Tip = 0;
    std::vector<double> Values;
    int Kol = -1;   // old layout: the stored count (default: Values.size())
};

// Old layout (5210/5211/5212): the lists in order, each a count and records
// of ten values.
inline void WriteOldFurnitureOld(const QString &FileName, int Version, const std::vector<std::vector<TOldFurn>> &Lists)
{
    TVtFileWriter w(FileName);
    w.WriteInteger(Version);
    for (const auto &list : Lists) {
        w.WriteInteger(int(list.size()));
        for (const TOldFurn &f : list) {
            w.WriteShortString(f.Name);
            w.WriteShortString(f.Article);
            w.WriteInteger(f.Tip);
            w.WriteInteger(f.Kol >= 0 ? f.Kol : int(f.Values.size()));
            for (int i = 0; i < 10; ++i)
                w.WriteDouble(i < int(f.Values.size()) ? f.Values[size_t(i)] : 0.0);
        }
    }
    w.Commit();
}

// New layout (5300/5310/5400): records to the end of the file.
inline void WriteOldFurnitureNew(const QString &FileName, int Version, const std::vector<TOldFurn> &Records)
{
    TVtFileWriter w(FileName);
    w.WriteInteger(Version);
    for (const TOldFurn &f : Records) {
        w.WriteShortString(f.Name);
        w.WriteShortString(f.Article);
        w.WriteInteger(f.Tip);
        w.WriteInteger(int(f.Values.size()));
        for (double v : f.Values)
            w.WriteDouble(v);
    }
    w.Commit();
}
