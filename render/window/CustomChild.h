// The host side of document windows: the main window's interface that a
// document window relies on, and the base of document windows. This program
// holds no host of 3D document windows; a host implements IMainForm and
// creates windows with it.
#pragma once

#include "core/MaterialDB.h"
#include "core/MessageList.h"
#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <functional>
#include <memory>

#include <QPoint>
#include <QString>
#include <QWidget>

class IActionPropertiesWindow;
class IDynParameters;
class IButtMaterial;
class IFurnMaterial;
class IFurnMaterialBase;
class TActionDataStorage;
class TAppEnvironment;
class TMaterialList;
class TParamFastener;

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
    // The material service: false when the library offers none.
    // The material selection passed to the tools (null: none).
    virtual IFurnMaterialBase *MaterialsBase() = 0;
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

class IMainForm
{
public:
    virtual ~IMainForm() = default;
    virtual TActionDataStorage *GetActionDataStorage() = 0;
    virtual TAppEnvironment *GetEnvironment() = 0;
    virtual TMaterialList *GetMaterialList() = 0;
    // Null when the host has none.
    virtual IActionPropertiesWindow *GetPropertiesWindow() = 0;
    virtual void OpenFile(const QString &FileName, bool Flag) = 0;
    virtual void SettingsChanged() = 0;
    virtual void ShowHint(const QString &Text, TInfoMessageKind Kind) = 0;
    virtual void StartProgress(const QString &Caption) = 0;
    virtual void SetProgress(int Percent) = 0;
    virtual void UpdateInterface() = 0;

    // The host's parameter panel (null: none), its pop-up menu at a screen
    // point and its number of decimals.
    virtual IDynParameters *GetParams() = 0;
    virtual void PopupParams(const QPoint &ScreenPos) = 0;
    virtual void SetParamsDigits(int Digits) = 0;
    // Null without the library.
    virtual IVtLibrary *GetLibrary() = 0;
    // The modal fitting selector: all datum modes, every parametric kind but
    // none; the chosen file, code and parametric fitting come back. False
    // when cancelled or when the host has no selector.
    virtual bool ChooseFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param,
                                bool WithMaterials) = 0;
};

// The base of document windows.
class TCustomChild : public QWidget, public TObject
{
public:
    explicit TCustomChild(IMainForm *AForm, QWidget *Parent = nullptr);
    ~TCustomChild() override;

    IMainForm *MainForm() const noexcept { return FMainForm; }
    // The window number, given by the host.
    int UID = 0;
    IDynParameters *Params() const;
    TActionDataStorage *DataStorage() const;
    const QString &FileName() const noexcept { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }

    // Registers with the host: settings, pop-up items. Run once after the
    // constructor of the most derived class.
    virtual void AfterConstruction();
    virtual bool ContentChanged() const { return false; }
    virtual void DoActivate() {}
    virtual void DoDeactivate() {}
    virtual void MakeAutosave() {}
    virtual void PositionChanged() {}
    virtual void UpdateSettings() {}
    virtual void UpdateHint() {}
    virtual void UpdatePopupItems() {}
    virtual void UpdateContent() {}
    virtual bool LoadFromFile(const QString &) { return false; }
    virtual bool SaveToFile(bool, const QString &) { return false; }
    virtual void InsertFragment() {}
    virtual void InsertSheet() {}
    virtual bool CanBeClosed() { return true; }
    virtual bool CanBeSaved() { return true; }
    virtual bool InsertFile(const QString &) { return false; }
    // Keys the window gets from the host; Key 0 means consumed.
    virtual void KeyDown(uint16_t &Key, uint8_t Shift);
    virtual void KeyUp(uint16_t &Key, uint8_t Shift);
    // The host's own handling of the keys a window passes on.
    std::function<void(uint16_t &Key, uint8_t Shift, bool Down)> OnHostKey;
    // Forwards a long task's progress to the host.
    void Progress(int Percent);

protected:
    IMainForm *FMainForm;

private:
    QString FFileName;
};
