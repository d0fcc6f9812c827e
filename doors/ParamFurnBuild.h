// Small steps shared by the fitting kinds that build a block of extruded
// bodies and drilled holes.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"
#include "geometry/GeomConsts.h"

#include <QString>

#include <cmath>
#include <memory>

class T2DElemList;
class T3DObjectList;
class TExtrusionBody;
class TFurnAsm;
class THoleFastener;
class TParamFurnCustom;

namespace furnbuild {

inline const TVector3d PlusZ(0, 0, 1);

// A new fitting of kind T, as the kind tables hold them.
template <class T>
std::unique_ptr<TParamFurnCustom> Make()
{
    return std::make_unique<T>();
}

// A size field counts as filled in when it is not zero.
inline bool Given(double V)
{
    return std::fabs(V) >= GeomAccuracy;
}

// An assembly owned by AFurn, named Name.
TFurnAsm *NewAsm(T3DObjectList *AFurn, const QString &Name);
// An extruded body in Owner made of Material (and named after it when
// Named), of the given thickness; its contour is filled by the caller.
TExtrusionBody *NewBody(T3DObjectList *Owner, const QString &Material, double Thickness, bool Named = true);
// A fitting made from AHole in Owner's designer, turned by Angle about Axis
// and placed at Pos. A hole without a diameter makes nothing, as PlaceHole.
void AddTurnedHole(T3DObjectList *Owner, THoleFastener *AHole, const TVector3d &Axis, double Angle,
                   const TVector3d &Pos);
// The outline of the union of Add with Contour, in place; false (Contour
// as it was) when the union can't be made.
bool UniteInto(T2DElemList &Contour, const T2DElemList &Add);
// The rectangle (X1, Y1)-(X2, Y2) as a closed outline, rounded by Rad when
// it is positive.
void AddRect(T2DElemList &Contour, double X1, double Y1, double X2, double Y2, double Rad = 0);

} // namespace furnbuild
