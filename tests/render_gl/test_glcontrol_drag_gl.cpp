// Drags over a shown view: the view is a widget with a native GL window in a
// container, and a drag may reach either of them. Each event reaches the
// view's handler once, whichever way it came, and the container and the
// window never hand it to each other; a drag the view does not take goes no
// further than the view when it came through the window.
#include "render/GLControl.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>

#include "EventLoop.h"

#include <gtest/gtest.h>

namespace {

const char *const TestMime = "application/x-test-drag";

// Counts the drag events its handlers see; takes drags of TestMime.
class TCountingControl : public TGLControl
{
public:
    int Enters = 0, Moves = 0, Leaves = 0, Drops = 0, Presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++Presses; }
    void dragEnterEvent(QDragEnterEvent *E) override
    {
        ++Enters;
        if (E->mimeData()->hasFormat(QLatin1String(TestMime)))
            E->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *E) override
    {
        ++Moves;
        if (E->mimeData()->hasFormat(QLatin1String(TestMime)))
            E->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { ++Leaves; }
    void dropEvent(QDropEvent *E) override
    {
        ++Drops;
        if (E->mimeData()->hasFormat(QLatin1String(TestMime)))
            E->acceptProposedAction();
    }
};

// A window around the view that takes every drag itself.
class TDropHost : public QWidget
{
public:
    TDropHost() { setAcceptDrops(true); }
    int Events = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *E) override
    {
        ++Events;
        E->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *E) override
    {
        ++Events;
        E->acceptProposedAction();
    }
    void dropEvent(QDropEvent *E) override
    {
        ++Events;
        E->acceptProposedAction();
    }
};

// Counts the drag events that reach the window during one send: more than
// a few means the window and its container hand the event to each other;
// the guard then swallows it, so that the loop ends.
class TNestingGuard : public QObject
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

TEST(GLControlDrag, EachDragEventReachesTheViewOnceWhicheverWayItCame)
{
    TDropHost host;
    host.resize(160, 120);
    auto *view = new TCountingControl();
    view->setParent(&host);
    view->setGeometry(0, 0, 160, 120);
    view->setAcceptDrops(true);
    host.show();
    ASSERT_TRUE(PumpUntil([&] { return view->GLWindow()->isExposed() || view->RCAvailable(); }, 10000));

    QWidget *container = view->focusProxy();
    ASSERT_NE(container, nullptr);
    QWindow *window = view->GLWindow();
    TNestingGuard guard;
    window->installEventFilter(&guard);

    const auto send = [&](QObject *Target, QEvent *E) {
        guard.Count = 0;
        QApplication::sendEvent(Target, E);
    };
    QMimeData ours;
    ours.setData(QLatin1String(TestMime), "1");
    const QPoint at(40, 30);

    // Through the container, as the widgets deliver a drag, and straight to
    // the window, as the platform may.
    struct TPath
    {
        const char *Name;
        QObject *Target;
    };
    for (const TPath &path : {TPath{"container", container}, TPath{"window", window}}) {
        SCOPED_TRACE(path.Name);
        view->Enters = view->Moves = view->Leaves = view->Drops = 0;
        guard.Looped = false;
        QDragEnterEvent enter(at, Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at + QPoint(5, 5)), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_FALSE(guard.Looped);
        EXPECT_EQ(view->Enters, 1);
        EXPECT_EQ(view->Moves, 1);
        EXPECT_EQ(view->Drops, 1);
        EXPECT_EQ(host.Events, 0);
        QApplication::processEvents();
    }

    // The window's other input goes on to the view as before.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    send(window, &press);
    EXPECT_EQ(view->Presses, 1);

    // A drag the view does not take: no loop, and the window's events end
    // at the view.
    QMimeData other;
    other.setText(QStringLiteral("text"));
    for (const TPath &path : {TPath{"container", container}, TPath{"window", window}}) {
        SCOPED_TRACE(path.Name);
        view->Enters = view->Moves = view->Drops = 0;
        host.Events = 0;
        guard.Looped = false;
        QDragEnterEvent enter(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        send(path.Target, &drop);
        EXPECT_FALSE(guard.Looped);
        EXPECT_EQ(view->Enters, 1);
        EXPECT_LE(view->Moves, 1);
        EXPECT_LE(view->Drops, 1);
        if (path.Target == window) {
            EXPECT_FALSE(enter.isAccepted());
            EXPECT_FALSE(drop.isAccepted());
            EXPECT_EQ(host.Events, 0);
        }
        QApplication::processEvents();
    }
}
