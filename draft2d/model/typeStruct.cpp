/*
 * Passes each operation on a composite to the elements of its nested buffer, Structur, and lets
 * the kinds differ through small hooks: CopyShell, AfterCopy, ImageMade and SaveRecord. A
 * transform that makes an image appends an empty shell, points DraftState().OutBufer at the
 * shell's buffer and runs the same transform on the nested elements, so their images land inside
 * the copy. In-place transforms walk the nested elements directly. OutBufer is therefore shared
 * state: the transforms restore it when they end, while the creation functions at the bottom leave
 * it on the new composite for the caller to fill.
 */
#include "draft2d/model/typeStruct.h"

#include "draft2d/model/geom.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/VtReaderWriter.h"
#include "platform/Threads.h"

#include <algorithm>

TPColor LayerColor(const TOblBufer &Buffer)
{
    return {Buffer.Color, true};
}

// ---------------------------------------------------------------------------
// TStructurs

TStructurs::TStructurs(uint8_t n, const TPColor &cl) : TElement(n, cl, 0, 0, 0, 0), Structur(DraftState().TekNomSl)
{
    // The nested buffer points back to its owner. Shells are built through this constructor too,
    // so a copy's buffer refers to the copy and not to the source.
    Structur.AdrStrEl = this;
    Structur.Color = cl.Color;
}

TStructurs::~TStructurs() = default;

// A null from CopyShell is passed on and means that this composite refuses to be copied; callers
// have to test for it.
std::unique_ptr<TStructurs> TStructurs::MakeShell() const
{
    std::unique_ptr<TStructurs> c = CopyShell();
    if (!c)
        return nullptr;
    c->ColorEl = ColorEl;
    c->widim = widim;
    c->tipl = tipl;
    c->tipns = tipns;
    c->tipks = tipks;
    c->tolst = tolst;
    // The constructor took this colour from ColorEl, but the source's buffer colour is a separate
    // field that may have come to differ, so it is carried over by itself.
    c->Structur.Color = Structur.Color;
    return c;
}

TStructurs *TStructurs::AppendShell(TOblBufer *Target) const
{
    if (!Target)
        return nullptr;
    std::unique_ptr<TElement> e = MakeShell();
    if (!e)
        return nullptr;
    // Taken before Add empties e. The object stays at the same address when its ownership moves,
    // so the pointer remains good for the caller as long as Target keeps the element.
    auto *raw = static_cast<TStructurs *>(e.get());
    // The qualified call runs the base copy alone; a virtual call would come back to
    // TStructurs::Copy and copy the nested elements as well.
    TElement::Copy(e);
    AfterCopy(*e);
    Target->Add(std::move(e));
    return raw;
}

// Unlike AppendShell, this fills the copy with the nested elements as they stand, before AfterCopy
// runs, so a kind's AfterCopy meets a full buffer here and an empty one in a transform. When the
// shell is refused, p1 comes back null.
void TStructurs::Copy(std::unique_ptr<TElement> &p1) const
{
    std::unique_ptr<TStructurs> c = MakeShell();
    if (!c) {
        p1.reset();
        return;
    }
    c->Structur.CopyObl(Structur);
    p1 = std::move(c);
    TElement::Copy(p1);
    AfterCopy(*p1);
}

void TStructurs::Draw()
{
    if (TmpNotWidim)
        return;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        // The composite's visibility overwrites that of the nested elements on each draw, so a
        // value set on one nested element alone does not last.
        e.widim = widim;
        e.Draw();
    }
}

void TStructurs::Zaswet(bool es)
{
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->Zaswet(es);
    jrk = es;
}

void TStructurs::Delete()
{
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->Delete();
}

void TStructurs::DaiPnt(double m)
{
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->DaiPnt(m);
}

bool TStructurs::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    TElement::ReplaceText(Data, Replace);
    return Structur.ReplaceText(Data, Replace);
}

int32_t TStructurs::RecordCount() const
{
    // Points, lights, the sheet frame and empty assemblies write nothing: a
    // count that included them would make a reader take the records of the
    // next elements for nested ones.
    int32_t n = 0;
    for (int i = 0; i < Structur.Count(); ++i) {
        const TElement *e = Structur.Items(i);
        if (e->nom == ekPnt || e->nom == ekVtLight || IsRamka(e))
            continue;
        if (e->nom == ekSborkaM && (!e->NestedBufer() || e->NestedBufer()->Count() == 0))
            continue;
        // A nested composite counts as one record whatever it holds, because its own header
        // carries its own count. A line, a point and a block of five lines give 2.
        ++n;
    }
    return n;
}

void TStructurs::SaveRecord(TVtStreamWrapper &, int, int32_t) const {}

// The loop asks all nested elements, including those RecordCount left out, and so relies on these
// writing nothing. A kind excluded in one place must stay silent in the other.
void TStructurs::SaveNested(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const
{
    if (Count == 0) {
        WriteRecordHeader(Stream, tagFiller, 0);
        return;
    }
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->SaveToFile(Stream, AVersion);
}

void TStructurs::SaveToFile(TVtStreamWrapper &Stream, int AVersion)
{
    // Counted once and given to both steps, so the number in the header and the choice between
    // filler and nested records cannot disagree.
    const int32_t n = RecordCount();
    SaveRecord(Stream, AVersion, n);
    SaveNested(Stream, AVersion, n);
}

void TStructurs::Sdwig(double dx, double dy)
{
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->Sdwig(dx, dy);
}

void TStructurs::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!ris) {
        for (int i = 0; i < Structur.Count(); ++i)
            Structur.Items(i)->Affin(gde, fi, dx, dy, ms, tpov, false);
        return;
    }
    // Here gde only chooses where the composite's own copy goes. The nested calls get false, so
    // that their images go to the result buffer, now the shell's; with true a nested composite
    // would append its image to the buffer being walked.
    CopyProtocol(gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Affin(false, fi, dx, dy, ms, tpov, true); });
}

void TStructurs::Summet(bool gde, const LIN &l, bool ris)
{
    if (ris) {
        CopyProtocol(gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Summet(false, l, true); });
        return;
    }
    // During an in-place mirror the result buffer is this composite's own, so anything a nested
    // element adds through it stays inside the composite instead of landing in the command's
    // output.
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Structur);
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->Summet(false, l, false);
}

// In contrast to Affin, gde here chooses between an image, which goes to the result buffer, and a
// change in place. A hatch or block keeps the user's window in both modes, an assembly only with
// Points false, and a text block in neither.
TStructurs *TStructurs::Stretch(bool Points, bool gde, double dx, double dy)
{
    // Only hatches, blocks and (in LinRN) assemblies stretch where the
    // window covers them; any other composite moves whole.
    const bool whole = nom != ekStrih && nom != ekBlock && (Points || nom != ekSborkaM);
    TStructurs *made = nullptr;
    // The image is made inside this scope, so ImageMade also runs with the widened window. The
    // result leaves through made because the window is put back before the return.
    WithWholeWindow(whole, [&] {
        auto op = [&](TElement &e, bool g) {
            if (Points)
                e.PntRN(g, dx, dy);
            else
                e.LinRN(g, dx, dy);
        };
        if (gde) {
            // The nested elements get g = true, since for a stretch that flag asks for an image;
            // false would change the source elements and leave the shell empty.
            made = CopyProtocol(OutBufer(), [&](TElement &e) { op(e, true); });
            return;
        }
        for (int i = 0; i < Structur.Count(); ++i)
            op(*Structur.Items(i), false);
    });
    return made;
}

void TStructurs::LinRN(bool gde, double dx, double dy)
{
    Stretch(false, gde, dx, dy);
}

void TStructurs::PntRN(bool gde, double dx, double dy)
{
    Stretch(true, gde, dx, dy);
}

void TStructurs::UglRN(const Pnt &pc, double fi, bool vs_lin)
{
    WithWholeWindow(nom != ekStrih && nom != 11,
                    [&] { CopyProtocol(OutBufer(), [&](TElement &e) { e.UglRN(pc, fi, vs_lin); }); });
}

// There is no in-place form: the image goes to the result buffer. The window is widened for all
// kinds, hatches and blocks included.
void TStructurs::RadRN(const Pnt &pc, double dr)
{
    WithWholeWindow(true, [&] { CopyProtocol(OutBufer(), [&](TElement &e) { e.RadRN(pc, dr); }); });
}

// The nested search works on copies, so an answer that is not nearer changes nothing. The strict
// comparison keeps the first of equals: from a bound of 5, answers of 3, 3 and 4 leave the first
// element. Index becomes the position in this composite, and the deeper index idx is dropped.
void TNearest::Ask(TElement &E, const TElemKinds &Kinds, const Pnt &P, int I)
{
    double d = Dist;
    Pnt f;
    int idx = 0;
    E.Find(Kinds, P, d, f, idx);
    if (d < Dist) {
        Dist = d;
        Foot = f;
        Index = I;
    }
}

void TNearest::Report(double &ADist, Pnt &AFoot, int &AIndex) const
{
    if (Index >= 0 && Dist < FBound) {
        ADist = Dist;
        AFoot = Foot;
        AIndex = Index;
    }
}

void TStructurs::Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index)
{
    const bool intoComposites = DraftState().SearchIntoComposites;
    TNearest best(Dist);
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        // An empty set asks for all kinds. With SearchIntoComposites a nested composite is asked
        // even if its own kind is not wanted, because something inside it may be; Kinds goes down
        // unchanged and is tested again there.
        if (Kinds.none() || Kinds.test(e.nom) || (intoComposites && e.NestedBufer()))
            best.Ask(e, Kinds, P, i);
    }
    best.Report(Dist, Foot, Index);
}

void TStructurs::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    const bool whole = DraftState().SelectWhole;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        if (e.tipl == ltConstruction)
            continue;
        // Reset for each element, so one whose Inokno leaves the flag alone counts as missed.
        bool u = false;
        e.Inokno(p1, p2, peres, u);
        if (whole && !u) {
            us = false;
            return;
        }
        if (!whole && u) {
            us = true;
            return;
        }
    }
    // Reached when no element decided the matter: in whole mode none was missed, otherwise none
    // was caught. A composite that is empty or holds only construction lines is thus caught in
    // whole mode and missed in the other.
    us = whole;
}

void TStructurs::Gabarit(Pnt &p1, Pnt &p2)
{
    // An empty composite leaves the caller's corners as they came, whereas one whose elements were
    // all skipped sets both to a default point.
    if (Structur.Count() == 0)
        return;
    // The box starts inside out, so the first corner added replaces both limits.
    Pnt lo{1e11, 1e11};
    Pnt hi{-1e11, -1e11};
    bool merged = false;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        // A hatch's boundary is invisible yet makes its box.
        if (e.tipl == ltConstruction && nom != ekStrih)
            continue;
        Pnt a, b;
        e.Gabarit(a, b);
        // An element whose corners coincide has no extent and is left out, so that it cannot pull
        // the box towards its position.
        if (PntEqual(a, b))
            continue;
        AddPntToBox(a, lo, hi);
        AddPntToBox(b, lo, hi);
        merged = true;
    }
    p1 = merged ? lo : Pnt{};
    p2 = merged ? hi : Pnt{};
}

bool TStructurs::NewTL_ColorNested(int tl, const TPColor &Cl, bool TextsAlways, bool Every)
{
    bool changed = false;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        // The call stands before "|| changed" on purpose: the other way round, the first element
        // that changed would short-circuit the rest and leave them with the old colour.
        if (Every || (TextsAlways && e.nom == ekText) || tl == -1 || e.tipl == tl)
            changed = e.NewTL_Color(tl, Cl) || changed;
    }
    return changed;
}

bool TStructurs::ReplaceNestedTexts(TReplaceTextData &Data, bool Replace)
{
    // Adds the text bit for the length of this call only. Without it a nested TTextrb or TBlokTxt
    // would refuse the search, as both test for roText first.
    TDraftValueScope<TReplacedObjects> asked(
        Data.ReplacedObjects, TReplacedObjects::FromByte(uint8_t(Data.ReplacedObjects.Bits() | (1u << roText))));
    return Structur.ReplaceText(Data, Replace);
}

// ---------------------------------------------------------------------------
// TTextrb

std::unique_ptr<TStructurs> TTextrb::CopyShell() const
{
    return std::make_unique<TTextrb>(ColorEl);
}

bool TTextrb::NewTL_Color(int tl, const TPColor &Cl)
{
    // With Every set, tl does not filter here; it is passed down and each nested element decides
    // for itself.
    return NewTL_ColorNested(tl, Cl, false, true);
}

bool TTextrb::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    return Data.ReplacedObjects.Contains(roText) && TStructurs::ReplaceText(Data, Replace);
}

void TTextrb::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagTextrb, Count);
}

// ---------------------------------------------------------------------------
// TBlokTxt

std::unique_ptr<TStructurs> TBlokTxt::CopyShell() const
{
    auto c = std::make_unique<TBlokTxt>(ColorEl);
    c->Tp = Tp;
    c->tk = tk;
    c->step = step;
    return c;
}

bool TBlokTxt::NewTL_Color(int tl, const TPColor &Cl)
{
    return NewTL_ColorNested(tl, Cl, false, true);
}

bool TBlokTxt::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    if (!Data.ReplacedObjects.Contains(roText))
        return false;
    const bool found = TStructurs::ReplaceText(Data, Replace);
    // A mere search leaves the edited mark alone; only a replacement that found something sets it.
    if (found && Replace)
        EditEl = true;
    return found;
}

void TBlokTxt::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!ris) {
        TStructurs::Affin(gde, fi, dx, dy, ms, tpov, false);
        return;
    }
    Pnt a = Tp, b = tk;
    TransformPnt(a, tpov, fi, dx, dy, ms);
    TransformPnt(b, tpov, fi, dx, dy, ms);
    // The base Affin does not return its image, so the protocol is run here to reach the copy and
    // give it the transformed points. Null means no target, and then there is nothing to set. The
    // cast holds because CopyShell makes a TBlokTxt.
    if (auto *c = static_cast<TBlokTxt *>(
            CopyProtocol(gde ? AdresObl : OutBufer(),
                         [&](TElement &e) { e.Affin(false, fi, dx, dy, ms, tpov, true); }))) {
        c->Tp = a;
        c->tk = b;
    }
}

void TBlokTxt::Sdwig(double dx, double dy)
{
    TStructurs::Sdwig(dx, dy);
    MovePnt(Tp, dx, dy);
    MovePnt(tk, dx, dy);
}

void TBlokTxt::Summet(bool gde, const LIN &l, bool ris)
{
    Pnt a = Tp, b = tk;
    MirrorPnt(a, l);
    MirrorPnt(b, l);
    if (!ris) {
        TStructurs::Summet(gde, l, false);
        Tp = a;
        tk = b;
        return;
    }
    // The mirrored points go to the image only; this block keeps its own.
    if (auto *c = static_cast<TBlokTxt *>(
            CopyProtocol(gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Summet(false, l, true); }))) {
        c->Tp = a;
        c->tk = b;
    }
}

void TBlokTxt::LinRN(bool gde, double dx, double dy)
{
    MoveImage(Stretch(false, gde, dx, dy), dx, dy);
}

void TBlokTxt::PntRN(bool gde, double dx, double dy)
{
    MoveImage(Stretch(true, gde, dx, dy), dx, dy);
}

// The points take the full shift because a text block's lines always move whole, never in part.
// Image is null when Stretch made no image, and the call then does nothing.
void TBlokTxt::MoveImage(TStructurs *Image, double dx, double dy)
{
    if (auto *c = static_cast<TBlokTxt *>(Image)) {
        MovePnt(c->Tp, dx, dy);
        MovePnt(c->tk, dx, dy);
    }
}

void TBlokTxt::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagBlokTxt, Count);
    Tp.SaveTo(Stream);
    tk.SaveTo(Stream);
    Stream.WriteDouble(step);
}

// ---------------------------------------------------------------------------
// TBlock

TBlock::TBlock(const TPColor &cl, const QString &Name, bool Fixed) : TStructurs(ekBlock, cl), zagolowok(Name), fix(Fixed)
{
}

bool TBlock::IsFrame() const
{
    return zagolowok == QLatin1String("$$$Ramka");
}

// The frame's name has the same prefix, so a frame is also a service block, and a test for service
// covers both.
bool TBlock::IsService() const
{
    return zagolowok.startsWith(QLatin1String("$$$"));
}

std::unique_ptr<TStructurs> TBlock::CopyShell() const
{
    // This null makes Copy return an empty pointer and the copy protocol skip the frame. Copies of
    // other blocks are never fixed, whatever the source's fix.
    if (IsFrame())
        return nullptr;
    return std::make_unique<TBlock>(ColorEl, zagolowok, false);
}

bool TBlock::NewTL_Color(int tl, const TPColor &Cl)
{
    if (IsFrame())
        return false;
    return NewTL_ColorNested(tl, Cl, false, true);
}

void TBlock::Draw()
{
    // The frame's colour is written into its nested elements on each draw, so a changed setting
    // shows at the next one. On another thread, or while VtParams is null, a default-constructed
    // settings section supplies it.
    if (IsFrame()) {
        // The settings object belongs to the main thread.
        const uint32_t c = IsMainThread() && VtParams ? VtParams->Mebel()->Gabarits()->Color
                                                      : TVtParamsMebelGabarits().Color;
        for (int i = 0; i < Structur.Count(); ++i)
            Structur.Items(i)->ColorEl = TPColor{c, false};
    }
    TStructurs::Draw();
}

void TBlock::Zaswet(bool es)
{
    if (!IsService())
        TStructurs::Zaswet(es);
}

void TBlock::Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index)
{
    // For the frame Dist, Foot and Index keep the caller's values, so a search goes on as if it
    // were absent.
    if (!IsFrame())
        TStructurs::Find(Kinds, P, Dist, Foot, Index);
}

void TBlock::Sdwig(double dx, double dy)
{
    if (!IsFrame())
        TStructurs::Sdwig(dx, dy);
}

void TBlock::Summet(bool gde, const LIN &l, bool ris)
{
    if (!IsFrame())
        TStructurs::Summet(gde, l, ris);
}

void TBlock::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    // The null shell already stops an image of the frame; this test is what keeps the in-place
    // form from moving its lines.
    if (!IsFrame())
        TStructurs::Affin(gde, fi, dx, dy, ms, tpov, ris);
}

void TBlock::LinRN(bool gde, double dx, double dy)
{
    if (!IsFrame())
        TStructurs::LinRN(gde, dx, dy);
}

void TBlock::PntRN(bool gde, double dx, double dy)
{
    if (!IsFrame())
        TStructurs::PntRN(gde, dx, dy);
}

void TBlock::UglRN(const Pnt &pc, double fi, bool vs_lin)
{
    if (!IsFrame())
        TStructurs::UglRN(pc, fi, vs_lin);
}

void TBlock::RadRN(const Pnt &pc, double dr)
{
    if (!IsFrame())
        TStructurs::RadRN(pc, dr);
}

void TBlock::SaveToFile(TVtStreamWrapper &Stream, int AVersion)
{
    // Has to agree with RecordCount, which leaves the sheet frame out of the parent's count.
    if (!IsFrame())
        TStructurs::SaveToFile(Stream, AVersion);
}

void TBlock::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    // An empty block writes the filler alone.
    if (Count == 0)
        return;
    WriteRecordHeader(Stream, tagBlock, Count);
    Stream.WriteShortString(zagolowok);
}

void TBlock::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    if (IsService()) {
        // An explicit miss: in whole mode a composite that contains a service block is therefore
        // not caught either.
        us = false;
        return;
    }
    TStructurs::Inokno(p1, p2, peres, us);
}

void TBlock::Gabarit(Pnt &p1, Pnt &p2)
{
    // A hidden frame leaves the caller's corners untouched, while a shown one counts towards the
    // box.
    if (IsFrame() && !widim)
        return;
    TStructurs::Gabarit(p1, p2);
}

// ---------------------------------------------------------------------------
// TVtLight

TVtLight::TVtLight() : TElement(ekVtLight, {}, 0, 0, 0, 0) {}

// The fields are copied one by one, so a new field of the light has to be added here or copies
// will lose it.
void TVtLight::Copy(std::unique_ptr<TElement> &p1) const
{
    auto c = std::make_unique<TVtLight>();
    c->widim = widim;
    c->ColorEl = ColorEl;
    c->Name = Name;
    c->LightStyle = LightStyle;
    c->PosX = PosX;
    c->PosY = PosY;
    c->PosZ = PosZ;
    c->DirX = DirX;
    c->DirY = DirY;
    c->DirZ = DirZ;
    p1 = std::move(c);
    TElement::Copy(p1);
}

// ---------------------------------------------------------------------------
// Creation

namespace {

template <class T>
T *AppendComposite(TOblBufer &Buffer, std::unique_ptr<T> C)
{
    T *raw = C.get();
    Buffer.Add(std::move(C));
    // Set for good, not through a restoring scope: the caller's next additions must reach the new
    // composite, and the caller has to put the former result buffer back if it still needs it.
    DraftState().OutBufer = &raw->Structur;
    return raw;
}

} // namespace

TTextrb *AddTextrb(TOblBufer &Buffer)
{
    return AppendComposite(Buffer, std::make_unique<TTextrb>(LayerColor(Buffer)));
}

TBlokTxt *AddBlokTxt(TOblBufer &Buffer, const Pnt &Start, const Pnt &End, double Step)
{
    auto b = std::make_unique<TBlokTxt>(LayerColor(Buffer));
    b->Tp = Start;
    b->tk = End;
    b->step = Step;
    return AppendComposite(Buffer, std::move(b));
}

TBlock *AddBlock(TOblBufer &Buffer, const QString &Name, bool Fixed)
{
    return AppendComposite(Buffer, std::make_unique<TBlock>(LayerColor(Buffer), Name, Fixed));
}
