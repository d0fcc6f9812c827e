/*
 * Appends assemblies, extruded bodies and turned hole fittings to an object list, and draws the 2D
 * outlines such bodies are extruded from. New objects are created in the list's own designer and
 * handed to the list at once, so the returned pointers serve only for further set-up.
 */
#include "doors/ParamFurnBuild.h"

#include "furniture/FurnBlocks.h"
#include "furniture/Fasteners.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include <algorithm>
#include <cmath>

namespace furnbuild {

TFurnAsm *NewAsm(T3DObjectList *AFurn, const QString &Name)
{
    TFurnAsm *a = AFurn->Add(TObject3D::Create<TFurnAsm>(AFurn->DS()));
    a->SetName(Name);
    return a;
}

TExtrusionBody *NewBody(T3DObjectList *Owner, const QString &Material, double Thickness, bool Named)
{
    TExtrusionBody *b = Owner->Add(TObject3D::Create<TExtrusionBody>(Owner->DS()));
    b->SetMaterialName(Material);
    if (Named)
        b->SetName(Material);
    b->SetThickness(Thickness);
    return b;
}

void AddTurnedHole(T3DObjectList *Owner, THoleFastener *AHole, const TVector3d &Axis, double Angle,
                   const TVector3d &Pos)
{
    if (!AHole || std::fabs(AHole->d) < GeomAccuracy)
        return;
    TFastener *f = Owner->Add(AHole->MakeFastener(Owner->DS()));
    f->Rotate(Axis, Angle);
    f->SetPosition(Pos);
    f->Build();
}

bool UniteInto(T2DElemList &Contour, const T2DElemList &Add)
{
    // The first shape is taken as it is, with no boolean, so a caller can build up a union
    // starting from an empty contour.
    if (Contour.Count() == 0) {
        Contour.AddList(Add, true);
        return true;
    }
    // The union goes to a separate list, so a failure leaves Contour untouched.
    T2DElemList result;
    if (!ContoursBooleanTo(Contour, Add, 1, result))
        return false;
    Contour.Clear();
    Contour.AddList(result, true);
    return true;
}

void AddRect(T2DElemList &Contour, double X1, double Y1, double X2, double Y2, double Rad)
{
    const double x1 = std::min(X1, X2), x2 = std::max(X1, X2);
    const double y1 = std::min(Y1, Y2), y2 = std::max(Y1, Y2);
    // The corners never overlap: a radius of half the width or more makes
    // the ends half circles (an oval).
    const double r = std::min({Rad, (x2 - x1) / 2, (y2 - y1) / 2});
    // A zero or negative Rad ends here too, as does a rectangle without width or height.
    if (r < GeomAccuracy) {
        Contour.AddRectangle(x1, y1, x2, y2);
        return;
    }
    // Drops sides that rounding has used up: 10 by 25 with Rad 5 gives r = 5, so the bottom and
    // top lines have no length.
    const auto line = [&](double ax, double ay, double bx, double by) {
        if (std::hypot(bx - ax, by - ay) >= GeomAccuracy)
            Contour.AddLine(ax, ay, bx, by);
    };
    // Runs counterclockwise from the bottom side, each piece starting where the one before it
    // ended.
    line(x1 + r, y1, x2 - r, y1);
    Contour.AddArc({x2 - r, y1}, {x2, y1 + r}, {x2 - r, y1 + r}, true);
    line(x2, y1 + r, x2, y2 - r);
    Contour.AddArc({x2, y2 - r}, {x2 - r, y2}, {x2 - r, y2 - r}, true);
    line(x2 - r, y2, x1 + r, y2);
    Contour.AddArc({x1 + r, y2}, {x1, y2 - r}, {x1 + r, y2 - r}, true);
    line(x1, y2 - r, x1, y1 + r);
    Contour.AddArc({x1, y1 + r}, {x1 + r, y1}, {x1 + r, y1 + r}, true);
}

} // namespace furnbuild
