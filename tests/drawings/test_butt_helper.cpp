// Edge-band signs of a panel view and the table of the bands used.
#include "PanelDrawersTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersButts.h"
#include "drawings/DrawingsOutInfoFormat.h"

#include <cmath>

using namespace drawings;

namespace {

// Checks the signs that TButtHelper::Draw puts into a layer for the bands of a view's edges, and
// the table that TTableButtsListDrawer builds from a panel's bands. A sign test sets the options
// in Adv(), points a TButtHelperData at FLayer through Data, puts bands into a TDrButtList and
// calls Draw. The result is then read back from FLayer as a flat list of elements, by SignsOf and
// TextsOfSign or directly. FLayer lasts for the whole test, so tests that loop over cases clear it
// at the start of each pass.
class ButtHelper : public PanelDrawersTest
{
protected:
    // The view's contour: 600 x 400 from the origin.
    static TBoundRect4P ViewBounds()
    {
        // Midpoints of the contour's sides, in the order left, right, top, bottom.
        return TBoundRect4P{Pnt{0, 200}, Pnt{600, 200}, Pnt{300, 400}, Pnt{300, 0}};
    }
    // Thickness 2 and the designation "К" are defaults that a test may replace through the
    // setters. A CutIndex of -1 means the band has none: no text is expected for it.
    static std::unique_ptr<TFurnButt> Band(const QString &Material, int Tag = 0, int CutIndex = -1)
    {
        auto b = std::make_unique<TFurnButt>();
        b->SetMaterial(Material);
        b->SetThickness(2);
        b->SetTag(Tag);
        b->SetCutIndex(CutIndex);
        b->SetSign(QStringLiteral("К"));
        return b;
    }
    // N bands on the element.
    static void OnElem(TDrButtList &L, const T2DElement &E, int N, int FirstTag = 0)
    {
        // The bands differ only in their tags: N = 3 from FirstTag 0 gives 0, 1, 2.
        for (int k = 0; k < N; ++k)
            L.AddNew(*Band(QStringLiteral("ПВХ 2"), FirstTag + k), &E);
    }
    std::vector<TPdElem> SignsOf(int Number) const
    {
        return PdSelect(PdElems(FLayer),
                        [Number](const TPdElem &e) { return e.Kind == ekSpecznak && e.Sign == Number; });
    }
    std::vector<QString> TextsOfSign(int Index) const
    {
        // The texts of the Index-th sign of the layer.
        std::vector<QString> r;
        // Starts at -1 so that the first sign met becomes index 0. A text is credited to the last
        // sign before it, so this relies on PdElems listing a sign ahead of its own texts. An
        // Index past the last sign gives an empty vector.
        int seen = -1;
        for (const TPdElem &e : PdElems(FLayer)) {
            if (e.Kind == ekSpecznak)
                ++seen;
            else if (seen == Index && e.Kind == ekText)
                r.push_back(e.Text);
        }
        return r;
    }
    // Leaves D.ButtList alone, so bands already collected there survive. BoundsAll is the contour
    // widened by 40 on every side.
    void Data(TButtHelperData &D, bool ForDrawing)
    {
        D.Bounds = ViewBounds();
        D.BoundsAll = TBoundRect2P(-40, -40, 640, 440);
        D.AOblBufer = &FLayer;
        D.ForDrawing = ForDrawing;
    }

    TOblBufer FLayer{DrawerLayerNumber};
};

} // namespace

TEST_F(ButtHelper, BandsSpreadAlongTheirEdge)
{
    Adv().ButtsDrawType = bdShort;
    const T2DLine bottom(T2DPoint{0, 0}, T2DPoint{600, 0});
    struct TCase
    {
        bool ForDrawing;
        std::vector<double> X;
    };
    // Distances from the line's start. Three bands cut the 600 edge into four parts of 150, but
    // for a drawing they are spread as if there were four bands, in five parts of 120, which
    // leaves the place at 480 empty.
    for (const TCase &c : {TCase{true, {120, 240, 360}}, TCase{false, {150, 300, 450}}}) {
        SCOPED_TRACE(c.ForDrawing);
        // Without this the second pass would find the first pass's three signs as well and fail
        // the count of 3.
        FLayer.AllClear();
        TButtHelperData data;
        Data(data, c.ForDrawing);
        TDrButtList l;
        OnElem(l, bottom, 3);
        TButtHelper::Draw(data, l);
        const auto signs = SignsOf(35);
        ASSERT_EQ(signs.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(signs[i].P1.xp, c.X[i], 1e-9);
            EXPECT_NEAR(signs[i].P1.yp, 0, 1e-9);
        }
    }
}

TEST_F(ButtHelper, SignOfATopBandClearsTheTopRows)
{
    // A dimension row 30 above the top edge is already in the view.
    ASSERT_TRUE(AddLin(&FLayer, TPColor{0, false}, 2, 0, 0, -1, LIN{Pnt{0, 430}, Pnt{600, 430}}));
    Adv().ButtsDrawType = bdShort;
    // Runs from right to left, so a third along is measured from x = 600: 600 - 200 = 400.
    const T2DLine top(T2DPoint{600, 400}, T2DPoint{0, 400});
    TButtHelperData data;
    Data(data, true);
    TDrButtList l;
    OnElem(l, top, 1);
    TButtHelper::Draw(data, l);
    const auto circles = PdSelect(PdElems(FLayer), [](const TPdElem &e) { return e.Kind == ekOkr && e.Sign == 35; });
    ASSERT_EQ(circles.size(), 1u);
    // The marker lies wholly above the row, one step (10) beyond it.
    EXPECT_NEAR(circles[0].P1.yp - circles[0].R, 430 + 10, 0.05);
    EXPECT_NEAR(circles[0].P1.xp, 400, 1e-9);   // one band spread as two: a third along
}

TEST_F(ButtHelper, SignsOnArcsAndCircles)
{
    Adv().ButtsDrawType = bdShort;
    struct TCase
    {
        const char *Name;
        std::unique_ptr<T2DElement> Elem;
        Pnt A, B;
    };
    // The unique_ptr makes a case move-only, so the cases stand in a plain array built in place; a
    // std::vector could not be filled from such a list. The circle's band is expected at 60
    // degrees: (50, 86.6) at radius 100, and its marker at (60, 103.9), radius 120, which is again
    // two steps of 10 outwards.
    TCase cases[] = {
        // Counter-clockwise quarter from angle 0: the band at 45 degrees,
        // the marker 2 steps out.
        {"arc", std::make_unique<T2DArc>(T2DPoint{100, 0}, T2DPoint{0, 100}, T2DPoint{0, 0}, true),
         Pnt{100 / std::sqrt(2.0), 100 / std::sqrt(2.0)}, Pnt{120 / std::sqrt(2.0), 120 / std::sqrt(2.0)}},
        // Clockwise: 2 steps inside.
        {"clockwise arc", std::make_unique<T2DArc>(T2DPoint{0, 100}, T2DPoint{100, 0}, T2DPoint{0, 0}, false),
         Pnt{100 / std::sqrt(2.0), 100 / std::sqrt(2.0)}, Pnt{80 / std::sqrt(2.0), 80 / std::sqrt(2.0)}},
        {"circle", std::make_unique<T2DCircle>(T2DPoint{0, 0}, 100), Pnt{50, 50 * std::sqrt(3.0)},
         Pnt{60, 60 * std::sqrt(3.0)}},
    };
    for (TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FLayer.AllClear();
        TButtHelperData data;
        Data(data, false);
        TDrButtList l;
        OnElem(l, *c.Elem, 1);
        TButtHelper::Draw(data, l);
        const auto signs = SignsOf(35);
        ASSERT_EQ(signs.size(), 1u);
        EXPECT_NEAR(signs[0].P1.xp, c.A.xp, 1e-9);
        EXPECT_NEAR(signs[0].P1.yp, c.A.yp, 1e-9);
        const auto circles = PdSelect(PdElems(FLayer), [](const TPdElem &e) { return e.Kind == ekOkr; });
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_NEAR(circles[0].P1.xp, c.B.xp, 1e-9);
        EXPECT_NEAR(circles[0].P1.yp, c.B.yp, 1e-9);
    }
}

TEST_F(ButtHelper, SignNumbersAndTexts)
{
    const T2DLine bottom(T2DPoint{0, 0}, T2DPoint{600, 0});
    const T2DLine right(T2DPoint{600, 0}, T2DPoint{600, 400});
    struct TCase
    {
        const char *Name;
        TButtDrawType Kind;
        bool ShowNumber;
        int Tag, CutIndex;
        double Overhang, Allowance;
        bool Clip;
        std::vector<QString> Texts;
    };
    // The tag 5 of the first case must not show. A full sign shows the tag 7 only with numbers on,
    // and otherwise the cut index as it is stored, 0, where the table of bands prints the same
    // index as 1. The overhang goes through FloatToStrTrim so that the expected text is formatted
    // by the same function.
    const TCase cases[] = {
        // A short sign reads the band's row of the band table, from 1.
        {"short, first of the list", bdShort, false, 5, -1, 0, 0, false, {"1"}},
        {"short, by number", bdShort, true, 0, -1, 0, 0, false, {"1"}},
        {"full, cut index 0", bdFull, false, 7, 0, 0, 0, false, {"0", "К"}},
        {"full, numbers on", bdFull, true, 7, 0, 0, 0, false, {"7", "К"}},
        {"full, overhang, allowance, clip", bdFull, false, 0, -1, 1.5, 2, true, {"&2&", "К$(" + FloatToStrTrim(1.5) + ")$", "&3&2"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FLayer.AllClear();
        Adv().ButtsDrawType = c.Kind;
        Adv().ButtsShowNumber = c.ShowNumber;
        TButtHelperData data;
        Data(data, false);
        std::unique_ptr<TFurnButt> b = Band(QStringLiteral("ПВХ"), c.Tag, c.CutIndex);
        b->SetOverhung(c.Overhang);
        b->SetAllowance(c.Allowance);
        b->SetClipPanel(c.Clip);
        TDrButtList l;
        l.AddNew(*b, &bottom);
        TButtHelper::Draw(data, l);
        std::vector<QString> texts = TextsOfSign(0);
        // Both lists are sorted, so the order of the texts within a sign is not checked.
        std::sort(texts.begin(), texts.end());
        std::vector<QString> want = c.Texts;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(texts, want);
        // Full signs are found under number 25, short ones under 35.
        EXPECT_EQ(SignsOf(c.Kind == bdFull ? 25 : 35).size(), 1u);
    }

    // Equal bands on two edges share one short number; another band gets
    // the next.
    FLayer.AllClear();
    Adv().ButtsDrawType = bdShort;
    Adv().ButtsShowNumber = false;
    // One data object serves both Draw calls because the numbers come from its ButtList. The first
    // "ПВХ" takes row 1, the second finds that row again, and "АБС" opens row 2: three signs, two
    // rows. The layer is not cleared between the calls either, so the signs are indexed 0, 1, 2
    // across both.
    TButtHelperData data;
    Data(data, false);
    TDrButtList l1, l2;
    l1.AddNew(*Band(QStringLiteral("ПВХ")), &bottom);
    l2.AddNew(*Band(QStringLiteral("ПВХ")), &right);
    l2.AddNew(*Band(QStringLiteral("АБС")), &right);
    TButtHelper::Draw(data, l1);
    TButtHelper::Draw(data, l2);
    EXPECT_EQ(TextsOfSign(0), std::vector<QString>{"1"});
    EXPECT_EQ(TextsOfSign(1), std::vector<QString>{"1"});
    EXPECT_EQ(TextsOfSign(2), std::vector<QString>{"2"});
    EXPECT_EQ(data.ButtList->Count(), 2);
}

// A designated sign of a band without a designation names the band by its
// material's first line and its thickness, the thickness left out where the
// name carries it already; a designation of blanks is none.
TEST_F(ButtHelper, BandsWithoutADesignationNamedByMaterialAndThickness)
{
    const T2DLine bottom(T2DPoint{0, 0}, T2DPoint{600, 0});
    // A decimal comma counts as carrying the thickness: "ПВХ 0,4" matches 0.4. The 2 in "арт. 12"
    // does not count, as it stands past the first line. With no material the thickness alone is
    // the name, and with zero thickness too the word "Кромка" remains.
    const struct
    {
        const char *Sign, *Material;
        double Thickness;
        const char *Text;
    } cases[] = {
        {"К1", "ПВХ", 2, "К1"},
        {"", "Кромка ПВХ Белая 2", 2, "Кромка ПВХ Белая 2"},
        {"", "ПВХ 0,4", 0.4, "ПВХ 0,4"},
        {"  ", "ПВХ", 0.4, "ПВХ 0.4 мм"},
        {"", "АБС\nарт. 12", 2, "АБС 2 мм"},
        {"", "", 1, "1 мм"},
        {"", "", 0, "Кромка"},
    };
    Adv().ButtsDrawType = bdFull;
    Adv().ButtsShowNumber = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Material);
        FLayer.AllClear();
        TButtHelperData data;
        Data(data, false);
        std::unique_ptr<TFurnButt> b = Band(QString::fromUtf8(c.Material));
        // Replaces the "К" from Band, which would otherwise name the band in every case.
        b->SetSign(QString::fromUtf8(c.Sign));
        b->SetThickness(c.Thickness);
        TDrButtList l;
        l.AddNew(*b, &bottom);
        TButtHelper::Draw(data, l);
        // Compares the whole list, so the name must be the sign's only text; with numbers off and
        // no cut index nothing else is expected beside it.
        EXPECT_EQ(TextsOfSign(0), std::vector<QString>{QString::fromUtf8(c.Text)});
    }
}

TEST_F(ButtHelper, NoSignsWhenSwitchedOff)
{
    Adv().ButtsDrawType = bdNone;
    const T2DLine bottom(T2DPoint{0, 0}, T2DPoint{600, 0});
    TButtHelperData data;
    Data(data, false);
    TDrButtList l;
    OnElem(l, bottom, 2);
    TButtHelper::Draw(data, l);
    // Counts every element, so a stray line or text would fail too, not just a sign.
    EXPECT_EQ(FLayer.Count(), 0);
}

TEST_F(ButtHelper, TableOfBandsUsed)
{
    TFurnPanel *p = Panel();
    auto band = [p](int Elem, const QString &Material, double Width, int CutIndex) {
        TFurnButt *b = p->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(2);
        b->SetMaterial(Material);
        b->SetWidth(Width);
        b->SetCutIndex(CutIndex);
        b->SetSign(QStringLiteral("К"));
        return b;
    };
    // The first two bands are equal except for their element, 0 and 2, and must still merge into
    // one row.
    band(0, QStringLiteral("ПВХ\nарт. 1"), -1, 0);
    band(2, QStringLiteral("ПВХ\nарт. 1"), -1, 0);
    band(1, QStringLiteral("АБС"), 22, -1);

    TOutInfoFormatButts &f = Adv().OutInfoFormatButts;
    // The drawer shows a number column that is not in this shared set; the count taken here proves
    // that drawing does not leave an extra column behind for the next pass.
    const int columnsBefore = f.Count();
    for (bool showNumber : {false, true}) {
        SCOPED_TRACE(showNumber);
        Adv().ButtsShowNumber = showNumber;
        TTableButtsListDrawer t;
        t.Draw(*p);
        EXPECT_EQ(f.Count(), columnsBefore);
        // The number column first, then the visible columns of the set.
        ASSERT_EQ(t.ColCount(), f.VisibleCount() + 1);
        EXPECT_EQ(t.Cells(0, 0), QStringLiteral("№"));
        // Gives the table column of a kind, or -1 when it is hidden or absent, and the checks for
        // it are then skipped. Counting visible items from 1 leaves column 0 to the numbers: with
        // a visible, a hidden and a visible item, the third stands in column 2.
        auto col = [&](TOutInfoColumnType Kind) {
            int visible = 0;
            for (int i = 0; i < f.Count(); ++i) {
                if (!f.Item(i)->Visible)
                    continue;
                ++visible;
                if (f.Item(i)->Column == Kind)
                    return visible;
            }
            return -1;
        };
        // Two equal bands make one row (the first numbered 1), the other band
        // a second.
        ASSERT_EQ(t.RowCount(), 3);
        // Cells takes the column first, then the row; row 0 holds the heads, so two bands make
        // three rows.
        EXPECT_EQ(t.Cells(0, 1), QStringLiteral("1"));
        EXPECT_EQ(t.Cells(0, 2), QStringLiteral("2"));
        if (col(bctMaterial) > 0)
            EXPECT_EQ(t.Cells(col(bctMaterial), 1), QStringLiteral("ПВХ"));
        if (col(bctWidth) > 0) {
            // The unset width of -1 is printed as 0.
            EXPECT_EQ(t.Cells(col(bctWidth), 1), QStringLiteral("0"));
            EXPECT_EQ(t.Cells(col(bctWidth), 2), QStringLiteral("22"));
        }
        if (col(bctCutIndex) > 0) {
            // The table counts cut indexes from 1, so the stored 0 reads "1", and -1 leaves the
            // cell empty.
            EXPECT_EQ(t.Cells(col(bctCutIndex), 1), QStringLiteral("1"));
            EXPECT_EQ(t.Cells(col(bctCutIndex), 2), QString());
        }
        EXPECT_EQ(t.Caption, showNumber ? QStringList{QStringLiteral("Порядок облицовывания кромок")} : QStringList{});
        const auto all = PdElems(t.OblBufer());
        // Stops the test here when nothing was drawn, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().Text, QStringLiteral("Таблица используемых кромок"));
    }
}
