// Windows the main window opens that other parts of the program provide: the
// door preview with its build thread and the fittings database editor. Each
// is reached through a small interface. The preview is the program's own
// window unless another factory is registered (tests put fakes in); the
// fittings database editor is registered at start-up by its part, and until
// that part is there a stand-in tells the user that it is not available yet.
#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TDoorsLibrary;
class TDrParamsCustom;
class TXBSNode;

// The preview window of the designs, as the main window drives it.
class IFormPreviewDoor
{
public:
    virtual ~IFormPreviewDoor();
    // The window itself (the main window shows and places it).
    virtual QWidget *Window() = 0;
    // Builds the design anew; Params is a door, cutting or rails design of
    // Library. The window copies what it needs.
    virtual void UpdateDoor(const TDrParamsCustom *Params, TDoorsLibrary *Library) = 0;
    // Stores the window's settings into Root ("PreviewParams" of the state file).
    virtual void SaveToRoot(TXBSNode *Root) = 0;

    // The window asks for an update (its niche changed).
    std::function<void()> OnUpdateView;
    // The user closed the window.
    std::function<void()> OnClose;
};

// Makes a preview window from its stored settings (the "PreviewParams" node)
// above Parent, the main window.
using TPreviewFactory = std::function<std::unique_ptr<IFormPreviewDoor>(TXBSNode *PreviewParams, QWidget *Parent)>;
// Shows the fittings database editor modally.
using TFurnDBViewer = std::function<void()>;

struct TAppProviders
{
    // Empty ones put the program's preview window and the editor's stand-in back.
    static void SetPreviewFactory(TPreviewFactory Factory);
    static void SetFurnDBViewer(TFurnDBViewer Viewer);

    static std::unique_ptr<IFormPreviewDoor> CreatePreview(TXBSNode *PreviewParams, QWidget *Parent);
    // The editor, or the stand-in's message.
    static void ViewFurnBase();
};

// --- Placement of the main window and the preview ----------------------------

// (SetFrameGeometry, core/ui/VorParamsUI.h, places a window by its outer frame.)

// The outer frames of the main window and of the preview sharing the work
// area Area side by side: the main window at the left edge MainWidth wide
// (at most two thirds of the area, so that the preview keeps room), the
// preview the rest; both the full height.
struct TWindowTiling
{
    QRect Main, Preview;
};
TWindowTiling TileWorkArea(const QRect &Area, int MainWidth);
