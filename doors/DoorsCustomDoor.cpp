/*
 * Supplies what the concrete door builders share: setup errors, door boxes, the niche, and the
 * creation, checking and placing of parts. A furniture builder must get its owner first, because
 * SetOwner opens a block inside the given list, and panels, door blocks and checks then work on
 * that block through FOwner. The niche refers to its sides by plain pointers and keeps the edges
 * and panels it made itself in a separate store, which two flags guard. CreateGabaritLimits writes
 * the side thicknesses that MakeTempObjects later reads to rebuild the sides. Handles are first
 * aligned to a door box by their holes and can then be dropped onto a surface by a ray.
 */
#include "doors/DoorsCustomDoor.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnStored.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/RayInfo3D.h"
#include "platform/SysUtils.h"

#include <cmath>

TRange3d WorldBoxOf(const TObject3D *AObj)
{
    TRange3d r{};
    AObj->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

namespace {

// Values below this count as zero in the checks and the niche.
constexpr double ZeroSize = 0.001;

// The magnitude is compared, so 0.0005 and -0.0005 are zero, while -16 and exactly 0.001 are not.
bool IsZero(double V) noexcept
{
    return std::fabs(V) < ZeroSize;
}

// The box of a contour; an empty contour has no size.
void ContourBox(const T2DElemList &C, T2DPoint &Min, T2DPoint &Max)
{
    // The empty case is answered here with both corners at the origin, so FindErrors reports a
    // panel without a contour as zero in both directions.
    if (C.Count() == 0) {
        Min = Max = T2DPoint{0, 0};
        return;
    }
    C.Gabarits(Min, Max);
}

// Serves Items of both lists. The list keeps ownership of the returned object. Its address
// survives later AddNew calls, since the vector moves only the unique_ptrs, but not a Clear.
template <class T>
T *CheckedItem(const std::vector<std::unique_ptr<T>> &Items, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Items.size()))
        RaiseListIndexError(Index);
    return Items[size_t(Index)].get();
}

} // namespace

// ---------------------------------------------------------------------------
QString TDoorSetupError::FullText() const
{
    return TranslateText(IsHardError ? "Ошибка" : "Замечание") + QStringLiteral(": ") + Text;
}

TDoorSetupError *TDoorSetupErrorList::Items(int Index) const
{
    return CheckedItem(FItems, Index);
}

TDoorSetupError *TDoorSetupErrorList::AddNew(const QString &Text, const TObject3D *Obj1, const TObject3D *Obj2,
                                             bool IsHardError)
{
    auto e = std::make_unique<TDoorSetupError>();
    e->Text = Text;
    e->IsHardError = IsHardError;
    // Only the UID is kept, so a finding may outlive its object. An absent object leaves the -1
    // that FindError also uses for null.
    if (Obj1)
        e->ObjId1 = Obj1->UID();
    if (Obj2)
        e->ObjId2 = Obj2->UID();
    FItems.push_back(std::move(e));
    return FItems.back().get();
}

bool TDoorSetupErrorList::ExistsHardErrors() const noexcept
{
    for (const auto &e : FItems)
        if (e->IsHardError)
            return true;
    return false;
}

bool TDoorSetupErrorList::FindError(const TObject3D *Obj1, const TObject3D *Obj2) const noexcept
{
    // Null maps to -1, so a finding about one object matches when the other argument is null: ids
    // (7, -1) are found by (7, null) and by (null, 7). Two nulls match a finding that names no
    // object.
    const int id1 = Obj1 ? Obj1->UID() : -1;
    const int id2 = Obj2 ? Obj2->UID() : -1;
    for (const auto &e : FItems)
        if ((e->ObjId1 == id1 && e->ObjId2 == id2) || (e->ObjId1 == id2 && e->ObjId2 == id1))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
TGabaritsDoor::TGabaritsDoor() : AnimType(latNone), FMoveObjects(std::make_unique<TList3D>()) {}

TGabaritsDoor::~TGabaritsDoor() = default;

// Profile pointers are shared with Src, not copied. Assigning to a door already in use leaves its
// DoorBlock and its list of moved objects as they were.
void TGabaritsDoor::Assign(const TGabaritsDoor &Src)
{
    Gabs = Src.Gabs;
    OutsideDoor = Src.OutsideDoor;
    AnimType = Src.AnimType;
    FrameInsert = Src.FrameInsert;
    CuttingThickness = Src.CuttingThickness;
    Profile_Vert = Src.Profile_Vert;
    Profile_Top = Src.Profile_Top;
    Profile_Bottom = Src.Profile_Bottom;
}

TGabaritsDoor *TGabaritsDoors::Items(int Index) const
{
    return CheckedItem(FItems, Index);
}

TGabaritsDoor *TGabaritsDoors::AddNew(const TRange3d &AGabs, bool AOutsideDoor, TLumetAnimType AAnimType)
{
    auto d = std::make_unique<TGabaritsDoor>();
    d->Gabs = AGabs;
    d->OutsideDoor = AOutsideDoor;
    d->AnimType = AAnimType;
    FItems.push_back(std::move(d));
    return FItems.back().get();
}

void TGabaritsDoors::Assign(const TGabaritsDoors &ASrc)
{
    if (&ASrc == this)
        return;
    // The copies are completed before FItems is replaced, so an exception on the way leaves the
    // old boxes intact. Pointers handed out earlier by Items or AddNew end with the replacement.
    std::vector<std::unique_ptr<TGabaritsDoor>> copies;
    copies.reserve(ASrc.FItems.size());
    for (const auto &s : ASrc.FItems) {
        auto d = std::make_unique<TGabaritsDoor>();
        d->Assign(*s);
        copies.push_back(std::move(d));
    }
    FItems = std::move(copies);
}

void TGabaritsDoors::CalcDoorsGabarits(const TRange3d &AGabs, int ADoorCount, double ADepth)
{
    // Also keeps the division below away from zero. Boxes already in the list stay, so a caller
    // who wants only the new ones clears it first.
    if (ADoorCount < 1)
        return;
    const double w = AGabs.Width() / ADoorCount;
    for (int i = 0; i < ADoorCount; ++i) {
        TRange3d g = AGabs;
        // Each border is computed from the index instead of being summed up, so neighbours share
        // the same value. For x 0..1800 and three doors w is 600, giving 0..600, 600..1200 and
        // 1200..1800.
        g.Min.x = AGabs.Min.x + i * w;
        g.Max.x = AGabs.Min.x + (i + 1) * w;
        // The back of AGabs is ignored: with Max.z 600 and ADepth 20 each box spans z 580..600.
        g.Min.z = AGabs.Max.z - ADepth;
        AddNew(g, false, latNone);
    }
}

// ---------------------------------------------------------------------------
void TFurnDrCabinetData::Assign(const TFurnDrCabinetData &ASrc)
{
    LeftTop = ASrc.LeftTop;
    RightBottom = ASrc.RightBottom;
    GabaritsDoors.Assign(ASrc.GabaritsDoors);
}

// What the niche made itself and frees again.
struct TFurnDrNiche::TOwned
{
    // Holds clones from CloneEdges and edges made by MakeTempObjects alike, which is why the
    // cleanup methods look at FClonedEdges. The sides point into these two vectors.
    std::vector<std::unique_ptr<T3DEdge>> Edges;
    std::vector<T3DPtr<TFurnPanel>> Panels;
};

TFurnDrNiche::TFurnDrNiche() : FOwned(std::make_unique<TOwned>()) {}

TFurnDrNiche::~TFurnDrNiche() = default;

void TFurnDrNiche::Assign(const TFurnDrNiche &ASrc)
{
    if (&ASrc == this)
        return;
    // Neither the owned objects nor the two flags follow. Where ASrc holds clones or temporary
    // panels, this niche points at objects that ASrc frees, so it must not use those sides
    // afterwards.
    Top = ASrc.Top;
    Bottom = ASrc.Bottom;
    Left = ASrc.Left;
    Right = ASrc.Right;
    FCabinetData.Assign(ASrc.FCabinetData);
}

TRange3d TFurnDrNiche::ObjGabs(const TFurnDrNicheSide &AObj)
{
    TRange3d r{};
    if (const TFurnPanel *p = AObj.Panel())
        p->GetGlobalGabarits(r.Min, r.Max);
    else if (const T3DEdge *e = AObj.Edge()) {
        if (e->Count() > 0) {
            const TVector3d a = e->GFirst();
            const TVector3d b = e->GLast();
            // The edge may run in either direction, so its two ends are sorted per axis.
            VectorMin(a, b, r.Min);
            VectorMax(a, b, r.Max);
        }
    }
    return r;
}

TRange3d TFurnDrNiche::GabsInside() const
{
    const TRange3d l = ObjGabs(Left), r = ObjGabs(Right), t = ObjGabs(Top), b = ObjGabs(Bottom);
    TRange3d g{};
    // The inner faces bound the opening: a left panel at x 0..16 and a right one at 984..1000 give
    // 16..984. An unset side has a zero box, so its face counts as 0.
    g.Min.x = l.Max.x;
    g.Max.x = r.Min.x;
    g.Min.y = b.Max.y;
    g.Max.y = t.Min.y;
    // Depth is not an inner measure like width and height: it spans from the rearmost to the
    // foremost point of the four sides.
    g.Min.z = std::min({l.Min.z, r.Min.z, t.Min.z, b.Min.z});
    g.Max.z = std::max({l.Max.z, r.Max.z, t.Max.z, b.Max.z});
    return g;
}

double TFurnDrNiche::SidesThickness(const TFurnDrNicheSide &AObj)
{
    return AObj.Panel() ? AObj.Panel()->Thickness() : 0;
}

void TFurnDrNiche::FreeOwned(bool Edges, bool Panels)
{
    // Sides are cleared before the objects are destroyed, so none is left pointing at freed
    // memory. A side of the requested kind is cleared even when its object belongs to someone
    // else.
    for (TFurnDrNicheSide *s : {&Top, &Bottom, &Left, &Right}) {
        if (Edges && s->Edge())
            *s = nullptr;
        if (Panels && s->Panel())
            *s = nullptr;
    }
    if (Edges)
        FOwned->Edges.clear();
    if (Panels)
        FOwned->Panels.clear();
}

void TFurnDrNiche::CloneEdges()
{
    FClonedEdges = true;
    for (TFurnDrNicheSide *s : {&Top, &Bottom, &Left, &Right}) {
        if (!s->Edge())
            continue;
        // The side now refers to the clone and its original edge is not remembered.
        // DestroyClonedEdges therefore leaves the side empty instead of restoring it.
        FOwned->Edges.push_back(std::make_unique<T3DEdge>(s->Edge()->CloneWOOwner()));
        *s = FOwned->Edges.back().get();
    }
}

void TFurnDrNiche::DestroyClonedEdges()
{
    if (!FClonedEdges)
        return;
    FreeOwned(true, false);
    FClonedEdges = false;
}

void TFurnDrNiche::MakeTempObjects(const TRange3d &AGabs, TModelLimits *ALimits)
{
    if (!ALimits)
        return;
    // Without this section sec is null, every thickness reads as 0 and all four sides become
    // edges.
    const TXBSNode *sec = ALimits->ParamSectionNode("Niche", false);
    // A thickness of a damaged record that is no size reads as none.
    auto value = [sec](QByteArrayView Key) { return sec ? StoredSize(sec->ReadFloat(Key, 0), 0) : 0.0; };
    const TVector3d mn = AGabs.Min, mx = AGabs.Max;
    const double w = AGabs.Width(), h = AGabs.Height(), d = AGabs.Depth();

    enum { sLeft, sRight, sTop, sBottom };
    auto make = [&](int Side, double T) -> TFurnDrNicheSide {
        // A thin side becomes a line on the border of AGabs at its front, mx.z. If all four sides
        // are thin, the opening that GabsInside finds has no depth.
        if (IsZero(T)) {
            auto e = std::make_unique<T3DEdge>(ALimits->Model());
            switch (Side) {
            case sLeft: e->AddVertex({mn.x, mn.y, mx.z}); e->AddVertex({mn.x, mx.y, mx.z}); break;
            case sRight: e->AddVertex({mx.x, mn.y, mx.z}); e->AddVertex({mx.x, mx.y, mx.z}); break;
            case sTop: e->AddVertex({mn.x, mx.y, mx.z}); e->AddVertex({mx.x, mx.y, mx.z}); break;
            default: e->AddVertex({mn.x, mn.y, mx.z}); e->AddVertex({mx.x, mn.y, mx.z}); break;
            }
            FOwned->Edges.push_back(std::move(e));
            return FOwned->Edges.back().get();
        }
        T3DPtr<TFurnPanel> p = TObject3D::CreateTemp<TFurnPanel>(ALimits->DS());
        p->SetMaterialName(QStringLiteral("Temp"));
        p->SetThickness(T);
        switch (Side) {
        case sLeft:
            // The quarter turn about Y lays the contour's first size along +Z and the thickness
            // along -X. With its corner at mn the panel thus fills mn.x - T..mn.x, outside the
            // opening.
            p->MakeRectangleContour(d, h);
            p->SetPosition(mn);
            p->RotateY(-Pi / 2);
            break;
        case sRight:
            p->MakeRectangleContour(d, h);
            // Thickness runs towards -X here too, so the panel starts T further out: with mx.x 984
            // and T 16 it is placed at 1000 and fills 984..1000.
            p->SetPosition({mx.x + T, mn.y, mn.z});
            p->RotateY(-Pi / 2);
            break;
        case sTop:
            p->MakeRectangleContour(w, d);
            // The turn about X sends thickness towards -Y, so the top is raised by T to end at
            // mx.y. The bottom needs no shift, as it already hangs below mn.y.
            p->SetPosition({mn.x, mx.y + T, mn.z});
            p->RotateX(Pi / 2);
            break;
        default:
            p->MakeRectangleContour(w, d);
            p->SetPosition(mn);
            p->RotateX(Pi / 2);
            break;
        }
        p->Build();
        FOwned->Panels.push_back(std::move(p));
        return FOwned->Panels.back().get();
    };
    // A second call replaces the sides made by the first.
    FreeOwned(false, true);
    // Edges from an earlier call are still held at this point, because they share their store with
    // the clones. They go with RemoveTempObjecst, DestroyClonedEdges or the niche itself.
    FTempObjects = true;
    Left = make(sLeft, value("SideThicknessLeft"));
    Right = make(sRight, value("SideThicknessRight"));
    Top = make(sTop, value("SideThicknessTop"));
    Bottom = make(sBottom, value("SideThicknessBottom"));
}

void TFurnDrNiche::RemoveTempObjecst()
{
    if (!FTempObjects)
        return;
    // The edges made for thin sides go too, unless they are clones.
    for (TFurnDrNicheSide *s : {&Top, &Bottom, &Left, &Right})
        *s = nullptr;
    FOwned->Panels.clear();
    // While clones exist the whole edge store is kept, temporary edges included, until
    // DestroyClonedEdges or the destructor empties it.
    if (!FClonedEdges)
        FOwned->Edges.clear();
    FTempObjects = false;
}

TModelLimits *TFurnDrNiche::CreateGabaritLimits(T3DObjectList *AOwner) const
{
    const TRange3d g = GabsInside();
    auto *lim = TObject3D::CreateOwned<TModelLimits>(AOwner);
    lim->SetName(TranslateText("Габариты"));
    lim->SetPosition(g.Min);
    lim->SetLimitSize(TVector3d(g.Width(), g.Height(), g.Depth()));
    lim->SetDatumMode(fdmBox);
    // The four keys must stay the same as those read in MakeTempObjects. A 16 thick panel comes
    // back as a 16 thick temporary panel, while an edge or an empty side writes 0 and comes back
    // as an edge.
    TXBSNode *sec = lim->ParamSectionNode("Niche", true);
    sec->WriteFloat("SideThicknessLeft", SidesThickness(Left));
    sec->WriteFloat("SideThicknessRight", SidesThickness(Right));
    sec->WriteFloat("SideThicknessTop", SidesThickness(Top));
    sec->WriteFloat("SideThicknessBottom", SidesThickness(Bottom));
    return lim;
}

// ---------------------------------------------------------------------------
TDoorCustom::~TDoorCustom() = default;

void TDoorCustom::SetOwner(T3DObjectList *Value)
{
    FOwner = Value;
    FDesigner = Value ? Value->DS() : nullptr;
}

// A and B may be negative: the helpers for horizontal and side panels use that to draw the contour
// on the other side of its origin before turning it.
TFurnPanel *TDoorCustom::CreatePanel(double A, double B)
{
    if (!FOwner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    auto *p = TObject3D::CreateOwned<TFurnPanel>(FOwner);
    p->SetMaterialName(QStringLiteral("ДСП бук 16"));
    p->SetThickness(16);
    p->SetTextureOrientation(ftoHorizontal);
    p->MakeRectangleContour(A, B);
    return p;
}

TFurnPanel *TDoorCustom::CreateFrontPanel(double Width, double Height)
{
    return CreatePanel(Width, Height);
}

TFurnPanel *TDoorCustom::CreateHorizontalPanel(double Width, double Depth)
{
    // The negative depth makes up for the turn: with Depth 500 the contour reaches y -500, which
    // the rotation by -90 degrees about X carries to z 500, while the thickness turns to +Y.
    TFurnPanel *p = CreatePanel(Width, -Depth);
    p->RotateX(-Pi / 2);
    // Drawing with a negative size swaps the roles of the bottom and top elements. Exchanging them
    // back keeps the numbering that SetPanelButts relies on.
    p->Contour().Exchange(0, 2);
    return p;
}

TFurnPanel *TDoorCustom::CreateSidePanel(double Depth, double Height)
{
    // Same device about Y: x -Depth turns to z +Depth, and the thickness runs along +X.
    TFurnPanel *p = CreatePanel(-Depth, Height);
    p->RotateY(Pi / 2);
    return p;
}

void TDoorCustom::SetPanelButts(TFurnPanel *Panel, const TFurnButt *Left, const TFurnButt *Right,
                                const TFurnButt *Top, const TFurnButt *Bottom)
{
    if (!Panel)
        return;
    // The numbers follow the contour order bottom 0, right 1, top 2, left 3. Changing the order in
    // which panels are drawn would put bands on the wrong edges.
    const std::pair<const TFurnButt *, int> sides[] = {{Left, 3}, {Right, 1}, {Top, 2}, {Bottom, 0}};
    for (const auto &[src, elem] : sides) {
        if (!src || src->Material().isEmpty())
            continue;
        TFurnButt *b = Panel->Butts().Add();
        b->Assign(*src);
        // Set after Assign, so the copy ends up on this panel's element whatever index the source
        // carried.
        b->SetElemIndex(elem);
    }
}

// ---------------------------------------------------------------------------
TFurnDrCustom::TFurnDrCustom() = default;

TFurnDrCustom::~TFurnDrCustom() = default;

void TFurnDrCustom::SetOwner(T3DObjectList *Value)
{
    if (!Value) {
        TDoorCustom::SetOwner(nullptr);
        return;
    }
    // Owner() returns this new block afterwards, not Value. Each call with a list adds another
    // block, so it belongs once at the start of a build.
    auto *block = TObject3D::CreateOwned<TFurnBlock>(Value);
    // The name is taken only at this moment, so ParamsBase has to be set before the owner.
    if (ParamsBase)
        block->SetName(ParamsBase->Name());
    TDoorCustom::SetOwner(block);
}

TAnimBlock3D *TFurnDrCustom::CreateDoorBlock()
{
    if (!FOwner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    if (MakeDraftBlock)
        return TObject3D::CreateOwned<TDraftBlock>(FOwner);
    return TObject3D::CreateOwned<TFurnBlock>(FOwner);
}

void TFurnDrCustom::DoProgress(bool &Cancel, const QString &Info, double Progress)
{
    // Without a receiver Cancel keeps the value the caller gave it, so the build goes on if that
    // was false. The receiver takes its arguments in a different order from this method.
    if (OnProgress)
        OnProgress(Progress, Cancel, Info);
}

bool TFurnDrCustom::FindErrors()
{
    // The result says nothing about what was found. Callers learn that from the list, for instance
    // through ExistsHardErrors, as each finding made here is a hard error.
    if (!SetupErrorList || !FOwner)
        return true;
    TDoorSetupErrorList &errs = *SetupErrorList;
    auto report = [&errs](const QString &Text, const TObject3D *Obj) { errs.AddNew(Text, Obj, nullptr, true); };

    // Sizes of panels and extruded bodies.
    for (TObject3D *o : FOwner->Enumerate(nullptr)) {
        T2DPoint mn, mx;
        if (o->InheritsFrom(TFurnPanel::StaticClass())) {
            const auto *p = static_cast<const TFurnPanel *>(o);
            if (IsZero(p->Thickness()))
                report(TranslateFormat("Панель \"%s\" имеет нулевую толщину", p->Name()), p);
            ContourBox(p->Contour(), mn, mx);
            if (IsZero(mx.x - mn.x))
                report(TranslateFormat("Панель \"%s\" имеет нулевую длину", p->Name()), p);
            if (IsZero(mx.y - mn.y))
                report(TranslateFormat("Панель \"%s\" имеет нулевую ширину", p->Name()), p);
        } else if (o->InheritsFrom(TExtrusionBody::StaticClass())) {
            // The axes read differently from a panel's: the extrusion thickness is the body's
            // length, and its contour gives width and height. For a panel the contour gives length
            // and width.
            const auto *b = static_cast<const TExtrusionBody *>(o);
            if (IsZero(b->Thickness()))
                report(TranslateFormat("Объект \"%s\" имеет нулевую длину", b->Name()), b);
            ContourBox(b->Contour(), mn, mx);
            if (IsZero(mx.x - mn.x))
                report(TranslateFormat("Панель \"%s\" имеет нулевую ширину", b->Name()), b);
            if (IsZero(mx.y - mn.y))
                report(TranslateFormat("Панель \"%s\" имеет нулевую высоту", b->Name()), b);
        }
    }
    // Grooves: the depth is the height of the section's box, the width its breadth.
    for (TObject3D *o : FOwner->Enumerate(TFurnPanel::StaticClass())) {
        const auto *p = static_cast<const TFurnPanel *>(o);
        for (int i = 0; i < p->Cuts().Count(); ++i) {
            const TFurnCut *c = p->Cuts()[i];
            T2DPoint mn, mx;
            ContourBox(c->Contour(), mn, mx);
            const double depth = mx.y - mn.y;
            // A groove exactly as deep as the panel passes: in a 16 thick panel 16 is accepted and
            // 18 is reported. Width is checked separately, so one groove can yield two findings.
            if (IsZero(depth))
                report(TranslateFormat("Паз \"%s\" в панели \"%s\" имеет нулевую глубину", c->Name(), p->Name()), p);
            else if (depth > p->Thickness())
                report(TranslateFormat("Глубина паза \"%s\" больше, чем толщина панели \"%s\"", c->Name(), p->Name()),
                       p);
            if (IsZero(mx.x - mn.x))
                report(TranslateFormat("Паз \"%s\" в панели \"%s\" имеет нулевую ширину", c->Name(), p->Name()), p);
        }
    }
    return true;
}

void TFurnDrCustom::MakeParts(T3DObjectList *AOwner, const QStringList &AParts, const TVector3d &ACentre)
{
    for (const QString &part : AParts) {
        // Every entry gets a fitting of its own, so a name listed twice is counted twice. AOwner
        // owns the fittings.
        auto *f = TObject3D::CreateOwned<TFastener>(AOwner);
        f->SetName(part);
        f->SetMaterialName(part);
        f->SetPosition(ACentre);
        f->MakeFromHoles();
    }
}

// ---------------------------------------------------------------------------
void TFurnRailsCustom::SetupHandles(TGabaritsDoors & /*AGabaritsDoorsNew*/) {}

// A zero box stands for no opening until a concrete system overrides this.
TRange3d TFurnRailsCustom::CalcGabarits()
{
    return TRange3d{};
}

void TFurnRailsCustom::FixHandles(T3DObjectList *AList)
{
    if (!FOwner || !AList)
        return;
    // May be null; the positions then stay in global coordinates for the ray test.
    const T3DObjectList *target = AList->Owner();
    for (TObject3D *o : FOwner->Enumerate(TFastener::StaticClass())) {
        auto *f = static_cast<TFastener *>(o);
        // Knob and cabinet handles qualify whatever their datum mode, other fittings only when
        // they are mounted on a face.
        if (f->ParamType() != pftKnobHandle && f->ParamType() != pftCabHandle && f->DatumMode() != fdmFace)
            continue;
        // The fitting's place, in the coordinates the list's ray test starts from.
        TVector3d pos = f->Position();
        if (const T3DObjectList *fo = f->Owner())
            pos = fo->ObjectToGlobal(pos);
        if (target)
            pos = target->GlobalToObject(pos);
        TRayInfo ray(100);
        // Otherwise the ray could stop at the fitting's own body.
        ray.SetExcludedObject(f);
        ray.SetFindFirstIntersection(true);
        // Starting 10 above the fitting also finds a surface it has sunk into: for a fitting at z
        // 0 and a face at z 6, the ray starts at 10 and stops at 6.
        ray.SetPosition(pos + TVector3d(0, 0, 10));
        ray.SetDirection(TVector3d(0, 0, -1));
        ray.Start();
        AList->RayIntersect(ray);
        if (!ray.Intersected())
            continue;
        // The hit takes the way back, from the target to global and then into the fitting's own
        // owner, because SetPosition expects the coordinates that Position gave.
        TVector3d hit = ray.InterPos();
        if (target)
            hit = target->ObjectToGlobal(hit);
        if (const T3DObjectList *fo = f->Owner())
            hit = fo->GlobalToObject(hit);
        f->SetPosition(hit);
    }
}

void TFurnRailsCustom::AlignHandle(TFastener *AHandle, const TRange3d &G, bool ASide, bool AHorizontal,
                                   const TDrParamsHandleSetupParams &ASettings)
{
    TVector3d mn, mx;
    // The holes are measured, not the handle's body, so the offsets hold for the drilling. G must
    // be in the coordinates of the handle's owner, as the hole box is.
    HolesBox(AHandle, mn, mx);
    const TVector3d hc = (mn + mx) * 0.5, gc = G.Center();
    const double dx = ASettings.DX(), dy = ASettings.DY();
    TVector3d move(0, 0, 0);
    if (!AHorizontal) {
        // With G at x 0..600, one hole at x 40 and DX 50, the left side gives a move of 10 and
        // puts the hole at 50; the right side gives 510 and puts it at 550.
        move.x = ASide ? G.Min.x - mn.x + dx : G.Max.x - mx.x - dx;
        switch (ASettings.SetupType()) {
        case TDrParamsHandleSetupParams::sptTop: move.y = G.Max.y - mx.y - dy; break;
        case TDrParamsHandleSetupParams::sptCenter: move.y = gc.y - hc.y + dy; break;
        default: move.y = G.Min.y - mn.y + dy; break;
        }
    } else {
        move.y = ASide ? G.Min.y - mn.y + dy : G.Max.y - mx.y - dy;
        switch (ASettings.SetupType()) {
        // On a horizontal door the setup types run along X: sptTop means the left end and the
        // default the right one.
        case TDrParamsHandleSetupParams::sptTop: move.x = G.Min.x - mn.x + dx; break;
        // The offset from the centre goes left here, whereas the vertical case goes up: with the
        // door's centre at 300 and DX 20 the holes are centred on 280.
        case TDrParamsHandleSetupParams::sptCenter: move.x = gc.x - hc.x - dx; break;
        default: move.x = G.Max.x - mx.x - dx; break;
        }
    }
    // The z part of the move stays 0; depth is left to FixHandles.
    AHandle->SetPosition(AHandle->Position() + move);
}

TFurnPanel *TFurnRailsCustom::CreatePanelFromBox(const TRange3d &Box)
{
    TFurnPanel *p = CreateFrontPanel(Box.Width(), Box.Height());
    p->SetPosition(Box.Min);
    // Replaces the 16 set by CreatePanel. Thickness grows along +Z from Box.Min, so the panel ends
    // at Box.Max.z.
    p->SetThickness(Box.Depth());
    return p;
}

void TFurnRailsCustom::HolesBox(const TFastener *Fastener, TVector3d &Min, TVector3d &Max)
{
    const THoleList &holes = Fastener->Holes();
    // AlignHandle then aligns such a fitting by its position alone.
    if (holes.Count() == 0) {
        Min = Max = Fastener->Position();
        return;
    }
    for (int i = 0; i < holes.Count(); ++i) {
        const TVector3d p = Fastener->ObjectToLocal(holes[i]->Position);
        // The first hole starts the box, so whatever the caller had in Min and Max does not widen
        // it.
        if (i == 0) {
            Min = Max = p;
            continue;
        }
        VectorMin(Min, p, Min);
        VectorMax(Max, p, Max);
    }
}
