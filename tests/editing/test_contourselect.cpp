// Picking whole contours: faces of the cut contour by a point inside them,
// single pieces element by element, toggling and the one-contour rule.
#include "ContourToolFixture.h"

#include "editing/ContourSelectTools.h"
#include "platform/NativeXml.h"

namespace {
// Twice the signed area of a contour of lines (positive counter-clockwise).
double LineArea2(const T2DElemList &L)
{
    double a = 0;
    for (const T2DElement *e : L)
        a += Cross2D(e->AsLine().Pos1, e->AsLine().Pos2);
    return a;
}

struct SelectContour : ContourToolFixture
{
    // A square 0..100 split by a line at x = 50 that runs on to y = 130
    // (a free end), and a circle apart.
    void SetUp() override
    {
        Build([](T2DElemList &L) {
            L.AddLine(0, 0, 100, 0);
            L.AddLine(100, 0, 100, 100);
            L.AddLine(100, 100, 0, 100);
            L.AddLine(0, 100, 0, 0);
            L.AddLine(50, 0, 50, 130);
            L.AddCircle(200, 50, 20);
        });
    }
    TSelectContourSubAction *Tool()
    {
        return dynamic_cast<TSelectContourSubAction *>(
            Ed()->RunSubAction(TActionClass::Of<TSelectContourSubAction>()));
    }
    // The sign of ContMatrix: whether contour coordinates mirror object ones.
    double Handedness() const { return Determinant2D(Ed()->ContMatrix()) > 0 ? 1 : -1; }
};
} // namespace

TEST_F(SelectContour, CandidatesHaveNoFreeEnds)
{
    TSelectContourSubAction *t = Tool();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->ElemMode());
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходный контур"));
    // The square's sides cut in two at x = 50, the split line within the
    // square, and the circle; the stub above the square is left out.
    EXPECT_EQ(t->CropContour().Count(), 8);
    for (const T2DElement *e : t->CropContour()) {
        if (e->IsLine()) {
            for (const T2DPoint &p : {e->AsLine().Pos1, e->AsLine().Pos2})
                EXPECT_LE(ToObject(p).y, 100 + 1e-9);
        }
    }
    // Element mode keeps every piece.
    Btn(t->SelectElemButton())->Click();
    EXPECT_TRUE(t->ElemMode());
    EXPECT_TRUE(t->SelectElemButton()->Checked());
    EXPECT_FALSE(t->SelectPointButton()->Checked());
    EXPECT_EQ(t->CropContour().Count(), 9);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент"));
}

TEST_F(SelectContour, APointFocusesTheFaceAroundItCounterClockwise)
{
    TSelectContourSubAction *t = Tool();
    ASSERT_NE(t, nullptr);
    struct Case
    {
        T2DPoint At;
        int Count;
        double Area;   // in object units
    } cases[] = {
        {{25, 50}, 4, 5000},
        {{75, 60}, 4, 5000},
        {{10, 97}, 4, 5000},   // nearest to the top side
        {{200, 55}, 1, 0},     // the circle alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.At.x);
        MoveFree(At(c.At.x, c.At.y));
        const T2DElemList &f = t->FocusedContour();
        ASSERT_EQ(f.Count(), c.Count);
        EXPECT_TRUE(f.IsClosedContour());
        if (c.Count > 1) {
            EXPECT_NEAR(LineArea2(f) * Handedness() / 2, c.Area, 1e-6);
            EXPECT_TRUE(f.IsPointInside(Ed()->GetCurPoint2D()));
        }
    }
}

TEST_F(SelectContour, ClicksToggleAndOnlyTheSelectedContourCanBeFocused)
{
    TSelectContourSubAction *t = Tool();
    ASSERT_NE(t, nullptr);
    // A click inside the left face selects its four sides.
    ClickFree(At(25, 50));
    ASSERT_EQ(t->Src().Count(), 4);
    MoveFree(At(200, 50));
    EXPECT_EQ(t->FocusedContour().Count(), 0) << "another contour is not offered";
    ClickFree(At(200, 50));
    EXPECT_EQ(t->Src().Count(), 4);
    // The neighbouring face shares the split line: it may be focused.
    MoveFree(At(75, 50));
    EXPECT_EQ(t->FocusedContour().Count(), 4);
    ClickFree(At(25, 50));
    EXPECT_EQ(t->Src().Count(), 0) << "the second click deselects";
    // Element mode toggles single pieces; the mode is remembered.
    Btn(t->SelectElemButton())->Click();
    ClickFree(At(25, 1));
    ClickFree(At(75, 1));
    EXPECT_EQ(t->Src().Count(), 2);
    ClickFree(At(25, 1));
    EXPECT_EQ(t->Src().Count(), 1);
    Ed()->AddLine();
    EXPECT_TRUE(Storage.NodeByName(QStringLiteral("TSelectContourSubAction"), false).ReadBool("SelectByElem", false));
    t = Tool();
    EXPECT_TRUE(t->ElemMode());
    EXPECT_EQ(t->Src().Count(), 0);
}

TEST_F(SelectContour, AnEmptyContourFocusesNothing)
{
    Build([](T2DElemList &) {});
    TSelectContourSubAction *t = Tool();
    ASSERT_NE(t, nullptr);
    ClickFree(At(10, 10));
    EXPECT_EQ(t->FocusedContour().Count(), 0);
    EXPECT_EQ(t->Src().Count(), 0);
}
