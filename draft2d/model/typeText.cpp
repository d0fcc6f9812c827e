/*
 * Builds, draws, measures and moves single lines of text in a drawing. AddText and InsertText both
 * pass through MakeText, which checks the start, corrects the height and width factor and works
 * out the end of the baseline. Most transforms find a new start and slope and then place the text
 * afresh through AddMoved or show it through Preview. Sdwig, and Summet without ris, change the
 * element itself and keep tp and tk in step, since Affin takes the slope from these two points.
 */
#include "draft2d/model/typeText.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "core/VtReaderWriter.h"

#include <cmath>
#include <numbers>

namespace {

// Texts of this height and more are drawn with the main line's pen.
constexpr double MainLineTextHeight = 7;
constexpr double DefaultHeight = 5.0;
constexpr uint16_t TextRecordTag = 25;
constexpr int32_t TextRecordCount = 83;

// fmod keeps the sign of A, so a negative remainder gets one full turn added: -pi/2 becomes
// 3*pi/2, while 5*pi/2 becomes pi/2.
double NormAngle(double A)
{
    A = std::fmod(A, 2 * std::numbers::pi);
    return A < 0 ? A + 2 * std::numbers::pi : A;
}

// The checked fields of a new text line; False when it is refused.
bool MakeText(const TPColor &Color, const QString &FontName, bool Italic, double Angle, double Height,
              double ScaleX, uint8_t gde_tp, int16_t zerk, const Pnt &Start, const QString &Text,
              std::unique_ptr<TText> &Out)
{
    auto inRange = [](double v) { return std::fabs(v) <= MaxDraftCoord; };   // False for NaN
    if (!inRange(Start.xp) || !inRange(Start.yp))
        return false;
    // The comparison is negated so that NaN, which fails it, also gets the default. The sign is
    // not tested: a height of -3 passes unchanged.
    if (!(std::fabs(Height) <= MaxTextLineHeight))
        Height = DefaultHeight;
    // Negated for NaN as well. A negative factor marks a mirrored text and is kept, so the test is
    // on the magnitude: -1 stays, 0 becomes 1.
    if (!(std::fabs(ScaleX) >= DraftState().DraftTolerance))
        ScaleX = 1;
    auto t = std::make_unique<TText>(Color);
    StrTxtNew &s = t->Tte;
    // kolsim has 16 bits and stops at 65535, while txt keeps the whole string.
    s.kolsim = uint16_t(std::min<qsizetype>(Text.size(), 0xFFFF));
    s.zerk = zerk;
    s.gde_tp = gde_tp;
    s.nakstr = Angle;
    s.hsim = Height;
    s.sug = ScaleX;
    s.tp = Start;
    s.txt = Text;
    s.FontName = FontName;
    s.Italic = Italic;
    // Measured after the corrections above, so that dlina and tk agree with the height and factor
    // that are stored.
    s.dlina = TextWidthMstb(FontName, Italic, Text, Height, ScaleX);
    PolarPnt(Start, s.tk, Angle, s.dlina);
    Out = std::move(t);
    return true;
}

} // namespace

bool AddText(TOblBufer &Buffer, const TPColor &Color, const QString &FontName, bool Italic, double Angle,
             double Height, double ScaleX, uint8_t gde_tp, int16_t zerk, const Pnt &Start, const QString &Text)
{
    std::unique_ptr<TText> t;
    if (Text.isEmpty() || !MakeText(Color, FontName, Italic, Angle, Height, ScaleX, gde_tp, zerk, Start, Text, t))
        return false;
    // Taken before the move, which empties t but leaves the object at its address, now owned by
    // Buffer.
    TText &e = *t;
    Buffer.Add(std::move(t));
    if (!DraftState().DrawOff)
        e.Draw();
    return true;
}

// An empty text is accepted here, which ReplaceText needs when the replacement leaves nothing of
// the string.
bool InsertText(TOblBufer &Buffer, int Index, const TPColor &Color, const QString &FontName, bool Italic,
                double Angle, double Height, double ScaleX, uint8_t gde_tp, int16_t zerk, const Pnt &Start,
                const QString &Text)
{
    std::unique_ptr<TText> t;
    if (!MakeText(Color, FontName, Italic, Angle, Height, ScaleX, gde_tp, zerk, Start, Text, t))
        return false;
    Buffer.Insert(Index, std::move(t));
    return true;
}

// ---------------------------------------------------------------------------

TText::TText(const TPColor &cl) : TElement(ekText, cl, ltMain, 0, 0, -1) {}

// The height decides which line type a text may take: a height of 5 accepts 2 and refuses 1, a
// height of 7 accepts 1 and refuses 2. -1 passes at any height; a refusal changes nothing.
bool TText::NewTL_Color(int tl, const TPColor &Cl)
{
    const bool high = std::fabs(Tte.hsim) >= MainLineTextHeight;
    if (tl == -1 || (tl == 1 && high) || (tl == 2 && !high))
        return TElement::NewTL_Color(tl, Cl);
    return false;
}

// p1 must hold the new TText before TElement::Copy is called, because the base works on the
// element it is handed.
void TText::Copy(std::unique_ptr<TElement> &p1) const
{
    auto t = std::make_unique<TText>(ColorEl);
    t->tipl = tipl;
    t->tipns = tipns;
    t->tipks = tipks;
    t->tolst = tolst;
    t->widim = widim;
    t->Tte = Tte;
    p1 = std::move(t);
    TElement::Copy(p1);
}

// A text coloured by its layer falls back to its own colour while it belongs to no layer.
uint32_t TText::DrawColor() const
{
    return ColorEl.PoSloy && AdresObl ? AdresObl->Color : ColorEl.Color;
}

void TText::Draw()
{
    if (TmpNotWidim)
        return;
    DrawTextLine(jrk ? 3 : 1, {DrawColor(), false}, Tte.FontName, Tte.Italic, Tte.nakstr, Tte.hsim, Tte.sug, Tte.tp,
                 Tte.txt, nullptr);
}

// Differs from Draw just in the last argument, the buffer that receives the lines; keep the other
// arguments of the two in step.
void TText::DrawToObl(TOblBufer &AOblBufer)
{
    if (TmpNotWidim)
        return;
    DrawTextLine(jrk ? 3 : 1, {DrawColor(), false}, Tte.FontName, Tte.Italic, Tte.nakstr, Tte.hsim, Tte.sug, Tte.tp,
                 Tte.txt, &AOblBufer);
}

// Works through the renderer, with mode 2, and does not take the element out of its layer. Unlike
// Draw it pays no heed to TmpNotWidim.
void TText::Delete()
{
    DrawTextLine(2, ColorEl, Tte.FontName, Tte.Italic, Tte.nakstr, Tte.hsim, Tte.sug, Tte.tp, Tte.txt, nullptr);
}

void TText::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    // P in the text's own frame, against the level box's bottom and top.
    Pnt q = P;
    TransformPnt(q, Tte.tp, -Tte.nakstr, Tte.tp.xp, Tte.tp.yp, 1);
    const TTextCorners c =
        TextExtent(Tte.FontName, Tte.Italic, Tte.txt, 0, Tte.hsim, Tte.sug, Tte.tp.xp, Tte.tp.yp, 0);
    double b = 0, t = 0;
    Pnt f;
    PntLinProjection(1, q, LIN{c.LL, c.LR}, b, f);
    PntLinProjection(1, q, LIN{c.UL, c.UR}, t, f);
    const double height = c.UL.yp - c.LL.yp;
    // Between the two lines b and t add up to the height, so the point is on the text. With a
    // height of 5, a point 2 above the bottom gives 2 + 3 = 5 and Dist 0; a point 1 above the top
    // gives 6 + 1 = 7 and Dist 1.
    Dist = height + DraftState().DraftTolerance >= b + t ? 0 : std::min(b, t);
    // The foot is the start of the text wherever P lies, so it need not be Dist away from P.
    Foot = Tte.tp;
}

// Goes through AddText, so the text is measured again, and an empty text or a start out of range
// adds nothing. This element stays as it is; without a target buffer nothing happens.
void TText::AddMoved(bool gde, const Pnt &Start, double Angle) const
{
    TOblBufer *target = gde ? AdresObl : OutBufer();
    if (target)
        AddText(*target, ColorEl, Tte.FontName, Tte.Italic, Angle, Tte.hsim, Tte.sug, Tte.gde_tp, Tte.zerk, Start,
                Tte.txt);
}

void TText::Preview(const Pnt &Start, double Angle) const
{
    if (tipl == ltConstruction)
        return;
    DrawRubberText(Tte.FontName, Tte.Italic, Angle, Tte.hsim, Tte.sug, Start, Tte.txt);
}

// Mirrors the place of the text but not its letters: the box corners and the baseline end are
// reflected, then a start and slope are chosen from them that keep the text readable.
void TText::Summet(bool gde, const LIN &l, bool ris)
{
    const TTextCorners c =
        TextExtent(Tte.FontName, Tte.Italic, Tte.txt, Tte.nakstr, Tte.hsim, Tte.sug, Tte.tp.xp, Tte.tp.yp, 0);
    const double width = TextWidthMstb(Tte.FontName, Tte.Italic, Tte.txt, Tte.hsim, Tte.sug);
    Pnt ll = c.LL, lr = c.LR, ul = c.UL, e;
    PolarPnt(Tte.tp, e, Tte.nakstr, width);
    MirrorPnt(ll, l);
    MirrorPnt(lr, l);
    MirrorPnt(ul, l);
    MirrorPnt(e, l);
    const double a = PntAngle(lr, ll);
    double angle = Tte.nakstr;
    Pnt start;
    // a runs from the mirrored right corner to the left one. A level text from x = 10 to 30
    // mirrored in the axis x = 0 gives a = 0, so it starts at the mirrored end, x = -30. Mirrored
    // in a level line it gives a = pi, exactly half a turn off the slope, and takes the other
    // branch.
    if (std::fabs(std::fabs(a - Tte.nakstr) - std::numbers::pi) > DraftState().DraftTolerance) {
        // The mirrored end of the baseline becomes the start.
        angle = a;
        start = e;
    } else {
        // A mirror parallel to the line turns the box over: its upper left
        // corner becomes the lower left one.
        start = ul;
    }
    if (ris) {
        AddMoved(gde, start, angle);
        return;
    }
    Tte.tp = start;
    Tte.nakstr = angle;
    PolarPnt(start, Tte.tk, angle, width);
}

// The scale ms moves the start but leaves height and width factor alone, as AddMoved and Preview
// both use the stored ones.
void TText::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    // The slope follows the text's own baseline from tp to tk, which runs
    // backwards in a mirrored text (negative width factor): turning that
    // back by pi leaves an identity map with the angle it had. A text of no
    // width takes a point one unit along its slope, on the side tk would be.
    Pnt tp = Tte.tp, tk = Tte.tk;
    if (PntEqual(tp, tk))
        PolarPnt(tp, tk, Tte.nakstr, Tte.sug < 0 ? -1 : 1);
    TransformPnt(tp, tpov, fi, dx, dy, ms);
    TransformPnt(tk, tpov, fi, dx, dy, ms);
    double angle = PntAngle(tp, tk);
    // For a level mirrored text tk lies left of tp and the angle comes out as pi; taking pi off
    // gives back the slope 0.
    if (Tte.sug < 0)
        angle = NormAngle(angle - std::numbers::pi);
    if (ris)
        AddMoved(gde, tp, angle);
    else
        Preview(tp, angle);
}

void TText::Sdwig(double dx, double dy)
{
    MovePnt(Tte.tp, dx, dy);
    MovePnt(Tte.tk, dx, dy);
}

// gde has another meaning here than in AddMoved: true adds the moved text to the result buffer,
// false just previews it.
void TText::LinRN(bool gde, double dx, double dy)
{
    const Pnt start = Tte.tp + Pnt{dx, dy};
    if (gde)
        AddMoved(false, start, Tte.nakstr);
    else
        Preview(start, Tte.nakstr);
}

void TText::PntRN(bool gde, double dx, double dy)
{
    LinRN(gde, dx, dy);
}

// The start goes round pc by fi while the slope stays, so the text is carried along the circle
// without being turned.
void TText::UglRN(const Pnt &pc, double fi, bool)
{
    Pnt start;
    RotatePnt(Tte.tp, pc, start, fi);
    AddMoved(false, start, Tte.nakstr);
}

void TText::RadRN(const Pnt &pc, double dr)
{
    Pnt start = Tte.tp;
    RadialPnt(pc, start, dr);
    AddMoved(false, start, Tte.nakstr);
}

// The order tag, count, colour, text is the layout of the record, so a reader must take the fields
// in the same order.
void TText::SaveToFile(TVtStreamWrapper &Stream, int AVersion)
{
    Stream.WriteWord(TextRecordTag);
    Stream.WriteInteger(TextRecordCount);
    ColorEl.SaveTo(Stream);
    Tte.SaveTo(Stream, AVersion);
}

// Just the start point counts, edges included, and not the extent of the text. p1 must be the
// lower left corner and p2 the upper right; swapped corners select nothing.
void TText::Inokno(const Pnt &p1, const Pnt &p2, uint8_t, bool &us)
{
    us = tipl != ltConstruction && p1.xp <= Tte.tp.xp && Tte.tp.xp <= p2.xp && p1.yp <= Tte.tp.yp &&
         Tte.tp.yp <= p2.yp;
}

void TText::Gabarit(Pnt &p1, Pnt &p2)
{
    const TTextCorners c =
        TextExtent(Tte.FontName, Tte.Italic, Tte.txt, Tte.nakstr, Tte.hsim, Tte.sug, Tte.tp.xp, Tte.tp.yp, 0);
    // Both corners start from the text itself, so whatever the caller had in p1 and p2 does not
    // widen the box.
    p1 = p2 = c.LL;
    for (const Pnt &p : {c.LR, c.UL, c.UR})
        AddPntToBox(p, p1, p2);
}

void TText::DaiPnt(double m)
{
    DraftHooks().AddSnapPoint(5, Tte.tp / m);
}

// A match is reported through Data.AddResult even when nothing is to be replaced; True means that
// this element has been taken out of its layer, so the caller must not use it afterwards.
bool TText::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    // An empty find text would match between every two characters.
    if (!Data.ReplacedObjects.Contains(roText) || Data.FindText.isEmpty() ||
        !Tte.txt.contains(Data.FindText, Qt::CaseInsensitive))
        return false;
    QString replaced = Tte.txt;
    replaced.replace(Data.FindText, Data.ReplaceText, Qt::CaseInsensitive);
    Data.AddResult(Tte.txt, replaced);
    TOblBufer *layer = AdresObl;
    // The stored index must still lead to this very element, or TakeOut would remove a neighbour.
    if (!Replace || !layer || adresEl < 0 || adresEl >= layer->Count() || layer->Items(adresEl) != this)
        return false;
    const int index = adresEl;
    const StrTxtNew old = Tte;
    const TPColor color = ColorEl;
    // This element leaves its layer here: nothing of it is used below.
    std::unique_ptr<TElement> self = layer->TakeOut(index);
    // With an undo buffer the old element passes into it together with its index and layer;
    // without one, self destroys it on return.
    if (TOtkat *undo = Data.Undo) {
        ++undo->CountOtkat;
        undo->Open();
        undo->SetAdres(index, index, layer);
        undo->AddCount();
        undo->AddElObl(layer, index, std::move(self));
    }
    // Putting the new text at the old index leaves the elements behind it at their numbers.
    InsertText(*layer, index, color, old.FontName, old.Italic, old.nakstr, old.hsim, old.sug, old.gde_tp, 0, old.tp,
               replaced);
    return true;
}
