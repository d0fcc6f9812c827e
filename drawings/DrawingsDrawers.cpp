/*
 * Holds the drawing layers that make up a drawing, the rectangles that measure them, and the
 * fragments read from files to fill them. A drawer collects elements in a buffer of its own, or in
 * one lent to it for a while, and drawing, measuring and copying all work on whichever buffer is
 * current. Lists of drawers merge extents, and a composite drawer copies its items' buffers into
 * its own. File fragments pass through shared draft state (the output buffer, the base point, the
 * scale and the temporary buffer), so code that uses them reads or restores that state at set
 * moments. The hole legend at the end joins these steps: it picks a fragment per hole, reads it,
 * and places it in a legend drawer's block.
 */
#include "drawings/DrawingsDrawers.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"

#include "core/Localization.h"
#include "draft2d/model/RWFiles.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace drawings {

// ---------------------------------------------------------------------------
// TBoundRect2P, TBoundRect4P

Pnt TBoundRect2P::Center() const noexcept
{
    return {(BottomLeft.xp + TopRight.xp) / 2, (BottomLeft.yp + TopRight.yp) / 2};
}

// The absolute value keeps the size positive even when the corners are stored in swapped order.
double TBoundRect2P::Width() const noexcept
{
    return std::fabs(TopRight.xp - BottomLeft.xp);
}

double TBoundRect2P::Height() const noexcept
{
    return std::fabs(TopRight.yp - BottomLeft.yp);
}

// Compares corner with corner, so the same area described with swapped corners does not count as
// equal.
bool TBoundRect2P::Equals(const TBoundRect2P &Source) const noexcept
{
    return BottomLeft == Source.BottomLeft && TopRight == Source.TopRight;
}

// Strictly inside: a point on an edge gives false. The corners are not sorted here, so a rectangle
// whose BottomLeft lies above or to the right of TopRight contains no point.
bool TBoundRect2P::IngoingPoint(const Pnt &P) const noexcept
{
    return P.xp > BottomLeft.xp && P.xp < TopRight.xp && P.yp > BottomLeft.yp && P.yp < TopRight.yp;
}

// Sorts the corners of both rectangles first, so their order does not matter. Touching counts as
// meeting: x ranges 0..10 and 10..20 pass, since 0 <= 20 and 10 <= 10, provided the y ranges meet
// too.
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

// The smallest rectangle around both, relying on each having its corners in order: (0,0)-(10,5)
// with (8,-2)-(20,3) gives (0,-2)-(20,5).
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

// Copies nothing at this level; the drawn elements and the buffer redirection stay with each
// drawer.
void TCustomItemDrawer::Assign(const TCustomItemDrawer &Src)
{
    (void)Src;
}

// Redirects drawing into a buffer owned elsewhere. Only the pointer is kept, so the lent buffer
// must live until RevertBufer or the next SetDrBufer. Null, or the drawer's own buffer, ends the
// lending instead.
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

// FOldBufer is set only while a buffer is lent, so a call without a lending, or a second call,
// changes nothing.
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

// The buffer reports its extent multiplied by the current scale, so it is divided by mstb to get
// drawing units. The result therefore depends on the draft scale being the one the elements are
// measured with.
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
    // Left beyond Right means that no outline point was found, and a default rectangle is returned
    // instead of the inverted one.
    if (r.Left.xp > r.Right.xp)
        return {};
    return r;
}

// Rebuilds the list with one rectangle per simple element. Blocks are entered recursively and add
// no rectangle of their own, so the gaps between a block's parts stay visible. The values are kept
// as Gabarit gives them, without the division by mstb made in Gabarits.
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

// Every drawer of an owning list stands in both FItems, which gives the order, and FOwned, which
// holds its life. On a list that does not own, this throws and the drawer passed in is destroyed
// with the argument.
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

// An index out of range raises the list error before anything changes. The search in FOwned goes
// by pointer, and finds nothing in a list that does not own, so there the drawer itself survives.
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

// Takes out the first occurrence only, and ignores a drawer that is not in the list.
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
    // Starts from the first drawer's extent, because a default rectangle would itself take part in
    // the minimum and maximum.
    TBoundRect2P r = FItems.front()->Gabarits();
    for (size_t i = 1; i < FItems.size(); ++i)
        r += FItems[i]->Gabarits();
    return r;
}

// ---------------------------------------------------------------------------
// TCustomItemsDrawer

TCustomItemsDrawer::TCustomItemsDrawer(bool AOwnsObjects) : FList(AOwnsObjects) {}

TCustomItemsDrawer::~TCustomItemsDrawer() = default;

// The items are not asked to draw themselves here: the base DrawTo copies what a buffer already
// holds, so they must be drawn beforehand. List order decides the order of copying.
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

namespace {

// The fragments of the drawing run, in reading order, and their index by
// the lower-cased file name; one cache per thread, so a drawing run on a
// worker thread never meets another's.
struct TDrawersFragmentCache
{
    std::vector<std::unique_ptr<TCachedFragment>> Items;
    QHash<QString, TCachedFragment *> ByName;
};

TDrawersFragmentCache &DrawersFragmentCache()
{
    thread_local TDrawersFragmentCache cache;
    return cache;
}

} // namespace

// Gives the cached fragment or reads it, null when the reading fails. A failure is not stored, so
// the next call tries the file again. The pointer belongs to the cache and stays valid until
// Clear, even as the cache grows, because each entry is allocated separately.
TCachedFragment *TCachedFragments::GetFragment(const QString &AFileName)
{
    TDrawersFragmentCache &cache = DrawersFragmentCache();
    QString key = AFileName.toLower();
    if (TCachedFragment *hit = cache.ByName.value(key))
        return hit;
    auto entry = std::make_unique<TCachedFragment>();
    entry->FileName = std::move(key);
    try {
        // The file is opened by the name as given; the lower-cased one serves only as the key,
        // since it may not exist on a case-sensitive file system.
        if (!TRWFiles::ReadFrgFromFileMstb(AFileName, *entry->OblBuf, entry->FrgMstb))
            return nullptr;
    } catch (const EStreamError &) {
        return nullptr;
    }
    // The base point comes from shared draft state, so it is saved right after the read, before
    // another fragment can replace it.
    entry->P = DraftState().KomPoints[3];
    TCachedFragment *r = entry.get();
    cache.ByName.insert(r->FileName, r);
    cache.Items.push_back(std::move(entry));
    return r;
}

// Empties the calling thread's cache only; fragment pointers handed out on this thread are
// dangling afterwards.
void TCachedFragments::Clear() noexcept
{
    TDrawersFragmentCache &cache = DrawersFragmentCache();
    cache.ByName.clear();
    cache.Items.clear();
}

int TCachedFragments::Count() noexcept
{
    return int(DrawersFragmentCache().Items.size());
}

// ---------------------------------------------------------------------------
// The hole-symbol legend

void FillHolesFRGLegend(IHolesFRGLegend &ALegend, const std::vector<TDrilledHole *> &AHoles,
                        const TVtFastSymbols &Symbols, bool AFacesOnly)
{
    // The legend is left as it is when no parameter set is active or when HolesFRGDraw is on.
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    if (!set || !set->Drawing->AdvParams->HolesFRGDraw)
        return;
    for (TDrilledHole *hole : AHoles) {
        // Where the hole refers to an OldHole, the drilling mode and depth come from that one,
        // while the name and diameter still come from the hole itself.
        const bool blind = (hole->OldHole ? hole->OldHole->DrillMode : hole->DrillMode) == hdmBlind;
        const double depth = hole->OldHole ? hole->OldHole->Depth : hole->Depth;
        TVtHoleSymbol *symbol = Symbols.FindHole(HoleFastName(*hole), blind, depth, hole->Diameter());
        if (!symbol)
            continue;
        const bool through = THoleType::IsSkvoznHole(*hole), edge = THoleType::IsTorecHole(*hole);
        if (AFacesOnly && (through || edge))
            continue;
        QString file;
        TTableFGRHoleType kind;
        // The first matching test wins, so a hole that is both front and through counts as front.
        // Through holes share the front fragment and differ only in the kind passed to the legend.
        if (THoleType::IsFrontHole(*hole)) {
            file = symbol->FrontFragment;
            kind = tfhtFront;
        } else if (through) {
            file = symbol->FrontFragment;
            kind = tfhtSkvozn;
        } else if (THoleType::IsBackHole(*hole)) {
            file = symbol->BackFragment;
            kind = tfhtBack;
        } else if (edge) {
            file = symbol->TorecFragment;
            kind = tfhtTorec;
        } else {
            continue;
        }
        // Checked before Add, so a symbol without a fragment file gets no legend entry.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        TCustomItemDrawer *item = ALegend.Add(file, symbol, kind);
        if (!item)
            continue;
        TOblBufer &temp = TempBufer();
        temp.AllClear();
        double mstb = 1;
        try {
            if (!TRWFiles::ReadFrgFromFileMstb(file, temp, mstb)) {
                temp.AllClear();
                continue;
            }
        } catch (const EStreamError &) {
            temp.AllClear();
            continue;
        }
        // Taken before the elements are edited and placed, as it must be the point left by this
        // read.
        const Pnt base = DraftState().KomPoints[3];
        temp.DeleteMebelElems();
        item->Clear();
        {
            // AddBlock redirects output into the new block; the scope restores the target, while
            // the item itself keeps pointing at the block's contents so that the fragment lands
            // inside it.
            TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
            TBlock *block = AddBlock(item->OblBufer(), TranslateText("Фрагмент отверстия"), false);
            item->SetDrBufer(&block->Structur);
        }
        {
            TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
            // The fragment is rescaled from its file scale to the draft's: a file scale of 2 in a
            // draft of 4 gives a factor of 0.5. Its base point is passed along with the target
            // point 0,0.
            PlaceTempBufer(Pnt{0, 0}, base, true, 0, mstb / DraftState().mstb, true, &item->OblBufer());
        }
        // Makes the item's own layer current again, now holding the block. Otherwise the next
        // Clear or DrawTo would act on the block's contents alone.
        item->RevertBufer();
        temp.AllClear();
    }
}

} // namespace drawings
