// A stand-in 2D element of a kind that no routine handles, for the paths
// that must refuse unknown kinds.
#pragma once

#include "geometry/Geometry2DElements.h"

#include <memory>

class TOddElement : public T2DElement
{
public:
    TOddElement() : T2DElement(etEllipseArc) {}
    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<TOddElement>(); }
    void Assign(const T2DElement &) override {}
    void Approximate(double, TVectorList &, double) const override {}
    double ObjLength() const override { return 0; }
    T2DPoint ClosestPoint(const T2DPoint &P) const override { return P; }
    void Transform(const T2DMatrix &) override {}
};
