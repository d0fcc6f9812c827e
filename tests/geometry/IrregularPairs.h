// Pairs of irregular outlines (IrregularOutlines.h) for the booleans, made
// from a seed: the tests check them against a polygon clipper and the
// contour benchmark times them.
#pragma once

#include "IrregularOutlines.h"

#include "geometry/Geometry2DElemList.h"

#include <cmath>
#include <string>

// The pair of seed Seed: A the seed's outline, B one of: A moved by a part of
// its size, A turned a quarter about its box's centre, A moved by its box's
// width (edges along each other), another seed's outline brought onto A's
// centre at A's size, A moved by a hair.
inline void MakePair(uint64_t Seed, T2DElemList &A, T2DElemList &B, std::string &What)
{
    const TIrregularCase a = MakeIrregularCase(Seed);
    a.AllInto(A);
    T2DPoint mn, mx;
    A.Gabarits(mn, mx);
    const T2DPoint centre = Middle2D(mn, mx);
    TSplitMix r(Seed * 7919 + 13);
    What = a.Kind;
    switch (Seed % 5) {
    case 0: {
        a.AllInto(B);
        const double ang = r.U(0, 2 * Pi), d = a.Size * r.U(0.05, 0.6);
        B.Move(T2DPoint{d * std::cos(ang), d * std::sin(ang)});
        What += " moved";
        break;
    }
    case 1: {
        a.AllInto(B);
        T2DTransform t;
        t.Rotate(centre, Pi / 2);
        B.Transform(t);
        What += " turned";
        break;
    }
    case 2:
        a.AllInto(B);
        B.Move(T2DPoint{mx.x - mn.x, r.Chance(0.5) ? 0 : (mx.y - mn.y) * r.U(-0.5, 0.5)});
        What += " beside itself";
        break;
    case 3: {
        const TIrregularCase b = MakeIrregularCase(Seed + 1000003);
        b.AllInto(B);
        T2DPoint bn, bx;
        B.Gabarits(bn, bx);
        T2DTransform t;
        t.Translate(Sub2D(centre, Middle2D(bn, bx)));
        t.Scale(Middle2D(bn, bx), a.Size / b.Size, a.Size / b.Size);
        B.Transform(t);
        What += " with " + b.Kind;
        break;
    }
    default: {
        a.AllInto(B);
        const double ang = r.U(0, 2 * Pi), d = r.Log(1e-9, 1e-3);
        B.Move(T2DPoint{d * std::cos(ang), d * std::sin(ang)});
        What += " moved by a hair";
        break;
    }
    }
}

