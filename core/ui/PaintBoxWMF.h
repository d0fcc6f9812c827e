// A control that shows one picture (a recorded drawing or a bitmap) scaled to
// fit: the wheel zooms about the mouse, a left or right drag pans, the middle
// button fits again and a right click opens the context menu. Callers draw
// into WMF() or BMP() and then call ShowAll.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>

class QMenu;
class QPicture;

class TPaintBoxWMF : public QWidget
{
    Q_OBJECT
public:
    explicit TPaintBoxWMF(QWidget *Parent = nullptr);
    ~TPaintBoxWMF() override;

    // Removes the graphic.
    void ClearImage();
    // Fits the picture into the control and repaints.
    void ShowAll();

    // The picture as a recorded drawing or as a bitmap: either replaces a
    // picture of the other kind and is sized to the control, ready to be
    // drawn into.
    QPicture *WMF();
    QImage *BMP();
    // The picture's size in its own units (empty without a graphic).
    QSize PictureSize() const;

    bool AllowZoom() const noexcept { return FAllowZoom; }
    void SetAllowZoom(bool Value) noexcept { FAllowZoom = Value; }
    double KoefTransfocation() const noexcept { return FKoefTransfocation; }
    void SetKoefTransfocation(double Value) noexcept { FKoefTransfocation = Value; }
    QMenu *PopupMenuMain() const noexcept { return FPopupMenuMain; }
    void SetPopupMenuMain(QMenu *Menu) noexcept { FPopupMenuMain = Menu; }

    // Screen pixels per picture unit, and where the picture's corner is drawn.
    double ZoomKoef() const noexcept { return FZoomKoef; }
    QPoint PictureOffset() const noexcept { return FOffset; }
    double MinScale() const noexcept { return FMinScale; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    enum TKind { pkNone, pkMeta, pkBitmap };
    TKind FKind = pkNone;
    std::unique_ptr<QPicture> FMeta;
    QImage FBitmap;
    bool FAllowZoom = true;
    double FZoomKoef = 1.0;
    double FKoefTransfocation = 0.6;
    QPoint FDownPoint;
    QPoint FOffset;
    QPoint FMouseDownPoint;
    double FMinScale = 0;
    QMenu *FPopupMenuMain = nullptr;
};
