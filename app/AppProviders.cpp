#include "app/AppProviders.h"

#include "app/FormDoorPreview.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

IFormPreviewDoor::~IFormPreviewDoor() = default;

namespace {

// Set at start-up on the main thread, then only read.
TPreviewFactory &PreviewFactory()
{
    static TPreviewFactory f;
    return f;
}

TFurnDBViewer &FurnDBViewer()
{
    static TFurnDBViewer v;
    return v;
}

} // namespace

void TAppProviders::SetPreviewFactory(TPreviewFactory Factory)
{
    PreviewFactory() = std::move(Factory);
}

void TAppProviders::SetFurnDBViewer(TFurnDBViewer Viewer)
{
    FurnDBViewer() = std::move(Viewer);
}

std::unique_ptr<IFormPreviewDoor> TAppProviders::CreatePreview(TXBSNode *PreviewParams, QWidget *Parent)
{
    if (PreviewFactory())
        return PreviewFactory()(PreviewParams, Parent);
    return std::make_unique<TFormPreviewDoor>(PreviewParams, Parent);
}

void TAppProviders::ViewFurnBase()
{
    if (!FurnDBViewer()) {
        TDialogs::MsgBox(TranslateText("Редактор базы фурнитуры пока недоступен."));
        return;
    }
    FurnDBViewer()();
}

// ---------------------------------------------------------------------------
// Placement

namespace {

QMargins FrameMargins(const QWidget *Window)
{
    const QRect f = Window->frameGeometry(), g = Window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Keeps a window's outer frame on its place until the window manager has
// told the frame's size: whenever that size changes, the window is placed
// again. Goes once the window is placed with a known frame.
class TFramePlacer : public QObject
{
public:
    TFramePlacer(QWidget *Window, const QRect &Outer)
        : QObject(Window), FWindow(Window), FOuter(Outer)
    {
        setObjectName(QStringLiteral("FramePlacer"));
        Place();
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FWindow) {
            switch (Event->type()) {
            case QEvent::Show:
                // Some platforms know the frame only once the show is through.
                QTimer::singleShot(0, this, [this] { Check(); });
                break;
            case QEvent::Move:
            case QEvent::Resize:
                Check();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    void Place()
    {
        FMargins = FrameMargins(FWindow);
        FWindow->setGeometry(FOuter.marginsRemoved(FMargins));
    }
    void Check()
    {
        if (FPlacing || !FWindow->isVisible())
            return;
        FPlacing = true;
        if (FrameMargins(FWindow) != FMargins)
            Place();
        FPlacing = false;
        if (!FMargins.isNull())
            deleteLater();
    }

    QWidget *FWindow;
    QRect FOuter;
    QMargins FMargins;
    bool FPlacing = false;
};

} // namespace

void SetFrameGeometry(QWidget *Window, const QRect &Outer)
{
    if (!Window)
        return;
    // A newer place replaces one still waiting for the frame.
    delete Window->findChild<QObject *>(QStringLiteral("FramePlacer"), Qt::FindDirectChildrenOnly);
    if (Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        Window->setWindowState(Window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    new TFramePlacer(Window, Outer);
}

TWindowTiling TileWorkArea(const QRect &Area, int MainWidth)
{
    const int main = std::clamp(MainWidth, 0, Area.width() * 2 / 3);
    TWindowTiling t;
    t.Main = QRect(Area.left(), Area.top(), main, Area.height());
    t.Preview = QRect(Area.left() + main, Area.top(), Area.width() - main, Area.height());
    return t;
}
