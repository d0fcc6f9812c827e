#include "drawings/DrawingsDrawers.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include "platform/SysUtils.h"

#include <cmath>

namespace drawings {

// ---------------------------------------------------------------------------
// TBoundRect2P, TBoundRect4P

Pnt TBoundRect2P::Center() const noexcept
{
    return {(BottomLeft.xp + TopRight.xp) / 2, (BottomLeft.yp + TopRight.yp) / 2};
}

double TBoundRect2P::Width() const noexcept
{
    return std::fabs(TopRight.xp - BottomLeft.xp);
}

double TBoundRect2P::Height() const noexcept
{
    return std::fabs(TopRight.yp - BottomLeft.yp);
}

bool TBoundRect2P::Equals(const TBoundRect2P &Source) const noexcept
{
    return BottomLeft == Source.BottomLeft && TopRight == Source.TopRight;
}

bool TBoundRect2P::IngoingPoint(const Pnt &P) const noexcept
{
    return P.xp > BottomLeft.xp && P.xp < TopRight.xp && P.yp > BottomLeft.yp && P.yp < TopRight.yp;
}

bool TBoundRect2P::Intersect(const TBoundRect2P &Source) const noexcept
{
    const double ax1 = std::min(BottomLeft.xp, TopRight.xp), ax2 = std::max(BottomLeft.xp, TopRight.xp);
    const double ay1 = std::min(BottomLeft.yp, TopRight.yp), ay2 = std::max(BottomLeft.yp, TopRight.yp);
    const double bx1 = std::min(Source.BottomLeft.xp, Source.TopRight.xp);
    const double bx2 = std::max(Source.BottomLeft.xp, Source.TopRight.xp);
    const double by1 = std::min(Source.BottomLeft.yp, Source.TopRight.yp);
    const double by2 = std::max(Source.BottomLeft.yp, Source.TopRight.yp);
    return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

void TBoundRect2P::Draw(TOblBufer &AOblBufer, uint32_t Color) const
{
    // AddBlock redirects new elements into the block: put the target back.
    TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
    TBlock *block = AddBlock(AOblBufer, QStringLiteral("Rect"), false);
    const TPColor cl{Color, false};
    TOblBufer *b = &block->Structur;
    AddLin(b, cl, ltMain, 0, 0, 0, LIN{BottomLeft, BottomRight()});
    AddLin(b, cl, ltMain, 0, 0, 0, LIN{BottomLeft, TopLeft()});
    AddLin(b, cl, ltMain, 0, 0, 0, LIN{TopRight, TopLeft()});
    AddLin(b, cl, ltMain, 0, 0, 0, LIN{TopRight, BottomRight()});
}

TBoundRect2P operator+(const TBoundRect2P &A, const TBoundRect2P &B) noexcept
{
    return {Pnt{std::min(A.BottomLeft.xp, B.BottomLeft.xp), std::min(A.BottomLeft.yp, B.BottomLeft.yp)},
            Pnt{std::max(A.TopRight.xp, B.TopRight.xp), std::max(A.TopRight.yp, B.TopRight.yp)}};
}

double TBoundRect4P::Width() const noexcept
{
    return std::fabs(Right.xp - Left.xp);
}

double TBoundRect4P::Height() const noexcept
{
    return std::fabs(Bottom.yp - Top.yp);
}

// ---------------------------------------------------------------------------
// TCustomItemDrawer

TCustomItemDrawer::TCustomItemDrawer()
    : FOwnBufer(std::make_unique<TOblBufer>(DrawerLayerNumber)), FOblBufer(FOwnBufer.get())
{
}

TCustomItemDrawer::~TCustomItemDrawer() = default;

void TCustomItemDrawer::Clear()
{
    FOblBufer->AllClear();
}

void TCustomItemDrawer::Assign(const TCustomItemDrawer &Src)
{
    (void)Src;
}

void TCustomItemDrawer::SetDrBufer(TOblBufer *ABufer)
{
    if (!ABufer || ABufer == FOwnBufer.get()) {
        RevertBufer();
        return;
    }
    // Lending again keeps the own layer waiting, not the layer lent before.
    FOldBufer = FOwnBufer.get();
    FOblBufer = ABufer;
}

void TCustomItemDrawer::RevertBufer() noexcept
{
    if (!FOldBufer)
        return;
    FOblBufer = FOldBufer;
    FOldBufer = nullptr;
}

bool TCustomItemDrawer::Visible() const noexcept
{
    return FOblBufer->Count() > 0;
}

void TCustomItemDrawer::DrawTo(TOblBufer &AOblBufer) const
{
    AOblBufer.CopyObl(*FOblBufer);
}

TBoundRect2P TCustomItemDrawer::Gabarits() const
{
    Pnt p1, p2;
    FOblBufer->Gabarit(p1, p2);
    return TBoundRect2P(p1, p2) / DraftState().mstb;
}

TBoundRect4P TCustomItemDrawer::Gabarits4P() const
{
    // The layer's outline points are in drawing units already.
    TBoundRect4P r;
    FOblBufer->MinMaxPnt(r.Left, r.Right, r.Bottom, r.Top);
    if (r.Left.xp > r.Right.xp)
        return {};
    return r;
}

void TCustomItemDrawer::CalcObjectsRects()
{
    FObjectsRects.clear();
    struct Walk
    {
        static void Run(const TOblBufer &B, std::vector<TBoundRect2P> &Out)
        {
            for (int i = 0; i < B.Count(); ++i) {
                TElement &e = *B.Items(i);
                if (const TOblBufer *nested = e.NestedBufer()) {
                    Run(*nested, Out);
                    continue;
                }
                Pnt a, b;
                e.Gabarit(a, b);
                Out.emplace_back(a, b);
            }
        }
    };
    Walk::Run(*FOblBufer, FObjectsRects);
}

// ---------------------------------------------------------------------------
// TDrawerList

TDrawerList::~TDrawerList() = default;

TCustomItemDrawer *TDrawerList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

int TDrawerList::IndexOf(const TCustomItemDrawer *ADrawer) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == ADrawer)
            return int(i);
    return -1;
}

void TDrawerList::AddOwned(std::unique_ptr<TCustomItemDrawer> ADrawer)
{
    if (!FOwnsObjects)
        throw EListError(QStringLiteral("The drawer list does not own its drawers"));
    FItems.push_back(ADrawer.get());
    FOwned.push_back(std::move(ADrawer));
}

void TDrawerList::Add(TCustomItemDrawer *ADrawer)
{
    if (FOwnsObjects)
        throw EListError(QStringLiteral("The drawer list owns its drawers"));
    FItems.push_back(ADrawer);
}

void TDrawerList::Delete(int Index)
{
    TCustomItemDrawer *d = Items(Index);
    FItems.erase(FItems.begin() + Index);
    for (auto it = FOwned.begin(); it != FOwned.end(); ++it)
        if (it->get() == d) {
            FOwned.erase(it);
            break;
        }
}

void TDrawerList::Remove(const TCustomItemDrawer *ADrawer)
{
    const int i = IndexOf(ADrawer);
    if (i >= 0)
        Delete(i);
}

void TDrawerList::Clear() noexcept
{
    FItems.clear();
    FOwned.clear();
}

TBoundRect2P TDrawerList::Gabarits() const
{
    if (FItems.empty())
        return {};
    TBoundRect2P r = FItems.front()->Gabarits();
    for (size_t i = 1; i < FItems.size(); ++i)
        r += FItems[i]->Gabarits();
    return r;
}

// ---------------------------------------------------------------------------
// TCustomItemsDrawer

TCustomItemsDrawer::TCustomItemsDrawer(bool AOwnsObjects) : FList(AOwnsObjects) {}

TCustomItemsDrawer::~TCustomItemsDrawer() = default;

void TCustomItemsDrawer::Draw()
{
    Clear();
    for (TCustomItemDrawer *d : FList)
        d->DrawTo(OblBufer());
}

// ---------------------------------------------------------------------------
// TCachedFragments

TCachedFragment::TCachedFragment() : OblBuf(std::make_unique<TOblBufer>(DrawerLayerNumber)) {}

TCachedFragment::~TCachedFragment() = default;

TCachedFragment *TCachedFragments::GetFragment(const QString &AFileName)
{
    (void)AFileName;
    return nullptr;
}

void TCachedFragments::Clear() noexcept {}

int TCachedFragments::Count() noexcept
{
    return 0;
}

// ---------------------------------------------------------------------------
// The hole-symbol legend

void FillHolesFRGLegend(IHolesFRGLegend &ALegend, const std::vector<TDrilledHole *> &AHoles,
                        const TVtFastSymbols &Symbols, bool AFacesOnly)
{
    (void)ALegend;
    (void)AHoles;
    (void)Symbols;
    (void)AFacesOnly;
}

} // namespace drawings
