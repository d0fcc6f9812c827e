// The panel's description: creation, stored forms, contour editing, queries
// over its mesh and the conversions between panel and global coordinates.
#include "furniture/FurnPanel.h"

#include "furniture/FurnClassesParams.h"
#include "furniture/ImportedAsm.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnStored.h"

#include "core/Localization.h"
#include "core/MessageList.h"
#include "core/XBSFormat.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <mutex>

// Holds a panel as a flat contour with a thickness, an optional bend line, and lists of edge
// bands, plastics and cuts, and turns that description into stored nodes and back. Bands and
// plank-end cuts refer to contour elements by index, so an edit that removes or renumbers elements
// has to repair or release those links. Build makes the mesh through the kernel or natively; the
// ordered-contour and face queries read what the last build left, so they find nothing before one.
// Contour edits mostly leave the rebuild to the caller; the width and height setters run it
// themselves.
TV_3D_CLASS_IMPL(TFurnPanel, TSolidBuilder);
TV_3D_CLASS_IMPL(TFurnPanelCrop, TFurnPanel);
TV_3D_CLASS_IMPL(TObsoleteBentPanel, TExtrusionBody);

namespace {

// Bounding box of a contour; an empty one is a point at the origin.
void ContourBox(const T2DElemList &C, T2DPoint &Min, T2DPoint &Max)
{
    // Makes ContourWidth and ContourHeight give a plain 0 for a contour without elements, since
    // Gabarits is asked only when there is something to measure.
    if (C.Count() == 0) {
        Min = Max = T2DPoint{0, 0};
        return;
    }
    C.Gabarits(Min, Max);
}

} // namespace

// The bend line is left null, and null is how the rest of the class tells that the panel has none.
// The plastics and cuts lists get a pointer back to this panel.
TFurnPanel::TFurnPanel()
    : FContour(std::make_unique<T2DElemList>()),
      FButts(std::make_unique<TFurnButtList>()),
      FPlastics(std::make_unique<TFurnPlasticList>(this)),
      FCuts(std::make_unique<TFurnCutList>(this))
{
}

TFurnPanel::~TFurnPanel()
{
    FreeContours();
    // The parts are emptied while their lists still stand: a registered cut
    // leaves its panel's list as it is freed.
    FButts->Clear();
    // unique_ptr::reset nulls the member before it deletes the list, so a part still inside that
    // reached back through the panel would meet a null pointer. Clear has to come first for each
    // list.
    FButts.reset();
    FPlastics->Clear();
    FPlastics.reset();
    FCuts->Clear();
    FCuts.reset();
    FContour.reset();
    FBentContour.reset();
}

TFurnPanelCrop::TFurnPanelCrop()
{
    SetForDrawing(fcmDrawing);
}

// --- properties ----------------------------------------------------------------

void TFurnPanel::SetTextureOrientation(TFurnTextureOrientation AValue)
{
    // An unchanged value costs nothing. A changed one only reports new texture coordinates; no
    // Build is started from here.
    if (AValue == FTextureOrientation)
        return;
    FTextureOrientation = AValue;
    TextureCoordsChanged();
}

double TFurnPanel::TextureAngle() const noexcept
{
    // The stored angle counts only for the custom direction. With FTextureAngle at 0.3 and a
    // horizontal texture the result is still FurnHalfPiSingle, and that is also what SaveToXBS
    // writes as TexAngle.
    switch (FTextureOrientation) {
    case ftoHorizontal:
        return FurnHalfPiSingle;
    case ftoCustom:
        return FTextureAngle;
    default:
        return 0;
    }
}

void TFurnPanel::SetBent(bool AValue)
{
    // A bend line must be set before the flag, or this throws. Clearing the flag is accepted in
    // any state and keeps the line, so the panel can be bent again later.
    if (AValue && !FBentContour)
        throw E3DError(QStringLiteral("Bent contour is not assigned"));
    FBent = AValue;
}

void TFurnPanel::SetBentContour(const T2DElemList *AValue)
{
    // The line and the flag go together, which keeps the rule that FBent is never true without a
    // bend line. Assigning a line, by contrast, does not turn the flag on.
    if (!AValue) {
        FBentContour.reset();
        FBent = false;
        return;
    }
    // The panel's own line would be emptied by the Clear below before it could be read.
    if (AValue == FBentContour.get())
        return;
    if (!FBentContour)
        FBentContour = std::make_unique<T2DElemList>();
    FBentContour->Clear();
    FBentContour->AddList(*AValue, true);
}

// --- contour editing ---------------------------------------------------------------

void TFurnPanel::SetContour(const T2DElemList &NewContour)
{
    // Given the panel's own contour, only the preparation below runs. Any other source is gathered
    // in a temporary list before Clear, so a list that refers to elements of this contour is read
    // while they still exist. Bands and cuts are not touched: their indices now apply to the new
    // elements, so the order must match or the caller must repair them.
    if (&NewContour != FContour.get()) {
        T2DElemList copy;
        copy.AddList(NewContour, true);
        FContour->Clear();
        FContour->SetOwnsObjects(true);
        FContour->AddList(copy, true);
    }
    PrepareContours();
}

void TFurnPanel::MakeRectangleContour(double Width, double Height)
{
    MakeRectangleContour(T2DPoint{0, 0}, T2DPoint{Width, Height});
}

void TFurnPanel::MakeRectangleContour(const T2DPoint &Min, const T2DPoint &Max)
{
    // Replaces the elements without PrepareContours or Build, and leaves the indices held by bands
    // and cuts as they are.
    FContour->Clear();
    FContour->AddRectangle(Min, Max);
}

namespace {

// A plank-end cut keeps the path its element gives now and is unbound: the
// element is going away, or the contour is being replaced.
void FreezePlankEndPath(TFurnCut &Cut, const T2DElemList &PanelContour)
{
    if (Cut.CutType() != fctPlankEnd)
        return;
    // The path is taken first, while the index still names the element. PanelContour must be the
    // contour that index belongs to, which for a cut copied from another panel is the other
    // panel's. Afterwards -1 marks the cut as unbound.
    Cut.TakePlankEndPath(PanelContour);
    Cut.SetIndexOfPanelElem(-1);
}

} // namespace

void TFurnPanel::DeleteContourElem(int Index)
{
    // Indices above the deleted one move down by one. Deleting element 2 of five freezes a
    // plank-end cut on 2, moves one on 3 to 2 and leaves one on 1 alone; an unbound cut at -1
    // falls under the lower indices and is skipped.
    FButts->FixAfterElemDelete(Index);
    // Plank-end cuts stay with their edges, as the bands do.
    for (int i = 0; i < FCuts->Count(); ++i) {
        TFurnCut &c = *FCuts->Cuts(i);
        if (c.CutType() != fctPlankEnd || c.IndexOfPanelElem() < Index)
            continue;
        if (c.IndexOfPanelElem() == Index)
            FreezePlankEndPath(c, *FContour);
        else
            c.SetIndexOfPanelElem(c.IndexOfPanelElem() - 1);
    }
    // Comes last because freezing a cut above still reads the element being deleted.
    FContour->Delete(Index);
}

bool TFurnPanel::IsContourRectangle() const
{
    return FContour->IsContourRectangle();
}

// Measured on the bounding box, so it serves contours of any shape: one reaching from x = 10 to x
// = 610 is 600 wide.
double TFurnPanel::ContourWidth() const
{
    T2DPoint mn, mx;
    ContourBox(*FContour, mn, mx);
    return mx.x - mn.x;
}

double TFurnPanel::ContourHeight() const
{
    T2DPoint mn, mx;
    ContourBox(*FContour, mn, mx);
    return mx.y - mn.y;
}

namespace {

// Moves the ends of a rectangle's lines that lie on its far side (x, or y
// with Vertical) to Min + Value; the elements and their order stay, so the
// bands stay on their edges.
void ResizeRectangle(T2DElemList &C, bool Vertical, double Value)
{
    T2DPoint mn, mx;
    C.Gabarits(mn, mx);
    // Both coordinates are fixed before the loop, as the box changes while points move. For a box
    // from x = 50 to 650 and a Value of 800, from is 650 and to is 850: the right-hand line moves
    // with both ends, the top and bottom lines with one end each, and the left side stays.
    const double from = Vertical ? mx.y : mx.x;
    const double to = (Vertical ? mn.y : mn.x) + Value;
    for (T2DElement *e : C) {
        if (!e || !e->IsLine())
            continue;
        for (T2DPoint *p : {&e->AsLine().Pos1, &e->AsLine().Pos2}) {
            double &c = Vertical ? p->y : p->x;
            if (std::abs(c - from) < GeomAccuracy)
                c = to;
        }
    }
}

} // namespace

void TFurnPanel::SetContourWidth(double AValue)
{
    // A contour of another shape is left as it is, with no error and no rebuild, because moving
    // only its outermost points would distort it.
    if (!IsContourRectangle())
        return;
    ResizeRectangle(*FContour, false, AValue);
    Build();
}

void TFurnPanel::SetContourHeight(double AValue)
{
    if (!IsContourRectangle())
        return;
    // Stretches upwards from the lowest y, so the bottom edge keeps its place.
    ResizeRectangle(*FContour, true, AValue);
    Build();
}

bool TFurnPanel::Merge(const TFurnPanel *Panel)
{
    if (!Panel || Panel == this)
        return false;
    T2DTransform toThis;
    // Brings the other contour into this panel's plane. Only the flat part of the relative
    // placement is used, so a difference in height between the panels does not count.
    toThis.SetMatrix(Matrix4To2D(Panel->RelativeMatrix(this)));
    T2DElemList other;
    other.AddList(Panel->Contour(), true);
    other.Transform(toThis);

    T2DElemList united;
    if (!ContoursBooleanTo(*FContour, other, 1, united))
        return false;
    // One closed contour, or nothing changes.
    T2DElemList single;
    // FindContour takes one closed contour out of the result. Whatever remains is a second piece
    // or a hole, as with two panels that do not touch, and the merge is refused while this panel
    // is still unchanged.
    if (!united.FindContour(single, true) || united.Count() != 0)
        return false;

    // The united contour numbers its elements anew: bound plank-end cuts
    // keep the edges they had.
    for (int i = 0; i < FCuts->Count(); ++i)
        FreezePlankEndPath(*FCuts->Cuts(i), *FContour);
    FContour->Clear();
    FContour->SetOwnsObjects(true);
    FContour->AddList(single, true);
    // The bands are dropped because their indices name elements of the old contour. The other
    // panel's bands and plastics are not taken over, only its cuts.
    FButts->Clear();
    const TFurnCutList &cuts = Panel->Cuts();
    for (int i = 0; i < cuts.Count(); ++i) {
        TFurnCut *c = FCuts->Add();
        c->Assign(*cuts[i]);
        // The copied cut's index belongs to the other panel's contour, so its path is taken there
        // first and only then moved into this panel's plane. In the reverse order the move would
        // be lost when the path is taken.
        FreezePlankEndPath(*c, Panel->Contour());
        c->Trajectory().Transform(toThis);
    }
    return true;
}

void TFurnPanel::SymmetryOY()
{
    T2DTransform mirror;
    mirror.Scale(-1, 1);
    if (FBentContour) {
        FBentContour->Transform(mirror);
        // Mirroring also turns the run of the line around: from x = 0 to 600 it becomes 0 to -600.
        // Inverting it gives -600 to 0, again with rising x.
        FBentContour->InvertDirection();
    }
    // The mirroring is done on a separate list, since SetContour ignores the element copy when it
    // is handed the panel's own contour.
    T2DElemList mirrored;
    mirrored.AddList(*FContour, true);
    mirrored.Transform(mirror);
    SetContour(mirrored);
    // A plank-end cut still bound to its element takes the mirrored element
    // at the next build.
    for (int i = 0; i < FCuts->Count(); ++i) {
        TFurnCut *c = FCuts->Cuts(i);
        // The range is checked against the contour just set. Mirroring such a cut here as well
        // would be pointless, since its path comes from the element; cuts with a path of their own
        // need both path and section turned.
        if (c->CutType() == fctPlankEnd && c->IndexOfPanelElem() >= 0 && c->IndexOfPanelElem() < FContour->Count())
            continue;
        c->Trajectory().Transform(mirror);
        c->Contour().Transform(mirror);
    }
}

void TFurnPanel::SymmetryXY(double Z)
{
    // In a section y is the panel's z: y becomes 2Z - y.
    T2DTransform mirror;
    mirror.Translate(0, Z);
    mirror.Scale(1, -1);
    mirror.Translate(0, -Z);
    // The contour itself stays as it is, because a mirroring in z does not change x or y. What
    // changes is the depth at which cuts and band cuts lie and the side the plastics are on.
    for (int i = 0; i < FCuts->Count(); ++i) {
        TFurnCut *c = FCuts->Cuts(i);
        // An extrusion's outline lies in the panel plane: the cut changes
        // face instead.
        if (c->CutType() == fctExtrusion)
            c->SetThickness(-c->Thickness());
        else
            c->Contour().Transform(mirror);
    }
    for (int i = 0; i < FButts->Count(); ++i) {
        TFurnButt *b = FButts->Butts(i);
        if (b->CutAssigned())
            b->Cut()->Contour().Transform(mirror);
    }
    for (int i = 0; i < FPlastics->Count(); ++i) {
        TFurnPlastic *p = FPlastics->Plastics(i);
        p->SetSide(p->Side() == fpfFront ? fpfBack : fpfFront);
    }
}

// --- build -------------------------------------------------------------------------

void TFurnPanel::Build()
{
    // The way of building is chosen anew on each call, so the same panel can be built natively
    // while it has no DS and by the kernel once it has one with C3D.
    if (DS() && DS()->C3D())
        BuildWithKernel();
    else
        BuildNative();
}

void TFurnPanel::FindOrderedContour(T2DElemList &OutList, TFurnButtList *NewButts) const
{
    // Walks the records of the last build in their order and appends to OutList without clearing
    // it. If OutList is empty and the first record has ElemIndex 5, its copy gets index 0, and
    // bands on element 5 are copied to NewButts with index 0.
    for (const auto &rec : FTempButtList) {
        if (!rec->OrderedElem)
            continue;
        const int index = OutList.AddCopy(*rec->OrderedElem);
        // The record lives until the next build; the copy must not point at it.
        OutList.Objects(index)->Data = nullptr;
        // A negative index means the piece comes from no contour element, so no band can belong to
        // it.
        if (!NewButts || rec->ElemIndex < 0)
            continue;
        // The search goes on after a match, so several bands on one element are all carried over;
        // an element split into several pieces gets its bands on each piece.
        for (int i = 0; i < FButts->Count(); ++i) {
            const TFurnButt *b = FButts->Butts(i);
            if (b->ElemIndex() != rec->ElemIndex)
                continue;
            TFurnButt *copy = NewButts->Add();
            copy->Assign(*b);
            copy->SetElemIndex(index);
        }
    }
}

T2DElement *TFurnPanel::FindOrderedElem(int ElemIndex) const
{
    // The first matching record decides. The element belongs to the build's records, so the
    // pointer must not be kept past the next build.
    for (const auto &rec : FTempButtList)
        if (rec->ElemIndex == ElemIndex)
            return rec->OrderedElem;
    return nullptr;
}

// --- queries over the mesh -----------------------------------------------------------

TFurnPanelFace *TFurnPanel::FindFace(TFurnPanelFaceType FaceType) const
{
    for (int i = 0; i < TriListsCount(); ++i) {
        auto *f = dynamic_cast<TFurnPanelFace *>(GetTriList(i));
        // Face lists without triangles are passed over, so a null result also covers a face that
        // exists but came out empty.
        if (f && f->Count() > 0 && f->Side == FaceType)
            return f;
    }
    return nullptr;
}

TFurnPanelSide *TFurnPanel::FindSideFacesByElem(int ElemIndex, std::vector<TFurnPanelSide *> *Faces) const
{
    TFurnPanelSide *result = nullptr;
    for (int i = 0; i < TriListsCount(); ++i) {
        auto *s = dynamic_cast<TFurnPanelSide *>(GetTriList(i));
        if (!s || s->ElemIndex != ElemIndex)
            continue;
        // Without Faces the first match is enough. With it all matches are appended to what the
        // vector already holds, and the last one is returned.
        if (!Faces)
            return s;
        Faces->push_back(s);
        result = s;
    }
    return result;
}

TFurnPanelSide *TFurnPanel::FindSideFaceByOrder(int OrderedIndex) const
{
    TFurnPanelSide *result = nullptr;
    for (int i = 0; i < TriListsCount(); ++i) {
        auto *s = dynamic_cast<TFurnPanelSide *>(GetTriList(i));
        // No early exit: if several sides share the order index, the last one wins.
        if (s && s->OrderedIndex == OrderedIndex)
            result = s;
    }
    return result;
}

TFurnPanelFaceType TFurnPanel::FindVisibleFace() const
{
    if (!DS())
        return fpfFront;
    // The view direction is taken in the panel's own axes. Looking along +z one sees the low side,
    // hence the back; a direction of (0, 0, -1) gives the front. When the panel is seen edge-on, y
    // decides, and x if y is also near zero.
    const TVector3d v = NGlobalToObject(DS()->ViewDirection());
    double c = v.x;
    if (std::abs(v.z) >= GeomAccuracy)
        c = v.z;
    else if (std::abs(v.y) >= GeomAccuracy)
        c = v.y;
    return c > 0 ? fpfBack : fpfFront;
}

TPlane TFurnPanel::CalcPanelPlane(bool Side, bool Global) const
{
    // The normals point out of the panel: down at FLowZ for Side, up at FHighZ otherwise.
    TVector3d n = Side ? TVector3d(0, 0, -1) : TVector3d(0, 0, 1);
    TVector3d p(0, 0, Side ? FLowZ : FHighZ);
    if (Global) {
        p = ObjectToGlobal(p);
        // The normal needs the direction transform; moved as a point it would pick up the panel's
        // position.
        n = NObjectToGlobal(n);
    }
    return MakePlane(n, p);
}

TFurnTextureOrientation TFurnPanel::CalcOrientation(TFurnTextureOrientation Orient) const
{
    if (Orient != ftoHorizontal && Orient != ftoVertical)
        return Orient;
    // Level here means no global y part. If the panel's x axis is level, the orientation holds.
    // For a panel turned a quarter in its plane, x points along global y and the y axis is level,
    // so horizontal and vertical change places. A panel with neither axis level keeps its value.
    if (std::abs(NObjectToGlobal(TVector3d(1, 0, 0)).y) < 1e-10)
        return Orient;
    // The subtraction swaps the two orientations only as long as their enum values add up to 3.
    if (std::abs(NObjectToGlobal(TVector3d(0, 1, 0)).y) < 1e-10)
        return TFurnTextureOrientation(3 - Orient);
    return Orient;
}

bool TFurnPanel::IsButtVisible(int ElemIndex, double MaxDistance)
{
    // Samples the side near both ends and in the middle, and calls it hidden only if every sample
    // is. With MaxDistance at zero or below the question is whether the camera sees it; above
    // zero, whether something stands within that distance in front of it. Without a built element,
    // DS or model the answer is false.
    const T2DElement *elem = FindOrderedElem(ElemIndex);
    if (!elem || !DS() || !Model())
        return false;

    // Whether the side is hidden at height Z above the flat point P2.
    const auto hiddenAt = [&](const T2DPoint &P2, const T2DPoint &N2, double Z) {
        TVector3d p(P2.x, P2.y, Z);
        TVector3d n(N2.x, N2.y, 0);
        // The element comes from the flat contour while the mesh is bent, so point and normal are
        // bent before any test against the scene.
        if (FBent)
            BentVNTransform(p, n, true);
        if (MaxDistance <= 0) {
            TCamera3D *cam = DS()->Camera();
            bool facing;
            // In perspective the line of sight differs from point to point, so the eye's position
            // is compared with the normal; in a parallel view one direction serves everywhere.
            if (cam && cam->Perspective())
                facing = (GlobalToObject(cam->ViewPosition()) - p) * n > GeomAccuracy;
            else
                facing = NObjectToGlobal(n) * DS()->ViewDirection() < -GeomAccuracy;
            return !facing || !DS()->IsPointVisible(ObjectToGlobal(p), false);
        }
        const TVector3d gp = ObjectToGlobal(p);
        const TVector3d gn = VectorNormalized(NObjectToGlobal(n));
        // The ray starts 1 inside the side and is 1 longer to make up for it: with MaxDistance 5
        // it covers from 1 behind the side to 5 in front. So a neighbour lying flush is met too,
        // and this panel has to be excluded because the start lies within it.
        TRayInfo ray(MaxDistance + 1);
        ray.Tag = 2;
        ray.SetExcludedObject(this);
        ray.SetFindFirstIntersection(true);
        ray.SetPosition(gp - gn);
        ray.SetDirection(gn);
        ray.Start();
        Model()->RayIntersect(ray);
        if (ray.Intersected())
            return true;
        // The reverse test, in the coordinates of the panel's owner: from
        // outside the side back into it, the panel must be hit.
        TRayInfo back(2);
        // Starts outside and looks back over a length of 2. If the panel's own mesh is not there,
        // the side has been cut away at this spot and counts as hidden.
        back.SetPosition(ObjectToLocal(p + n));
        back.SetDirection(VectorNormalized(NObjectToLocal(-n)));
        back.Start();
        RayIntersect(back);
        return !back.Intersected();
    };
    const auto probeHidden = [&](double T, bool Middle) {
        T2DPoint p2, n2;
        // A sample that cannot be computed counts as not hidden. An element of zero length makes
        // t1 infinite, so the whole side is then reported visible.
        if (!std::isfinite(T) || !elem->PointOn(T, p2) || !elem->NormalOn(T, n2))
            return false;
        // Both heights, near the low and the high face, must be hidden; the middle sample also
        // tests half height. That makes seven points in all, and the first open one ends the
        // search.
        if (!hiddenAt(p2, n2, FLowZ + 1.55))
            return false;
        if (!hiddenAt(p2, n2, FHighZ - 1.55))
            return false;
        return !Middle || hiddenAt(p2, n2, MiddleZ());
    };
    // Turns a distance of 1.55 along the element into its parameter: on a length of 310 it is
    // 0.005, so the end samples lie at 0.005 and 0.995, just off the corners.
    const double t1 = 1.55 / elem->ObjLength();
    return !(probeHidden(t1, false) && probeHidden(1 - t1, false) && probeHidden(0.5, true));
}

// --- coordinates -------------------------------------------------------------------------

TVector3d TFurnPanel::V3DObjectToGlobal(const TVector3d &V) const
{
    // The mesh of a bent panel is bent already.
    return ObjectToGlobal(V);
}

T2DPoint TFurnPanel::P2DGlobalToObject(const TVector3d &V) const
{
    // The height over the panel plane is dropped, so the way back through P2DObjectToGlobal needs
    // it as ZPos.
    const TVector3d p = V3DGlobalToObject(V);
    return T2DPoint{p.x, p.y};
}

TVector3d TFurnPanel::P2DObjectToGlobal(const T2DPoint &P, double ZPos) const
{
    return V3DObjectToGlobal(TVector3d(P.x, P.y, ZPos));
}

// --- stored forms ----------------------------------------------------------------------------

namespace {

// A panel stored as bent without its bend line reads as a flat panel; the
// model is told, so that the user learns why it is flat.
void ReportBentWithoutContour(const TFurnPanel &Panel)
{
    // A panel that has no model yet is made flat without a message.
    if (TModel3D *m = Panel.Model())
        m->MessageList().Msg(TranslateFormat("Панель \"%s\" сохранена гнутой без линии гиба и загружена плоской",
                                             Panel.Name()),
                             imkWarning);
}

// A stored thickness that is none would build nothing: the panel is built
// with the default and keeps the stored value, to be written back as read,
// and the model is told, quoting what the file holds.
void ReadPanelThickness(const TFurnPanel &Panel, const TXBSNode *Node, double &Thickness,
                        std::optional<Variant> &Stored)
{
    constexpr double defaultThickness = 16;
    Stored.reset();
    const TXBSNode *thick = Node->FindNode("Thick");
    // A missing node leaves the default in v, which passes as a size and brings no warning. The
    // branch for bad values below relies on this when it uses thick without a null check.
    double v = defaultThickness;
    if (thick && !thick->NumberValue(v))
        v = thick->AsFloat();   // a Boolean or a text raises as it always did
    if (IsStoredSize(v)) {
        Thickness = v;
        return;
    }
    Thickness = defaultThickness;
    // The raw value is kept, not the number, so SaveToXBS can write back even a value that is not
    // a number.
    Stored = thick->Value();
    if (TModel3D *m = Panel.Model())
        m->MessageList().Msg(TranslateFormat("Панель \"%s\": толщина \"%s\" не число или больше любой панели; "
                                             "панель построена толщиной 16 мм, в файле толщина останется как была",
                                             Panel.Name(), thick->AsString()),
                             imkWarning);
}

} // namespace

void TFurnPanel::SaveToXBS(TXBSNode *Node) const
{
    TSolidBuilder::SaveToXBS(Node);
    if (FStoredThick)
        Node->NodeNew("Thick")->SetValue(*FStoredThick);
    else
        Node->WriteFloat("Thick", FThickness);
    int32_t texDir = FTextureOrientation;
    // Files before version 13 know no custom direction; a document without
    // a version is no file but a copy, which keeps it.
    if (texDir == ftoCustom && Node->Doc() && Node->Doc()->Version() > 0 && Node->Doc()->Version() < 13)
        texDir = ftoNone;
    Node->WriteInteger("TexDir", texDir);
    // Written independently of the TexDir replacement above: a custom angle of 0.3 saved to a
    // version 12 document gives no direction but still TexAngle 0.3.
    Node->WriteFloat("TexAngle", TextureAngle(), 0);
    Node->WriteBool("Bent", FBent);
    Node->WriteInteger("Kind", FKind);
    Node->WriteInteger("FrontFace", FFrontFace, fpfDefault);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
    // Interlayer thickness and bend direction are written only along with the line, and
    // LoadFromXBS reads them under the same condition.
    if (FBentContour) {
        SaveElemListToXBS(Node->NodeNew("BentContour"), *FBentContour);
        Node->WriteFloat("InterlayerThickness", FInterlayerThickness);
        Node->WriteInteger("BentDirection", FBentDirection);
    }
    if (FButts->Count() > 0)
        FButts->SaveToXBS(Node->NodeNew("Butts"));
    if (FPlastics->Count() > 0)
        FPlastics->SaveToXBS(Node->NodeNew("Plastics"));
    if (FCuts->Count() > 0)
        FCuts->SaveToXBS(Node->NodeNew("Cuts"));
}

void TFurnPanel::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBuilder::LoadFromXBS(Node);
    ReadPanelThickness(*this, Node, FThickness, FStoredThick);
    FTextureOrientation = StoredEnum(Node->ReadInteger("TexDir", 0), ftoCustom, ftoNone);
    FTextureAngle = Node->ReadFloat("TexAngle", 0);
    FFrontFace = StoredEnum(Node->ReadInteger("FrontFace", fpfDefault), fpfDefault, fpfDefault);
    // IsDoor overrides Kind when set. SaveToXBS of this class writes the kind only as Kind.
    if (Node->ReadBool("IsDoor"))
        FKind = fpkDoor;
    else
        FKind = StoredEnum(Node->ReadInteger("Kind", 0), fpkTable, fpkNone);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour, true);
    // Dropped first, so loading into a panel that already had a bend line does not leave the old
    // one behind.
    FBentContour.reset();
    if (const TXBSNode *bent = Node->FindNode("BentContour")) {
        FBentContour = std::make_unique<T2DElemList>();
        LoadElemListFromXBS(bent, *FBentContour, true);
        FInterlayerThickness = StoredSize(Node->ReadFloat("InterlayerThickness", 0), 0);
        FBentDirection = StoredEnum(Node->ReadInteger("BentDirection", 0), fpfDefault, fpfFront);
    }
    // Tested only after the bend line has been read, since SetBent would throw without one and
    // break off the load; the panel is made flat instead.
    const bool bent = Node->ReadBool("Bent");
    if (bent && !FBentContour) {
        FBent = false;
        ReportBentWithoutContour(*this);
    } else
        SetBent(bent);
    FButts->LoadFromXBS(Node->FindNode("Butts"));
    FPlastics->LoadFromXBS(Node->FindNode("Plastics"));
    FCuts->LoadFromXBS(Node->FindNode("Cuts"));
}

void TFurnPanel::SaveToXml(TXmlNode Node) const
{
    TSolidBuilder::SaveToXml(Node);
    if (!Node)
        return;
    // Without these a panel written to model XML came back as an empty mesh.
    Node.WriteFloat("Thick", FThickness, 16);
    Node.WriteInteger("TexDir", FTextureOrientation, 0);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
    if (FBentContour) {
        SaveElemListToXml(Node.NodeNew("BentContour"), *FBentContour);
        Node.WriteFloat("InterlayerThickness", FInterlayerThickness, 0);
        Node.WriteInteger("BentDirection", FBentDirection, 0);
    }
    Node.WriteBool("Bent", FBent, false);
    if (FButts->Count() > 0)
        FButts->SaveToXml(Node.NodeNew("Butts"));
    if (FPlastics->Count() > 0)
        FPlastics->SaveToXml(Node.NodeNew("Plastics"));
    if (FCuts->Count() > 0)
        FCuts->SaveToXml(Node.NodeNew("Cuts"));
}

void TFurnPanel::LoadFromXml(TXmlNode Node)
{
    TSolidBuilder::LoadFromXml(Node);
    // An unusable thickness becomes 16 here without a message, and unlike in LoadFromXBS the value
    // read is not kept for saving.
    SetThickness(StoredSize(Node.ReadFloat("Thick", 16), 16));
    SetTextureOrientation(StoredEnum(Node.ReadInteger("TexDir", 0), ftoCustom, ftoNone));
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour, true);
    // Has to run before the Bent flag is applied, which needs the line to be there.
    LoadBentFromXml(Node);
    const bool bent = Node.ReadBool("Bent", false);
    if (bent && !FBentContour) {
        FBent = false;
        ReportBentWithoutContour(*this);
    } else
        SetBent(bent);
    FButts->LoadFromXml(Node.FindNode("Butts"));
    FPlastics->LoadFromXml(Node.FindNode("Plastics"));
    FCuts->LoadFromXml(Node.FindNode("Cuts"));
}

// --- registration ------------------------------------------------------------------------------

void RegisterFurnitureClasses()
{
    static std::once_flag once;
    // Further calls, even from several threads at once, do nothing once the table is filled. If a
    // registration throws, the flag stays unset and the next call starts over.
    std::call_once(once, [] {
        RegisterKernel3DClasses();
        // The first row of a class is the one written; the later rows of a
        // class ("LumetAsm", 4003, "SM", "SR", "SW", "SG") are only read.
        TObject3D::RegisterClass(TModelLimits::StaticClass(), 1001, "Limits");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 1005, "Block");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 1005, "LumetAsm");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 4003, "Block");
        TObject3D::RegisterClass(TFastenerHole::StaticClass(), 3000, "Hole");
        TObject3D::RegisterClass(TFastener::StaticClass(), 3001, "Furniture");
        TObject3D::RegisterClass(TFurnAsm::StaticClass(), 4001, "Assembly");
        TObject3D::RegisterClass(TAsmKit::StaticClass(), 4004, "AsmKit");
        TObject3D::RegisterClass(TDraftBlock::StaticClass(), 4005, "DraftBlock");
        // This row must stay above "SW", which maps to the same class: with the two exchanged,
        // panels would be written as 20002.
        TObject3D::RegisterClass(TFurnPanel::StaticClass(), 4002, "Panel");
        TObject3D::RegisterClass(TObsoleteBentPanel::StaticClass(), 999, "ObsoleteBentPanel");
        RegisterParamObjectClasses();
        TObject3D::RegisterClass(TParamBlock3D::StaticClass(), 7004, "ParamBlock");
        TObject3D::RegisterClass(TImportedAsm::StaticClass(), 10001, "ImportedAsm");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 20000, "SM");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 20001, "SR");
        TObject3D::RegisterClass(TFurnPanel::StaticClass(), 20002, "SW");
        TObject3D::RegisterClass(TFurnBlock::StaticClass(), 20003, "SG");
        RegisterParamFastenerKinds();
    });
}
