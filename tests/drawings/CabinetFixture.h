// A small cabinet as a furniture maker draws it by hand, for the drawing
// runs: the block "Шкаф" of seven furniture panels (two sides, top, bottom,
// a shelf, a back panel of hardboard and a door), the front edges banded
// with 2 mm bands, the other visible edges with 0.4 mm ones, each part with
// its position and material. World millimetres: x across 600, y up 720,
// z from the back (0) to the front of the door (518).
//
// WriteCabinetFile writes it with the kernel's own model writer, so a test
// can read it back as the drafting host does (TModelFileSource).
#pragma once

#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QString>

#include <array>
#include <numbers>
#include <vector>

namespace cabinet {

// The bands of the fixture.
inline const QString BandThick = QStringLiteral("ПВХ 2 мм Белый");
inline const QString BandThin = QStringLiteral("ПВХ 0,4 мм Белый");
inline const QString Carcass = QStringLiteral("ЛДСП 16 мм Белый");

struct TCabinet
{
    TFurnBlock *Block = nullptr;
    // In the order made: left side, right side, top, bottom, shelf, back, door.
    std::vector<TFurnPanel *> Panels;
};

// A band on the contour element Elem (of a rectangle: 0 bottom, 1 right,
// 2 top, 3 left) of Thickness millimetres.
inline TFurnButt *Band(TFurnPanel *P, int Elem, double Thickness)
{
    TFurnButt *b = P->Butts().Add();
    b->SetElemIndex(Elem);
    b->SetThickness(Thickness);
    b->SetMaterial(Thickness > 1 ? BandThick : BandThin);
    b->SetSign(Thickness > 1 ? QStringLiteral("К2") : QStringLiteral("К1"));
    return b;
}

// Adds a cabinet Width wide (the other sizes as above) as block Name of
// Owner, its left side's outer face at X; Pos holds the positions of the
// sides, top and bottom, shelf, back and door.
inline TCabinet AddCabinet(T3DObjectList *Owner, const QString &Name, double Width, double X,
                           const std::array<QString, 5> &Pos)
{
    TCabinet c;
    c.Block = TObject3D::CreateOwned<TFurnBlock>(Owner);
    c.Block->SetName(Name);
    c.Block->SetLumetType(latNone);
    const double half = std::numbers::pi / 2;
    // A panel W x H x T; Turn places its contour plane: 'y' a side (contour
    // x along the depth, thickness towards -x), 'x' a horizontal panel
    // (contour y along the depth, thickness downwards), 0 a front panel.
    const auto panel = [&](const char *PName, const QString &PPos, const QString &Material, double W, double H,
                           double T, char Turn, const TVector3d &At) {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(c.Block);
        p->SetName(QString::fromUtf8(PName));
        p->SetArtPos(PPos);
        p->SetMaterialName(Material);
        p->MakeRectangleContour(W, H);
        p->SetThickness(T);
        if (Turn == 'y')
            p->RotateY(-half);
        else if (Turn == 'x')
            p->RotateX(half);
        p->SetPosition(At);
        c.Panels.push_back(p);
        return p;
    };
    const double inner = Width - 32;
    TFurnPanel *left = panel("Бок левый", Pos[0], Carcass, 500, 720, 16, 'y', {X + 16, 0, 0});
    TFurnPanel *right = panel("Бок правый", Pos[0], Carcass, 500, 720, 16, 'y', {X + Width, 0, 0});
    TFurnPanel *top = panel("Крышка", Pos[1], Carcass, inner, 500, 16, 'x', {X + 16, 720, 0});
    TFurnPanel *bottom = panel("Дно", Pos[1], Carcass, inner, 500, 16, 'x', {X + 16, 16, 0});
    TFurnPanel *shelf = panel("Полка", Pos[2], Carcass, inner, 480, 16, 'x', {X + 16, 368, 0});
    panel("Задняя стенка", Pos[3], QStringLiteral("ДВП 4 мм"), Width - 4, 716, 4, 0, {X + 2, 2, -4});
    TFurnPanel *door = panel("Дверь", Pos[4], QStringLiteral("МДФ 16 мм"), Width - 4, 716, 16, 0, {X + 2, 2, 502});
    // Sides: the front edge (contour x = depth) thick, top and bottom thin.
    for (TFurnPanel *p : {left, right}) {
        Band(p, 1, 2);
        Band(p, 0, 0.4);
        Band(p, 2, 0.4);
    }
    // Top, bottom and shelf: the front edge (contour y = depth) thick.
    for (TFurnPanel *p : {top, bottom, shelf})
        Band(p, 2, 2);
    // Top and bottom are one part: their side edges alike.
    for (TFurnPanel *p : {top, bottom}) {
        Band(p, 1, 0.4);
        Band(p, 3, 0.4);
    }
    for (int e = 0; e < 4; ++e)
        Band(door, e, 2);
    for (TFurnPanel *p : c.Panels) {
        p->Build();
        p->SizeChanged();
    }
    return c;
}

// Fills DS's model with the cabinet (the model is emptied first) and names
// Article (when given) as its product.
inline TCabinet MakeCabinet(TDesigner3D &DS, TFurnArticle *Article = nullptr)
{
    TModel3D *m = DS.Model();
    m->Clear();
    if (Article) {
        Article->SetName(QStringLiteral("Шкаф"));
        Article->SetOrderName(QStringLiteral("Заказ 1"));
    }
    return AddCabinet(m, QStringLiteral("Шкаф"), 600, 0,
                      {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                       QStringLiteral("5")});
}

// Writes the model Make fills (given the designer and its product) as a
// model file with the kernel's writer; throws when it fails.
template <class F>
void WriteModelFile(const QString &FileName, F &&Make)
{
    TDesigner3D ds;
    T3DPtr<TFurnArticle> article = TObject3D::CreateTemp<TFurnArticle>(&ds);
    Make(ds, article.get());
    TXBS3DFile doc(&ds);
    doc.WriteHeader();
    article->SaveToXBS(doc.ArticleNode());
    ds.Model()->SaveToXBS(doc.ModelParNode());
    doc.SaveList(ds.Model(), doc.ModelNode());
    SaveModelFile(FileName, [&](TStream &S) { doc.SaveToStream(S); });
}

// The cabinet as a model file.
inline void WriteCabinetFile(const QString &FileName)
{
    WriteModelFile(FileName, [](TDesigner3D &DS, TFurnArticle *A) { MakeCabinet(DS, A); });
}

} // namespace cabinet
