/*
 * Shows a picture of fixed size while a renderer fills it pixel by pixel, and lets the user save
 * or print it. Register installs the factory through which a renderer gets the window as an
 * IRayCastTarget. Pixels go straight into FBitmap through SetColor, and InvalidatePicture has to
 * follow before they are sure to appear. Who deletes the window depends on FRendering at the
 * moment it is closed.
 */
#include "render/window/RenderForm.h"

#include "render/window/PrintForm.h"

#include "render/PictureFile.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

class TPaintBox : public QWidget
{
public:
    TPaintBox(const QImage &Bitmap, QWidget *Parent) : QWidget(Parent), FBitmap(Bitmap) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, FBitmap); }

private:
    // A reference, not a copy, so a repaint shows the pixels written since the last one. The
    // form's FBitmap must therefore outlive any painting.
    const QImage &FBitmap;
};

} // namespace

TRenderForm::TRenderForm(int W, int H) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    // Closing must not delete by itself: closeEvent decides, because a running render may still
    // hold the window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(TranslateText("Тонирование"));
    setMinimumSize(100, 100);
    W = std::max(1, W);
    H = std::max(1, H);
    // Not yet rendered pixels show a grey and white checkerboard of 10-pixel squares.
    FBitmap = QImage(W, H, QImage::Format_RGB888);
    // Pixel (12, 3) lies in an odd column square and an even row square, so it is grey; (12, 13)
    // is odd in both and white.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            FBitmap.setPixel(x, y, ((x % 20 < 10) == (y % 20 < 10)) ? qRgb(255, 255, 255) : qRgb(192, 192, 192));

    FScrollBox = new QScrollArea(this);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FPaintBox = new TPaintBox(FBitmap, FScrollBox);
    FPaintBox->setFixedSize(W, H);
    FScrollBox->setWidget(FPaintBox);
    FProgressBar = new QProgressBar(this);
    FProgressBar->setRange(0, 100);
    auto *btnSave = new QToolButton(this);
    auto *btnPrint = new QToolButton(this);
    btnSave->setText(TranslateText("Сохранить"));
    btnPrint->setText(TranslateText("Печать"));
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(FProgressBar, 1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnPrint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(FScrollBox, 1);
    layout->addLayout(bottom);
    connect(btnSave, &QToolButton::clicked, this, &TRenderForm::BtnSaveClick);
    connect(btnPrint, &QToolButton::clicked, this, &TRenderForm::BtnPrintClick);

    // Just large enough for the picture, at most three quarters of the desktop.
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // A trial size with room to spare, laid out at once, measures what surrounds the viewport. The
    // side margins of 5 make extraW 10, so a picture 800 wide asks for 814, cut to 1440 on a
    // desktop 1920 wide.
    resize(W + 200, H + 200);
    layout->activate();
    const QSize view = FScrollBox->maximumViewportSize();
    const int extraW = width() - view.width(), extraH = height() - view.height();
    resize(std::min(desk.width() * 3 / 4, W + extraW + 4), std::min(desk.height() * 3 / 4, H + extraH + 4));
    // Never larger than the whole picture needs; always free to shrink.
    setMaximumSize(W + extraW + 4, H + extraH + 4);
    move(desk.center() - rect().center());
    // Must come before Progress, which rebuilds the title from this caption.
    FOriginalCaption = windowTitle();
    Progress(0);
}

TRenderForm::~TRenderForm() = default;

void TRenderForm::SetColor(int x, int y, uint32_t Color)
{
    if (x < 0 || y < 0 || x >= FBitmap.width() || y >= FBitmap.height())
        return;
    uchar *p = FBitmap.scanLine(FBitmap.height() - y - 1) + 3 * x;
    p[0] = uchar(Color);
    p[1] = uchar(Color >> 8);
    p[2] = uchar(Color >> 16);
}

uint32_t TRenderForm::GetColor(int x, int y) const
{
    // Outside the picture the result is 0, the same as a black pixel.
    if (x < 0 || y < 0 || x >= FBitmap.width() || y >= FBitmap.height())
        return 0;
    const uchar *p = FBitmap.constScanLine(FBitmap.height() - y - 1) + 3 * x;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void TRenderForm::Progress(double Value)
{
    // Out of range values are clamped, so 120 shows as 100. The bar takes whole percents, the
    // caption the clamped value itself.
    const double v = std::clamp(Value, 0.0, 100.0);
    FProgressBar->setValue(int(std::nearbyint(v)));
    setWindowTitle(FOriginalCaption + QStringLiteral(" - ") + FormatMaxDecimals(v, 1) + QLatin1Char('%'));
}

void TRenderForm::InvalidatePicture() { FPaintBox->update(); }

// Deletion waits for the event loop, so the caller's current call can still finish on a live
// object.
void TRenderForm::Release() { deleteLater(); }

void TRenderForm::SavePicture(const QString &FileName)
{
    const char *format = PictureFileFormat(FileName);
    if (!format) {
        TDialogs::MsgBox(TranslateText("Неподдерживаемое расширение"));
        return;
    }
    SavePictureFile(FBitmap, FileName, format);
}

void TRenderForm::BtnSaveClick()
{
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      QStringLiteral("JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp)"));
    if (name.isEmpty())
        return;
    QString file = name;
    // A bare name such as "plan" becomes "plan.jpg"; SavePicture judges a suffix that is already
    // there.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".jpg");
    try {
        SavePicture(file);
    } catch (const std::exception &e) {
        TDialogs::MsgBox(QString::fromUtf8(e.what()));
    }
}

void TRenderForm::BtnPrintClick()
{
    try {
        TFormPrint::Print(FBitmap);
    } catch (const std::exception &e) {
        TDialogs::MsgBox(QString::fromUtf8(e.what()));
    }
}

void TRenderForm::closeEvent(QCloseEvent *Event)
{
    // The flag must be tested before deleting: pixels may still arrive, so here the window just
    // closes and Release deletes it later.
    if (FRendering) {
        // The render goes on; it frees the window when it ends.
        FRendering = false;
        Event->accept();
        return;
    }
    Event->accept();
    deleteLater();
}

void TRenderForm::keyReleaseEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyReleaseEvent(Event);
}

void TRenderForm::Register()
{
    RayCastWindowFactory() = [](int W, int H) -> IRayCastTarget * {
        auto *f = new TRenderForm(W, H);
        f->show();
        return f;
    };
}
