// The document windows of the suite and the main window that hosts them: the
// interface the windows call on their host (IMainForm) and the common base of
// the drafting and 3D model windows (TCustomChild). No window here implements
// IMainForm; a host does and creates its windows with it. The host outlives
// every window it made.
#pragma once

#include "core/MaterialDB.h"
#include "core/MessageList.h"
#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IActionPropertiesWindow;
class IButtMaterial;
class IDynParameters;
class IFurnMaterial;
class IFurnMaterialBase;
class IHostMainWindow;
class QCloseEvent;
class TActionDataStorage;
class TAppEnvironment;
class TCustomChild;
class TMaterialList;
class TParamFastener;
class TXBSDoc;
class TXmlNode;

// An error that was already reported to the user; loaders end quietly on it.
class EHandledError : public Exception
{
public:
    using Exception::Exception;
};

// The fittings and materials library of the suite, as far as the windows use
// it; a host without one answers null for GetLibrary.
class IVtLibrary
{
public:
    virtual ~IVtLibrary() = default;
    // The material selection passed to the tools (null: none).
    virtual IFurnMaterialBase *MaterialsBase() = 0;
    // The material service: false when the library offers none.
    virtual bool HasMaterialService() = 0;
    virtual std::shared_ptr<IFurnMaterial> ActiveMaterial() = 0;
    // Null when cancelled.
    virtual std::shared_ptr<IFurnMaterial> ChooseMaterial(int Selection) = 0;
    virtual bool HasButtService() = 0;
    virtual std::shared_ptr<IButtMaterial> ActiveButt() = 0;
    virtual std::shared_ptr<IButtMaterial> ChooseButt(const TButtSelectOptions &Options) = 0;
    // The XML description of a named material, empty when unknown.
    virtual QString MaterialDescription(const QString &Name) = 0;
};

// The host main window as its document windows and the drafting commands see
// it. The operations a host must give are pure; the others have a quiet
// default, so a small host implements no more than it needs.
class IMainForm
{
public:
    virtual ~IMainForm() = default;

    // The open document windows.
    virtual std::vector<TCustomChild *> EnumChildren() { return {}; }
    // The parameter panel for the window being constructed (null: none).
    virtual IDynParameters *GetChildParams() = 0;
    // Where commands and tools keep their settings.
    virtual TActionDataStorage *GetActionDataStorage() = 0;
    // The render materials; 3D windows merge theirs into it (null: none).
    virtual TMaterialList *GetMaterials() { return nullptr; }
    // A window was activated or destroyed, or a command class was requested.
    virtual void UpdateActions() {}
    // A window toggled a shared setting (ortho, grid, selection modes).
    virtual void SettingsChanged() {}
    virtual void RunCompanion(const QString &, const QString &, int) {}
    virtual void ChildCreated(TCustomChild *) {}
    virtual void ChildDestroying(TCustomChild *) {}
    virtual void ChildActivated(TCustomChild *) {}
    virtual void ChildCaptionChanged(TCustomChild *) {}
    // Opens a file as a new document.
    virtual void OpenDocument(const QString &FileName, int Flags) = 0;
    // The text now shown in the message line.
    virtual QString GetStatusText() = 0;
    // The folder the windows write their autosave copies to, with its
    // trailing slash (empty: the settings' autosave folder).
    virtual QString AutoSaveFolder() { return QString(); }
    virtual void BeginProgress(const QString &) {}
    virtual void ShowStatus(const QString &Text, TInfoMessageKind Kind) = 0;
    virtual void SetProgress(int) {}
    // Refresh the controls that follow the active document.
    virtual void RefreshInterface() {}
    virtual bool GetPropertiesVisible() { return false; }
    virtual void SetPropertiesVisible(bool) {}
    // Null when the host has none.
    virtual IActionPropertiesWindow *GetPropertiesWindow() { return nullptr; }
    virtual void BeforeGeneration() {}
    virtual void AfterGeneration() {}
    virtual void AfterGenerationRefresh() {}
    // The interface the companion libraries get of the main window (null:
    // the host offers none).
    virtual IHostMainWindow *HostMainWindow() { return nullptr; }

    // What the 3D model window needs besides.
    virtual TAppEnvironment *GetEnvironment() { return nullptr; }
    // Null without the library.
    virtual IVtLibrary *GetLibrary() { return nullptr; }
    // The modal fitting selector: all datum modes, every parametric kind but
    // none; the chosen file, code and parametric fitting come back. False
    // when cancelled or when the host has no selector.
    virtual bool ChooseFastener(QString &, QString &, const TParamFastener *&, bool) { return false; }
    // The parameter panel's pop-up menu at a screen point.
    virtual void PopupParams(const QPoint &) {}
    virtual void SetParamsDigits(int) {}
};

// The host for code without a window at hand (the drafting commands, the
// refresh of UpdateContent). The host sets it when it starts and clears it
// before it goes; main thread only.
IMainForm *MainFormIntf();
void SetMainFormIntf(IMainForm *Value) noexcept;

// What a close request does: keep the window or free it.
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

// The base of document windows: the host link, the window's parameter panel
// and settings store, the drawing information, the file name, the creation
// number and the save question on close.
class TCustomChild : public QWidget, public TObject
{
public:
    // Takes the panel and the settings store from the host.
    explicit TCustomChild(IMainForm *AForm, QWidget *Parent = nullptr);
    // Tells the host (once) and frees the drawing information; the host
    // hears UpdateActions last.
    ~TCustomChild() override;

    IMainForm *MainForm() const noexcept { return FMainForm; }
    // The creation number: 1 for the first window of the run, whatever its kind.
    int UID() const noexcept { return FUID; }
    IDynParameters *Params() const noexcept { return FParams; }
    TActionDataStorage *DataStorage() const noexcept { return FDataStorage; }
    // An empty document whose root is "DrawingInfo", the host's to fill.
    TXBSDoc *DrawingInfo() const noexcept { return FDrawingInfo.get(); }
    const QString &FileName() const noexcept { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }

    // Registers with the host (ChildCreated), applies the settings and makes
    // the pop-up items. Run once after the constructor of the most derived class.
    virtual void AfterConstruction();
    // Tells the host that the window goes (once; the destructors of derived
    // windows call it first, while the window is whole).
    void BeforeDestruction();

    virtual void MakePopupItems() {}
    virtual bool ContentChanged() const { return false; }
    // UpdateActions on the host, the panel activated, the prompt refreshed.
    virtual void DoActivate();
    virtual void DoDeactivate() {}
    virtual void MakeAutosave() {}
    virtual void PositionChanged() {}
    virtual void UpdateSettings() {}
    virtual void UpdateHint() {}
    virtual void UpdatePopupItems() {}
    virtual bool LoadFromFile(const QString &) { return false; }
    virtual bool SaveToFile(bool, const QString &) { return false; }
    virtual void InsertFragment() {}
    virtual void InsertSheet() {}
    virtual bool CanBeClosed() { return true; }
    virtual bool CanBeSaved() { return true; }
    virtual bool InsertFile(const QString &) { return false; }

    // The host made this window the active one: ChildActivated, then DoActivate.
    void MdiActivated();
    // A close request: Action comes in as caFree; the save question may turn
    // it into caNone (the window stays).
    virtual void DoClose(TCloseAction &Action);
    // DoClose of one of several windows closed together (the host's exit):
    // the question also offers "Нет для всех"; that answer lets this window
    // go unsaved and sets NoToAll, so that the others go unasked.
    void DoCloseAmong(TCloseAction &Action, bool &NoToAll);
    // Shown inside its host's MDI area without the area repainting in between.
    void Show();
    // Refresh of the host's controls (through MainFormIntf).
    void UpdateContent();
    void SaveWindowSize(const TXmlNode &Node);
    void LoadWindowSize(const TXmlNode &Node);
    // Forwards a long task's progress to the host.
    void ReportProgress(int Percent);

    // Keys the window gets from the host; Key 0 means consumed.
    virtual void KeyDown(uint16_t &Key, uint8_t Shift);
    virtual void KeyUp(uint16_t &Key, uint8_t Shift);
    // The host's own handling of the keys a window passes on.
    std::function<void(uint16_t &Key, uint8_t Shift, bool Down)> OnHostKey;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

    IMainForm *FMainForm;
    int FUID = 0;
    IDynParameters *FParams = nullptr;
    TActionDataStorage *FDataStorage = nullptr;
    std::unique_ptr<TXBSDoc> FDrawingInfo;

private:
    QString FFileName;
    bool FDestroying = false;
    // DoCloseAmong: the question offers "Нет для всех"; its answer.
    bool FAmongOthers = false;
    bool FNoToAll = false;
};
