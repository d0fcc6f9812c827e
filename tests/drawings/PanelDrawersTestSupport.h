// What the panel view drawers leave in a layer, flattened for the tests:
// every line, circle, arc, text and composite with the block or sign it
// sits in, and a furniture panel on a designer of the test's own.
#pragma once

#include "DrawingsTestSupport.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeEl.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QString>

#include <vector>

struct TPdElem
{
    int Kind = 0;         // ekLin, ekOkr, ekDug, ekText, ekBlock, ekSpecznak, ekStrih ...
    int LineType = 0;
    int StartEnd = 0, EndEnd = 0;
    double Width = -1;
    uint32_t Color = 0;
    bool ByLayer = false;
    Pnt P1, P2;           // a line's ends, a circle's centre (P1), a text's anchor (P1)
    double R = 0;
    QString Text;         // a text's characters, a block's name
    QString Block;        // the innermost block it sits in
    int Sign = 0;         // the number of the sign it sits in (or is)
    bool InHatch = false; // part of a hatch's boundary
};

inline void PdCollect(const TOblBufer &Buf, std::vector<TPdElem> &Out, const QString &Block = QString(),
                      int Sign = 0, bool InHatch = false)
{
    for (int i = 0; i < Buf.Count(); ++i) {
        const TElement &e = *Buf.Items(i);
        TPdElem r;
        r.Kind = e.nom;
        r.LineType = e.tipl;
        r.StartEnd = e.tipns;
        r.EndEnd = e.tipks;
        r.Width = e.tolst;
        r.Color = e.ColorEl.Color;
        r.ByLayer = e.ColorEl.PoSloy;
        r.Block = Block;
        r.Sign = Sign;
        r.InHatch = InHatch;
        Primitiv g;
        e.DaiGeom(g);
        if (e.nom == ekLin) {
            r.P1 = g.L.pl1;
            r.P2 = g.L.pl2;
        } else if (e.nom == ekOkr) {
            r.P1 = g.O.pl1;
            r.R = g.O.RO;
        } else if (e.nom == ekText) {
            r.P1 = g.tt.tp;
            r.Text = g.tt.txt;
        } else if (e.nom == ekBlock) {
            r.Text = e.BlockName();
        } else if (e.nom == ekSpecznak) {
            r.Sign = static_cast<const TSpecznak &>(e).nomspc;
            r.P1 = static_cast<const TSpecznak &>(e).Tp;
        }
        Out.push_back(r);
        if (const TOblBufer *nested = e.NestedBufer())
            PdCollect(*nested, Out, e.nom == ekBlock ? e.BlockName() : Block,
                      e.nom == ekSpecznak ? r.Sign : Sign, InHatch || e.nom == ekStrih);
    }
}

inline std::vector<TPdElem> PdElems(const TOblBufer &Buf)
{
    std::vector<TPdElem> r;
    PdCollect(Buf, r);
    return r;
}

template <class Pred>
std::vector<TPdElem> PdSelect(const std::vector<TPdElem> &All, Pred P)
{
    std::vector<TPdElem> r;
    for (const TPdElem &e : All)
        if (P(e))
            r.push_back(e);
    return r;
}

// A panel test: the furniture classes registered, the sheet at scale 1 with
// 5 mm texts in the drafting font, a designer of its own.
class PanelDrawersTest : public DrawingsTest
{
protected:
    PanelDrawersTest()
        : FMstb(DraftState().mstb, 1.0), FHeight(DraftState().ParRazmer80.htxtrn, 5.0),
          FFont(DraftState().ParRazmer80.FontName, QString())
    {
        RegisterFurnitureClasses();
    }

    TFurnPanel *Panel(double W = 600, double H = 400, double T = 16)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
        p->MakeRectangleContour(W, H);
        p->SetThickness(T);
        return p;
    }

    drawings::TCreateDrawingsParamsDrawingAdvanced &Adv() { return *Params().ActiveSet()->Drawing->AdvParams; }

    TDraftValueScope<double> FMstb;
    TDraftValueScope<double> FHeight;
    // The drafting font: texts are measured by it.
    TDraftValueScope<QString> FFont;
    TDesigner3D FDesigner;
};
