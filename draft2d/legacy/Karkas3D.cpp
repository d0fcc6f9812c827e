#include "draft2d/legacy/Karkas3D.h"

#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/RWFiles.h"
#include "platform/SysUtils.h"

ILegacyPanelHooks::~ILegacyPanelHooks() = default;

void ILegacyPanelHooks::NewDraw(TBlockM &Panel)
{
    Panel.NewDraw();
}

void ILegacyPanelHooks::NewDrawP(TBlockM &Panel)
{
    Panel.NewDrawP();
}
void ILegacyPanelHooks::NewKromka(TBlockM &Panel)
{
    Panel.NewKromka();
}

// With ris set the panel itself is transformed; otherwise gde is ignored and a placed copy is
// drawn from a scratch buffer.
bool ILegacyPanelHooks::Affin(TBlockM &Panel, bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov,
                              bool ris)
{
    if (ris) {
        Panel.AffinPanel(gde, fi, dx, dy, ms, tpov);
        return true;
    }
    // The rubber image is the copy placing makes, redrawn from its data (the
    // stored picture may differ, and a quarter turn changes the panel's
    // type); it takes no number and is thrown away after drawing.
    TDraftState &st = DraftState();
    // Declared outside the inner block so that the copy outlives the two scopes: numbering and
    // output buffer are restored before drawing starts.
    TOblBufer scratch(TempLayerNumber);
    {
        TDraftValueScope<bool> keep(st.NoRenumberPanel, true);
        TDraftValueScope<TOblBufer *> out(st.OutBufer, &scratch);
        Panel.AffinPanel(false, fi, dx, dy, ms, tpov);
    }
    // The qualified call bypasses virtual dispatch; angle 0, shift 0 and scale 1 are neutral
    // because the copy is already placed.
    for (int i = 0; i < scratch.Count(); ++i)
        if (auto *s = dynamic_cast<TStructurs *>(scratch.Items(i)))
            s->TStructurs::Affin(false, 0, 0, 0, 1, Pnt{}, false);
    return true;
}

bool ILegacyPanelHooks::LinRN(TBlockM &Panel, bool gde, double dx, double dy)
{
    return Panel.StretchPanel(gde, dx, dy);
}

Pnt3 ILegacyPanelHooks::PanelDrawingPoint3D(const TBlockM &Panel, const Pnt &P, double Depth)
{
    // Starts as zeros, so a routine that leaves it alone yields (0, 0, 0).
    legacy::ZPoint3D r;
    legacy::PanelDrawingPoint3D(Panel, P, r, Depth);
    return {r.x, r.y, r.z};
}

Pnt3 ILegacyPanelHooks::PanelPlastikPoint(const TBlockM &Panel, double Dist)
{
    legacy::ZPoint3D r;
    legacy::PanelPlastikPoint(Panel, r, Dist);
    return {r.x, r.y, r.z};
}

std::unique_ptr<TElement> ILegacyPanelHooks::PanelEdgeHoleBody(const TBlockM &Panel, const Pnt &P, double S,
                                                               double Angle, double Depth, double Diam)
{
    std::unique_ptr<TBlockM> body;
    legacy::PanelEdgeHoleBody(Panel, P, body, Diam, Depth, Angle, S);
    return body;
}

void ILegacyPanelHooks::BuildNoteSign(int, const Pnt &, const Pnt &, double, const QString &, const QString &,
                                      const QString &, const QString &)
{
}

bool ILegacyPanelHooks::ReadFragment(const QString &FileName, TOblBufer &Buffer, Pnt &Base)
{
    // The groove's profile needs content: an empty fragment is no profile.
    TDraftState &st = DraftState();
    // Both scopes are given the present value, so nothing changes on entry; what the reader writes
    // to the base point and the error text is undone on return.
    TDraftValueScope<Pnt> keepBase(st.KomPoints[3], st.KomPoints[3]);
    TDraftValueScope<QString> keepError(st.PendingError, st.PendingError);
    double mm = 1;
    try {
        if (!TRWFiles::ReadFrgFromFileMstb(FileName, Buffer, mm) || Buffer.Count() == 0)
            return false;
    } catch (const EStreamError &) {
        return false;
    }
    // Copied out before keepBase restores the old point.
    Base = st.KomPoints[3];
    return true;
}

namespace {

thread_local ILegacyPanelHooks *ThreadPanelHooks = nullptr;

// The legacy panel model as the drafting model reaches it.
class TLegacyModel final : public ILegacyHooks
{
public:
    // Ownership passes to the caller as a raw pointer; FreeKrepeg is the matching release.
    TKrepeg *CopyKrepeg(const TKrepeg &K) override { return K.Copy().release(); }
    void FreeKrepeg(TKrepeg *K) noexcept override { delete K; }
    void RebuildPanelDrawing(TElement &Panel) override
    {
        if (Panel.nom == ekBlockM)
            PanelHooks().NewDraw(static_cast<TBlockM &>(Panel));
    }
    void RebuildPanelDrawings(TOblOkn &Document) override { RedrawPanelsOfSheet(Document); }
    void PostProcessSheet(TOblOkn *Document, TOblBufer *, int32_t &Counter, int Version) override
    {
        // A whole sheet (its views), else the temporary buffer.
        RenumberPanelsAfterRead(Document, Document != nullptr, Counter, Version);
    }
    // Without the leading :: the call would find this member, whose parameters match, and recurse
    // without end.
    void MergePanelHoles(bool Older, TOblOkn *Document, TOblBufer *Buffer, int Version) override
    {
        ::MergePanelHoles(Older, Document, Buffer, Version);
    }
    void RenumberBufferFasteners(TOblBufer &Buffer) override { RenumberFastenersInBuffer(Buffer); }
    bool IsSborkaAsBlock(const TElement &E) override
    {
        if (E.nom != ekSborkaM)
            return false;
        const TSPM &d = static_cast<const TSborkaM &>(E).DopParamSborka;
        // The count is tested first, then the type tag, so znar is read just for an existing
        // real-valued parameter.
        return d.Count() > dsPickMode && d.Items(dsPickMode).tip == TPM::tipReal && d.Items(dsPickMode).znar == 1;
    }
    TElement *ReadPanelRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, bool OldLayout,
                              const TElemRecordReader &Nested) override
    {
        return ::ReadPanelRecord(Stream, Target, Version, OldLayout, Nested);
    }
    TElement *ReadFurnitureRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version) override
    {
        return ::ReadFurnitureRecord(Stream, Target, Version);
    }
    TElement *ReadSborkaRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, int32_t Count,
                               const TElemRecordReader &Nested) override
    {
        return ::ReadSborkaRecord(Stream, Target, Version, Count, Nested);
    }
};

} // namespace

ILegacyPanelHooks &PanelHooks()
{
    static ILegacyPanelHooks standIns;
    return ThreadPanelHooks ? *ThreadPanelHooks : standIns;
}

// Handing back the previous pointer lets a caller nest registrations and restore the old one
// afterwards.
ILegacyPanelHooks *SetPanelHooks(ILegacyPanelHooks *Hooks) noexcept
{
    ILegacyPanelHooks *old = ThreadPanelHooks;
    ThreadPanelHooks = Hooks;
    return old;
}

void RegisterLegacyPanelModel()
{
    // Stateless: one object serves every thread that registers it.
    static TLegacyModel model;
    SetLegacyHooks(&model);
}
