/*
 * Implements a drawing as a tree: a document owns views, each view owns layers, and a layer is a
 * buffer of elements. The active document, active view, layer table, scale and zoom window live in
 * one shared state object, so switching document or view means reloading that state from the owned
 * objects. Activate leads to SetTekwid, which fills the layer table, picks the active layer and
 * rescales the window before anything is drawn. Drawing, searching and measuring walk the views
 * and layers, converting between each view's own scale and the current one. The free functions
 * handle zoom history and rescaling, and a keeper object saves the shared state and puts it back
 * when it is destroyed.
 */
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/geom.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Bounds the layers of a view that goes into the shared layer table; FillLayerTable and AddS raise
// a range error beyond it.
constexpr int MaxLayers = 256;
// Start value for the best distance in the searches; a hit has to be nearer than this to be kept.
constexpr double NothingFound = 1e21;
// Picks farther than this many screen pixels are dropped by the aperture
// rule of the view searches.
constexpr double AperturePixels = 20;

// State 3 takes a view out of drawing, searching and measuring. SetTekwid uses 1 for the current
// view and 2 for the others, and leaves a 3 on views it does not select.
bool SwitchedOff(uint8_t State)
{
    return State == 3;
}

// Every element of B and of the nested buffers of blocks and assemblies.
template <class F>
void ForEditElements(TOblBufer &B, F &&Fn)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement &e = *B.Items(i);
        // A container is passed to Fn before its contents, so Fn sees both the block and the
        // elements inside it.
        Fn(e);
        if (e.nom == ekBlock || e.nom == ekSborkaM)
            if (TOblBufer *n = e.NestedBufer())
                ForEditElements(*n, Fn);
    }
}

// Walks the same tree as ForEditElements but stops at the first element for which Fn is true.
template <class F>
bool AnyEditElement(const TOblBufer &B, F &&Fn)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        if (Fn(e))
            return true;
        if (e.nom == ekBlock || e.nom == ekSborkaM)
            if (const TOblBufer *n = e.NestedBufer(); n && AnyEditElement(*n, Fn))
                return true;
    }
    return false;
}

// The record's coordinates from view model units into the current view's.
void ScaleRecord(Primitiv &R, double k, bool Geometry)
{
    R.pl = R.pl * k;
    R.MIN *= k;
    if (!Geometry)
        return;
    // Each kind keeps its coordinates in different fields, and a circle's radius is scaled like a
    // length. Kinds not listed get just pl and MIN scaled.
    switch (R.npr) {
    case ekLin:
        R.L.pl1 = R.L.pl1 * k;
        R.L.pl2 = R.L.pl2 * k;
        break;
    case ekOkr:
        R.O.pl1 = R.O.pl1 * k;
        R.O.RO *= k;
        break;
    case ekDug:
        R.D.pl1 = R.D.pl1 * k;
        R.D.pl2 = R.D.pl2 * k;
        R.D.pl3 = R.D.pl3 * k;
        break;
    case ekText:
        R.tt.tp = R.tt.tp * k;
        R.tt.tk = R.tt.tk * k;
        break;
    default:
        break;
    }
}

// The zoom and window origin that centre the sheet box p1-p2 in the window.
void FitTo(const Pnt &p1, const Pnt &p2)
{
    TDraftState &s = DraftState();
    // Worked case: a 100 by 50 box in a 204 by 104 mm window gives kf = min(200/100, 100/50) = 2.
    // The window then shows 102 by 52 sheet units, so the origin moves 1 unit before p1 on both
    // axes. Division by mstb turns the sheet position into view units.
    const double w = p2.xp - p1.xp, h = p2.yp - p1.yp;
    const double kf = CalcFitScale(w, h);
    s.Xokno = (p1.xp - (s.OknoMmX / kf - w) / 2) / s.mstb;
    s.Yokno = (p1.yp - (s.OknoMmY / kf - h) / 2) / s.mstb;
    s.KFokno = kf;
}

} // namespace

// ---------------------------------------------------------------------------
// TOblWid

TOblWid::TOblWid(const QString &imj, double ms) : ImjW(imj), MstbW(ms)
{
    const TDraftState &s = DraftState();
    // A view starts with two layers, and much of the code relies on these positions: index 0 is
    // the base layer, skipped by name lookups and text replacement, and index 1 is the first
    // working layer, marked active by SostS = 1.
    auto base = std::make_unique<TOblBufer>(0);
    base->ImjS = QStringLiteral("0");
    base->Color = s.LineTypeColors[0].Color;
    auto first = std::make_unique<TOblBufer>(1);
    first->ImjS = TranslateText(QStringLiteral("Слой")) + QStringLiteral("1");
    first->SostS = 1;
    FLayers.push_back(std::move(base));
    FLayers.push_back(std::move(first));
}

TOblWid::~TOblWid()
{
    AllClear();
    // The layer table is the current view's: another view's end leaves it.
    TDraftState &s = DraftState();
    // The table holds plain pointers to the layers just freed, so it must be emptied together with
    // CurrentLayers.
    if (s.CurrentLayers == this) {
        s.CurrentLayers = nullptr;
        s.LayerTable.fill(nullptr);
    }
}

TOblBufer *TOblWid::Items(int Index) const
{
    return &OwnedItem(FLayers, Index);
}

void TOblWid::FillLayerTable()
{
    // The check comes before any write because the loop below indexes the table by layer number.
    // Clearing the whole table first removes pointers left by a view with more layers.
    if (Count() > MaxLayers)
        RaiseRangeError();
    TDraftState &s = DraftState();
    s.LayerTable.fill(nullptr);
    for (size_t i = 0; i < FLayers.size(); ++i)
        s.LayerTable[i] = FLayers[i].get();
}

// OldW must be a different view, since this view's layers are destroyed before the source is read.
void TOblWid::CopyOut(const TOblWid &OldW)
{
    AllClear();
    ImjW = OldW.ImjW;
    MstbW = OldW.MstbW;
    XskW = OldW.XskW;
    YskW = OldW.YskW;
    NewWid = OldW.NewWid;
    // The copy starts as a visible but not current view, whatever state the source had; SetTekwid
    // makes it current later.
    SostW = 2;
    WidimV = true;
    for (const auto &l : OldW.FLayers) {
        auto n = std::make_unique<TOblBufer>(l->Nomsl);
        n->CopyOut(*l);
        FLayers.push_back(std::move(n));
    }
}

void TOblWid::SetParamWid(double M, double X, double Y, const QString &k, uint8_t sw)
{
    MstbW = M;
    XskW = X;
    YskW = Y;
    // An empty name means keep the present one.
    if (!k.isEmpty())
        ImjW = k;
    SostW = sw;
}

// The layer's position comes from Count(), not from ns, which just numbers the default name. With
// two layers present and ns = 5, the new layer gets index 2 and a name ending in 5.
TOblBufer *TOblWid::AddS(int ns, const QString &s, bool AActive)
{
    if (Count() >= MaxLayers)
        RaiseRangeError();
    const int index = Count();
    auto l = std::make_unique<TOblBufer>(uint16_t(index));
    l->Color = 0;
    l->ImjS = s.isEmpty() ? TranslateText(QStringLiteral("Слой")) + QString::number(ns) : s;
    l->Dostup = AActive;
    TOblBufer *layer = l.get();
    FLayers.push_back(std::move(l));
    TDraftState &st = DraftState();
    // The shared table mirrors the current view, so a layer added there has to appear in it at
    // once. Other views get their entries when SetTekwid selects them.
    if (st.CurrentLayers == this)
        st.LayerTable[size_t(index)] = layer;
    return layer;
}

// Layers that were active before keep their mark. SetTekwid and TekBufer both settle on the last
// marked layer, so the new one, being at the end, takes precedence.
TOblBufer *TOblWid::AddActiveLayer(int ns, const QString &s)
{
    TOblBufer *l = AddS(ns, s, true);
    l->SostS = 1;
    DraftState().TekNomSl = uint16_t(ns);
    return l;
}

// Differs from AddS in that the default name is the bare number and the shared table is left
// alone; FillLayerTable or SetTekwid must run before the layer can be reached through the table.
TOblBufer *TOblWid::AddNS(int ns, const QString &s)
{
    auto l = std::make_unique<TOblBufer>(uint16_t(Count()));
    l->Color = 0;
    l->ImjS = s.isEmpty() ? QString::number(ns) : s;
    TOblBufer *layer = l.get();
    FLayers.push_back(std::move(l));
    return layer;
}

void TOblWid::DelS(int ns)
{
    Items(ns);
    // Layers after ns move down one index, so the current view's table is rebuilt; otherwise it
    // would hold a freed pointer and shifted entries.
    FLayers.erase(FLayers.begin() + ns);
    if (DraftState().CurrentLayers == this)
        FillLayerTable();
}

void TOblWid::AllClear()
{
    while (!FLayers.empty())
        FLayers.pop_back();
}

void TOblWid::ClrOblW()
{
    // Layers 0 and 1 survive but are emptied, which keeps the two-layer minimum. The shared table
    // is not refreshed here; the document's AllClear does that through SetTekwid.
    while (FLayers.size() > 2)
        FLayers.pop_back();
    for (auto &l : FLayers)
        l->AllClear();
}

bool TOblWid::PustoW() const
{
    // Content in base layer 0 does not count, so a view with elements there alone is still
    // reported empty.
    for (size_t i = 1; i < FLayers.size(); ++i)
        if (!FLayers[i]->PustoS())
            return false;
    return true;
}

bool TOblWid::EsNotWidim() const
{
    return std::any_of(FLayers.begin(), FLayers.end(), [](const auto &l) { return l->EsNotWidim(); });
}

bool TOblWid::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    bool found = false;
    for (size_t i = 1; i < FLayers.size(); ++i)
        found = FLayers[i]->ReplaceText(Data, Replace) || found;
    return found;
}

void TOblWid::GetCountElems(TCountElems &Counts) const
{
    for (const auto &l : FLayers)
        l->GetCountElems(Counts);
}

void TOblWid::MoveElements(const Pnt &P)
{
    // P is in sheet units and the layers hold view units: a shift of 10 in a view of scale 0.5
    // becomes 20.
    const Pnt m = P / MstbW;
    for (size_t i = 1; i < FLayers.size(); ++i)
        FLayers[i]->MoveElements(m, false);
}

// The base layer is never matched, and of several layers with the same name the lowest index wins.
// Returns -1 when there is no match.
int TOblWid::FindLayer(const QString &LayerName) const
{
    for (size_t i = 1; i < FLayers.size(); ++i)
        if (FLayers[i]->ImjS == LayerName)
            return int(i);
    return -1;
}

TOblBufer *TOblWid::FindLayerObj(const QString &ALayerName) const
{
    const int i = FindLayer(ALayerName);
    return i < 0 ? nullptr : FLayers[size_t(i)].get();
}

void TOblWid::FindPrmAllW(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec, bool withBase, bool aperture)
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> searching(s.SearchActive, true);
    // The pixel aperture expressed in view units, to compare directly with MIN. With KFokno = 2,
    // PixPerMmX = 4 and mstb = 0.5 the limit is 20 / 4 = 5.
    const double limit = AperturePixels / (s.KFokno * s.PixPerMmX * s.mstb);
    double best = NothingFound;
    Primitiv kept;
    kept.npr = 0;
    auto searchLayer = [&](int j, bool useAperture) {
        TOblBufer &layer = *FLayers[size_t(j)];
        if (layer.NotWork() || !layer.Dostup)
            return false;
        // Each layer searches on a fresh copy of the caller's record with npr zeroed, so a nonzero
        // npr afterwards means that this layer gave a hit.
        Primitiv r = rec;
        r.npr = 0;
        FindNearestElem(layer, Kinds, P, r);
        if (r.npr == 0)
            return false;
        // This kind ends the search immediately, without comparing distances or filling in the
        // layer, scale and view fields.
        if (r.npr == ekSmeta) {
            kept = r;
            return true;
        }
        // The comparison is strict, so on equal distances the hit from the earlier layer stays.
        if (r.MIN < best && (!useAperture || r.MIN < limit)) {
            best = r.MIN;
            kept = r;
            kept.nomsl = uint16_t(j);
            kept.mstbw = s.mstb;
            kept.nomerwid = 1;
        }
        return false;
    };
    bool ended = false;
    for (int j = 1; j < Count() && !ended; ++j)
        ended = searchLayer(j, aperture);
    // The base layer is a fallback, tried when the other layers gave nothing. The aperture is not
    // applied inside this call, but the final check below still drops a base hit that is too far
    // away.
    if (!ended && withBase && kept.npr == 0 && Count() > 0)
        searchLayer(0, false);
    s.OrthoSnapped = false;
    // The caller's record is replaced even on a miss; npr = 0 is what tells the caller that
    // nothing was found.
    rec = kept;
    if (aperture && rec.npr != 0 && rec.npr != ekSmeta && rec.MIN > limit)
        rec.npr = 0;
}

void TOblWid::FindPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec, bool aperture)
{
    FindPrmAllW(Kinds, P, rec, false, aperture);
}

// ---------------------------------------------------------------------------
// TOblOkn

TOblOkn::TOblOkn(const QString &Name, double Mstb)
    : SaveNameIzdelie(Name), ListStampOkn(std::make_unique<TListStamp>(1)), OblOtkat(std::make_unique<TOtkat>(true)),
      OblVozwrat(std::make_unique<TOtkat>(false))
{
    // Each list gets a pointer to its counterpart, which requires both to exist already; the
    // member initialisers have created them.
    OblOtkat->SetPartner(OblVozwrat.get());
    OblVozwrat->SetPartner(OblOtkat.get());
    // Order matters: the view of scale 1 must take index 0, which lookups skip and SetTekwid
    // treats specially, and the view of scale Mstb takes index 1, the default current view.
    AddWid(1.0);
    AddWid(Mstb);
}

TOblOkn::~TOblOkn()
{
    TDraftState &s = DraftState();
    if (s.CurrentOblOkn == this)
        s.CurrentOblOkn = nullptr;
    // Views are freed before the undo and redo lists, and a view that is current also empties the
    // shared layer table in its destructor.
    FViews.clear();
    OblVozwrat->ClearO(OblOtkat.get(), true);
}

TOblWid *TOblOkn::Items(int Index) const
{
    return &OwnedItem(FViews, Index);
}

void TOblOkn::Assign(const TOblOkn &Source)
{
    // Assigning to itself would destroy the source views when FViews is cleared below.
    if (&Source == this)
        return;
    SaveNameIzdelie = Source.SaveNameIzdelie;
    SaveNameZakaz = Source.SaveNameZakaz;
    SaveKodIsdelie = Source.SaveKodIsdelie;
    CountPaket = Source.CountPaket;
    GabX = Source.GabX;
    GabY = Source.GabY;
    GabZ = Source.GabZ;
    GabS = Source.GabS;
    NomPa = Source.NomPa;
    EsRamka = Source.EsRamka;
    ListStampOkn->AssignFrom(*Source.ListStampOkn);
    // Editing modes, saved zoom and current view start afresh instead of following the source, and
    // the undo and redo lists are not copied.
    EditP = GnutP = NakatP = PazP = PazKP = OtTorecP = PoTr = false;
    ModelPlan = false;
    Oldkf = oldxo = oldyo = 0;
    Vtekwid = 1;
    // If one of these views was current, its destructor sets CurrentLayers to null. The document
    // then needs SetTekwid or Activate before the shared table is usable again.
    FViews.clear();
    for (const auto &v : Source.FViews) {
        auto w = std::make_unique<TOblWid>(v->ImjW, v->MstbW);
        w->CopyOut(*v);
        FViews.push_back(std::move(w));
    }
}

std::unique_ptr<TOblOkn> TOblOkn::CreateCopy() const
{
    // The placeholder views made by the constructor are thrown away by Assign. The copy is not
    // made the active document.
    auto c = std::make_unique<TOblOkn>(QString(), 1.0);
    c->Assign(*this);
    return c;
}

TOblWid *TOblOkn::AddWid(double mm)
{
    // Count() is read before the view is appended, so the number in the name equals the view's
    // index.
    auto w = std::make_unique<TOblWid>(TranslateText(QStringLiteral("Вид")) + QString::number(Count()), mm);
    FViews.push_back(std::move(w));
    return FViews.back().get();
}

TOblWid *TOblOkn::TekView() const
{
    return Items(Vtekwid);
}

TOblBufer *TOblOkn::GetBufer(int n) const
{
    const TOblWid *v = TekView();
    // An index outside the view gives nullptr, which IsLayerEmpty relies on to tell a missing
    // layer from an empty one.
    return n >= 0 && n < v->Count() ? v->Items(n) : nullptr;
}

TOblBufer *TOblOkn::TekBufer() const
{
    const TOblWid *v = TekView();
    // Scanning from the end picks the last layer marked active, the same choice SetTekwid makes.
    // Without a mark the result is layer 1, or nullptr if the view has just the base layer.
    for (int i = v->Count() - 1; i >= 1; --i)
        if (v->Items(i)->SostS == 1)
            return v->Items(i);
    return v->Count() > 1 ? v->Items(1) : nullptr;
}

void TOblOkn::SetTekwid(int w)
{
    TOblWid *view = Items(w);
    TDraftState &s = DraftState();
    Vtekwid = uint16_t(w);
    s.CurrentLayers = view;
    // A former current view drops from 1 to 2, while switched-off views keep their 3.
    for (auto &v : FViews)
        if (v.get() != view && v->SostW == 1)
            v->SostW = 2;
    view->SostW = 1;
    s.TekNomSl = 0;

    view->FillLayerTable();
    int current = -1;
    // No break here, so the last marked layer wins: marks 0, 1, 1 give current = 2.
    for (int i = 0; i < view->Count(); ++i)
        if (view->Items(i)->SostS == 1)
            current = i;
    // A view without an active layer gets layer 1 marked, so later calls find one.
    if (current < 0 && view->Count() > 1) {
        current = 1;
        view->Items(1)->SostS = 1;
    }
    s.TekNomSl = uint16_t(std::max(current, 1));

    TOblBufer *layer = current >= 0 ? view->Items(current) : nullptr;
    if (layer)
        TempBufer().Color = layer->Color;

    // The origin and scale kept in the view are loaded into the shared state. RescaleWindow needs
    // the previous mstb to convert the window origin, so mstb must not be overwritten before the
    // call; passing true also resets the zoom history.
    s.Xlsk = view->XskW;
    s.Ylsk = view->YskW;
    RescaleWindow(true, view->MstbW);
    if (AdrParamCanvas)
        AdrParamCanvas->SaveParamCanvas();
    DraftHooks().UpdateContent();

    // Line types flagged PoSloy follow the active layer's colour and are refreshed on each switch.
    // Entry 0 is left out; it supplies the base layer colour of new views.
    if (layer)
        for (size_t i = 1; i < s.LineTypeColors.size(); ++i)
            if (s.LineTypeColors[i].PoSloy)
                s.LineTypeColors[i].Color = layer->Color;

    // Selecting view 0 updates the state but leaves the repaint to the caller.
    if (w == 0)
        return;
    if (!s.DrawOff)
        ClearSheetScreen();
    // Other views are painted first, then view 0, then the selected view, so the selected one ends
    // up on top.
    for (int i = 1; i < Count(); ++i) {
        TOblWid *v = FViews[size_t(i)].get();
        for (int j = 0; j < v->Count(); ++j)
            if (v->Items(j)->Count() > 0)
                v->Items(j)->SetActiv(i == w);
        if (i != w && !SwitchedOff(v->SostW))
            Draw(i);
    }
    Draw(0);
    Draw(w);
    if (!s.DrawOff)
        DrawLskMark(Pnt{s.Xlsk, s.Ylsk});
}

void TOblOkn::Draw(int n)
{
    TOblWid *v = Items(n);
    TDraftState &s = DraftState();
    if (s.DrawOff || SwitchedOff(v->SostW))
        return;
    // The window stays at this view's scale after the call. Callers that need the former scale
    // must restore it, as DrawAll does.
    RescaleWindow(false, v->MstbW);
    if (v->WidimV && v->Count() > 0)
        v->Items(0)->Draw();
    const bool isCurrent = n == Vtekwid;
    TOblBufer *last = nullptr;
    for (int j = 1; j < v->Count(); ++j) {
        TOblBufer *layer = v->Items(j);
        // The active layer of the current view is held back and drawn at the end, so that other
        // layers do not cover it.
        if (isCurrent && layer->SostS == 1 && layer->ActivSl) {
            last = layer;
            continue;
        }
        if (!layer->NotWork()) {
            layer->SetActiv(true);
            layer->Draw();
            if (!v->WidimV)
                layer->SetActiv(isCurrent);
        } else if (j == 1 && layer->FirstIsRamka()) {
            // A first layer that is not working still shows its first element when FirstIsRamka
            // holds.
            layer->Items(0)->Draw();
        }
    }
    if (isCurrent) {
        if (!last)
            last = TekBufer();
        if (last)
            last->Draw();
    }
}

void TOblOkn::DrawAll(bool ShowLsk)
{
    TDraftState &s = DraftState();
    // Draw changes mstb for each view, so the scale is remembered here and set back before the
    // mark is drawn.
    const double scale = s.mstb;
    if (!s.DrawOff)
        ClearSheetScreen();
    for (int i = 1; i < Count(); ++i)
        Draw(i);
    if (Count() > 0)
        Draw(0);
    RescaleWindow(false, scale);
    if (ShowLsk && !s.DrawOff)
        DrawLskMark(Pnt{s.Xlsk, s.Ylsk});
}

void TOblOkn::Draw_NotVsp(bool esv)
{
    auto drawView = [&](int i) {
        TOblWid *v = FViews[size_t(i)].get();
        if (SwitchedOff(v->SostW))
            return;
        if (esv) {
            Draw(i);
            return;
        }
        // With WidimV off, Draw leaves out the base layer. The guard turns it back on even if
        // drawing throws.
        v->WidimV = false;
        struct TBack
        {
            TOblWid *V;
            ~TBack() { V->WidimV = true; }
        } back{v};
        Draw(i);
    };
    // The current view is left for last so that it is painted over the others.
    for (int i = 0; i < Count(); ++i)
        if (i != Vtekwid)
            drawView(i);
    if (Vtekwid < Count())
        drawView(Vtekwid);
}

void TOblOkn::Activate()
{
    TDraftState &s = DraftState();
    // The outgoing document must store its page number before CurrentOblOkn changes and
    // LoadParamOkn brings in this document's settings.
    if (s.CurrentOblOkn)
        s.CurrentOblOkn->SaveParamOkn();
    s.CurrentOblOkn = this;
    LoadParamOkn();
    const bool drawing = !s.DrawOff;
    {
        // SetTekwid would repaint by itself, so drawing is held off while it runs and one DrawAll
        // follows. The wish to draw is read beforehand because DrawOff is forced to true inside
        // this block.
        TDraftValueScope<bool> off(s.DrawOff, true);
        SetTekwid(Vtekwid);
    }
    if (drawing)
        DrawAll(true);
}

void TOblOkn::AllClear()
{
    while (FViews.size() > 2)
        FViews.pop_back();
    for (auto &v : FViews)
        v->ClrOblW();
    Vtekwid = 1;
    // Views and layers may just have been freed, so the shared pointers are rebuilt when this
    // document is active.
    if (DraftState().CurrentOblOkn == this)
        SetTekwid(1);
}

bool TOblOkn::Pusto() const
{
    // Stricter than PustoW: the base layers and switched-off views count too.
    for (const auto &v : FViews)
        for (int j = 0; j < v->Count(); ++j)
            if (!v->Items(j)->PustoS())
                return false;
    return true;
}

bool TOblOkn::EsNotWidim() const
{
    return std::any_of(FViews.begin(), FViews.end(),
                       [](const auto &v) { return !SwitchedOff(v->SostW) && v->EsNotWidim(); });
}

bool TOblOkn::EsOblSelect() const
{
    // Looks at the shared current view, not at this document's own list, and ignores base layers
    // and layers without Dostup.
    const TOblWid *v = DraftState().CurrentLayers;
    if (!v)
        return false;
    for (int j = 1; j < v->Count(); ++j)
        if (v->Items(j)->Dostup && v->Items(j)->EsOblSelect())
            return true;
    return false;
}

bool TOblOkn::IsDrawing() const
{
    for (const auto &v : FViews)
        if (!SwitchedOff(v->SostW))
            for (int j = 0; j < v->Count(); ++j)
                if (v->Items(j)->Count() > 0 && v->Items(j)->IsDrawing())
                    return true;
    return false;
}

bool TOblOkn::IsModel() const
{
    for (const auto &v : FViews)
        if (!SwitchedOff(v->SostW))
            for (int j = 0; j < v->Count(); ++j)
                if (v->Items(j)->Count() > 0 && v->Items(j)->IsModel())
                    return true;
    return false;
}

void TOblOkn::DeleteMebelElems()
{
    // Elements in switched-off views are left in place.
    for (auto &v : FViews)
        if (!SwitchedOff(v->SostW))
            for (int j = 0; j < v->Count(); ++j)
                if (v->Items(j)->Count() > 0)
                    v->Items(j)->DeleteMebelElems();
}

TCountElems TOblOkn::CountElems() const
{
    TCountElems c{};
    GetCountElems(c);
    return c;
}

void TOblOkn::GetCountElems(TCountElems &Counts) const
{
    for (const auto &v : FViews)
        v->GetCountElems(Counts);
}

void TOblOkn::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    for (auto &v : FViews)
        v->ReplaceText(Data, Replace);
}

void TOblOkn::SetEditOkn(bool es)
{
    for (auto &v : FViews) {
        v->NewWid = false;
        for (int j = 0; j < v->Count(); ++j) {
            TOblBufer &l = *v->Items(j);
            l.NewSl = false;
            ForEditElements(l, [es](TElement &e) { e.EditEl = es; });
        }
    }
    // Elements held by the undo list use the flag in the opposite sense: GetEditOkn takes false
    // there as an unsaved change, so they are set to true whatever es is.
    for (int i = 0; i < OblOtkat->Count(); ++i)
        for (auto &r : OblOtkat->Items(i).OblOtkat)
            if (r->Elem)
                r->Elem->EditEl = true;
}

bool TOblOkn::GetEditOkn() const
{
    for (const auto &v : FViews) {
        if (v->NewWid)
            return true;
        for (int j = 0; j < v->Count(); ++j) {
            const TOblBufer &l = *v->Items(j);
            if (l.NewSl || AnyEditElement(l, [](const TElement &e) { return e.EditEl; }))
                return true;
        }
    }
    for (int i = 0; i < OblOtkat->Count(); ++i)
        for (const auto &r : OblOtkat->Items(i).OblOtkat)
            if (r->Elem && !r->Elem->EditEl)
                return true;
    return false;
}

void TOblOkn::SoberiPnt()
{
    IDraftHooks &hooks = DraftHooks();
    // Without a snap raster there is nothing to collect into; the sheet origin is added before the
    // points of the layers.
    if (!hooks.BeginSnapRaster())
        return;
    hooks.AddSnapPoint(1, Pnt{0, 0});
    const double scale = DraftState().mstb;
    for (int i = 0; i < Count(); ++i) {
        TOblWid *v = FViews[size_t(i)].get();
        if (SwitchedOff(v->SostW))
            continue;
        for (int j = 1; j < v->Count(); ++j)
            if (!v->Items(j)->NotWork())
                v->Items(j)->SoberiPnt(i == Vtekwid ? 1.0 : scale);
    }
}

void TOblOkn::Gabarit(bool &es, Pnt &p1, Pnt &p2) const
{
    TDraftState &s = DraftState();
    // The layers measure themselves with the shared mstb, which is set to each view's scale in
    // turn. The scope object restores the caller's value on exit.
    TDraftValueScope<double> scale(s.mstb, s.mstb);
    const double tol = s.DraftTolerance;
    es = false;
    for (const auto &v : FViews) {
        if (SwitchedOff(v->SostW))
            continue;
        s.mstb = v->MstbW;
        for (int j = 1; j < v->Count(); ++j) {
            const TOblBufer &l = *v->Items(j);
            if (l.NotWork())
                continue;
            Pnt a, b;
            l.Gabarit(a, b);
            // Boxes below the tolerance in both directions, such as those without extent, are
            // ignored. A vertical line has height and therefore counts.
            if (std::fabs(a.xp - b.xp) < tol && std::fabs(a.yp - b.yp) < tol)
                continue;
            // The first box is taken as it is and later ones widen it: (0,0)-(10,5) and
            // (-2,1)-(4,8) give (-2,0)-(10,8). If no box counts, es stays false and p1 and p2 are
            // untouched.
            if (!es) {
                p1 = a;
                p2 = b;
                es = true;
            } else {
                p1 = {std::min(p1.xp, a.xp), std::min(p1.yp, a.yp)};
                p2 = {std::max(p2.xp, b.xp), std::max(p2.yp, b.yp)};
            }
        }
    }
}

void TOblOkn::MoveElements(const Pnt &P, bool WithMstb)
{
    for (auto &v : FViews)
        if (!SwitchedOff(v->SostW))
            for (int j = 0; j < v->Count(); ++j)
                if (v->Items(j)->Count() > 0)
                    v->Items(j)->MoveElements(P, WithMstb);
}

void TOblOkn::MoveAllToNilPoint()
{
    bool es = false;
    Pnt p1, p2;
    Gabarit(es, p1, p2);
    if (!es)
        return;
    // Moves the lower corner of the extents to the origin. Each view converts the shift to its own
    // units: p1 = (10,20) moves a view of scale 0.5 by (-20,-40). View 0 stays where it is.
    for (size_t i = 1; i < FViews.size(); ++i)
        FViews[i]->MoveElements(Pnt{} - p1);
}

int TOblOkn::FindView(const QString &ViewName) const
{
    for (size_t i = 1; i < FViews.size(); ++i)
        if (FViews[i]->ImjW == ViewName)
            return int(i);
    return -1;
}

void TOblOkn::FindInViews(const TElemKinds &Kinds, const Pnt &P, bool flag, Primitiv &rec, TFindKind Kind)
{
    TDraftState &s = DraftState();
    std::optional<TDraftValueScope<bool>> searching;
    // Held in an optional so that the flag is raised for this kind of search alone, yet lasts
    // until the function returns.
    if (Kind == TFindKind::Prm)
        searching.emplace(s.SearchActive, true);
    IDraftHooks &hooks = DraftHooks();
    // Lets layers without Dostup take part in the search; layers that are not working stay
    // excluded.
    const bool anyLayer = Kind == TFindKind::Str || flag || hooks.ConstructionCommandActive();
    const double scale = s.mstb;
    double best = NothingFound;
    // Starting from the caller's record keeps its other fields on a miss, unlike FindPrmAllW.
    Primitiv kept = rec;
    kept.npr = 0;
    for (int i = 0; i < Count(); ++i) {
        TOblWid &v = *FViews[size_t(i)];
        if (SwitchedOff(v.SostW))
            continue;
        // Converts the point from the current view's units to this view's: from scale 1 to a view
        // of scale 0.5, k = 2 and x = 10 becomes 20.
        const double k = scale / v.MstbW;
        const Pnt pv = P * k;
        for (int j = 0; j < v.Count(); ++j) {
            TOblBufer &layer = *v.Items(j);
            if (layer.NotWork() || !(layer.Dostup || anyLayer))
                continue;
            Primitiv r = rec;
            r.npr = 0;
            {
                // The point is already in the view's own units, so the search runs with a neutral
                // scale of 1.
                TDraftValueScope<double> unit(s.mstb, 1.0);
                if (Kind == TFindKind::Str) {
                    r.OblAdres = &layer;
                    FindNearestInBuffer(layer, Kinds, pv, r);
                } else {
                    FindNearestElem(layer, Kinds, pv, r);
                }
            }
            if (r.npr == 0)
                continue;
            if (Kind == TFindKind::Prm && r.npr == ekSmeta) {
                rec = r;
                return;
            }
            // Distances from views of different scales are compared in current view units. In the
            // same example a MIN of 4 counts as 4 / 1 * 0.5 = 2.
            const double d = r.MIN / scale * v.MstbW;
            if (d < best) {
                best = d;
                kept = r;
                kept.nomsl = uint16_t(j);
                kept.mstbw = v.MstbW;
                kept.nomerwid = i;
            }
        }
    }
    s.OrthoSnapped = false;
    rec = kept;
    // The kept record is still in the units of the view it came from, so it is converted once the
    // winner is known. Str searches convert just pl and MIN.
    if (rec.npr != 0)
        ScaleRecord(rec, rec.mstbw / scale, Kind == TFindKind::Prm);
}

void TOblOkn::FindPrmAll(const TElemKinds &Kinds, const Pnt &P, bool flag, Primitiv &rec)
{
    FindInViews(Kinds, P, flag, rec, TFindKind::Prm);
}

void TOblOkn::FindPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec)
{
    FindPrmAll(Kinds, P, false, rec);
}

void TOblOkn::FindStrPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec)
{
    FindInViews(Kinds, P, true, rec, TFindKind::Str);
}

void TOblOkn::FindPnt(const Pnt &p, Pnt &pn, bool konec, bool centr, bool &log)
{
    TDraftState &s = DraftState();
    pn = {s.Xlsk, s.Ylsk};
    double best = std::numeric_limits<double>::max();
    // Comparison is done in sheet units, where candidates from all views share one measure; the
    // result is divided by mstb at the end to return to current view units.
    const Pnt ps = p * s.mstb;
    for (const auto &v : FViews) {
        if (SwitchedOff(v->SostW))
            continue;
        for (int j = 0; j < v->Count(); ++j) {
            TOblBufer &layer = *v->Items(j);
            if (layer.NotWork())
                continue;
            Pnt q;
            if (!FindNearestCharPoint(layer, ps, q, v->MstbW, konec, centr))
                continue;
            const double d = std::hypot(q.xp - ps.xp, q.yp - ps.yp);
            if (d < best) {
                best = d;
                pn = q;
            }
        }
    }
    log = true;
    pn = pn / s.mstb;
}

void TOblOkn::SetNewMstb(double Value)
{
    // Value must be nonzero, because RescaleWindow ignores zero and the view would then disagree
    // with the shared scale.
    TekView()->MstbW = Value;
    RescaleWindow(true, Value);
    if (AdrParamCanvas)
        AdrParamCanvas->SaveParamCanvas();
}

void TOblOkn::SetNewLsk()
{
    // Stores the shared origin in the current view, from where SetTekwid loads it the next time
    // the view is selected.
    TOblWid *v = TekView();
    v->XskW = DraftState().Xlsk;
    v->YskW = DraftState().Ylsk;
}

void TOblOkn::SaveParamOkn()
{
    NomPa = DraftState().TekNomPa;
}

void TOblOkn::FitWindow()
{
    bool es = false;
    Pnt p1, p2;
    Gabarit(es, p1, p2);
    if (!es)
        return;
    // FitTo fills in the zoom and origin; SetZoomWindow(0) then makes them the sole zoom history
    // entry and updates the bounds.
    FitTo(p1, p2);
    SetZoomWindow(0);
    if (AdrParamCanvas)
        AdrParamCanvas->SaveParamCanvas();
}

void TOblOkn::FitWindowDraw()
{
    bool es = false;
    Pnt p1, p2;
    Gabarit(es, p1, p2);
    if (es) {
        // Unlike FitWindow, this leaves the zoom history and the canvas parameters alone. The
        // repaint below happens even when there is nothing to fit.
        FitTo(p1, p2);
        UpdateWindowBounds();
    }
    DrawAll(false);
}

// ---------------------------------------------------------------------------

double CalcFitScale(double Width, double Height)
{
    const TDraftState &s = DraftState();
    constexpr double Margin = 4;   // mm
    const double w = s.OknoMmX - Margin, h = s.OknoMmY - Margin;
    auto term = [](double Room, double Size) {
        // A size of zero, of huge magnitude or not a number cannot give a ratio, so the room
        // itself is returned, as if the size were 1.
        return Size == 0 || !(Size > -1e11 && Size < 1e11) ? Room : Room / Size;
    };
    return std::min(term(w, Width), term(h, Height));
}

void SetZoomWindow(int a)
{
    TDraftState &s = DraftState();
    const int last = int(s.mas_okno.size());
    if (a == 0) {
        s.nom_okno = 1;
        s.mas_okno[0] = {s.KFokno, s.Xokno, s.Yokno};
    } else if (a > 0) {
        // A value of 1 adds a history entry, while other positive values overwrite the present
        // one. When the history is full, 1 overwrites the last entry too.
        if (a == 1 && s.nom_okno < last)
            ++s.nom_okno;
        s.nom_okno = std::clamp(s.nom_okno, 1, last);
        s.mas_okno[size_t(s.nom_okno - 1)] = {s.KFokno, s.Xokno, s.Yokno};
    } else {
        // Negative values read the history: -1 steps back one entry, -11 returns to the first, and
        // others reload the present one. nom_okno counts from 1, hence the minus one in the index.
        if (a == -1 && s.nom_okno > 1)
            --s.nom_okno;
        else if (a == -11)
            s.nom_okno = 1;
        s.nom_okno = std::clamp(s.nom_okno, 1, last);
        const tip_okno &e = s.mas_okno[size_t(s.nom_okno - 1)];
        s.KFokno = e.kf_okn;
        s.Xokno = e.x_okn;
        s.Yokno = e.y_okn;
    }
    UpdateWindowBounds();
}

void RescaleWindow(bool flag, double x)
{
    if (x == 0)
        return;
    TDraftState &s = DraftState();
    // Keeps the window at the same place on the sheet: origin 10 at scale 1 becomes 20 at scale
    // 0.5, both 10 on the sheet. This must precede the change of mstb.
    s.Xokno = s.Xokno * s.mstb / x;
    s.Yokno = s.Yokno * s.mstb / x;
    s.mstb = x;
    s.OffsetConst = 2 / x;
    if (flag)
        SetZoomWindow(0);
    else
        UpdateWindowBounds();
}

std::unique_ptr<TOblOkn> NewOblOkn()
{
    if (TOblOkn *cur = DraftState().CurrentOblOkn) {
        // Lowers the es flag of both lists of the active document. The new document is handed to
        // the caller without being activated.
        cur->OblOtkat->es = false;
        cur->OblVozwrat->es = false;
    }
    return std::make_unique<TOblOkn>(QString(), 1.0);
}

TOtkat *CurrentUndoList()
{
    TOblOkn *d = DraftState().CurrentOblOkn;
    return d ? d->OblOtkat.get() : nullptr;
}

TOtkat *CurrentRedoList()
{
    TOblOkn *d = DraftState().CurrentOblOkn;
    return d ? d->OblVozwrat.get() : nullptr;
}

bool IsLayerEmpty(int n)
{
    const TOblOkn *d = DraftState().CurrentOblOkn;
    if (!d)
        return true;
    // A missing layer yields false, whereas no active document at all yields true.
    const TOblBufer *l = d->GetBufer(n);
    return l && l->PustoS();
}

bool IsModelPlan()
{
    const TOblOkn *d = DraftState().CurrentOblOkn;
    return d && d->ModelPlan;
}

void ZaswetPrimitiv(const Primitiv &Pr, bool Top, bool On)
{
    if (Pr.npr == 0 || !Pr.OblAdres)
        return;
    TDraftState &s = DraftState();
    TOblBufer *layer = Pr.OblAdres;
    // The record stores indices, not element pointers, and the layer may have shrunk since the
    // search, so the index is checked before use.
    if (Pr.adres < 0 || Pr.adres >= layer->Count())
        return;
    TElement *e = layer->Items(Pr.adres);
    // A nonzero ins means the hit lies inside a container: adres is the container and adres_ins
    // the element in it. Top asks for the container as a whole.
    if (Pr.ins != 0 && !Top) {
        TOblBufer *n = e->NestedBufer();
        if (!n || Pr.adres_ins < 0 || Pr.adres_ins >= n->Count())
            return;
        e = n->Items(Pr.adres_ins);
    }
    // The highlight is recorded even when drawing is off, so the next repaint can show it.
    e->Zaswet(On);
    if (s.DrawOff)
        return;
    const TOblOkn *d = s.CurrentOblOkn;
    const bool otherView = d && Pr.nomerwid != d->Vtekwid;
    const double scale = s.mstb;
    // The element must be painted at the scale of the view it belongs to; the guard below returns
    // to the former scale on exit.
    if (otherView)
        RescaleWindow(false, Pr.mstbw);
    struct TBack
    {
        bool Other;
        double Scale;
        ~TBack()
        {
            if (Other)
                RescaleWindow(false, Scale);
        }
    } back{otherView, scale};
    e->Draw();
}

// ---------------------------------------------------------------------------
// TDraftViewKeeper

TDraftViewKeeper::TDraftViewKeeper()
    : FState(DraftState()), FCurrentOblOkn(FState.CurrentOblOkn), FCurrentLayers(FState.CurrentLayers),
      FLayerTable(FState.LayerTable), FTekNomSl(FState.TekNomSl), FTekNomPa(FState.TekNomPa), FXlsk(FState.Xlsk),
      FYlsk(FState.Ylsk), FXokno(FState.Xokno), FYokno(FState.Yokno), FKFokno(FState.KFokno), FMstb(FState.mstb),
      FOffsetConst(FState.OffsetConst), FOknoMmX(FState.OknoMmX), FOknoMmY(FState.OknoMmY),
      FMasOkno(FState.mas_okno), FNomOkno(FState.nom_okno), FOknoMin(FState.OknoMin), FOknoMax(FState.OknoMax),
      FPaintHeight(FState.PaintHeight), FTekCanvas(FState.TekCanvas), FTekPaintBox(FState.TekPaintBox),
      FDrawOff(FState.DrawOff), FLineTypeColors(FState.LineTypeColors), FTempColor(TempBufer().Color)
{
    Keep(FCurrentOblOkn);
}

void TDraftViewKeeper::Keep(const TOblOkn *Document)
{
    // Canvas values are recorded once per canvas, so a repeated call cannot replace the first
    // snapshot. Call this before a document changes its canvas, and keep the canvas alive as long
    // as the keeper, which writes back through a plain pointer.
    if (!Document || !Document->AdrParamCanvas)
        return;
    for (const TKeptCanvas &k : FCanvases)
        if (k.Canvas == Document->AdrParamCanvas)
            return;
    auto values = std::make_unique<TParCanvas>();
    values->Assign(*Document->AdrParamCanvas);
    FCanvases.push_back({Document->AdrParamCanvas, std::move(values)});
}

TDraftViewKeeper::~TDraftViewKeeper()
{
    for (const TKeptCanvas &k : FCanvases)
        k.Canvas->Assign(*k.Values);
    // Fields are written back directly instead of through SetTekwid or RescaleWindow, so nothing
    // is redrawn or recomputed. The document, view and layers that were current at construction
    // must still exist, since their saved pointers become current again.
    FState.CurrentOblOkn = FCurrentOblOkn;
    FState.CurrentLayers = FCurrentLayers;
    FState.LayerTable = FLayerTable;
    FState.TekNomSl = FTekNomSl;
    FState.TekNomPa = FTekNomPa;
    FState.Xlsk = FXlsk;
    FState.Ylsk = FYlsk;
    FState.Xokno = FXokno;
    FState.Yokno = FYokno;
    FState.KFokno = FKFokno;
    FState.mstb = FMstb;
    FState.OffsetConst = FOffsetConst;
    FState.OknoMmX = FOknoMmX;
    FState.OknoMmY = FOknoMmY;
    FState.mas_okno = FMasOkno;
    FState.nom_okno = FNomOkno;
    FState.OknoMin = FOknoMin;
    FState.OknoMax = FOknoMax;
    FState.PaintHeight = FPaintHeight;
    FState.TekCanvas = FTekCanvas;
    FState.TekPaintBox = FTekPaintBox;
    FState.DrawOff = FDrawOff;
    FState.LineTypeColors = FLineTypeColors;
    TempBufer().Color = FTempColor;
}
