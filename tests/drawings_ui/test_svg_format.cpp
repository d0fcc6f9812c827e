// The SVG object model: numbers, colours, units, the path parser, the
// transform and the writers.
#include "drawings/ui/SVGFormat.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The model read from a document text.
std::unique_ptr<TSVGRoot> SvgFmtRead(const char *Text, double Quality = 50)
{
    // The document is local and is destroyed on return, while the model lives on; the tests
    // therefore read only what LoadFrom has taken into the model.
    TNativeXml doc("svg");
    doc.LoadFromBytes(QByteArray(Text));
    auto root = std::make_unique<TSVGRoot>();
    TSVGReadContext ctx;
    ctx.Quality = Quality;
    root->LoadFrom(doc.Root(), ctx);
    return root;
}

struct TSvgFmtSeg
{
    double x1, y1, x2, y2;
};

// Takes only the direct children that are lines. Arcs and nested groups are passed over, so an
// index here can differ from the index in the group.
std::vector<TSvgFmtSeg> SvgFmtLines(const TSVGGroup &G)
{
    std::vector<TSvgFmtSeg> out;
    for (int i = 0; i < G.Count(); ++i)
        if (const auto *l = dynamic_cast<const TSVGLine *>(G.Items(i)))
            out.push_back({l->x1, l->y1, l->x2, l->y2});
    return out;
}

// Parses into a bare path, without a document or a root, and returns absolute coordinates even for
// relative commands.
std::vector<TSvgFmtSeg> SvgFmtPathLines(const char *D)
{
    TSVGPath path;
    TSVGReadContext ctx;
    path.ParsePathData(QString::fromUtf8(D), ctx);
    return SvgFmtLines(path);
}

} // namespace

TEST(SVGFormat, PathDataGivesLines)
{
    // In the quadratic case Q moves to (10, 0), L draws to (10, 10), t moves by (5, 5) to (15,
    // 15), and the last L draws from there: two lines in all. In the smooth case S ends at (4, 4)
    // and s adds (2, 2), so the only line starts at (6, 6).
    const struct {
        const char *Data;
        std::vector<TSvgFmtSeg> Lines;
    } cases[] = {
        // Pairs after a move are lines; Z closes back to the start.
        {"M 0 0 10 0 10 10 Z", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}},
        // Z closes the subpath that the last move began.
        {"M 0 0 L 10 0 M 20 20 L 30 20 Z", {{0, 0, 10, 0}, {20, 20, 30, 20}, {30, 20, 20, 20}}},
        // Relative commands from the current point.
        {"m 10 10 l 5 0 v 5 h -5 z", {{10, 10, 15, 10}, {15, 10, 15, 15}, {15, 15, 10, 15}, {10, 15, 10, 10}}},
        // Commas, line ends and letters next to numbers separate them.
        {"M0,0\r\nH10V10", {{0, 0, 10, 0}, {10, 0, 10, 10}}},
        // No close line when the path is back at its start already.
        {"M 0 0 L 5 0 L 0 0 Z", {{0, 0, 5, 0}, {5, 0, 0, 0}}},
        // Quadratic and smooth segments move without drawing.
        {"M 0 0 Q 5 5 10 0 L 10 10 t 5 5 L 0 0", {{10, 0, 10, 10}, {15, 15, 0, 0}}},
        {"M 0 0 S 1 1 4 4 s 1 1 2 2 L 0 0", {{6, 6, 0, 0}}},
        // Exponents are numbers, not commands.
        {"M 1e1 0 L 2E1 0", {{10, 0, 20, 0}}},
    };
    for (const auto &k : cases) {
        const auto got = SvgFmtPathLines(k.Data);
        // Stops on a different count, since the loop below indexes the expected lines by the
        // positions of the result.
        ASSERT_EQ(got.size(), k.Lines.size()) << k.Data;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x1, k.Lines[i].x1) << k.Data << " #" << i;
            EXPECT_EQ(got[i].y1, k.Lines[i].y1) << k.Data << " #" << i;
            EXPECT_EQ(got[i].x2, k.Lines[i].x2) << k.Data << " #" << i;
            EXPECT_EQ(got[i].y2, k.Lines[i].y2) << k.Data << " #" << i;
        }
    }
}

TEST(SVGFormat, MalformedPathDataFails)
{
    // The texts fail for different reasons: numbers with no command before them, a minus sign
    // inside a number, an unknown letter, numbers after Z, and too few numbers for a command. C
    // has four of its six here, and A six of its seven. "nan" is refused as well, so such a value
    // cannot enter the coordinates.
    for (const char *d : {"10-5", "M 10-5 0", "x 10 10", "# M 0 0", "10 10", "M 0 0 Z 5 5", "M 0", "M 0 0 L",
                          "M 0 0 L 1..5 2", "M 0 0 C 1 1 2 2", "M nan 0", "M 0 0 A 1 1 0 0 1 5"}) {
        TSVGPath path;
        TSVGReadContext ctx;
        EXPECT_THROW(path.ParsePathData(QString::fromUtf8(d), ctx), EConvertError) << d;
    }
}

TEST(SVGFormat, ArcsAndCubicsOfPathData)
{
    TSVGPath path;
    // Set before parsing, because the elements take the path's colour as they are made; the arc is
    // checked for it below.
    path.Color = 255;
    TSVGReadContext ctx;
    // The arc is relative: from (10, 0) its end offset (10, 0) leads to (20, 0), which is also
    // where the cubic starts.
    path.ParsePathData(QStringLiteral("M 10 0 a 5 6 30 1 0 10 0 C 30 0 40 0 50 0"), ctx);
    ASSERT_GE(path.Count(), 2);
    const auto *a = dynamic_cast<const TSVGArc *>(path.Items(0));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->StartP.x, 10);
    EXPECT_EQ(a->EndP.x, 20);
    EXPECT_EQ(a->rx, 5);
    EXPECT_EQ(a->ry, 6);
    EXPECT_EQ(a->x_axis_rotation, 30);
    EXPECT_EQ(a->large_arc_flag, 1);
    EXPECT_EQ(a->sweep_flag, 0);
    EXPECT_EQ(a->Color, 255u);
    // The straight cubic: P1, t = 1/4, t = 3/4, P4 as three lines.
    const auto lines = SvgFmtLines(path);
    // The cubic runs evenly from 20 to 50, so t = 1/4 gives 20 + 7.5 = 27.5 and t = 3/4 gives 20 +
    // 22.5 = 42.5. The arc at index 0 is not counted among these lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].x1, 20);
    EXPECT_DOUBLE_EQ(lines[0].x2, 27.5);
    EXPECT_DOUBLE_EQ(lines[1].x2, 42.5);
    EXPECT_EQ(lines[2].x2, 50);
}

TEST(SVGFormat, NumbersTakeEitherDecimalMark)
{
    const struct {
        const char *Text;
        double Value;
    } good[] = {{"1,5", 1.5}, {"1.5", 1.5}, {" -2.25 ", -2.25}, {"1e3", 1000}, {"+4", 4}, {".5", 0.5}, {"5.", 5}};
    for (const auto &k : good)
        EXPECT_EQ(SVGStrToFloat(QString::fromUtf8(k.Text)), k.Value) << k.Text;
    // The whole text must be one finite number. A second decimal mark, an exponent without digits,
    // hexadecimal notation and a value too large for a double (1e999) all raise the error and do
    // not yield a partial result.
    for (const char *t : {"", "abc", "10-5", "1.5.5", "1,5,5", "1e", "inf", "nan", "0x10", "1e999", "--1"})
        EXPECT_THROW(SVGStrToFloat(QString::fromUtf8(t)), EConvertError) << t;
}

TEST(SVGFormat, Colours)
{
    // Red is in the lowest byte and blue in the third, so "#123456" becomes 0x563412. Keywords are
    // matched in lower case only: "RED" gives 0 without an error, as do the short "#0F0" and the
    // rgb() form.
    const struct {
        const char *Text;
        uint32_t Value;
    } cases[] = {{"red", 255},          {"#00FF00", 65280},   {"#0F0", 0},       {"none", 0},
                 {"rgb(255,0,0)", 0},   {"#0000ff", 0xFF0000}, {"RED", 0},       {"grey", 0x808080},
                 {"cyan", 0xFFFF00},    {"aqua", 0xFFFF00},    {"#123456", 0x563412}};
    for (const auto &k : cases)
        EXPECT_EQ(SVGStrToColor(QString::fromUtf8(k.Text)), k.Value) << k.Text;
    EXPECT_THROW(SVGStrToColor(QStringLiteral("#GG0000")), EConvertError);
    // Has the right length, but a space and a sign stand among the digits. A lenient integer
    // conversion could accept such pieces, so each character must be a hex digit.
    EXPECT_THROW(SVGStrToColor(QStringLiteral("#00 +10")), EConvertError);
    EXPECT_EQ(SVGColorToStr(255), QStringLiteral("#FF0000"));
    // A value with bits above the low 24 is written as black. Simply masking them off would give
    // "#FFFFFF" here.
    EXPECT_EQ(SVGColorToStr(0x1FFFFFFF), QStringLiteral("#000000"));
}

// The keyword table against Qt's own list of the SVG colour names.
TEST(SVGFormat, ColourKeywordsAgreeWithQt)
{
    EXPECT_EQ(SVGColorKeywordCount(), 147);
    int checked = 0;
    for (const QString &name : QColor::colorNames()) {
        if (name == QLatin1String("transparent"))
            continue;
        const QColor c = QColor::fromString(name);
        // Packs the channels in the order SVGStrToColor uses, red lowest: for a pure blue this
        // gives 0xFF0000.
        const uint32_t want = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
        EXPECT_EQ(SVGStrToColor(name), want) << name.toStdString();
        ++checked;
    }
    // Proves that the loop really compared 147 names; together with the table's own count this
    // leaves no keyword unmatched on either side.
    EXPECT_EQ(checked, 147);
}

TEST(SVGFormat, RootScale)
{
    // Scale is view units per millimetre: 200 / 100 mm = 2, and likewise 10cm is 100 mm. Two
    // inches are 50.8 mm, so 50.8 / 50.8 = 1. A width without a unit counts as millimetres. The
    // 1e300 / 1e-300 row overflows the division and falls back to 1, as does a width in percent.
    const struct {
        const char *Attrs;
        double Scale;
    } cases[] = {
        {R"(width="100mm" height="50mm" viewBox="0 0 200 100")", 2},
        {R"(width="10cm" height="5cm" viewBox="0 0 200 100")", 2},
        {R"(width="2in" height="1in" viewBox="0 0 50.8 25.4")", 1},
        {R"(width="100" height="50" viewBox="0,0,200,100")", 2},
        {R"(width="100,5mm" height="50mm" viewBox="0 0 201 100")", 2},
        // Missing attributes leave one unit a millimetre.
        {R"(width="100mm" viewBox="0 0 200 100")", 1},
        {R"(width="100mm" height="50mm")", 1},
        // Widths or view widths that are not above 0 or not finite.
        {R"(width="0mm" height="50mm" viewBox="0 0 200 100")", 1},
        {R"(width="-10mm" height="50mm" viewBox="0 0 200 100")", 1},
        {R"(width="100mm" height="50mm" viewBox="0 0 0 100")", 1},
        {R"(width="1e-300" height="50mm" viewBox="0 0 1e300 100")", 1},
        {R"(width="100%" height="100%" viewBox="0 0 200 100")", 1},
    };
    for (const auto &k : cases) {
        const QByteArray text = QByteArray("<svg ") + k.Attrs + "><line x2=\"1\"/></svg>";
        EXPECT_DOUBLE_EQ(SvgFmtRead(text.constData())->Scale, k.Scale) << k.Attrs;
    }
    // Two kinds of failure: a viewBox with too few numbers is a range error, while a width that is
    // not a number is a conversion error.
    EXPECT_THROW(SvgFmtRead(R"(<svg width="1" height="1" viewBox="0 0"/>)"), ERangeError);
    EXPECT_THROW(SvgFmtRead(R"(<svg width="abc" height="1" viewBox="0 0 1 1"/>)"), EConvertError);
}

TEST(SVGFormat, ElementsAndGroups)
{
    const auto root = SvgFmtRead(R"(<svg>
        <line id="a" x1="1" y1="2" x2="3,5" stroke="red"/>
        <circle cx="5" cy="6" r="7"/>
        <rect x="1" y="2" width="3" height="4"/>
        <g><text>x</text><ellipse rx="1" ry="2"/></g>
        <G id="big"><LINE x2="1"/></G>
        <symbol><line x2="1"/></symbol>
        <polyline points="0,0 10,0 10,10" stroke="blue"/>
        <polygon points="0 0 10 0 10 10"/>
        <polygon points="0 0 10 0 0 0"/>
        <path d=""/>
        <unknown><line x2="1"/></unknown>
    </svg>)");
    // Line, circle, rect, the group "big", symbol, polyline and two polygons make eight. The first
    // group, the path with empty data and the unknown element with its child add nothing, so the
    // later indexes close up.
    ASSERT_EQ(root->Count(), 8);
    const auto *l = dynamic_cast<const TSVGLine *>(root->Items(0));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Name, QStringLiteral("a"));
    EXPECT_EQ(l->Color, 255u);
    EXPECT_EQ(l->x2, 3.5);
    // The element has no y2, and a missing coordinate reads as 0.
    EXPECT_EQ(l->y2, 0);
    const auto *c = dynamic_cast<const TSVGCircle *>(root->Items(1));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->r, 7);
    // The group of unsupported elements is dropped; names are compared in
    // lower case.
    const auto *g = dynamic_cast<const TSVGGroup *>(root->Items(3));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Name, QStringLiteral("big"));
    // A symbol is read as a group; without an id it gets the default name.
    EXPECT_EQ(dynamic_cast<const TSVGGroup *>(root->Items(4))->Name, QStringLiteral("Группа"));
    const auto *pl = dynamic_cast<const TSVGPolyline *>(root->Items(5));
    ASSERT_TRUE(pl);
    EXPECT_FALSE(pl->ClosePath());
    EXPECT_EQ(pl->Name, QStringLiteral("Полилиния"));
    // Three points give two lines, since a polyline is not closed. Each line takes the stroke of
    // its parent: blue is 0xFF0000 with red in the lowest byte.
    ASSERT_EQ(pl->Count(), 2);
    EXPECT_EQ(dynamic_cast<const TSVGLine *>(pl->Items(1))->Color, 0xFF0000u);
    const auto *pg = dynamic_cast<const TSVGPolygon *>(root->Items(6));
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->Name, QStringLiteral("Полигон"));
    // The same three points as a polygon give three lines, the third leading back to the first
    // point.
    ASSERT_EQ(pg->Count(), 3);
    // The closing line also when the last point is the first.
    EXPECT_EQ(dynamic_cast<const TSVGPolygon *>(root->Items(7))->Count(), 3);
}

TEST(SVGFormat, MalformedAttributesFail)
{
    // One fault per document: an odd number of coordinates, no points, a bad colour, a matrix of
    // five numbers, a bad coordinate and bad path data. The matrix text contains a bracket
    // followed by a quote, which would end a plain raw string early, hence its x delimiter. Only
    // the failure is required, not its class.
    for (const char *t : {R"(<svg><polyline points="5"/></svg>)", R"(<svg><polygon points=""/></svg>)",
                          R"(<svg><line stroke="#GG0000" x2="1"/></svg>)",
                          R"x(<svg><g transform="matrix(1 0 0 1 5)"><line x2="1"/></g></svg>)x",
                          R"(<svg><line x1="abc"/></svg>)", R"(<svg><path d="10-5"/></svg>)"}) {
        EXPECT_ANY_THROW(SvgFmtRead(t)) << t;
    }
}

// matrix(a b c d e f) maps (x, y) to (a x + c y + e, b x + d y + f); a skew
// and a mirror about the diagonal are where reading b and c the other way
// round goes wrong.
TEST(SVGFormat, MatrixMapsAsSvgDoes)
{
    const struct {
        const char *Transform;
        double x, y, wx, wy;
    } cases[] = {
        {"matrix(1 0 0 1 100 0)", 0, 0, 100, 0},
        {"matrix(1 0 0.5 1 0 0)", 0, 10, 5, 10},   // skew along x
        {"matrix(1 0.5 0 1 0 0)", 10, 0, 10, 5},   // skew along y
        {"matrix(0 1 1 0 0 0)", 3, 7, 7, 3},       // mirror about the diagonal
        {"matrix(0 1 -1 0 0 0)", 1, 0, 0, 1},      // a quarter turn
        {"matrix(2,0,0,2,1,1)", 1, 1, 3, 3},       // commas between the numbers
        {"translate(5 5)", 1, 1, 1, 1},            // other forms are passed over
    };
    for (const auto &k : cases) {
        const QByteArray text = QByteArray("<svg><g transform=\"") + k.Transform + "\"><line x2=\"1\"/></g></svg>";
        const auto root = SvgFmtRead(text.constData());
        ASSERT_EQ(root->Count(), 1);
        // The group carries the transform, so the point is mapped with the group's matrix. For the
        // skew along x, (0, 10) gives x = 0 + 0.5 * 10 = 5 and y = 10.
        const T2DPoint p = Transform2DPoint(T2DPoint{k.x, k.y}, root->Items(0)->Transform);
        EXPECT_NEAR(p.x, k.wx, 1e-12) << k.Transform;
        EXPECT_NEAR(p.y, k.wy, 1e-12) << k.Transform;
    }
}

TEST(SVGFormat, GroupsNestedTooDeepFail)
{
    // Levels counts the g elements only, not the svg element around them.
    auto nested = [](int Levels) {
        QByteArray t = "<svg>";
        for (int i = 0; i < Levels; ++i)
            t += "<g>";
        t += "<line x2=\"1\"/>";
        for (int i = 0; i < Levels; ++i)
            t += "</g>";
        return t + "</svg>";
    };
    // The temporary byte array lives to the end of the full expression, so the pointer stays valid
    // while the document is read. The limit itself is still accepted and one level more is
    // refused.
    EXPECT_NO_THROW(SvgFmtRead(nested(SVGMaxGroupDepth).constData()));
    EXPECT_THROW(SvgFmtRead(nested(SVGMaxGroupDepth + 1).constData()), ERangeError);
    // Far beyond the limit the result must be the same exception, so the depth has to be checked
    // on the way down and not after the recursion.
    EXPECT_THROW(SvgFmtRead(nested(10000).constData()), ERangeError);
}

TEST(SVGFormat, PathStrings)
{
    TSVGCircle c;
    c.x = 1;
    c.y = 2;
    c.r = 1.5;
    // A circle is written as two half arcs: from the centre (1, 2) left by the radius 1.5, then 3
    // to the right and 3 back, 3 being the diameter.
    EXPECT_EQ(c.PathStr(), QStringLiteral("M1,2m-1.5,0a1.5,1.5 0 1,0 3,0a1.5,1.5 0 1,0 -3,0"));
    TSVGLine l(0, 0, 10.5, -2);
    // True writes the start point as a move; false leaves it out, for a segment that continues
    // from the end of the one before.
    EXPECT_EQ(l.PathStr(true), QStringLiteral("M0,0L10.5,-2"));
    EXPECT_EQ(l.PathStr(false), QStringLiteral("L10.5,-2"));
    TSVGArc a;
    a.StartP = {1, 1};
    a.EndP = {3, 1};
    a.rx = a.ry = 1;
    a.large_arc_flag = 1;
    // The rotation and the sweep flag are not set above and are written as 0.
    EXPECT_EQ(a.PathStr(true), QStringLiteral("M1,1A1,1 0 1,0 3,1"));
    EXPECT_EQ(a.PathStr(false), QStringLiteral("A1,1 0 1,0 3,1"));
}

// The writers: a point as the decimal mark whatever the system's, the
// transform as SVG reads it, and what they write reads back the same.
TEST(SVGFormat, WritersRoundTrip)
{
    const TFormatSettings saved = FormatSettings;
    // A comma is set globally to show that the writers do not use it. The old settings return
    // right after saving and ahead of the first check, so a failing ASSERT cannot leave the comma
    // to other tests.
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    TSVGRoot root;
    root.G1 = {0, 0};
    root.G2 = {200.5, 100};
    auto *g = static_cast<TSVGGroup *>(root.Add(std::make_unique<TSVGGroup>()));
    // The fields run by column of the result: x' = m11 x + m21 y + m31 and y' = m12 x + m22 y +
    // m32. SVG wants a b c d e f, that is m11 m12 m21 m22 m31 m32, so 0.25 is written before 0.5
    // and the offsets 3 and 4 come last.
    g->Transform = T2DMatrix{1, 0.5, 3, 0.25, 1, 4};   // m11 m21 m31 m12 m22 m32
    auto *l = static_cast<TSVGLine *>(g->Add(std::make_unique<TSVGLine>(0.5, 1.5, 10, 20)));
    l->Color = 255;
    auto p = std::make_unique<TSVGPath>();
    p->Add(std::make_unique<TSVGLine>(0, 0, 10, 0));
    // Starts where the first line ends, so the writer continues the path with L and needs no
    // second move.
    p->Add(std::make_unique<TSVGLine>(10, 0, 10, 10.25));
    p->WriteClose = true;
    root.Add(std::move(p));
    root.Add(std::make_unique<TSVGGroup>());   // empty: not written
    TNativeXml doc("svg");
    root.SaveTo(doc.Root());
    const QByteArray bytes = doc.SaveToBytes();
    FormatSettings = saved;

    EXPECT_TRUE(bytes.contains(R"(width="200.5mm")")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"(viewBox="0 0 200.5 100")")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"(transform="matrix(1 0.25 0.5 1 3 4 )")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"(d="M0,0L10,0L10,10.25z")")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"(stroke="#FF0000")")) << bytes.constData();
    // With the comma in use, the width 200.5 and the coordinate 0.5 would both contain this text.
    // The commas between path coordinates do not match it.
    EXPECT_FALSE(bytes.contains("0,5")) << bytes.constData();

    TNativeXml back("svg");
    back.LoadFromBytes(bytes);
    TSVGRoot again;
    TSVGReadContext ctx;
    again.LoadFrom(back.Root(), ctx);
    // The width in millimetres and the view width are both 200.5, so the scale comes back as 1.
    EXPECT_DOUBLE_EQ(again.Scale, 1);
    // Three children were added, but the empty group is not written; the group with the line and
    // the path remain, in that order, which the casts below rely on.
    ASSERT_EQ(again.Count(), 2);
    const T2DMatrix &m = again.Items(0)->Transform;
    EXPECT_EQ(m.m11, 1);
    EXPECT_EQ(m.m21, 0.5);
    EXPECT_EQ(m.m31, 3);
    EXPECT_EQ(m.m12, 0.25);
    EXPECT_EQ(m.m22, 1);
    EXPECT_EQ(m.m32, 4);
    const auto *rl = dynamic_cast<const TSVGLine *>(static_cast<TSVGGroup *>(again.Items(0))->Items(0));
    ASSERT_TRUE(rl);
    EXPECT_EQ(rl->x1, 0.5);
    EXPECT_EQ(rl->Color, 255u);
    // Two lines were written; the closing z reads back as a third, from (10, 10.25) to (0, 0).
    EXPECT_EQ(static_cast<TSVGGroup *>(again.Items(1))->Count(), 3);
}
