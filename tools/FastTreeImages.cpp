/*
 * Chooses and draws the 16 x 16 pictures of the fastener library tree. FastTreeImageIndex turns a
 * node into a picture number and a mark flag; FastTreeIcon turns that pair into an icon, painting
 * it on first request and keeping it in a static table. The numbers returned by the two mapping
 * functions must agree with the cases of DrawPicture, since nothing else connects them.
 */
#include "tools/FastTreeImages.h"

#include "furniture/ParamFasteners.h"
#include "tools/FastenerCache.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <array>

namespace FormFastenerSelector {

namespace {

// Related kinds share a picture, as both hinges do with 10. A kind not listed gets 0, which
// DrawPicture paints as the plain square.
int ParamImage(TParamFastType Type)
{
    switch (Type) {
    case pftScrew: return 5;
    case pftMiniFix: return 8;
    case pftPin: return 7;
    case pftHinge:
    case pftHinge180: return 10;
    case pftHole:
    case pftBlindHole: return 9;
    case pftLCorner: return 4;
    case pftShelfPin: return 6;
    case pftDblMiniFix: return 12;
    case pftKnobHandle: return 14;
    case pftCabHandle: return 13;
    case pftJoint: return 15;
    default: return 0;
    }
}

// Placement modes borrow the pictures of the parametric kinds: fdmFaceFace shows the corner
// bracket (4), the same as pftLCorner.
int FileImage(uint8_t Mode)
{
    switch (Mode) {
    case fdmFace: return 13;
    case fdmFaceFace: return 4;
    case fdmFaceButt: return 5;
    case fdmFaceEdge: return 12;
    case fdmJoint: return 15;
    default: return 0;
    }
}

// Small drawings in the colours of bare metal and wood.
void DrawPicture(QPainter &P, int Index)
{
    // All coordinates below assume the 16 x 16 pixmap made in MakeIcon.
    const QColor metal(110, 120, 135), wood(190, 140, 80), dark(60, 60, 70);
    P.setPen(QPen(dark, 1));
    switch (Index) {
    case 4:   // a corner bracket
        P.setBrush(metal);
        P.drawPolygon(QPolygon({{2, 2}, {6, 2}, {6, 10}, {14, 10}, {14, 14}, {2, 14}}));
        break;
    case 5:   // a screw: head and threaded shank
        P.setBrush(metal);
        P.drawRect(2, 5, 4, 6);
        P.drawRect(6, 7, 8, 2);
        // Four slanted strokes, at x = 7, 9, 11 and 13, make the thread.
        for (int x = 7; x < 14; x += 2)
            P.drawLine(x, 6, x + 1, 10);
        break;
    case 6:   // a shelf pin: pin with a collar
        P.setBrush(metal);
        P.drawRect(2, 7, 8, 3);
        P.drawRect(10, 4, 3, 9);
        break;
    case 7:   // a wooden dowel
        P.setBrush(wood);
        P.drawRoundedRect(1, 6, 14, 5, 2, 2);
        break;
    case 8:   // an eccentric: disc with a slot
        P.setBrush(metal);
        P.drawEllipse(2, 2, 12, 12);
        P.drawLine(5, 8, 11, 8);
        break;
    case 9:   // a hole
        P.setBrush(Qt::white);
        P.drawEllipse(2, 2, 12, 12);
        P.setBrush(dark);
        P.drawEllipse(5, 5, 6, 6);
        break;
    case 10:   // a hinge: cup and arm
        P.setBrush(metal);
        P.drawEllipse(1, 4, 8, 8);
        P.drawRect(8, 6, 7, 4);
        break;
    case 12:   // two eccentrics
        P.setBrush(metal);
        P.drawEllipse(1, 4, 7, 7);
        P.drawEllipse(8, 4, 7, 7);
        break;
    case 13:   // a bar handle
        P.setBrush(Qt::NoBrush);
        // The handle is an open line without a fill, so the pen itself carries the metal colour
        // and the thickness.
        P.setPen(QPen(metal, 2));
        P.drawPolyline(QPolygon({{2, 12}, {2, 5}, {14, 5}, {14, 12}}));
        break;
    case 14:   // a knob
        P.setBrush(metal);
        P.drawRect(6, 9, 4, 5);
        P.drawEllipse(3, 2, 10, 8);
        break;
    case 15:   // fasteners along a joint
        P.drawLine(1, 12, 15, 12);
        P.setBrush(metal);
        for (int x : {2, 7, 12})
            P.drawRect(x, 5, 2, 6);
        break;
    default:   // any other fitting
        P.setBrush(QColor(200, 200, 205));
        P.drawRect(3, 3, 10, 10);
        break;
    }
}

QIcon MakeIcon(int Index, bool Ext)
{
    // The folder picture comes from the application style and returns before the mark is drawn, so
    // Ext changes nothing for it.
    if (Index == 1)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    DrawPicture(p, Index);
    // A 6 x 6 rectangle with a one-pixel outline covers pixels 9 to 15 both ways, up to the
    // pixmap's edge. Smoothing is turned off so that the edge and the plus, centred on 12, 12,
    // stay sharp.
    if (Ext) {
        // The 7 x 7 mark: a plus on green.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(0, 90, 0));
        p.setBrush(QColor(60, 170, 60));
        p.drawRect(9, 9, 6, 6);
        p.setPen(Qt::white);
        p.drawLine(10, 12, 14, 12);
        p.drawLine(12, 10, 12, 14);
    }
    return QIcon(pm);
}

} // namespace

int FastTreeImageIndex(const TCacheFast *Item, bool &Ext)
{
    Ext = false;
    // Groups are tested before folders, so that a group which is also a folder still gets the
    // picture of its kind. A group node without a group falls back to the folder picture.
    if (const auto *g = dynamic_cast<const TCacheFastGroup *>(Item))
        return g->Group ? ParamImage(g->Group->Type()) : 1;
    if (dynamic_cast<const TCacheFastDir *>(Item))
        return 1;
    if (const auto *p = dynamic_cast<const TCacheFastParam *>(Item)) {
        if (!p->Param)
            return 0;
        Ext = !p->Param->Elements().isEmpty();
        return ParamImage(p->Param->Type());
    }
    if (const auto *f = dynamic_cast<const TCacheFastFile *>(Item)) {
        Ext = f->ExistItems;
        return FileImage(f->FastSetupType);
    }
    // A null Item also ends here, since dynamic_cast of a null pointer gives null each time.
    return 0;
}

QIcon FastTreeIcon(int Index, bool Ext)
{
    // Drawn on first use; main thread only, like the windows.
    static std::array<QIcon, 32> icons;
    // An index out of range takes the plain square instead of reaching outside the table.
    if (Index < 0 || Index > 15)
        Index = 0;
    // Each picture has two neighbouring slots, plain then marked: index 8 uses 16 and 17, and
    // index 15 marked uses 31, the last of the 32.
    QIcon &icon = icons[Index * 2 + (Ext ? 1 : 0)];
    if (icon.isNull())
        icon = MakeIcon(Index, Ext);
    return icon;
}

} // namespace FormFastenerSelector
