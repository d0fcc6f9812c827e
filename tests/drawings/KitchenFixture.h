// A kitchen of fifteen cabinets side by side, each made as the hand-made
// cabinet of CabinetFixture.h: blocks "Шкаф 1" to "Шкаф 15", 300 to
// 1000 mm wide in steps of 50 (9.75 m in all), 105 panels. Longer rows
// (30 cabinets, 30.75 m; 60, 106.5 m) go on in the same steps. The sides of all
// cabinets are one part (position 1); every cabinet's top and bottom,
// shelf, back and door are parts of their own (positions 2 to 61), so a
// sheet of the whole kitchen carries many leaders.
#pragma once

#include "CabinetFixture.h"

namespace kitchen {

constexpr int CabinetCount = 15;

inline double CabinetWidth(int I)
{
    return 300 + 50 * I;
}

// Fills DS's model with the kitchen of Count cabinets (the model is emptied
// first) and names Article (when given) as its product.
inline std::vector<cabinet::TCabinet> MakeKitchen(TDesigner3D &DS, TFurnArticle *Article = nullptr,
                                                  int Count = CabinetCount)
{
    TModel3D *m = DS.Model();
    m->Clear();
    if (Article) {
        Article->SetName(QStringLiteral("Кухня"));
        Article->SetOrderName(QStringLiteral("Заказ 2"));
    }
    std::vector<cabinet::TCabinet> r;
    double x = 0;
    for (int i = 0; i < Count; ++i) {
        std::array<QString, 5> pos{QStringLiteral("1")};
        for (int k = 1; k < 5; ++k)
            pos[size_t(k)] = QString::number(1 + 4 * i + k);
        r.push_back(cabinet::AddCabinet(m, QStringLiteral("Шкаф %1").arg(i + 1), CabinetWidth(i), x, pos));
        x += CabinetWidth(i);
    }
    return r;
}

// The kitchen of Count cabinets as a model file; throws when it can not be
// written.
inline void WriteKitchenFile(const QString &FileName, int Count = CabinetCount)
{
    cabinet::WriteModelFile(FileName, [Count](TDesigner3D &DS, TFurnArticle *A) { MakeKitchen(DS, A, Count); });
}

// A user's long row: Count cabinets of a few repeated widths (600, 400, 800,
// 600, 450, 900 mm over and over), 20 mm apart, numbered by nobody (the
// drafting host numbers them before a run, equal parts alike): 30 cabinets
// make about 19 m, 60 about 38 m.
inline void MakeRepeatedRow(TDesigner3D &DS, TFurnArticle *Article, int Count)
{
    static constexpr double Widths[] = {600, 400, 800, 600, 450, 900};
    TModel3D *m = DS.Model();
    m->Clear();
    if (Article)
        Article->SetName(QStringLiteral("Кухня"));
    double x = 0;
    for (int i = 0; i < Count; ++i) {
        const double w = Widths[size_t(i) % std::size(Widths)];
        cabinet::AddCabinet(m, QStringLiteral("Шкаф %1").arg(i + 1), w, x, {});
        x += w + 20;
    }
}

inline void WriteRepeatedRowFile(const QString &FileName, int Count)
{
    cabinet::WriteModelFile(FileName, [Count](TDesigner3D &DS, TFurnArticle *A) { MakeRepeatedRow(DS, A, Count); });
}

} // namespace kitchen
