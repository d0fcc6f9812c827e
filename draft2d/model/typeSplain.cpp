/*
 * Keeps a curve as at most 50 defining points and a nested buffer of segments made from them.
 * Edits that move some of the points copy the spline, change the copy's points and have the spline
 * hook make its segments anew. Shifts, and transforms and mirrors that make a copy, carry points
 * and segments along alike, so nothing is regenerated. Adding a spline leaves
 * DraftState().OutBufer on its nested buffer, where the caller's next additions land.
 */
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <algorithm>

TSplain::TSplain(const TPColor &cl, uint16_t tl, uint16_t tip, std::span<const double> X, std::span<const double> Y)
    : TStructurs(ekSplain, cl), tipspl(tip)
{
    tipl = tl;
    // The shortest input decides, so neither copy below reads past its span or writes past 50
    // values: 12 X and 9 Y values give 9 points, 60 and 55 give 50.
    countspl = int(std::min({X.size(), Y.size(), size_t(MaxSplainPoints)}));
    std::copy_n(X.begin(), countspl, masx.begin());
    std::copy_n(Y.begin(), countspl, masy.begin());
}

// The hook draws into a scratch buffer that stands in as the result buffer during the call. The
// old segments are cleared only after it succeeds, so a failure leaves the curve as it was.
bool TSplain::Regenerate()
{
    TOblBufer scratch(TempLayerNumber);
    bool made = false;
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &scratch);
        made = DraftHooks().DrawSpline(tipl, ColorEl, tipspl, Xs(), Ys(), tolst);
    }
    if (!made)
        return false;
    TOblBufer &nested = *NestedBufer();
    nested.AllClear();
    nested.CopyObl(scratch);
    return true;
}

template <class F>
void TSplain::ForPoints(F &&Apply)
{
    // countspl is a public field, so it is checked before it is used to index the fixed arrays.
    if (countspl > MaxSplainPoints)
        RaiseRangeError();
    for (int i = 0; i < countspl; ++i) {
        Pnt p{masx[size_t(i)], masy[size_t(i)]};
        Apply(p);
        masx[size_t(i)] = p.xp;
        masy[size_t(i)] = p.yp;
    }
}

std::unique_ptr<TStructurs> TSplain::CopyShell() const
{
    return std::make_unique<TSplain>(ColorEl, tipl, tipspl, Xs(), Ys());
}

bool TSplain::NewTL_Color(int tl, const TPColor &Cl)
{
    // Only the element's own part is changed here; the segments follow by regeneration. Where that
    // fails, Draw still puts the new line type and colour on the old segments.
    if (!TElement::NewTL_Color(tl, Cl))
        return false;
    Regenerate();
    return true;
}

void TSplain::Draw()
{
    if (TmpNotWidim)
        return;
    TOblBufer &nested = *NestedBufer();
    for (int i = 0; i < nested.Count(); ++i) {
        nested.Items(i)->tipl = tipl;
        nested.Items(i)->ColorEl = ColorEl;
    }
    TStructurs::Draw();
}

void TSplain::DaiPnt(double m)
{
    for (int i = 0; i < countspl; ++i)
        DraftHooks().AddSnapPoint(1, Pnt{masx[size_t(i)], masy[size_t(i)]} / m);
}

void TSplain::Sdwig(double dx, double dy)
{
    // Points and segments must move together, or the next Regenerate would bring the curve back to
    // its old place.
    TStructurs::Sdwig(dx, dy);
    ForPoints([&](Pnt &p) { MovePnt(p, dx, dy); });
}

namespace {

// The spline at Index of Target (null when there is none).
TSplain *MadeAt(TOblBufer *Target, int Index)
{
    if (!Target || Index >= Target->Count())
        return nullptr;
    return dynamic_cast<TSplain *>(Target->Items(Index));
}

} // namespace

void TSplain::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!ris) {
        TStructurs::Affin(gde, fi, dx, dy, ms, tpov, ris);
        return;
    }
    auto *made = static_cast<TSplain *>(CopyProtocol(
        gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Affin(false, fi, dx, dy, ms, tpov, true); }));
    // The callback above handles nested elements only; the copy's defining points are not elements
    // and get the same transform here.
    if (made)
        made->ForPoints([&](Pnt &p) { TransformPnt(p, tpov, fi, dx, dy, ms); });
}

void TSplain::Summet(bool gde, const LIN &l, bool ris)
{
    // In place, made stays this spline and its own points are mirrored; with ris it is the copy,
    // or null when none was made.
    TSplain *made = this;
    if (ris)
        made = static_cast<TSplain *>(
            CopyProtocol(gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Summet(false, l, true); }));
    else
        TStructurs::Summet(gde, l, ris);
    if (made)
        made->ForPoints([&](Pnt &p) { MirrorPnt(p, l); });
}

template <class F>
void TSplain::CopyWithMovedPoints(F &&Move)
{
    TOblBufer *out = OutBufer();
    if (!out)
        return;
    // The copy is found by the index it takes at the end of the buffer: with 7 elements before
    // Wrobl it is looked for at 7.
    const int at = out->Count();
    out->Wrobl(*this);
    TSplain *made = MadeAt(out, at);
    if (!made)
        return;
    made->ForPoints([&](Pnt &p) {
        if (InWindow(p))
            Move(p);
    });
    made->Regenerate();
}

void TSplain::LinRN(bool gde, double dx, double dy)
{
    if (gde) {
        CopyWithMovedPoints([&](Pnt &p) { MovePnt(p, dx, dy); });
        return;
    }
    // The moved curve as a rubber polyline through its points.
    Pnt prev;
    for (int i = 0; i < countspl; ++i) {
        Pnt p{masx[size_t(i)], masy[size_t(i)]};
        if (InWindow(p))
            MovePnt(p, dx, dy);
        if (i > 0)
            DrawRubberLine(prev, p);
        prev = p;
    }
}

void TSplain::PntRN(bool gde, double dx, double dy)
{
    LinRN(gde, dx, dy);
}

void TSplain::UglRN(const Pnt &pc, double fi, bool)
{
    CopyWithMovedPoints([&](Pnt &p) { RotatePnt(p, pc, p, fi); });
}

void TSplain::RadRN(const Pnt &pc, double dr)
{
    CopyWithMovedPoints([&](Pnt &p) { RadialPnt(pc, p, dr); });
}

void TSplain::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, ekSplain, Count);
    Stream.WriteWord(tipl);
    Stream.WriteDouble(tolst);
    ColorEl.SaveTo(Stream);
    Stream.WriteWord(tipspl);
    Stream.WriteWord(uint16_t(countspl));
    // Both arrays go out whole, whatever countspl is; the count written before them tells how many
    // values are points.
    Stream.WriteDoubleArray(masx);
    Stream.WriteDoubleArray(masy);
}

TSplain *AddSplain(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, uint16_t tip, int Count, std::span<const double> X,
                   std::span<const double> Y)
{
    return InsertSplain(Buf, Buf ? Buf->Count() : 0, Cl, tl, tip, Count, X, Y);
}

TSplain *InsertSplain(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tip, int Count,
                      std::span<const double> X, std::span<const double> Y)
{
    if (!Buf)
        return nullptr;
    // Count is limited to 0..50 first, then to each span's length, because first() must not be
    // asked for more than the span holds.
    const size_t n = size_t(std::clamp(Count, 0, MaxSplainPoints));
    auto s = std::make_unique<TSplain>(Cl, tl, tip, X.first(std::min(n, X.size())), Y.first(std::min(n, Y.size())));
    TSplain *made = s.get();
    const int at = std::clamp(Index, 0, Buf->Count());
    {
        TDraftValueScope<bool> quiet(DraftState().DrawOff, true);   // drawn once its segments exist
        Buf->Insert(at, std::move(s));
    }
    // The caller's following Add calls make the segments.
    DraftState().OutBufer = &made->Structur;
    return made;
}
