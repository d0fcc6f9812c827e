/*
 * Implements a sheet composite that carries format data beside its nested elements, and a picture
 * whose frame is derived from an anchor, a pixel count and the current scale. The composite is
 * added empty, with the result buffer set to its nested buffer for the additions that fill it. For
 * the picture, transforms and stretches work out a new anchor only, then either add a second
 * picture there or show a rubber frame. One pixel rectangle, measured from the lower left corner,
 * serves drawing, erasing and that frame.
 */
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/geom.h"

#include "core/VtReaderWriter.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

// ---------------------------------------------------------------------------
// TStamp

std::unique_ptr<TStructurs> TStamp::CopyShell() const
{
    auto c = std::make_unique<TStamp>(ColorEl);
    c->tip_stampa = tip_stampa;
    c->nomf = nomf;
    c->nstamp = nstamp;
    c->forma = forma;
    c->kratf = kratf;
    c->orienf = orienf;
    c->wsp_graf = wsp_graf;
    c->Width = Width;
    c->Height = Height;
    return c;
}

bool TStamp::NewTL_Color(int tl, const TPColor &Cl)
{
    return NewTL_ColorNested(tl, Cl, true);
}

bool TStamp::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    // The nested texts are not even searched unless title blocks are among the chosen object
    // kinds.
    return Data.ReplacedObjects.Contains(roShtamp) && ReplaceNestedTexts(Data, Replace);
}

void TStamp::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagStamp, Count);
    for (uint8_t b : {tip_stampa, nomf, nstamp, forma, kratf, orienf})
        Stream.WriteByte(b);
    // Width and Height are not part of the record; AddStamp shows how they follow from nomf, kratf
    // and orienf.
    Stream.WriteBoolean(wsp_graf);
}

TStamp *AddStamp(TOblBufer &Buffer, const TListStamp &List)
{
    // Sheet sizes A0..A4, portrait, millimetres.
    static constexpr double Sizes[5][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}};
    auto s = std::make_unique<TStamp>(LayerColor(Buffer));
    s->nomf = List.Nomf;
    s->kratf = List.Kratf;
    s->orienf = List.Orienf;
    s->wsp_graf = List.wsp_graf;
    // A format number of 5 or more is outside the table and leaves both sizes at 0.
    if (s->nomf < 5) {
        // The multiplicity extends the short side: format 3 with kratf 3 gives 891 by 420.
        s->Width = s->kratf * Sizes[s->nomf][0];
        s->Height = Sizes[s->nomf][1];
    }
    // The swap comes after the multiplication, since that can turn the sheet over: 891 by 420 with
    // orienf 1 becomes 420 by 891, while a plain 210 by 297 with orienf 0 becomes 297 by 210.
    if ((s->orienf == 1 && s->Width > s->Height) || (s->orienf == 0 && s->Width < s->Height))
        std::swap(s->Width, s->Height);
    TStamp *raw = s.get();
    Buffer.Add(std::move(s));
    DraftState().OutBufer = &raw->Structur;
    return raw;
}

// ---------------------------------------------------------------------------
// TRastr

TRastr::TRastr(const TPColor &cl, const Pnt &Anchor, const QImage &Picture, double Kx, double Ky)
    : TElement(ekRastr, cl, 0, 0, 0, 0), Tp(Anchor), Bit(Picture), kx(Kx), ky(Ky)
{
    DeriveCorners();
}

Pnt TRastr::SizeM() const
{
    const TDraftState &s = DraftState();
    // Pixels become millimetres by the screen density, then model units by the scale: 400 pixels
    // at 4 per millimetre, mstb 0.5 and kx 1 give 200.
    return {Bit.width() / s.PixPerMmX / s.mstb * kx, Bit.height() / s.PixPerMmY / s.mstb * ky};
}

void TRastr::DeriveCorners()
{
    const Pnt size = SizeM();
    tk = Tp + size;
    Tp1 = {tk.xp, Tp.yp};
    Tp2 = {Tp.xp, tk.yp};
}

void TRastr::Copy(std::unique_ptr<TElement> &p1) const
{
    auto c = std::make_unique<TRastr>(ColorEl, Tp, Bit.copy(), kx, ky);
    c->widim = widim;
    c->tk = tk;
    p1 = std::move(c);
    TElement::Copy(p1);
}

// X and Y receive the lower left corner. Screen y grows downwards, so callers take y - h as the
// top edge.
bool TRastr::PixelRect(const Pnt &P, int &X, int &Y, int &W, int &H) const
{
    if (!DraftState().TekCanvas)
        return false;
    WorldToScreen(X, Y, P.xp, P.yp);
    // This pair is taken to mean that the point has no screen position, and nothing is drawn.
    if (X == -100 && Y == -100)
        return false;
    const double zoom = DraftState().KFokno;
    W = int(std::lround(Bit.width() * zoom * kx));
    H = int(std::lround(Bit.height() * zoom * ky));
    return true;
}

void TRastr::Draw()
{
    if (TmpNotWidim)
        return;
    // The corners depend on the scale at the time they were derived, so they are refreshed before
    // use, as in Gabarit.
    DeriveCorners();
    int x, y, w, h;
    if (!PixelRect(Tp, x, y, w, h))
        return;
    const TDraftState &s = DraftState();
    if (s.TekCanvas && !Bit.isNull())
        s.TekCanvas->drawImage(QRect(x, y - h, w, h), Bit);
    if (s.TekPaintBox)
        DrawDashFrame(jrk ? 3 : 1, x, y - h, x + w, y);
}

void TRastr::RisRamk(const Pnt &P) const
{
    int x, y, w, h;
    if (PixelRect(P, x, y, w, h))
        DrawDashFrame(0, x, y - h, x + w, y);
}

void TRastr::Delete()
{
    int x, y, w, h;
    if (!PixelRect(Tp, x, y, w, h))
        return;
    if (QPainter *c = DraftState().TekCanvas) {
        c->eraseRect(QRect(x, y - h, w, h));
        c->setBrush(Qt::NoBrush);
    }
    DrawDashFrame(2, x, y - h, x + w, y);
}

// The distance is to the nearest of the four edges, not to the area: the centre of a 100 by 60
// picture is 30 away. Index is left as the caller set it.
void TRastr::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    const LIN edges[4] = {{Tp, Tp1}, {Tp1, tk}, {tk, Tp2}, {Tp2, Tp}};
    double best = 0;
    for (int i = 0; i < 4; ++i) {
        double d;
        Pnt f;
        PntLinProjection(1, P, edges[i], d, f);
        if (i == 0 || d < best) {
            best = d;
            Foot = f;
        }
    }
    Dist = best;
}

void TRastr::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    // These two window modes never select a picture.
    if (peres == 4 || peres == 5) {
        us = false;
        return;
    }
    const Pnt lo{std::min(p1.xp, p2.xp), std::min(p1.yp, p2.yp)};
    const Pnt hi{std::max(p1.xp, p2.xp), std::max(p1.yp, p2.yp)};
    auto in = [&](const Pnt &P) { return P.xp >= lo.xp && P.xp <= hi.xp && P.yp >= lo.yp && P.yp <= hi.yp; };
    // The sides are parallel to the axes, so two opposite corners inside the window mean that the
    // whole picture is inside.
    us = in(Tp) && in(tk);
}

void TRastr::Gabarit(Pnt &p1, Pnt &p2)
{
    DeriveCorners();
    p1 = Tp;
    p2 = tk;
}

void TRastr::AddAt(TOblBufer *Target, const Pnt &P) const
{
    if (!Target)
        return;
    TRastr *r = AddRastr(*Target, P, Bit, kx, ky);
    // AddRastr gives the current colour, so the source's own is put back.
    r->ColorEl = ColorEl;
}

void TRastr::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    Pnt a = Tp;
    TransformPnt(a, tpov, fi, dx, dy, ms);
    if (ris)
        AddAt(gde ? AdresObl : OutBufer(), a);
    else
        RisRamk(a);
}

void TRastr::Sdwig(double dx, double dy)
{
    for (Pnt *p : {&Tp, &Tp1, &tk, &Tp2})
        MovePnt(*p, dx, dy);
}

void TRastr::LinRN(bool gde, double dx, double dy)
{
    const Pnt a = Tp + Pnt{dx, dy};
    if (gde)
        AddAt(OutBufer(), a);
    else
        RisRamk(a);
}

void TRastr::SaveToFile(TVtStreamWrapper &Stream, int)
{
    // The picture is encoded in memory first because its byte length precedes it in the record. A
    // null picture writes length 0 and no block.
    QByteArray bmp;
    if (!Bit.isNull()) {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        Bit.save(&b, "BMP");
    }
    WriteRecordHeader(Stream, tagRastr, 0);
    Tp.SaveTo(Stream);
    Stream.WriteInteger(int32_t(bmp.size()));
    Stream.WriteDouble(kx);
    Stream.WriteDouble(ky);
    if (!bmp.isEmpty())
        Stream.WriteBlock(bmp.constData(), int32_t(bmp.size()));
}

TRastr *AddRastr(TOblBufer &Buffer, const Pnt &Anchor, const QImage &Picture, double Kx, double Ky)
{
    auto sane = [](double v) { return std::isfinite(v) && std::abs(v) <= 1e11 ? v : 0.0; };
    // The pixels are copied, so later changes to the caller's image do not reach the element.
    auto r = std::make_unique<TRastr>(DraftState().CurrentColor, Pnt{sane(Anchor.xp), sane(Anchor.yp)}, Picture.copy(),
                                      Kx, Ky);
    TRastr *raw = r.get();
    Buffer.Add(std::move(r));
    if (!DraftState().DrawOff)
        raw->Draw();
    return raw;
}
