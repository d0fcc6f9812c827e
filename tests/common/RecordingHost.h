// A host main window for document windows under test: every call the
// windows make on it is logged in order, each window gets a recording panel
// of its own, and the settings store lives on a file in a temporary folder.
#pragma once

#include "ActionHarness.h"

#include "core/MessageList.h"
#include "editing/ActionDataStorage.h"
#include "editing/ChildForm.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class TRecordingHost : public IMainForm
{
public:
    TRecordingHost() : Storage(StorageDir.path() + "/ActionData.xml") { SetMainFormIntf(this); }
    ~TRecordingHost() override
    {
        if (MainFormIntf() == this)
            SetMainFormIntf(nullptr);
    }
    TRecordingHost(const TRecordingHost &) = delete;
    TRecordingHost &operator=(const TRecordingHost &) = delete;

    // Every call, in order: "ShowStatus <kind> <text>", "UpdateActions",
    // "RefreshInterface", "ChildCreated <name>" ...
    QStringList Log;
    // The message line as the host shows it.
    QString Status;
    TInfoMessageKind StatusKind = imkInfo;
    QTemporaryDir StorageDir;
    TActionDataStorage Storage;
    IVtLibrary *Library = nullptr;
    // The first window's panel; later windows get panels of their own.
    TFakeDynParameters Panel;
    std::vector<std::unique_ptr<TFakeDynParameters>> MorePanels;
    std::vector<TCustomChild *> Children;
    TCustomChild *Active = nullptr;
    // What the host does after UpdateActions (a drafting host starts the
    // requested command on the active window).
    std::function<void()> OnUpdateActions;
    QPoint LastPopup;

    // The entries of the log that start with one of the prefixes.
    QStringList Only(const QStringList &Prefixes) const
    {
        QStringList r;
        for (const QString &l : Log)
            for (const QString &p : Prefixes)
                if (l == p || l.startsWith(p + ' ')) {
                    r << l;
                    break;
                }
        return r;
    }
    // The panel handed to the window of that number of GetChildParams (0 first).
    TFakeDynParameters &PanelOf(int Index) { return Index == 0 ? Panel : *MorePanels.at(size_t(Index - 1)); }

    std::vector<TCustomChild *> EnumChildren() override { return Children; }
    IDynParameters *GetChildParams() override
    {
        Log << QStringLiteral("GetChildParams");
        if (!FPanelGiven) {
            FPanelGiven = true;
            return &Panel;
        }
        MorePanels.push_back(std::make_unique<TFakeDynParameters>());
        return MorePanels.back().get();
    }
    TActionDataStorage *GetActionDataStorage() override { return &Storage; }
    TMaterialList *GetMaterials() override { return nullptr; }
    void UpdateActions() override
    {
        Log << QStringLiteral("UpdateActions");
        if (OnUpdateActions)
            OnUpdateActions();
    }
    void SettingsChanged() override { Log << QStringLiteral("SettingsChanged"); }
    void ChildCreated(TCustomChild *C) override
    {
        Log << "ChildCreated " + C->objectName();
        Children.push_back(C);
    }
    void ChildDestroying(TCustomChild *C) override
    {
        Log << "ChildDestroying " + C->objectName();
        std::erase(Children, C);
        if (Active == C)
            Active = nullptr;
    }
    void ChildActivated(TCustomChild *C) override
    {
        Log << "ChildActivated " + C->objectName();
        Active = C;
    }
    void ChildCaptionChanged(TCustomChild *C) override { Log << "ChildCaptionChanged " + C->windowTitle(); }
    void OpenDocument(const QString &FileName, int) override { Log << "OpenDocument " + FileName; }
    QString GetStatusText() override { return Status; }
    void BeginProgress(const QString &Caption) override { Log << "BeginProgress " + Caption; }
    void ShowStatus(const QString &Text, TInfoMessageKind Kind) override
    {
        static const char *const Kinds[] = {"info", "hint", "warning", "error"};
        Log << QStringLiteral("ShowStatus %1 %2").arg(QLatin1String(Kinds[Kind & 3]), Text);
        Status = Text;
        StatusKind = Kind;
    }
    void SetProgress(int Percent) override { Log << QStringLiteral("SetProgress %1").arg(Percent); }
    void RefreshInterface() override { Log << QStringLiteral("RefreshInterface"); }
    void BeforeGeneration() override { Log << QStringLiteral("BeforeGeneration"); }
    void AfterGeneration() override { Log << QStringLiteral("AfterGeneration"); }
    void AfterGenerationRefresh() override { Log << QStringLiteral("AfterGenerationRefresh"); }
    // The element properties window of the host.
    bool PropertiesVisible = false;
    bool GetPropertiesVisible() override { return PropertiesVisible; }
    void SetPropertiesVisible(bool Value) override { PropertiesVisible = Value; }
    TAppEnvironment *GetEnvironment() override { return nullptr; }
    IVtLibrary *GetLibrary() override { return Library; }
    void PopupParams(const QPoint &At) override
    {
        Log << QStringLiteral("PopupParams");
        LastPopup = At;
    }

private:
    bool FPanelGiven = false;
};
