// Materials dragged from the cutting-door page's grid onto its view, shown
// in a real window: the drag reaches the view through the window's
// container or through its GL window, starts where no field is and moves
// onto one, and the field takes the material; the container and the window
// never hand the drag to each other.
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCutting.h"
#include "core/MaterialDB.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsLibrary.h"
#include "editing/Control3D.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Viewport3D.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

#include "EventLoop.h"

#include <gtest/gtest.h>

namespace {

// Swallows a drag event that reaches the window more than a few times in
// one send: the loop of the window and its container.
class TLoopGuard : public QObject
{
public:
    int Count = 0;
    bool Looped = false;
    bool eventFilter(QObject *, QEvent *E) override
    {
        const QEvent::Type t = E->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave && t != QEvent::Drop)
            return false;
        if (++Count > 3) {
            Looped = true;
            return true;
        }
        return false;
    }
};

} // namespace

TEST(CuttingDropsGL, AMaterialDraggedOntoAFieldReachesItThroughTheContainerAndTheWindow)
{
    RegisterDoorClasses();
    TDoorParamsCutting design;
    design.Doors()->SetSize(1);
    design.Doors()->SetWidth(500);
    design.Doors()->SetHeight(1000);
    for (const char *name : {"Стекло", "Зеркало"})
        design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    auto cut = std::make_unique<TDoorParamsCuttingDoorCut>();
    cut->X1 = 0;
    cut->Y1 = 0.5;
    cut->X2 = 1;
    cut->Y2 = 0.5;
    design.Doors()->DoorAll()->Cuts().push_back(std::move(cut));

    TFrmDoorParams frame;
    frame.InitDoors();
    TDoorsFrameAdapterCutting *adapter = nullptr;
    for (const auto &a : frame.Adapters())
        if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
            adapter = c;
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *page = adapter->Frame();
    frame.resize(900, 600);
    frame.LoadDoorParams(&design, false);
    frame.show();
    TControl3D *view = page->Control();
    ASSERT_TRUE(PumpUntil([&] { return view->RCAvailable(); }, 10000));
    PumpFor(50);
    page->ViewAll();
    QApplication::processEvents();

    QWidget *container = view->focusProxy();
    ASSERT_NE(container, nullptr);
    QWindow *window = view->GLWindow();
    TLoopGuard guard;
    window->installEventFilter(&guard);
    const auto send = [&](QObject *Target, QEvent *E) {
        guard.Count = 0;
        QApplication::sendEvent(Target, E);
    };
    const auto pointOf = [&](double X, double Y) {
        const T2DPoint p = view->DS()->ActiveViewport()->ModelToScreen(page->Block(0)->ObjectToGlobal(TVector3d(X, Y, 0)));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    const TDoorParamsCuttingDoor *door = adapter->Params()->Doors()->GetDoor(0);

    struct TPath
    {
        const char *Name;
        QObject *Target;
        double Y;       // the field dropped on
        int Material;
        int Row;        // a cell row of that field
    };
    for (const TPath &path : {TPath{"container", container, 250, 1, 10}, TPath{"window", window, 750, 0, 90}}) {
        SCOPED_TRACE(path.Name);
        guard.Looped = false;
        QMimeData data;
        data.setData(QStringLiteral("application/x-talvenors-cutting-material"), QByteArray::number(path.Material));
        // In at the view's corner, where no field is: the drag is taken so
        // that its moves follow, but no drop is offered there.
        const QPoint corner(1, 1);
        ASSERT_FALSE(page->FieldAt(corner).Valid());
        QDragEnterEvent enter(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent away(corner + QPoint(1, 0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &away);
        EXPECT_FALSE(away.isAccepted());
        const QPoint at = pointOf(250, path.Y);
        ASSERT_TRUE(page->FieldAt(at).Valid());
        QDragMoveEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &over);
        EXPECT_TRUE(over.isAccepted());
        EXPECT_TRUE(page->HighlightedField() == page->FieldAt(at));
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_FALSE(guard.Looped);
        PumpFor(20);
        EXPECT_EQ(door->Material(20, path.Row), path.Material);
    }
    QStringList errors;
    EXPECT_TRUE(frame.ApplyDoorParams(&errors)) << errors.join('\n').toStdString();
}
