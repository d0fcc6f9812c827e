// Small models for the fingerprint and numbering tests: panels, bodies,
// assemblies and fittings made in a designer, written by the model writer to
// a temporary file and read back into another designer, as the numbering
// sees models that were saved and opened.
#pragma once

#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QTemporaryDir>

#include <memory>

// The model classes, registered at start-up as the program does.
inline const bool ModelClassesRegistered = (RegisterKernel3DClasses(), RegisterFurnitureClasses(), true);

inline TFurnPanel *AddPanel(T3DObjectList *Owner, double W, double H, double Th = 16,
                            const QString &Mat = QStringLiteral("ЛДСП Белый"), const QString &Name = QString())
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(Th);
    p->SetMaterialName(Mat);
    p->SetName(Name.isEmpty() ? QStringLiteral("Панель") : Name);
    return p;
}

// A panel of the given outline (closed chain of points).
inline TFurnPanel *AddPolyPanel(T3DObjectList *Owner, const std::vector<T2DPoint> &Pts, double Th = 16,
                                const QString &Mat = QStringLiteral("ЛДСП Белый"))
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    T2DElemList c;
    for (size_t i = 0; i < Pts.size(); ++i)
        c.AddLine(Pts[i], Pts[(i + 1) % Pts.size()]);
    p->SetContour(c);
    p->SetThickness(Th);
    p->SetMaterialName(Mat);
    p->SetName(QStringLiteral("Панель"));
    return p;
}

inline TExtrusionBody *AddExtrusion(T3DObjectList *Owner, double W, double H, double Th,
                                    const QString &Mat = QStringLiteral("Брус"))
{
    auto *e = TObject3D::CreateOwned<TExtrusionBody>(Owner);
    e->Contour().AddRectangle(W, H);
    e->SetThickness(Th);
    e->SetMaterialName(Mat);
    e->SetName(QStringLiteral("Брусок"));
    return e;
}

// Writes Src's model into a file of Dir and reads it into Dst's model.
inline void RoundTrip(TDesigner3D &Src, TDesigner3D &Dst, const QTemporaryDir &Dir)
{
    const QString f = Dir.filePath(QStringLiteral("model.q3d"));
    {
        TXBS3DFile doc(&Src);
        doc.WriteHeader();
        doc.SaveList(Src.Model(), doc.ModelNode());
        doc.SaveToFile(f);
    }
    TXBS3DFile back(&Dst);
    back.LoadFromFile(f);
    back.LoadList(back.ModelNode(), Dst.Model());
    Dst.Model()->Build();
}
