// The model view control: its tools, the navigation the default tool gives
// through real toolkit events, viewport layouts and selection of everything.
#include "ActionHarness.h"

#include "editing/ActionDataStorage.h"
#include "editing/ActionOptions.h"
#include "editing/Control3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Viewport3D.h"

#include "FakeGLContextSystem.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Throws from Execute, that is, while SetActionClass is still starting the tool. The control must
// not be left holding a half-started tool.
class TFailingAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    void Execute() override { throw Exception(QStringLiteral("no tool")); }
};

// Calls Finish from inside Execute, so the tool is over before SetActionClass returns and the
// control has to change tools in the middle of a start.
class TQuickAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    void Execute() override { Finish(); }
};

struct Control3D : ::testing::Test
{
    // Group's unique_ptr takes this object over, so Sys is a plain observer and must not be
    // deleted. It has to be declared before Group, whose initializer reads it.
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    // Declared after Group so that it is destroyed first: the control was given a pointer to the
    // group.
    std::unique_ptr<TControl3D> Control;

    void SetUp() override
    {
        RegisterFurnitureClasses();
        Control = std::make_unique<TControl3D>(nullptr, &Group);
        Control->resize(400, 300);
        Control->SetViewport(400, 300);
    }
    // B is the button that changed and Held the buttons down after the event, as Qt reports them.
    // A move therefore passes NoButton for B and the dragging button in Held.
    void Send(QEvent::Type T, QPointF P, Qt::MouseButton B, Qt::MouseButtons Held)
    {
        QMouseEvent e(T, P, Control->mapToGlobal(P), B, Held, Qt::NoModifier);
        QCoreApplication::sendEvent(Control.get(), &e);
    }
    // The way is covered in two equal moves, and the pan and rotation tests depend on that count.
    // With From equal to To the same sequence is a click.
    void Drag(Qt::MouseButton B, QPointF From, QPointF To)
    {
        Send(QEvent::MouseButtonPress, From, B, B);
        Send(QEvent::MouseMove, From + (To - From) / 2, Qt::NoButton, B);
        Send(QEvent::MouseMove, To, Qt::NoButton, B);
        Send(QEvent::MouseButtonRelease, To, B, Qt::NoButton);
    }
};

bool IsDefault(const TBaseAction *A)
{
    // A null action gives false here, since dynamic_cast of a null pointer is null, so the check
    // can be used when no tool runs.
    return dynamic_cast<const TDefaultAction *>(A) != nullptr;
}

} // namespace

TEST_F(Control3D, StartsWithTheDefaultToolAndReturnsToIt)
{
    ASSERT_TRUE(IsDefault(Control->CurAction()));
    EXPECT_EQ(Control->Article()->UID(), 5);
    EXPECT_EQ(Control->DS()->ModelAccuracy(), 0.1);
    EXPECT_TRUE(Control->ActionOptions()->MiddleButtonChangeView);
    EXPECT_FALSE(Control->ActionOptions()->GridEnabled);
    // Tools remember their values in the view's own storage, kept in memory.
    ASSERT_NE(Control->ActionOptions()->Storage(), nullptr);

    // The event is built from an object and a member function, hence this small receiver instead
    // of a lambda.
    struct TStarts
    {
        std::vector<TBaseAction *> List;
        void Started(TControl3D *, TBaseAction *A) { List.push_back(A); }
    } starts;
    std::vector<TBaseAction *> &started = starts.List;
    Control->OnActionStarted = TActionStartedEvent(&starts, &TStarts::Started);
    // A tool that finishes at once gives way to the default tool again.
    Control->SetActionClass(TActionClass::Of<TQuickAction>());
    EXPECT_TRUE(IsDefault(Control->CurAction()));
    // A tool that fails to start: the default tool runs and the error passes on.
    EXPECT_THROW(Control->SetActionClass(TActionClass::Of<TFailingAction>()), Exception);
    EXPECT_TRUE(IsDefault(Control->CurAction()));
    // An empty class means no tool at all, which differs from a tool that ends: the default tool
    // does not step in until SetDefaultAction asks for it.
    Control->SetActionClass(TActionClass());
    EXPECT_EQ(Control->CurAction(), nullptr);
    EXPECT_FALSE(Control->ActionClass());
    Control->SetDefaultAction();
    EXPECT_TRUE(IsDefault(Control->CurAction()));
    ASSERT_FALSE(started.empty());
    // The last start reported must be the tool running now. Earlier entries are tools since
    // replaced, so their pointers are not used.
    EXPECT_EQ(started.back(), Control->CurAction());
}

TEST_F(Control3D, DefaultToolTurnsPansAndZoomsTheView)
{
    TDesigner3D *ds = Control->DS();
    TObject3D::CreateOwned<TFurnPanel>(ds->Model());
    ds->Model()->Build();
    Control->ViewAll();

    // A left drag turns the camera as the camera's own rotation computes,
    // from the move that first leaves the press's neighbourhood on.
    TDesigner3D twin;
    // The twin gets the same window size and camera, so its own RotateCamera gives the angles the
    // control should reach.
    twin.SetWindowSize(400, 300);
    twin.Camera()->Assign(ds->Camera());
    // The drag from (100, 100) to (160, 120) has its middle move at (130, 110). That move only
    // starts the rotation, so the twin turns from there to the end and not from the press.
    twin.Camera()->RotateCamera(TPoint{130, 110}, TPoint{160, 120}, false);
    Drag(Qt::LeftButton, {100, 100}, {160, 120});
    EXPECT_NEAR(ds->AngleX(), twin.AngleX(), 1e-9);
    EXPECT_NEAR(ds->AngleY(), twin.AngleY(), 1e-9);

    // A right drag pans: each step moves by the step in view heights and in pixels.
    const double mx = ds->MoveX(), my = ds->MoveY();
    // Two moves of 20 pixels right and 10 up. Unlike the rotation, the pan counts both, hence the
    // factor 2 below.
    Drag(Qt::RightButton, {200, 150}, {240, 130});
    const double h = ds->Height();
    // One step adds 2 * 20 / h + 20. With a height of 300 that is about 20.133, so the two steps
    // add about 40.267.
    EXPECT_NEAR(ds->MoveX(), mx + 2 * (2.0 * 20 / h + 20), 1e-9);
    EXPECT_NEAR(ds->MoveY(), my + 2 * (2.0 * 10 / h + 10), 1e-9);

    // A wheel step away from the user (a positive angle) zooms in by the
    // options' factor, one towards the user zooms out again.
    const double s = ds->Scale();
    const double f = Control->ActionOptions()->ScaleFactor();
    const QPointF p(200, 150);
    // The expected scales build on each other: s to s * f, back to s, then down to s / f. Ending
    // below the start shows that zooming out works by itself and does not merely undo a zoom in.
    for (const auto &[delta, scale] : {std::pair{120, s * f}, {-120, s}, {-120, s / f}}) {
        QWheelEvent w(p, Control->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Control.get(), &w);
        EXPECT_NEAR(ds->Scale(), scale, 1e-9 * s) << delta;
    }
}

TEST_F(Control3D, ARightClickWithoutDragOpensTheContextMenu)
{
    // The window around the view sees a request only while the view has no menu.
    struct TParent : QWidget
    {
        int Requests = 0;
        void contextMenuEvent(QContextMenuEvent *E) override
        {
            // Accepting the event ends its way here, so one request is counted once.
            ++Requests;
            E->accept();
        }
    } parent;
    // The parent is a local object while the fixture owns the control, so the control has to be
    // detached again before this test ends.
    Control->setParent(&parent);
    // Clicks in a row are not taken for a double click.
    QStyleHints *hints = QGuiApplication::styleHints();
    // The interval belongs to the whole application and would affect other tests, so it is kept
    // here and put back at the end.
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(0);
    // A drag of zero length: press, two moves on the spot and release. The moves must not make the
    // tool take it for a pan.
    auto click = [&](QPointF P) { Drag(Qt::RightButton, P, P); };
    click({200, 150});
    EXPECT_EQ(parent.Requests, 1);

    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("Каркас"));
    Control->SetPopupMenu(&menu);
    // A right drag pans and opens nothing; nor does the window's own event
    // of a right press, which is not the tool's word.
    Drag(Qt::RightButton, {200, 150}, {240, 130});
    QContextMenuEvent own(QContextMenuEvent::Mouse, QPoint(10, 10), Control->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(Control.get(), &own);
    EXPECT_FALSE(menu.isVisible());

    click({100, 80});
    EXPECT_TRUE(menu.isVisible());
    // Still the one request from before the menu was set: once the view has a menu, the click is
    // not passed on to the window around it.
    EXPECT_EQ(parent.Requests, 1);
    // At the click, in screen coordinates.
    EXPECT_EQ(menu.pos(), Control->mapToGlobal(QPoint(100, 80)));
    int triggered = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++triggered; });
    // Triggering the item directly shows that the menu's actions keep their connections, without
    // aiming a click at the popup.
    item->trigger();
    EXPECT_EQ(triggered, 1);
    menu.hide();

    // The keyboard's menu key opens it too.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), Control->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(Control.get(), &key);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    // A menu freed before the view leaves the view without one.
    {
        // The menu dies at the end of this block while the control still has it set. The control
        // has to notice this, or PopupMenu() would return a dangling pointer.
        QMenu gone;
        gone.addAction(QStringLiteral("x"));
        Control->SetPopupMenu(&gone);
    }
    EXPECT_EQ(Control->PopupMenu(), nullptr);
    click({300, 200});
    // With the menu gone a click goes to the surrounding window again, so the count rises from 1
    // to 2.
    EXPECT_EQ(parent.Requests, 2);
    // A QWidget deletes its children, and the fixture's unique_ptr owns the control as well.
    // Without this line the control would be deleted twice.
    Control->setParent(nullptr);
    hints->setMouseDoubleClickInterval(interval);
}

TEST_F(Control3D, ViewportLayouts)
{
    struct Rect
    {
        // Edges are fractions of the window, with the vertical ones counted from the bottom: in
        // vcmFour the front view, 0 to 0.5 both ways, is the lower left quarter.
        double L, B, R, T;
        TProjection3d P;
    };
    struct Case
    {
        TViewportConfigMode Mode;
        std::vector<Rect> Views;
    } cases[] = {
        {vcmFour,
         {{0, 0, 0.5, 0.5, p3dFront}, {0.5, 0, 1, 0.5, p3dRight}, {0, 0.5, 0.5, 1, p3dTop}, {0.5, 0.5, 1, 1, p3dPerspective}}},
        {vcmSingle, {{0, 0, 1, 1, p3dFront}}},
        {vcmVSplit, {{0, 0, 0.5, 1, p3dLeft}, {0.5, 0, 1, 1, p3dFront}}},
        {vcmHSplit, {{0, 0, 1, 0.5, p3dTop}, {0, 0.5, 1, 1, p3dFront}}},
        {vcmOverview, {{0, 0, 1, 1, p3dTop}, {0.8, 0, 1, 0.2, p3dPerspective}}},
        {vcmOneAndThree,
         {{0, 0, 0.7, 1, p3dTop}, {0.7, 0, 1, 1.0 / 3, p3dPerspective}, {0.7, 1.0 / 3, 1, 2.0 / 3, p3dRight},
          {0.7, 2.0 / 3, 1, 1, p3dFront}}},
    };
    TDesigner3D *ds = Control->DS();
    // Set beforehand so that the check below proves that ConfigureViewports clears it.
    ds->ActiveViewport()->SetMaximized(true);
    // The cases share one designer, so each layout replaces the one before. Going from four views
    // to one and then to two shows that surplus viewports are removed and missing ones added.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        TControl3D::ConfigureViewports(ds, c.Mode);
        ASSERT_EQ(ds->ViewportCount(), int(c.Views.size()));
        // The order of the table matters too: the first view listed must be the active one.
        EXPECT_EQ(ds->Viewports(0), ds->ActiveViewport());
        EXPECT_FALSE(ds->ActiveViewport()->Maximized());
        for (size_t i = 0; i < c.Views.size(); ++i) {
            const TViewport3D *v = ds->Viewports(int(i));
            EXPECT_DOUBLE_EQ(v->Left(), c.Views[i].L);
            EXPECT_DOUBLE_EQ(v->Bottom(), c.Views[i].B);
            EXPECT_DOUBLE_EQ(v->Right(), c.Views[i].R);
            EXPECT_DOUBLE_EQ(v->Top(), c.Views[i].T);
            // For the single layout the projection in the table is not compared; just the
            // rectangle and the count are.
            if (c.Mode != vcmSingle) {
                EXPECT_EQ(v->Camera()->Projection(), c.Views[i].P) << i;
            }
        }
    }
    TControl3D::ConfigureViewports(ds, vcmFour);
    // The views keep the table's order, so index 3 is the perspective view and index 1 the one
    // from the right. The perspective view is shaded and the other drawn in lines.
    EXPECT_EQ(ds->Viewports(3)->DrawMode(), dmShadeAndLines);
    EXPECT_EQ(ds->Viewports(1)->DrawMode(), dmLines);
}

TEST_F(Control3D, SelectAllTakesWhatAClickCould)
{
    TModel3D *m = Control->Model();
    // The layer is a container: its visible panel gets selected while the layer itself does not,
    // which the loop below checks.
    auto *layer = TObject3D::CreateOwned<TLayer3D>(m);
    auto *inLayer = TObject3D::CreateOwned<TFurnPanel>(layer);
    auto *hiddenInLayer = TObject3D::CreateOwned<TFurnPanel>(layer);
    hiddenInLayer->SetVisible(false);
    TObject3D::CreateOwned<TAuxLine3D>(layer);
    auto *off = TObject3D::CreateOwned<TLayer3D>(m);
    // Switched off on the layer, not on the panel inside it: the panel must be left out because of
    // its parent.
    off->SetSelectable(false);
    auto *inOff = TObject3D::CreateOwned<TFurnPanel>(off);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(m);
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(m);
    auto *top = TObject3D::CreateOwned<TFurnPanel>(m);
    Control->SelectAll();
    EXPECT_TRUE(inLayer->Selected());
    EXPECT_TRUE(top->Selected());
    // The casts give the list one element type. The pointers have different classes, and a
    // range-for over a braced list cannot deduce a common base.
    for (const TObject3D *o : {static_cast<TObject3D *>(layer), static_cast<TObject3D *>(hiddenInLayer),
                               static_cast<TObject3D *>(inOff), static_cast<TObject3D *>(limits),
                               static_cast<TObject3D *>(aux)})
        EXPECT_FALSE(o->Selected()) << o->ClassType()->Name;
    // The total also catches objects that have no check of their own, such as the construction
    // line inside the layer.
    EXPECT_EQ(m->SelectionCount(), 2);
}

TEST_F(Control3D, EmptyListsGoDeepestFirst)
{
    TModel3D *m = Control->Model();
    auto *outer = TObject3D::CreateOwned<T3DObjectList>(m);
    // Three lists nested in one another with nothing else inside. The outer two become empty only
    // after the innermost has gone, so a pass from the top down would leave them.
    TObject3D::CreateOwned<T3DObjectList>(TObject3D::CreateOwned<T3DObjectList>(outer));
    auto *kept = TObject3D::CreateOwned<T3DObjectList>(m);
    TObject3D::CreateOwned<TFurnPanel>(kept);
    TObject3D::CreateOwned<T3DObjectList>(kept);
    TControl3D::RemoveEmptyLists(m);
    ASSERT_EQ(m->Count(), 1);
    EXPECT_EQ(m->GetObjectByIndex(0), kept);
    // The panel keeps its list alive, while the empty list beside it goes: 2 children become 1.
    EXPECT_EQ(kept->Count(), 1);
}

namespace {

QByteArray Saved(TControl3D &C, bool Selection = false)
{
    TMemoryStream ms;
    C.SaveStream(ms, Selection);
    return ms.ToByteArray();
}

// Failure comes back in the result and not as an exception, so callers have to look at Result.
TLoadResult Opened(TControl3D &C, const QByteArray &Bytes)
{
    TPointerStream s(Bytes.constData(), Bytes.size());
    TLoadResult r;
    C.OpenStream(s, r);
    return r;
}

} // namespace

TEST_F(Control3D, ModelsRoundTripThroughTheNativeDocument)
{
    Control->WriteThumbnail = false;
    Control->PersistentUndo = true;
    Control->EstimateData = QByteArray("<Estimate a=\"1\"/>");
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Control->Model());
    p->SetName(QStringLiteral("Дверь"));
    auto *size = TObject3D::CreateOwned<TSize3D>(Control->Model());
    size->SetSize(450);
    Control->DS()->SetAngleY(-35);
    const QByteArray bytes = Saved(*Control);
    ASSERT_EQ(bytes.left(4), QByteArray("QV85"));

    TControl3D other(nullptr, &Group);
    other.PersistentUndo = true;
    // Opening replaces the content: this panel must be gone afterwards, which is why the count
    // below is 2 and not 3.
    TObject3D::CreateOwned<TFurnPanel>(other.Model());
    const TLoadResult r = Opened(other, bytes);
    ASSERT_TRUE(r.Result) << r.ErrMsg.toStdString();
    EXPECT_TRUE(r.ErrMsg.isEmpty());
    ASSERT_EQ(other.Model()->Count(), 2);
    EXPECT_EQ(other.Model()->GetObjectByIndex(0)->Name(), QStringLiteral("Дверь"));
    EXPECT_EQ(other.Model()->GetObjectByIndex(0)->UID(), p->UID());
    // The cast is unchecked and relies on the saved order: the panel is object 0 and the dimension
    // object 1.
    EXPECT_EQ(static_cast<TSize3D *>(other.Model()->GetObjectByIndex(1))->Size(), 450);
    EXPECT_EQ(other.EstimateData, Control->EstimateData);
    EXPECT_EQ(other.DS()->AngleY(), -35);
    EXPECT_FALSE(other.FurnitureModel);

    // Into another list: the objects and the estimate, not the model's own parts.
    TControl3D third(nullptr, &Group);
    // A value other than the saved -35, so a camera overwritten by LoadStream would show.
    third.DS()->SetAngleY(10);
    auto *dest = TObject3D::CreateOwned<T3DObjectList>(third.Model());
    TPointerStream s(bytes.constData(), bytes.size());
    TLoadResult r2;
    third.LoadStream(s, dest, r2);
    ASSERT_TRUE(r2.Result);
    EXPECT_EQ(dest->Count(), 2);
    EXPECT_EQ(third.DS()->AngleY(), 10);
    EXPECT_EQ(third.EstimateData, Control->EstimateData);

    // Only the selection: the selected object and no model keys.
    p->SetSelected(true);
    // The dimension is not selected, so the panel alone is written.
    const QByteArray sel = Saved(*Control, true);
    TXBS3DFile doc(nullptr);
    TPointerStream ss(sel.constData(), sel.size());
    doc.LoadFromStream(ss);
    EXPECT_EQ(doc.FindNode("ModelParams"), nullptr);
    TControl3D fourth(nullptr, &Group);
    ASSERT_TRUE(Opened(fourth, sel).Result);
    ASSERT_EQ(fourth.Model()->Count(), 1);
    EXPECT_EQ(fourth.Model()->GetObjectByIndex(0)->Name(), QStringLiteral("Дверь"));
}

TEST_F(Control3D, ADamagedHistoryLeavesTheModelLoaded)
{
    Control->WriteThumbnail = false;
    Control->PersistentUndo = true;
    TObject3D::CreateOwned<TFurnPanel>(Control->Model());
    const QByteArray good = Saved(*Control);
    TXBS3DFile doc(nullptr);
    TPointerStream in(good.constData(), good.size());
    doc.LoadFromStream(in);
    // Just the history's index is changed, and the document is then written again. The objects in
    // it remain as saved.
    doc.UndoNode()->WriteInteger("ActiveIndex", 5);
    TMemoryStream out;
    doc.SaveToStream(out);

    TControl3D other(nullptr, &Group);
    other.PersistentUndo = true;
    const TLoadResult r = Opened(other, out.ToByteArray());
    EXPECT_TRUE(r.Result);
    // Result is true and yet there is a message: a message alone does not mean that loading
    // failed.
    EXPECT_TRUE(r.ErrMsg.contains(QStringLiteral("ActiveIndex"))) << r.ErrMsg.toStdString();
    EXPECT_EQ(other.Model()->Count(), 1);
    EXPECT_EQ(other.Undo()->OpCount(), 0);

    // Not a model at all: a false result with the reason, nothing raised.
    const TLoadResult bad = Opened(other, QByteArray("QSE2 and more bytes"));
    EXPECT_FALSE(bad.Result);
}

TEST_F(Control3D, ModelXmlMakesAFittingModel)
{
    FileFormatX3D::TXml3D xml(Control->DS());
    xml.WriteHeader();
    xml.SetCompress(false);
    TObject3D::CreateOwned<TFurnPanel>(Control->Model());
    // The objects go below the node that WriteHeader prepared, so the header has to be written
    // first.
    xml.SaveList(Control->Model(), xml.ModelNode());
    TMemoryStream ms;
    xml.SaveToStream(ms);

    TControl3D other(nullptr, &Group);
    // No format is named: OpenStream has to tell this XML from the native document by its content.
    // FurnitureModel is then set, while the native round trip leaves it false.
    const TLoadResult r = Opened(other, ms.ToByteArray());
    ASSERT_TRUE(r.Result);
    EXPECT_TRUE(other.FurnitureModel);
    EXPECT_EQ(other.Model()->Count(), 1);
}
