// The 3D model view control: the OpenGL view extended with the model's
// article, the running interactive tool (an action, the default tool when no
// other runs), the options the tools share, viewport layouts and selection
// of everything. Windows place it and set other tools through ActionClass.
#pragma once

#include "editing/BaseAction.h"
#include "kernel3d/Camera3D.h"
#include "render/GLControl.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TActionEventRouter;
class TActionOptions;
class TFastener;
class TFurnArticle;
class TGLControlActionView;
class TStream;
class TXBS3DFile;
class TUndo3D;
class TActionDataStorage;
class QMenu;

// The tool that runs when no other does: the framework's navigation only
// (turning, panning, zooming and the standard-view gesture).
class TDefaultAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    QString ClassName() const override { return QStringLiteral("TDefaultAction"); }
};

enum TViewportConfigMode : uint8_t { vcmSingle, vcmVSplit, vcmHSplit, vcmFour, vcmOverview, vcmOneAndThree };

// What a load reports instead of raising.
struct TLoadResult
{
    QString ErrMsg;
    bool Result = false;
};

class TControl3D;
using TActionStartedEvent = TMethod<TControl3D *, TBaseAction *>;

class TControl3D : public TGLControl
{
public:
    explicit TControl3D(QWidget *Parent = nullptr, TGLContextGroup *Group = nullptr);
    ~TControl3D() override;

    // Created in the control's designer with the fixed UID 5.
    TFurnArticle *Article() const noexcept { return FArticle.get(); }
    TActionOptions *ActionOptions() const noexcept { return FActionOptions.get(); }
    TUndo3D *Undo() const noexcept { return FUndo.get(); }
    TBaseAction *CurAction() const noexcept { return FCurAction.get(); }
    IActionView *ActionView() const noexcept;

    TActionClass DefaultActionClass = TActionClass::Of<TDefaultAction>();
    // The class the current tool was made of (empty while none runs).
    const TActionClass &ActionClass() const noexcept { return FActionClass; }
    // Frees the running tool and starts one of Value (none for an empty
    // class). A tool that fails to start gives way to the default tool and
    // the failure passes on.
    virtual void SetActionClass(const TActionClass &Value);
    virtual void SetDefaultAction();

    IDynParameters *Params() const noexcept { return FParams; }
    // Passed to every tool made afterwards.
    virtual void SetParams(IDynParameters *Value) { FParams = Value; }

    bool WriteThumbnail = true;
    bool PersistentUndo = false;
    bool FurnitureModel = false;
    QByteArray EstimateData;
    TActionStartedEvent OnActionStarted;

    // The document class of loads and saves; null: TXBS3DFile.
    std::function<std::unique_ptr<TXBS3DFile>(TDesigner3D *)> DefaultReaderWriter;
    // Lets the owner add sections while saving.
    std::function<void(TXBS3DFile &)> OnSaveToXBSData;

    // A model file or stream in the native form ("QV85") or as model XML,
    // replacing the model. Failures come back in Result; OpenFile turns
    // kernel and stream errors into a false result as well.
    void OpenFile(const QString &FileName, TLoadResult &Result);
    void OpenStream(TStream &Stream, TLoadResult &Result);
    // Loads into Dest: the article, the model's keys, the camera and the
    // undo history only when Dest is the model. A damaged undo history
    // leaves the history empty and the model loaded; its reason is in ErrMsg.
    void LoadStream(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result);
    // Through a temporary file renamed over the old one: a failed save
    // leaves the old file.
    void SaveFile(const QString &FileName);
    // With Selection only the selected objects (in world placement), without
    // the model's keys.
    void SaveStream(TStream &Stream, bool Selection);

    // The context menu that a right click without a drag (the running tool
    // tells) or the keyboard's menu key opens; not owned. Without one the
    // request passes on to the window around the view.
    QMenu *PopupMenu() const noexcept;
    void SetPopupMenu(QMenu *Value) noexcept;

    TProjection3d Projection() const;
    void SetProjection(TProjection3d Value);

    // The whole model as one fitting, built at Accuracy (the model limits
    // hidden meanwhile); the model is rebuilt at its own accuracy after.
    T3DPtr<TFastener> CreateModelFastener(double Accuracy);
    // Empties the model and its temporary area and restarts the UID counter.
    void ClearModel();
    // Selects what a click could: never model limits, auxiliary lines or
    // hidden objects; the visible children of a visible, selectable layer
    // but not the layer.
    void SelectAll();
    void ViewAll();
    // Frees the lists below Root that are (or become) empty, deepest first.
    static void RemoveEmptyLists(T3DObjectList *Root);
    // Keeps the active viewport, un-maximised, frees the others and lays out
    // Mode's viewports; the model is then fitted into every one.
    static void ConfigureViewports(TDesigner3D *Designer, TViewportConfigMode Mode);

protected:
    virtual std::unique_ptr<TActionOptions> CreateActionOptions();
    // For descendants whose options are made by their own factory: the base
    // constructor can only reach its own. The running tool is restarted on
    // the new options.
    void RecreateActionOptions();
    // Asks the window for its context menu at the control's point (X, Y).
    virtual bool DoPopupMenu(int X, int Y);
    virtual std::unique_ptr<TXBS3DFile> CreateReaderWriter();
    // Descendants add and read sections of their own.
    virtual void SaveExtraData(TXBS3DFile &) {}
    virtual void LoadExtraData(TXBS3DFile &) {}
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    void InitActionOptions();
    void ActionFinished(TObject *Sender);
    void LoadNative(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result);
    void LoadXml(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result);
    // The fitting definition of a fitting model into the document's "FurnList".
    void StoreFitting(TXBS3DFile &Doc);
    void PopupMenuRequested(int X, int Y) { DoPopupMenu(X, Y); }

    std::unique_ptr<TFurnArticle, TObject3DDelete> FArticle;
    std::unique_ptr<TGLControlActionView> FView;
    std::unique_ptr<TActionDataStorage> FActionStorage;
    std::unique_ptr<TActionOptions> FActionOptions;
    std::unique_ptr<TUndo3D> FUndo;
    TActionPtr FCurAction;
    TActionClass FActionClass;
    std::unique_ptr<TActionEventRouter> FRouter;
    IDynParameters *FParams = nullptr;
    QPointer<QMenu> FPopupMenu;
    bool FPopupRequested = false;
};
