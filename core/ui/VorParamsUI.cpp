#include "core/ui/VorParamsUI.h"

#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "platform/NativeXml.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QTableView>

#include <algorithm>
#include <vector>

void LoadWindowSize(TVtParams &Params, QWidget *Form)
{
    if (Form)
        LoadFormPlacement(Form, Params.GetFormParams(Form));
}

void SaveWindowSize(TVtParams &Params, QWidget *Form)
{
    if (Form)
        SaveFormPlacement(Form, Params.GetFormParams(Form));
}

void FitWindowOnScreen(QWidget *Window)
{
    if (!Window || !Window->isVisible() ||
        (Window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = Window->frameGeometry();
    if (area.contains(frame))
        return;
    const QSize border = frame.size() - Window->size();
    const QSize fit = Window->size().boundedTo(area.size() - border).expandedTo(Window->minimumSize());
    if (fit != Window->size()) {
        Window->resize(fit);
        frame = Window->frameGeometry();
    }
    // A window's position is its frame's top left.
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        Window->move(at);
}

namespace {

QMargins FrameMargins(const QWidget *Window)
{
    const QRect f = Window->frameGeometry(), g = Window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Tells when the window manager may have placed or framed a window: the
// window shown, exposed, activated, moved or resized, or its state changed.
// A window manager sets the frame without an event of its own (on X11 the
// frame's size is a property of the window), but it maps, exposes and
// activates the window only once it has framed it.
class TFrameWatch : public QObject
{
public:
    TFrameWatch(QWidget *Window, const char *Name)
        : QObject(Window), FWindow(Window)
    {
        setObjectName(QLatin1String(Name));
        Window->installEventFilter(this);
        WatchHandle();
    }

protected:
    // The frame may be known now (or have changed).
    virtual void FrameEvent() = 0;
    virtual void Shown() {}
    virtual void Hidden() {}

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FWindow || (FHandle && Watched == FHandle)) {
            switch (Event->type()) {
            case QEvent::Show:
                WatchHandle();
                Shown();
                Run();
                // Some platforms tell the frame only once the show is through.
                QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                Hidden();
                break;
            case QEvent::Expose:
            case QEvent::WindowActivate:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                Run();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }
    QWidget *Window() const noexcept { return FWindow; }

private:
    // The window's own platform window gets the exposes.
    void WatchHandle()
    {
        if (QWindow *h = FWindow->windowHandle(); h && h != FHandle) {
            FHandle = h;
            h->installEventFilter(this);
        }
    }
    void Run()
    {
        // Placing moves the window, which comes back here.
        if (FRunning)
            return;
        FRunning = true;
        FrameEvent();
        FRunning = false;
    }

    QWidget *FWindow;
    QPointer<QWindow> FHandle;
    bool FRunning = false;
};

// Keeps a window's outer frame on its place until the frame is known:
// placed again whenever the frame's size changes. Goes once the window is
// placed with a known frame; a window the user moves afterwards is left
// where it is.
class TFramePlacer : public TFrameWatch
{
public:
    static constexpr const char *Name = "FramePlacer";
    TFramePlacer(QWidget *Window, const QRect &Outer)
        : TFrameWatch(Window, Name), FOuter(Outer)
    {
        Place();
    }

protected:
    void FrameEvent() override
    {
        if (!Window()->isVisible())
            return;
        if (FrameMargins(Window()) != FMargins)
            Place();
        if (!FMargins.isNull())
            deleteLater();
    }

private:
    void Place()
    {
        FMargins = FrameMargins(Window());
        Window()->setGeometry(FOuter.marginsRemoved(FMargins));
    }

    QRect FOuter;
    QMargins FMargins;
};

// Puts its window's outer frame's top left corner on a point once the frame
// is known: before that a position given to the window places its inside
// there, title bar and borders above and left of it.
class TFramePositioner : public TFrameWatch
{
public:
    static constexpr const char *Name = "FramePositioner";
    TFramePositioner(QWidget *Window, const QPoint &At)
        : TFrameWatch(Window, Name), FAt(At)
    {
    }

protected:
    void FrameEvent() override
    {
        if (!Window()->isVisible() || FrameMargins(Window()).isNull())
            return;
        // Only a place where the whole frame is seen: one off the screen (a
        // larger screen's) is left to the rules that bring windows back.
        const QScreen *screen = Window()->screen() ? Window()->screen() : QGuiApplication::primaryScreen();
        const QRect target(FAt, Window()->frameGeometry().size());
        if (screen && screen->availableGeometry().contains(target) && Window()->frameGeometry().topLeft() != FAt)
            Window()->move(FAt);
        deleteLater();
    }

private:
    QPoint FAt;
};

// Fits its window into the work area at every frame event from its showing
// until the user's first key or button in the window.
class TScreenKeeper : public TFrameWatch
{
public:
    static constexpr const char *Name = "ScreenKeeper";
    explicit TScreenKeeper(QWidget *Window)
        : TFrameWatch(Window, Name)
    {
        SetWatching(Window->isVisible());
        FrameEvent();
    }

protected:
    void FrameEvent() override
    {
        if (FWatching)
            FitWindowOnScreen(Window());
    }
    void Shown() override { SetWatching(true); }
    void Hidden() override { SetWatching(false); }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (FWatching && IsUserInput(Event->type()))
            if (auto *w = qobject_cast<QWidget *>(Watched); w && w->window() == Window())
                SetWatching(false);
        return TFrameWatch::eventFilter(Watched, Event);
    }

private:
    static bool IsUserInput(QEvent::Type T)
    {
        return T == QEvent::MouseButtonPress || T == QEvent::KeyPress || T == QEvent::NonClientAreaMouseButtonPress ||
               T == QEvent::Wheel;
    }
    void SetWatching(bool Value)
    {
        if (Value == FWatching)
            return;
        FWatching = Value;
        // The user's first input may go to any widget of the window: the
        // application's filter sees them all, and only while it matters.
        if (Value)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    bool FWatching = false;
};

} // namespace

void KeepWindowOnScreen(QWidget *Window)
{
    if (Window && !Window->findChild<QObject *>(QLatin1String(TScreenKeeper::Name), Qt::FindDirectChildrenOnly))
        new TScreenKeeper(Window);
}

void SetFrameGeometry(QWidget *Window, const QRect &Outer)
{
    if (!Window)
        return;
    // A newer place replaces one still waiting for the frame.
    delete Window->findChild<QObject *>(QLatin1String(TFramePlacer::Name), Qt::FindDirectChildrenOnly);
    if (Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        Window->setWindowState(Window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    new TFramePlacer(Window, Outer);
}

void SetFramePosition(QWidget *Window, const QPoint &At)
{
    if (!Window)
        return;
    delete Window->findChild<QObject *>(QLatin1String(TFramePositioner::Name), Qt::FindDirectChildrenOnly);
    new TFramePositioner(Window, At);
}

namespace {

std::vector<int> ColumnWidths(QTableView *Grid)
{
    const int n = Grid->model() ? Grid->model()->columnCount() : 0;
    std::vector<int> widths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = Grid->columnWidth(i);
    return widths;
}

} // namespace

void LoadGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols)
{
    if (!Grid)
        return;
    std::vector<int> widths = ColumnWidths(Grid);
    const std::vector<int> before = widths;
    Params.LoadGridColumns(AName, FixedCols, widths);
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] != before[i])
            Grid->setColumnWidth(int(i), widths[i]);
}

void SaveGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols)
{
    if (Grid)
        Params.SaveGridColumns(AName, FixedCols, ColumnWidths(Grid));
}
