// The render window of a still picture made at a size other than its view's:
// the picture grows line by line over a checkerboard, the progress shows in
// the caption and a bar, and the picture is saved as JPEG or BMP or printed.
// The window outlives the render: closed while the render runs, it hides and
// the render frees it when it ends.
#pragma once

#include "render/RayCast.h"

#include <QImage>
#include <QWidget>

class QProgressBar;
class QScrollArea;

class TRenderForm : public QWidget, public IRayCastTarget
{
public:
    TRenderForm(int W, int H);
    ~TRenderForm() override;

    bool Rendering() const override { return FRendering; }
    void SetRendering(bool Value) override { FRendering = Value; }
    void SetColor(int x, int y, uint32_t Color) override;
    uint32_t GetColor(int x, int y) const override;
    void Progress(double Value) override;
    void InvalidatePicture() override;
    void Release() override;

    const QImage &Bitmap() const noexcept { return FBitmap; }
    // The picture into FileName by its extension (".jpg"/".jpeg", ".bmp");
    // another one is refused with a message. A failed write keeps an older file.
    void SavePicture(const QString &FileName);
    void BtnSaveClick();
    void BtnPrintClick();
    QProgressBar *ProgressBar() const noexcept { return FProgressBar; }

    // Makes the render windows of the views' still renderings.
    static void Register();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;

private:
    QImage FBitmap;
    QString FOriginalCaption;
    bool FRendering = false;
    QScrollArea *FScrollBox;
    QWidget *FPaintBox;
    QProgressBar *FProgressBar;
};
