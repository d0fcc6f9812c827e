#include "draft2d/model/DraftHooks.h"


IDraftHooks::~IDraftHooks() = default;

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

void IDraftHooks::RenumberBufferFasteners(TOblBufer &Buffer)
{
    LegacyHooks().RenumberBufferFasteners(Buffer);
}

// Copy and release each look up the legacy hooks anew, so the hooks registered at release must be
// able to free what the earlier ones copied.
TKrepeg *IDraftHooks::CopyKrepeg(const TKrepeg &K)
{
    return LegacyHooks().CopyKrepeg(K);
}

void IDraftHooks::FreeKrepeg(TKrepeg *K) noexcept
{
    LegacyHooks().FreeKrepeg(K);
}

void IDraftHooks::RebuildPanelDrawing(TElement &Panel)
{
    LegacyHooks().RebuildPanelDrawing(Panel);
}

bool IDraftHooks::IsSborkaAsBlock(const TElement &E)
{
    return LegacyHooks().IsSborkaAsBlock(E);
}

// --- Legacy panel model's stand-ins ---
ILegacyHooks::~ILegacyHooks() = default;

TKrepeg *ILegacyHooks::CopyKrepeg(const TKrepeg &)
{
    return nullptr;
}

// Without the legacy panel model no fastener is ever made, so none is freed.
void ILegacyHooks::FreeKrepeg(TKrepeg *) noexcept {}
void ILegacyHooks::RebuildPanelDrawing(TElement &) {}

bool ILegacyHooks::IsSborkaAsBlock(const TElement &)
{
    return false;
}

void ILegacyHooks::RebuildPanelDrawings(TOblOkn &) {}
void ILegacyHooks::PostProcessSheet(TOblOkn *, TOblBufer *, int32_t &, int) {}
void ILegacyHooks::MergePanelHoles(bool, TOblOkn *, TOblBufer *, int) {}
void ILegacyHooks::RenumberBufferFasteners(TOblBufer &) {}

TElement *ILegacyHooks::ReadPanelRecord(TVtStreamWrapper &, TOblBufer &, int, bool, const TElemRecordReader &)
{
    return nullptr;
}

TElement *ILegacyHooks::ReadFurnitureRecord(TVtStreamWrapper &, TOblBufer &, int)
{
    return nullptr;
}

TElement *ILegacyHooks::ReadSborkaRecord(TVtStreamWrapper &, TOblBufer &, int, int32_t, const TElemRecordReader &)
{
    return nullptr;
}

ILegacyHooks &LegacyHooks()
{
    static ILegacyHooks standIns;
    ILegacyHooks *h = DraftState().LegacyHooks;
    return h ? *h : standIns;
}

ILegacyHooks *SetLegacyHooks(ILegacyHooks *Hooks) noexcept
{
    ILegacyHooks *old = DraftState().LegacyHooks;
    DraftState().LegacyHooks = Hooks;
    return old;
}
// --- end of the legacy stand-ins ---

void IDraftHooks::DrawSpecialLine(int, uint32_t, int, int, int, const LIN &, TOblBufer *, double) {}
void IDraftHooks::DrawPointElem(int, uint32_t, const Pnt &) {}

bool IDraftHooks::DrawSpline(int, const TPColor &, uint16_t, std::span<const double>, std::span<const double>, double)
{
    return false;
}

// --- Composites' stand-ins ---
void IDraftHooks::DrawHatch(uint16_t, int16_t, TOblBufer &, int, const TPColor &, double) {}

bool IDraftHooks::RegenerateSpecznak(TElement &, double)
{
    return false;
}

bool IDraftHooks::SpecznakBuildersAvailable()
{
    return false;
}

bool IDraftHooks::ReadSpecznakTexts(const TElement &, std::array<QString, 4> &)
{
    return false;
}

// BasePoint is left as it was, so a caller must not count on a result unless builders are
// registered.
void IDraftHooks::BuildSpecznak(int, const Pnt &, const LIN &, const std::array<QString, 4> &, uint16_t, uint16_t,
                                Pnt &)
{
}

void IDraftHooks::PlaceSpecznakText(const Pnt &, const StrTxtNew &, double, double) {}

bool IDraftHooks::RazmerBuildersAvailable()
{
    return false;
}

void IDraftHooks::ReplaceRazmTexts(const TElement &, TElement &, const std::function<Pnt(const Pnt &)> &, bool) {}
void IDraftHooks::RebuildRazmer(const TElement &, const std::array<LIN, 3> &) {}

// --- end of the composites' stand-ins ---

IDraftHooks &DraftHooks()
{
    // The stand-ins keep no state: one object serves every thread.
    static IDraftHooks standIns;
    IDraftHooks *h = DraftState().Hooks;
    return h ? *h : standIns;
}

// The previous hooks are not returned; use TDraftHooksScope where they have to come back.
void SetDraftHooks(IDraftHooks *Hooks) noexcept
{
    DraftState().Hooks = Hooks;
}

// The old pointer is saved in the initializer, before the body overwrites it. Nested scopes must
// end in reverse order.
TDraftHooksScope::TDraftHooksScope(IDraftHooks *Hooks) noexcept : FOld(DraftState().Hooks)
{
    DraftState().Hooks = Hooks;
}

// Writes to the drafting state of the thread that runs it, so the scope must end on the thread
// that created it.
TDraftHooksScope::~TDraftHooksScope()
{
    DraftState().Hooks = FOld;
}

void IDraftHooks::PostProcessSheet(TOblOkn *Document, TOblBufer *Buffer, int32_t &Counter, int Version)
{
    LegacyHooks().PostProcessSheet(Document, Buffer, Counter, Version);
}

void IDraftHooks::MergePanelHoles(bool Older, TOblOkn *Document, TOblBufer *Buffer, int Version)
{
    LegacyHooks().MergePanelHoles(Older, Document, Buffer, Version);
}

// Unlike its neighbours this is not passed on to the legacy hooks: without an override,
// annotations keep their size.
void IDraftHooks::RescaleAnnotations(TOblBufer &, double) {}
