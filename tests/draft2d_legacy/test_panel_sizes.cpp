// A panel's sizes, edge lengths and band parts for specifications, and the
// lists of its materials and fasteners.
#include "draft2d/model/geom.h"

#include "LegacyFixtures.h"

#include <numbers>

namespace {

// Builds small panels in memory and compares the figures they report with numbers worked out by
// hand. A test takes a rectangle from RectPanel or draws lines and arcs into KonturPaneli, then
// adds materials, bands or fasteners. Where bands matter, they go into OblRasklad first and
// NewKromka runs before anything is measured. The Dai_ calls hand their results back through
// reference arguments; Figures gathers those of Dai_ParamPaneli in one struct, while the band
// parts land in the TMasDl that the caller passes and inspects afterwards.
class PanelSizesTest : public LegacyTest
{
protected:
    // A band on the edge through At, of kind Kind, Dlina thick.
    static std::unique_ptr<TKrepeg> Band(const Pnt &At, int Kind, double Param2 = 0, double Diam = 0,
                                         const QString &Name = QStringLiteral("ПВХ"))
    {
        auto k = std::make_unique<TKrepeg>(0, 0);
        k->Tipkr = Kind;
        k->tp2 = At;
        k->Dlina = 2;
        // Param2 steers two things in these tests: -1 drops the length allowance, and 3 or -3 puts
        // the band into a group.
        k->Param2 = Param2;
        k->Diam = Diam;
        k->txt = Name;
        return k;
    }
    static void Material(TBlockM &P, double Thickness, int Type = 1, double Width = 0)
    {
        // AddNew wants the width before the type, the reverse of this helper's own order, so the
        // two must stay crossed over here.
        P.ParamM.AddNew(QStringLiteral("ЛДСП"), QString(), Thickness, Width, Type);
    }

    // g1 and g2 are the sizes along and across the grain and s is the area. d1 sums the edges
    // parallel to the axes, d2 the curved ones and d3 the slanted ones.
    struct TFigures
    {
        double g1, g2, s, dl, d1, d2, d3;
    };
    static TFigures Figures(TBlockM &P, TMasDl &MR)
    {
        // Zeroed first, so that an output the call leaves alone reads as 0 and not as a random
        // value.
        TFigures f{};
        P.Dai_ParamPaneli(f.g1, f.g2, f.s, f.dl, f.d1, f.d2, f.d3, MR);
        return f;
    }
};

TEST_F(PanelSizesTest, PlainRectangleAlongTheGrain)
{
    struct Case
    {
        const char *Orient;
        int Tip;
        double G1, G2;
    };
    // "W" puts the horizontal 600 first and "H" the vertical 400. With "N" the type decides: type
    // 1 gives 400 first, type 2 gives 600. An empty orientation on type 3 gives 400.
    const Case cases[] = {
        {"H", 1, 400, 600}, {"W", 1, 600, 400}, {"N", 1, 400, 600}, {"N", 2, 600, 400}, {"", 3, 400, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Orient) + " type " + std::to_string(c.Tip));
        auto p = RectPanel(c.Tip, 1, 600, 400);
        Material(*p, 16);
        p->SetOrient(QString::fromLatin1(c.Orient));
        TMasDl mr;
        const TFigures f = Figures(*p, mr);
        EXPECT_DOUBLE_EQ(f.g1, c.G1);
        EXPECT_DOUBLE_EQ(f.g2, c.G2);
        // Area 600 · 400 and perimeter 2 · (600 + 400) are the same in all cases, since the
        // orientation swaps just the two sizes.
        EXPECT_DOUBLE_EQ(f.s, 240000);
        EXPECT_DOUBLE_EQ(f.dl, c.G1);
        EXPECT_DOUBLE_EQ(f.d1, 2000);
        EXPECT_DOUBLE_EQ(f.d2, 0);
        EXPECT_DOUBLE_EQ(f.d3, 0);
        EXPECT_EQ(mr.Count(), 0);
    }
}

TEST_F(PanelSizesTest, EdgeKindsGoToTheirSums)
{
    // A 600 x 400 outline with a chamfer, an inner hole and a slot edge.
    auto p = std::make_unique<TBlockM>(3, TPColor{0, false});
    Material(*p, 16);
    p->SetOrient(QStringLiteral("W"));
    TOblBufer &k = *p->KonturPaneli();
    const TPColor c{0, false};
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 0}, {600, 0}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{600, 0}, {600, 370}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{600, 370}, {570, 400}});   // slanted, 30·√2
    AddLin(&k, c, 1, 0, 0, -1, LIN{{570, 400}, {0, 400}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 400}, {0, 0}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{100, 100}, {200, 100}});    // inner horizontal
    AddLin(&k, c, 4, 0, 0, -1, LIN{{100, 200}, {200, 200}});    // an axis: not an edge
    AddOkr(&k, c, 1, -1, OKR{{300, 200}, 10});
    TMasDl mr;
    const TFigures f = Figures(*p, mr);
    EXPECT_NEAR(f.d3, 30 * std::sqrt(2.0), 1e-9);
    // The straight sides as drawn add up to 600 + 370 + 570 + 400 = 1940, but the expected sum
    // takes the full 600 x 400 box, 2000, plus the inner line of 100. Counting the axis line too
    // would give 2200.
    EXPECT_NEAR(f.d1, 2000 + 100, 1e-9);
    EXPECT_NEAR(f.d2, 2 * std::numbers::pi * 10, 1e-9);
}

TEST_F(PanelSizesTest, BandPartsTakeTheirLengthsAndAreas)
{
    struct Case
    {
        const char *Name;
        int Kind;
        double Param2, Diam, Thickness;   // Thickness < 0: no material
        double Length, Area;
    };
    // The allowance is added at both ends: 500 + 2 · 2 = 504, and the area is that length times
    // the panel's thickness, 504 · 16 = 8064.
    const Case cases[] = {
        {"no allowance with Param2 -1", 1, -1, 2, 16, 500, 500 * 16},
        {"allowance 2·Diam with Param2 0", 1, 0, 2, 16, 504, 504 * 16},
        {"kind 0 adds no area", 0, 0, 2, 16, 504, 0},
        {"a panel without materials is 0 thick", 1, 0, 2, -1, 504, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = RectPanel(1, 1, 500, 300);
        if (c.Thickness >= 0)
            Material(*p, c.Thickness);
        // The point (250, 300) is the middle of the top edge, which is how the band finds the edge
        // it belongs to.
        p->OblRasklad.Add(Band({250, 300}, c.Kind, c.Param2, c.Diam));
        // Must come after the band is added and before the figures are taken; the trimmed height
        // expected below depends on it.
        p->NewKromka();
        TMasDl mr;
        const TFigures f = Figures(*p, mr);
        ASSERT_EQ(mr.Count(), 1);
        const TZapdl &z = mr.Items(0);
        EXPECT_DOUBLE_EQ(z.dlk1, c.Length);
        EXPECT_DOUBLE_EQ(z.dlk2, 0);
        EXPECT_DOUBLE_EQ(z.s, c.Area);
        EXPECT_EQ(z.tipP, c.Kind);
        EXPECT_EQ(z.tl, 2);
        EXPECT_EQ(z.imj, QStringLiteral("ПВХ"));
        // The trimmed contour: 2 off the top edge.
        EXPECT_DOUBLE_EQ(f.g2, 500);
        // Height 300 less the band's 2. The width stays 500 because no band lies on the left or
        // right edge.
        EXPECT_DOUBLE_EQ(f.g1, 298);
    }
}

TEST_F(PanelSizesTest, GroupedPartsMerge)
{
    // A strip 500 long with a round end: a straight band grouped 3 and one on
    // the arc grouped -3, and a third band of its own.
    auto p = std::make_unique<TBlockM>(1, TPColor{0, false});
    Material(*p, 16);
    TOblBufer &k = *p->KonturPaneli();
    const TPColor c{0, false};
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 0}, {500, 0}});
    // A half circle from (500, 0) to (500, 100) around the centre (500, 50). It bulges to the
    // right, so its middle is (550, 50), where the second band is placed.
    DUGA d;
    d.ORN = true;
    d.pl1 = {500, 0};
    d.pl2 = {500, 100};
    d.pl3 = {500, 50};
    AddDug(&k, c, 1, 0, 0, -1, d);
    AddLin(&k, c, 1, 0, 0, -1, LIN{{500, 100}, {0, 100}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 100}, {0, 0}});
    p->OblRasklad.Add(Band({250, 0}, 1, 3));
    p->OblRasklad.Add(Band({550, 50}, 1, -3));
    p->OblRasklad.Add(Band({0, 50}, 1, 0));
    p->NewKromka();
    TMasDl mr;
    Figures(*p, mr);
    // Three bands give two parts: 3 and -3 share one absolute value and merge, while Param2 0
    // stays apart.
    ASSERT_EQ(mr.Count(), 2);
    const double arc = 50 * std::numbers::pi;
    const TZapdl &g = mr.Items(0);
    EXPECT_EQ(g.ParamFFF, 3);
    EXPECT_NEAR(g.dlk1, 0, 1e-9);
    // The merged length goes to dlk2 and leaves dlk1 at 0: 500 + 50π is about 657.08. Diam is 0,
    // so no allowance is added.
    EXPECT_NEAR(g.dlk2, 500 + arc, 1e-9);
    // The thicknesses of the merged bands add up, 2 + 2.
    EXPECT_NEAR(g.tl, 4, 1e-9);
    EXPECT_NEAR(g.s, (500 + arc) * 16, 1e-6);
    EXPECT_EQ(mr.Items(1).ParamFFF, 0);
    EXPECT_NEAR(mr.Items(1).dlk1, 100, 1e-9);
}

TEST_F(PanelSizesTest, BentPanelExtent)
{
    struct Case
    {
        const char *Name;
        std::vector<double> Materials;
        double W;
    };
    // The width is half of the 1000 long contour less the thicknesses of all materials: 1000 / 2 -
    // (16 + 4) = 480.
    const Case cases[] = {
        {"two materials", {16, 4}, 500 - 20},
        {"no material counts 0 thick", {}, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A bent panel whose contour is 1000 long (a U of 300 + 400 + 300).
        auto p = std::make_unique<TBlockM>(7, TPColor{0, false});
        // The height of a bent panel comes from Z, as its contour describes the bend seen from the
        // end.
        p->Z = 720;
        for (double t : c.Materials)
            Material(*p, t);
        TOblBufer &k = *p->KonturPaneli();
        const TPColor col{0, false};
        AddLin(&k, col, 1, 0, 0, -1, LIN{{0, 300}, {0, 0}});
        AddLin(&k, col, 1, 0, 0, -1, LIN{{0, 0}, {400, 0}});
        AddLin(&k, col, 1, 0, 0, -1, LIN{{400, 0}, {400, 300}});
        double h, w;
        p->Dai_HW(h, w);
        EXPECT_DOUBLE_EQ(h, 720);
        EXPECT_DOUBLE_EQ(w, c.W);
        // Sizes along the grain: a bent panel always swaps, whatever its orientation.
        for (const char *o : {"W", "H"}) {
            p->SetOrient(QString::fromLatin1(o));
            TMasDl mr;
            const TFigures f = Figures(*p, mr);
            EXPECT_DOUBLE_EQ(f.g1, 720) << o;
            EXPECT_DOUBLE_EQ(f.g2, c.W) << o;
        }
        double a, b, a1, b1, a2, b2;
        p->Dai_GabPaneli(a, b, a1, b1, a2, b2);
        EXPECT_DOUBLE_EQ(a, 720);
        EXPECT_DOUBLE_EQ(b2, c.W);
    }
}

TEST_F(PanelSizesTest, GabaritTrimmedAndExtended)
{
    auto p = RectPanel(1, 1, 600, 400);
    Material(*p, 16);
    auto inner = Band({300, 400}, 1);
    auto outer = Band({0, 200}, 1);
    // TipIz 2 makes the band lie outside the contour: it extends the panel by its thickness where
    // the other band trims it.
    outer->TipIz = 2;
    outer->Dlina = 3;
    p->OblRasklad.Add(std::move(inner));
    p->OblRasklad.Add(std::move(outer));
    p->NewKromka();
    double g1z, g2z, g1d, g2d;
    p->Dai_Gabarit(g1z, g2z, g1d, g2d);
    // The first pair holds the trimmed sizes, 400 - 2 = 398 high, and the second the extended
    // ones, 600 + 3 = 603 wide. Each band changes one pair and leaves the other as drawn.
    EXPECT_DOUBLE_EQ(g1z, 600);
    EXPECT_DOUBLE_EQ(g2z, 398);
    EXPECT_DOUBLE_EQ(g1d, 603);
    EXPECT_DOUBLE_EQ(g2d, 400);
    // Without bands both pairs are the contour's.
    auto plain = RectPanel(1, 2, 600, 400);
    plain->Dai_Gabarit(g1z, g2z, g1d, g2d);
    EXPECT_DOUBLE_EQ(g1z, 600);
    EXPECT_DOUBLE_EQ(g2d, 400);
}

TEST_F(PanelSizesTest, NameLists)
{
    auto p = RectPanel(1, 1, 600, 400);
    Material(*p, 16);
    p->ParamM.AddNew(QStringLiteral(" Кромка ПВХ "), QString(), 2, 0, 1);
    // The repeated "A" must be counted and not listed twice, and the blank name must be left out,
    // so four fasteners give two entries.
    for (const char *n : {"A", "B", "A", " "}) {
        auto k = Fastener(1);
        k->txt = QString::fromLatin1(n);
        p->OblKrepPanel.Add(std::move(k));
    }
    std::vector<std::pair<QString, TKrepeg *>> ks;
    p->Dai_Krepeg(ks);
    ASSERT_EQ(ks.size(), 2u);
    EXPECT_EQ(ks[0].first, QStringLiteral("A"));
    EXPECT_EQ(ks[1].first, QStringLiteral("B"));
    // An entry points at the first fastener of its name, which the panel still owns, and the count
    // is left in that fastener's TmpCnt.
    EXPECT_EQ(ks[0].second, p->OblKrepPanel.Items(0));
    EXPECT_EQ(ks[0].second->TmpCnt, 2);
    EXPECT_EQ(ks[1].second->TmpCnt, 1);

    p->OblRasklad.Add(Band({300, 400}, 1, 0, 0, QStringLiteral("Кромка ПВХ")));
    // Kind 0 marks a tape, so this band is passed over in the panel's material list but appears in
    // the band list under its own suffix. Kinds 1 and 2 both read as a sheet.
    p->OblRasklad.Add(Band({300, 0}, 0, 0, 0, QStringLiteral("Кромка ПВХ")));
    p->OblRasklad.Add(Band({0, 200}, 2, 0, 0, QStringLiteral("Меламин")));
    p->NewKromka();
    QStringList m;
    p->Dai_MaterialP(m);
    // Materials trimmed and once; the band parts that have a kind code.
    EXPECT_EQ(m, (QStringList{QStringLiteral("ЛДСП"), QStringLiteral("Кромка ПВХ"), QStringLiteral("Меламин")}));
    QStringList kb;
    p->Dai_MaterialK(kb);
    // Each band's full name once: the sheet and the tape of one name differ.
    EXPECT_EQ(kb, (QStringList{QStringLiteral("Кромка ПВХ(Лист)"), QStringLiteral("Кромка ПВХ(Лента)"),
                               QStringLiteral("Меламин(Лист)")}));
}

} // namespace
