// Talvenor2D: opens drafting sheets (.ldw) and fragments (.frw) for a look,
// each in a window of its own: zoom with the wheel, pan with the right
// button, select with windows, hover for grips.
#include "Host2D.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorFileDialog.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/gprdat.h"
#include "doors/DoorsClasses.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "drawings/ui/DrawingsModules.h"
#include "tools/AutoArrangePositions.h"
#include "tools/DrawingsCompanion.h"
#include "tools/DrawingsFastenerLibrary.h"
#include "tools/DrawingsPanelGenerator.h"
#include "tools/VorPanelsCompare.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A model file standing in for the suite's 3D model window: the settings
// window shows its article, and its sheets carry an identifier of the file,
// so that a later run on the same file finds them open and replaces only
// what changed.
class THostModelSource : public drawings::TModelFileSource
{
public:
    explicit THostModelSource(const QString &FileName)
        : FUID(int(qHash(QFileInfo(FileName).absoluteFilePath()) & 0x3fffffff) | 1)
    {
    }
    int UID() const override { return FUID; }
    bool IsWindow() const override { return true; }

private:
    int FUID;
};

// The drawing run on a model file: its sheets open as windows here or go
// into the drawings library the settings name.
void MakeDrawingsOfModelFile()
{
    QString file;
    if (!OpenFileDialog(OQ3D, file, false))
        return;
    THostModelSource source(file);
    QString error;
    if (!source.Open(file, error)) {
        TDialogs::ErrBox(TranslateText("Не удалось прочитать модель %1: %2")
                             .arg(QDir::toNativeSeparators(file), FileReadFailureText(file, EReadError(error))));
        return;
    }
    drawings::DrawingMaker().SetSource(&source);
    drawings::CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDrawings"), {true});
    // The maker must not outlive the model it was given.
    drawings::FreeDrawingMaker();
}

// The delivery list of a project list, in the project specification mode.
void MakeDeliveryListOfProject()
{
    QString file;
    if (!OpenFileDialog(OPRK, file, false))
        return;
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    const drawings::TDrawingMode mode = params.Mode();
    params.SetMode(drawings::dmSpecifProject);
    drawings::CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"),
                                     {QFileInfo(file).completeBaseName(), params.ProjectOrderName, file, true, true});
    params.SetMode(mode);
    drawings::FreeDrawingMaker();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
        services.NewWindow = [&host] { return host.NewWindow(); };
        services.CheckPositions = [](THoleDrilling &Drilling, TModel3D &Model, TUndo3D *Undo) {
            return TFormPanelsCompare::ShowForm(&Drilling, &Model, pctAll, Undo, QString());
        };
        services.MainWindow = &host;
        RegisterDrawingHostLinks(services);
        auto *modelDrawings = new QAction(TranslateText("Чертежи по модели..."), &host);
        QObject::connect(modelDrawings, &QAction::triggered, &host, &MakeDrawingsOfModelFile);
        host.AddFileAction(modelDrawings);
        auto *deliveryList = new QAction(TranslateText("Комплектовочная ведомость проекта..."), &host);
        QObject::connect(deliveryList, &QAction::triggered, &host, &MakeDeliveryListOfProject);
        host.AddFileAction(deliveryList);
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
