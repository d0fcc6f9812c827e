/*
 * Checks the contour comparator at three levels: pairs of single elements, whole contours with or
 * without a move, turn or mirror, and a descendant that adds its own test of matched pairs. The
 * contour tests fill two lists, run the comparison with chosen permissions and, where a
 * transformation is expected, hand the comparator to ExpectMapsOnto. That helper applies the
 * reported matrix to a copy of contour 2 and compares again in place, so a test need not know
 * which of several valid alignments was picked. The comparator refers to the lists by pointer, so
 * edits between runs count in the next comparison.
 */
#include "geometry/ContourCompare2d.h"
#include "OddElement2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {


double Deg(double d)
{
    return d * Pi / 180;
}

// An L-shaped outline with a rounded inner corner: no symmetry, so it only
// matches its mirror image through a mirror.
void AddLShape(T2DElemList &L)
{
    L.AddLine(0, 0, 60, 0);
    L.AddLine(60, 0, 60, 20);
    L.AddLine(60, 20, 25, 20);
    // A quarter circle of radius 5 about (25, 25), run from the bottom of the circle to its left
    // side. The false flag makes it clockwise; true would give the other three quarters.
    L.AddArc({25, 20}, {20, 25}, {25, 25}, false);
    L.AddLine(20, 25, 20, 40);
    L.AddLine(20, 40, 0, 40);
    L.AddLine(0, 40, 0, 0);
}

std::unique_ptr<T2DElemList> Copy(const T2DElemList &L)
{
    auto c = std::make_unique<T2DElemList>();
    c->AddList(L, true);
    return c;
}

T2DMatrix Place(double AngleDeg, double Dx, double Dy)
{
    // The right-hand matrix acts first: the shape turns about the origin and is then shifted.
    // Place(180, 10, 10) takes (60, 0) to (-60, 0) and then to (-50, 10).
    return Multiply2DMatrix(Make2DTranslation(Dx, Dy), Make2DRotation(Deg(AngleDeg)));
}

// Contour 2 mapped by the comparator's transformation is contour 1 again;
// a mirrored match keeps only the alignment, the mirror goes first.
void ExpectMapsOnto(const TContourComparator &c, bool Mirrored = false)
{
    // Work on a copy, because the comparator still points at contour 2 and the tests go on using
    // it.
    auto moved = Copy(*c.CmpContour2());
    if (Mirrored)
        moved->Transform(Make2DScale(-1, 1));
    moved->Transform(c.NeedTransformation());
    // A fresh base-class comparator checks geometry alone. It leaves the state of c as it was and
    // bypasses any pair check that a descendant such as TColourComparator adds.
    TContourComparator plain;
    EXPECT_TRUE(plain.CompareContours(*c.CmpContour1(), *moved, Identity2DMatrix));
}

// Two empty contours already attached to a comparator. C holds the addresses of this object's own
// A and B, so a copied case would still compare the lists of the original.
struct TCompareCase
{
    TContourComparator C;
    T2DElemList A, B;
    TCompareCase()
    {
        C.SetCmpContour1(&A);
        C.SetCmpContour2(&B);
    }
    bool Run(bool Transform, bool Mirror)
    {
        // Both permissions are set on every run, so a run never inherits them from the one before.
        C.SetAllowTransform(Transform);
        C.SetAllowMirror(Mirror);
        return C.Compare();
    }
};

// ---------------------------------------------------------------------------
// Elements

TEST(ContourComparatorElems, EqualityByKind)
{
    T2DEllipse e1, e2;
    e1.Center = e2.Center = {1, 2};
    e1.MajorRadius = e2.MajorRadius = 5;
    e1.MinorRadius = e2.MinorRadius = 3;
    e1.MajorAxisAngle = Deg(30);
    T2DEllipse round1, round2;
    // Equal radii make these two circles in effect, so their differing axis angles, 0 and 1, must
    // not count.
    round1.MajorRadius = round1.MinorRadius = round2.MajorRadius = round2.MinorRadius = 4;
    round2.MajorAxisAngle = 1;

    struct TCase
    {
        const char *Name;
        std::unique_ptr<T2DElement> A, B;
        bool Equal;
    };
    const auto line = [](T2DPoint a, T2DPoint b) { return std::make_unique<T2DLine>(a, b); };
    const auto arc = [](T2DPoint a, T2DPoint b, T2DPoint c, bool d) { return std::make_unique<T2DArc>(a, b, c, d); };
    const auto circle = [](T2DPoint c, double r) { return std::make_unique<T2DCircle>(c, r); };
    const auto ellipse = [](const T2DEllipse &src, double angle) {
        auto e = std::make_unique<T2DEllipse>();
        e->Assign(src);
        // Overrides the angle that came with src, so the angle in the case table is the one
        // compared.
        e->MajorAxisAngle = angle;
        return e;
    };
    // The near misses bracket the tolerance from both sides: a coordinate or radius off by 0.0009
    // still matches, one off by 0.0011 does not. For the arcs, swapping the ends and toggling the
    // direction describes the same quarter circle, while doing only one of the two describes the
    // remaining 270 degrees. For the ellipses, 30, 210 and -150 degrees all name the same axis.
    TCase cases[] = {
        {"line", line({0, 0}, {10, 5}), line({0, 0}, {10, 5}), true},
        {"line reversed", line({0, 0}, {10, 5}), line({10, 5}, {0, 0}), true},
        {"line within tolerance", line({0, 0}, {10, 5}), line({0.0009, 0}, {10, 4.9991}), true},
        {"line just outside tolerance", line({0, 0}, {10, 5}), line({0.0011, 0}, {10, 5}), false},
        {"line sharing one end", line({0, 0}, {10, 5}), line({0, 0}, {10, 6}), false},
        {"arc", arc({1, 0}, {0, 1}, {0, 0}, true), arc({1, 0}, {0, 1}, {0, 0}, true), true},
        {"arc traversed the other way", arc({1, 0}, {0, 1}, {0, 0}, true), arc({0, 1}, {1, 0}, {0, 0}, false), true},
        {"arc ends swapped, direction kept (the complement)", arc({1, 0}, {0, 1}, {0, 0}, true),
         arc({0, 1}, {1, 0}, {0, 0}, true), false},
        {"arc direction toggled only", arc({1, 0}, {0, 1}, {0, 0}, true), arc({1, 0}, {0, 1}, {0, 0}, false), false},
        {"arc other centre", arc({1, 0}, {0, 1}, {0, 0}, true), arc({1, 0}, {0, 1}, {1, 1}, true), false},
        {"circle", circle({1, 1}, 3), circle({1.0005, 1}, 3.0009), true},
        {"circle other radius", circle({1, 1}, 3), circle({1, 1}, 3.0011), false},
        {"ellipse", ellipse(e1, Deg(30)), ellipse(e2, Deg(30)), true},
        {"ellipse turned half a turn is the same", ellipse(e1, Deg(30)), ellipse(e2, Deg(210)), true},
        {"ellipse axis angle -150 degrees", ellipse(e1, Deg(30)), ellipse(e2, Deg(-150)), true},
        {"ellipse turned", ellipse(e1, Deg(30)), ellipse(e2, Deg(31)), false},
        {"round ellipse: no axis", ellipse(round1, 0), ellipse(round2, 1), true},
        {"kinds differ", line({1, 0}, {0, 1}), arc({1, 0}, {0, 1}, {0, 0}, true), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TContourComparator::CompareElems(*c.A, *c.B), c.Equal);
        // The operands are swapped as well, since equality must not depend on which element comes
        // first.
        EXPECT_EQ(TContourComparator::CompareElems(*c.B, *c.A), c.Equal);
    }
}

TEST(ContourComparatorElems, ListsCompareAsContours)
{
    T2DElemList a, b, c;
    a.AddRectangle(0, 0, 10, 5);
    b.AddRectangle(0, 0, 10, 5);
    b.InvertDirection();
    c.AddRectangle(0, 0, 10, 5);
    c.Move({1, 0});   // moved: a plain comparison does not transform
    EXPECT_TRUE(TContourComparator::CompareElems(a, b));
    EXPECT_FALSE(TContourComparator::CompareElems(a, c));
}

TEST(ContourComparatorElems, UnknownKindRaises)
{
    const TOddElement a, b;
    // Two elements of the same unsupported kind must raise an error, not pass silently as equal or
    // unequal.
    EXPECT_THROW(TContourComparator::CompareElems(a, b), E2DError);
    // Kinds that differ are unequal before anything is looked at.
    EXPECT_FALSE(TContourComparator::CompareElems(a, T2DLine()));
}

TEST(ContourComparatorElems, IndexOfElem)
{
    T2DElemList l;
    l.AddLine(0, 0, 1, 0);
    // The empty entry takes index 1. The search has to step over it yet still count it, which is
    // why the circle is found at 2.
    l.Add(static_cast<T2DElement *>(nullptr));
    l.AddCircle(5, 5, 1);
    l.AddLine(1, 0, 0, 0);
    EXPECT_EQ(TContourComparator::IndexOfElem(T2DLine({1, 0}, {0, 0}), l), 0);   // the first, either direction
    EXPECT_EQ(TContourComparator::IndexOfElem(T2DCircle({5, 5}, 1), l), 2);
    EXPECT_EQ(TContourComparator::IndexOfElem(T2DCircle({5, 5}, 2), l), -1);
    EXPECT_EQ(TContourComparator::IndexOfElem(T2DLine(), T2DElemList()), -1);
}

// ---------------------------------------------------------------------------
// Contours

TEST(ContourComparator, NewComparatorState)
{
    TContourComparator c;
    EXPECT_EQ(c.CmpContour1(), nullptr);
    EXPECT_EQ(c.CmpContour2(), nullptr);
    EXPECT_FALSE(c.AllowTransform());
    EXPECT_FALSE(c.AllowMirror());
    const T2DMatrix &m = c.NeedTransformation();
    // The matrix starts as all zeros, not as the identity, so NeedTransformation gives a usable
    // map only after a comparison has succeeded.
    EXPECT_TRUE(m.m11 == 0 && m.m21 == 0 && m.m31 == 0 && m.m12 == 0 && m.m22 == 0 && m.m32 == 0);
    EXPECT_FALSE(c.Compare());   // no contours
}

TEST(ContourComparator, OrderStartAndDirectionDoNotMatter)
{
    TCompareCase k;
    k.A.AddRectangle(0, 0, 30, 30);
    k.B.AddLine(30, 30, 30, 0);   // from another corner, the other way round
    k.B.AddLine(30, 0, 0, 0);
    k.B.AddLine(0, 0, 0, 30);
    k.B.AddLine(0, 30, 30, 30);
    EXPECT_TRUE(k.Run(false, false));
    // A match found in place reports the identity, so callers can apply the matrix without asking
    // how the match was made.
    EXPECT_TRUE(k.C.NeedTransformation() == Identity2DMatrix);
    // Shuffled order too.
    k.B.Exchange(0, 2);
    EXPECT_TRUE(k.Run(false, false));
}

TEST(ContourComparator, MovedAndTurnedRectangle)
{
    TCompareCase k;
    k.A.AddRectangle(0, 0, 100, 50);
    k.B.AddRectangle(0, 0, 100, 50);
    k.B.Transform(Place(90, 300, -20));
    EXPECT_FALSE(k.Run(false, false));
    ASSERT_TRUE(k.Run(true, false));
    EXPECT_FALSE(k.C.NeedTransformation().IsReflected());
    // A rectangle also maps onto itself by a half turn, so two different matrices are right here.
    // The effect of the matrix is checked, not its values.
    ExpectMapsOnto(k.C);
}

TEST(ContourComparator, AnyPlacementOfAShapeWithArcs)
{
    struct TCase
    {
        const char *Name;
        double Angle, Dx, Dy;
    };
    const TCase cases[] = {
        {"in place", 0, 0, 0},      {"moved", 0, 120.5, -33},     {"turned a little", 7.5, 0, 0},
        {"turned over", 180, 10, 10}, {"turned and moved", 233, -4000, 2500},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCompareCase k;
        AddLShape(k.A);
        AddLShape(k.B);
        k.B.Transform(Place(c.Angle, c.Dx, c.Dy));
        // Matching must not lean on equal indexes: after the exchange, elements 1 and 5 of the two
        // lists no longer correspond.
        k.B.Exchange(1, 5);   // and listed in another order
        ASSERT_TRUE(k.Run(true, false));
        EXPECT_FALSE(k.C.NeedTransformation().IsReflected());
        ExpectMapsOnto(k.C);
    }
    // A round-cornered rectangle: arcs can anchor only when they are the
    // longest element, so make them so.
    TCompareCase k;
    // With radius 3.5 the straight sides shrink to 10 - 7 = 3 and 8 - 7 = 1, while each corner arc
    // is 3.5 * Pi / 2, about 5.5 long.
    k.A.AddRoundRect(0, 0, 10, 8, 3.5);
    k.B.AddRoundRect(0, 0, 10, 8, 3.5);
    k.B.Transform(Place(40, 3, 3));
    ASSERT_TRUE(k.Run(true, false));
    ExpectMapsOnto(k.C);
}

TEST(ContourComparator, MirrorImage)
{
    TCompareCase k;
    AddLShape(k.A);
    AddLShape(k.B);
    k.B.Transform(Make2DScale(1, -1));   // mirrored about the x axis...
    k.B.Transform(Place(30, 50, 60));    // ...and placed elsewhere
    EXPECT_FALSE(k.Run(false, false));
    EXPECT_FALSE(k.Run(false, true));   // a mirror needs the transform too
    EXPECT_FALSE(k.Run(true, false));
    ASSERT_TRUE(k.Run(true, true));
    // The matrix is a proper motion that carries the mirrored contour 2
    // onto contour 1.
    EXPECT_FALSE(k.C.NeedTransformation().IsReflected());
    // The helper flips x although contour 2 was made by flipping y. The two mirrors differ only by
    // a half turn, which the alignment takes up.
    ExpectMapsOnto(k.C, true);
}

TEST(ContourComparator, MirrorOfSymmetricShapeNeedsNoMirror)
{
    TCompareCase k;
    k.A.AddRectangle(0, 0, 100, 50);
    k.B.AddRectangle(0, 0, 100, 50);
    // The rectangle now spans x from -100 to 0, and a plain shift by 100 brings it back. Even with
    // mirroring allowed, the match has to be reported without one.
    k.B.Transform(Make2DScale(-1, 1));
    ASSERT_TRUE(k.Run(true, true));
    EXPECT_FALSE(k.C.NeedTransformation().IsReflected());
    ExpectMapsOnto(k.C);
}

TEST(ContourComparator, UnequalContours)
{
    struct TCase
    {
        const char *Name;
        void (*MakeB)(T2DElemList &);
    };
    // The wider rectangle is off by 0.002, just beyond the tolerance, so it shows that alignment
    // does not loosen the comparison of lengths.
    const TCase cases[] = {
        {"one element more", [](T2DElemList &b) {
             b.AddRectangle(0, 0, 100, 50);
             b.AddCircle(50, 25, 5);
         }},
        {"one element less", [](T2DElemList &b) {
             b.AddLine(0, 0, 100, 0);
             b.AddLine(100, 0, 100, 50);
             b.AddLine(100, 50, 0, 50);
         }},
        {"a little wider", [](T2DElemList &b) { b.AddRectangle(0, 0, 100.002, 50); }},
        {"a corner rounded", [](T2DElemList &b) { b.AddRoundRect(0, 0, 100, 50, 1); }},
        {"empty", [](T2DElemList &) {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCompareCase k;
        k.A.AddRectangle(0, 0, 100, 50);
        c.MakeB(k.B);
        // Both permissions are on, so a refusal can come only from the shapes and not from a
        // transformation that was forbidden.
        EXPECT_FALSE(k.Run(true, true));
    }
}

TEST(ContourComparator, TinyContourCannotBeAligned)
{
    // The longest element is below GeomAccuracy: nothing to align on.
    TCompareCase k;
    k.A.AddLine(0, 0, 0.0006, 0);
    // The longest side, sqrt(0.0006² + 0.0005²), or about 0.00078.
    k.A.AddLine(0.0006, 0, 0, 0.0005);
    k.A.AddLine(0, 0.0005, 0, 0);
    k.B.AddList(k.A, true);
    k.B.Move({5, 5});
    EXPECT_FALSE(k.Run(true, true));
    // In place they are equal without any alignment.
    k.B.Move({-5, -5});
    EXPECT_TRUE(k.Run(true, true));
}

TEST(ContourComparator, CirclesAndNestedLists)
{
    // A panel outline with a hole held as a sub-list.
    TCompareCase k;
    k.A.AddRectangle(0, 0, 80, 40);
    k.A.AddNewList()->AddRectangle(10, 10, 20, 20);
    k.A.AddCircle(60, 20, 5);
    k.B.AddCircle(60, 20, 5);
    // The nested list stays part of contour 2, so changing it through this pointer later changes
    // the contour itself.
    T2DElemList *hole = k.B.AddNewList();
    hole->AddRectangle(10, 10, 20, 20);
    // A sub-list is matched as a contour of its own, so the direction in which the hole runs does
    // not matter either.
    hole->InvertDirection();
    k.B.AddRectangle(0, 0, 80, 40);
    EXPECT_TRUE(k.Run(false, false));
    // Moved as a whole: lists and circles follow the transformation.
    k.B.Transform(Place(-90, 7, 300));
    EXPECT_FALSE(k.Run(false, false));
    ASSERT_TRUE(k.Run(true, false));
    ExpectMapsOnto(k.C);
    // The hole elsewhere: no longer the same panel.
    hole->Move({1, 0});
    // One rigid map has to serve the outline, the circle and the hole together. Shifting the hole
    // alone by 1 leaves no such map, with or without a mirror.
    EXPECT_FALSE(k.Run(true, true));
}

TEST(ContourComparator, EmptyEntriesDoNotBreakTheComparison)
{
    TCompareCase k;
    k.A.AddRectangle(0, 0, 10, 10);
    k.B.AddRectangle(0, 0, 10, 10);
    // The slot stays in the list as an empty entry, and the line added next restores the missing
    // side at index 4.
    k.B.NilElem(1);
    k.B.AddLine(10, 0, 10, 10);
    k.A.Add(static_cast<T2DElement *>(nullptr));
    // Each list now has five entries, four sides and one empty, so the counts agree and the empty
    // entries themselves must make the contours unequal without a crash.
    EXPECT_FALSE(k.Run(true, true));
    k.A.Delete(4);
    // With both empty entries gone, the same four sides remain on each side and match, although
    // contour 2 lists them in another order.
    k.B.Delete(1);
    EXPECT_TRUE(k.Run(true, true));
}

// ---------------------------------------------------------------------------
// The pair check of descendants

// Accepts a pair only when the two elements have one colour, as a panel
// comparison would check edge bands; records what it was asked.
class TColourComparator : public TContourComparator
{
public:
    // Nothing clears this list, so pairs from a later Compare are appended to the earlier ones. A
    // test that wants exact contents must read it after the first comparison.
    std::vector<std::pair<int, int>> Accepted;
    T2DMatrix LastMatrix = Identity2DMatrix;

protected:
    // Returning false turns down this pairing only; the comparator may still try another partner
    // for the element. Both indexes must refer to non-empty entries, since the objects are used
    // without a null check.
    bool CheckElemPair(int Index1, int Index2, const T2DMatrix &Matrix) override
    {
        // Index2 refers to contour 2 itself, whatever copy was matched.
        const bool ok = CmpContour1()->Objects(Index1)->Color() == CmpContour2()->Objects(Index2)->Color();
        if (ok) {
            Accepted.emplace_back(Index1, Index2);
            LastMatrix = Matrix;
        }
        return ok;
    }
};

TEST(ContourComparatorPairCheck, RejectedPairsMakeTheMatchGoOn)
{
    // Two equal lines of different colours: each must find its own.
    TColourComparator c;
    T2DElemList a, b;
    a.AddLine(0, 0, 10, 0)->SetColor(1);
    a.AddLine(0, 0, 10, 0)->SetColor(2);
    b.AddLine(10, 0, 0, 0)->SetColor(2);
    b.AddLine(0, 0, 10, 0)->SetColor(1);
    c.SetCmpContour1(&a);
    c.SetCmpContour2(&b);
    ASSERT_TRUE(c.Compare());
    // Geometry would allow either pairing. Colour 1 sits at index 0 of a and index 1 of b, and
    // colour 2 the other way round, which leaves {0, 1} and {1, 0}.
    EXPECT_EQ(c.Accepted, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    b.Objects(0)->SetColor(3);
    EXPECT_FALSE(c.Compare());
    // The plain comparator does not look at colours.
    TContourComparator plain;
    plain.SetCmpContour1(&a);
    plain.SetCmpContour2(&b);
    EXPECT_TRUE(plain.Compare());
}

TEST(ContourComparatorPairCheck, SeesTheTransformationAndOriginalIndexes)
{
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "turned");
        TColourComparator c;
        T2DElemList a, b;
        AddLShape(a);
        AddLShape(b);
        for (int i = 0; i < a.Count(); ++i) {
            // One colour per element leaves each a single possible partner. If the comparator
            // passed wrong indexes for contour 2, the colours would disagree and the match would
            // fail.
            a.Objects(i)->SetColor(uint32_t(i));
            b.Objects(i)->SetColor(uint32_t(i));
        }
        if (mirrored)
            b.Transform(Make2DScale(-1, 1));
        b.Transform(Place(120, -8, 9));
        // Element 0 of a now belongs with element 3 of b, so indexes into b differ from those in
        // a.
        b.Exchange(0, 3);
        c.SetCmpContour1(&a);
        c.SetCmpContour2(&b);
        c.SetAllowTransform(true);
        c.SetAllowMirror(true);
        ASSERT_TRUE(c.Compare());
        // The pairs of the successful match saw the whole map from the
        // untransformed contour 2, mirror included; the comparator keeps the
        // alignment alone.
        const T2DMatrix whole = mirrored ? Multiply2DMatrix(c.NeedTransformation(), Make2DScale(-1, 1))
                                         : c.NeedTransformation();
        EXPECT_TRUE(c.LastMatrix == whole);
        EXPECT_EQ(c.LastMatrix.IsReflected(), mirrored);
        EXPECT_FALSE(c.NeedTransformation().IsReflected());
        ExpectMapsOnto(c, mirrored);
        // Colours that disagree after the match defeat it.
        b.Objects(0)->SetColor(99);
        // No element of a has colour 99, so the match must fail although the geometry still fits.
        EXPECT_FALSE(c.Compare());
    }
}

} // namespace
