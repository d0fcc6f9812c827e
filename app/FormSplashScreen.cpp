#include "app/FormSplashScreen.h"

#include "core/VorParamsLibs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QThread>
#include <QWindow>

TFormSplash::TFormSplash(QWidget *AOwner)
    : TForm(AOwner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));   // silver
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::NoFrame);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    ImageLogo = new QLabel(panel);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setScaledContents(true);
    panelLayout->addWidget(ImageLogo);
    layout->addWidget(panel);
    FormCreate();
}

void TFormSplash::FormCreate()
{
    const QPixmap logo(QString::fromLatin1(LogoResource));
    ImageLogo->setPixmap(logo);
    // The window is as large as its picture, in device-independent pixels.
    setFixedSize(logo.isNull() ? QSize(424, 254) : logo.deviceIndependentSize().toSize());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFormSplash::ShowAndPaint()
{
    show();
    raise();
    // The window system maps the window some time after show(): painted
    // before that, the splash would stay blank or never appear while the main
    // window is created. Wait for it a little, never for ever.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool NoLogoSwitch(const QStringList &Arguments)
{
    return HasCommandLineSwitch(QStringLiteral("nologo"), Arguments);
}
