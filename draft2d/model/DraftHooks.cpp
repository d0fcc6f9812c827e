#include "draft2d/model/DraftHooks.h"

IDraftHooks::~IDraftHooks() = default;

void IDraftHooks::FindNearestElem(TOblBufer &, const Pnt &, const Pnt &, Primitiv &Rec)
{
    Rec.npr = 0;
}

void IDraftHooks::FindNearestElemRec(TOblBufer &, const Pnt &, const Pnt &, Primitiv &Rec)
{
    Rec.npr = 0;
}

bool IDraftHooks::FindCharacteristicPoint(TOblBufer &, const Pnt &, Pnt &, bool, bool, double)
{
    return false;
}

void IDraftHooks::ClearSheetScreen() {}
void IDraftHooks::DrawLskMark(double, double) {}
void IDraftHooks::DrawPointMark(const Pnt &) {}

bool IDraftHooks::BeginSnapRaster()
{
    return false;
}

void IDraftHooks::AddSnapPoint(int, const Pnt &) {}
void IDraftHooks::UpdateContent() {}

bool IDraftHooks::ConstructionCommandActive()
{
    return false;
}

void IDraftHooks::RenumberBufferFasteners(TOblBufer &) {}

TKrepeg *IDraftHooks::CopyKrepeg(const TKrepeg &)
{
    return nullptr;
}

// Without the legacy panel model no fastener is ever made, so none is freed.
void IDraftHooks::FreeKrepeg(TKrepeg *) noexcept {}
void IDraftHooks::RebuildPanelDrawing(TElement &) {}

bool IDraftHooks::IsSborkaAsBlock(const TElement &)
{
    return false;
}

bool IDraftHooks::DrawSpline(int, const TPColor &, uint16_t, std::span<const double>, std::span<const double>, double)
{
    return false;
}

IDraftHooks &DraftHooks()
{
    // The stand-ins keep no state: one object serves every thread.
    static IDraftHooks standIns;
    IDraftHooks *h = DraftState().Hooks;
    return h ? *h : standIns;
}

void SetDraftHooks(IDraftHooks *Hooks) noexcept
{
    DraftState().Hooks = Hooks;
}

TDraftHooksScope::TDraftHooksScope(IDraftHooks *Hooks) noexcept : FOld(DraftState().Hooks)
{
    DraftState().Hooks = Hooks;
}

TDraftHooksScope::~TDraftHooksScope()
{
    DraftState().Hooks = FOld;
}
