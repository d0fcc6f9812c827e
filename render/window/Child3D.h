// The document window of one 3D model inside a host main window: the view
// control over the whole client area, its tools, options and default tool,
// and the model commands the host offers (undo, view, visibility, layers,
// the gabarit frame, measuring, moving the 3D cursor, the model files).
#pragma once

#include "render/window/Child3DOptions.h"
#include "editing/ChildForm.h"

#include "editing/BaseAction.h"
#include "furniture/FurnArticles.h"

#include <QString>

#include <memory>
#include <vector>

class IFurnMaterialBase;
class TContourEditorAction;
class TFastener;
class TLayer3D;
class TMaterial;
class TModel3D;
class TModelLimits;
class TModelerInterface;
class TOblOkn;
class TStream;
class TUndo3D;
class TXBS3DFile;
class TXBSDoc;
class TVtParams;
namespace FileFormatX3D {
class TXml3D;
}

// The two offset dialogs of the 3D cursor; the host installs them (none:
// the commands do nothing).
class ICursorOffsetDialogs
{
public:
    virtual ~ICursorOffsetDialogs() = default;
    virtual bool CursorOffset2DDialog(double &Dx, double &Dy) = 0;
    virtual bool CursorOffset3DDialog(double &Dx, double &Dy, double &Dz) = 0;
};

// Turns the legacy furniture model of a drafting sheet into 3D objects. The
// converter lives with the model tools; the program installs its factory at
// start-up (SetLDWImporterFactory), and without one the window says that the
// import is not available.
class ILDWImporter
{
public:
    virtual ~ILDWImporter() = default;
    virtual bool Available() const = 0;
    // Adds the sheet's objects to Model (the sheet's layers may be renamed
    // on the way); false when nothing could be converted.
    virtual bool Convert(TOblOkn &Src, TModel3D *Model) = 0;
    // The sheet's estimate as estimate data, after Convert.
    virtual QByteArray EstimateData() const = 0;
};
using TLDWImporterFactory = std::unique_ptr<ILDWImporter> (*)();

class TCustomChild3D : public TCustomChild
{
public:
    using TModelState = ::TModelState;

    // Group: the GL context state of the view (the thread's own by default).
    explicit TCustomChild3D(IMainForm *AForm, QWidget *Parent = nullptr, TGLContextGroup *Group = nullptr);
    ~TCustomChild3D() override;

    TChildControl3D *Control3D() const noexcept { return FControl3D.get(); }
    TDesigner3D *DS() const noexcept { return FDS; }
    TModel3D *Model() const noexcept { return FModel; }
    TUndo3D *Undo() const noexcept { return FUndo; }
    TFurnArticle *Article() const noexcept { return FArticle; }
    T3DActionOptions *ActionOptions() const noexcept { return FActionOptions; }
    TVtParams *Settings() const;
    // Null without a library.
    IFurnMaterialBase *GetMaterialsBase() const;

    const QByteArray &EstimateData() const;
    void SetEstimateData(const QByteArray &Value);
    const TActionClass &ActionClass() const;
    void SetActionClass(const TActionClass &Value);
    TBaseAction *CurAction() const;
    TBaseAction *ActiveAction() const;
    TModelState *ModelState();
    void ModelStateChanged() noexcept { FModelState->Valid = false; }
    TProjection3d Projection3d() const;
    void SetProjection3d(TProjection3d Value);
    bool ContentChanged() const override;
    bool NeedAutoSave() const noexcept { return FNeedAutoSave; }
    const QString &AutoSaveFile() const noexcept { return FAutoSaveFile; }
    QString Caption() const { return windowTitle(); }

    // The window counter shared by all model windows of the run.
    static int WindowCount();

    void AfterConstruction() override;
    void DoActivate() override;
    void DoDeactivate() override;
    void PositionChanged() override;
    void UpdateSettings() override;
    void UpdateHint() override;
    bool CanBeClosed() override;
    bool CanBeSaved() override;
    virtual bool MaterialAdded(TMaterial *Material);
    virtual void ActionStarted(TControl3D *, TBaseAction *) {}
    virtual void ActionCreated(TBaseAction *Action);
    virtual void ActionDestroying(TBaseAction *Action);
    virtual void ActionDestroyed(TBaseAction *) {}
    virtual QString DefaultFileExt() const;
    virtual void UndoChanged(TObject *Sender);
    virtual TActionClass DefaultActionClass() const;
    virtual TModelerInterface *ModelerInterface() { return nullptr; }
    virtual void FurnMaterialChanged() {}

    // Commands.
    void UndoLast();
    void RedoLast();
    bool CanUndo() const;
    bool CanRedo() const;
    bool Is2DEditor() const { return Editor2D() != nullptr; }
    TContourEditorAction *Editor2D() const;
    // From the active tool outward, the first of class T.
    template <class T>
    T *FindAction() const
    {
        for (TBaseAction *a = ActiveAction(); a; a = a->OwnerAction())
            if (auto *t = dynamic_cast<T *>(a))
                return t;
        return nullptr;
    }
    void SetDefaultAction();
    void ViewAll();
    void Rebuild();
    void Render();
    void CancelRender();
    // The whole model as one fitting; the caller owns it.
    T3DPtr<TFastener> CreateModelFastener();
    void SelectAll();
    void CursorToClosestPoint();
    void CursorToClosestLine();
    void CursorToMiddleOfLine();
    void CursorMoveDxDyDz();
    // Switch a running measuring tool, or start one below the active tool.
    void MeasureDistance();
    void MeasureAngle();
    void MeasureLineAngle();
    void MeasureRadius();
    void MakeAllVisible();
    void HideSelection();
    void MakeSelectionVisible();
    void HideNonselectedObjects();
    void HideFasteners();
    bool IsThereInvisibleObjs() const;
    int GetLayersList(std::vector<TLayer3D *> *List) const;
    TLayer3D *NewLayer();
    void DeleteLayer(TLayer3D *Layer);
    TModelLimits *GetModelLimits(bool AddToUndo);
    void UpdateGabarits(bool AddToUndo);
    bool LimitsVisible() const;
    void SetLimitsVisible(bool Value);
    void AssignArticleNameFromEstimate();
    void UpdateLineColorSet();
    void KeyDown(uint16_t &Key, uint8_t Shift) override;
    void KeyUp(uint16_t &Key, uint8_t Shift) override;

    // Files.
    void NewFile(TFurnFileType FileType);
    bool LoadFromFile(const QString &AFileName) override;
    // Raises what goes wrong.
    void LoadFrom(const QString &FileName);
    virtual void LoadFromXBS(TXBS3DFile &Doc);
    virtual void LoadFromXml(FileFormatX3D::TXml3D &Doc);
    // A drafting sheet holding a legacy furniture model; false (told) for a
    // sheet without one or when no converter is installed.
    bool ImportLDW(const QString &FileName);
    bool ImportFromObl(TOblOkn &AOblOkn);
    // The installed factory's converter; null without one.
    virtual std::unique_ptr<ILDWImporter> CreateLDWImporter() const;
    // Set once at start-up, before any window imports.
    static void SetLDWImporterFactory(TLDWImporterFactory Factory) noexcept;
    bool SaveToFile(bool SaveAs, const QString &NewFile) override;
    virtual void SaveToXBS(const QString &FileName, int Version, bool MakePreview, bool SaveUndo, bool AutoSave);
    void SaveToXBSStream(TStream &Stream, int Version, bool MakePreview, bool SaveUndo, bool AutoSave);
    void SaveToXBSDoc(TXBS3DFile &Doc, bool MakePreview, bool SaveUndo, bool AutoSave);
    virtual void SaveToXBSData(TXBS3DFile &) {}
    void SaveToXML(const QString &FileName, bool MakePreview, bool SaveUndo, bool AutoSave);
    // The model for another program's stream: no thumbnail, no history, the
    // running tool left alone.
    void SaveToIStream(TStream &Stream);
    // The view as a picture: ".bmp" (any case) a bitmap, other names JPEG.
    void SaveToPicture(const QString &FileName);
    void MakeAutosave() override;
    virtual bool InsertFileAtObject(const QString &FileName, TObject3D *Obj);
    // A drop at the view's point (X, Y).
    void FilesDropped(const QStringList &List, int X, int Y);
    // The native version of the last loaded document (0: none or XML).
    int LoadedVersion() const noexcept { return FLoadedVersion; }

    // Installed by the host; null: none.
    static void SetOffsetDialogs(ICursorOffsetDialogs *Value) noexcept;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void MoveCursorBy(uint16_t Key);
    void RunMeasure(int Mode);
    void VisibilityChanged(bool ClearPicking);
    void SelectionChange(TObject *Sender);
    void BeforeUndoRedo(TObject *Sender);
    void ChangeHint(const QString &Text, TInfoMessageKind Kind);
    void ChangeCursor(TBaseAction *Action);
    void PopupMenuRequest(int X, int Y);
    void Created(TBaseAction *Action) { ActionCreated(Action); }
    void Destroying(TBaseAction *Action) { ActionDestroying(Action); }
    void Destroyed(TBaseAction *Action) { ActionDestroyed(Action); }
    void RefreshInterface(TObject *);
    void DeleteAutoSave();
    // A regular save first ends what the running tool was doing.
    void CancelToolForSave();

    std::unique_ptr<TChildControl3D> FControl3D;
    TDesigner3D *FDS = nullptr;
    TModel3D *FModel = nullptr;
    TUndo3D *FUndo = nullptr;
    bool FContentChanged = false;
    bool FNeedAutoSave = false;
    QString FAutoSaveFile;
    TFurnArticle *FArticle = nullptr;
    T3DActionOptions *FActionOptions = nullptr;
    std::unique_ptr<TModelState> FModelState;
    int FLoadedVersion = 0;
};
