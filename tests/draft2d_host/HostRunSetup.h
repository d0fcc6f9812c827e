// A host that makes drawing runs, as the tests of runs start and end it.
#pragma once

#include "../drawings/CabinetFixture.h"
#include "Host2D.h"
#include "HostDrawingRuns.h"

#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "furniture/FurnPanel.h"

#include <memory>

// Temp: the run's temporary folder. AsTheProgram: the run's windows drawn
// when first seen and the main window disabled while the run lasts, as the
// host's program has them.
inline void StartRunHost(std::unique_ptr<THost2D> &Host, const QString &Temp, bool AsTheProgram)
{
    EditorState() = TEditorState();
    RegisterDraftEditor();
    RegisterFurnitureClasses();
    SetDraftScreenResolution(4, 4);
    SetPointerWarp([](const QPoint &) {});
    VtParams->Paths()->TEMP.SetPath(Temp + "/");
    Host = std::make_unique<THost2D>();
    THost2D *host = Host.get();
    TDrawingHostServices services;
    services.NewWindow = [host, AsTheProgram] { return host->NewWindow(AsTheProgram); };
    if (AsTheProgram)
        services.MainWindow = host;
    RegisterDrawingHostLinks(services);
    AddDrawingRunActions(*Host);
}

inline void StopRunHost(std::unique_ptr<THost2D> &Host)
{
    UnregisterDrawingHostLinks();
    drawings::FreeDrawingMaker();
    Host.reset();
    SetCurrentChild2D(nullptr);
    EditorState() = TEditorState();
    SetPointerWarp(nullptr);
    TempBufer().AllClear();
}

// The cabinet written to Model and the run set to make its sheets, the
// assembly among them, into windows only (no library, title page or files).
inline drawings::TCreateDrawingsParamsSet &PrepareCabinetRun(const QString &Model)
{
    cabinet::WriteCabinetFile(Model);
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    drawings::TCreateDrawingsParamsSet &set = *params.ActiveSet();
    params.ShowParams = false;
    params.ProjectDrawings = false;
    set.SaveToLibrary = false;
    set.TitlePage->Make = false;
    set.Specif->FileFormats = 0;
    set.Assembly->AssemblyCreate = true;
    return set;
}
