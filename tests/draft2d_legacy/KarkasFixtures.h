// Legacy panels made in code for the wireframe engine's tests, a cabinet of
// them, and a drafting buffer drawn on a small picture.
#pragma once

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

// A panel of type Tip at P whose contour is the rectangle (X0, Y0)-(X0 + W,
// Y0 + H) in its own drawing plane, Thickness thick, with round holes.
inline std::unique_ptr<TBlockM> KarkasPanel(int Tip, const Pnt3 &P, double X0 = 0, double Y0 = 0, double W = 100,
                                            double H = 100, double Thickness = 16, const std::vector<OKR> &Holes = {},
                                            double fix = 0, double fiy = 0, double fiz = 0, int Number = 1)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    auto b = std::make_unique<TBlockM>(Tip, TPColor{0x000000, false});
    b->NomerPanel = Number;
    b->p = P;
    b->X = W;
    b->Y = H;
    b->Z = Thickness;
    b->fix = fix;
    b->fiy = fiy;
    b->fiz = fiz;
    if (TOblBufer *k = b->KonturPaneli()) {
        AddRect(k, 0x000000, false, 1, Pnt{X0, Y0}, Pnt{X0 + W, Y0 + H});
        for (const OKR &o : Holes)
            AddOkr(k, TPColor{0, false}, 1, -1, o);
    }
    return b;
}

// A cabinet of eight panels in the legacy frame (z across 600, y up 720, x
// the depth 500 towards the front): two sides, bottom, top, a shelf with
// two holes, a back, and two doors with holes and a facing each. A panel's
// contour lies in its own drawing plane: (x, y) for the sides, (z, -x) for
// the horizontal panels, (z, y) for the frontal ones.
inline std::vector<std::unique_ptr<TBlockM>> KarkasCabinet()
{
    std::vector<std::unique_ptr<TBlockM>> c;
    const double t = 16;
    auto add = [&](std::unique_ptr<TBlockM> P) {
        P->NomerPanel = int(c.size()) + 1;
        c.push_back(std::move(P));
    };
    add(KarkasPanel(1, {0, 0, 0}, 0, 0, 500, 720, t, {{{250, 100}, 20}}));
    add(KarkasPanel(1, {0, 0, 600 - t}, 0, 0, 500, 720, t, {{{250, 100}, 20}}));
    add(KarkasPanel(2, {0, 0, t}, t, -500, 600 - 2 * t, 500, t, {}));
    add(KarkasPanel(2, {0, 720 - t, t}, t, -500, 600 - 2 * t, 500, t, {}));
    add(KarkasPanel(2, {0, 360, t}, t, -480, 600 - 2 * t, 460, t, {{{150, -240}, 15}, {{450, -240}, 15}}));
    add(KarkasPanel(3, {0, t, t}, t, t, 600 - 2 * t, 720 - 2 * t, 4, {}));
    add(KarkasPanel(3, {500, 0, 0}, 0, 0, 298, 720, 18, {{{60, 150}, 17.5}, {{60, 570}, 17.5}}));
    add(KarkasPanel(3, {500, 0, 302}, 302, 0, 298, 720, 18, {{{540, 150}, 17.5}, {{540, 570}, 17.5}}));
    for (int d = 6; d < 8; ++d) {
        TBlockM &door = *c[size_t(d)];
        auto f = std::make_unique<TPlastik>(true);
        f->Mpl = std::make_unique<gprdatMater::TMaterial>(QStringLiteral("Шпон"), QString(), 2, 0, 1);
        f->MBP = KarkasPanel(3, {518, 0, door.p.zp}, door.p.zp, 0, 298, 720, 2);
        f->tp = {518, 0, door.p.zp};
        AddRect(&f->OB, 0, false, 1, Pnt{door.p.zp, 0}, Pnt{door.p.zp + 298, 720});
        door.OblPlastik.Add(std::move(f));
    }
    return c;
}

// The lines, circles and arcs of Buffer (blocks walked into) drawn in black
// (hidden lines grey, dashed types thin) on a white picture of Size pixels,
// the buffer's box fitted with a margin. Returns the picture.
inline QImage DrawBufferPicture(const TOblBufer &Buffer, int Size = 160)
{
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    Pnt lo{1e300, 1e300}, hi{-1e300, -1e300};
    std::function<void(const TOblBufer &)> box = [&](const TOblBufer &B) {
        for (int i = 0; i < B.Count(); ++i) {
            TElement &e = *B.Items(i);
            if (const TOblBufer *n = e.NestedBufer()) {
                box(*n);
                continue;
            }
            Pnt a, b;
            e.Gabarit(a, b);
            AddPntToBox(a, lo, hi);
            AddPntToBox(b, lo, hi);
        }
    };
    box(Buffer);
    if (lo.xp > hi.xp)
        return img;
    const double span = std::max({hi.xp - lo.xp, hi.yp - lo.yp, 1e-9});
    const double k = (Size - 8) / span;
    auto px = [&](const Pnt &p) {
        return QPointF(4 + (p.xp - lo.xp) * k, Size - 4 - (p.yp - lo.yp) * k);
    };
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    std::function<void(const TOblBufer &)> draw = [&](const TOblBufer &B) {
        for (int i = 0; i < B.Count(); ++i) {
            TElement &e = *B.Items(i);
            if (const TOblBufer *n = e.NestedBufer()) {
                draw(*n);
                continue;
            }
            g.setPen(QPen(e.tipl == 1 ? Qt::black : Qt::gray, 1, e.tipl == 1 ? Qt::SolidLine : Qt::DashLine));
            if (e.nom == ::ekLin) {
                const LIN &l = static_cast<const TLin &>(e).Tli;
                g.drawLine(px(l.pl1), px(l.pl2));
            } else if (e.nom == ::ekOkr) {
                const OKR &o = static_cast<const TOkr &>(e).TOk;
                g.drawEllipse(px(o.pl1), o.RO * k, o.RO * k);
            }
        }
    };
    draw(Buffer);
    return img;
}
