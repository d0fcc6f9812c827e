// The contour editor: its snapshot history, the edit run with the model's
// undo, selection and keys, the plane and its axes, commands, 2D ortho and
// binding points.
#include "ContourEditorHarness.h"
#include "NullDialogs.h"

#include "editing/ContourSubAction.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"

namespace {

// Exercises contour editing at two levels: first the snapshot history on bare contours, then a
// whole edit driven by keys, clicks and drags. An edit begins with Start, which brings the
// object's contour (Src) into the plane's axes as the working contour (Cont). Changes are made
// there and recorded as snapshots, and finishing writes the result back in object coordinates
// while cancelling leaves the source alone. Expected values are therefore stated in object
// coordinates and converted through ToContour or ToObject. Two small helpers compare whole lists
// or reduce a list of lines to their start abscissas.
bool SameLists(const T2DElemList &A, const T2DElemList &B)
{
    if (A.Count() != B.Count())
        return false;
    for (int i = 0; i < A.Count(); ++i)
        if (!SameElement2D(*A.Objects(i), *B.Objects(i)))
            return false;
    return true;
}

std::vector<double> Xs(const T2DElemList &L)
{
    // Works for lists of lines only; the start abscissas are enough to identify a state, since the
    // history test gives each line its own X.
    std::vector<double> r;
    for (const T2DElement *e : L)
        r.push_back(e->AsLine().Pos1.x);
    return r;
}
} // namespace

// --- the history --------------------------------------------------------------------------------

TEST(EditedContour, UndoneStatesStayReachableAndAuxFollows)
{
    // Declared before the contour so that it outlives it, as the contour is given its address.
    T2DElemList aux;
    TEditedContour c(&aux);
    EXPECT_FALSE(c.CanUndo());
    // The contour grows by a line each time, but aux is refilled with just one. Each state thus
    // has its own aux content, and a history that forgot aux would show.
    auto state = [&](double X) {
        c.AddLine(X, 0, X, 1);
        aux.Clear();
        aux.AddLine(X, 5, X, 6);
        c.Changed();
    };
    // The starting state has to be recorded too; without it the first change would have nothing to
    // return to.
    c.Changed();                 // S0: empty
    state(1);                    // S1
    state(2);                    // S2
    EXPECT_TRUE(c.CanUndo());
    EXPECT_FALSE(c.CanRedo());
    c.Undo();
    c.Undo();                    // back to S0
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(aux.Count(), 0) << "construction lines drawn later disappear";
    EXPECT_TRUE(c.CanRedo());
    state(3);                    // S3 after the undos: S0 S1 S2 S0 S3
    // The change after the undos does not cut off S1 and S2: the state returned to is appended
    // again before S3, giving five entries.
    EXPECT_EQ(c.HistoryCount(), 5);
    EXPECT_FALSE(c.CanRedo());
    std::vector<std::vector<double>> walk;
    while (c.CanUndo()) {
        c.Undo();
        walk.push_back(Xs(c));
    }
    const std::vector<std::vector<double>> want{{}, {1, 2}, {1}, {}};
    EXPECT_EQ(walk, want);
    c.Redo();
    EXPECT_EQ(Xs(c), std::vector<double>{1});
    EXPECT_EQ(aux.Count(), 1);
    EXPECT_DOUBLE_EQ(aux.First()->AsLine().Pos1.x, 1);
}

TEST(EditedContour, RestoresSnapshotsInTheCurrentAxes)
{
    T2DElemList aux;
    TEditedContour c(&aux);
    c.AddLine(10, 0, 20, 0);
    aux.AddLine(0, 5, 1, 5);
    c.Changed();
    c.AddLine(20, 0, 20, 10);
    c.Changed();
    // The axes turn a quarter and mirror; the current state is re-expressed
    // by its owner, the snapshots by the history.
    const T2DMatrix m = Multiply2DMatrix(Make2DScale(-1, 1), Make2DRotation(M_PI / 2));
    // The current lists are transformed by the caller and the history is only told the new axes.
    // Leaving out SetContMatrix would bring old snapshots back in the axes they were recorded in.
    c.Transform(m);
    aux.Transform(m);
    c.SetContMatrix(m);
    c.Undo();
    ASSERT_EQ(c.Count(), 1);
    // A snapshot returned as stored would give (10, 0) itself rather than its image under m.
    ExpectPoint(c.First()->AsLine().Pos1, T2DPoint{10, 0} * m);
    ExpectPoint(c.First()->AsLine().Pos2, T2DPoint{20, 0} * m);
    ExpectPoint(aux.First()->AsLine().Pos1, T2DPoint{0, 5} * m);
}

TEST(EditedContour, SnapshotsShareUnchangedElements)
{
    T2DElemList aux;
    TEditedContour c(&aux);
    for (int i = 0; i < 1000; ++i)
        c.AddLine(i, 0, i + 1, 0);
    c.Changed();
    // The size of one full copy of the contour, the yardstick for the history's size below.
    size_t flat = 0;
    for (const T2DElement *e : c)
        flat += TEditedContour::ElementBytes(*e);
    for (int k = 0; k < 300; ++k) {
        // 37 and 1000 share no factor, so the 300 rounds touch 300 different elements, scattered
        // over the list: 0, 37, 74 and so on. Only one element differs between neighbouring
        // states.
        c.Objects((k * 37) % 1000)->AsLine().Pos2.y += 1;
        c.Changed();
    }
    // Undo, a change after it, a deletion in the middle and an insertion:
    // each state comes back exactly.
    c.Undo();
    T2DElemList undone;
    // A separate copy of the state after the undo; the two changes that follow are taken back by
    // two undos and must lead exactly here.
    undone.Assign(c);
    c.Delete(500);
    c.Changed();
    c.Insert(10, new T2DLine(T2DPoint{-1, -1}, T2DPoint{-2, -2}));
    c.Changed();
    c.Undo();
    c.Undo();
    EXPECT_TRUE(SameLists(c, undone));
    // Keeping over 300 full copies would take more than 300 times flat, so the bound of 20 can be
    // met only if snapshots share their unchanged elements.
    EXPECT_LT(c.HistoryBytes(), 20 * flat) << c.HistoryBytes() << " against one contour of " << flat;
}

// A line class of a caller: its copies in the history must stay of its class.
class TMarkedLine : public T2DLine
{
public:
    using T2DLine::T2DLine;
    // Gives the derived class, so the typeid check below can tell a proper copy from a plain
    // T2DLine.
    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<TMarkedLine>(); }
};

TEST(EditedContour, EveryKindComesBackWithItsClassColourAndTags)
{
    T2DElemList aux;
    TEditedContour c(&aux);
    TObject marker;
    T2DArc *arc = c.AddArc({10, 0}, {0, 10}, {0, 0}, true);
    arc->SetColor(0x123456);
    arc->Tag = Variant(QStringLiteral("дуга"));
    T2DCircle *circle = c.AddCircle(5, 5, 2);
    circle->Dir = true;
    circle->Data = &marker;
    auto *ellipse = new T2DEllipse;
    ellipse->Center = {1, 2};
    ellipse->MajorRadius = 4;
    ellipse->MinorRadius = 1;
    c.Add(ellipse);
    // A list inside the list, so that copying has to go down into nested elements.
    auto *nested = new T2DElemList;
    nested->AddLine(0, 0, 1, 1);
    c.Add(nested);
    // Empty places are allowed in a list and must come back at the same index. The cast gives the
    // null a definite pointer type for the call.
    c.Add(static_cast<T2DElement *>(nullptr));
    c.Add(new TMarkedLine(T2DPoint{0, 0}, T2DPoint{3, 0}));
    T2DLine *line = c.AddLine(7, 7, 8, 8);
    line->Tag = Variant(42);
    c.Changed();
    T2DElemList before;
    before.Assign(c);
    // Every element replaced, so none is shared with the first snapshot.
    c.Clear();
    c.AddLine(100, 100, 101, 101);
    c.Changed();
    c.Undo();
    ASSERT_EQ(c.Count(), before.Count());
    for (int i = 0; i < c.Count(); ++i) {
        const T2DElement *got = c.Objects(i), *want = before.Objects(i);
        // Null entries must match on both sides before either is dereferenced.
        ASSERT_EQ(got == nullptr, want == nullptr) << i;
        if (!got)
            continue;
        EXPECT_TRUE(SameElement2D(*got, *want)) << i;
        // Compares the dynamic classes, so a TMarkedLine restored as its base class fails even
        // when its geometry is equal.
        EXPECT_EQ(typeid(*got), typeid(*want)) << i;
    }
    c.Redo();
    ASSERT_EQ(c.Count(), 1);
    ExpectPoint(c.First()->AsLine().Pos1, {100, 100});
}

TEST(EditedObject, RevertGivesTheSourceAgainAndNeverTouchesIt)
{
    T2DArc src(T2DPoint{1, 0}, T2DPoint{0, 1}, T2DPoint{0, 0}, true);
    {
        TEditedObject o(&src);
        // From (1, 0) to (0, 1) about the origin is a quarter turn, and it must already be known
        // on construction.
        EXPECT_NEAR(o.ArcAngle, M_PI / 2, 1e-12);
        o.NewObj->Move(T2DPoint{5, 5});
        o.NewObj->AsArc().InvertDir();
        // Has to take back two different changes, the shift and the reversed direction.
        o.Revert();
        EXPECT_TRUE(SameElement2D(*o.NewObj, src));
    }
    // Compared with zero tolerance, as the source must not have been written at all, even with an
    // equal value after a round trip.
    ExpectPoint(src.Pos1, T2DPoint{1, 0}, 0);
}

// --- the edit run -------------------------------------------------------------------------------

struct ContourEditor : ContourEditorFixture
{
};

TEST_F(ContourEditor, EditWorksInThePlaneAndFinishWritesObjectCoordinates)
{
    SquareWithArc();
    T2DElemList before;
    // Copied before the edit starts, because Src is overwritten when it finishes.
    before.Assign(Src());
    Start();
    // Contour points go to the object's points in the world.
    for (const T2DPoint &p : {T2DPoint{0, 0}, T2DPoint{100, 0}, T2DPoint{30, 70}}) {
        // The same point goes to the world by two routes, through the editor's plane and through
        // the object, and both must meet.
        const TVector3d w = Ed()->ContourToGlobal(ToContour(p)), o = Obj->ObjectToGlobal(TVector3d(p.x, p.y, 0));
        EXPECT_NEAR((w - o).Length(), 0, 1e-9);
    }
    EXPECT_TRUE(Ed()->IsContourFullyVisible());
    EXPECT_FALSE(Ed()->CanUndo());
    EXPECT_TRUE(Ed()->CanCancel());
    // Opening the editor is not a change: the model's history hears of one only after the deletion
    // below.
    EXPECT_FALSE(Undo.IsTherePendingChanges());
    // One element deleted: the model's history learns of pending changes.
    Ed()->AddToSelection(Cont().Objects(1), false);
    Drive.Key(VK_DELETE);
    EXPECT_EQ(Cont().Count(), 3);
    EXPECT_TRUE(Undo.IsTherePendingChanges());
    EXPECT_FALSE(Ed()->CanCancel());
    // Enter finishes the edit when Ctrl is held.
    Drive.Keys = ssCtrl;
    Drive.Key(VK_RETURN);
    EXPECT_EQ(Host.Finished, 1);
    EXPECT_FALSE(Host.WasCanceled);
    EXPECT_FALSE(Undo.IsTherePendingChanges());
    // Repeats the deletion on the copy, which then holds what the finished edit should have
    // written.
    before.Delete(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const T2DElement &a = *Src().Objects(i), &b = *before.Objects(i);
        ASSERT_EQ(a.ElType(), b.ElType());
        if (a.IsLine()) {
            ExpectPoint(a.AsLine().Pos1, b.AsLine().Pos1, 1e-9);
            ExpectPoint(a.AsLine().Pos2, b.AsLine().Pos2, 1e-9);
        } else {
            ExpectPoint(a.AsArc().Center, b.AsArc().Center, 1e-9);
            EXPECT_EQ(a.AsArc().ArcDir, b.AsArc().ArcDir);
        }
    }
}

TEST_F(ContourEditor, OneFinishedEditIsOneModelStep)
{
    SquareWithArc();
    T2DElemList before;
    before.Assign(Src());
    // The host records the object, runs the editor, then closes its group.
    Undo.BeginOper(QStringLiteral("Contour"));
    // The object is recorded before the editor can alter it, so that the undo below has the old
    // contour to go back to.
    Undo.Changing(Obj);
    Start();
    Ed()->SelectAll();
    Ed()->DeleteSelection();
    Ed()->FinishClick();
    ASSERT_EQ(Host.Finished, 1);
    Undo.EndOper();
    T2DElemList after;
    after.Assign(Src());
    EXPECT_EQ(after.Count(), 0);
    // Selecting, deleting and finishing all lie inside the one group, so one undo must restore the
    // whole contour.
    Undo.UndoLast();
    EXPECT_TRUE(SameLists(Obj->Contour(), before));
    Undo.RedoNext();
    EXPECT_TRUE(SameLists(Obj->Contour(), after));
}

TEST_F(ContourEditor, CancelLeavesTheSourceAsItWasAfterAsking)
{
    SquareWithArc();
    // The element addresses are kept besides a copy: cancelling must leave the very same objects,
    // not equal replacements.
    std::vector<const T2DElement *> objs(Src().begin(), Src().end());
    T2DElemList copy;
    copy.Assign(Src());
    Start();
    Ed()->AddToSelection(Cont().Objects(0), false);
    Ed()->DeleteSelection();
    {
        // Answering No keeps the edit running, so the same command can be given again with Yes.
        TBoxRecorder no(mrNo);
        Ed()->CancelMenuClick();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Контур отредактирован. Отменить внесенные изменения?")});
        EXPECT_EQ(Host.Finished, 0);
    }
    {
        TBoxRecorder yes(mrYes);
        Ed()->CancelMenuClick();
    }
    ASSERT_EQ(Host.Finished, 1);
    EXPECT_TRUE(Host.WasCanceled);
    EXPECT_EQ(std::vector<const T2DElement *>(Src().begin(), Src().end()), objs);
    EXPECT_TRUE(SameLists(Src(), copy));
    EXPECT_FALSE(Undo.IsTherePendingChanges());
}

TEST_F(ContourEditor, EscapeCancelsOnlyAnUntouchedEdit)
{
    struct Case
    {
        bool Selected, Changed;
        int Finished;
        bool SelectedAfter;
    } cases[] = {
        {false, false, 1, false},   // nothing changed: the edit is cancelled
        {true, false, 0, false},    // the selection is cleared first
        {false, true, 0, false},    // after a change Escape does nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Selected << c.Changed);
        // The fixture is shared by the cases, so the source is rebuilt and the finish counter
        // reset for each.
        Src().Clear();
        SquareWithArc();
        Start();
        Host.Finished = 0;
        if (c.Changed)
            Drive.Key(VK_DELETE);   // an empty selection still takes a step
        if (c.Selected)
            Ed()->AddToSelection(Cont().Objects(0), false);
        Drive.Key(VK_ESCAPE);
        EXPECT_EQ(Host.Finished, c.Finished);
        // When Escape ended the edit there is no editor left to ask about its selection, so the
        // first case skips this check.
        if (Host.Action) {
            EXPECT_EQ(Ed()->Selection().Count() > 0, c.SelectedAfter);
        }
        // Cases that Escape did not end still have a running editor, which must go before the next
        // Start.
        TBaseAction::CancelAndNil(Host.Action);
    }
}

TEST_F(ContourEditor, ClicksPickEditOrToggle)
{
    SquareWithArc();
    Start();
    auto lineMid = [&] { return ToContour(T2DPoint{100, 50}); };
    // A plain click opens the element editor on the element.
    ClickFree(lineMid());
    auto *ed = Tool<TElemEditorSubAction>();
    ASSERT_NE(ed, nullptr);
    // The element editor must hold the clicked element itself, not an equal one.
    EXPECT_EQ(ed->OrigElem(), Cont().Objects(1));
    EXPECT_TRUE(Ed()->Is2DSelected());
    // Escape closes only the nested element editor; the contour edit goes on.
    Drive.Key(VK_ESCAPE);
    ASSERT_EQ(Ed()->ChildAction(), nullptr);
    // Shift toggles, so the element has to start out unselected for the first click to select it.
    Ed()->ClearSelection();
    // With Shift the element is toggled in the selection.
    Drive.Keys = ssShift;
    ClickFree(lineMid());
    EXPECT_TRUE(Ed()->GetElemSelected(Cont().Objects(1)));
    ClickPixel(Pixel(lineMid()));
    EXPECT_FALSE(Ed()->GetElemSelected(Cont().Objects(1)));
    // A construction line is only selected.
    Drive.Keys = 0;
    auto *aux = new TAuxLine(ToContour(T2DPoint{50, 30}), ToContour(T2DPoint{60, 30}));
    aux->MakeAux();
    Ed()->AuxContour()->Add(aux);
    // The click at x = 40 lies outside the defining points at 50 and 60: a construction line is
    // picked along its whole straight line.
    ClickFree(ToContour(T2DPoint{40, 30}));
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
    EXPECT_TRUE(Ed()->GetElemSelected(aux));
    // A click on empty space clears the selection.
    ClickFree(ToContour(T2DPoint{60, 60}));
    EXPECT_EQ(Ed()->Selection().Count(), 0);
}

TEST_F(ContourEditor, WindowEnclosesOrCrossesByItsDirection)
{
    SquareWithArc();
    Start();
    // The window from object (-10, -10) to (20, 110) in pixels.
    const TPoint a = Pixel(ToContour(T2DPoint{-10, -10})), b = Pixel(ToContour(T2DPoint{20, 110}));
    // The plane's axes may run against the screen's, so the corners are sorted in pixels; the drag
    // direction alone decides the selection mode.
    const int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    auto selected = [&] {
        std::vector<int> r;
        for (int i = 0; i < Cont().Count(); ++i)
            if (Ed()->GetElemSelected(Cont().Objects(i)))
                r.push_back(i);
        return r;
    };
    // The window spans x from -10 to 20. Only the left side, element 3, fits in it; elements 0 and
    // 2 start inside but reach beyond x = 20.
    Drive.Drag(mbLeft, left, top, right, bottom);
    EXPECT_EQ(selected(), std::vector<int>{3}) << "left to right: enclosed only";
    Ed()->ClearSelection();
    Drive.Drag(mbLeft, right, top, left, bottom);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2, 3})) << "right to left: crossing too";
    Drive.Keys = ssShift;
    // Drawn left to right it again encloses element 3 alone, so only that one is removed and the
    // crossed ones stay selected.
    Drive.Drag(mbLeft, left, top, right, bottom);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2})) << "with Shift the window removes";
}

TEST_F(ContourEditor, SpaceTurnsThePlaneAndUndoKeepsTheGeometry)
{
    SquareWithArc();
    // Automatic projection would choose the side by itself; here the side must change only at the
    // Space key.
    Options.AutomaticEditorProjection = false;
    // The camera looks along the object's +Z.
    View.Designer.Camera()->RotateTo(Obj->NObjectToGlobal(TVector3d(0, 0, -1)));
    Start();
    TCamera3D *oc = const_cast<TCamera3D *>(Ed()->OldCamera());
    ASSERT_NEAR((oc->ViewDirection() - Obj->NObjectToGlobal(TVector3d(0, 0, 1))).Length(), 0, 1e-9);
    Ed()->AddToSelection(Cont().Objects(0), false);
    Ed()->DeleteSelection();
    const T2DMatrix before = Ed()->ContMatrix();
    Drive.KeyUp(VK_SPACE);
    EXPECT_TRUE(Ed()->AutoChooseProjection);
    // The determinants have opposite signs when one set of axes is the mirror image of the other.
    EXPECT_LT(Determinant2D(Ed()->ContMatrix()) * Determinant2D(before), 0) << "seen from -Z: mirrored";
    EXPECT_EQ(Cont().HistoryCount(), 2) << "turning the plane is no change";
    // The current contour and the restored one are both in the new axes.
    ASSERT_EQ(Cont().Count(), 3);
    // With the first line deleted, the list now begins with the former second one, which starts at
    // (100, 0).
    ExpectPoint(ToObject(Cont().First()->AsLine().Pos1), T2DPoint{100, 0}, 1e-9);
    // This snapshot was recorded before the plane turned, so it has to be re-expressed in the new
    // axes on its way back.
    Ed()->UndoLast();
    ASSERT_EQ(Cont().Count(), 4);
    const T2DLine &l = Cont().First()->AsLine();
    ExpectPoint(ToObject(l.Pos1), T2DPoint{0, 0}, 1e-9);
    ExpectPoint(ToObject(l.Pos2), T2DPoint{100, 0}, 1e-9);
    const TVector3d w = Ed()->ContourToGlobal(l.Pos2), o = Obj->ObjectToGlobal(TVector3d(100, 0, 0));
    EXPECT_NEAR((w - o).Length(), 0, 1e-9);
    Ed()->RedoLast();
    EXPECT_EQ(Cont().Count(), 3);
}

namespace {
struct TNested : TContourSubAction
{
    // The nested flag makes RunSubAction place this tool inside the running one instead of
    // replacing it.
    static constexpr uint32_t ClassFlags = ContourToolClass | NestedContourToolClass;
    using TContourSubAction::TContourSubAction;
};
} // namespace

TEST_F(ContourEditor, CommandsStartBuiltToolsAndReplaceTheRunningOne)
{
    Start();
    EXPECT_TRUE(Ed()->HasCommand(QStringLiteral("AddLine")));
    EXPECT_TRUE(Ed()->HasCommand(QStringLiteral("AddRect")));
    EXPECT_FALSE(Ed()->HasCommand(QStringLiteral("NoSuchTool")));
    // An unknown name gives null and starts nothing.
    EXPECT_EQ(Ed()->RunCommand(QStringLiteral("NoSuchTool")), nullptr);
    ASSERT_NE(Ed()->AddLine(), nullptr);
    EXPECT_NE(Tool<TAddLineSubAction>(), nullptr);
    ASSERT_NE(Ed()->AddCircle(), nullptr);
    EXPECT_NE(Tool<TAddCircleSubAction>(), nullptr);
    EXPECT_EQ(Tool<TAddCircleSubAction>()->ChildAction(), nullptr) << "a tool replaces, never nests";
    // A nested tool runs inside the running one.
    TBaseAction *nested = Ed()->RunSubAction(TActionClass::Of<TNested>());
    ASSERT_NE(Tool<TAddCircleSubAction>(), nullptr);
    EXPECT_EQ(Tool<TAddCircleSubAction>()->ChildAction(), nested);
    // The finish button reads its picture from the image table.
    ASSERT_NE(Ed()->FinishBtn(), nullptr);
    EXPECT_EQ(Ed()->FinishBtn()->ImageIndex(), -1);
    Ed()->BtnImages()->Finish = 7;
    Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
    EXPECT_EQ(Ed()->FinishBtn()->ImageIndex(), 7);
}

TEST_F(ContourEditor, OrthoSnapsEachAxisToItsNearestSource)
{
    Start();
    // Capturing points could pull the cursor too and hide what ortho does.
    Options.CapturePoints = false;
    auto cur = [&](const T2DPoint &P) {
        // The point goes in as a 3D cursor position and is read back in the plane, after any
        // snapping.
        Ed()->SetPos3(Ed()->ContourToGlobal(P));
        return Ed()->GetCurPoint2D();
    };
    const T2DPoint s{10, 10};
    Ed()->BeginOrtho(s);
    // Heights at 100 units from the source: about 8.75 for 5 degrees and 17.63 for 10.
    const double d5 = 100 * std::tan(5 * M_PI / 180), d10 = 100 * std::tan(10 * M_PI / 180);
    EXPECT_NEAR(cur(T2DPoint{110, 10 + d5}).y, 10, 1e-9) << "5 degrees off snaps (7 allowed)";
    EXPECT_NEAR(cur(T2DPoint{110, 10 + d10}).y, 10 + d10, 1e-9) << "10 degrees off does not";
    // Two sources: x from one, y from the other.
    Ed()->AddOrthoPoint(T2DPoint{200, 300});
    // x is 1 off the second source and y is 2 off the first, so each coordinate snaps to a
    // different one and the result, (200, 10), is neither source.
    ExpectPoint(cur(T2DPoint{201, 12}), T2DPoint{200, 10}, 1e-9);
    Ed()->EndOrtho();
    ExpectPoint(cur(T2DPoint{201, 12}), T2DPoint{201, 12}, 1e-9);
}

TEST_F(ContourEditor, BindingPointsOfThePlane)
{
    // The lines y = 0.6x and y = 100 - x meet where 1.6x = 100, at (62.5, 37.5), which is an end
    // of neither.
    Src().AddLine(0, 0, 100, 60);
    Src().AddLine(0, 100, 100, 0);
    Start();
    // The crossing of two contour lines is offered.
    const T2DPoint x = ToContour(T2DPoint{62.5, 37.5});
    T2DPoint p = x + T2DPoint{1, 0.5};
    // The search distance, set anew before each call along with p, which receives the point found.
    double d = 5;
    TBindPointType kind;
    ASSERT_TRUE(Ed()->FindBindingPoint2D(p, d, kind));
    EXPECT_EQ(kind, bptIntersection);
    ExpectPoint(p, x, 1e-9);
    // An end point wins over a farther crossing; a nearer 2D binding point wins over it.
    p = ToContour(T2DPoint{2, 1});
    d = 5;
    ASSERT_TRUE(Ed()->FindBindingPoint2D(p, d, kind));
    ExpectPoint(p, ToContour(T2DPoint{0, 0}), 1e-9);
    // From (2, 1) the end point is about 2.24 away and this binding point only 1, so the nearer
    // one is taken.
    Ed()->BindPoints2D().Add(ToContour(T2DPoint{3, 1}));
    p = ToContour(T2DPoint{2, 1});
    d = 5;
    ASSERT_TRUE(Ed()->FindBindingPoint2D(p, d, kind));
    ExpectPoint(p, ToContour(T2DPoint{3, 1}), 1e-9);
    // Hovering near an end point marks it.
    MoveFree(ToContour(T2DPoint{100, 0}));
    EXPECT_TRUE(Ed()->EndPointActive());
    ExpectPoint(Ed()->EndPoint(), ToContour(T2DPoint{100, 0}), 1e-9);
}

TEST_F(ContourEditor, SecondViewAllShowsTheWholeModel)
{
    SquareWithArc();
    Start();
    TCamera3D *cam = View.Designer.Camera();
    // The scale the editor chose on starting, when it fitted the contour into the view.
    const double s = cam->Scale();
    Ed()->ViewAll(true, false);
    EXPECT_NE(cam->Scale(), s) << "an already fitted view shows the whole model";
    Ed()->ViewAll(true, false);
    // The calls alternate: the first goes out to the model, the second must return to the
    // contour's own fit.
    EXPECT_NEAR(cam->Scale(), s, 1e-9);
}
