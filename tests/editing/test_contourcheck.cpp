// The contour check: its faults in their order, the window they are listed
// in, and the editor that will not close on a faulty contour.
#include "editing/ContourCheck.h"

#include "ContourEditorHarness.h"
#include "RecordingNotifyWindow.h"

#include "geometry/Geometry2DElemList.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Feeds small hand-built contours to CheckContour and compares the texts a recording window
// collects with the expected faults, in their order. The first tests call the check directly, with
// no editor, on a list that the check may itself shorten. The fixture tests run it as an editor on
// a host: the source is filled first, StartCheck opens it, and the edited contour is read through
// Cont(). There the window's entries also drive the selection, so element indexes are compared as
// well as texts.
void Square(T2DElemList &L, double X, double Y, double S)
{
    L.AddLine(X, Y, X + S, Y);
    L.AddLine(X + S, Y, X + S, Y + S);
    L.AddLine(X + S, Y + S, X, Y + S);
    L.AddLine(X, Y + S, X, Y);
}

const QString NotSet = QStringLiteral("Контур не задан");
const QString BadElem = QStringLiteral("Некорректный элемент контура");
const QString Same = QStringLiteral("Совпадение элементов контура");
const QString Cross = QStringLiteral("Пересечение элементов");
const QString MustBeOpen = QStringLiteral("Контур должен быть разомкнут");
const QString TooMany = QStringLiteral("Слишком много контуров");
const QString NotClosed = QStringLiteral("Контур не замкнут: элементы не соединены");

TEST(ContourCheck, FaultsInTheirOrder)
{
    // Fill is a function and not a ready list, because each case is built twice and the check can
    // drop elements from the list it is given.
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Fill;
        TAllowedContourTypes Types;
        // The highest number of contours: 1 refuses two squares, -1 accepts them, and 0 still
        // accepts a single circle.
        int Max;
        QStringList Faults;
    };
    const Case cases[] = {
        {"empty", [](T2DElemList &) {}, actCloset, 0, {NotSet}},
        {"circle open", [](T2DElemList &l) { l.AddCircle(0, 0, 5); }, actOpen, 0, {MustBeOpen}},
        {"circle closed", [](T2DElemList &l) { l.AddCircle(0, 0, 5); }, actCloset, 0, {}},
        {"two squares, one allowed",
         [](T2DElemList &l) {
             Square(l, 0, 0, 10);
             Square(l, 20, 0, 10);
         },
         actCloset, 1, {TooMany}},
        {"two squares, any number",
         [](T2DElemList &l) {
             Square(l, 0, 0, 10);
             Square(l, 20, 0, 10);
         },
         actCloset, -1, {}},
        {"broken chain",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 0);
             l.AddLine(10, 0, 10, 10);
             // Ends at (0, 9), 9 away from the start of the chain at (0, 0).
             l.AddLine(10, 10, 0, 9);
         },
         actCloset, 0, {NotClosed}},
        {"open chain where any is allowed",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 0);
             l.AddLine(10, 0, 10, 10);
         },
         actAny, 0, {}},
        {"crossing lines",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 10);
             l.AddLine(0, 10, 10, 0);
         },
         actAny, 0, {Cross}},
        {"touching at an end inside the other",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 0);
             // Its start (5, 0) is an end of this line but lies inside the first one. A point has
             // to be an end of both to pass as a joint.
             l.AddLine(5, 0, 5, 10);
         },
         actAny, 0, {Cross}},
        {"collinear overlap",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 0);
             // They share x = 5..10, yet this is listed neither as a coincidence nor as a
             // crossing.
             l.AddLine(5, 0, 15, 0);
         },
         actAny, 0, {}},
        {"equal lines, reversed",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 10, 0);
             // Runs the other way and ends 0.0004 off; it still counts as the same line, so
             // direction is ignored and small differences are tolerated.
             l.AddLine(10, 0, 0, 0.0004);
         },
         actAny, 0, {Same}},
        {"arc off its circle and a crossing behind it",
         [](T2DElemList &l) {
             l.AddLine(-5, 5, 5, -5);   // crosses the two lines after it
             // The ends lie 10 and 12 from the centre. This fault is listed ahead of the
             // crossings, although a line precedes the arc. The three lines cross pairwise at (0,
             // 0), (-4, 4) and (4, 4).
             l.AddArc(T2DPoint{10, 0}, T2DPoint{0, 12}, T2DPoint{0, 0}, true);
             l.AddLine(-5, -5, 5, 5);
             l.AddLine(-5, 4, 5, 4);
         },
         actAny, 0, {BadElem, Cross, Cross, Cross}},
        {"a tiny element dropped",
         [](T2DElemList &l) {
             Square(l, 0, 0, 10);
             l.AddLine(0, 0, 0.0005, 0);
         },
         actCloset, 1, {}},
    };
    for (const Case &c : cases) {
        T2DElemList l;
        c.Fill(l);
        TRecordingNotifyWindow wnd;
        const bool ok = TContourCheckEditorAction::CheckContour(l, c.Types, 1, c.Max, &wnd, nullptr, nullptr);
        EXPECT_EQ(ok, c.Faults.isEmpty()) << c.Name;
        EXPECT_EQ(wnd.Texts(), c.Faults) << c.Name;
        EXPECT_EQ(wnd.Opened, c.Faults.isEmpty() ? 0 : 1) << c.Name;
        if (!c.Faults.isEmpty()) {
            EXPECT_EQ(wnd.Caption, QStringLiteral("Ошибки контура")) << c.Name;
        }

        T2DElemList again;
        c.Fill(again);
        EXPECT_EQ(TContourCheckEditorAction::CheckContour(again, c.Types, 1, c.Max, nullptr, nullptr, nullptr), ok)
            << c.Name << " without a window";
    }

    T2DElemList shortened;
    Square(shortened, 0, 0, 10);
    // 0.0005 long: dropped from the caller's own list, which goes from 5 elements to 4.
    shortened.AddLine(0, 0, 0.0005, 0);
    TContourCheckEditorAction::CheckContour(shortened, actCloset, 1, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(shortened.Count(), 4);
}

// Without an editor an entry names the checked object, when one is given,
// and selects it when chosen.
TEST(ContourCheck, EntryOfTheCheckedObject)
{
    TDesigner3D ds;
    auto *obj = TObject3D::CreateOwned<TContour3D>(ds.Model());
    T2DElemList l;
    TRecordingNotifyWindow wnd;
    EXPECT_FALSE(TContourCheckEditorAction::CheckContour(l, actCloset, 1, 1, &wnd, nullptr, obj));
    ASSERT_EQ(wnd.Entries.size(), 1u);
    auto *entry = dynamic_cast<TActionObjectNotify *>(wnd.Entries[0].get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Obj(), obj);
}

// Many elements: the same faults in the same order as a pairwise scan gives.
TEST(ContourCheck, ManyElementsKeepTheOrderOfFaults)
{
    // 400 unit lines end to end along y = 0. Neighbours share an end, which is no fault, so the
    // crossings come from the lines added after them.
    T2DElemList l;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        l.AddLine(i, 0, i + 1, 0);
    // A crosser over every tenth line.
    for (int k = 0; k < n; k += 10)
        l.AddLine(k + 0.5, -1, k + 0.5, 1);
    l.AddLine(0.25, -1, 0.25, 1);   // crosses line 0 and the first crosser's line only
    l.AddLine(1, 0, 0, 0);          // line 0 once more, crossed by the first two crossers

    TRecordingNotifyWindow wnd;
    TContourEditorAction *noEditor = nullptr;
    EXPECT_FALSE(TContourCheckEditorAction::CheckContour(l, actAny, 1, 0, &wnd, noEditor, nullptr));
    QStringList expected{Same};
    for (int i = 0; i < l.Count(); ++i)
        for (int j = i + 1; j < l.Count(); ++j) {
            T2DPoint p1, p2;
            const T2DElement &a = *l.Objects(i), &b = *l.Objects(j);
            if (a.Intersect(b, p1, p2) > 0) {
                auto isEnd = [&](const T2DLine &x) {
                    return Distance2D(x.Pos1, p1) <= 0.001 || Distance2D(x.Pos2, p1) <= 0.001;
                };
                // A point within 0.001 of an end of both lines is a joint and is skipped; being an
                // end of just one still makes a crossing.
                if (!isEnd(a.AsLine()) || !isEnd(b.AsLine()))
                    expected << Cross;
            }
        }
    EXPECT_EQ(wnd.Texts(), expected);
    EXPECT_EQ(wnd.Texts().count(Cross), n / 10 + 3);
}

// Wnd belongs to this struct and so is destroyed before the members of the base fixture, while
// Options keeps a pointer to it.
struct CheckEditorTest : ContourEditorFixture
{
    TRecordingNotifyWindow Wnd;

    CheckEditorTest() { Options.SetNotifyWindow(&Wnd); }
    ~CheckEditorTest() override
    {
        // The action goes first, while its window still exists; only then is the pointer in
        // Options cleared.
        TBaseAction::CancelAndNil(Host.Action);
        Options.SetNotifyWindow(nullptr);
    }
    TContourCheckEditorAction *Check() const { return static_cast<TContourCheckEditorAction *>(Ed()); }
    void StartCheck()
    {
        Host.Action = TActionClass::Of<TContourCheckEditorAction>().Create(&View, &Params, &Options, &Undo);
        Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Src());
    }
    std::vector<int> Selected() const
    {
        std::vector<int> s;
        for (int i = 0; i < Cont().Count(); ++i)
            if (Ed()->GetElemSelected(Cont().Objects(i)))
                s.push_back(i);
        return s;
    }
};

// A broken chain: the editor lists it, selects its first and last elements,
// and will not close; the contour mended, it closes.
TEST_F(CheckEditorTest, BrokenChainSelectedAndEditorKeptOpen)
{
    Src().AddLine(0, 0, 100, 0);
    Src().AddLine(100, 0, 100, 100);
    Src().AddLine(100, 100, 0, 100);
    // Stops at (0, 10), leaving a gap of 10 to the start; elements 0 and 3 are the loose ends.
    Src().AddLine(0, 100, 0, 10);
    StartCheck();
    EXPECT_TRUE(Check()->OneContour());
    EXPECT_FALSE(Check()->NotClosedContour());
    EXPECT_EQ(Check()->MinContourNumber(), 1);
    EXPECT_EQ(Check()->MaxContourNumber(), 0);

    EXPECT_FALSE(Ed()->CanClose());
    EXPECT_EQ(Wnd.Texts(), QStringList{NotClosed});
    EXPECT_EQ(Wnd.Caption, QStringLiteral("Ошибки контура"));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3}));

    // Choosing the entry again selects the same two, whatever was selected.
    Ed()->ClearSelection();
    Ed()->SetElemSelected(Cont().Objects(1), true);
    Wnd.Entries[0]->Select();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3}));

    // The element is changed directly, not through the editor, so UpdateNotifyWnd is called to
    // check again and empty the window.
    Cont().Objects(3)->AsLine().Pos2 = ToContour(T2DPoint{0, 0});
    EXPECT_TRUE(Ed()->UpdateNotifyWnd());
    EXPECT_TRUE(Wnd.Entries.empty());
    EXPECT_TRUE(Ed()->CanClose());
}

// A short element ahead of the faulty ones stays in the edited contour, and
// the entry still selects the faulty elements themselves.
TEST_F(CheckEditorTest, FaultsSelectTheContoursOwnElementsPastShortOnes)
{
    Src().AddLine(0, 0, 0.0005, 0);
    Src().AddLine(0, 0, 100, 100);
    Src().AddLine(0, 100, 100, 0);
    StartCheck();
    // The two diagonals form no closed chain; with this set, their crossing at (50, 50) is the one
    // fault listed.
    Check()->SetNotClosedContour(true);
    // True here goes with a listed fault, so this result does not read like CheckContour's, where
    // true means none.
    EXPECT_TRUE(Check()->CheckEditedContour());
    EXPECT_EQ(Cont().Count(), 3);
    ASSERT_EQ(Wnd.Texts(), QStringList{Cross});
    // Counted past the short line at index 0. Indexes into a list without it would be 0 and 1.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));

    // Ending the editor hides the window and takes its entries along.
    TBaseAction::CancelAndNil(Host.Action);
    EXPECT_FALSE(Wnd.Shown);
    EXPECT_TRUE(Wnd.Entries.empty());
}

} // namespace
