// Talvenor2D: opens drafting sheets (.ldw) and fragments (.frw) for a look,
// each in a window of its own: zoom with the wheel, pan with the right
// button, select with windows, hover for grips.
#include "Host2D.h"
#include "HostDrawingRuns.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorFileDialog.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/gprdat.h"
#include "doors/DoorsClasses.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "drawings/ui/DrawingsModules.h"
#include "tools/AutoArrangePositions.h"
#include "tools/DrawingsCompanion.h"
#include "tools/DrawingsFastenerLibrary.h"
#include "tools/DrawingsPanelGenerator.h"
#include "tools/VorPanelsCompare.h"
#include "platform/SysUtils.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // An error no command caught ends in a message, not in the end of the program.
    THostApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvenor2D"));
    // Message boxes, questions and the file dialogs as windows.
    InstallDialogsUI();
    InstallFileDialogs();
    // The settings of the suite, read and left as they are: the host is for a look.
    TVtParams params(SettingsFolder() + QStringLiteral("Settings.xml"), false);
    VtParams = &params;
    params.Reload();
    // The suite's language, Qt's own windows (file dialogs, buttons) with it.
    TLocalization::SetLanguage(params.Main()->ActiveLanguage);
    InitScreenMetrics();
    RegisterDraftEditor();
    // The legacy panels of old sheets: read, numbered and drawn from their data.
    RegisterLegacyPanelModel();
    RegisterAnnotationCommands();
    RegisterGeometryCommands();
    RegisterDrawingModules();
    // The drawing generator: parts compared, hole symbols and panel sheets as
    // the model tools make them, specification sheets printed beside.
    // Models are read with their furniture and door classes.
    RegisterDoorClasses();
    RegisterPositionSamePartTest();
    RegisterDrawingsFastenerLibrary();
    RegisterDrawingsPanelGenerator();
    RegisterDrawingsCompanionRunner();
    int code = 0;
    {
        THost2D host;
        // A drawing run opens its sheets as windows of this host.
        TDrawingHostServices services;
        services.NewWindow = [&host] { return host.NewWindow(true); };
        services.CheckPositions = [](THoleDrilling &Drilling, TModel3D &Model, TUndo3D *Undo) {
            return TFormPanelsCompare::ShowForm(&Drilling, &Model, pctAll, Undo, QString());
        };
        services.MainWindow = &host;
        RegisterDrawingHostLinks(services);
        AddDrawingRunActions(host);
        host.show();
        host.RecoverAutoSaves();
        const QStringList args = QApplication::arguments();
        for (int i = 1; i < args.size(); ++i)
            host.OpenFile(args[i]);
        code = QApplication::exec();
        UnregisterDrawingHostLinks();
    }
    VtParams = nullptr;
    return code;
}
