/*
 * Pins down the observable behaviour of the list template TFastList and of the integer, vector, 2D
 * float and plane lists: contents, error messages, and exact capacities. Capacity counts as part
 * of the contract, because appends grow the block in fixed steps while writes to the count or
 * capacity allocate exactly the size asked for. Tests build their own lists and share no state, so
 * they can run in any order. The plane tests also save to a node tree, serialise it, load it into
 * a second document and compare the planes bit for bit.
 */
#include "geometry/VectorListsLib.h"

#include "core/XBSFormat.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Runs f and returns the EListError message it raised ("" when none).
QString ListErrorOf(const std::function<void()> &f)
{
    try {
        // Only EListError is turned into a string. Any other exception type passes through and
        // fails the test that called this.
        f();
    } catch (const EListError &e) {
        return e.Message();
    }
    return {};
}

// Adds items one at a time and records the capacity whenever it changes, so the result is the
// sequence of block sizes. With useInsert each item goes in at index 0, which shows that Insert
// grows by the same steps as Add.
std::vector<int> CapacitySteps(int items, bool useInsert)
{
    TFastList<double> list;
    std::vector<int> caps;
    for (int i = 0; i < items; ++i) {
        if (useInsert)
            list.Insert(0, i);
        else
            list.Add(i);
        if (caps.empty() || caps.back() != list.Capacity())
            caps.push_back(list.Capacity());
    }
    EXPECT_EQ(list.Count(), items);
    return caps;
}

TEST(FastList, GrowthStepsFromEmpty)
{
    // The steps add 16 up to 80, then half of the current capacity: 80 + 40 = 120, and 405 + 202 =
    // 607 with the half rounded down. 405 items fill the 405 block exactly; the 406th forces the
    // next step.
    EXPECT_EQ(CapacitySteps(100, false), (std::vector<int>{16, 32, 48, 64, 80, 120}));
    EXPECT_EQ(CapacitySteps(405, false), (std::vector<int>{16, 32, 48, 64, 80, 120, 180, 270, 405}));
    EXPECT_EQ(CapacitySteps(406, true), (std::vector<int>{16, 32, 48, 64, 80, 120, 180, 270, 405, 607}));
}

TEST(FastList, GrowthKeepsContentsAndAppendsIndices)
{
    TVectorList list;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(list.Add(i, -i, 2 * i), i);
    for (int i = 0; i < 1000; ++i) {
        const TVector3d v = list[i];
        EXPECT_TRUE(v.x == i && v.y == -i && v.z == 2 * i) << i;
    }
}

TEST(FastList, AddOfAnOwnItemSurvivesTheMove)
{
    TFastList<TVector3d> list;
    for (int i = 0; i < 16; ++i)
        list.Add(TVector3d(i, i, i));
    // The next Add only has to move the block if the list is full here, 16 items in a capacity of
    // 16. Without this the test would pass without covering the case.
    ASSERT_EQ(list.Count(), list.Capacity());
    list.Add(list[3]);   // the block moves while the value is stored
    // There is room now (17 items in 32), so this covers the other hazard: the items shift up by
    // one while the argument refers to slot 15. Reading it after the shift would give 14 instead
    // of 15.
    list.Insert(0, list[15]);
    EXPECT_EQ(list.Last().x, 3);
    EXPECT_EQ(list.First().x, 15);
}

struct IndexErrorCase
{
    const char *name;
    int count;   // items in the list before the call
    std::function<void(TFastList<int> &)> call;
    // First reports 0 and Last reports Count - 1, which is -1 for an empty list.
    int index;   // the index the message carries
};

TEST(FastList, IndexErrorsCarryTheIndexAndLeaveTheListAlone)
{
    const IndexErrorCase cases[] = {
        {"GetItem_past_end", 3, [](TFastList<int> &l) { l.GetItem(3); }, 3},
        {"GetItem_negative", 3, [](TFastList<int> &l) { l.GetItem(-1); }, -1},
        {"SetItem", 3, [](TFastList<int> &l) { l.SetItem(5, 0); }, 5},
        {"GetPItem", 3, [](TFastList<int> &l) { l.GetPItem(3); }, 3},
        {"operator[]", 3, [](TFastList<int> &l) { l[7] = 1; }, 7},
        {"Insert_past_count", 3, [](TFastList<int> &l) { l.Insert(4, 9); }, 4},
        {"Insert_negative", 3, [](TFastList<int> &l) { l.Insert(-2, 9); }, -2},
        {"Delete_at_count", 3, [](TFastList<int> &l) { l.Delete(3); }, 3},
        {"First_of_empty", 0, [](TFastList<int> &l) { l.First(); }, 0},
        {"Last_of_empty", 0, [](TFastList<int> &l) { l.Last(); }, -1},
        {"PFirst_of_empty", 0, [](TFastList<int> &l) { l.PFirst(); }, 0},
        {"PLast_of_empty", 0, [](TFastList<int> &l) { l.PLast(); }, -1},
        {"Insert_into_empty", 0, [](TFastList<int> &l) { l.Insert(1, 9); }, 1},
    };
    for (const IndexErrorCase &c : cases) {
        TFastList<int> list;
        for (int i = 0; i < c.count; ++i)
            list.Add(10 + i);
        // Taken before the call to show that a rejected call does not allocate either.
        // Insert_into_empty depends on this: growing before checking the index would leave a
        // capacity of 16 instead of 0.
        const int capacity = list.Capacity();
        EXPECT_EQ(ListErrorOf([&] { c.call(list); }), QStringLiteral("List index out of bounds (%1)").arg(c.index))
            << c.name;
        EXPECT_EQ(list.Count(), c.count) << c.name;
        EXPECT_EQ(list.Capacity(), capacity) << c.name;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(list[i], 10 + i) << c.name;
    }
}

TEST(FastList, InsertAndDelete)
{
    TFastList<int> list;
    // The contents go {2}, {2, 4}, {1, 2, 4}, {1, 2, 3, 4}, which covers inserting into an empty
    // list, at the end, at the front and in the middle.
    list.Insert(0, 2);
    list.Insert(1, 4);   // Insert(Count) appends
    list.Insert(0, 1);
    list.Insert(2, 3);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 2, 3, 4}));

    list.Delete(1);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 3, 4}));
    list.Delete(2);   // the last item: capacity stays
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(list.Last(), 3);

    // Unlike Delete, Clear gives up the block, so the capacity drops from 16 to 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(FastList, CountAndCapacityWritesAllocateExactly)
{
    TFastList<double> list;
    EXPECT_EQ(ListErrorOf([&] { list.SetCount(-1); }), QStringLiteral("Argument out of range"));
    EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(-1); }), QStringLiteral("Argument out of range"));

    // A count write on an empty list allocates 21, not the 32 that 21 single Adds would reach.
    list.SetCount(21);
    EXPECT_EQ(list.Count(), 21);
    EXPECT_EQ(list.Capacity(), 21);
    for (int i = 0; i < 21; ++i)
        list[i] = i;

    list.SetCount(5);   // shrinking the count keeps the block
    EXPECT_EQ(list.Capacity(), 21);
    // Growing again within the capacity reuses the block, so item 4, written before the shrink, is
    // still there.
    list.SetCount(10);
    EXPECT_EQ(list.Capacity(), 21);
    EXPECT_EQ(list[4], 4);

    list.SetCapacity(3);   // below Count: Count follows
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Capacity(), 3);
    EXPECT_EQ(list[2], 2);

    // The list is full at 3, so Add applies the small step: 3 + 16 = 19.
    list.Add(7);   // from a capacity the growth steps never produce
    EXPECT_EQ(list.Capacity(), 19);

    const double *block = list.PFirst();
    list.SetCapacity(19);   // unchanged: no reallocation
    EXPECT_EQ(list.PFirst(), block);
}

TEST(FastList, AddListSetsTheCountThenCopiesAndMayAppendItself)
{
    TFastList<int> a, b;
    for (int i = 0; i < 3; ++i)
        a.Add(i);
    for (int i = 0; i < 20; ++i)
        b.Add(100 + i);
    a.AddList(b);
    EXPECT_EQ(a.Count(), 23);
    EXPECT_EQ(a.Capacity(), 23);   // a Count write: exactly what is needed
    EXPECT_EQ(a[3], 100);
    EXPECT_EQ(a[22], 119);

    // Source and destination are the same list, and setting the count to 46 first moves the block.
    // The copy therefore has to use the old count of 23 and read from the new block.
    a.AddList(a);
    ASSERT_EQ(a.Count(), 46);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(a[23 + i], a[i]);

    TFastList<int> empty;
    a.AddList(empty);
    EXPECT_EQ(a.Count(), 46);
}

TEST(FastList, ItemsAreContiguousAndChangeableInPlace)
{
    TVectorList list;
    list.Add(1, 2, 3);
    list.Add(4, 5, 6);
    list.GetPItem(1)->y = 50;
    list[0].z = 30;
    const double expected[] = {1, 2, 30, 4, 50, 6};
    // A raw comparison of six doubles holds only if a TVector3d is x, y, z without padding and the
    // items lie back to back.
    EXPECT_EQ(std::memcmp(list.PFirst(), expected, sizeof expected), 0);
    EXPECT_EQ(list.PLast(), list.PFirst() + 1);

    list.SetItem(0, {7, 8, 9});
    EXPECT_EQ(list.GetItem(0).x, 7);
    EXPECT_EQ(list.Items(0).y, 8);
    EXPECT_EQ(list.PItems(0)->z, 9);
}

TEST(FastList, EnumeratorAndRangeFor)
{
    TFastList<int> list;
    for (int v : {5, 6, 7})
        list.Add(v);
    std::vector<int> seen;
    auto e = list.GetEnumerator();
    // The enumerator starts before the first item, so MoveNext has to come before the first
    // Current. Once past the end it keeps returning false.
    while (e->MoveNext())
        seen.push_back(e->Current());
    EXPECT_EQ(seen, (std::vector<int>{5, 6, 7}));
    EXPECT_FALSE(e->MoveNext());

    TFastList<int> empty;
    EXPECT_FALSE(empty.GetEnumerator()->MoveNext());
    int n = 0;
    for (int v : empty)
        n += v + 1;
    EXPECT_EQ(n, 0);
}

TEST(FastList, SortListWithComparer)
{
    TFastList<TVector3d> list;
    for (double x : {3.0, -1.0, 2.0, 8.0, 0.5})
        list.Add(TVector3d(x, 0, 0));
    // This cuts off 0.5. If the sort still reached it, it would land at index 1 in place of 2.
    list.SetCount(4);   // only the first Count items take part
    list.SortList([](const TVector3d &a, const TVector3d &b) { return a.x < b.x ? -1 : (a.x > b.x ? 1 : 0); });
    EXPECT_EQ(list[0].x, -1);
    EXPECT_EQ(list[1].x, 2);
    EXPECT_EQ(list[2].x, 3);
    EXPECT_EQ(list[3].x, 8);
}

TEST(FastList, MoveTransfersTheBlock)
{
    TVectorList a;
    a.Add(1, 2, 3);
    const TVector3d *block = a.PFirst();
    TVectorList b(std::move(a));
    // The same address shows that the block was handed over and not copied. The source must end up
    // without it, or two lists would hold one block.
    EXPECT_EQ(b.PFirst(), block);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(IntegerList, SearchRemoveSortAndAppend)
{
    TIntegerList list;
    for (int v : {4, 9, 4, -2})
        list.Add(v);
    EXPECT_EQ(list.IndexOf(4), 0);
    EXPECT_EQ(list.IndexOf(5), -1);
    // Remove returns the index where the value was found, or -1 when it is absent.
    EXPECT_EQ(list.Remove(4), 0);   // only the first
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{9, 4, -2}));
    EXPECT_EQ(list.Remove(5), -1);
    EXPECT_EQ(list.Count(), 3);

    // Appends one by one: the capacity follows the growth steps.
    TIntegerList src;
    for (int i = 0; i < 20; ++i)
        src.Add(i);
    TIntegerList dst;
    dst.AddList(src);
    EXPECT_EQ(dst.Count(), 20);
    EXPECT_EQ(dst.Capacity(), 32);
    // The number of items to append has to be fixed before the loop, since the list grows while it
    // is being read. 20 + 20 = 40 items go past 32, so one more step gives 48.
    dst.AddList(dst);
    EXPECT_EQ(dst.Count(), 40);
    EXPECT_EQ(dst.Capacity(), 48);
    EXPECT_EQ(dst[39], 19);

    std::mt19937 rng(7);
    std::vector<int> ref;
    TIntegerList big;
    for (int i = 0; i < 5000; ++i) {
        // The cast comes before the subtraction because rng() is unsigned and would wrap below
        // zero. 5000 draws from only 200 values, -100 to 99, give the sort many duplicates, and
        // the fixed seed makes a failure repeatable.
        const int v = int(rng() % 200) - 100;
        ref.push_back(v);
        big.Add(v);
    }
    big.Sort();
    std::sort(ref.begin(), ref.end());
    EXPECT_EQ(std::vector<int>(big.begin(), big.end()), ref);
}

TEST(VectorList, SearchWithinTolerance)
{
    TVectorList list;
    list.Add(1.0005, 2, 3);
    list.Add(0, 0, 0);
    list.Add(1, 2, 3.0009);
    EXPECT_EQ(list.IndexOf({1, 2, 3}), 0);
    EXPECT_EQ(list.LastIndexOf({1, 2, 3}), 2);
    // The closest item differs by 0.0011 in z and is rejected, while a difference of 0.0009
    // matched above, so the tolerance lies between the two.
    EXPECT_EQ(list.IndexOf({1, 2, 3.002}), -1);
    EXPECT_EQ(list.LastIndexOf({5, 5, 5}), -1);
}

TEST(VectorList, ReverseKeepsTheMiddle)
{
    TVectorList list;
    for (int i = 0; i < 5; ++i)
        list.Add(i, 0, 0);
    list.Reverse();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].x, 4 - i);
    TVectorList empty;
    empty.Reverse();
    EXPECT_EQ(empty.Count(), 0);
}

TEST(VectorList, TransformsPointsAndNormals)
{
    // The right-hand matrix acts first: 1 is scaled to 2 and then moved to 12. The opposite order
    // would give (1 + 10) * 2 = 22.
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(10, 0, 0), MakeScaleMatrix(2, 2, 2));
    TVectorList points, normals;
    points.Add(1, 0, 0);
    normals.Add(1, 0, 0);
    points.Transform(m);
    normals.TransformAsNormals(m);
    EXPECT_EQ(points[0].x, 12);
    EXPECT_EQ(normals[0].x, 2);   // no translation, not renormalised

    points.Translate({1, 2, 3});
    points.TranslateZ(-3);
    EXPECT_TRUE(IsEqualVectorsExact(points[0], {13, 2, 0}));
}

TEST(VectorList, ConversionsBetweenPrecisions)
{
    TVector2fList uv;
    EXPECT_EQ(uv.Add(0.5f, 0.25f), 0);
    uv.Add(1.5f, -2.0f);
    TVectorList pts;
    pts.Add(9, 9, 9);
    // The second argument supplies the z that the 2D points lack. The coordinates are exactly
    // representable as float, so exact comparison is valid after the conversion.
    pts.AddFromList(uv, 7.0);
    ASSERT_EQ(pts.Count(), 3);
    EXPECT_TRUE(IsEqualVectorsExact(pts[1], {0.5, 0.25, 7}));
    EXPECT_TRUE(IsEqualVectorsExact(pts[2], {1.5, -2, 7}));

    pts.AddFromList(pts);
    EXPECT_EQ(pts.Count(), 6);
    EXPECT_TRUE(IsEqualVectorsExact(pts[4], pts[1]));

    TVector2fList back;
    back.AddFromList(pts);
    ASSERT_EQ(back.Count(), 6);
    EXPECT_EQ(back[0].x, 9.0f);
    EXPECT_EQ(back[2].y, -2.0f);
    back.AddFromList(uv);
    EXPECT_EQ(back.Count(), 8);
    EXPECT_EQ(back[7].x, 1.5f);
    // 8 items in a capacity of 16 shows that this list grows by the append steps and is not sized
    // exactly.
    EXPECT_EQ(back.Capacity(), 16);
}

TEST(PlaneList, EqualAndSamePositionSearches)
{
    TPlaneList list;
    // A plane holds the points where N * p + d = 0. Negating both N and d gives the same plane
    // facing the other way, which is what separates the two searches below.
    list.Add({{1, 0, 0}, 5});    // x = -5
    list.Add({{0, 0, -1}, -5});  // z = -5, facing down
    // Orientation matters to IndexOf, not to IndexOfPlane.
    EXPECT_EQ(list.IndexOf({{0, 0, 1}, 5}), -1);
    EXPECT_EQ(list.IndexOfPlane({{0, 0, 1}, 5}), 1);
    EXPECT_EQ(list.IndexOf({{0, 0, -1}, -5.0005}), 1);
    // A plane with the same d but another normal is not the same position.
    EXPECT_EQ(list.IndexOfPlane({{0, 1, 0}, 5}), -1);
    EXPECT_EQ(list.IndexOfPlane({{0, 0, 1}, 6}), -1);

    // Moving z = -5 up by 2 gives z = -3. With the normal facing down that is d = -3, and the x
    // plane, parallel to the move, keeps its d.
    list.Transform(MakeTranslationMatrix(0, 0, 2));
    EXPECT_EQ(list.IndexOf({{0, 0, -1}, -3}), 1);
    EXPECT_EQ(list.IndexOf({{1, 0, 0}, 5}), 0);
}

// Sample planes for the round trips: a unit normal with fractional parts (0.36 + 0.64 = 1) and a
// very small d, which would be lost if too few digits were written.
TPlaneList TwoPlanes()
{
    TPlaneList list;
    list.Add({{0, 0, 1}, -2.5});
    list.Add({{0.6, -0.8, 0}, 1e-7});
    return list;
}

void ExpectSamePlanes(const TPlaneList &a, const TPlaneList &b)
{
    // ASSERT_EQ leaves only this helper, before b could be indexed past its end; the calling test
    // carries on.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_TRUE(IsEqualVectorsExact(a[i].N, b[i].N)) << i;
        EXPECT_EQ(a[i].d, b[i].d) << i;
    }
}

TEST(PlaneList, XBSUnnamedChildrenRoundTripThroughAFile)
{
    const TPlaneList planes = TwoPlanes();
    TXBSDoc doc;
    TXBSNode *node = doc.NodeNew("ClipPlanes");
    planes.SaveToXBS(node);
    ASSERT_EQ(node->Count(), 2);
    EXPECT_TRUE(node->GetNode(0)->Name().isEmpty());
    EXPECT_EQ(node->GetNode(1)->ReadFloat("x"), 0.6);
    EXPECT_EQ(node->GetNode(1)->ReadFloat("d"), 1e-7);
    planes.SaveToXBS(nullptr);   // nothing, no crash

    TMemoryStream stream;
    doc.SaveToStream(stream);
    // Saving leaves the stream positioned after the written data, so it is rewound before loading.
    stream.SetPosition(0);
    TXBSDoc loaded;
    loaded.LoadFromStream(stream);

    TPlaneList back;
    back.Add({{1, 1, 1}, 1});   // loading starts from an empty list
    back.LoadFromXBS(loaded.FindNode("ClipPlanes"));
    ExpectSamePlanes(back, planes);

    // A missing node still clears the list; it does not keep the planes loaded before.
    back.LoadFromXBS(nullptr);
    EXPECT_EQ(back.Count(), 0);
}

TEST(PlaneList, XmlPlaneElementsRoundTripThroughText)
{
    const TPlaneList planes = TwoPlanes();
    TNativeXml xml("Body");
    // Must be set before saving, since it governs how the numbers are written as text. Fifteen
    // digits are enough for short decimals such as 0.6 and 1e-7 to read back as the same double,
    // which the exact comparison needs.
    xml.SetFloatSignificantDigits(15);
    TXmlNode node = xml.Root().NodeNew("ClipPlanes");
    planes.SaveToXml(node);
    ASSERT_EQ(node.NodeCount(), 2);
    EXPECT_EQ(node.Nodes(0).Name(), QByteArray("Plane"));
    EXPECT_EQ(node.Nodes(0).ReadFloat("d"), -2.5);
    planes.SaveToXml(TXmlNode());   // nothing, no crash

    TNativeXml loaded;
    loaded.LoadFromBytes(xml.SaveToBytes());
    TPlaneList back;
    back.Add({{1, 1, 1}, 1});
    back.LoadFromXml(loaded.Root().FindNode("ClipPlanes"));
    ExpectSamePlanes(back, planes);

    // A default-constructed TXmlNode plays the part of the null pointer in the XBS test: loading
    // from it empties the list.
    back.LoadFromXml(TXmlNode());
    EXPECT_EQ(back.Count(), 0);
}

} // namespace
