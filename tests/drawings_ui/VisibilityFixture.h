// A model with edge-banded panels and drilled fasteners, written to a model
// file and read back: the band and fastener lists of the visibility frames
// are filled from the read model, as the drawing maker fills them.
#pragma once

#include "../drawings/DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QTreeWidget>

#include <utility>
#include <vector>

class VisibilityTest : public DrawingsTest
{
protected:
    VisibilityTest() { RegisterFurnitureClasses(); }

    // A panel with one band per material.
    void Panel(const std::vector<QString> &Materials)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(FWrite.Model());
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        int elem = 0;
        for (const QString &m : Materials) {
            TFurnButt *b = p->Butts().Add();
            b->SetElemIndex(elem++);
            b->SetThickness(2);
            b->SetMaterial(m);
        }
    }
    // A fastener with blind front holes of the given diameter and depth.
    void Fastener(const QString &Name, const std::vector<std::pair<double, double>> &Holes)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(FWrite.Model());
        f->SetName(Name);
        for (const auto &[d, depth] : Holes) {
            THole *h = f->Holes().NewHole();
            h->Direction = TVector3d(0, 0, -1);
            h->SetDiameter(d);
            h->Depth = depth;
            h->DrillMode = hdmBlind;
        }
    }
    // Writes the model, reads it into a second designer and fills the lists
    // there with the filters attached.
    void ReadModel(const drawings::TCreateDrawingsParamsObjFilter *ButtFilter,
                   const drawings::TCreateDrawingsParamsObjFilter *FastFilter)
    {
        const QString file = FSettings.Dir("visibility.q3d");
        {
            TXBS3DFile doc(&FWrite);
            doc.WriteHeader();
            doc.SaveList(FWrite.Model(), doc.ModelNode());
            doc.SaveToFile(file);
        }
        TXBS3DFile doc(&FRead);
        doc.LoadFromFile(file);
        doc.LoadList(doc.ModelNode(), FRead.Model());
        FButts.ButtFilter = ButtFilter;
        FButts.AddButts(*FRead.Model());
        FFasts.FastFilter = FastFilter;
        FFasts.AddFasteners(*FRead.Model());
    }

    static QStringList Texts(const QTreeWidgetItem *Parent)
    {
        QStringList r;
        for (int i = 0; i < Parent->childCount(); ++i)
            r << Parent->child(i)->text(0);
        return r;
    }

    TDesigner3D FWrite, FRead;
    drawings::TButtList FButts;
    drawings::TFastenerList FFasts;
};
