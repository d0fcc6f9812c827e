/*
 * Paints the action pictures with QPainter in a fixed 20 by 20 unit space. AppIcon has Picture
 * render the same drawing at scale 1 and scale 2 and puts both pixmaps into one QIcon. Draw
 * composes each picture from the shape helpers, later shapes covering earlier ones. Sheet, Door,
 * Plus and Cross leave their own pen and brush set on the painter, so code that follows them must
 * set what it needs.
 */
#include "app/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>

namespace {

const QColor Ink(0x2f, 0x3b, 0x48);
const QColor Paper(0xfb, 0xfb, 0xf8);
const QColor Wood(0xc8, 0x93, 0x5a);
const QColor Green(0x2e, 0x8b, 0x3c);
const QColor Red(0xc6, 0x32, 0x2b);
const QColor Blue(0x2f, 0x6f, 0xb5);

// A sheet with a folded corner, in a 20-unit square.
void Sheet(QPainter &p, QRectF r)
{
    QPainterPath path;
    const double f = 5;
    // The outline skips the top right corner. For the 12 x 17 sheet at (3.5, 1.5) it runs from
    // (10.5, 1.5) straight to (15.5, 6.5).
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Paper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - f, r.top()), QPointF(r.right() - f, r.top() + f));
    p.drawLine(QPointF(r.right() - f, r.top() + f), QPointF(r.right(), r.top() + f));
}

// A door leaf with its panel.
void Door(QPainter &p, QRectF r)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Wood);
    p.drawRect(r);
    p.setBrush(Wood.lighter(118));
    // Negative right and bottom offsets shrink the rectangle, so a 10 x 17 leaf gets a centred 5 x
    // 12 panel.
    p.drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));
}

void Plus(QPainter &p, QPointF c, double s, const QColor &colour)
{
    // Flat caps end the arms exactly s from the centre; Cross uses round caps, which reach half
    // the pen width (1.3) further.
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
}

void Cross(QPainter &p, QPointF c, double s, const QColor &colour)
{
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
    p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
}

// A closed outline in the current pen and brush.
void Polygon(QPainter &p, std::initializer_list<QPointF> Points)
{
    p.drawPolygon(Points.begin(), int(Points.size()));
}

void Draw(QPainter &p, TAppIcon Kind)
{
    // There is no default branch: a new TAppIcon value without a case here gives a fully
    // transparent picture.
    switch (Kind) {
    case TAppIcon::New:
        Sheet(p, QRectF(3.5, 1.5, 12, 17));
        Plus(p, QPointF(14.5, 14.5), 3.5, Green);
        break;
    case TAppIcon::Open: {
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(QColor(0xe8, 0xc0, 0x6a));
        Polygon(p, {{1.5, 4.5}, {7.5, 4.5}, {9, 6.5}, {17.5, 6.5}, {17.5, 16.5}, {1.5, 16.5}});
        p.setBrush(QColor(0xf4, 0xd4, 0x88));
        Polygon(p, {{1.5, 16.5}, {4.5, 9.5}, {19, 9.5}, {16.5, 16.5}});
        break;
    }
    case TAppIcon::Save:
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(0xd8, 0xdd, 0xe4));
        p.drawRect(QRectF(5, 11.5, 10, 6));
        break;
    case TAppIcon::Add:
        Door(p, QRectF(2.5, 1.5, 10, 17));
        Plus(p, QPointF(14.5, 14), 4, Green);
        break;
    case TAppIcon::Copy:
        Door(p, QRectF(2.5, 1.5, 9, 14));
        Door(p, QRectF(8.5, 4.5, 9, 14));
        break;
    case TAppIcon::Edit: {
        Door(p, QRectF(2.5, 1.5, 10, 17));
        // A pencil across the door.
        p.save();
        // The pencil is drawn upright around its own origin, then turned 45 degrees clockwise
        // about (13, 10). Its tip at (0, 7) lands near (8.05, 14.95).
        p.translate(13, 10);
        p.rotate(45);
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(0xf2, 0xb7, 0x3c));
        p.drawRect(QRectF(-2, -8, 4, 11));
        p.setBrush(Paper);
        Polygon(p, {{-2, 3}, {2, 3}, {0, 7}});
        p.restore();
        break;
    }
    case TAppIcon::Delete:
        Door(p, QRectF(2.5, 1.5, 10, 17));
        Cross(p, QPointF(14.5, 14), 3.5, Red);
        break;
    case TAppIcon::Preview: {
        // A box in perspective: the door in its niche.
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(QColor(0xd8, 0xdd, 0xe4));
        Polygon(p, {{3.5, 6.5}, {8.5, 2.5}, {17.5, 2.5}, {12.5, 6.5}});
        p.setBrush(QColor(0xa8, 0xb2, 0xbe));
        Polygon(p, {{12.5, 6.5}, {17.5, 2.5}, {17.5, 14.5}, {12.5, 18.5}});
        // The front covers x 3.5 to 12.5 and y 6.5 to 18.5, meeting the edges of the top and side
        // polygons; change the three together.
        Door(p, QRectF(3.5, 6.5, 9, 12));
        break;
    }
    case TAppIcon::Apply:
        p.setPen(QPen(Green, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 10.5), QPointF(8.5, 15), QPointF(16.5, 5)}));
        break;
    case TAppIcon::Cancel:
        Cross(p, QPointF(10, 10), 5.5, Red);
        break;
    }
}

QPixmap Picture(TAppIcon Kind, int Scale)
{
    QPixmap pm(20 * Scale, 20 * Scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Scale, Scale);
    Draw(p, Kind);
    p.end();
    // Set only after painting: QPainter applies a pixmap's ratio itself, so setting it earlier
    // would scale the drawing twice.
    pm.setDevicePixelRatio(Scale);
    return pm;
}

} // namespace

QIcon AppIcon(TAppIcon Kind)
{
    QIcon icon;
    icon.addPixmap(Picture(Kind, 1));
    icon.addPixmap(Picture(Kind, 2));
    return icon;
}
