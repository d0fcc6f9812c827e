/*
 * Lays out a page by giving groups and drawn elements shifts computed from their bounding boxes.
 * TAlignViewsModel::AlignDrawers runs two passes over the tree: CalcSizes works out from the
 * innermost groups how much room each group needs, then AlignItems moves the drawings within
 * frames built from those sizes, so the order of the passes matters. The shifts come from
 * TDrawersAligner, which can also fit two drawings closely by testing trial positions for
 * collisions. Boxes are measured afresh from the drawers after moves, and much of the arithmetic
 * depends on the current sheet scale, DraftState().mstb, which is shared global state. DrawToObl
 * finally copies the shown leaves into their layers.
 */
#include "drawings/DrawingsAlignViews.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsParams.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Serves both as the smallest width or height that counts as a real extent and as the limit below
// which an element's own scale is taken as not set.
constexpr double AlignTol = 0.001;

// Two sets of rectangles, one of them moved along one axis by trial shifts:
// whether any two meet (closed intervals: touching counts). Each set is kept
// sorted along the axis, so a trial is one sweep that meets only the pairs
// overlapping along the axis, and stops at the first collision. Views of
// thousands of elements side by side overlap almost all across the axis,
// which rules out listing the colliding shifts of every pair.
class TAlignCollisions
{
public:
    // Copies and sorts both sets once, so later changes to the input vectors have no effect and
    // each trial costs only a sweep.
    TAlignCollisions(const std::vector<TBoundRect2P> &Fixed, const std::vector<TBoundRect2P> &Moving, int Axis)
    {
        Fill(Fixed, Axis, FFixed);
        Fill(Moving, Axis, FMoving);
    }

    // Merges the two sorted lists by their start along the axis and tests each rectangle, as it
    // enters, against the still open rectangles of the other set. With a fixed span 0..10, a
    // moving span -6..-2 and T = 2, the moving one enters at -4 and ends at 0; it is still open
    // when the fixed one enters at 0, so they meet if they also overlap across the axis.
    bool Collide(double T)
    {
        // The lists are members, so an earlier trial may have left entries in them, particularly
        // when it stopped at a collision.
        FActiveF.clear();
        FActiveM.clear();
        size_t i = 0, j = 0;
        while (i < FFixed.size() || j < FMoving.size()) {
            // The loop condition guarantees that FMoving[j] exists once the fixed list is used up.
            // On equal starts the fixed rectangle goes first; the result is the same either way,
            // because the first to enter stays open for the second.
            const bool moving =
                i == FFixed.size() || (j < FMoving.size() && FMoving[j].ALo + T < FFixed[i].ALo);
            const TItem &it = moving ? FMoving[j++] : FFixed[i++];
            const double lo = it.ALo + (moving ? T : 0);
            // Drop what ends before this one begins along the axis.
            std::erase_if(FActiveF, [lo](const TItem *a) { return a->AHi < lo; });
            // Moving items are stored unshifted, so T is added at each comparison. The strict
            // comparison keeps a rectangle that ends exactly at lo, which is what makes touching
            // count.
            std::erase_if(FActiveM, [lo, T](const TItem *a) { return a->AHi + T < lo; });
            for (const TItem *o : moving ? FActiveF : FActiveM)
                if (it.CLo <= o->CHi && o->CLo <= it.CHi)
                    return true;
            (moving ? FActiveM : FActiveF).push_back(&it);
        }
        return false;
    }

private:
    // C is the span across the axis of movement and A the span along it; Lo never exceeds Hi,
    // because Fill orders the corners.
    struct TItem
    {
        double CLo, CHi, ALo, AHi;
    };
    // Takes the corners in either order. Axis 0 moves along x, any other value along y.
    static void Fill(const std::vector<TBoundRect2P> &Rects, int Axis, std::vector<TItem> &Out)
    {
        Out.reserve(Rects.size());
        for (const TBoundRect2P &r : Rects) {
            const double x1 = std::min(r.BottomLeft.xp, r.TopRight.xp), x2 = std::max(r.BottomLeft.xp, r.TopRight.xp);
            const double y1 = std::min(r.BottomLeft.yp, r.TopRight.yp), y2 = std::max(r.BottomLeft.yp, r.TopRight.yp);
            Out.push_back(Axis == 0 ? TItem{y1, y2, x1, x2} : TItem{x1, x2, y1, y2});
        }
        std::sort(Out.begin(), Out.end(), [](const TItem &a, const TItem &b) { return a.ALo < b.ALo; });
    }
    std::vector<TItem> FFixed, FMoving;
    // Point into FFixed and FMoving, which must therefore not be resized or re-sorted while a
    // sweep is running.
    std::vector<const TItem *> FActiveF, FActiveM;
};

} // namespace

// --- TDrawersAligner --------------------------------------------------------------

Pnt TDrawersAligner::MoveItemAlignment(const TBoundRect2P &AGabs, const TBoundRect2P &MoveGabs, TAlign Align,
                                       TAlignment HorizAlign, TVerticalAlignment VertAlign) noexcept
{
    // Only the coordinate across the stacking direction is set. For a frame 0..100 and an item
    // 10..30 in x, left gives -10, right gives 70 and centre gives 50 - 20 = 30.
    Pnt r;
    switch (Align) {
    case TAlign::alTop:
    case TAlign::alBottom:
        switch (HorizAlign) {
        case TAlignment::taLeftJustify: r.xp = AGabs.BottomLeft.xp - MoveGabs.BottomLeft.xp; break;
        case TAlignment::taRightJustify: r.xp = AGabs.TopRight.xp - MoveGabs.TopRight.xp; break;
        case TAlignment::taCenter: r.xp = AGabs.Center().xp - MoveGabs.Center().xp; break;
        }
        break;
    case TAlign::alLeft:
    case TAlign::alRight:
        switch (VertAlign) {
        case TVerticalAlignment::taAlignTop: r.yp = AGabs.TopRight.yp - MoveGabs.TopRight.yp; break;
        case TVerticalAlignment::taAlignBottom: r.yp = AGabs.BottomLeft.yp - MoveGabs.BottomLeft.yp; break;
        case TVerticalAlignment::taVerticalCenter: r.yp = AGabs.Center().yp - MoveGabs.Center().yp; break;
        }
        break;
    // Centres on both axes and ignores the two alignment settings.
    case TAlign::alClient: r = AGabs.Center() - MoveGabs.Center(); break;
    case TAlign::alNone:
    case TAlign::alCustom: break;
    }
    return r;
}

Pnt TDrawersAligner::MoveItemAlignment(const TBoundRect2P &AGabs, const TBoundRect2P &MoveGabs,
                                       const TCustomAlignObject &AlignObj) noexcept
{
    const TCustomAlignObjectParams *p = AlignObj.Params();
    return MoveItemAlignment(AGabs, MoveGabs, p->Align(), p->HorizAlign, p->VertAlign);
}

TBoundRect2P TDrawersAligner::GabaritsAt(const TCustomItemDrawer &Drawer, double AMstb)
{
    // Zero, or nearly zero, means the element has no scale of its own and is measured at the sheet
    // scale.
    if (std::abs(AMstb) < AlignTol)
        return Drawer.Gabarits();
    double &mstb = DraftState().mstb;
    // Must be a copy: mstb is a reference to the global value, which holds AMstb while the box is
    // being measured, and the division below needs the sheet scale.
    const double real = mstb;
    TBoundRect2P g;
    {
        // Drawers are measured under the global scale, so it is replaced just for this call; the
        // scope puts it back even if Gabarits throws.
        TDraftValueScope<double> scale(mstb, AMstb);
        g = Drawer.Gabarits();
    }
    return g / real;
}

bool TDrawersAligner::RectsCollide(const std::vector<TBoundRect2P> &A, const std::vector<TBoundRect2P> &B,
                                   const Pnt &Shift) noexcept
{
    // Compares pair by pair and stops at the first hit, so the cost can reach the product of the
    // two sizes. An empty set collides with nothing.
    for (const TBoundRect2P &b : B) {
        const TBoundRect2P m(b.BottomLeft + Shift, b.TopRight + Shift);
        for (const TBoundRect2P &a : A)
            if (a.Intersect(m))
                return true;
    }
    return false;
}

Pnt TDrawersAligner::MoveItemOffset(TCustomItemDrawer &SrcItem, TCustomItemDrawer &MoveItem, TAlign Align,
                                    double AOffset, double MoveMstb, bool MaxApproximate)
{
    // First finds the plain place, where the two boxes stand AOffset apart. With alTop, a source
    // at y 0..10, a moving box at 0..4 and an offset of 2, r.yp = 0 - 4 - 2 = -6, which puts the
    // moving box at -6..-2.
    const TBoundRect2P s = SrcItem.Gabarits();
    const TBoundRect2P m = GabaritsAt(MoveItem, MoveMstb);
    Pnt r;
    int axis;
    // Signed distance from the plain place to where the outer edges of both boxes coincide, which
    // is the source's extent plus AOffset: 10 - (4 - 6) = 12 in the example above. It is positive
    // for alTop and alRight, negative for alBottom and alLeft.
    double f;   // the full approach along the axis
    switch (Align) {
    case TAlign::alTop:
        r.yp = s.BottomLeft.yp - m.TopRight.yp - AOffset;
        axis = 1;
        f = s.TopRight.yp - (m.TopRight.yp + r.yp);
        break;
    case TAlign::alBottom:
        r.yp = s.TopRight.yp - m.BottomLeft.yp + AOffset;
        axis = 1;
        f = s.BottomLeft.yp - (m.BottomLeft.yp + r.yp);
        break;
    case TAlign::alLeft:
        r.xp = s.TopRight.xp - m.BottomLeft.xp + AOffset;
        axis = 0;
        f = s.BottomLeft.xp - (m.BottomLeft.xp + r.xp);
        break;
    // Items aligned right are stacked leftwards from the right edge, so the moving box goes to the
    // left of the source; alLeft is the mirror case.
    case TAlign::alRight:
        r.xp = s.BottomLeft.xp - m.TopRight.xp - AOffset;
        axis = 0;
        f = s.TopRight.xp - (m.TopRight.xp + r.xp);
        break;
    default: return r;
    }
    if (!MaxApproximate)
        return r;
    // Taken along the axis of approach. The test below is written as a negation so that a NaN
    // extent also falls back to the plain shift.
    const double extent = axis == 1 ? m.Height() : m.Width();
    // No extent to measure the steps by, or nothing to approach: the plain
    // shift.
    if (!(extent > 0) || f == 0)
        return r;
    // Makes each step at most a third of the moving box's extent: for a distance of 12 and an
    // extent of 4, ceil(12 / 4 * 3) = 9 steps of about 1.33.
    const int n = int(std::ceil(std::abs(f / extent) * 3));
    if (n <= 0)
        return r;
    SrcItem.CalcObjectsRects();
    MoveItem.CalcObjectsRects();
    // The moving rectangles at the plain shift; trials move them along the
    // axis only, so one sweep gives every colliding trial.
    std::vector<TBoundRect2P> moved;
    moved.reserve(MoveItem.ObjectsRects().size());
    for (const TBoundRect2P &b : MoveItem.ObjectsRects())
        moved.emplace_back(b.BottomLeft + r, b.TopRight + r);
    // Built once and shared by all trials, at most n + 1 while stepping and eleven while halving.
    TAlignCollisions collisions(SrcItem.ObjectsRects(), moved, axis);
    return CloseFitPlace(Align, r, f, n, AOffset, [&](double T) { return collisions.Collide(T); });
}

// Steps must be at least 1, since Far is divided by it. Far may be negative, in which case the
// trials run towards smaller coordinates.
Pnt TDrawersAligner::CloseFitPlace(TAlign Align, const Pnt &R, double Far, int Steps, double AOffset,
                                   const std::function<bool(double)> &Collides)
{
    // freeT holds the last shift found free and hitT the first found colliding. If no trial
    // collides, both end at Far and the halving stays there; if the very first one collides, both
    // are 0.
    double freeT = 0, hitT = Far;
    for (int k = 0; k <= Steps; ++k) {
        const double t = Far / Steps * k;
        if (Collides(t)) {
            hitT = t;
            break;
        }
        freeT = t;
    }
    double t = 0;
    // Each pass halves the interval, so eleven leave 1/2048 of a step. With Far = 12, 9 steps and
    // contact at 2, the stepping brackets it between 1.33 and 2.67, and the halving narrows that
    // to within about 0.0007.
    for (int i = 0; i < 11; ++i) {
        t = (freeT + hitT) / 2;
        if (Collides(t))
            hitT = t;
        else
            freeT = t;
    }
    // t brings the objects into contact, so the gap is restored by backing off against the
    // direction of approach. In the example, -6 + 2 - 2 = -6: for solid boxes the close fit equals
    // the plain place.
    switch (Align) {
    case TAlign::alTop: return {R.xp, R.yp + t - AOffset};
    case TAlign::alBottom: return {R.xp, R.yp + t + AOffset};
    case TAlign::alLeft: return {R.xp + t + AOffset, R.yp};
    default: return {R.xp + t - AOffset, R.yp};
    }
}

// --- TCustomAlignObject -----------------------------------------------------------

TCustomAlignObject::~TCustomAlignObject() = default;

void TCustomAlignObject::DrawTo(TOblBufer &) {}
TBoundRect2P TCustomAlignObject::GabsReal() { return FGabsReal; }
TBoundRect2P TCustomAlignObject::GabsMax() { return FGabsMax; }
void TCustomAlignObject::MoveElements(const Pnt &) {}
void TCustomAlignObject::ResetTransform() {}
bool TCustomAlignObject::Show() { return false; }

TAlignObjectList &TCustomAlignObject::AsList()
{
    if (auto *l = dynamic_cast<TAlignObjectList *>(this))
        return *l;
    throw EConvertError(QStringLiteral("Invalid class typecast"));
}

TAlignObject &TCustomAlignObject::AsObject()
{
    if (auto *o = dynamic_cast<TAlignObject *>(this))
        return *o;
    throw EConvertError(QStringLiteral("Invalid class typecast"));
}

void TCustomAlignObject::DrawRect(TOblOkn &AObl, uint32_t AColor)
{
    TOblBufer *layer = AObl.TekBufer();
    if (!layer)
        return;
    // Calls the virtual measurements rather than using the stored boxes, so the frames follow any
    // moves made since the last measurement.
    GabsReal().Draw(*layer, AColor);
    GabsMax().Draw(*layer, AColor);
}

// --- TAlignObject -----------------------------------------------------------------

TBoundRect2P TAlignObject::Measure() const
{
    if (!Drawer)
        return {};
    return TDrawersAligner::GabaritsAt(*Drawer, MstbItem());
}

void TAlignObject::DrawTo(TOblBufer &Layer)
{
    if (Drawer)
        Drawer->DrawTo(Layer);
}

TBoundRect2P TAlignObject::GabsReal() { return FGabsReal = Measure(); }
TBoundRect2P TAlignObject::GabsMax() { return FGabsMax = Measure(); }

void TAlignObject::MoveElements(const Pnt &P)
{
    // Measure divides the box of an element with its own scale by the sheet scale, so the shift is
    // multiplied by it first. At a sheet scale of 10, a shift of 5 moves the buffer by 50, which
    // measures as 5 again.
    const Pnt p = std::abs(MstbItem()) < AlignTol ? P : P * DraftState().mstb;
    // Accumulates the shift as applied to the buffer, after scaling, and does so even when no
    // drawer is attached.
    Transform = Transform + p;
    if (Drawer)
        Drawer->OblBufer().MoveElements(p, false);
}

// Clears the running total only; the drawing stays where it is.
void TAlignObject::ResetTransform() { Transform = Pnt{}; }

bool TAlignObject::Show() { return Drawer && Drawer->Visible() && Visible; }

// --- TAlignObjectList -------------------------------------------------------------

TAlignObjectList::TAlignObjectList(TAlignObjectListParams *AParams) : TCustomAlignObject(AParams)
{
    // FModel is still null here, so the new nodes get no model yet; the root hands it down once
    // the whole tree exists.
    for (const auto &p : AParams->Items) {
        if (p->List())
            AddGroup(&p->AsList());
        else
            AddObject(&p->AsObject());
    }
}

TAlignObjectList::~TAlignObjectList() = default;

// Index must name an existing item; the list is never extended.
void TAlignObjectList::SetItem(int Index, std::unique_ptr<TCustomAlignObject> Value)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FItems[size_t(Index)] = std::move(Value);
}

TAlignObjectList *TAlignObjectList::AddGroup(TAlignObjectListParams *AParams)
{
    auto g = std::make_unique<TAlignObjectList>(AParams);
    // Passes the model to the whole new subtree, which its constructor has already filled.
    g->SetModel(FModel);
    auto *p = g.get();
    FItems.push_back(std::move(g));
    return p;
}

TAlignObject *TAlignObjectList::AddObject(TAlignObjectParams *AParams)
{
    auto o = std::make_unique<TAlignObject>(AParams);
    o->FModel = FModel;
    auto *p = o.get();
    FItems.push_back(std::move(o));
    return p;
}

// Must reach the whole subtree, because Gap reads the page offset and MoveItem finds the root
// through this pointer.
void TAlignObjectList::SetModel(TAlignViewsModel *AModel) noexcept
{
    FModel = AModel;
    for (auto &c : FItems) {
        if (c->List())
            static_cast<TAlignObjectList &>(*c).SetModel(AModel);
        else
            c->FModel = AModel;
    }
}

TAlignObjectList *TAlignObjectList::FindItemOwner(const TCustomAlignObject *AObj) noexcept
{
    // All items of this group are checked before any nested group is entered.
    for (auto &c : FItems)
        if (c.get() == AObj)
            return this;
    for (auto &c : FItems)
        if (c->List())
            if (TAlignObjectList *o = static_cast<TAlignObjectList &>(*c).FindItemOwner(AObj))
                return o;
    return nullptr;
}

// Appends to OutItems without clearing it. The group it is called on is not collected itself, only
// what lies below it.
void TAlignObjectList::GetAllItems(std::vector<TCustomAlignObject *> &OutItems, TAlignNodeClass ObjClass) const
{
    for (const auto &c : FItems) {
        if (c->List()) {
            static_cast<const TAlignObjectList &>(*c).GetAllItems(OutItems, ObjClass);
            if (ObjClass == TAlignNodeClass::ancLists || ObjClass == TAlignNodeClass::ancAll)
                OutItems.push_back(c.get());
        } else if (ObjClass != TAlignNodeClass::ancLists)
            OutItems.push_back(c.get());
    }
}

void TAlignObjectList::MoveItem(TCustomAlignObject *AItem)
{
    // Without a model the search covers only this group's own subtree.
    TAlignObjectList *root = FModel ? static_cast<TAlignObjectList *>(FModel) : this;
    TAlignObjectList *holder = root->FindItemOwner(AItem);
    if (!holder)
        return;
    auto it = std::find_if(holder->FItems.begin(), holder->FItems.end(),
                           [AItem](const auto &p) { return p.get() == AItem; });
    // Ownership is taken out before the slot is erased, since erasing would otherwise destroy the
    // node. Erasing before the push also keeps the iterator valid when the holder is this same
    // group.
    std::unique_ptr<TCustomAlignObject> item = std::move(*it);
    holder->FItems.erase(it);
    FItems.push_back(std::move(item));
}

void TAlignObjectList::DrawChild(TCustomAlignObject &Child, TOblBufer &Layer)
{
    if (Child.List()) {
        Child.DrawTo(Layer);
        return;
    }
    auto &leaf = static_cast<TAlignObject &>(Child);
    if (std::abs(leaf.MstbItem()) < AlignTol) {
        leaf.DrawTo(Layer);
        return;
    }
    // An element of its own scale: drawn into the temporary layer and placed
    // from there scaled to the sheet.
    TOblBufer &temp = TempBufer();
    // The temporary layer is shared, so leftovers from another use would be placed along with this
    // element.
    temp.AllClear();
    // Empties the layer on every way out, including an exception from drawing or placing.
    struct TEmpty
    {
        TOblBufer &B;
        ~TEmpty() { B.AllClear(); }
    } empty{temp};
    leaf.DrawTo(temp);
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Layer);
    // The factor converts from the element's scale to the sheet's: an element scale of 5 on a
    // sheet scale of 10 is placed at 0.5.
    PlaceTempBufer(Pnt{0, 0}, Pnt{0, 0}, false, 0, leaf.MstbItem() / DraftState().mstb, true, &Layer);
}

void TAlignObjectList::DrawTo(TOblBufer &Layer)
{
    for (auto &c : FItems)
        if (c->Show())
            DrawChild(*c, Layer);
}

TBoundRect2P TAlignObjectList::GabsReal()
{
    TBoundRect2P r;
    // Keeps the default rectangle out of the union, so the first shown child alone sets the
    // starting box.
    bool any = false;
    for (auto &c : FItems)
        if (c->Show()) {
            const TBoundRect2P g = c->GabsReal();
            r = any ? r + g : g;
            any = true;
        }
    return FGabsReal = r;
}

// Grows the union of the children's frames to the size CalcSizes found, keeping the edge named by
// the alignment fixed. For a width of 60 and MaxWidth of 100, left moves the right edge by 40 and
// centre moves both edges outwards by 20.
TBoundRect2P TAlignObjectList::GabsMax()
{
    TBoundRect2P u;
    bool any = false;
    for (auto &c : FItems)
        if (c->Show()) {
            const TBoundRect2P g = c->GabsMax();
            u = any ? u + g : g;
            any = true;
        }
    if (!any)
        return FGabsMax = TBoundRect2P();
    const double w = u.Width(), h = u.Height();
    switch (Params().HorizAlign) {
    case TAlignment::taLeftJustify: u.TopRight.xp = u.BottomLeft.xp + std::max(MaxWidth, w); break;
    case TAlignment::taRightJustify: u.BottomLeft.xp = u.TopRight.xp - std::max(MaxWidth, w); break;
    case TAlignment::taCenter:
        u.BottomLeft.xp -= (MaxWidth - w) / 2;
        u.TopRight.xp += (MaxWidth - w) / 2;
        break;
    }
    switch (Params().VertAlign) {
    case TVerticalAlignment::taAlignTop: u.BottomLeft.yp = u.TopRight.yp - std::max(MaxHeight, h); break;
    case TVerticalAlignment::taAlignBottom: u.TopRight.yp = u.BottomLeft.yp + std::max(MaxHeight, h); break;
    case TVerticalAlignment::taVerticalCenter:
        u.BottomLeft.yp -= (MaxHeight - h) / 2;
        u.TopRight.yp += (MaxHeight - h) / 2;
        break;
    }
    return FGabsMax = u;
}

// Hidden children stay where they are, in line with the measurements, which leave them out too.
void TAlignObjectList::MoveElements(const Pnt &P)
{
    for (auto &c : FItems)
        if (c->Show())
            c->MoveElements(P);
}

void TAlignObjectList::ResetTransform()
{
    for (auto &c : FItems)
        c->ResetTransform();
}

bool TAlignObjectList::Show()
{
    // An empty group counts as shown, whereas a group whose children are all hidden does not.
    if (FItems.empty())
        return true;
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &c) { return c->Show(); });
}

double TAlignObjectList::Gap() const noexcept
{
    const TAlignViewsModel *m = FModel;
    // The page offset is divided by the sheet scale: an offset of 10 at a scale of 5 gives a gap
    // of 2. Without a model, 10 stands in for the page's offset.
    const double offset = m ? m->Params().ViewsOffset : 10;
    return offset / DraftState().mstb;
}

bool TAlignObjectList::Placed(TCustomAlignObject &Child, std::initializer_list<TAlign> Kinds)
{
    if (!Child.Show())
        return false;
    if (std::find(Kinds.begin(), Kinds.end(), Child.Params()->Align()) == Kinds.end())
        return false;
    // Both dimensions must reach the tolerance, so a child drawn as a bare horizontal or vertical
    // line takes no place in the layout.
    const TBoundRect2P g = Child.GabsReal();
    return g.Width() >= AlignTol && g.Height() >= AlignTol;
}

void TAlignObjectList::PlacedSize(TCustomAlignObject &Child, double &W, double &H)
{
    if (Child.List()) {
        // A group's size is the one its own CalcSizes stored, so that must have run before; a leaf
        // is measured on the spot.
        const auto &g = static_cast<TAlignObjectList &>(Child);
        W = g.MaxWidth;
        H = g.MaxHeight;
    } else {
        const TBoundRect2P m = Child.GabsMax();
        W = m.Width();
        H = m.Height();
    }
}

// Top and bottom items form rows: their heights add up and the widest sets the width. Left, right
// and client items form one band between them: widths add up and the tallest sets the height. With
// two top rows 30 and 20 high, a band 40 high and a gap of 2, MaxHeight is 30 + 20 + 2, then + 40
// + 2 = 94.
void TAlignObjectList::CalcSizes()
{
    MaxWidth = MaxHeight = 0;
    // Nested groups come first, because PlacedSize reads their finished sizes below.
    for (auto &c : FItems)
        if (c->List())
            static_cast<TAlignObjectList &>(*c).CalcSizes();
    const double gap = Gap();
    int kt = 0;
    bool anyTop = false, anyBottom = false;
    for (auto &c : FItems) {
        if (!Placed(*c, {TAlign::alTop, TAlign::alBottom}))
            continue;
        double w, h;
        PlacedSize(*c, w, h);
        MaxWidth = std::max(MaxWidth, w);
        MaxHeight += h;
        // Only items with a real height earn a gap, and n of them need n - 1 gaps.
        kt += h >= AlignTol;
        (c->Params()->Align() == TAlign::alTop ? anyTop : anyBottom) = true;
    }
    MaxHeight += gap * std::max(kt - 1, 0);
    FCenterMaxHeight = 0;
    double wsum = 0;
    int ks = 0;
    for (auto &c : FItems) {
        if (!Placed(*c, {TAlign::alLeft, TAlign::alRight, TAlign::alClient}))
            continue;
        double w, h;
        PlacedSize(*c, w, h);
        FCenterMaxHeight = std::max(FCenterMaxHeight, h);
        wsum += w;
        ks += w >= AlignTol;
    }
    wsum += gap * std::max(ks - 1, 0);
    MaxWidth = std::max(MaxWidth, wsum);
    if (FCenterMaxHeight >= AlignTol) {
        MaxHeight += FCenterMaxHeight;
        if (anyTop)
            MaxHeight += gap;
        if (anyBottom)
            MaxHeight += gap;
    }
    SpreadSizes();
}

// Stretches nested groups to the room their parent gives them: rows to its full width, side groups
// to the height of the band. Sizes only grow here, and a group is stretched before its own
// children, so the extra room travels down the tree.
void TAlignObjectList::SpreadSizes()
{
    for (auto &c : FItems) {
        if (!c->List())
            continue;
        auto &g = static_cast<TAlignObjectList &>(*c);
        if (Placed(*c, {TAlign::alTop, TAlign::alBottom}))
            g.MaxWidth = std::max(g.MaxWidth, MaxWidth);
        if (Placed(*c, {TAlign::alLeft, TAlign::alRight, TAlign::alClient}))
            g.MaxHeight = std::max(g.MaxHeight, FCenterMaxHeight);
        g.SpreadSizes();
    }
}

void TAlignObjectList::AlignItems()
{
    // Nested groups are arranged first, so that from here on each can be moved as one block.
    for (auto &c : FItems)
        if (c->List() && c->Show())
            static_cast<TAlignObjectList &>(*c).AlignItems();
    // The room still free in this group; each placed item takes its share, and later kinds are
    // placed in what remains. Rows therefore go before side items, and the client comes last.
    TBoundRect2P f = GabsMax();
    if (f.Width() <= 0 || f.Height() <= 0)
        return;
    const double gap = Gap();
    for (const TAlign k : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        std::vector<TCustomAlignObject *> kind;
        for (auto &c : FItems)
            if (Placed(*c, {k}))
                kind.push_back(c.get());
        // Collects the drawings already placed for this kind, so the next item is set beside all
        // of them rather than just its neighbour.
        TCustomItemDrawer acc;
        for (size_t i = 0; i < kind.size(); ++i) {
            TCustomAlignObject &x = *kind[i];
            // Aligns across the stacking direction first; the shift along it follows separately.
            x.MoveElements(TDrawersAligner::MoveItemAlignment(f, x.GabsReal(), x));
            if (i == 0) {
                // The first item has no neighbour and goes flush against the side of the free
                // room, without a gap. For alClient the alignment above has already centred it, so
                // little or nothing is left to shift.
                const TBoundRect2P g = x.GabsReal();
                Pnt p;
                switch (k) {
                case TAlign::alTop: p.yp = f.TopRight.yp - g.TopRight.yp; break;
                case TAlign::alBottom: p.yp = f.BottomLeft.yp - g.BottomLeft.yp; break;
                case TAlign::alLeft: p.xp = f.BottomLeft.xp - g.BottomLeft.xp; break;
                case TAlign::alRight: p.xp = f.TopRight.xp - g.TopRight.xp; break;
                default: p = f.Center() - g.Center(); break;
                }
                x.MoveElements(p);
            } else if (x.List()) {
                // MoveItemOffset needs a drawer, so the group is drawn into a temporary one. The
                // scale passed is 0 because DrawTo has already brought children with their own
                // scale to the sheet's.
                TCustomItemDrawer d;
                x.DrawTo(d.OblBufer());
                x.MoveElements(TDrawersAligner::MoveItemOffset(acc, d, k, gap, 0, false));
            } else {
                auto &leaf = static_cast<TAlignObject &>(x);
                if (leaf.Drawer)
                    x.MoveElements(TDrawersAligner::MoveItemOffset(acc, *leaf.Drawer, k, gap, leaf.MstbItem(), false));
            }
            // Nothing follows the last item, so copying its drawing would be wasted work.
            // DrawChild is used so that an element with its own scale enters at its size on the
            // sheet.
            if (i + 1 < kind.size())
                DrawChild(x, acc.OblBufer());
            // A row 30 high placed at the top of a free range 0..100 leaves 0..70 for the kinds
            // that follow.
            const TBoundRect2P g = x.GabsReal();
            switch (k) {
            case TAlign::alTop: f.TopRight.yp -= g.Height(); break;
            case TAlign::alBottom: f.BottomLeft.yp += g.Height(); break;
            case TAlign::alLeft: f.BottomLeft.xp += g.Width(); break;
            case TAlign::alRight: f.TopRight.xp -= g.Width(); break;
            default: f = TBoundRect2P(); break;
            }
        }
    }
}

// --- TAlignViewsModel -------------------------------------------------------------

TAlignViewsModel::TAlignViewsModel(TAlignViewsModelParams *AParams) : TAlignObjectList(AParams)
{
    // Can only be done here, after the base constructor has built the tree.
    SetModel(this);
}

TAlignViewsModel::~TAlignViewsModel() = default;

void TAlignViewsModel::AlignDrawers()
{
    // Must come first, because AlignItems builds its frames from the MaxWidth and MaxHeight set
    // here.
    CalcSizes();
    AlignItems();
}

TAlignObject *TAlignViewsModel::FindItem(TAlignObjectType AObjType) const
{
    std::vector<TCustomAlignObject *> all;
    // Collects leaves only by default, which is what makes the casts to TAlignObject below valid.
    GetAllItems(all);
    for (TCustomAlignObject *c : all)
        if (static_cast<TAlignObject *>(c)->ObjectType() == AObjType)
            return static_cast<TAlignObject *>(c);
    return nullptr;
}

void TAlignViewsModel::SetVisible(const TCreateDrawingsParamsDrawingElemsPage &AElemsPage, bool AInvert)
{
    const std::pair<TAlignObjectType, bool> flags[] = {
        {TAlignObjectType::oTPanelBentViewDrawer, AElemsPage.PanelBentNextList},
        {TAlignObjectType::oTTableHolesCoordDrawer, AElemsPage.TableHolesCoordNextList},
        {TAlignObjectType::oTTableFGRDrawer, AElemsPage.HolesFRGTableNextList},
        {TAlignObjectType::oTCutsViewDrawer, AElemsPage.CutsNextList},
        {TAlignObjectType::oTTableButtsListDrawer, AElemsPage.ButtsNextList},
        {TAlignObjectType::oTSpecificSheetDrawer, AElemsPage.TableOperNextList},
        {TAlignObjectType::oTTablePlasticsListDrawer, AElemsPage.PlasticsTableNextList},
    };
    std::vector<TCustomAlignObject *> all;
    GetAllItems(all);
    for (TCustomAlignObject *c : all) {
        auto *leaf = static_cast<TAlignObject *>(c);
        // A leaf ends up visible when its flag equals AInvert: a set flag hides it with AInvert
        // false and shows it with AInvert true, and a clear flag does the opposite. Leaves whose
        // type is not in the table keep their Visible value.
        for (const auto &[type, flag] : flags)
            if (leaf->ObjectType() == type)
                leaf->Visible = !(flag != AInvert);
    }
}

void TAlignViewsModel::DrawToObl(TOblOkn &AObl)
{
    TOblBufer *current = AObl.TekBufer();
    std::vector<TCustomAlignObject *> all;
    GetAllItems(all);
    for (TCustomAlignObject *c : all) {
        auto *leaf = static_cast<TAlignObject *>(c);
        if (!leaf->Show())
            continue;
        // A leaf without a layer of its own is skipped when there is no current layer either.
        if (TOblBufer *to = leaf->DrawObl ? leaf->DrawObl : current)
            leaf->DrawTo(*to);
    }
    if (!DrawGabarits)
        return;
    DrawRect(AObl, 0x00FFFF);
    std::vector<TCustomAlignObject *> groups;
    // The root is not among the collected groups, so it is framed separately above in its own
    // colour.
    GetAllItems(groups, TAlignNodeClass::ancLists);
    for (TCustomAlignObject *g : groups)
        if (g->Show())
            g->DrawRect(AObl, 0xFFFF00);
}

} // namespace drawings
