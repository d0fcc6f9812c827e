#include "app/FormSplashScreen.h"

#include "core/VorParamsLibs.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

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
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool NoLogoSwitch(const QStringList &Arguments)
{
    return HasCommandLineSwitch(QStringLiteral("nologo"), Arguments);
}
