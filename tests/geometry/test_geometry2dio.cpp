/*
 * Checks how lists of 2D elements are saved and loaded in three forms: binary node data, a tagged
 * stream and XML. Expected binary data is assembled by hand with Bytes and compared byte for byte,
 * so a change to the stored layout fails even if saving and loading still agree. Round trips start
 * from FillMixed and end in ExpectSameGeometry, which descends into nested lists. Other tests feed
 * in cut, damaged or very deeply nested data. The forms respond differently: node data quietly
 * keeps the complete elements, while the stream raises an exception when it ends early.
 */
#include "geometry/Geometry2DIO.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Little-endian bytes, built the way the expected data reads.
struct Bytes
{
    QByteArray b;
    // Returns the object itself, as the other appenders do, so the expected data can be written as
    // one chain in storage order.
    Bytes &u8(uint8_t v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &i32(int32_t v)
    {
        // Copies the value as it lies in memory, so the result is little-endian on a little-endian
        // host.
        b.append(reinterpret_cast<const char *>(&v), 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        b.append(reinterpret_cast<const char *>(&v), 8);
        return *this;
    }
    Bytes &pt(double x, double y) { return f64(x).f64(y); }
};

QByteArray NodeData(const TXBSNode *n)
{
    // The buffer starts uninitialised, which is fine because GetData is asked to fill its full
    // size; an empty node skips the call.
    QByteArray d(n->DataSize(), Qt::Uninitialized);
    if (!d.isEmpty())
        n->GetData(d.data(), int(d.size()));
    return d;
}

// Loads raw node data into a fresh list.
std::unique_ptr<T2DElemList> LoadData(const QByteArray &data)
{
    // The document ends with this function while the list is returned, so the loaded elements must
    // not point back into the node.
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    n->SetData(data.constData(), int(data.size()));
    auto list = std::make_unique<T2DElemList>();
    LoadElemListFromXBS(n, *list, true);
    return list;
}

QByteArray SaveData(const T2DElemList &list)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    // Saving goes through a fresh node, so the bytes returned come from this one call.
    SaveElemListToXBS(n, list);
    return NodeData(n);
}

// One element of every kind, with a circle turned round.
void FillMixed(T2DElemList &l)
{
    // The order matters, because tests address these elements by index and list their bytes in
    // this sequence: line, arc, two circles, ellipse, nested list.
    l.AddLine(1, 2, 3, 4);
    l.AddArc({5, 0}, {0, 5}, {0, 0}, true);
    // Dir on a circle is stored through the kind byte, 20 instead of 17, so having one circle of
    // each sort covers both codes.
    l.AddCircle(7, 8, 9)->Dir = true;
    l.AddCircle(-1, -2, 0.5);
    auto el = std::make_unique<T2DEllipse>();
    el->Center = {10, 11};
    el->MajorRadius = 6;
    el->MinorRadius = 2;
    el->MajorAxisAngle = 0.25;
    // Set on purpose although neither binary form stores it: the tests check that it reads back as
    // false.
    el->Dir = true;
    l.Add(std::move(el));
    T2DElemList *sub = l.AddNewList();
    sub->AddLine(0, 0, 0, 1);
    // A list within a list, so that the recursion is tested at more than one level.
    sub->AddNewList()->AddCircle(1, 1, 1);
}

// Compares kinds and stored values; colours and the ellipse's Dir are not
// compared here.
void ExpectSameGeometry(const T2DElemList &a, const T2DElemList &b)
{
    // A failed ASSERT leaves just this call. After a mismatch in a nested list, the comparison of
    // the outer list goes on with its next element.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const T2DElement *x = a.Objects(i), *y = b.Objects(i);
        ASSERT_EQ(x->ElType(), y->ElType()) << i;
        switch (x->ElType()) {
        case etLine:
            // Doubles are compared exactly, since storing must not change a bit. One coordinate
            // from each end is sampled here; the exact byte tests cover the others.
            EXPECT_EQ(x->AsLine().Pos1.x, y->AsLine().Pos1.x);
            EXPECT_EQ(x->AsLine().Pos2.y, y->AsLine().Pos2.y);
            break;
        case etArc:
            EXPECT_EQ(x->AsArc().Center.x, y->AsArc().Center.x);
            EXPECT_EQ(x->AsArc().Pos2.y, y->AsArc().Pos2.y);
            EXPECT_EQ(x->AsArc().ArcDir, y->AsArc().ArcDir);
            break;
        case etCircle:
            EXPECT_EQ(x->AsCircle().Center.y, y->AsCircle().Center.y);
            EXPECT_EQ(x->AsCircle().CirRadius, y->AsCircle().CirRadius);
            EXPECT_EQ(x->AsCircle().Dir, y->AsCircle().Dir);
            break;
        case etEllipse:
            EXPECT_EQ(x->AsEllipse().Center.x, y->AsEllipse().Center.x);
            EXPECT_EQ(x->AsEllipse().MajorRadius, y->AsEllipse().MajorRadius);
            EXPECT_EQ(x->AsEllipse().MinorRadius, y->AsEllipse().MinorRadius);
            EXPECT_EQ(x->AsEllipse().MajorAxisAngle, y->AsEllipse().MajorAxisAngle);
            break;
        case etList:
            ExpectSameGeometry(x->AsList(), y->AsList());
            break;
        default:
            FAIL();
        }
    }
}

// ---------------------------------------------------------------------------
// Binary node data

TEST(ElemListXBS, ExactBytesOfALine)
{
    T2DElemList l;
    T2DLine *line = l.AddLine(0, 0, 10, 0);
    // A count of 4 bytes, a kind byte and four doubles make 4 + 1 + 32 = 37 bytes. With no colour
    // set, nothing follows the elements.
    const QByteArray plain = Bytes().i32(1).u8(0x10).pt(0, 0).pt(10, 0).b;
    ASSERT_EQ(plain.size(), 37);
    EXPECT_EQ(SaveData(l), plain);

    // Setting one colour appends a block of one 4-byte value per top-level element, here 37 + 4 =
    // 41 bytes. The block has no count or marker of its own.
    line->SetColor(0x000000FF);
    const QByteArray coloured = SaveData(l);
    ASSERT_EQ(coloured.size(), 41);
    EXPECT_EQ(coloured, plain + Bytes().i32(0xFF).b);

    auto back = LoadData(coloured);
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->First()->Color(), 0xFFu);
    EXPECT_EQ(back->First()->AsLine().Pos2.x, 10);
}

TEST(ElemListXBS, ExactBytesOfEveryKind)
{
    T2DElemList l;
    FillMixed(l);
    // One coloured element is enough to write the block for all six; the others are stored as
    // 0x1FFFFFFF, which reads back as no colour. An arc is stored as centre, start, end and
    // direction byte, not in the argument order of AddArc.
    l.Objects(1)->SetColor(0x00123456);   // the arc
    const QByteArray want = Bytes()
                                .i32(6)
                                .u8(16).pt(1, 2).pt(3, 4)
                                .u8(18).pt(0, 0).pt(5, 0).pt(0, 5).u8(1)
                                .u8(20).pt(7, 8).f64(9)
                                .u8(17).pt(-1, -2).f64(0.5)
                                .u8(19).pt(10, 11).f64(6).f64(2).f64(0.25)
                                .u8(32).i32(2)
                                    .u8(16).pt(0, 0).pt(0, 1)
                                    .u8(32).i32(1).u8(17).pt(1, 1).f64(1)
                                // the colour block: top level only
                                .i32(0x1FFFFFFF).i32(0x00123456).i32(0x1FFFFFFF).i32(0x1FFFFFFF)
                                .i32(0x1FFFFFFF).i32(0x1FFFFFFF)
                                .b;
    EXPECT_EQ(SaveData(l), want);

    auto back = LoadData(want);
    ExpectSameGeometry(l, *back);
    EXPECT_EQ(back->Objects(1)->Color(), 0x00123456u);
    EXPECT_FALSE(back->Objects(4)->AsEllipse().Dir);   // not stored
}

TEST(ElemListXBS, NestedColourSetsTheFlagButIsNotStored)
{
    T2DElemList l;
    // A colour deep inside causes the block to be written, but the block holds one entry for the
    // outer list, which has no colour itself. The circle's colour is therefore lost on loading.
    l.AddNewList()->AddCircle(1, 2, 3)->SetColor(0x0000FF00);
    const QByteArray want =
        Bytes().i32(1).u8(32).i32(1).u8(17).pt(1, 2).f64(3).i32(0x1FFFFFFF).b;
    EXPECT_EQ(SaveData(l), want);
    auto back = LoadData(want);
    const T2DElemList &sub = back->First()->AsList();
    EXPECT_EQ(sub.First()->Color(), NoElementColor);
    EXPECT_EQ(sub.Color(), NoElementColor);
}

TEST(ElemListXBS, ColourPrefixIsTwentyBytes)
{
    // The high bit of the kind byte announces the prefix: 0x90 is 0x80 plus 16, a line, and 0x91
    // is 0x80 plus 17, a circle. The prefix is a 4-byte colour and two doubles, which are passed
    // over: 123 and 456 do not turn up in the line's coordinates.
    const QByteArray data = Bytes()
                                .i32(2)
                                .u8(0x90).i32(0x00ABCDEF).f64(123).f64(456).pt(1, 2).pt(3, 4)
                                .u8(0x91).i32(7).f64(0).f64(0).pt(5, 6).f64(2)
                                .b;
    auto l = LoadData(data);
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(l->First()->Color(), 0x00ABCDEFu);
    EXPECT_EQ(l->First()->AsLine().Pos1.x, 1);
    EXPECT_EQ(l->First()->AsLine().Pos2.y, 4);
    EXPECT_EQ(l->Last()->Color(), 7u);
    EXPECT_EQ(l->Last()->AsCircle().CirRadius, 2);

    // A colour block after prefixed elements overrides them.
    auto o = LoadData(data + Bytes().i32(1).i32(2).b);
    EXPECT_EQ(o->First()->Color(), 1u);
    EXPECT_EQ(o->Last()->Color(), 2u);
}

TEST(ElemListXBS, ArcDirIsAnyNonZeroByte)
{
    auto l = LoadData(Bytes().i32(1).u8(18).pt(0, 0).pt(1, 0).pt(0, 1).u8(0x7F).b);
    ASSERT_EQ(l->Count(), 1);
    EXPECT_TRUE(l->First()->AsArc().ArcDir);
}

TEST(ElemListXBS, EmptyAndAbsentNodes)
{
    T2DElemList l;
    l.AddLine(0, 0, 1, 1);
    // The last argument asks for the list to be cleared first. This happens even without a node,
    // so with true a missing node yields an empty list and with false it changes nothing.
    LoadElemListFromXBS(nullptr, l, false);
    EXPECT_EQ(l.Count(), 1);
    LoadElemListFromXBS(nullptr, l, true);
    EXPECT_EQ(l.Count(), 0);

    T2DElemList empty;
    // An empty list is still written as a count of zero, so the node is not left without data.
    EXPECT_EQ(SaveData(empty), Bytes().i32(0).b);
    EXPECT_EQ(LoadData(Bytes().i32(0).b)->Count(), 0);
    // Four bytes claiming elements still read as nothing.
    EXPECT_EQ(LoadData(Bytes().i32(5).b)->Count(), 0);
    SaveElemListToXBS(nullptr, l);
}

TEST(ElemListXBS, LoadAppendsAndColoursOnlyItsOwnElements)
{
    T2DElemList l;
    // The pointer stays usable after the load because the list keeps its element when loading
    // appends.
    T2DLine *mine = l.AddLine(9, 9, 9, 9);
    mine->SetColor(5);
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    // Stale data longer than the new data shows that saving replaces the content; leftovers would
    // make the size exceed the 33 bytes expected below.
    const QByteArray old(100, 'x');
    n->SetData(old.constData(), int(old.size()));
    T2DElemList src;
    src.AddCircle(0, 0, 1)->SetColor(0x77);
    SaveElemListToXBS(n, src);
    EXPECT_EQ(n->DataSize(), 4 + 1 + 24 + 4);
    LoadElemListFromXBS(n, l, false);
    ASSERT_EQ(l.Count(), 2);
    // The colour block is matched to the first element loaded and not to the first in the list,
    // otherwise this line would have become 0x77.
    EXPECT_EQ(mine->Color(), 5u);
    EXPECT_EQ(l.Last()->Color(), 0x77u);
}

struct DamagedCase
{
    const char *name;
    QByteArray data;
    int count;   // top-level elements read
};

TEST(ElemListXBS, DamagedDataReadsWhatIsComplete)
{
    const QByteArray line = Bytes().u8(16).pt(1, 1).pt(2, 2).b;
    // The stored count is an upper limit, and reading ends sooner at an unknown kind or at the end
    // of the data. An element that is cut short is dropped, not kept half filled. Lines placed
    // after a bad kind show that reading does not pick up again behind it on the same level.
    const DamagedCase cases[] = {
        {"count lies high", Bytes().i32(1000000).b + line, 1},
        {"negative count", Bytes().i32(-3).b + line, 0},
        {"kind 7 ends the list", Bytes().i32(3).b + line + Bytes().u8(7).b + line, 1},
        {"kind 21 ends the list", Bytes().i32(2).u8(21).b + line, 0},
        {"kind 33 ends the list", Bytes().i32(2).b + line + Bytes().u8(33).b, 1},
        {"kind 0xFF (31 with prefix)", Bytes().i32(2).b + line + Bytes().u8(0xFF).i32(0).b, 1},
        {"payload cut", Bytes().i32(2).b + line + line.left(20), 1},
        {"prefix cut", Bytes().i32(2).b + line + Bytes().u8(0x90).i32(0).f64(0).b, 1},
        {"arc without its direction byte", Bytes().i32(1).u8(18).pt(0, 0).pt(1, 0).pt(0, 1).b, 0},
        {"bad kind inside a nested list", Bytes().i32(2).u8(32).i32(2).b + line + Bytes().u8(3).b + line, 2},
    };
    for (const DamagedCase &c : cases) {
        // Loading must cope with each row without raising; EXPECT lets the remaining rows run
        // after a mismatch.
        auto l = LoadData(c.data);
        EXPECT_EQ(l->Count(), c.count) << c.name;
    }
    // The nested list keeps its first line; the top level goes on after it.
    auto nested = LoadData(cases[9].data);
    // Index 9 is the last row of the table, so a row inserted before it requires this index to
    // move. The bad kind ends the inner list after one line, and the outer list carries on with
    // the byte behind it.
    EXPECT_EQ(nested->First()->AsList().Count(), 1);
    EXPECT_TRUE(nested->Last()->IsLine());
}

TEST(ElemListXBS, EveryTruncationKeepsOnlyCompleteElements)
{
    T2DElemList l;
    FillMixed(l);
    // One colour makes the saved data include the colour block, so the loop below also cuts
    // through that block.
    l.First()->SetColor(1);
    const QByteArray full = SaveData(l);
    // Where each top-level element ends in the full data; a nested list cut
    // anywhere is incomplete as a whole.
    const int ends[] = {4 + 33, 4 + 33 + 50, 4 + 33 + 50 + 25, 4 + 33 + 50 + 25 + 25,
                        4 + 33 + 50 + 25 + 25 + 41, 4 + 33 + 50 + 25 + 25 + 41 + 68};
    // The elements take 4 + 33 + 50 + 25 + 25 + 41 + 68 = 246 bytes, and six colours follow. This
    // guards the hand-worked ends: if the layout changes, the test stops here instead of reporting
    // every length.
    ASSERT_EQ(full.size(), 246 + 6 * 4);
    for (int len = 5; len < full.size(); ++len) {
        auto got = LoadData(full.left(len));
        // Counts the elements that end within the cut. For example, 100 bytes hold the line and
        // the arc, ending at 37 and 87, but not the circle that ends at 112.
        int want = 0;
        for (int e : ends)
            if (len >= e)
                ++want;
        ASSERT_EQ(got->Count(), want) << "length " << len;
        // The colour block is read as far as it goes.
        const int coloured = len >= 246 ? (len - 246) / 4 : 0;
        // With 251 bytes, five are left after the elements, which make one whole colour, and the
        // odd byte is ignored. The first element then has colour 1; the others carry no colour
        // whether or not their entry was read.
        for (int i = 0; i < got->Count(); ++i)
            ASSERT_EQ(got->Objects(i)->Color(), i < coloured ? (i == 0 ? 1u : NoElementColor) : NoElementColor)
                << "length " << len << " element " << i;
    }
    ExpectSameGeometry(l, *LoadData(full));
}

TEST(ElemListXBS, DeepNestingIsCutOffNotRecursedWithoutBound)
{
    Bytes b;
    // Each round opens a list holding one nested list in 5 bytes, so little data can ask for a
    // great depth. Recursion without a limit would risk running out of stack.
    for (int i = 0; i < 100000; ++i)
        b.i32(1).u8(32);
    b.i32(0);
    auto l = LoadData(b.b);
    int depth = 0;
    for (const T2DElemList *p = l.get(); p->Count() > 0; p = &p->First()->AsList())
        ++depth;
    // The bounds are wide, so the exact depth limit can change without breaking this test.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 100000);
}

// ---------------------------------------------------------------------------
// Tagged stream

TEST(ElemListStream, ExactBytesOfALine)
{
    T2DElemList l;
    l.AddLine(0, 0, 10, 0);
    TExMemStream s;
    WriteElemListToStream(s, l);
    // Each value has a tag byte in front: 0xA2 before a 4-byte integer, 0xA1 before a byte, 0xA8
    // before a point of two doubles. The line thus takes 5 + 2 + 17 + 17 bytes.
    const QByteArray want = Bytes()
                                .u8(0xA2).i32(1)
                                .u8(0xA1).u8(16)
                                .u8(0xA8).pt(0, 0)
                                .u8(0xA8).pt(10, 0)
                                .b;
    EXPECT_EQ(s.MemStream().ToByteArray(), want);
}

TEST(ElemListStream, ExactBytesOfArcCircleAndEllipse)
{
    T2DElemList l;
    l.AddArc({1, 0}, {0, 1}, {0, 0}, true);
    l.AddCircle(2, 3, 4)->Dir = true;
    auto el = std::make_unique<T2DEllipse>();
    el->Center = {5, 6};
    el->MajorRadius = 3;
    el->MinorRadius = 1;
    el->MajorAxisAngle = 0.5;
    l.Add(std::move(el));
    // An empty nested list still writes its kind and a zero count, so the reader knows where it
    // ends.
    l.AddNewList();
    l.First()->SetColor(0x42);   // not stored in this form
    TExMemStream s;
    WriteElemListToStream(s, l);
    // The arc's direction is a lone 0xA4 with no value byte behind it, and plain doubles carry the
    // tag 0xA7. The turned circle has kind 20 here as well.
    const QByteArray want = Bytes()
                                .u8(0xA2).i32(4)
                                .u8(0xA1).u8(18).u8(0xA8).pt(0, 0).u8(0xA8).pt(1, 0).u8(0xA8).pt(0, 1).u8(0xA4)
                                .u8(0xA1).u8(20).u8(0xA8).pt(2, 3).u8(0xA7).f64(4)
                                .u8(0xA1).u8(19).u8(0xA8).pt(5, 6).u8(0xA7).f64(3).u8(0xA7).f64(1).u8(0xA7).f64(0.5)
                                .u8(0xA1).u8(32).u8(0xA2).i32(0)
                                .b;
    EXPECT_EQ(s.MemStream().ToByteArray(), want);
}

TEST(ElemListStream, RoundTripKeepsGeometryAndCircleTurn)
{
    T2DElemList l;
    FillMixed(l);
    TExMemStream s;
    WriteElemListToStream(s, l);
    // Writing leaves the position at the end, so it must go back to the start before reading.
    s.MemStream().SetPosition(0);
    T2DElemList back;
    // This line must be gone after loading with true; if it stayed, the counts would differ.
    back.AddLine(0, 0, 0, 0);
    EXPECT_EQ(ReadElemListFromStream(s, back, true), 0);
    ExpectSameGeometry(l, back);
    EXPECT_TRUE(back.Objects(2)->AsCircle().Dir);
    EXPECT_FALSE(back.Objects(3)->AsCircle().Dir);
    EXPECT_FALSE(back.Objects(4)->AsEllipse().Dir);
}

TEST(ElemListStream, UnknownKindStopsAndCountsTheRest)
{
    TExMemStream s;
    s.WriteInteger(3);
    s.WriteByte(16);
    s.WritePoint(T2DPoint{0, 0});
    s.WritePoint(T2DPoint{1, 0});
    s.WriteByte(7);
    s.WriteByte(16);
    s.MemStream().SetPosition(0);
    T2DElemList l;
    // The result is the number of elements announced but not read: 3 minus the one line. The line
    // after kind 7 stays unread, because the size of an unknown element cannot be known.
    EXPECT_EQ(ReadElemListFromStream(s, l, false), 2);
    EXPECT_EQ(l.Count(), 1);

    // A nested list's own unread count is not reported upward.
    TExMemStream n;
    // The inner list announces 5 elements and stops at kind 99. That byte has been consumed, so
    // the outer list continues with kind 17 and finds its circle, which is why the count returned
    // is 0.
    n.WriteInteger(2);
    n.WriteByte(32);
    n.WriteInteger(5);
    n.WriteByte(99);
    n.WriteByte(17);
    n.WritePoint(T2DPoint{3, 3});
    n.WriteDouble(1);
    n.MemStream().SetPosition(0);
    T2DElemList m;
    EXPECT_EQ(ReadElemListFromStream(n, m, true), 0);
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.First()->AsList().Count(), 0);
    EXPECT_TRUE(m.Last()->IsCircle());
}

TEST(ElemListStream, TruncatedOrWrongValuesRaiseAndKeepWhatWasRead)
{
    T2DElemList src;
    src.AddLine(0, 0, 1, 0);
    src.AddLine(1, 0, 2, 0);
    TExMemStream full;
    WriteElemListToStream(full, src);
    const QByteArray bytes = full.MemStream().ToByteArray();
    for (int len = 0; len < bytes.size(); ++len) {
        // This stream reads straight from the array, so the array must outlive it, and it must
        // itself outlive the stream wrapped around it on the next line.
        TPointerStream p(bytes.constData(), len);
        TExStream s(&p);
        T2DElemList l;
        EXPECT_THROW(ReadElemListFromStream(s, l, true), Exception) << len;
        // The first line is complete after 5 bytes of count, 2 of kind and 34 of points, 41 in
        // all. The list belongs to the caller, so what was added before the exception is still
        // there, without the element being read.
        EXPECT_EQ(l.Count(), len >= 5 + 2 + 34 ? 1 : 0) << len;
    }
    // A Float value where a Double value belongs is a type error of the stream.
    TExMemStream w;
    w.WriteInteger(1);
    w.WriteByte(17);
    w.WritePoint(T2DPoint{0, 0});
    // The radius is written with a different tag from the one the reader expects, so it is refused
    // instead of converted.
    w.WriteFloat(1);
    w.MemStream().SetPosition(0);
    T2DElemList l;
    EXPECT_THROW(ReadElemListFromStream(w, l, true), ERWError);
}

TEST(ElemListStream, DeepNestingIsCutOff)
{
    TExMemStream s;
    for (int i = 0; i < 20000; ++i) {
        s.WriteInteger(1);
        s.WriteByte(32);
    }
    s.WriteInteger(0);
    s.MemStream().SetPosition(0);
    T2DElemList l;
    // Reaching the depth limit is not reported in the result, in line with the rule that a nested
    // list's unread elements are not passed upward.
    EXPECT_EQ(ReadElemListFromStream(s, l, true), 0);
    EXPECT_EQ(l.Count(), 1);
}

// ---------------------------------------------------------------------------
// XML

TEST(ElemListXml, ChildrenAndValuesInOrder)
{
    T2DElemList l;
    l.AddLine(0, 0, 10, 0);
    l.AddCircle(1, 2, 3)->Dir = true;
    l.AddArc({1, 0}, {0, 1}, {0, 0}, true);
    l.AddNewList()->AddLine(5, 5, 6, 6);
    // The nested list and the ellipse have no XML form here: they are left out without an error,
    // so five elements produce three children.
    l.Add(std::make_unique<T2DEllipse>());
    TNativeXml doc("Contour");
    // The compact format puts no white space between the elements, which the text comparison below
    // depends on.
    doc.SetXmlFormat(xfCompact);
    SaveElemListToXml(doc.Root(), l);
    const QByteArray xml = doc.SaveToBytes();
    const QByteArray body = "<Contour>"
                            "<L><x1>0</x1><y1>0</y1><x2>10</x2><y2>0</y2></L>"
                            "<C><x>1</x><y>2</y><Rad>3</Rad></C>"
                            "<A><Cx>0</Cx><Cy>0</Cy><x1>1</x1><y1>0</y1><x2>0</x2><y2>1</y2><Dir>Y</Dir></A>"
                            "</Contour>";
    // Looks for the body within the text, so whatever the writer puts before the root does not
    // matter.
    EXPECT_TRUE(xml.contains(body)) << xml.constData();

    T2DElemList back;
    LoadElemListFromXml(doc.Root(), back, true);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Objects(0)->AsLine().Pos2.x, 10);
    EXPECT_FALSE(back.Objects(1)->AsCircle().Dir);   // not stored
    EXPECT_EQ(back.Objects(1)->AsCircle().CirRadius, 3);
    EXPECT_TRUE(back.Objects(2)->AsArc().ArcDir);
    EXPECT_EQ(back.Objects(2)->AsArc().Pos2.y, 1);
}

TEST(ElemListXml, MissingValuesAndForeignChildren)
{
    TNativeXml doc("Contour");
    // Missing values read as 0, a missing direction as false, and a radius that is not a number as
    // 0. Names are case-sensitive, so the lower-case l is skipped like Note. That leaves L, A and
    // C, which with the line already present make four elements.
    doc.LoadFromBytes("<Contour><L><x2>4</x2></L><l><x1>1</x1></l><Note/><A><Cx>2</Cx></A>"
                      "<C><Rad>bad</Rad></C></Contour>");
    T2DElemList l;
    l.AddLine(9, 9, 9, 9);
    LoadElemListFromXml(doc.Root(), l, false);
    ASSERT_EQ(l.Count(), 4);
    const T2DLine &line = l.Objects(1)->AsLine();
    EXPECT_EQ(line.Pos1.x, 0);
    EXPECT_EQ(line.Pos2.x, 4);
    EXPECT_FALSE(l.Objects(2)->AsArc().ArcDir);
    EXPECT_EQ(l.Objects(2)->AsArc().Center.x, 2);
    EXPECT_EQ(l.Objects(3)->AsCircle().CirRadius, 0);

    // An empty node behaves like a missing one in the binary form: nothing changes with false, and
    // the list is cleared with true.
    LoadElemListFromXml(TXmlNode(), l, false);
    EXPECT_EQ(l.Count(), 4);
    LoadElemListFromXml(TXmlNode(), l, true);
    EXPECT_EQ(l.Count(), 0);
    // Saving to an empty node has no result to compare; the test requires just that the call
    // returns normally.
    SaveElemListToXml(TXmlNode(), l);
}

} // namespace
