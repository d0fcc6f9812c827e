// Drafting elements to element lists and back: which kinds convert, how
// composites are entered, line-type filtering, colours and arcs' sense, and
// fragment files read into lists.
#include "draft2d/model/ElemListConv.h"

#include "draft2d/model/RWFiles.h"

#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "DraftFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr TPColor ByLayer{0, true};
constexpr TPColor Red{0x0000FF, false};

// "L x1,y1>x2,y2", "C x,y r", "A x1,y1>x2,y2 @cx,cy +|-", "[...]" with the
// colour after "#" when the element has one.
std::string Describe(const T2DElement &E)
{
    char b[160] = {};
    switch (E.ElType()) {
    case etLine: {
        const auto &l = E.AsLine();
        std::snprintf(b, sizeof b, "L%g,%g>%g,%g", l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y);
        break;
    }
    case etCircle: {
        const auto &c = E.AsCircle();
        std::snprintf(b, sizeof b, "C%g,%g r%g", c.Center.x, c.Center.y, c.CirRadius);
        break;
    }
    case etArc: {
        const auto &a = E.AsArc();
        std::snprintf(b, sizeof b, "A%g,%g>%g,%g @%g,%g %c", a.Pos1.x, a.Pos1.y, a.Pos2.x, a.Pos2.y, a.Center.x,
                      a.Center.y, a.ArcDir ? '+' : '-');
        break;
    }
    case etList: {
        std::string s = "[";
        for (const T2DElement *e : E.AsList()) {
            if (s.size() > 1)
                s += ' ';
            s += Describe(*e);
        }
        s += ']';
        return s;
    }
    default:
        return "?";
    }
    std::string s = b;
    if (E.Color() != NoElementColor) {
        s += '#';
        s += std::to_string(E.Color());
    }
    return s;
}

std::string Describe(const T2DElemList &L)
{
    std::string s;
    for (const T2DElement *e : L) {
        if (!s.empty())
            s += ' ';
        s += Describe(*e);
    }
    return s;
}

std::string Convert(const TOblBufer &B, bool Nested, bool MainOnly)
{
    T2DElemList l;
    OblToElemList(B, l, Nested, MainOnly);
    return Describe(l);
}

// A drafting element of the document model's own kinds.
std::unique_ptr<TLin> Lin(double x1, double y1, double x2, double y2, uint16_t tl = 1, TPColor c = ByLayer)
{
    return std::make_unique<TLin>(c, tl, 0, 0, -1, LIN{{x1, y1}, {x2, y2}});
}

template <class T>
std::unique_ptr<T> With(std::unique_ptr<T> C, std::initializer_list<std::unique_ptr<TElement> *> Items)
{
    for (auto *i : Items)
        C->Structur.Add(std::move(*i));
    return C;
}

class ElemListConvTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        DraftState().DrawOff = true;
        FSavedColors = DraftState().LineTypeColors;
    }
    void TearDown() override
    {
        DraftState().LineTypeColors = FSavedColors;
        DraftModelTest::TearDown();
    }
    std::array<TPColor, 11> FSavedColors;
};

// One element of each kind (a composite holding the line x = kind code):
// what it gives flat.
TEST_F(ElemListConvTest, KindsThatConvert)
{
    const double xs[] = {0, 1};
    const double ys[] = {0, 1};
    struct Row
    {
        const char *What;
        std::function<std::unique_ptr<TElement>()> Make;
        std::string Expected;
    };
    auto holding = [](auto C, double x) {
        std::unique_ptr<TElement> l = Lin(x, 0, x, 1);
        C->Structur.Add(std::move(l));
        return std::unique_ptr<TElement>(std::move(C));
    };
    const Row rows[] = {
        {"line", [] { return Lin(1, 2, 3, 4); }, "L1,2>3,4"},
        {"circle", [] { return std::make_unique<TOkr>(Red, 1, 0, OKR{{5, 6}, 2}); }, "C5,6 r2#255"},
        {"arc", [] { return std::make_unique<TDug>(ByLayer, 1, 0, 0, -1, DUGA{true, {1, 0}, {0, 1}, {0, 0}}); },
         "A1,0>0,1 @0,0 +"},
        {"point", [] { return std::make_unique<TPnt>(Red, Pnt{1, 1}); }, ""},
        {"text", [] { return std::make_unique<TText>(Red); }, ""},
        {"light", [] { return std::make_unique<TVtLight>(); }, ""},
        {"hatch", [&] { return holding(std::make_unique<TStrih>(Red), 6); }, ""},
        {"title block", [&] { return holding(std::make_unique<TStamp>(Red), 8); }, ""},
        {"text group", [&] { return holding(std::make_unique<TTextrb>(Red), 12); }, ""},
        {"text block", [&] { return holding(std::make_unique<TBlokTxt>(Red), 19); }, ""},
        {"special sign", [&] { return holding(std::make_unique<TSpecznak>(Red), 7); }, "L7,0>7,1"},
        {"dimension", [&] { return holding(std::make_unique<TRazmer>(Red), 9); }, "L9,0>9,1"},
        {"spline", [&] { return holding(std::make_unique<TSplain>(Red, 1, 1, xs, ys), 13); }, "L13,0>13,1"},
        {"block", [&] { return holding(std::make_unique<TBlock>(Red, "B", false), 15); }, "L15,0>15,1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.What);
        TOblBufer b(1);
        b.Add(r.Make());
        EXPECT_EQ(Convert(b, false, false), r.Expected);
    }
}

// A block inside a block: flat in drawing order, or lists following the
// nesting; an empty block still gives its (empty) list.
TEST_F(ElemListConvTest, CompositesFlatOrNested)
{
    TOblBufer b(1);
    std::unique_ptr<TElement> a = Lin(0, 0, 1, 0), c = Lin(2, 0, 3, 0), d = Lin(4, 0, 5, 0), e = Lin(9, 9, 9, 8);
    std::unique_ptr<TElement> inner = With(std::make_unique<TBlock>(ByLayer, "in", false), {&c});
    std::unique_ptr<TElement> outer = With(std::make_unique<TBlock>(ByLayer, "out", false), {&a, &inner, &d});
    b.Add(std::move(outer));
    b.Add(std::make_unique<TBlock>(ByLayer, "empty", false));
    b.Add(std::move(e));

    EXPECT_EQ(Convert(b, false, false), "L0,0>1,0 L2,0>3,0 L4,0>5,0 L9,9>9,8");
    EXPECT_EQ(Convert(b, true, false), "[L0,0>1,0 [L2,0>3,0] L4,0>5,0] [] L9,9>9,8");
}

// The main-lines filter looks at each element's own line type, never at the
// composite's (a dimension's is 0).
TEST_F(ElemListConvTest, MainLinesOnlyByOwnLineType)
{
    TOblBufer b(1);
    std::unique_ptr<TElement> ext = Lin(0, 0, 0, 5, 2), dim = Lin(0, 5, 10, 5, 1),
                              arc = std::make_unique<TDug>(ByLayer, 1, 0, 0, -1, DUGA{false, {1, 0}, {-1, 0}, {0, 0}}),
                              thin = std::make_unique<TOkr>(ByLayer, 2, 0, OKR{{0, 0}, 1});
    b.Add(With(std::make_unique<TRazmer>(ByLayer), {&ext, &dim, &arc}));
    b.Add(std::move(thin));
    b.Add(Lin(7, 7, 8, 8, 3));

    EXPECT_EQ(Convert(b, false, true), "L0,5>10,5 A1,0>-1,0 @0,0 -");
    EXPECT_EQ(Convert(b, true, true), "[L0,5>10,5 A1,0>-1,0 @0,0 -]");
    EXPECT_EQ(Convert(b, false, false), "L0,0>0,5 L0,5>10,5 A1,0>-1,0 @0,0 - C0,0 r1 L7,7>8,8");
}

TEST_F(ElemListConvTest, ColourMapping)
{
    EXPECT_EQ(PColorToColor(ByLayer), NoElementColor);
    EXPECT_EQ(PColorToColor(TPColor{0x00AB12, true}), NoElementColor);
    EXPECT_EQ(PColorToColor(Red), 0x0000FFu);
    EXPECT_EQ(PColorToColor(TPColor{0, false}), 0u);   // black is a colour
    EXPECT_EQ(ColorToPColor(NoElementColor), ByLayer);
    EXPECT_EQ(ColorToPColor(0), (TPColor{0, false}));
    EXPECT_EQ(ColorToPColor(0x0000FF), Red);

    auto &table = DraftState().LineTypeColors;
    table[3] = {0x123456, false};
    table[6] = {0x00FF00, true};
    struct Row
    {
        uint32_t Own;
        int LineType;
        uint32_t Caller;
        TPColor Expected;
    };
    const Row rows[] = {
        {0x0000FF, 3, 0x00FF00, Red},                      // the element's own colour first
        {0, 3, NoElementColor, {0, false}},                // its own black too
        {NoElementColor, 3, 0x00AA00, {0x00AA00, false}},  // then the caller's
        {NoElementColor, 3, NoElementColor, {0x123456, false}},
        {NoElementColor, 6, NoElementColor, {0x00FF00, true}},
        {NoElementColor, -3, NoElementColor, {0x123456, false}},   // a groove line of type 3
        {NoElementColor, 11, NoElementColor, ByLayer},             // no table entry
        {NoElementColor, 70000, NoElementColor, ByLayer},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.Own << " " << r.LineType << " " << r.Caller);
        T2DLine l({0, 0}, {1, 0});
        l.SetColor(r.Own);
        EXPECT_EQ(ElemPColor(l, r.LineType, r.Caller), r.Expected);
    }
}

// A by-layer line comes back in the colour of the line type asked for, not
// in the layer colour it had; an own colour survives the round trip.
TEST_F(ElemListConvTest, ColoursThroughRoundTrip)
{
    DraftState().LineTypeColors[3] = {0x123456, false};
    TOblBufer src(1);
    src.Color = 0x00FFFF;
    src.Add(Lin(0, 0, 1, 0, 1, ByLayer));
    src.Add(Lin(0, 1, 1, 1, 1, Red));
    T2DElemList l;
    OblToElemList(src, l, false, false);
    ASSERT_EQ(Describe(l), "L0,0>1,0 L0,1>1,1#255");

    TOblBufer back(1);
    ElemListToObl(&back, l, 3, NoElementColor);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0)->ColorEl, (TPColor{0x123456, false}));
    EXPECT_EQ(back.Items(1)->ColorEl, Red);
    EXPECT_EQ(back.Items(0)->tipl, 3);
}

// A list of every geometry kind into a buffer: the records, widths (kept by
// line type 8 only) and end types made, ellipses dropped, sub-lists
// flattened, and the way back gives the same list; arcs keep their sense
// either way.
TEST_F(ElemListConvTest, ListRoundTrip)
{
    T2DElemList l;
    l.AddLine({0, 0}, {10, 0});
    l.AddArc({10, 0}, {10, 10}, {10, 5}, true);
    l.AddArc({10, 10}, {0, 10}, {5, 10}, false);
    l.Add(std::make_unique<T2DEllipse>());
    T2DElemList *sub = l.AddNewList();
    sub->AddCircle(5, 5, 2);
    sub->AddLine({0, 10}, {0, 0})->SetColor(0x0000FF);

    DraftState().LineTypeColors[ltOwnWidth] = {0x00ABCD, false};
    TOblBufer b(1);
    ElemListToObl(&b, l, ltOwnWidth, NoElementColor);
    ASSERT_EQ(b.Count(), 5);
    const uint8_t kinds[] = {ekLin, ekDug, ekDug, ekOkr, ekLin};
    const double widths[] = {-1, -1, -1, 0, -1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TElement &e = *b.Items(i);
        EXPECT_EQ(e.nom, kinds[i]);
        EXPECT_EQ(e.tolst, widths[i]);
        EXPECT_EQ(e.tipl, ltOwnWidth);
        EXPECT_EQ(e.tipns, 0);
        EXPECT_EQ(e.tipks, 0);
    }
    EXPECT_TRUE(static_cast<const TDug *>(b.Items(1))->Tdu.ORN);
    EXPECT_FALSE(static_cast<const TDug *>(b.Items(2))->Tdu.ORN);
    EXPECT_EQ(static_cast<const TOkr *>(b.Items(3))->TOk, (OKR{{5, 5}, 2}));

    // Colours of line type 8 from the table (0x00ABCD); the red line keeps
    // its own.
    EXPECT_EQ(Convert(b, false, false), "L0,0>10,0#43981 A10,0>10,10 @10,5 +#43981 A10,10>0,10 @5,10 -#43981 "
                                        "C5,5 r2#43981 L0,10>0,0#255");
}

// Line types: negative lines are groove lines, circles and arcs take the
// absolute value, anything beyond 16 bits adds nothing; the buffer's own
// refusals come back as False.
TEST_F(ElemListConvTest, LineTypesAndRefusals)
{
    TOblBufer b(1);
    const T2DLine line({0, 0}, {1, 0});
    const T2DCircle circle({0, 0}, 1);
    const T2DArc arc({1, 0}, {0, 1}, {0, 0}, true);

    EXPECT_TRUE(AddLinFromElem(&b, line, -2, NoElementColor));
    EXPECT_TRUE(AddOkrFromElem(&b, circle, -6, NoElementColor));
    EXPECT_TRUE(AddDugFromElem(&b, arc, 3, NoElementColor));
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.Items(0)->tipl, 2);
    EXPECT_TRUE(b.Items(0)->Paz);
    EXPECT_EQ(b.Items(1)->tipl, 6);
    EXPECT_EQ(b.Items(2)->tipl, 3);

    EXPECT_FALSE(AddLinFromElem(&b, line, 65536, NoElementColor));
    EXPECT_FALSE(AddOkrFromElem(&b, circle, -70000, NoElementColor));
    EXPECT_FALSE(AddDugFromElem(&b, arc, std::numeric_limits<int>::min(), NoElementColor));
    EXPECT_FALSE(AddLinFromElem(&b, T2DLine({1, 1}, {1, 1}), 1, NoElementColor));
    EXPECT_FALSE(AddOkrFromElem(&b, T2DCircle({0, 0}, 0), 1, NoElementColor));
    EXPECT_FALSE(AddLinFromElem(nullptr, line, 1, NoElementColor));
    EXPECT_EQ(b.Count(), 3);
}

// The single-element conversions the drawing generator and the contour
// editor call directly.
TEST_F(ElemListConvTest, SingleElementRecords)
{
    LIN l;
    ElemToLin(T2DLine({1, 2}, {3, 4}), l);
    EXPECT_EQ(l, (LIN{{1, 2}, {3, 4}}));
    OKR o;
    ElemToOkr(T2DCircle({5, 6}, 7), o);
    EXPECT_EQ(o, (OKR{{5, 6}, 7}));
    for (bool dir : {false, true}) {
        DUGA d;
        ElemToDug(T2DArc({1, 0}, {0, 1}, {0, 0}, dir), d);
        EXPECT_EQ(d, (DUGA{dir, {1, 0}, {0, 1}, {0, 0}}));
        const auto a = DugToElem(TDug(Red, 1, 0, 0, -1, d));
        EXPECT_EQ(Describe(*a), dir ? "A1,0>0,1 @0,0 +#255" : "A1,0>0,1 @0,0 -#255");
    }
    EXPECT_EQ(Describe(*LinToElem(*Lin(1, 2, 3, 4))), "L1,2>3,4");
    EXPECT_EQ(Describe(*OkrToElem(TOkr(ByLayer, 2, 0, OKR{{5, 6}, 7}))), "C5,6 r7");
}

// A fragment file into a list: its elements relative to its base point,
// appended after what the list held (which stays in place), the caller's
// drafting state and temporary buffer as they were; a file that does not
// read leaves the list alone.
TEST_F(ElemListConvTest, FragmentFileRelativeToBasePoint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("profile.frw");
    {
        TOblBufer frg(TempLayerNumber);
        frg.Add(Lin(100, 50, 200, 50));
        frg.Add(Lin(200, 50, 200, 80, 2));
        frg.Add(std::make_unique<TDug>(Red, 1, 0, 0, -1, DUGA{true, {200, 80}, {100, 80}, {150, 80}}));
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{100, 50});
        TRWFiles::WriteFrgToFile(frg, name);
    }

    TOblOkn doc(QString(), 4.0);
    doc.Activate();
    TDraftState &s = DraftState();
    s.KomPoints[3] = {7, 7};
    TempBufer().Add(Lin(1, 1, 2, 2));
    const double mstb = s.mstb;
    TOblBufer *const layers = s.LayerTable[1];

    T2DElemList l;
    l.AddLine({5, 5}, {6, 6});
    ASSERT_TRUE(FragmentToElemList(name, l, false));
    EXPECT_EQ(Describe(l), "L5,5>6,6 L0,0>100,0 L100,0>100,30 A100,30>0,30 @50,30 +#255");
    EXPECT_EQ(s.CurrentOblOkn, &doc);
    EXPECT_EQ(s.mstb, mstb);
    EXPECT_EQ(s.LayerTable[1], layers);
    EXPECT_EQ(s.KomPoints[3], (Pnt{7, 7}));
    EXPECT_EQ(TempBufer().Count(), 1);

    T2DElemList main;
    ASSERT_TRUE(FragmentToElemList(name, main, true));
    EXPECT_EQ(Describe(main), "L0,0>100,0 A100,30>0,30 @50,30 +#255");

    T2DElemList none;
    none.AddLine({5, 5}, {6, 6});
    {
        TDraftValueScope<bool> quiet(s.QuietMode, true);
        EXPECT_FALSE(FragmentToElemList(dir.filePath("missing.frw"), none, false));
    }
    EXPECT_EQ(Describe(none), "L5,5>6,6");
    EXPECT_EQ(s.CurrentOblOkn, &doc);
}

} // namespace
