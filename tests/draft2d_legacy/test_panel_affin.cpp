// A panel moved, turned, stretched and mirrored in the sheet: its type,
// angles, name, orientation and number follow its picture.
#include "draft2d/model/geom.h"

#include "LegacyFixtures.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <numbers>

namespace {

// Pins the shared numbering state for panels placed on a real layer. The tests put a source panel
// down, transform it and inspect the copy, which is appended behind the source.
class PanelAffinTest : public LegacyTest
{
protected:
    void SetUp() override
    {
        LegacyTest::SetUp();
        // The next number handed out is therefore 11, the value expected of a renumbered copy.
        DraftState().PanelNumberCounter = 10;
        DraftState().NoRenumberPanel = false;
    }
    void TearDown() override
    {
        // The selection buffer and the window corners are shared state, so they are emptied here
        // lest a later test start with this one's furniture or window.
        TempBufer().AllClear();
        DraftState().KomPoints = {};
        LegacyTest::TearDown();
    }
    TBlockM &Put(std::unique_ptr<TBlockM> P)
    {
        // The picture is built before the layer takes the panel over. The returned reference
        // outlives later additions, since the layer holds its elements by pointer.
        P->NewDraw();
        return *static_cast<TBlockM *>(Layer().Items(Layer().Add(std::move(P))));
    }
    TBlockM &Last() { return *static_cast<TBlockM *>(Layer().Items(Layer().Count() - 1)); }
    static void Size(const TBlockM &B, double &W, double &H)
    {
        // Measures the contour in the panel's own view, not the picture in the sheet, where a
        // vertical panel shows only its edge.
        Pnt a, b;
        B.KonturPaneli()->GabaritM(a, b);
        W = b.xp - a.xp;
        H = b.yp - a.yp;
    }
};

TEST_F(PanelAffinTest, QuarterTurnsChangeTheType)
{
    struct Case
    {
        const char *Name;
        int Tip;
        QString Name0, Orient;
        int Tip1;
        QString Name1, Orient1;
    };
    // A turn swaps the word for the direction inside a name and exchanges H with W. A name without
    // such a word, and the orientation N, pass through unchanged.
    const Case cases[] = {
        {"vertical", 1, QStringLiteral("Вертикальная"), QStringLiteral("H"), 2, QStringLiteral("Горизонтальная"),
         QStringLiteral("W")},
        {"vertical door", 1, QStringLiteral("Дверь вертикальная"), QStringLiteral("W"), 2,
         QStringLiteral("Дверь горизонтальная"), QStringLiteral("H")},
        {"a name of its own stays", 1, QStringLiteral("Стойка"), QStringLiteral("N"), 2, QStringLiteral("Стойка"),
         QStringLiteral("N")},
        {"horizontal", 2, QStringLiteral("Горизонтальная"), QStringLiteral("H"), 1, QStringLiteral("Вертикальная"),
         QStringLiteral("W")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        // Set back for each row, otherwise the second row's copy would get 12.
        DraftState().PanelNumberCounter = 10;
        auto p = RectPanel(c.Tip, 1, 500, 720);
        p->imjpaneli = c.Name0;
        p->SetOrient(c.Orient);
        p->ParamM.AddNew(QStringLiteral("ЛДСП"), QString(), 16, 0, 1);
        TBlockM &src = Put(std::move(p));
        // Target and base point coincide, so this is a pure quarter turn about (100, 200) without
        // any shift.
        src.Affin(true, std::numbers::pi / 2, 100, 200, 1, Pnt{100, 200}, true);
        ASSERT_EQ(Layer().Count(), 2);
        TBlockM &s = Last();
        EXPECT_EQ(s.Tip, c.Tip1);
        EXPECT_EQ(s.Z, 16);
        // The change of type absorbs the quarter turn: the copy is an ordinary panel of the other
        // type, with no angle left over.
        EXPECT_EQ(s.fix, 0);
        EXPECT_EQ(s.fiy, 0);
        EXPECT_EQ(s.fiz, 0);
        EXPECT_EQ(s.imjpaneli, c.Name1);
        EXPECT_EQ(s.GetOrient(), c.Orient1);
        EXPECT_EQ(s.NomerPanel, 11);
        // The contour lies in the new type's buffer with its sizes.
        EXPECT_GT(s.KonturPaneli()->Count(), 0);
        double w, h;
        Size(s, w, h);
        EXPECT_NEAR(s.X, w, 1e-9);
        EXPECT_NEAR(s.Y, h, 1e-9);
        // The sizes are compared as smaller and larger, because the turn decides which of the two
        // lies along X; neither may change.
        EXPECT_NEAR(std::min(w, h), 500, 1e-6);
        EXPECT_NEAR(std::max(w, h), 720, 1e-6);
        // The source keeps its data.
        EXPECT_EQ(src.Tip, c.Tip);
        EXPECT_EQ(src.imjpaneli, c.Name0);
    }
}

TEST_F(PanelAffinTest, OtherTurnsAndMovesKeepTheType)
{
    struct Case
    {
        const char *Name;
        double Fi;
        bool NoRenumber;
        bool Turned;
        int32_t Number;
    };
    // A turn that is no multiple of a quarter cannot be expressed by another type, so the copy
    // stays type 1 and keeps the turn in its angles. The two moves differ only in whether
    // NoRenumberPanel holds back the new number.
    const Case cases[] = {
        {"a turn of 30 degrees", std::numbers::pi / 6, false, true, 11},
        {"a pure move", 0, false, false, 11},
        {"a pure move keeping its number", 0, true, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        // Leaves the furniture item added below as the first in the buffer, where Items(0) looks
        // for it.
        TempBufer().AllClear();
        DraftState().PanelNumberCounter = 10;
        DraftState().NoRenumberPanel = c.NoRenumber;
        auto p = RectPanel(1, 3, 500, 720);
        p->SetOrient(QStringLiteral("H"));
        TBlockM &src = Put(std::move(p));
        // A furniture item of the selection linked to the panel.
        AddVtFurniture(3, 4, TempBufer(), 1, QString(), QStringLiteral("Ручка"), 1);
        src.Affin(true, c.Fi, 300, 50, 1, Pnt{0, 0}, true);
        TBlockM &s = Last();
        EXPECT_EQ(s.Tip, 1);
        EXPECT_EQ(s.GetOrient(), QStringLiteral("H"));
        EXPECT_EQ(s.EsPoworot(), c.Turned);
        EXPECT_EQ(s.NomerPanel, c.Number);
        int32_t a = 0, b = 0;
        // The link must follow the panel's number: 3 becomes 11 when the copy is renumbered, while
        // the 4, which names another panel, stays in every row.
        ASSERT_TRUE(static_cast<TVtFurniture *>(TempBufer().Items(0))->PanelNumbers(a, b));
        EXPECT_EQ(a, c.Number);
        EXPECT_EQ(b, 4);
        // The sheet is seen in view 0, which shows (z, y), so a shift along the sheet's x is a
        // shift in z. With a turn the base point depends on the angle as well and is left out.
        if (c.Fi == 0) {
            // Moved along: 300 in z, 50 in y.
            EXPECT_NEAR(s.p.zp, 300, 1e-9);
            EXPECT_NEAR(s.p.yp, 50, 1e-9);
        }
    }
    // SetUp resets the flag for this fixture only; tests of other fixtures share the same state.
    DraftState().NoRenumberPanel = false;
}

TEST_F(PanelAffinTest, StretchKeepsToTheAllowedDirection)
{
    struct Case
    {
        const char *Name;
        int Tip;
        Pnt LL, UR;
        double Dx, Dy;
        double W, H;   // of the stretched contour
    };
    // The window decides which edges move. In the first row it holds the top at 720 but not the
    // bottom at 0, and of (3, 5) only the 5 counts: 720 + 5 = 725. In the third it holds the right
    // edge at 500, giving 550. In the last that 550 would exceed the sheet's 520, and the stretch
    // is dropped entirely instead of stopping at 520.
    const Case cases[] = {
        // The vertical panel's picture is its 16-wide edge in the sheet.
        {"the larger component only", 1, {-100, 600}, {1000, 800}, 3, 5, 500, 725},
        {"a vertical panel not wholly inside does not stretch across", 1, {-100, 600}, {1000, 800}, 5, 0, 500, 720},
        {"a frontal panel stretches across", 3, {400, -100}, {1000, 1000}, 50, 0, 550, 720},
        // A sheet material 520 wide: the stretched copy would be wider.
        {"a sheet material grows no wider than its sheet", 3, {400, -100}, {1000, 1000}, 50, 0, 500, 720},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TOblBufer out(TempLayerNumber);
        // Sends the stretched copy into a local buffer, so it is the single element there and the
        // layer keeps just the source.
        TDraftValueScope<TOblBufer *> into(DraftState().OutBufer, &out);
        auto p = RectPanel(c.Tip, 1, 500, 720);
        // The counter goes up in every row, but only the fourth panel gets the limiting material.
        // Reordering the table would give it to the wrong case.
        if (n++ == 3)
            p->ParamM.AddNew(QStringLiteral("ДСП"), QString(), 16, 520, 2);
        TBlockM &src = Put(std::move(p));
        // Entries 1 and 2 are the lower left and upper right corners of the selection window that
        // LinRN reads.
        DraftState().KomPoints[1] = c.LL;
        DraftState().KomPoints[2] = c.UR;
        src.LinRN(true, c.Dx, c.Dy);
        ASSERT_EQ(out.Count(), 1);
        const auto &s = static_cast<const TBlockM &>(*out.Items(0));
        double w, h;
        Size(s, w, h);
        EXPECT_NEAR(w, c.W, 1e-9);
        EXPECT_NEAR(h, c.H, 1e-9);
    }
}

TEST_F(PanelAffinTest, BentPanelsStretchTheirHeight)
{
    struct Case
    {
        const char *Name;
        Pnt LL, UR;
        double Z;
        double Y;   // of the base point
    };
    // The contour of this type lies in view 2, so the height in the sheet comes from Z. With the
    // base point caught, it rises to 5 and Z drops to 715, which keeps the top at 720. With only
    // the top caught, the base stays and Z grows to 725.
    const Case cases[] = {
        {"the base point in the window moves and Z shrinks", {-10, -10}, {10, 10}, 715, 5},
        {"only the upper corner in the window: Z grows", {-10, 600}, {2000, 2000}, 725, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TOblBufer out(TempLayerNumber);
        TDraftValueScope<TOblBufer *> into(DraftState().OutBufer, &out);
        auto p = std::make_unique<TBlockM>(8, TPColor{0, false});
        p->Z = 720;
        AddLin(p->KonturPaneli(), TPColor{0, false}, 1, 0, 0, -1, LIN{{0, 0}, {0, -300}});
        AddLin(p->KonturPaneli(), TPColor{0, false}, 1, 0, 0, -1, LIN{{0, -300}, {400, -300}});
        TBlockM &src = Put(std::move(p));
        DraftState().KomPoints[1] = c.LL;
        DraftState().KomPoints[2] = c.UR;
        src.LinRN(true, 0, 5);
        ASSERT_EQ(out.Count(), 1);
        const auto &s = static_cast<const TBlockM &>(*out.Items(0));
        EXPECT_NEAR(s.Z, c.Z, 1e-9);
        EXPECT_NEAR(s.p.yp, c.Y, 1e-9);
        EXPECT_EQ(src.Z, 720);
    }
}

TEST_F(PanelAffinTest, FlattenedCopyAtTheOrigin)
{
    auto p = RectPanel(1, 1, 500, 720);
    // An offset in all three axes, which the flattened copy must lose: its contour has to start at
    // (0, 0).
    p->p = {40, 50, 60};
    p->SetOrient(QStringLiteral("H"));
    auto band = std::make_unique<TKrepeg>(0, 0);
    // The band sits at the middle of the top edge and is 2 thick, so the 720 shrinks to 718.
    band->tp2 = {250, 720};
    band->Dlina = 2;
    p->OblRasklad.Add(std::move(band));
    p->NewKromka();
    std::unique_ptr<TBlockM> f = p->AffinKolj();
    ASSERT_TRUE(f);
    EXPECT_EQ(GetTipB(f->Tip), 3);
    EXPECT_FALSE(f->EsPoworot());
    // The band has been taken off the size already; leaving it in the copy would invite a second
    // deduction.
    EXPECT_EQ(f->OblRasklad.Count(), 0);
    Pnt a, b;
    f->WorkObl0.GabaritM(a, b);
    EXPECT_NEAR(a.xp, 0, 1e-6);
    EXPECT_NEAR(a.yp, 0, 1e-6);
    // Turned a quarter and trimmed by the band.
    EXPECT_NEAR(b.xp - a.xp, 718, 1e-6);
    EXPECT_NEAR(b.yp - a.yp, 500, 1e-6);
    // The source is untouched.
    EXPECT_EQ(p->Tip, 1);
    EXPECT_EQ(p->OblRasklad.Count(), 1);
}

TEST_F(PanelAffinTest, NewBasePointAppliesOneCoordinate)
{
    struct Case
    {
        const char *Name;
        Pnt3 To;
        Pnt3 Expect;
    };
    // A single coordinate is applied, looked for in the order z, y, x; the others are dropped even
    // if they differ, so (5, 6, 100) moves the panel in z alone.
    const Case cases[] = {
        {"z wins", {5, 6, 100}, {0, 0, 100}},
        {"then y", {5, 6, 0}, {0, 6, 0}},
        {"then x", {5, 0, 0}, {5, 0, 0}},
        {"nothing changed", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TBlockM &b = Put(RectPanel(1, 3, 500, 720));
        b.OblKrepPanel.Add(Fastener(4, 1));
        // The reference b is used again afterwards, so the panel must be changed in place and not
        // replaced by a new object.
        b.NewPnt(c.To.xp, c.To.yp, c.To.zp);
        EXPECT_NEAR(b.p.xp, c.Expect.xp, 1e-9);
        EXPECT_NEAR(b.p.yp, c.Expect.yp, 1e-9);
        EXPECT_NEAR(b.p.zp, c.Expect.zp, 1e-9);
        // One panel, its number and its fastener kept; the contour follows
        // the base point in the panel's own view.
        EXPECT_EQ(Layer().Count(), 1);
        EXPECT_EQ(b.NomerPanel, 3);
        EXPECT_EQ(b.OblKrepPanel.Count(), 1);
        Pnt lo, hi;
        b.KonturPaneli()->GabaritM(lo, hi);
        // View 1 shows x and y, so a move in z leaves the contour's corner at (0, 0).
        EXPECT_NEAR(lo.xp, c.Expect.xp, 1e-9);
        EXPECT_NEAR(lo.yp, c.Expect.yp, 1e-9);
    }
}

TEST_F(PanelAffinTest, MirrorMirrorsThePictureOnly)
{
    TBlockM &src = Put(RectPanel(3, 1, 500, 720));
    // Mirrored about x = 1000, the picture from 0 to 500 lands on 1500 to 2000, which is why its
    // left edge is expected at 1500.
    src.Summet(true, LIN{{1000, 0}, {1000, 10}}, true);
    TBlockM &m = Last();
    Pnt a, b;
    m.Structur.GabaritM(a, b);
    EXPECT_NEAR(a.xp, 1500, 1e-6);
    // The contour and placement are the source's: a rebuilt picture is the
    // unmirrored one.
    m.KonturPaneli()->GabaritM(a, b);
    EXPECT_NEAR(a.xp, 0, 1e-6);
    m.NewDraw();
    m.Structur.GabaritM(a, b);
    EXPECT_NEAR(a.xp, 0, 1e-6);
}

} // namespace

// The rubber image of a moved or turned panel is the copy placing makes, at
// the same place, scale and turn: a stored picture that no longer matches the
// panel's data (as read from a file) is not what the user gets.
TEST_F(PanelAffinTest, PreviewDrawsWhatPlacingMakes)
{
    TDraftState &s = DraftState();
    // The real drawing of panels, not the recording stand-ins.
    ILegacyPanelHooks *recording = SetPanelHooks(nullptr);
    // One pixel a millimetre, the sheet from (-200, -200) to (600, 600).
    TDraftValueScope<double> mstb(s.mstb, 1), kf(s.KFokno, 1), px(s.PixPerMmX, 1), py(s.PixPerMmY, 1),
        x0(s.Xokno, -200), y0(s.Yokno, -200);
    // 800 pixels are the 800 mm between -200 and 600 at one pixel a millimetre, the same as the
    // image's side.
    TDraftValueScope<int32_t> height(s.PaintHeight, 800);
    TDraftValueScope<Pnt> lo(s.OknoMin, Pnt{-200, -200}), hi(s.OknoMax, Pnt{600, 600});
    // Renders whatever the given function draws into a fresh white image, with the shared canvas
    // pointing to it only for that time. The painter is ended before the image is handed back.
    auto draw = [&](const std::function<void()> &Figure) {
        QImage img(800, 800, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TDraftValueScope<QPainter *> target(s.TekCanvas, &painter);
        TDraftValueScope<bool> on(s.DrawOff, false);
        Figure();
        painter.end();
        return img;
    };
    struct Case
    {
        const char *Name;
        double Fi, Ms;
    };
    const Case cases[] = {{"moved", 0, 1}, {"turned a quarter", std::numbers::pi / 2, 1},
                          {"turned 30 degrees", std::numbers::pi / 6, 1}, {"scaled", 0, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        DraftState().PanelNumberCounter = 10;
        TBlockM &src = Put(RectPanel(1, 3, 100, 150));
        ASSERT_GT(src.Structur.Count(), 0);
        // A stale stroke of the stored picture.
        AddLin(&src.Structur, TPColor{0, false}, 1, 0, 0, -1, LIN{{20, 20}, {80, 130}});
        const Pnt to{300, 100}, from{0, 0};
        // The last argument selects the preview: it paints but may not take a number, move the
        // counter or add an element, as the three checks after it require.
        const QImage preview =
            draw([&] { src.Affin(true, c.Fi, to.xp, to.yp, c.Ms, from, false); });
        EXPECT_EQ(src.NomerPanel, 3);
        EXPECT_EQ(DraftState().PanelNumberCounter, 10);
        ASSERT_EQ(Layer().Count(), 1);
        src.Affin(true, c.Fi, to.xp, to.yp, c.Ms, from, true);
        ASSERT_EQ(Layer().Count(), 2);
        TBlockM &placed = Last();
        // Calls the base class version directly, with no shift, turn or scale, to paint the placed
        // panel's stored picture exactly as it stands. The panel's own Affin would make a copy
        // first and the comparison would lose its point.
        const QImage result = draw([&] { placed.TStructurs::Affin(false, 0, 0, 0, 1, Pnt{}, false); });
        // Guards the comparison below: two blank images would be equal as well.
        EXPECT_NE(result, draw([] {}));
        EXPECT_TRUE(preview == result);
    }
    SetPanelHooks(recording);
}
