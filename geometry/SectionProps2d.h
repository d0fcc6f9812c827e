// Section properties of a plane region bounded by closed contours: area,
// static moments, second moments about the axes and about the centroid, and
// section moduli. The contours are ordered and oriented first (outer
// boundaries counter-clockwise, holes clockwise), so holes count negatively.
#pragma once

#include "geometry/Geometry2DElemList.h"

// All values about the coordinate axes unless they say centroidal.
struct TVMCHParameters
{
    double A;      // area, positive for a counter-clockwise outer contour
    double Xc;     // centroid
    double Yc;
    double Sy;     // integral of x dA
    double Sx;     // integral of y dA
    double Jx;     // integral of y^2 dA
    double Jy;     // integral of x^2 dA
    double Jxy;    // integral of x*y dA
    double Jcx;    // Jx, Jy and Jxy about the centroidal axes
    double Jcy;
    double Jcxy;
    double Wx;     // Jx / the largest |y| of the bounding box
    double Wy;     // Jy / the largest |x| of the bounding box
    double Wcx;    // Jcx and Jcy over the largest distance from the centroid
    double Wcy;

    // Adds V's first eight values (A to Jxy); the others stay.
    void Add(const TVMCHParameters &V) noexcept
    {
        A += V.A;
        Xc += V.Xc;
        Yc += V.Yc;
        Sy += V.Sy;
        Sx += V.Sx;
        Jx += V.Jx;
        Jy += V.Jy;
        Jxy += V.Jxy;
    }
};

class TVMCHCalculator : public TObject
{
public:
    // The properties of the closed contours formed by ElementList's lines,
    // arcs and circles, in any order and direction (ElementList is not
    // changed). Elements that close no contour contribute nothing. For a
    // region of no area the centroid and the centroidal values are 0.
    void Calculate(const T2DElemList &ElementList, TVMCHParameters &Parameters) const;
    // The area (A) alone.
    double CalcArea(const T2DElemList &Contour) const;
};
