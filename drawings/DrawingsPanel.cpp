/*
 * Turns a furniture panel into a drawing of one or two sheets. Construction loads outlines, holes,
 * cuts and plastics into one prepared contour drawer and orients it; CalcMstb then lays out trial
 * variants on page one, picks the best and applies its turn to the prepared data; DrawAction draws
 * the sheets. Trials and final drawing share PreparePage, which learns the page from
 * FPanelAlignViewsActive and the views from FActiveContourDrawers. Code that redirects either
 * pointer has to restore it, on exceptions too. The drafting scale DraftState().mstb is shared
 * state of the same kind.
 */
#include "drawings/DrawingsPanel.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeEl.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsDrawersBent.h"
#include "drawings/DrawingsDrawersButts.h"
#include "drawings/DrawingsDrawersContour.h"
#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/DrawingsDrawersHoles.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Object3D.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace drawings {

namespace {

constexpr double Pi = std::numbers::pi;

bool NearZero(double V) noexcept
{
    return std::abs(V) < GeomAccuracy;
}

bool Near(double A, double B) noexcept
{
    return std::abs(A - B) < GeomAccuracy;
}

bool NearPoint(const TVector3d &A, const TVector3d &B) noexcept
{
    return Near(A.x, B.x) && Near(A.y, B.y) && Near(A.z, B.z);
}

// At least, about equal counting.
bool NotLess(double A, double B) noexcept
{
    return A > B || Near(A, B);
}

// Looks the set up on each call, so a change of the active set takes effect at once. An active set
// must exist, as the result is dereferenced straight away.
TCreateDrawingsParamsSet &ActiveParams()
{
    return *CreateDrawingsParams().ActiveSet();
}

TCreateDrawingsParamsDrawingAdvanced &Adv()
{
    return *ActiveParams().Drawing->AdvParams;
}

// The absolute value makes the result independent of which corner has the larger coordinate.
double RectWidth(const TBoundRect2P &R)
{
    return std::abs(R.TopRight.xp - R.BottomLeft.xp);
}

double RectHeight(const TBoundRect2P &R)
{
    return std::abs(R.TopRight.yp - R.BottomLeft.yp);
}

// The pointers are borrowed: they stay valid only while Holes keeps the objects, and changes made
// through them reach the originals.
std::vector<TDrilledHole *> Raw(const std::vector<std::unique_ptr<TDrilledHole>> &Holes)
{
    std::vector<TDrilledHole *> r;
    r.reserve(Holes.size());
    for (const auto &h : Holes)
        r.push_back(h.get());
    return r;
}

// The drafting scale of the weighing, the sheet's own back afterwards.
class TMstbScope
{
public:
    TMstbScope() : FSaved(DraftState().mstb) {}
    // A destructor also covers exceptions from a trial layout. CalcVariantMstb overwrites the
    // scale for each variant, so without this the last trial would decide the scale of whatever is
    // drawn next.
    ~TMstbScope() { DraftState().mstb = FSaved; }
    TMstbScope(const TMstbScope &) = delete;
    TMstbScope &operator=(const TMstbScope &) = delete;

private:
    double FSaved;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction

TDrawingPanel::TDrawingPanel(TDrawingObj *ADrawingObj) : TCustomDrawing(ADrawingObj)
{
    // The cast gives null both for a missing drawing object and for one that holds something other
    // than a panel crop; both end in the exception below.
    FPanel = ADrawingObj ? dynamic_cast<TFurnPanelCrop *>(ADrawingObj->Obj()) : nullptr;
    if (!FPanel)
        throw EConvertError(QStringLiteral("Invalid class typecast"));
    FDrawContourCount = 1;
    TCreateDrawingsParamsDrawing &drawing = *ActiveParams().Drawing;
    FAlignModelPage1 = std::make_unique<TAlignViewsModel>(drawing.AlignViews->GetPage1());
    FAlignModelPage1->SetVisible(*drawing.ElemsPage, false);
    FAlignModelPage2 = std::make_unique<TAlignViewsModel>(drawing.AlignViews->GetPage2());
    FAlignModelPage2->SetVisible(*drawing.ElemsPage, true);
    // Page one is the resting state; NeedSecondPage and DrawAction switch to page two only for a
    // while.
    FPanelAlignViewsActive = FAlignModelPage1.get();

    FOrigContourDrawer = std::make_unique<TContourDrawer>();
    FContourDrawers = std::make_unique<TContourDrawers>(true);
    FActiveContourDrawers = FContourDrawers.get();
    FBentViewDrawer = std::make_unique<TPanelBentViewDrawer>();
    FTableFGR = std::make_unique<TTableFGRDrawer>();
    FTableHolesCoord = std::make_unique<TTableHolesCoordTwoDrawer>();
    FTableButtsList = std::make_unique<TTableButtsListDrawer>();
    FTablePlasticsList = std::make_unique<TTablePlasticsListDrawer>();
    FCutsViewDrawer = std::make_unique<TCutsViewDrawer>();
    // Both pages get the same drawer objects, so preparing one page overwrites what the other left
    // in them. The models keep plain pointers, hence the drawers must exist before this call.
    BindDrawers(*FAlignModelPage1);
    BindDrawers(*FAlignModelPage2);
    AfterCreate();
}

// With a single view AfterCreate puts FOrigContourDrawer into the container without a copy. Taking
// it out here means the container holds no pointer to it while the members are destroyed one after
// another.
TDrawingPanel::~TDrawingPanel()
{
    // The prepared drawer may be lent to the container as its left drawer.
    if (FContourDrawers && FContourDrawers->LeftDrawer() == FOrigContourDrawer.get())
        FContourDrawers->SetLeftDrawer(nullptr);
}

// Items that are absent or invisible on a page stay unbound, so SetVisible has to run on the model
// first. DrawContours later replaces the binding of the contour item with the container in use.
void TDrawingPanel::BindDrawers(TAlignViewsModel &Model)
{
    const std::pair<TAlignObjectType, TCustomItemDrawer *> binds[] = {
        {TAlignObjectType::oTContourDrawers, FContourDrawers.get()},
        {TAlignObjectType::oTPanelBentViewDrawer, FBentViewDrawer.get()},
        {TAlignObjectType::oTTableFGRDrawer, FTableFGR.get()},
        {TAlignObjectType::oTTableHolesCoordDrawer, FTableHolesCoord.get()},
        {TAlignObjectType::oTTableButtsListDrawer, FTableButtsList.get()},
        {TAlignObjectType::oTTablePlasticsListDrawer, FTablePlasticsList.get()},
        {TAlignObjectType::oTCutsViewDrawer, FCutsViewDrawer.get()},
        {TAlignObjectType::oTSpecificSheetDrawer, &TableOperSheetDrawer()},
        {TAlignObjectType::oTShtampDrawer, &ShtampDrawer()},
    };
    for (const auto &[type, drawer] : binds)
        if (TAlignObject *item = Model.FindItem(type); item && item->Visible)
            item->Drawer = drawer;
}

// Loads FOrigContourDrawer from the panel, orients it, then decides between one and two views. The
// order matters: orientation, mirroring and rotation all act on holes and cuts that must already
// be in the drawer.
void TDrawingPanel::AfterCreate()
{
    TFurnPanel &panel = *FPanel;
    TContourDrawer &d = *FOrigContourDrawer;
    TCreateDrawingsParamsDrawing &drawing = *ActiveParams().Drawing;
    TCreateDrawingsParamsDrawingAdvanced &adv = Adv();

    // The blank, then the part with its bands, then the part itself.
    T2DElemList blank, part;
    // FindOrderedContour reads the geometry of the last Build, and Build follows the mode set
    // before it, so each outline needs mode, build and read in this order.
    panel.SetForDrawing(fcmDrawing);
    panel.Build();
    panel.FindOrderedContour(blank);
    panel.SetForDrawing(fcmPartContour);
    panel.Build();
    panel.FindOrderedContour(part);
    TDrButtList butts;
    AddPanelButts(panel, butts);
    d.SetButtList(butts);
    // The panel is left built in this mode, and the faces, cuts, plastics and orientation below
    // are read from it.
    panel.SetForDrawing(fcmPart);
    panel.Build();
    d.SetContWithOutButts(blank);
    d.SetContWithButts(part);

    std::vector<std::unique_ptr<TDrilledHole>> holes;
    // Copies are taken because the holes are moved, merged and erased below, while the list of the
    // drawing object has to stay as it was.
    if (DrawingObj)
        for (int i = 0; i < DrawingObj->HoleList.Count(); ++i)
            holes.push_back(DrawingObj->HoleList[i]->MakeCopy());
    // The holes are drilled in the model; the contours are the panel's own.
    // Everything after this (merging, end holes, the views, the tables)
    // measures the holes against the panel's faces and outline.
    HolesToPanelCoords(Raw(holes), panel);
    d.FPanelHighZ = panel.HighZ();
    d.FPanelLowZ = panel.LowZ();
    MergeHoles(holes, adv.HoleDeleteDuplicates);

    TDrCutList cuts;
    for (int i = 0; i < panel.Cuts().Count(); ++i)
        cuts.AddNew(*panel.Cuts().Cuts(i), panel, &d.ContWithButts());
    // The panel's own cuts go in first, since ConvertContourHoles appends to this list.
    d.SetCutList(cuts);
    // Runs before SetAllHoles, so a hole with its own contour does not also reach the drawer as a
    // round hole.
    ConvertContourHoles(holes);
    d.SetAllHoles(Raw(holes));
    holes.clear();
    {
        // The band cuts are worked out after ConvertContourHoles, when the blank outline already
        // contains the through openings. They are joined to the end of the existing list, which
        // keeps the earlier cuts in front.
        TDrCutList bandCuts;
        bandCuts.AddButts(panel, &d.ContWithOutButts());
        TDrCutList all;
        all.AddList(d.CutList());
        all.AddList(bandCuts);
        d.SetCutList(all);
    }

    d.SetPlasticList(panel.Plastics());
    d.FTextureOrientation = panel.TextureOrientation();
    d.AdditionalData().TableFGR = FTableFGR.get();
    d.AdditionalData().DrawingObj = DrawingObj;
    // Only an explicit back face counts as back; the default face starts as front.
    d.FIsFrontSide = panel.FrontFace() != fpfBack;

    const TDrawingMode mode = CreateDrawingsParams().Mode();
    // In the other modes the panel keeps its own axes at this step. The callback goes through
    // TransformData of this class, so the bent view and the dimension base follow each turn.
    if (mode == dmDefault || mode == dmPreview || mode == dmCuttingBirka) {
        PanelViewOrientation(panel, [this](TSortAxis Axis, double Angle) { TransformData(Axis, Angle); });
        // Without a chosen face, the side the orientation ended on is declared the front. With a
        // chosen one, a view that still shows the back is mirrored.
        if (panel.FrontFace() == fpfDefault)
            d.FIsFrontSide = true;
        else if (!d.FIsFrontSide)
            TransformData(sAxisX, 0);
    }

    // Relies on the order of the enumeration: values from bt2DLeftTop on name a corner of the
    // drawing, the earlier ones take the base from the panel. TransformData makes the same test.
    if (drawing.CurrentBase >= bt2DLeftTop)
        SetSizedBaseFrom2DBase();
    else
        d.FSizedBase = PanelBaseCorner(panel);

    d.FPanelLinesColor = TDrawingObjHelper::ObjColorTP(panel, 1);
    if (panel.Bent() && panel.BentContour())
        FBentViewDrawer->SetBentContour(*panel.BentContour());
    // Applied to the bent view alone; going through TransformData would mirror the contour as
    // well.
    FBentViewDrawer->Transform(sAxisY, 0);

    // Automatic mirroring is limited to panels without a chosen face, so it cannot undo an
    // explicit choice. The decision weighs the holes together with the side of each cut, including
    // cuts made from contour holes and bands.
    if (panel.FrontFace() == fpfDefault) {
        std::vector<bool> cutsOnFace;
        for (int i = 0; i < d.CutList().Count(); ++i)
            cutsOnFace.push_back(d.CutList()[i]->FrontSide());
        if (TDrawingCalc::NeedMirrorPanel(adv.FirstViewMirror, HoleVector(d.AllHoles()), cutsOnFace))
            TransformData(PanelTypeByOrientation(panel) == ptHorizontal ? sAxisY : sAxisX, 0);
    }

    // Measured after orientation and mirroring, because the rotation rule compares the width and
    // height as they will be drawn.
    const TBoundRect2P g = d.ContourGabarits();
    // Unrotated data turns by 270 degrees and rotated data by 90; the two add up to 360, so a
    // second turn brings the panel back instead of leaving it upside down. CalcMstb uses the same
    // pair of angles.
    if (TDrawingCalc::NeedRotatePanel(adv.RotatePanel, RectWidth(g), RectHeight(g), d.FTextureOrientation))
        TransformData(sNone, d.FIsRotated ? Pi / 2 : 3 * Pi / 2);

    // Goes over the final list, so cuts from contour holes and bands get the flag too.
    for (int i = 0; i < d.CutList().Count(); ++i)
        d.CutList()[i]->FDrawSPC = true;

    // The setting alone is not enough: a second view is drawn only when there are blind holes on
    // both sides, since otherwise one view shows them all.
    FDrawContourCount = adv.SecondViewDraw == svdHolesFrontAndBack &&
                                TDrawingCalc::BlindHolesOnBothSides(HoleVector(d.AllHoles()))
                            ? 2
                            : 1;
    // A single view uses the prepared drawer itself, so later turns show without copying. Two
    // views work on copies, which is why CalcMstb fills them again after a turn.
    if (FDrawContourCount == 1) {
        FContourDrawers->ClearLeftDrawer();
        FContourDrawers->ClearRightDrawer();
        FContourDrawers->ClearBottomDrawer();
        FContourDrawers->SetLeftDrawer(&d);
    } else {
        FillContourDrawers(d, *FContourDrawers);
    }
}

// For a base that is not a corner of the drawing the current value is left alone.
void TDrawingPanel::SetSizedBaseFrom2DBase()
{
    TSizedBase &b = FOrigContourDrawer->FSizedBase;
    switch (ActiveParams().Drawing->CurrentBase) {
    case bt2DLeftTop: b = TSizedBase{sLeft, sTop}; break;
    case bt2DLeftBottom: b = TSizedBase{sLeft, sBottom}; break;
    case bt2DRightTop: b = TSizedBase{sRight, sTop}; break;
    case bt2DRightBottom: b = TSizedBase{sRight, sBottom}; break;
    default: break;
    }
}

// Turns everything that has to stay in step: contour data, dimension base and bent view. A corner
// base belongs to the drawing and not to the panel, so it is set again after the turn: left top
// stays left top even when another panel corner has moved there.
void TDrawingPanel::TransformData(TSortAxis AMirrorAxis, double Angle)
{
    FOrigContourDrawer->TransformData(AMirrorAxis, Angle);
    if (ActiveParams().Drawing->CurrentBase >= bt2DLeftTop)
        SetSizedBaseFrom2DBase();
    FBentViewDrawer->Transform(AMirrorAxis, Angle);
}

// ---------------------------------------------------------------------------
// Holes

void TDrawingPanel::MergeHoles(std::vector<std::unique_ptr<TDrilledHole>> &Holes, bool ADeleteDuplicates)
{
    // Unused holes and holes with their own contour take no part in merging, neither as the
    // removed hole nor as the one that stays.
    auto plain = [](const TDrilledHole &H) { return HoleIsUsed(H) && !H.Contour(); };
    // The later hole of a pair is the one erased and the survivor sits in the lower slot. Walking
    // down from the end keeps the indexes still to be visited valid after an erase.
    for (int q = int(Holes.size()) - 1; q > 0; --q) {
        TDrilledHole &Q = *Holes[size_t(q)];
        if (!plain(Q))
            continue;
        bool removed = false;
        for (int s = q - 1; s >= 0 && !removed; --s) {
            TDrilledHole &S = *Holes[size_t(s)];
            if (!plain(S))
                continue;
            // One bore drilled from both ends.
            if (NearPoint(S.Position, Q.EndPosition()) && NearPoint(Q.Position, S.EndPosition())) {
                // The wider bore wins: with radii 4 and 2.5 the survivor has 4. On equal radii S
                // stays unchanged.
                if (S.Radius < Q.Radius)
                    S.Assign(Q);
                removed = true;
                break;
            }
            // Opposite bores are joined regardless of the setting; everything from here on is done
            // only when duplicates are to be deleted.
            if (!ADeleteDuplicates)
                continue;
            if (THoleType::CompareHoles(Q, S)) {
                removed = true;
                break;
            }
            // Past this point both holes start at the same point and run the same way, so they
            // differ only in size, depth or mode.
            if (!NearPoint(Q.Position, S.Position) || !NearPoint(Q.Direction, S.Direction))
                continue;
            // Covering needs both diameter and depth. In the same mode, blind 8 x 20 swallows 5 x
            // 13, but 8 x 13 and 5 x 20 cover neither way and both stay.
            const bool qCovers = NotLess(Q.Diameter(), S.Diameter()) && NotLess(Q.Depth, S.Depth);
            const bool sCovers = NotLess(S.Diameter(), Q.Diameter()) && NotLess(S.Depth, Q.Depth);
            const bool qThrough = THoleType::IsSkvoznHole(Q), sThrough = THoleType::IsSkvoznHole(S);
            // Across different drill modes only a through hole can absorb another, and only one
            // that is not through; any other mix keeps both.
            if (Q.DrillMode != S.DrillMode) {
                if (qThrough && !sThrough && qCovers) {
                    // S refers to the object replaced here and must not be used afterwards.
                    // Setting removed ends the inner loop before it could be.
                    Holes[size_t(s)] = Q.MakeCopy();
                    removed = true;
                } else if (sThrough && !qThrough && sCovers) {
                    removed = true;
                }
            } else if (qThrough && sThrough) {
                if (S.Radius < Q.Radius)
                    S.Radius = Q.Radius;
                removed = true;
            } else if (qCovers) {
                // S is gone after this assignment as well. Equal holes cover each other and end up
                // here, the copy of Q taking the lower slot.
                Holes[size_t(s)] = Q.MakeCopy();
                removed = true;
            } else if (sCovers) {
                removed = true;
            }
        }
        if (removed)
            Holes.erase(Holes.begin() + q);
    }
    // Holes running within the panel plane are marked blind whatever mode they came with. This
    // waits until merging is over, because the mode takes part in the comparisons above.
    for (auto &h : Holes)
        if (NearZero(h->Direction.z))
            h->DrillMode = hdmBlind;
}

// Moves contour holes with a direction across the panel out of the hole list: through ones become
// openings in both outlines, the others become extrusion cuts. Contour holes lying in the panel
// plane stay in the list. The walk runs backwards because of the erase at the end.
void TDrawingPanel::ConvertContourHoles(std::vector<std::unique_ptr<TDrilledHole>> &Holes)
{
    TContourDrawer &d = *FOrigContourDrawer;
    for (int i = int(Holes.size()) - 1; i >= 0; --i) {
        TDrilledHole &h = *Holes[size_t(i)];
        if (!h.Contour() || NearZero(h.Direction.z))
            continue;
        T2DElemList outline;
        outline.AddList(*h.Contour(), true);
        // The contour is stored relative to the hole, so it is shifted to the hole's place on the
        // panel.
        outline.Transform(Make2DTranslation(h.Position.x, h.Position.y));
        // The opening goes into the part and the blank alike; adding it to one only would make the
        // two outlines disagree.
        if (THoleType::IsSkvoznHole(h)) {
            T2DElemList part, blank;
            part.AddList(d.ContWithButts(), true);
            part.AddList(outline, true);
            blank.AddList(d.ContWithOutButts(), true);
            blank.AddList(outline, true);
            d.SetContWithButts(part);
            d.SetContWithOutButts(blank);
        } else {
            std::unique_ptr<TFurnCut> cut = TFurnCut::CreateTemp(FPanel);
            cut->SetCutType(fctExtrusion);
            cut->Contour().AddList(outline, true);
            // The direction gives the thickness its sign and with it the side: depth 10 along z =
            // -1 gives -10, along z = 1 gives 10.
            cut->SetThickness(h.Depth * h.Direction.z);
            const QString name = HoleFastName(h);
            cut->SetName(name);
            cut->SetSign(name);
            d.CutList().AddNew(*cut, *FPanel, &d.ContWithButts());
        }
        Holes.erase(Holes.begin() + i);
    }
}

// For two views, the blind holes of one face go to one view only, while end and through holes go
// to both. A single view gets the full list unfiltered.
std::vector<TDrilledHole *> TDrawingPanel::GetHoles(const std::vector<TDrilledHole *> &AllHoles, int ViewCount,
                                                    bool SecondView)
{
    if (ViewCount < 2)
        return AllHoles;
    std::vector<TDrilledHole *> r;
    THoleType::GetHolesType(AllHoles, r, SecondView ? THoleType::IsBackHole : THoleType::IsFrontHole);
    THoleType::GetHolesType(AllHoles, r, THoleType::IsTorecHole);
    THoleType::GetHolesType(AllHoles, r, THoleType::IsSkvoznHole);
    return r;
}

void TDrawingPanel::FillContourDrawers(TContourDrawer &D, TContourDrawers &C)
{
    const bool keepBase = ActiveParams().Drawing->BaseCloneForPanelSecondView;
    const std::vector<TDrilledHole *> all = HoleVector(D.AllHoles());
    // A left drawer that is D itself is skipped: it already holds the data, and filtering its
    // holes would lose those of the back for the second view.
    if (TContourDrawer *l = C.LeftDrawer(); l && l != &D) {
        l->Assign(D);
        l->SetAllHoles(GetHoles(all, 2, false));
    }
    const std::pair<TContourDrawer *, TSortAxis> seconds[] = {{C.RightDrawer(), sAxisX},
                                                              {C.BottomDrawer(), sAxisY}};
    for (const auto &[v, axis] : seconds) {
        if (!v || v == &D)
            continue;
        // Assign brings D's data, then the holes are narrowed down while still in D's coordinates,
        // and only then is everything mirrored together. The drawer's own TransformData is called,
        // so the bent view of the panel is left out of it.
        v->Assign(D);
        v->SetAllHoles(GetHoles(all, 2, true));
        v->TransformData(axis, 0);
        // Puts back the corner of the main view, whatever the mirroring has made of the base.
        if (keepBase)
            v->FSizedBase = D.FSizedBase;
    }
}

// ---------------------------------------------------------------------------
// Scale and arrangement

int TDrawingPanel::ChooseAlignItem(const std::vector<TContoursAlingItem> &Items, const TBoundRect2P &Area)
{
    // An empty list gives -1, which CalcMstb answers with a scale of 1.
    if (Items.empty())
        return -1;
    const double aw = RectWidth(Area), ah = RectHeight(Area);
    auto fits = [&](const TContoursAlingItem &I) {
        return RectWidth(I.Gabarits) <= aw + GeomAccuracy && RectHeight(I.Gabarits) <= ah + GeomAccuracy;
    };
    // Variants that do not fit are dropped only if at least one does fit; when none does, all of
    // them compete on aspect.
    bool anyFits = false;
    for (const TContoursAlingItem &i : Items)
        anyFits = anyFits || fits(i);
    // An area or a variant without height has no aspect: the earliest wins.
    const double A = ah > GeomAccuracy ? aw / ah : std::nan("");
    int best = -1;
    double bestDev = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < Items.size(); ++k) {
        const TContoursAlingItem &i = Items[k];
        if (anyFits && !fits(i))
            continue;
        const double h = RectHeight(i.Gabarits);
        const double a = h > GeomAccuracy ? RectWidth(i.Gabarits) / h : std::nan("");
        // The deviation is relative to the variant's own aspect. For an area of 400 x 200 the
        // aspect is 2: a variant of 300 x 100 has 3 and deviates by 1/3, one of 100 x 100 has 1
        // and deviates by 1, so the first is chosen.
        double dev = std::abs(a - A) / a;
        if (std::isnan(dev))
            dev = std::numeric_limits<double>::infinity();
        // The strict comparison keeps the earlier variant on a tie. The test on best makes sure
        // something is chosen even if every deviation is infinite.
        if (best < 0 || dev < bestDev) {
            best = int(k);
            bestDev = dev;
        }
    }
    return best;
}

// When fitting to the format, the longer side is set against the area width and H against its
// height, without ever enlarging: 1000 x 500 on an area of 400 x 200 gives min(1, 0.4, 0.4) = 0.4.
// Otherwise the scale comes from the list by the longer side.
double TDrawingPanel::CalcVariantMstb(double W, double H)
{
    const double m = std::max(W, H);
    double scale;
    if (ActiveParams().Shtamp->NeedWriteToFormat())
        scale = std::min({1.0, RectWidth(FDrawingArea) / m, RectHeight(FDrawingArea) / H});
    else
        scale = ActiveParams().Drawing->MstbList.GetMstbDrawing(m);
    // Every paper size is divided by the scale: none at all draws at full size.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    // Left in force on purpose for the PreparePage that follows; TMstbScope in CalcMstb puts the
    // old scale back.
    DraftState().mstb = scale;
    return scale;
}

void TDrawingPanel::AddSingleVariants(double Phi, bool Auto)
{
    auto add = [&](TContourDrawer &D, double Angle) {
        // The container only borrows D, which belongs to the caller, so D is taken out again on
        // the normal path and on an exception.
        TContourDrawers c(false);
        c.SetLeftDrawer(&D);
        TContourDrawers *saved = FActiveContourDrawers;
        FActiveContourDrawers = &c;
        const TBoundRect2P g = D.ContourGabarits();
        // Building the item also sets the drafting scale, so it has to come before PreparePage.
        TContoursAlingItem item(Angle, sNone, TBoundRect2P(), CalcVariantMstb(RectWidth(g), RectHeight(g)));
        try {
            // Without automatic rotation there is a single candidate, which wins with empty
            // extents too, so the trial layout is spared.
            if (Auto) {
                PreparePage();
                item.Gabarits = PreparedGabarits(item.NewMstb);
            }
        } catch (...) {
            FActiveContourDrawers = saved;
            c.SetLeftDrawer(nullptr);
            throw;
        }
        FActiveContourDrawers = saved;
        c.SetLeftDrawer(nullptr);
        FAlignVariants.push_back(item);
    };
    add(*FOrigContourDrawer, 0);
    if (Auto) {
        // The turn is tried on a copy. The prepared drawer changes only once CalcMstb has chosen.
        TContourDrawer turned;
        turned.Assign(*FOrigContourDrawer);
        turned.TransformData(sNone, Phi);
        add(turned, Phi);
    }
}

void TDrawingPanel::AddPairVariants(double Phi, bool Auto)
{
    const TSecondViewPosition pos = Adv().SecondViewPosition;
    auto add = [&](TContourDrawer &D, double Angle) {
        const TBoundRect2P g = D.ContourGabarits();
        const double w = RectWidth(g), h = RectHeight(g);
        for (TSortAxis axis : {sAxisX, sAxisY}) {
            // A fixed position rules out the other axis; any other setting tries both, which with
            // automatic rotation makes four variants.
            if (axis == sAxisX ? pos == svpBottom : pos == svpRight)
                continue;
            // The drawers are declared before the container, so the container that points to them
            // is destroyed first.
            TContourDrawer left, second;
            TContourDrawers c(false);
            c.SetLeftDrawer(&left);
            if (axis == sAxisX)
                c.SetRightDrawer(&second);
            else
                c.SetBottomDrawer(&second);
            FillContourDrawers(D, c);
            TContourDrawers *saved = FActiveContourDrawers;
            FActiveContourDrawers = &c;
            // The scale is taken from the doubled size: a 600 x 400 panel counts as 1200 x 400
            // with the second view at the right and as 600 x 800 with it below. The gap enters
            // later, through the measured extents.
            TContoursAlingItem item(Angle, axis, TBoundRect2P(),
                                    axis == sAxisX ? CalcVariantMstb(2 * w, h) : CalcVariantMstb(w, 2 * h));
            try {
                PreparePage();
                item.Gabarits = PreparedGabarits(item.NewMstb);
            } catch (...) {
                FActiveContourDrawers = saved;
                throw;
            }
            FActiveContourDrawers = saved;
            FAlignVariants.push_back(item);
        }
    };
    add(*FOrigContourDrawer, 0);
    if (Auto) {
        TContourDrawer turned;
        turned.Assign(*FOrigContourDrawer);
        turned.TransformData(sNone, Phi);
        add(turned, Phi);
    }
}

// Finds the scale for page one, but also changes the drawing: the chosen turn and position are
// applied here. Page two is always at 1.
double TDrawingPanel::CalcMstb()
{
    if (!FirstPage())
        return 1;
    FAlignVariants.clear();
    const double phi = FOrigContourDrawer->FIsRotated ? Pi / 2 : 3 * Pi / 2;
    const bool automatic = Adv().RotatePanel == rpAuto;
    {
        // The scope closes before the choice is made, so the chosen scale leaves only as the
        // return value.
        const TMstbScope mstb;
        if (FDrawContourCount == 1)
            AddSingleVariants(phi, automatic);
        else
            AddPairVariants(phi, automatic);
    }
    const int k = ChooseAlignItem(FAlignVariants, FDrawingArea);
    if (k < 0)
        return 1;
    const TContoursAlingItem chosen = FAlignVariants[size_t(k)];
    // The trials turned copies, so the real data is turned now.
    if (!NearZero(chosen.Angle))
        TransformData(sNone, chosen.Angle);
    // The view of the rejected position is dropped first. The remaining ones hold copies from
    // before the turn and are filled again.
    if (FDrawContourCount == 2) {
        if (chosen.Mirror == sAxisX)
            FContourDrawers->ClearBottomDrawer();
        else if (chosen.Mirror == sAxisY)
            FContourDrawers->ClearRightDrawer();
        FillContourDrawers(*FOrigContourDrawer, *FContourDrawers);
    }
    return chosen.NewMstb;
}

// ---------------------------------------------------------------------------
// Pages

bool TDrawingPanel::FirstPage() const noexcept
{
    return FPanelAlignViewsActive == FAlignModelPage1.get();
}

// Answers for the page active at the moment, so the Need... methods built on it can differ between
// the two pages.
bool TDrawingPanel::ElemNeedDraw(TAlignObjectType AType) const
{
    const TAlignObject *item = FPanelAlignViewsActive ? FPanelAlignViewsActive->FindItem(AType) : nullptr;
    return item && item->NeedDraw();
}

bool TDrawingPanel::NeedButtsTable() const
{
    if (!ElemNeedDraw(TAlignObjectType::oTTableButtsListDrawer) || Adv().ButtsDrawType != bdShort)
        return false;
    const TFurnButtList &butts = FPanel->Butts();
    if (butts.Count() == 0)
        return false;
    // In default mode at least one checked butt is required; in the other modes having butts is
    // enough.
    if (CreateDrawingsParams().Mode() != dmDefault)
        return true;
    for (int i = 0; i < butts.Count(); ++i)
        if (butts.Butts(i)->Checked())
            return true;
    return false;
}

bool TDrawingPanel::NeedPlasticsTable() const
{
    return ElemNeedDraw(TAlignObjectType::oTTablePlasticsListDrawer) && Adv().PlasticsTableDraw &&
           FOrigContourDrawer->PlasticList().Count() > 0;
}

void TDrawingPanel::FillFRGTable()
{
    FTableFGR->Clear();
    TContourDrawers &c = *FActiveContourDrawers;
    if (c.LeftDrawer())
        c.LeftDrawer()->GetFRGItems(*FTableFGR, false);
    // Holes of the second views are collected only when two views are drawn, and the flag tells
    // them from those of the main view.
    if (FDrawContourCount == 2)
        for (TContourDrawer *v : {c.RightDrawer(), c.BottomDrawer()})
            if (v)
                v->GetFRGItems(*FTableFGR, true);
}

// Finds out by filling the table and emptying it again, which is why it is not const. It must not
// run between filling and drawing the table.
bool TDrawingPanel::NeedHolesFRGTable()
{
    if (!ElemNeedDraw(TAlignObjectType::oTTableFGRDrawer) || !Adv().HolesFRGTableDraw)
        return false;
    FillFRGTable();
    const bool any = FTableFGR->ItemsCount() > 0;
    FTableFGR->Clear();
    return any;
}

bool TDrawingPanel::NeedHolesCoordTable() const
{
    if (!ElemNeedDraw(TAlignObjectType::oTTableHolesCoordDrawer) || !Adv().TableHolesCoordDraw)
        return false;
    const std::vector<TDrilledHole *> holes = HoleVector(FOrigContourDrawer->AllHoles());
    return !holes.empty() && !NoHoleUsed(holes);
}

bool TDrawingPanel::NeedCutsView() const
{
    return ElemNeedDraw(TAlignObjectType::oTCutsViewDrawer) && Adv().CutsViewDraw &&
           FOrigContourDrawer->CutList().Count() > 0;
}

bool TDrawingPanel::NeedBentView() const
{
    return ElemNeedDraw(TAlignObjectType::oTPanelBentViewDrawer) && Adv().PanelBentAddTopView && FPanel->Bent();
}

// Asks the usual questions with page two made active for the time being; one element with
// something to show is enough.
bool TDrawingPanel::NeedSecondPage()
{
    TAlignViewsModel *saved = FPanelAlignViewsActive;
    FPanelAlignViewsActive = FAlignModelPage2.get();
    bool need = false;
    try {
        need = NeedButtsTable() || NeedPlasticsTable() || NeedHolesFRGTable() || NeedHolesCoordTable() ||
               NeedCutsView() || NeedBentView() ||
               (HasTableOper() && ElemNeedDraw(TAlignObjectType::oTSpecificSheetDrawer));
    } catch (...) {
        FPanelAlignViewsActive = saved;
        throw;
    }
    FPanelAlignViewsActive = saved;
    return need;
}

// Exchanges the current document with that of page two, so that base class methods work on the
// second sheet unchanged. The same exchange undoes itself afterwards, also when Action throws.
template <class F>
void TDrawingPanel::WithPage2(F Action)
{
    SwapOblOkn(FChildOblOkn);
    try {
        Action();
    } catch (...) {
        SwapOblOkn(FChildOblOkn);
        throw;
    }
    SwapOblOkn(FChildOblOkn);
}

void TDrawingPanel::DrawAction()
{
    // Decided before page one is drawn, because its stamp already states the number of sheets.
    FSecondPageExist = NeedSecondPage();
    // The document of an earlier run is dropped, since CreateWindow and SaveToLibrary take its
    // presence as the sign of a second sheet.
    FChildOblOkn.reset();
    FPanelAlignViewsActive = FAlignModelPage1.get();
    TCustomDrawing::DrawAction();
    if (!FSecondPageExist)
        return;
    // Page two needs both switches: the active model selects the elements, and WithPage2 selects
    // the document they are drawn into.
    FPanelAlignViewsActive = FAlignModelPage2.get();
    FChildOblOkn = std::make_unique<TOblOkn>(QString(), 1.0);
    try {
        WithPage2([this] { TCustomDrawing::DrawAction(); });
    } catch (...) {
        FPanelAlignViewsActive = FAlignModelPage1.get();
        throw;
    }
    FPanelAlignViewsActive = FAlignModelPage1.get();
}

// With one sheet the name is used as it is; with two, each gets the translated word and its
// number, as in "Name Лист1" and "Name Лист2".
void TDrawingPanel::CreateWindow(const QString &AName)
{
    if (!FChildOblOkn) {
        TCustomDrawing::CreateWindow(AName);
        return;
    }
    const QString list = QLatin1Char(' ') + TranslateText("Лист");
    TCustomDrawing::CreateWindow(AName + list + QLatin1Char('1'));
    WithPage2([&] { TCustomDrawing::CreateWindow(AName + list + QLatin1Char('2')); });
}

void TDrawingPanel::SaveToLibrary(ILibrary &Library, const QString &AName)
{
    if (!FChildOblOkn) {
        TCustomDrawing::SaveToLibrary(Library, AName);
        return;
    }
    const QString list = QLatin1Char(' ') + TranslateText("Лист");
    TCustomDrawing::SaveToLibrary(Library, AName + list + QLatin1Char('1'));
    WithPage2([&] { TCustomDrawing::SaveToLibrary(Library, AName + list + QLatin1Char('2')); });
}

void TDrawingPanel::SaveToFile(const QString &FileName)
{
    TCustomDrawing::SaveToFile(FileName);
}

TBoundRect2P TDrawingPanel::GetDrawingArea()
{
    // The stamp has to know its sheet before the base class works out the area.
    ShtampDrawer().ListIndex = FirstPage() ? 1 : 2;
    FAreaMstb = DraftState().mstb;
    return TCustomDrawing::GetDrawingArea();
}

TBoundRect2P TDrawingPanel::PreparedGabarits(double AMstb) const
{
    // The area is given at the scale current when it was asked for.
    const double k = FAreaMstb > 0 ? AMstb / FAreaMstb : 1;
    // Brings the extents to the scale of the area so the two can be compared: with the area taken
    // at 0.5 and a variant at 0.1 the factor is 0.2, and 1000 becomes 200.
    return FPanelAlignViewsActive->GabsMax() * k;
}

// The passed sheet numbers are ignored in favour of the real page and count. The texture direction
// of the main view takes precedence over that of the prepared drawer.
void TDrawingPanel::DrawShtamp(int, int)
{
    ShtampDrawer().TextureOrient = FOrigContourDrawer->FTextureOrientation;
    if (TContourDrawer *main = FContourDrawers->LeftDrawer())
        ShtampDrawer().TextureOrient = main->FTextureOrientation;
    TCustomDrawing::DrawShtamp(FirstPage() ? 1 : 2, FSecondPageExist ? 2 : 1);
}

// The returned rectangle carries two sizes and not two corners: a blank of 596 x 396 for a part of
// 600 x 400 gives (596, 396, 600, 400).
TBoundRect2P TDrawingPanel::GetObjGabarits()
{
    const TContourDrawer *main = FContourDrawers->LeftDrawer() ? FContourDrawers->LeftDrawer() : FOrigContourDrawer.get();
    const TBoundRect2P blank = main->ContourCropGabarits();
    const TBoundRect2P part = main->ContourGabarits();
    return TBoundRect2P(RectWidth(blank), RectHeight(blank), RectWidth(part), RectHeight(part));
}

// ---------------------------------------------------------------------------
// A page

void TDrawingPanel::NumberHoles(TContourDrawer &D, TTableHolesCoordDrawer &Table)
{
    const std::vector<TDrilledHole *> holes = HoleVector(D.AllHoles());
    // The table must have the holes before it can be asked for their entries. The numbers are
    // gathered in the order of the holes, so both lists match by index.
    Table.SetAllHoles(holes);
    std::vector<const TDrilledHole *> numbers;
    numbers.reserve(holes.size());
    for (const TDrilledHole *h : holes)
        numbers.push_back(Table.GetHoleAddr(*h));
    D.SetAllHolesNumbers(numbers);
    D.AdditionalData().TableCoord = &Table;
}

void TDrawingPanel::DrawContours()
{
    TContourDrawers &c = *FActiveContourDrawers;
    TContourDrawer *main = c.LeftDrawer();
    if (main) {
        main->FMainView = true;
        main->Draw();
    }
    // Dividing a paper size by the scale gives drawing units, so the gap looks the same on paper
    // at any scale: a text height of 3 at scale 0.1 gives 60.
    const double gap = 2 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
    const std::pair<TContourDrawer *, TAlign> seconds[] = {{c.RightDrawer(), TAlign::alLeft},
                                                           {c.BottomDrawer(), TAlign::alTop}};
    for (const auto &[v, side] : seconds) {
        if (!v)
            continue;
        v->FMainView = false;
        v->Draw();
        // The offset is measured from what both drawers have drawn, so each must be drawn before
        // the move.
        if (main)
            v->OblBufer().MoveElements(TDrawersAligner::MoveItemOffset(*main, *v, side, gap, 0, true), false);
    }
    c.Draw();
    // Trial layouts bind their own local container here, so the real page has to bind its
    // container again before alignment uses the item.
    if (TAlignObject *item = FPanelAlignViewsActive->FindItem(TAlignObjectType::oTContourDrawers))
        item->Drawer = &c;
}

void TDrawingPanel::DrawCutsView()
{
    TAlignObject *item = FPanelAlignViewsActive->FindItem(TAlignObjectType::oTCutsViewDrawer);
    if (!item)
        return;
    TOblOkn &doc = OblOkn();
    const QString name = TranslateText("Сечения пазов");
    // An existing view is reused by name, so repeated passes do not pile up views; a new one is
    // appended and is therefore the last.
    int index = doc.FindView(name);
    if (index < 0) {
        const double mstb = item->MstbItem() > GeomAccuracy ? item->MstbItem() : DraftState().mstb;
        doc.AddWid(mstb)->ImjW = name;
        index = doc.Count() - 1;
    }
    // The layer is taken from the current view, hence the switch here and the return to view 1 at
    // the end.
    doc.SetTekwid(index);
    TOblBufer *layer = doc.TekBufer();
    layer->AllClear();
    item->DrawObl = layer;
    if (TContourDrawer *main = FActiveContourDrawers->LeftDrawer()) {
        // The sections are drawn at the scale of their view.
        const TDraftValueScope<double> mstb(DraftState().mstb, doc.Items(index)->MstbW);
        FCutsViewDrawer->Draw(main->CutList());
    }
    doc.SetTekwid(1);
}

// Fills all drawers for the active page, then aligns them. Each drawer is cleared even when its
// element is not needed, because trials and both pages share the same objects and old content
// would otherwise remain.
void TDrawingPanel::PreparePage()
{
    TContourDrawers &c = *FActiveContourDrawers;
    const bool firstPage = FirstPage();
    if (c.LeftDrawer())
        NumberHoles(*c.LeftDrawer(), FTableHolesCoord->Item1());
    // One second view at most is numbered, the right one before the bottom one. Without any, the
    // second list is emptied so that no holes of an earlier layout remain.
    TContourDrawer *second = c.RightDrawer() ? c.RightDrawer() : c.BottomDrawer();
    if (second)
        NumberHoles(*second, FTableHolesCoord->Item2());
    else
        FTableHolesCoord->Item2().SetAllHoles({});

    // Contours belong to page one; page two carries only tables and additional views.
    if (firstPage)
        DrawContours();

    FBentViewDrawer->Clear();
    if (NeedBentView())
        FBentViewDrawer->Draw(*FPanel);

    FTableButtsList->Clear();
    if (NeedButtsTable())
        FTableButtsList->Draw(*FPanel);

    FTablePlasticsList->Clear();
    if (NeedPlasticsTable() && c.LeftDrawer())
        FTablePlasticsList->Draw(c.LeftDrawer()->PlasticList(), *FPanel);

    FTableFGR->Clear();
    if (ElemNeedDraw(TAlignObjectType::oTTableFGRDrawer) && Adv().HolesFRGTableDraw) {
        FillFRGTable();
        if (FTableFGR->ItemsCount() > 0)
            FTableFGR->Draw();
    }

    FTableHolesCoord->Clear();
    if (NeedHolesCoordTable() && c.LeftDrawer()) {
        const bool fromEdge = ActiveParams().Drawing->DrawFastOtKromki;
        auto data = [fromEdge](const TContourDrawer &D) {
            TTableHolesCoordDrawerData r;
            // The setting picks the outline the coordinates are measured from: the part as drawn
            // or its cropped contour.
            r.ContourGabs = fromEdge ? D.ContourGabarits() : D.ContourCropGabarits();
            r.Base = D.FSizedBase;
            r.PanelHighZ = D.FPanelHighZ;
            r.PanelLowZ = D.FPanelLowZ;
            return r;
        };
        const TTableHolesCoordDrawerData first = data(*c.LeftDrawer());
        // With a single view its data also stands in for the second.
        FTableHolesCoord->Draw(first, second ? data(*second) : first);
    }

    if (NeedCutsView())
        DrawCutsView();
    else
        FCutsViewDrawer->Clear();

    DrawSheetShtamp();

    if (HasTableOper() && ElemNeedDraw(TAlignObjectType::oTSpecificSheetDrawer))
        DrawTableOper();

    // Comes last, since alignment needs the finished content of the drawers, and drops the offsets
    // of the previous pass before setting new ones.
    FPanelAlignViewsActive->ResetTransform();
    FPanelAlignViewsActive->AlignDrawers();
}

void TDrawingPanel::DrawViews()
{
    TCustomDrawing::DrawViews();
    // Runs again after the trials of CalcMstb, now with the chosen views and the current scale, so
    // what they left in the drawers is replaced before it goes to the document.
    PreparePage();
    FPanelAlignViewsActive->DrawToObl(OblOkn());
}

void TDrawingPanel::AfterPlace()
{
    TOblOkn &doc = OblOkn();
    if (Adv().ContourBlankType == cbtDraw2Layer) {
        const QString name = TranslateText("Контур заготовки");
        TOblBufer *current = doc.TekBufer();
        TOblWid *view = doc.TekView();
        TOblBufer *target = view->FindLayerObj(name);
        if (!target)
            target = view->AddS(view->Count(), name, false);
        else
            target->AllClear();
        // Moves the blank contour blocks to their own layer. Going backwards keeps the indexes
        // valid while blocks are taken out, and inserting at 0 keeps their order: blocks at 5 and
        // then 2 end up as 2, 5.
        if (target != current)
            for (int i = current->Count() - 1; i >= 0; --i) {
                const TElement *e = current->Items(i);
                if (e && e->nom == ekBlock && e->BlockName() == name)
                    if (std::unique_ptr<TElement> taken = current->TakeOut(i))
                        target->Insert(0, std::move(taken));
            }
    }
    // In the contour editor without a format, the shift given by alignment is undone, so the
    // contours return to their own coordinates.
    if (!ActiveParams().Shtamp->NeedWriteToFormat() && CreateDrawingsParams().Mode() == dmContourEditor)
        if (const TAlignObject *item = FPanelAlignViewsActive->FindItem(TAlignObjectType::oTContourDrawers))
            doc.TekBufer()->MoveElements(Pnt{-item->Transform.xp, -item->Transform.yp}, false);
}

} // namespace drawings
