// Contour comparison: whether two contours describe the same shape, element
// for element, optionally after moving and turning one onto the other and
// optionally after mirroring it. Position numbering gives equal panels one
// number through a descendant that adds its own test per matched pair.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/Events.h"

#include <vector>

class TContourComparator : public TObject
{
public:
    TContourComparator() noexcept = default;
    ~TContourComparator() override = default;

    // The reference contour and the one compared against it; not owned.
    const T2DElemList *CmpContour1() const noexcept { return FCmpContour1; }
    void SetCmpContour1(const T2DElemList *AValue) noexcept { FCmpContour1 = AValue; }
    const T2DElemList *CmpContour2() const noexcept { return FCmpContour2; }
    void SetCmpContour2(const T2DElemList *AValue) noexcept { FCmpContour2 = AValue; }
    // Allow a rotation and translation of contour 2.
    bool AllowTransform() const noexcept { return FAllowTransform; }
    void SetAllowTransform(bool AValue) noexcept { FAllowTransform = AValue; }
    // With AllowTransform, also try contour 2 mirrored (x negated).
    bool AllowMirror() const noexcept { return FAllowMirror; }
    void SetAllowMirror(bool AValue) noexcept { FAllowMirror = AValue; }
    // After a successful Compare, the map that carries contour 2 onto
    // contour 1: the identity or a rotation and translation. For a mirrored
    // match it is the alignment of the mirrored copy: the mirror (x negated)
    // goes before it. All zeros until the first Compare.
    const T2DMatrix &NeedTransformation() const noexcept { return FNeedTransformation; }

    // Element-wise comparison: equal counts, and each element of C1 takes
    // the first still unmatched element of C2 that is equal by CompareElems
    // and accepted by CheckElemPair. Order and start points may differ.
    // Matrix is the map already applied to C2 (passed to CheckElemPair).
    virtual bool CompareContours(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &Matrix);
    // Compares CmpContour1 with CmpContour2 and sets NeedTransformation;
    // false while either is unset.
    virtual bool Compare();

    // Equality of two elements within GeomAccuracy: lines in either
    // direction, arcs also traversed the other way, circles, ellipses, and
    // lists by a plain Compare. E2DError "Invalid element type" for any other
    // kind.
    static bool CompareElems(const T2DElement &Elem1, const T2DElement &Elem2);
    // The index of the first element of Contour equal to Elem, -1 when none.
    static int IndexOfElem(const T2DElement &Elem, const T2DElemList &Contour);

protected:
    // An additional test for a pair of equal elements: Index1 in contour 1,
    // Index2 in contour 2 (its order is kept by every transformed copy),
    // Matrix the map applied to contour 2. True here.
    virtual bool CheckElemPair(int Index1, int Index2, const T2DMatrix &Matrix);

    // The first present entry of W equal to element Index of C1 and accepted
    // by CheckElemPair; -1 when none.
    int FindMatchingElem(const T2DElemList &C1, int Index, const std::vector<const T2DElement *> &W,
                         const T2DMatrix &Matrix);
    // Tries to lay C2 onto C1 by matching an element of C2 with the longest
    // element of C1 (a line or arc) in both directions. Pre is the map
    // already applied to C2.
    bool CompareAligned(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &Pre);
    // CompareContours of C1 with Work, a copy of C2 transformed by M (Work
    // mirrors C2's structure and is overwritten); the matrix passed on is M
    // after Pre.
    bool CompareTransformed(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &M, const T2DMatrix &Pre,
                            T2DElemList &Work);

    const T2DElemList *FCmpContour2 = nullptr;
    const T2DElemList *FCmpContour1 = nullptr;
    bool FAllowTransform = false;
    bool FAllowMirror = false;
    T2DMatrix FNeedTransformation{0, 0, 0, 0, 0, 0};
};
