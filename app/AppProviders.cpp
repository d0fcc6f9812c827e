/*
 * Holds the registered preview factory and fittings viewer in function-local statics, which are
 * built on first use. CreatePreview and ViewFurnBase look them up at each call and fall back when
 * the stored function is empty.
 */
#include "app/AppProviders.h"

#include "app/FormDoorPreview.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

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

TWindowTiling TileWorkArea(const QRect &Area, int MainWidth)
{
    // The two-thirds cap is in whole pixels: in an area 1900 wide, a MainWidth of 1500 becomes
    // 1266 and the preview gets 634. A negative MainWidth becomes 0. The area's width must not be
    // negative, as std::clamp needs ordered bounds.
    const int main = std::clamp(MainWidth, 0, Area.width() * 2 / 3);
    TWindowTiling t;
    t.Main = QRect(Area.left(), Area.top(), main, Area.height());
    t.Preview = QRect(Area.left() + main, Area.top(), Area.width() - main, Area.height());
    return t;
}
