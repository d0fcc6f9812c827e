// The grips of special signs by number, on signs laid out by hand as their
// builders lay them out, and signs whose parts do not fit their number
// (damaged or foreign files): those show their anchor only.
#include "draft2d/editor/SignGrips.h"

#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct TSignPart
{
    enum { Line, Text, Circle } Kind;
    Pnt A, B;            // line ends; text reference point A; circle centre A, radius B.xp
    uint16_t Start = 0;  // end type at the start of a line
    const char *Txt = "";
};

TSignPart L(Pnt A, Pnt B, uint16_t Start = 0)
{
    return {TSignPart::Line, A, B, Start};
}
TSignPart T(Pnt A, const char *Txt)
{
    return {TSignPart::Text, A, {}, 0, Txt};
}

std::unique_ptr<TSpecznak> MakeSign(int Number, Pnt Anchor, const std::vector<TSignPart> &Parts)
{
    auto s = std::make_unique<TSpecznak>(TPColor{0, true});
    s->nomspc = Number;
    s->Tp = Anchor;
    for (const TSignPart &p : Parts) {
        switch (p.Kind) {
        case TSignPart::Line: s->Structur.Add(std::make_unique<TLin>(TPColor{}, 2, p.Start, 0, -1, LIN{p.A, p.B})); break;
        case TSignPart::Circle: s->Structur.Add(std::make_unique<TOkr>(TPColor{}, 2, -1, OKR{p.A, p.B.xp})); break;
        case TSignPart::Text: {
            auto t = std::make_unique<TText>(TPColor{});
            t->Tte.tp = p.A;
            t->Tte.txt = p.Txt;
            t->Tte.hsim = 3.5;
            s->Structur.Add(std::move(t));
            break;
        }
        }
    }
    return s;
}

// Leader (0,0)-(10,10), shelf to (30,10), Text 1 above and Text 2 below.
std::vector<TSignPart> ShelfSign()
{
    return {L({0, 0}, {10, 10}, 1), L({10, 10}, {30, 10}), T({12, 12}, "A"), T({12, 4.5}, "B")};
}

struct Case
{
    int Number;
    Pnt Anchor;
    std::vector<TSignPart> Parts;
    std::vector<Pnt> Grips;
    std::vector<const char *> Texts;   // current text first
};

void Check(const Case &c, bool Damaged = false)
{
    auto s = MakeSign(c.Number, c.Anchor, c.Parts);
    const TSignGrips g = SpecznakGrips(*s);
    EXPECT_EQ(g.Damaged, Damaged) << c.Number;
    ASSERT_EQ(g.Points.size(), c.Grips.size()) << c.Number;
    for (size_t i = 0; i < c.Grips.size(); ++i) {
        EXPECT_DOUBLE_EQ(g.Points[i].xp, c.Grips[i].xp) << c.Number << " grip " << i;
        EXPECT_DOUBLE_EQ(g.Points[i].yp, c.Grips[i].yp) << c.Number << " grip " << i;
    }
    ASSERT_EQ(g.Texts.size(), c.Texts.size()) << c.Number;
    for (size_t i = 0; i < c.Texts.size(); ++i)
        EXPECT_EQ(g.Texts[i].txt, c.Texts[i]) << c.Number << " text " << i;
}

} // namespace

TEST(SignGrips, ByNumberOnBuiltLayouts)
{
    std::vector<Case> cases;
    // 1..18: anchor, bend, shelf end, first text.
    for (int n = 1; n <= 18; ++n)
        cases.push_back({n, {0, 0}, ShelfSign(), {{0, 0}, {10, 10}, {30, 10}, {12, 12}}, {"A", "B"}});
    // A sign without texts: anchor, bend and shelf end.
    cases.push_back({3, {0, 0}, {L({0, 0}, {10, 10}, 1), L({10, 10}, {30, 10})}, {{0, 0}, {10, 10}, {30, 10}}, {}});
    // 19: leader with end type 4, then text and shelf per line, then the connecting line.
    cases.push_back({19,
                     {0, 0},
                     {L({0, 0}, {10, 10}, 4), T({12, 12}, "1"), L({10, 10}, {20, 10}), T({12, 2.5}, "2"),
                      L({10, 0.5}, {20, 0.5}), L({10, 10}, {10, 0.5})},
                     {{0, 0}, {10, 10}, {12, 12}},
                     {"1"}});
    // 23..26: leader, flat frame: left border, text, cell border, lower and upper borders.
    const std::vector<TSignPart> flat = {L({0, 0}, {10, 10}, 13), L({10, 10}, {20, 10}), L({20, 10}, {20, 18.5}),
                                         T({24, 12.5}, "K"), L({30, 10}, {30, 18.5}), L({20, 10}, {30, 10}),
                                         L({30, 18.5}, {20, 18.5})};
    for (int n = 23; n <= 26; ++n)
        cases.push_back({n, {0, 0}, flat, {{0, 0}, {10, 10}, {20, 10}, {24, 12.5}, {30, 18.5}}, {"K"}});
    // 27..30: the upright frame: lower border, text, cell border, right and left borders.
    const std::vector<TSignPart> upright = {L({0, 0}, {10, 10}, 1), L({10, 10}, {20, 10}),
                                            L({20, 10}, {11.5, 10}), T({17.5, 14}, "K"), L({20, 20}, {11.5, 20}),
                                            L({20, 10}, {20, 20}), L({11.5, 20}, {11.5, 10})};
    for (int n = 27; n <= 30; ++n)
        cases.push_back({n, {0, 0}, upright, {{0, 0}, {10, 10}, {20, 10}, {17.5, 14}, {11.5, 20}}, {"K"}});
    // The last line's start in line with the text grip gives its end.
    cases.push_back({23,
                     {0, 0},
                     {L({0, 0}, {20, 10}), T({24, 12.5}, "K"), L({24, 18.5}, {20, 18.5})},
                     {{0, 0}, {24, 12.5}, {20, 18.5}},
                     {"K"}});
    // 40: strokes of the path (0,0)-(40,0)-(40,40), the two arrows, the letters.
    cases.push_back({40,
                     {0, 0},
                     {L({-3, 0}, {7, 0}), L({40, 0}, {35, 0}), L({40, 0}, {40, 5}), L({40, 43}, {40, 33}),
                      L({40, 40}, {55, 40}, 1), L({0, 0}, {15, 0}, 1), T({51, 41}, "A"), T({11, 1}, "Б")},
                     {{0, 0}, {40, 0}, {40, 40}, {51, 41}, {11, 1}},
                     {"Б"}});
    // 47: leader to the first target, shelf, Text 1 and 2, a further leader.
    cases.push_back({47,
                     {0, 0},
                     {L({0, 0}, {10, 10}, 1), L({10, 10}, {30, 10}), T({12, 12}, "A"), T({12, 4.5}, "B"),
                      L({5, 20}, {10, 10}, 1)},
                     {{10, 10}, {30, 10}, {0, 0}, {5, 20}, {12, 12}},
                     {"A", "B"}});
    for (const Case &c : cases)
        Check(c);
}

TEST(SignGrips, WorkPoint3OfTheSectionLine)
{
    auto s = MakeSign(40, {0, 0},
                      {L({-3, 0}, {7, 0}), L({40, 0}, {35, 0}), L({40, 0}, {40, 5}), L({40, 43}, {40, 33}),
                       L({40, 40}, {55, 40}, 1), L({0, 0}, {15, 0}, 1)});
    const TSignGrips g = SpecznakGrips(*s);
    ASSERT_TRUE(g.WorkPoint3);
    EXPECT_EQ(g.WorkPoint3->xp, 55);
    EXPECT_EQ(g.WorkPoint3->yp, 40);
}

TEST(SignGrips, PartsThatDoNotFitShowTheAnchorOnly)
{
    const Pnt a{7, 8};
    const std::vector<Case> damaged = {
        {5, a, {}, {a}, {}},                                           // no parts at all
        {5, a, {T({1, 1}, "x"), L({0, 0}, {1, 1})}, {a}, {}},          // a text where the leader goes
        {12, a, {L({0, 0}, {1, 1}), L({1, 1}, {2, 1}), L({2, 2}, {3, 3})}, {a}, {}},   // a line for the text
        {19, a, {L({0, 0}, {1, 1}), L({1, 1}, {2, 2})}, {a}, {}},      // no text after the leader
        {23, a, {L({0, 0}, {1, 1}), {TSignPart::Circle, {0, 0}, {1, 0}}, T({1, 1}, "x")}, {a}, {}},
        {39, a, {L({0, 0}, {1, 1})}, {a}, {}},                         // the letter missing
        {40, a, {L({-3, 0}, {7, 0}), L({40, 0}, {35, 0})}, {a}, {}},   // no arrow
        {47, a, {L({0, 0}, {1, 1}, 1)}, {a}, {}},                      // no shelf
        {50, a, {}, {a}, {}},
        {52, a, {L({0, 0}, {1, 1})}, {a}, {}},
    };
    for (const Case &c : damaged)
        Check(c, true);
    // Numbers without grips stay without, whatever their parts.
    for (int n : {0, 34, 48, 49, 53, 200})
        Check({n, a, ShelfSign(), {}, {}});
}
