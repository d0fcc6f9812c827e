// Shared pieces of the installation tests: a cabinet corner of real panels
// (a side and a shelf whose end lies against it), a fitting file on disk,
// and schemes built from parametric fittings.
#pragma once

#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/XBS3DFile.h"

#include <QTemporaryDir>

namespace schemetest {

inline void ExpectNear(const TVector3d &A, const TVector3d &B, double Tol = 1e-6)
{
    EXPECT_NEAR(A.x, B.x, Tol);
    EXPECT_NEAR(A.y, B.y, Tol);
    EXPECT_NEAR(A.z, B.z, Tol);
}

// The children of a joint block but its joint line.
inline std::vector<TObject3D *> Fittings(const T3DObjectList *B)
{
    std::vector<TObject3D *> r;
    for (int i = 0; i < B->Count(); ++i)
        if (!B->GetObjectByIndex(i)->InheritsFrom(TModelLimits::StaticClass()))
            r.push_back(B->GetObjectByIndex(i));
    return r;
}

} // namespace schemetest

struct SchemeTest : FurnTest
{
    // The side stands in the plane x = 0..16, 400 deep (z 0..-400), 600 high;
    // its front face (local +Z) looks along +X.
    TFurnPanel *NewSide(double X = 0, double Thick = 16)
    {
        TFurnPanel *p = NewPanel(400, 600, Thick);
        p->Orient(TVector3d(1, 0, 0), TVector3d(0, 1, 0));
        p->SetPosition(TVector3d(X, 0, 0));
        p->Build();
        return p;
    }
    // A shelf W long from x = X, its faces at y = Y .. Y + 16, 400 deep.
    TFurnPanel *NewShelf(double X = 16, double Y = 300, double W = 500)
    {
        TFurnPanel *p = NewPanel(W, 400, 16);
        p->Orient(TVector3d(0, 1, 0), TVector3d(0, 0, -1));
        p->SetPosition(TVector3d(X, Y, 0));
        p->Build();
        return p;
    }

    static std::unique_ptr<TPinFastener> Dowel(double Y = 0)
    {
        auto d = std::make_unique<TPinFastener>();
        d->SetName(QStringLiteral("Шкант"));
        d->d = 8;
        d->h = 30;
        d->y = Y;
        return d;
    }

    // A fitting file: one fitting of that name, datum mode and one hole
    // along its -Z axis, 10 deep.
    QString FittingFile(const QString &Name, TFastenerDatumMode Datum = fdmFaceFace)
    {
        const QString file = Dir.filePath(Name + QStringLiteral(".q3d"));
        TXBS3DFile doc(&DS);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&DS);
        article->SetName(Name);
        article->SetFileType(fftFurniture);
        article->SetFurniture(true);
        article->SetDatumMode(Datum);
        article->SaveToXBS(doc.ArticleNode());
        auto fitting = TObject3D::Create<TFastener>(&DS);
        fitting->SetName(Name);
        fitting->SetDatumMode(Datum);
        THole *h = fitting->Holes().NewHole();
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        h->Depth = 10;
        doc.SaveObj(fitting.get(), doc.ModelNode()->NodeNew("Obj"));
        doc.SaveToFile(file);
        return file;
    }

    // A valid scheme of that rule whose main fitting is a fitting file.
    std::unique_ptr<TInstallationScheme> FileScheme(TSchemeType Type, const QString &Main = QStringLiteral("Стяжка"))
    {
        auto s = std::make_unique<TInstallationScheme>(&DS);
        s->SetName(QStringLiteral("Схема"));
        s->SchType = Type;
        s->Furn().SetFileName(FittingFile(Main));
        s->Furn().SetName(Main);
        return s;
    }

    QTemporaryDir Dir;
};
