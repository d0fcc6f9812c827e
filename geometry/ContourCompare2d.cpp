/*
 * Decides whether two element lists describe the same shape: as they lie, after a rotation and
 * shift, or after mirroring as well. Compare tries these in that order and stops at the first
 * success. The alignment step takes the longest element of the first contour, lays matching
 * candidates of the second onto it, and tests the whole contours under the resulting matrix.
 * Element order and drawing direction do not matter, since elements are paired off by geometry
 * within GeomAccuracy. FNeedTransformation is overwritten by each alignment attempt, so it is
 * meaningful only after Compare has returned true.
 */
#include "geometry/ContourCompare2d.h"

#include <cmath>
#include <numbers>

namespace {

// A copy of Src in Dest (made owning) down to nested lists. Empty entries are
// kept, so that indexes into the copy are indexes into Src.
void DeepCopy(const T2DElemList &Src, T2DElemList &Dest)
{
    Dest.Clear();
    Dest.SetOwnsObjects(true);
    for (const T2DElement *e : Src) {
        if (!e)
            Dest.Add(static_cast<T2DElement *>(nullptr));
        else if (e->IsList())
            DeepCopy(e->AsList(), *Dest.AddNewList());
        else
            Dest.Add(e->MakeCopy());
    }
}

// Gives Work (a DeepCopy of Src) Src's geometry again, without allocating.
void ResetCopy(const T2DElemList &Src, T2DElemList &Work)
{
    const int n = Src.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *s = Src.Objects(i);
        if (!s)
            continue;
        T2DElement *w = Work.Objects(i);
        if (s->IsList())
            ResetCopy(s->AsList(), w->AsList());
        else
            w->Assign(*s);
    }
}

bool SameValue(double a, double b) noexcept
{
    return std::abs(a - b) < GeomAccuracy;
}

// The rotation by BAngle - AAngle followed by the translation that takes
// APoint (turned) onto BPoint.
T2DMatrix Alignment(const T2DPoint &APoint, double AAngle, const T2DPoint &BPoint, double BAngle) noexcept
{
    const T2DMatrix r = Make2DRotation(BAngle - AAngle);
    const T2DPoint p = Transform2DPoint(APoint, r);
    return Multiply2DMatrix(Make2DTranslation(BPoint.x - p.x, BPoint.y - p.y), r);
}

// End points of a line or arc.
void EndsOf(const T2DElement &E, T2DPoint &P1, T2DPoint &P2) noexcept
{
    if (E.IsLine()) {
        P1 = static_cast<const T2DLine &>(E).Pos1;
        P2 = static_cast<const T2DLine &>(E).Pos2;
    } else {
        P1 = static_cast<const T2DArc &>(E).Pos1;
        P2 = static_cast<const T2DArc &>(E).Pos2;
    }
}

} // namespace

// Elements of different types are unequal; an unsupported type throws only when both elements
// share it.
bool TContourComparator::CompareElems(const T2DElement &Elem1, const T2DElement &Elem2)
{
    if (Elem1.ElType() != Elem2.ElType())
        return false;
    switch (Elem1.ElType()) {
    case etLine: {
        const auto &a = static_cast<const T2DLine &>(Elem1), &b = static_cast<const T2DLine &>(Elem2);
        return (IsEqualPoints2D(a.Pos1, b.Pos1) && IsEqualPoints2D(a.Pos2, b.Pos2)) ||
               (IsEqualPoints2D(a.Pos1, b.Pos2) && IsEqualPoints2D(a.Pos2, b.Pos1));
    }
    case etArc: {
        const auto &a = static_cast<const T2DArc &>(Elem1), &b = static_cast<const T2DArc &>(Elem2);
        if (!IsEqualPoints2D(a.Center, b.Center))
            return false;
        // Equal centres and ends leave two possible arcs, so direction counts: the same arc drawn
        // the other way has its ends swapped.
        if (a.ArcDir == b.ArcDir)
            return IsEqualPoints2D(a.Pos1, b.Pos1) && IsEqualPoints2D(a.Pos2, b.Pos2);
        return IsEqualPoints2D(a.Pos1, b.Pos2) && IsEqualPoints2D(a.Pos2, b.Pos1);
    }
    case etCircle: {
        const auto &a = static_cast<const T2DCircle &>(Elem1), &b = static_cast<const T2DCircle &>(Elem2);
        return SameValue(a.CirRadius, b.CirRadius) && IsEqualPoints2D(a.Center, b.Center);
    }
    case etEllipse: {
        const auto &a = static_cast<const T2DEllipse &>(Elem1), &b = static_cast<const T2DEllipse &>(Elem2);
        if (!SameValue(a.MajorRadius, b.MajorRadius) || !SameValue(a.MinorRadius, b.MinorRadius) ||
            !IsEqualPoints2D(a.Center, b.Center))
            return false;
        // An ellipse is the same after a half turn, and a transform gives its
        // axis angle in (-pi/2, pi/2]; a round one has no axis to compare.
        if (SameValue(a.MajorRadius, a.MinorRadius))
            return true;
        // The remainder folds the difference into -Pi/2 to Pi/2: angles 1.57 and -1.57 differ by
        // 3.14, which becomes about -0.0016.
        return std::abs(std::remainder(a.MajorAxisAngle - b.MajorAxisAngle, Pi)) < GeomAccuracy;
    }
    case etList: {
        // A separate comparator keeps this object's FNeedTransformation intact; this object's
        // settings are not passed on to it.
        TContourComparator nested;
        nested.SetCmpContour1(&static_cast<const T2DElemList &>(Elem1));
        nested.SetCmpContour2(&static_cast<const T2DElemList &>(Elem2));
        return nested.Compare();
    }
    default:
        throw E2DError::CreateInvalidElType(&Elem1);
    }
}

// Compares positions as they stand, without alignment. The index counts empty entries, and the
// first match wins.
int TContourComparator::IndexOfElem(const T2DElement &Elem, const T2DElemList &Contour)
{
    const int n = Contour.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = Contour.Objects(i);
        if (e && CompareElems(Elem, *e))
            return i;
    }
    return -1;
}

// Extra condition on a pair whose geometry already matches; here it accepts all pairs. The matrix
// takes the second contour, as given to Compare, onto the first.
bool TContourComparator::CheckElemPair(int, int, const T2DMatrix &)
{
    return true;
}

int TContourComparator::FindMatchingElem(const T2DElemList &C1, int Index, const std::vector<const T2DElement *> &W,
                                         const T2DMatrix &Matrix)
{
    const T2DElement *e = C1.Objects(Index);
    if (!e)
        return -1;
    const int n = static_cast<int>(W.size());
    for (int j = 0; j < n; ++j)
        if (W[size_t(j)] && CompareElems(*e, *W[size_t(j)]) && CheckElemPair(Index, j, Matrix))
            return j;
    return -1;
}

// Two empty lists are equal. An empty entry in C1 finds no partner, so it makes the comparison
// fail.
bool TContourComparator::CompareContours(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &Matrix)
{
    const int n = C1.Count();
    if (n != C2.Count())
        return false;
    std::vector<const T2DElement *> w(C2.begin(), C2.end());
    for (int i = 0; i < n; ++i) {
        const int j = FindMatchingElem(C1, i, w, Matrix);
        if (j < 0)
            return false;
        w[size_t(j)] = nullptr;   // each element of C2 is matched once
    }
    return true;
}

bool TContourComparator::CompareTransformed(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &M,
                                            const T2DMatrix &Pre, T2DElemList &Work)
{
    // The count differs on the first call, when Work is still empty. Later calls restore the
    // coordinates from C2, so transforms do not pile up from one attempt to the next.
    if (Work.Count() != C2.Count())
        DeepCopy(C2, Work);
    else
        ResetCopy(C2, Work);
    Work.Transform(M);
    // Pre was already applied to C2 by the caller, so it is the right-hand factor, the one applied
    // first.
    return CompareContours(C1, Work, Multiply2DMatrix(M, Pre));
}

bool TContourComparator::CompareAligned(const T2DElemList &C1, const T2DElemList &C2, const T2DMatrix &Pre)
{
    const T2DElement *anchor = nullptr;
    double length = 0;
    for (const T2DElement *e : C1) {
        if (!e)
            continue;
        const double l = e->ObjLength();
        // The longest element is the anchor because an error at its ends turns the contour least;
        // on a tie the first one stays.
        if (!anchor || l > length) {
            anchor = e;
            length = l;
        }
    }
    // The negated test also rejects a NaN length. A circle, ellipse or list as the longest element
    // gives no end points to align by, so no attempt is made.
    if (!anchor || !(length >= GeomAccuracy) || !(anchor->IsLine() || anchor->IsArc()))
        return false;
    T2DPoint l1{0, 0}, l2{0, 0};
    EndsOf(*anchor, l1, l2);
    const double forward = Angle2D(l1, l2), backward = Angle2D(l2, l1);

    T2DElemList work;   // one copy of C2, reset for every attempt
    const int n = C2.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = C2.Objects(i);
        if (!e || e->ElType() != anchor->ElType() || !SameValue(e->ObjLength(), length))
            continue;
        // Equal length does not mean equal shape: an arc of radius 1 over 2 radians is as long as
        // one of radius 2 over 1 radian.
        if (e->IsArc() && !SameValue(static_cast<const T2DArc *>(e)->ArcRadius(),
                                     static_cast<const T2DArc *>(anchor)->ArcRadius()))
            continue;
        T2DPoint e1{0, 0}, e2{0, 0};
        EndsOf(*e, e1, e2);
        const double a = Angle2D(e1, e2);
        FNeedTransformation = Alignment(e1, a, l1, forward);
        if (CompareTransformed(C1, C2, FNeedTransformation, Pre, work))
            return true;
        // The candidate may be drawn against the anchor, so its first end is also tried on the
        // anchor's second end, with the direction reversed.
        FNeedTransformation = Alignment(e1, a, l2, backward);
        if (CompareTransformed(C1, C2, FNeedTransformation, Pre, work))
            return true;
    }
    return false;
}

bool TContourComparator::Compare()
{
    FNeedTransformation = Identity2DMatrix;
    if (!FCmpContour1 || !FCmpContour2)
        return false;
    // Contours that already coincide succeed here with the identity matrix, even when transforms
    // are not allowed.
    if (CompareContours(*FCmpContour1, *FCmpContour2, FNeedTransformation))
        return true;
    if (!FAllowTransform)
        return false;
    if (CompareAligned(*FCmpContour1, *FCmpContour2, Identity2DMatrix))
        return true;
    if (!FAllowMirror)
        return false;
    // Negating x takes (3, 2) to (-3, 2). Where the mirror line lies is irrelevant, as the
    // alignment then supplies the shift. Mirroring is reached only if transforms are allowed too.
    const T2DMatrix mirror = Make2DScale(-1, 1);
    T2DElemList mirrored;
    DeepCopy(*FCmpContour2, mirrored);
    mirrored.Transform(mirror);
    // The matrix kept is the alignment of the mirrored copy: callers apply
    // the mirror (x negated) before it.
    return CompareAligned(*FCmpContour1, mirrored, mirror);
}
