#include "app/Talvenors.h"

#include "app/AppProviders.h"
#include "app/FormFurnDB.h"
#include "app/FormSplashScreen.h"
#include "app/FormTalvenors.h"
#include "app/InitDX.h"
#include "app/MaterialChoosers.h"
#include "app/multinst.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorFileDialog.h"
#include "doors/ParamFurnCache.h"
#include "draft2d/legacy/Karkas3D.h"
#include "render/window/RenderForm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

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

// The ring: drawn in the highlight colour, as the focused fields show it.
class TFocusRing : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!widget())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 2, 2);
    }
};

QPointer<QFocusFrame> &FocusRing()
{
    static QPointer<QFocusFrame> ring;
    return ring;
}

// Fields whose style shows their focus already.
bool ShowsOwnFocus(const QWidget *W)
{
    return qobject_cast<const QLineEdit *>(W) || qobject_cast<const QAbstractSpinBox *>(W) ||
           qobject_cast<const QTextEdit *>(W) || qobject_cast<const QPlainTextEdit *>(W);
}

void FollowFocus(QWidget *, QWidget *Now)
{
    QPointer<QFocusFrame> &ring = FocusRing();
    QWidget *target = Now && !Now->isWindow() && !ShowsOwnFocus(Now) ? Now : nullptr;
    if (!target) {
        if (ring)
            ring->setWidget(nullptr);
        return;
    }
    // The ring lives beside the control (its parent's child): a ring whose
    // window went is made anew.
    if (!ring)
        ring = new TFocusRing;
    ring->setWidget(target);
}

} // namespace

void InstallFocusFrame()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, &FollowFocus);
    FollowFocus(nullptr, QApplication::focusWidget());
}

QWidget *FocusFrameWidget()
{
    return FocusRing() ? FocusRing()->widget() : nullptr;
}

int TalvenorsMain(int &argc, char **argv, const TTalvenorsStart &Start)
{
    QApplication app(argc, argv);
    // Nothing of the program shows before the instance check has passed,
    // except the companion libraries' own reports.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDialogsUI();
    InstallFileDialogs();
    InstallFocusFrame();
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
        TDialogs::ErrBox(ErrorReasonText(e));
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
    // Work an earlier run left unsaved is offered once the window is up and
    // its first messages are answered.
    main->OfferAutoSaveAfterStart();
    if (Start.MainWindowCreated)
        Start.MainWindowCreated(main.get());
    const int code = QApplication::exec();
    main.reset();
    // The fittings folder's watcher hands its changes to the main thread;
    // stopped here, while that thread still takes them, a change made late
    // cannot leave it waiting on an exit that never answers.
    FreeFurnCache();
    return code;
}
