/*
 * Shows one picture, recorded or bitmap, at the place and scale held in FOffset and FZoomKoef,
 * from which painting works out its target rectangle. ShowAll computes both for a centred fit and
 * keeps the fitting scale as the lower limit of the zoom; the wheel and the drags then change them
 * and ask for a repaint. Taking a surface from WMF or BMP neither refits nor repaints, so the
 * caller must end with ShowAll. A resize refits too, which discards the user's zoom and pan.
 */
#include "core/ui/PaintBoxWMF.h"

#include "platform/SysUtils.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The clamp keeps the rounded number within int, since converting a larger double is undefined;
// infinities and NaN give 0.
int Nearest(double Value)
{
    return std::isfinite(Value) ? int(Round(std::clamp(Value, -1e9, 1e9))) : 0;
}

} // namespace

TPaintBoxWMF::TPaintBoxWMF(QWidget *Parent) : QWidget(Parent)
{
    // Painting covers the whole control; no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPaintBoxWMF::~TPaintBoxWMF() = default;

void TPaintBoxWMF::ClearImage()
{
    FKind = pkNone;
    FMeta.reset();
    FBitmap = QImage();
}

QPicture *TPaintBoxWMF::WMF()
{
    if (FKind != pkMeta || !FMeta) {
        FBitmap = QImage();
        FMeta = std::make_unique<QPicture>();
        FKind = pkMeta;
    }
    FMeta->setBoundingRect(QRect(0, 0, width(), height()));
    return FMeta.get();
}

QImage *TPaintBoxWMF::BMP()
{
    // After a resize the next call starts a blank white bitmap; the earlier drawing is lost.
    if (FKind != pkBitmap || FBitmap.size() != size()) {
        FMeta.reset();
        FBitmap = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        FBitmap.fill(Qt::white);
        FKind = pkBitmap;
    }
    return &FBitmap;
}

QSize TPaintBoxWMF::PictureSize() const
{
    switch (FKind) {
    case pkMeta:
        return FMeta ? FMeta->boundingRect().size() : QSize();
    case pkBitmap:
        return FBitmap.size();
    default:
        return QSize();
    }
}

void TPaintBoxWMF::ShowAll()
{
    FZoomKoef = 1.0;
    // A picture too small to fit stays at scale 1, which is then its least:
    // the wheel zooms it from there and never to nothing.
    FMinScale = 1.0;
    FOffset = QPoint(0, 0);
    const QSize pic = PictureSize();
    if (pic.width() > 4 && pic.height() > 4) {
        // A control too small for its margins fits the picture into what it
        // has (a pixel at the least): a scale of 0 or below would draw
        // nothing, or mirrored, and the wheel could never bring it back.
        const auto room = [](int Client) { return Client > 4 ? Client - 4 : std::max(Client, 1); };
        const double kx = room(width()) / double(pic.width());
        const double ky = room(height()) / double(pic.height());
        // The smaller factor lets both sides fit: a 200 by 100 picture in a 104 by 104 control has
        // kx = 0.5 and ky = 1, so it is drawn at 0.5 with offset (2, 27).
        FZoomKoef = kx < ky ? kx : ky;
        FMinScale = FZoomKoef;
        FOffset = QPoint(Nearest(width() / 2.0 - pic.width() * FZoomKoef / 2),
                         Nearest(height() / 2.0 - pic.height() * FZoomKoef / 2));
    }
    update();
}

void TPaintBoxWMF::paintEvent(QPaintEvent *Event)
{
    QPainter p(this);
    // Nothing erases the background beforehand, so it is filled even without a picture.
    p.fillRect(Event->rect(), Qt::white);
    const QSize pic = PictureSize();
    if (pic.width() <= 0 || pic.height() <= 0)
        return;
    // From the offset to offset + size × scale, the far edge excluded.
    const QRect target(FOffset, QSize(Nearest(pic.width() * FZoomKoef), Nearest(pic.height() * FZoomKoef)));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FKind == pkBitmap) {
        p.drawImage(target, FBitmap);
    } else {
        const QRect src = FMeta->boundingRect();
        p.translate(target.topLeft());
        p.scale(target.width() / double(src.width()), target.height() / double(src.height()));
        p.drawPicture(-src.topLeft(), *FMeta);
    }
}

void TPaintBoxWMF::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    ShowAll();
}

void TPaintBoxWMF::wheelEvent(QWheelEvent *Event)
{
    Event->accept();
    if (!FAllowZoom)
        return;
    double scale = Event->angleDelta().y() <= 0 ? FZoomKoef * FKoefTransfocation : FZoomKoef / FKoefTransfocation;
    // At the fitting scale or below, the view returns to the centred fit; the small tolerance
    // absorbs rounding.
    if (FMinScale + 1e-10 > scale) {
        ShowAll();
        return;
    }
    scale = std::min(scale, 7 * FMinScale);
    const QPoint p = Event->position().toPoint();
    // The picture point under the mouse stays put: with offset 10, mouse at 110 and r = 2 the new
    // offset is 110 - 100 * 2 = -90.
    const double r = scale / FZoomKoef;
    FOffset = QPoint(Nearest(p.x() - (p.x() - FOffset.x()) * r), Nearest(p.y() - (p.y() - FOffset.y()) * r));
    FZoomKoef = scale;
    update();
}

void TPaintBoxWMF::mousePressEvent(QMouseEvent *Event)
{
    FDownPoint = Event->position().toPoint();
    // Stays at the press while FDownPoint follows the drag, so that the release can tell a right
    // click from a right drag.
    FMouseDownPoint = FDownPoint;
}

void TPaintBoxWMF::mouseMoveEvent(QMouseEvent *Event)
{
    const Qt::MouseButtons b = Event->buttons();
    if (!FAllowZoom || Event->modifiers() != Qt::NoModifier || (b != Qt::LeftButton && b != Qt::RightButton))
        return;
    const QPoint pos = Event->position().toPoint();
    FOffset += pos - FDownPoint;
    FDownPoint = pos;
    update();
}

void TPaintBoxWMF::mouseReleaseEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (Event->button() == Qt::MiddleButton) {
        ShowAll();
    } else if (Event->button() == Qt::RightButton && pos == FMouseDownPoint && FAllowZoom && FPopupMenuMain) {
        FPopupMenuMain->popup(mapToGlobal(pos));
    }
}
