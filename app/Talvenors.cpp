#include "app/Talvenors.h"

#include "app/AppProviders.h"
#include "app/FormFurnDB.h"
#include "app/FormSplashScreen.h"
#include "app/FormTalvenors.h"
#include "app/InitDX.h"
#include "app/MaterialChoosers.h"
#include "app/multinst.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorFileDialog.h"
#include "draft2d/legacy/Karkas3D.h"
#include "render/window/RenderForm.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace {

// The companion libraries stop when the program ends, however it ends.
struct TCompanionRun
{
    TCompanionRun()
    {
        // The materials base, its choosers and the groove names are the
        // program's own; the costing library stays beside it.
        static TMaterialBaseLibrary materialBase;
        TCompanionLibraries::SetOrlane(&materialBase);
        TCompanionLibraries::SetTessick(&ProgramMaterialChoosers());
        InitDX();
    }
    ~TCompanionRun() { DoneDX(); }
};

} // namespace

int TalvenorsMain(int &argc, char **argv, const TTalvenorsStart &Start)
{
    QApplication app(argc, argv);
    // Nothing of the program shows before the instance check has passed,
    // except the companion libraries' own reports.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDialogsUI();
    InstallFileDialogs();
    // Sheets and fragments read on the main thread turn their legacy
    // furniture records into panels, items and assemblies.
    RegisterLegacyPanelModel();
    // Still renderings of a 3D view at another size show in a render window.
    TRenderForm::Register();
    QApplication::setApplicationName(QStringLiteral("Talvenors 10"));
    // The version the About window shows: the program's generation.
    QApplication::setApplicationVersion(QStringLiteral("10"));
    TCompanionRun companions;
    TAppProviders::SetFurnDBViewer([] { TFrmFurnDB::ViewFurnBase(); });

    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    TInstanceChannel instance(Start.InstanceName);
    if (!instance.CheckInstance()) {
        // Another copy runs: it comes to the front; this one ends.
        instance.SendToFirst(TInstanceChannel::ArgumentText(arguments));
        return 0;
    }

    std::unique_ptr<TFormSplash> splash;
    if (!NoLogoSwitch(arguments)) {
        splash = std::make_unique<TFormSplash>();
        splash->ShowAndPaint();
    }
    std::unique_ptr<TFrmTalvenors> main;
    try {
        main = std::make_unique<TFrmTalvenors>(arguments);
    } catch (const Exception &e) {
        splash.reset();
        TDialogs::ErrBox(e.Message());
        return 1;
    }
    splash.reset();
    main->setAttribute(Qt::WA_QuitOnClose);
    QApplication::setQuitOnLastWindowClosed(true);
    QObject::connect(&instance, &TInstanceChannel::InstanceStarted, main.get(),
                     [w = QPointer<TFrmTalvenors>(main.get())](const QString &) {
                         // A later copy's library is not opened here; the
                         // user sees the running copy instead.
                         BringWindowToFront(w);
                     });
    main->show();
    if (Start.MainWindowCreated)
        Start.MainWindowCreated(main.get());
    const int code = QApplication::exec();
    main.reset();
    return code;
}
