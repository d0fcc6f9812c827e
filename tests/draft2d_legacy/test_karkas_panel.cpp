// The wireframe panel, its one-panel routines, the model and the scene with
// hidden lines.
#include "draft2d/legacy/Unit3DDatDraw.h"

#include "KarkasFixtures.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace legacy;
using namespace legacy::karkas;

namespace {

constexpr double Pi = std::numbers::pi;

class KarkasPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DraftState().DrawOff = true;
        KarkasState().KarkasViewMatrix = IdentityMatrix44();
    }
    void TearDown() override
    {
        TKarkasState &st = KarkasState();
        EXPECT_EQ(st.KarkasMatrix.M44, IdentityMatrix44());
        EXPECT_EQ(st.KarkasMatrix.Depth(), 0);
        EXPECT_EQ(st.TargetObl, nullptr);
        KarkasScena().AllClear();
        KarkasScena().KudaDraw = kdPanelObl;
        st.KarkasMetodDraw = mdHideLine;
        DraftState().DrawOff = false;
    }
};

int CountKind(const TOblBufer &B, int Kind, int Tipl = -1)
{
    int n = 0;
    for (int i = 0; i < B.Count(); ++i)
        n += B.Items(i)->nom == Kind && (Tipl < 0 || B.Items(i)->tipl == Tipl);
    return n;
}

} // namespace

TEST_F(KarkasPanelTest, PointsOfAFrontalPanel)
{
    const auto b = KarkasPanel(3, {5, 20, 30}, 30, 20, 100, 60);
    ZPoint3D r;
    PanelDrawingPoint3D(*b, {40, 70}, r, 3);
    EXPECT_EQ(r, (ZPoint3D{40, 70, 8}));
    // The panel turns it back with x and z exchanged (through its routine).
    EXPECT_EQ(b->GetTp31({40, 70}, 3), (Pnt3{8, 70, 40}));
    EXPECT_EQ(b->GetTp3({40, 70}), (Pnt3{5, 70, 40}));
    PanelPlastikPoint(*b, r, 0);
    EXPECT_EQ(r, (ZPoint3D{30, 20, 5}));
    PanelPlastikPoint(*b, r, 16);
    EXPECT_EQ(r, (ZPoint3D{30, 20, 21}));
    // A vertical panel's facing point lies along its normal (the engine's x).
    const auto v = KarkasPanel(1, {5, 20, 30}, 5, 20, 100, 60);
    PanelPlastikPoint(*v, r, 16);
    EXPECT_EQ(r, (ZPoint3D{46, 20, 5}));
    // A type without a body: its point stays the origin, and its normal is
    // the face plane's default.
    const auto odd = KarkasPanel(11, {5, 20, 30});
    PanelDrawingPoint3D(*odd, {40, 70}, r, 3);
    EXPECT_EQ(r, (ZPoint3D{30, 20, 5}));
    PanelPlastikPoint(*odd, r, 2);
    EXPECT_EQ(r, (ZPoint3D{30, 20, 7}));
}

TEST_F(KarkasPanelTest, TurnCheck)
{
    // A vertical panel turned a quarter about the view's z axis lies
    // horizontally; door and bent types keep their group.
    for (const auto &[tip, out] : {std::pair{1, 2}, {6, 5}, {9, 8}}) {
        auto b = KarkasPanel(tip, {0, 0, 0});
        b->fix = Pi / 2;
        int t = 0;
        bool flag = true;
        Pnt3 box;
        EXPECT_TRUE(PanelTurnCheck(0, *b, t, flag, box));
        EXPECT_EQ(t, out);
    }
    // Not a quarter turn: only the type and the flag are answered.
    auto b = KarkasPanel(1, {0, 0, 0});
    b->fiy = 0.3;
    int t = 0;
    bool flag = true;
    Pnt3 box{7, 7, 7};
    EXPECT_FALSE(PanelTurnCheck(1, *b, t, flag, box));
    EXPECT_EQ(t, 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(box, (Pnt3{7, 7, 7}));

    // A type outside 1..9 keeps its type (its normal is the default one).
    auto odd = KarkasPanel(11, {0, 0, 0});
    EXPECT_TRUE(PanelTurnCheck(0, *odd, t, flag, box));
    EXPECT_EQ(t, 11);
    EXPECT_FALSE(flag);

    // The flag table, row by row: types 2, 3 and 1; modes 0, 1, 2; quarter
    // turns of the mode's axis 0, 1, 2, 3.
    const char *table[3][3] = {{"FFTT", "FFTT", "FFFF"}, {"FFFF", "FTTF", "FTTF"}, {"FTTF", "FFFF", "FFTT"}};
    const int tips[3] = {2, 3, 1};
    for (int r = 0; r < 3; ++r)
        for (int mode = 0; mode < 3; ++mode)
            for (int k = 0; k < 4; ++k) {
                auto p = KarkasPanel(tips[r], {0, 0, 0});
                const double a = k * Pi / 2;
                if (mode == 0)
                    p->fix = a;
                else if (mode == 1)
                    p->fiz = -a;
                else
                    p->fiy = a;
                ASSERT_TRUE(PanelTurnCheck(mode, *p, t, flag, box));
                EXPECT_EQ(flag, table[r][mode][k] == 'T') << tips[r] << " " << mode << " " << k;
            }
    // The turned box: a frontal panel 100 x 60 x 16 turned a half about y.
    auto f = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 60);
    f->fiy = Pi;
    ASSERT_TRUE(PanelTurnCheck(2, *f, t, flag, box));
    EXPECT_NEAR(box.xp, -16, 1e-9);
    EXPECT_NEAR(box.yp, 0, 1e-9);
    EXPECT_NEAR(box.zp, -100, 1e-9);
}

TEST_F(KarkasPanelTest, TurnAboutAxis)
{
    auto b = KarkasPanel(3, {1e-7, 5, 7});
    b->fiz = -0.3;
    b->fiy = 0.2;
    b->fix = 5e-7;
    PanelTurnAboutAxis(0, *b, {10, 10}, 0, 0, 0);
    EXPECT_EQ(b->p.xp, 0);
    EXPECT_NEAR(b->p.yp, 5, 1e-9);
    EXPECT_NEAR(b->p.zp, 7, 1e-9);
    EXPECT_NEAR(b->fiz, -0.3, 1e-9);
    EXPECT_NEAR(b->fiy, 0.2, 1e-9);
    EXPECT_EQ(b->fix, 0);
    // A quarter turn about the view's z axis through (0, 0), then a shift.
    auto c = KarkasPanel(3, {0, 0, 10});
    PanelTurnAboutAxis(0, *c, {0, 0}, 3, 4, Pi / 2);
    EXPECT_NEAR(c->p.zp, 3, 1e-9);
    EXPECT_NEAR(c->p.yp, 14, 1e-9);
    EXPECT_NEAR(c->fix, Pi / 2, 1e-9);
    // An unknown mode has no axis: nothing turns.
    auto d = KarkasPanel(3, {1, 2, 3});
    PanelTurnAboutAxis(7, *d, {5, 5}, 0, 0, 1.0);
    EXPECT_EQ(d->p, (Pnt3{1, 2, 3}));
}

TEST_F(KarkasPanelTest, EdgeHoleBody)
{
    const auto b = KarkasPanel(1, {10, 20, 30}, 0, 0, 500, 720);
    std::unique_ptr<TBlockM> body;
    PanelEdgeHoleBody(*b, {50, 40}, body, 8, 30, 0, 6);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Tip, 3);
    EXPECT_EQ(body->Z, 30);
    ASSERT_EQ(body->WorkObl0.Count(), 1);
    ASSERT_EQ(body->WorkObl0.Items(0)->nom, ::ekOkr);
    const OKR &o = static_cast<const TOkr &>(*body->WorkObl0.Items(0)).TOk;
    EXPECT_EQ(o.RO, 4);
    EXPECT_NEAR(o.XOC() - body->p.zp, 4, 1e-9);
    EXPECT_NEAR(o.YOC() - body->p.yp, 4, 1e-9);
    // No body for a type outside 1..9: Body is left as it was.
    const auto odd = KarkasPanel(12, {});
    PanelEdgeHoleBody(*odd, {50, 40}, body, 8, 30, 0, 6);
    EXPECT_EQ(body->Tip, 3);

    // The panel asks for its edge hole's body through the routine.
    auto p = KarkasPanel(1, {10, 20, 30}, 0, 0, 500, 720);
    TKrepeg *k = p->OblKrepPanel.Add(std::make_unique<TKrepeg>(1, 0));
    p->AddMBKr(*k, Pnt{0, 50}, 8, 30, 0, 6, true, true, true, QString(), 0, 1);
    const auto *edge = static_cast<const TBlockM *>(k->HoleBody(0));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->Z, 30);
}

TEST_F(KarkasPanelTest, RoundHoleSeenStraightOn)
{
    const auto b = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 60, 16, {{{50, 30}, 10}});
    TModel3D m(0, QString());
    TPanel3D &p = m.AddPanelM(*b);
    EXPECT_EQ(p.GetCountDug(), 1);
    EXPECT_GT(p.Items.size(), 1u);   // triangulated around the hole
    m.MetodDrawModel = mdKarkasLine;
    KarkasState().KarkasMetodDraw = mdKarkasLine;
    m.PanelVPlane(1, nvSperedi);
    EXPECT_EQ(CountKind(*p.OblDug, ::ekOkr), 1);
    EXPECT_EQ(CountKind(*p.OblDug, ::ekLin), 0);
    int arcFaces = 0;
    for (const TPrizma &pr : p.Items)
        for (const TPoligon &f : pr.Items)
            if (f.NomDug == 0 && f.Tip == legacy::ekOkr && f.Poverhn != tpBok)
                for (const TLine3D &l : f.SpLine3D.Items) {
                    ++arcFaces;
                    EXPECT_EQ(l.L3D.TipL, 10);
                }
    EXPECT_GT(arcFaces, 0);

    // From the left the hole shows as its outline: four lines, no circle.
    m.PanelVPlane(1, nvSleva);
    EXPECT_EQ(CountKind(*p.OblDug, ::ekOkr), 0);
    EXPECT_EQ(CountKind(*p.OblDug, ::ekLin), 4);
}

TEST_F(KarkasPanelTest, ModelRelations)
{
    TModel3D m(1, QStringLiteral("m"));
    const auto a = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 100, 16, {}, 0, 0, 0, 1);
    const auto b = KarkasPanel(3, {50, 0, 0}, 0, 0, 100, 100, 16, {}, 0, 0, 0, 2);
    const auto c = KarkasPanel(1, {0, 0, 200}, 0, 0, 100, 100, 16, {}, 0, 0, 0, 3);
    const auto d = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 100, 16, {}, 0, 0.01, 0, 4);
    for (const TBlockM *p : {a.get(), b.get(), c.get(), d.get()})
        m.AddPanelM(*p);

    // A view of a number no panel has projects nothing.
    TKarkasState &st = KarkasState();
    m.PanelVPlane(42, nvSverhu);
    EXPECT_EQ(st.KarkasViewMatrix, IdentityMatrix44());
    for (const auto &p : m.Items)
        for (const TPrizma &pr : p->Items)
            for (const TPoligon &f : pr.Items)
                EXPECT_EQ(f.SpLine3D.Count(), 0);

    // Normals closer than 0.0001 in their dot product make exactly 0.
    EXPECT_EQ(m.GetAngleFromPanels(1, 4), 0);
    EXPECT_NEAR(m.GetAngleFromPanels(1, 3), Pi / 2, 1e-12);
    EXPECT_EQ(m.GetAngleFromPanels(1, 9), 0);
    EXPECT_NEAR(m.GetSmeschenie(1, 2), 50, 1e-9);
    EXPECT_EQ(m.GetSmeschenie(1, 3), -1e20);
    EXPECT_EQ(m.GetSmeschenie(1, 9), -1e20);
    double sm = 0;
    bool same = true;
    m.GetSmeschenie1(1, 2, 2, 1, sm, same);
    EXPECT_NEAR(sm, -34, 1e-9);
    EXPECT_FALSE(same);
    m.GetSmeschenie1(1, 2, 1, 1, sm, same);
    EXPECT_NEAR(sm, 50, 1e-9);
    EXPECT_TRUE(same);

    m.MetodDrawModel = mdKarkasLine;
    m.ZapolniSpLine3D();
    int gde = 7;
    double dist = 7;
    LIN per{{1, 1}, {2, 2}};
    m.GdePanelPeredZad(1, 2, 1, gde, dist, per);
    EXPECT_EQ(gde, 1);
    EXPECT_NEAR(dist, 34, 1e-9);
    m.GdePanelPeredZad(2, 1, 1, gde, dist, per);
    EXPECT_EQ(gde, -1);
    EXPECT_NEAR(dist, 34, 1e-9);
    // Side 3 meets panel 1's face plane along a vertical line.
    m.GdePanelLevoPravo(1, 3, 1, gde, dist, per);
    EXPECT_NEAR(per.xl1(), per.xl2(), 1e-9);
    EXPECT_NEAR(std::fabs(per.yl2() - per.yl1()), 50, 1e-9);
    m.GdePanelLevoPravo(1, 9, 1, gde, dist, per);
    EXPECT_EQ(gde, 0);
    EXPECT_EQ(dist, 0);
    EXPECT_EQ(per, LIN{});
}

TEST_F(KarkasPanelTest, BoxesAndCuts)
{
    const ZLine3D a{0, tpVerh, {0, 0, 0}, {10, 10, 10}};
    EXPECT_TRUE(BoxesOverlap(a, {0, tpVerh, {10, 0, 0}, {20, 10, 10}}));
    EXPECT_FALSE(BoxesOverlap(a, {0, tpVerh, {10.001, 0, 0}, {20, 10, 10}}));

    // A face at z = 5 facing the viewer, and a line crossing its plane inside
    // its outline: the part in front stays, the rest is hidden.
    TKarkasState &st = KarkasState();
    for (const TMetodDraw md : {mdShtrihLine, mdHideLine}) {
        st.KarkasMetodDraw = md;
        TPoligon q;
        q.A = 0, q.B = 0, q.C = 1, q.D = 5;
        q.Gabarit = {0, tpVerh, {0, 0, 5}, {10, 10, 5}};
        for (const LIN &l : {LIN{{0, 0}, {10, 0}}, LIN{{10, 0}, {10, 10}}, LIN{{10, 10}, {0, 10}}, LIN{{0, 10}, {0, 0}}})
            q.Kontur.Add(l, 1, -1, ekOtr, gdNaDuge);
        TPoligon p;
        p.A = 0, p.B = 1, p.C = 0, p.D = 5;
        p.SpLine3D.Add({1, tpBok, {2, 5, 10}, {8, 5, 0}});
        p.Gabarit = {0, tpVerh, {2, 5, 0}, {8, 5, 10}};
        HideLinesBehind(p, q);
        ASSERT_EQ(p.SpLine3D.Count(), md == mdShtrihLine ? 2 : 1);
        const ZLine3D &v = p.SpLine3D.Items[0].L3D;
        EXPECT_EQ(v.TipL, 1);
        EXPECT_EQ(v.p1, (ZPoint3D{2, 5, 10}));
        EXPECT_NEAR(v.p2.x, 5, 1e-9);
        EXPECT_NEAR(v.p2.z, 5, 1e-9);
        if (md == mdShtrihLine) {
            const ZLine3D &h = p.SpLine3D.Items[1].L3D;
            EXPECT_EQ(h.TipL, 2);
            EXPECT_EQ(h.p2, (ZPoint3D{8, 5, 0}));
        }
    }
}

TEST_F(KarkasPanelTest, SceneHiddenLines)
{
    // Panel 2 stands in front of panel 1 and covers its upper right quarter.
    const auto a = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 100, 16, {}, 0, 0, 0, 1);
    const auto b = KarkasPanel(3, {50, 0, 0}, 50, 50, 100, 100, 16, {}, 0, 0, 0, 2);
    struct Case
    {
        TMetodDraw M;
        bool Hidden;      // grey lines of type 2 drawn first
        double Visible;   // the length of the solid lines
    };
    // Solid: both faces of both panels (4 x 400); the front faces only, panel
    // 1 losing the 100 that panel 2 covers; nothing.
    for (const Case c : {Case{mdKarkasLine, false, 1600}, Case{mdShtrihLine, true, 700},
                         Case{mdHideLine, false, 700}, Case{mdVseStrih, true, 0}}) {
        TScena &sc = KarkasScena();
        sc.AllClear();
        TOblBufer out(TempLayerNumber);
        auto m = std::make_unique<TModel3D>(0, QString());
        m->OblViwoda = &out;
        m->AddPanelM(*a);
        m->AddPanelM(*b);
        sc.Add(std::move(m));
        sc.SetNewMetodDrawModel3D(c.M);
        sc.Draw();
        ASSERT_GT(out.Count(), 0);
        int grey = 0, greyFirst = 0;
        double visible = 0;
        bool order = true;
        for (int i = 0; i < out.Count(); ++i) {
            const TElement &e = *out.Items(i);
            ASSERT_EQ(e.nom, ekLin);
            const LIN &l = static_cast<const TLin &>(e).Tli;
            if (e.ColorEl.Color == 12632256) {
                EXPECT_EQ(e.tipl, 2);
                ++grey;
                greyFirst += order;
            } else {
                order = false;
                visible += std::hypot(l.xl2() - l.xl1(), l.yl2() - l.yl1());
            }
        }
        EXPECT_EQ(grey > 0, c.Hidden) << int(c.M);
        EXPECT_EQ(greyFirst, grey);
        EXPECT_NEAR(visible, c.Visible, 1e-6) << int(c.M);
    }
    KarkasScena().AllClear();

    // Picking: nothing in an empty scene, nor among seams only.
    TScena &sc = KarkasScena();
    int nm = 5, np = 5;
    ZLine3D line{3, tpBok, {1, 1, 1}, {2, 2, 2}};
    ZPoint3D p3;
    TTipPoverhn pov = tpBok;
    sc.GetObject3D({0, 0}, nm, np, line, p3, pov);
    EXPECT_EQ(nm, -1);
    EXPECT_EQ(np, -1);
    EXPECT_EQ(line, ZLine3D{});
    auto m = std::make_unique<TModel3D>(0, QString());
    m->AddPanelM(*a);
    TModel3D &mr = sc.Add(std::move(m));
    KarkasState().KarkasMetodDraw = mdKarkasLine;
    mr.MetodDrawModel = mdKarkasLine;
    sc.ZapolniSpLine3D();
    sc.GetObject3D({50, -3}, nm, np, line, p3, pov);
    EXPECT_EQ(nm, 0);
    EXPECT_EQ(np, 0);
    EXPECT_NEAR(p3.y, 0, 1e-9);
    for (auto &pr : mr.Items[0]->Items)
        for (TPoligon &f : pr.Items)
            for (TLine3D &l : f.SpLine3D.Items)
                l.L3D.TipL = 10;
    sc.GetObject3D({50, -3}, nm, np, line, p3, pov);
    EXPECT_EQ(nm, -1);
    EXPECT_EQ(line, ZLine3D{});
}

TEST_F(KarkasPanelTest, OddContoursEnd)
{
    // Coordinates near 1e11, a circle of that radius, radii that are points,
    // a chain that closes nowhere and four hundred holes: each panel is built,
    // projected, drawn and asked its points.
    std::vector<std::unique_ptr<TBlockM>> panels;
    auto huge = KarkasPanel(3, {0, 0, 0}, -9e10, -9e10, 1.8e11, 1.8e11);
    AddOkr(huge->KonturPaneli(), {}, 1, -1, OKR{{0, 0}, 8.9e10});
    panels.push_back(std::move(huge));
    auto dots = KarkasPanel(3, {0, 0, 0});
    AddOkr(dots->KonturPaneli(), {}, 1, -1, OKR{{50, 50}, 1e-6});
    DUGA d;
    d.ORN = true;
    d.pl1 = {20.0002, 20};
    d.pl2 = {20, 20.0002};
    d.pl3 = {20, 20};
    AddDug(dots->KonturPaneli(), {}, 1, 0, 0, -1, d);
    panels.push_back(std::move(dots));
    auto open = KarkasPanel(3, {0, 0, 0});
    open->KonturPaneli()->AllClear();
    AddLin(open->KonturPaneli(), {}, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}});
    AddLin(open->KonturPaneli(), {}, 1, 0, 0, -1, LIN{{100, 0}, {100, 100}});
    AddLin(open->KonturPaneli(), {}, 8, 0, 0, -1, LIN{{100, 100}, {0, 101}});
    panels.push_back(std::move(open));
    std::vector<OKR> holes;
    for (int i = 0; i < 400; ++i)
        holes.push_back({{10.0 + 10 * (i % 40), 10.0 + 10 * (i / 40)}, 3});
    panels.push_back(KarkasPanel(3, {0, 0, 0}, 0, 0, 410, 110, 16, holes));

    for (size_t i = 0; i < panels.size(); ++i) {
        const TBlockM &p = *panels[i];
        TScena &sc = KarkasScena();
        sc.AllClear();
        TOblBufer out(TempLayerNumber);
        auto m = std::make_unique<TModel3D>(0, QString());
        m->OblViwoda = &out;
        const TPanel3D &pan = m->AddPanelM(p);
        if (i == 3) {
            EXPECT_GT(pan.Items.size(), 800u);   // triangles around the holes
        } else if (i == 2) {
            EXPECT_TRUE(pan.Items.empty());
        }
        sc.Add(std::move(m));
        // Hidden lines cost the square of the prisms: not for the triangles of
        // the huge circle and of the holes.
        sc.SetNewMetodDrawModel3D(i == 0 || i == 3 ? mdKarkasLine : mdShtrihLine);
        sc.FiX = 0.3;
        sc.Draw();
        EXPECT_EQ(out.Count() > 0, i != 2) << i;
        ZPoint3D z;
        PanelPlastikPoint(p, z, 3);
        TOblBufer pic(TempLayerNumber);
        unit3d::DrawBlockMPrizma(pic, *panels[i], 1, 0.5, 0, 0.25);
    }
}
