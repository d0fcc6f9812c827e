// Shared fixture and checks of the furniture tests: a designer with its
// model and the furniture classes registered, panels made in it, the
// independent measures of prepared contours and built meshes, and a text
// dump of stored nodes for golden comparisons.
#pragma once

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"

#include "../kernel3d/MeshChecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <string>

struct FurnTest : ::testing::Test
{
    FurnTest() { RegisterFurnitureClasses(); }
    TDesigner3D DS;
    TModel3D *M = DS.Model();

    // A W x H rectangle from the origin, of that thickness, placed in the model.
    TFurnPanel *NewPanel(double W = 600, double H = 400, double Thick = 16)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(M);
        p->MakeRectangleContour(W, H);
        p->SetThickness(Thick);
        return p;
    }
    // A band of that thickness on contour element Elem.
    static TFurnButt *AddButt(TFurnPanel *P, int Elem, double Thick, const QString &Material = QStringLiteral("Band"))
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(Thick);
        b->SetMaterial(Material);
        return b;
    }
};

namespace furntest {

// Signed area of a closed chain by its approximating polygon
// (counter-clockwise positive).
inline double SignedArea(const T2DElemList &C, double Accuracy = 0.001)
{
    // A lone circle's Dir flag tells a clockwise contour (a hole).
    if (C.Count() == 1 && C.First()->IsCircle()) {
        const T2DCircle &c = C.First()->AsCircle();
        return (c.Dir ? -Pi : Pi) * c.CirRadius * c.CirRadius;
    }
    TVectorList pts;
    C.Approximate(Accuracy, pts, 0);
    double a = 0;
    const int n = pts.Count();
    for (int i = 0; i < n; ++i) {
        const TVector3d &p = pts[i];
        const TVector3d &q = pts[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// The material area of the prepared contours: outer contours run
// counter-clockwise and holes clockwise, so the signed areas add up.
inline double PreparedArea(const TFurnPanel &P)
{
    double a = 0;
    if (const TNestedContour *root = P.Contours())
        for (const T2DElement *c : *root)
            if (c && c->IsList())
                a += SignedArea(c->AsList());
    return a;
}

inline int PreparedContourCount(const TFurnPanel &P)
{
    return P.Contours() ? P.Contours()->Count() : 0;
}

// Whether every element of every prepared contour starts where the one
// before it ended.
inline bool PreparedChained(const TFurnPanel &P)
{
    if (!P.Contours())
        return false;
    for (const T2DElement *c : *P.Contours()) {
        const T2DElemList &l = c->AsList();
        for (int i = 0; i < l.Count(); ++i) {
            T2DPoint end, start;
            l.Objects(i)->PointOn(1, end);
            l.Objects((i + 1) % l.Count())->PointOn(0, start);
            if (l.Count() > 1 && Distance2D(end, start) > 1e-6)
                return false;
        }
    }
    return true;
}

// The node tree as text, one line per node, children indented: the name, then
// the value, or the size of the raw data. Floats are printed exactly.
inline void DumpNode(const TXBSNode *N, std::string &Out, int Depth = 0)
{
    Out += std::string(size_t(Depth) * 2, ' ');
    Out += N->Name().toStdString();
    if (N->DataSize() > 0)
        Out += " <" + std::to_string(N->DataSize()) + " bytes>";
    else {
        const Variant v = N->Value();
        switch (N->VarType()) {
        case varEmpty:
            break;
        case varDouble: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", N->AsFloat());
            Out += std::string(" = ") + buf;
            break;
        }
        case varBoolean:
            Out += N->AsBool() ? " = true" : " = false";
            break;
        default:
            Out += " = " + N->AsString().toStdString();
            break;
        }
    }
    Out += '\n';
    for (int i = 0; i < N->Count(); ++i)
        DumpNode(N->Nodes(i), Out, Depth + 1);
}

// The names of a node's children, in order.
inline QStringList Keys(const TXBSNode *Node)
{
    QStringList r;
    for (int i = 0; i < Node->Count(); ++i)
        r << QString::fromLatin1(Node->GetNode(i)->Name());
    return r;
}

inline QStringList Keys(TXmlNode Node)
{
    QStringList r;
    for (TXmlNode c : Node)
        r << QString::fromUtf8(c.Name());
    return r;
}

inline std::string Dump(const TXBSNode *N)
{
    std::string s;
    for (int i = 0; i < N->Count(); ++i)
        DumpNode(N->Nodes(i), s);
    return s;
}

} // namespace furntest
