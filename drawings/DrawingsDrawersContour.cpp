/*
 * Builds the drawing of one panel view and gathers up to three such views into one. The setters
 * and Assign fill a contour drawer with the contours, holes, cuts, bands and plastics,
 * TransformData mirrors or turns that data, and Draw then rebuilds the whole picture in the
 * drawer's own buffer. The steps of Draw pass results on through shared fields: the contour steps
 * set the bounds, the hole step fills the dimension and note lists, and the later steps place
 * their output outside what those hold. So the steps depend on their order, and the data has to be
 * set and transformed before Draw. Settings are read from the active parameter set at each step,
 * and a missing set mostly switches the optional parts off.
 */
#include "drawings/DrawingsDrawersContour.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsDrawersBent.h"
#include "drawings/DrawingsDrawersButts.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsDrawersSPC.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"
#include "furniture/Fasteners.h"
#include "geometry/Geometry2DElemList.h"

#include <cmath>
#include <numbers>

namespace drawings {

namespace {

TCreateDrawingsParamsSet *ContourSet()
{
    return CreateDrawingsParams().ActiveSet();
}

// Null when there is no active set or it has no drawing section. Callers must test the result and
// treat null as the option being off, or fall back to a default of their own.
TCreateDrawingsParamsDrawingAdvanced *ContourAdv()
{
    TCreateDrawingsParamsSet *set = ContourSet();
    return set && set->Drawing ? set->Drawing->AdvParams.get() : nullptr;
}

TCreateDrawingsParamsDrawing *ContourDrawing()
{
    TCreateDrawingsParamsSet *set = ContourSet();
    return set ? set->Drawing.get() : nullptr;
}

// The colour of line type LineType (0..10) of the drafting model.
TPColor ContourLineColor(int LineType)
{
    const TDraftState &st = DraftState();
    // A line type outside the table gives a default colour instead of an index past its end.
    return LineType >= 0 && LineType <= 10 ? st.LineTypeColors[size_t(LineType)] : TPColor{};
}

// Adds E in line type LineType, colour C and width Width (a line, an arc
// with its direction or a circle).
void ContourAddElem(TOblBufer &Buf, const T2DElement &E, int LineType, const TPColor &C, double Width)
{
    if (E.IsLine()) {
        LIN l;
        ElemToLin(E.AsLine(), l);
        AddLin(&Buf, C, LineType, 0, 0, Width, l);
    } else if (E.IsArc()) {
        DUGA d;
        ElemToDug(E.AsArc(), d);
        AddDug(&Buf, C, uint16_t(LineType), 0, 0, Width, d);
    } else if (E.IsCircle()) {
        OKR o;
        ElemToOkr(E.AsCircle(), o);
        AddOkr(&Buf, C, uint16_t(LineType), Width, o);
    } else if (E.IsList()) {
        for (const T2DElement *s : E.AsList())
            ContourAddElem(Buf, *s, LineType, C, Width);
    }
}

TBoundRect4P ContourBounds4P(const TOblBufer &Buf)
{
    // A throwaway drawer is pointed at Buf only to use its measuring, and RevertBufer detaches it
    // again before it is destroyed. The const_cast is there because SetDrBufer wants a non-const
    // pointer; Buf is only measured.
    TCustomItemDrawer d;
    d.SetDrBufer(const_cast<TOblBufer *>(&Buf));
    const TBoundRect4P r = d.Gabarits4P();
    d.RevertBufer();
    return r;
}

TBoundRect2P ContourListGabs(const T2DElemList &L)
{
    // An empty list has no extreme points, so it gives a default rectangle without being measured.
    if (L.Count() == 0)
        return {};
    T2DPoint mn, mx;
    L.Gabarits(mn, mx);
    return {mn.x, mn.y, mx.x, mx.y};
}

// One counterclockwise quarter turn of a side: right, top, left, bottom and back to right. Four
// turns give the side one started from, and values other than the four sides come back unchanged.
TSizedGroup ContourQuarterTurn(TSizedGroup G)
{
    switch (G) {
    case sRight: return sTop;
    case sTop: return sLeft;
    case sLeft: return sBottom;
    case sBottom: return sRight;
    default: return G;
    }
}

void ContourExchange(TSizedBase &Base, TSizedGroup A, TSizedGroup B)
{
    // The result is built in a separate set, so a side just put in is not met again by the loop
    // and swapped back. With A left and B right, a base of left and top becomes right and top.
    TSizedBase r;
    bool done = false;
    for (TSizedGroup g : {sLeft, sRight, sTop, sBottom}) {
        if (!Base.Has(g))
            continue;
        if (!done && (g == A || g == B)) {
            r.Include(g == A ? B : A);
            done = true;
        } else {
            r.Include(g);
        }
    }
    Base = r;
}

// The fastener names of the holes themselves, sorted, "" for holes without
// one: the groupings by fastener keep only holes of the names they are given.
QStringList ContourHoleFastNames(const std::vector<TDrilledHole *> &Holes)
{
    QStringList r;
    for (const TDrilledHole *h : Holes) {
        const QString n = HoleFastName(*h);
        if (!r.contains(n))
            r.append(n);
    }
    r.sort();
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// TContourDrawer

TContourDrawer::TContourDrawer()
    : FContWithButts(std::make_unique<T2DElemList>()), FContWithOutButts(std::make_unique<T2DElemList>()),
      FAllHoles(std::make_unique<TDrillHoleList>()), FCutList(std::make_unique<TDrCutList>()),
      FButtList(std::make_unique<TDrButtList>()), FPlasticList(std::make_unique<TFurnPlasticList>(nullptr)),
      FAdditionalData(std::make_unique<TContourDrawerAddData>())
{
    // This writes to the shared drafting state, not to the drawer: creating a contour drawer
    // resets the current colour for whatever is drawn next.
    DraftState().CurrentColor = TPColor{};
}

TContourDrawer::~TContourDrawer() = default;

// Besides the drawn output, this empties the dimension and note lists that the hole step fills.
// Without it a second Draw would add every hole dimension and note again. The input data
// (contours, holes, bands, cuts) stays, so Draw can be repeated.
void TContourDrawer::Clear()
{
    TCustomItemDrawer::Clear();
    FSizesList.Clear();
    FTextedHolesList.Clear();
}

// Value must not be the drawer's own list, since that list is emptied before Value is read. The
// same holds for the other setters that clear first.
void TContourDrawer::SetContWithButts(const T2DElemList &Value)
{
    FContWithButts->Clear();
    FContWithButts->AddList(Value, true);
}

void TContourDrawer::SetContWithOutButts(const T2DElemList &Value)
{
    FContWithOutButts->Clear();
    FContWithOutButts->AddList(Value, true);
}

// The drawer works on copies of the holes, so TransformData can move them without touching the
// caller's panel. Their order matters: FAllHolesNumbers is matched to them by index.
void TContourDrawer::SetAllHoles(const std::vector<TDrilledHole *> &Value)
{
    FAllHoles->Clear();
    for (const TDrilledHole *h : Value)
        FAllHoles->Add(h->MakeCopy());
}

void TContourDrawer::SetCutList(const TDrCutList &Value)
{
    FCutList->Clear();
    FCutList->AddList(Value);
}

void TContourDrawer::SetButtList(const TDrButtList &Value)
{
    FButtList->AddList(Value);
}

void TContourDrawer::SetPlasticList(const TFurnPlasticList &Value)
{
    FPlasticList->Clear();
    for (int i = 0; i < Value.Count(); ++i)
        FPlasticList->Add()->Assign(*Value[i]);
}

void TContourDrawer::Assign(const TCustomItemDrawer &Source)
{
    TCustomItemDrawer::Assign(Source);
    const auto *s = dynamic_cast<const TContourDrawer *>(&Source);
    // A source of another drawer type gives only the base part. The test for self-assignment is
    // needed because the setters below clear their list before reading the source, which would
    // then be the same, already empty list.
    if (!s || s == this)
        return;
    SetContWithButts(*s->FContWithButts);
    SetContWithOutButts(*s->FContWithOutButts);
    FPanelLowZ = s->FPanelLowZ;
    FPanelHighZ = s->FPanelHighZ;
    SetAllHoles(HoleVector(*s->FAllHoles));
    FAllHolesNumbers = s->FAllHolesNumbers;
    SetCutList(*s->FCutList);
    SetButtList(*s->FButtList);
    SetPlasticList(*s->FPlasticList);
    FSizedBase = s->FSizedBase;
    FTextureOrientation = s->FTextureOrientation;
    FIsRotated = s->FIsRotated;
    FPanelLinesColor = s->FPanelLinesColor;
    FIsFrontSide = s->FIsFrontSide;
    FAdditionalData->Assign(*s->FAdditionalData);
    FAdditionalData->TableCoord = s->FAdditionalData->TableCoord;
}

// Taken from the contour's geometry rather than from the drawn buffer, so it is valid before Draw
// and follows TransformData at once.
TBoundRect2P TContourDrawer::ContourGabarits() const
{
    return ContourListGabs(*FContWithButts);
}

TBoundRect2P TContourDrawer::ContourCropGabarits() const
{
    return ContourListGabs(*FContWithOutButts);
}

// Tells whether the contour without bands is shown. A true result also means that the advanced
// settings exist, which DrawBlankContour relies on, and that Draw has measured
// FBoundsWithOutButts.
bool TContourDrawer::BlankDrawn() const
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    return adv && (adv->ContourBlankType == cbtDraw || adv->ContourBlankType == cbtDraw2Layer);
}

// The contours come first because FBoundsAll is taken from them alone, before any dimension widens
// the picture. SetBoundsSized needs both that and the band bounds. DrawAndSizesHoles must run
// before the dimension, note and overall size steps, which read its lists. The band signs measure
// the whole picture, so they follow the dimensions. The end views come last since they reuse, and
// so overwrite, FSizesList.
void TContourDrawer::Draw()
{
    Clear();
    DrawBlankContour();
    DrawPartContour();
    FBoundsAll = Gabarits4P();
    SetBoundsSized();
    DrawArcSizes();
    DrawAndSizesHoles();
    DrawHoleSizes();
    DrawHoleNotes();
    DrawGabaritSizes();
    DrawButtsSigns();
    DrawCuts();
    DrawTurnedText();
    DrawTextureDirection();
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    if (FMainView && adv && adv->DrawTorecViews)
        DrawEndViews();
}

void TContourDrawer::DrawBlankContour()
{
    if (!BlankDrawn())
        return;
    const int lt = ContourAdv()->ContourLineType;
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    TBlock *block = AddBlock(OblBufer(), TranslateText("Контур заготовки"), false);
    for (const T2DElement *e : *FContWithOutButts)
        ContourAddElem(block->Structur, *e, lt, ContourLineColor(lt), -1);
    // Set only when the blank is drawn; the early return above leaves the earlier value in place.
    FBoundsWithOutButts = ContourBounds4P(block->Structur);
}

void TContourDrawer::DrawPartContour()
{
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    TBlock *block = AddBlock(OblBufer(), TranslateText("Контур детали"), false);
    // Tags are set and the bands sorted before the loop, because GetElemButts picks the bands of
    // contour element i on that basis.
    FButtList->SetButtsTags(true);
    FButtList->SortByTag();
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    const int blt = adv ? adv->ButtsLineType : 1;
    for (int i = 0; i < FContWithButts->Count(); ++i) {
        const T2DElement &e = *FContWithButts->Objects(i);
        TDrButtList on;
        FButtList->GetElemButts(on, i, true);
        if (on.Count() == 0) {
            ContourAddElem(block->Structur, e, 1, FPanelLinesColor, -1);
            continue;
        }
        // An edge with bands is drawn as one line as wide as all its bands together: bands of 0.4
        // and 2 give a width of 2.4. An edge without bands took the plain panel line above.
        double w = 0;
        for (int k = 0; k < on.Count(); ++k)
            w += on.Items(k)->Butt->Thickness();
        ContourAddElem(block->Structur, e, blt, ContourLineColor(blt), std::abs(w));
    }
    // The steps that place dimensions and band signs start from these bounds, so this must be
    // measured before SetBoundsSized.
    FBoundsWithButts = ContourBounds4P(block->Structur);
}

// The arcs measured here are those of the contour without bands, so the sizes appear only when
// that contour is itself on the drawing.
void TContourDrawer::DrawArcSizes()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    if (adv && adv->DrawSizesForArcCircle && BlankDrawn())
        TSizeDrawer::DrawSizesContour(*FContWithOutButts, OblBufer());
}

void TContourDrawer::DrawAndSizesHoles()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    const bool unchecked = adv && adv->FastFilter.DrawUnChecked;
    const TBoundRect2P g = ContourGabarits();
    FAdditionalData->ContourCenter = g.Center();
    std::vector<const TDrilledHole *> drawn;
    for (int i = 0; i < FAllHoles->Count(); ++i)
        if (HoleIsUsed(*FAllHoles->Items(i)) || unchecked)
            drawn.push_back(FAllHoles->Items(i));
    // All holes to be drawn are registered before the first one is drawn, so that the room for a
    // number can take account of holes that come later in the list.
    FAdditionalData->NumberRoom.SetMarks(drawn);
    // Numbers are not to hide under the part's outline.
    for (const T2DElement *e : *FContWithButts) {
        T2DPoint mn, mx;
        e->Gabarits(mn, mx);
        FAdditionalData->NumberRoom.AddObstacle(TBoundRect2P(mn.x, mn.y, mx.x, mx.y));
    }
    THoleDrawer hd;
    hd.Data = FAdditionalData.get();
    for (int i = 0; i < FAllHoles->Count(); ++i) {
        const TDrilledHole *h = FAllHoles->Items(i);
        if (!HoleIsUsed(*h) && !unchecked)
            continue;
        // One hole drawer serves all holes. It is cleared each time, or the output of the earlier
        // holes would be copied into the view again with the next one.
        hd.Clear();
        hd.Hole = h;
        // The numbers run parallel to FAllHoles by index. The number list may be shorter or empty,
        // and a hole beyond its end gets no table entry.
        FAdditionalData->HoleAddrInTableCoord =
            size_t(i) < FAllHolesNumbers.size() ? FAllHolesNumbers[size_t(i)] : nullptr;
        hd.Draw();
        hd.DrawTo(OblBufer());
    }
    QStringList names;
    const QStringList *fastNames = nullptr;
    if (FAdditionalData->DrawingObj) {
        names = FAdditionalData->DrawingObj->FastNames();
        fastNames = &names;
    }
    const std::vector<TDrilledHole *> holes = HoleVector(*FAllHoles);
    SetSizes(holes, fastNames);
    SetSpecznaks(holes, fastNames);
}

void TContourDrawer::AddHoleSizes(std::vector<TDrilledHole *> &Group)
{
    for (TSizedGroup side : {sTop, sBottom, sRight, sLeft})
        if (FSizedBase.Has(side)) {
            // Each side gets a fresh copy, so whatever AddSizeFromHoles does to the vector it is
            // handed cannot affect the next side or the caller's group.
            std::vector<TDrilledHole *> holes = Group;
            FSizesList.GetSizesGroup(side)->AddSizeFromHoles(holes);
        }
}

// Splits the holes into groups and lets AddHoleSizes add each group to every side in FSizedBase.
// Grouping by fastener takes the names passed in, or those found on the holes when FastNames is
// null. Without a grouping style all holes form a single group, and an empty list adds nothing.
void TContourDrawer::SetSizes(const std::vector<TDrilledHole *> &Holes, const QStringList *FastNames)
{
    const TCreateDrawingsParamsDrawing *dr = ContourDrawing();
    const THoleGroupStyle style = dr ? dr->HoleGroupStyle : hgsNone;
    const TGroupHolesAction add = [this](std::vector<TDrilledHole *> &G) { AddHoleSizes(G); };
    if (style == hgsFastener) {
        const QStringList own = FastNames ? QStringList() : ContourHoleFastNames(Holes);
        GroupBy_Diam_Depth_Fast_Type(Holes, add, FastNames ? FastNames : &own);
    } else if (style == hgsHole) {
        GroupBy_Diam_Depth_Type(Holes, add);
    } else if (!Holes.empty()) {
        std::vector<TDrilledHole *> all = Holes;
        AddHoleSizes(all);
    }
}

void TContourDrawer::SetSpecznaks(const std::vector<TDrilledHole *> &Holes, const QStringList *FastNames)
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    const THoleSpecznaksDraw mode = adv ? adv->HoleSpecznaksDraw : hsdNone;
    if (mode == hsdNone)
        return;
    const QStringList own = FastNames ? QStringList() : ContourHoleFastNames(Holes);
    // FastNames may now point at the local list, which lives until the grouping call below has
    // returned.
    if (!FastNames)
        FastNames = &own;
    GroupBy_Diam_Depth_Fast_Type(
        Holes,
        [this, mode](std::vector<TDrilledHole *> &G) {
            // The first hole decides for its whole group, as the holes were grouped by diameter,
            // depth, fastener and type. In blind mode a group of through holes is dropped, in
            // through mode a blind one, and hsdBoth keeps either.
            const bool through = THoleType::IsSkvoznHole(*G.front());
            if ((mode == hsdBlind && !through) || (mode == hsdThrough && through) || mode == hsdBoth)
                FTextedHolesList.AddHolesGroup(G);
        },
        FastNames);
}

void TContourDrawer::DrawHoleSizes()
{
    const TCreateDrawingsParamsDrawing *dr = ContourDrawing();
    if (!dr || !dr->DrawFastSizes)
        return;
    DraftState().CurrentColor = TPColor{};
    // The bounds without bands are used only when the blank is drawn, because only then have they
    // been measured.
    const TBoundRect4P &b = dr->DrawFastOtKromki || !BlankDrawn() ? FBoundsWithButts : FBoundsWithOutButts;
    DrawSizesList(FSizesList, FSizedBase, b, FBoundsSized, OblBufer());
}

void TContourDrawer::DrawHoleNotes()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    const TCreateDrawingsParamsDrawing *dr = ContourDrawing();
    if (!adv || adv->HoleSpecznaksDraw == hsdNone)
        return;
    const TBoundRect4P &b = dr && dr->DrawFastOtKromki ? FBoundsWithButts : FBoundsWithOutButts;
    DrawTextedHoles(FTextedHolesList, b, FSizedBase, FSizesList, OblBufer());
}

// Draws the overall width and height outside the hole dimension rows. The blank is measured only
// if it is both asked for and drawn; otherwise the size includes the bands.
void TContourDrawer::DrawGabaritSizes()
{
    const TCreateDrawingsParamsDrawing *dr = ContourDrawing();
    if (!dr || dr->GabaritSize == gsNone)
        return;
    const TBoundRect4P &m = BlankDrawn() && dr->GabaritSize == gsBlank ? FBoundsWithOutButts : FBoundsWithButts;
    const TDraftState &st = DraftState();
    // The gap is two text heights converted by the view scale: a height of 3.5 at an mstb of 0.5
    // gives 14. With the left bound at -12 and rows 20 deep, the height dimension then stands at
    // -46.
    const double step = 2 * st.ParRazmer80.htxtrn / st.mstb;
    const double left = FBoundsSized.Left.xp - FSizesList.LeftList().GetAllSizeHeight(false, false) - step;
    const double right = FBoundsSized.Right.xp + FSizesList.RightList().GetAllSizeHeight(false, false) + step;
    const double top = FBoundsSized.Top.yp + FSizesList.TopList().GetAllSizeHeight(false, false) + step;
    const double bottom = FBoundsSized.Bottom.yp - FSizesList.BottomList().GetAllSizeHeight(false, false) - step;
    // Below and left are the fallback places: the width goes above only if the set has sTop, and
    // the height goes to the right only if it has sRight.
    const TSizedBase pos = FSizesList.GetGabSizesPos();
    // The line point stands on the second origin's extension line: across the
    // measured side from the far end, so the line runs along that side.
    TSizeDrawer::DrawLineRazmer(OblBufer(), m.Left, m.Right, Pnt{m.Right.xp, pos.Has(sTop) ? top : bottom}, false);
    TSizeDrawer::DrawLineRazmer(OblBufer(), m.Bottom, m.Top, Pnt{pos.Has(sRight) ? right : left, m.Top.yp}, false);
}

void TContourDrawer::SetBoundsSized()
{
    // Starts from the contour bounds, which stay as they are unless short signs are in use.
    FBoundsSized = FBoundsAll;
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    if (!adv || adv->ButtsDrawType != bdShort || !FButtList || !FContWithButts)
        return;
    // A short sign is a triangle on a leader from its edge: between the
    // contour and the side's dimension rows there is room for it only when
    // the rows stand further out (else the sign sat on the edge, the thick
    // line through its number, or beyond the rows, its leader across them).
    const double room = TButtHelper::ShortSignRoom();
    // Tags and selection must match those in DrawButtsSigns, so that room is kept for the same
    // bands that later get a sign.
    const bool all = CreateDrawingsParams().Mode() != dmDefault;
    FButtList->SetButtsTags(all);
    for (int i = 0; i < FContWithButts->Count(); ++i) {
        TDrButtList on;
        FButtList->GetElemButts(on, i, all);
        if (on.Count() == 0 || !on.Items(0)->Elem)
            continue;
        // Each side only ever moves outwards, however many of its elements have bands. With the
        // contour's left at 0 and a room of 12, the bound becomes -12; if it already was -20 it
        // stays there. An element on none of the four sides reserves nothing.
        switch (TButtHelper::ElementSide(*on.Items(0)->Elem, FBoundsWithButts)) {
        case sLeft: FBoundsSized.Left.xp = std::min(FBoundsSized.Left.xp, FBoundsWithButts.Left.xp - room); break;
        case sRight: FBoundsSized.Right.xp = std::max(FBoundsSized.Right.xp, FBoundsWithButts.Right.xp + room); break;
        case sTop: FBoundsSized.Top.yp = std::max(FBoundsSized.Top.yp, FBoundsWithButts.Top.yp + room); break;
        case sBottom:
            FBoundsSized.Bottom.yp = std::min(FBoundsSized.Bottom.yp, FBoundsWithButts.Bottom.yp - room);
            break;
        default: break;
        }
    }
}

void TContourDrawer::DrawButtsSigns()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    if (!adv || adv->ButtsDrawType == bdNone)
        return;
    // One data object serves all elements, so the numbering of the short signs and the measured
    // rectangles carry on from one element to the next. It holds a bare pointer to this drawer's
    // buffer and lives only for this call.
    TButtHelperData data;
    data.Bounds = FBoundsWithButts;
    // Measured now, with the dimension rows already in the buffer, so that the signs can be pushed
    // outside them.
    data.BoundsAll = Gabarits();
    data.AOblBufer = &OblBufer();
    data.ForDrawing = adv->ButtsSPCPositionForDrawing;
    const bool all = CreateDrawingsParams().Mode() != dmDefault;
    // Tagged and sorted again because DrawPartContour tagged the bands with true, while here it
    // depends on the mode.
    FButtList->SetButtsTags(all);
    FButtList->SortByTag();
    for (int i = 0; i < FContWithButts->Count(); ++i) {
        TDrButtList on;
        FButtList->GetElemButts(on, i, all);
        if (on.Count() > 0)
            TButtHelper::Draw(data, on);
    }
}

void TContourDrawer::DrawCuts()
{
    const uint32_t color = PColorToColor(FPanelLinesColor);
    for (int i = 0; i < FCutList->Count(); ++i) {
        TDrCut &c = *FCutList->Items(i);
        c.Draw(color);
        c.DrawTo(OblBufer());
    }
}

void TContourDrawer::DrawTurnedText()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    // The mark appears only in the contour editor and only while the back side is shown;
    // TransformData flips that flag with each mirroring.
    if (CreateDrawingsParams().Mode() != dmContourEditor || !adv || !adv->DrawSideText || FIsFrontSide)
        return;
    TTextDrawer::DrawText(OblBufer(), TranslateText("Перевернута"), FBoundsAll.Center(),
                          DraftState().ParRazmer80.htxtrn, TAlignment::taCenter, TAlign::alClient);
}

void TContourDrawer::DrawTextureDirection()
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    if (!adv || !adv->DrawTexturDirection || FTextureOrientation == ftoNone)
        return;
    TTexturDirectionDrawer d;
    d.Rect = FBoundsAll;
    d.TextureOrientation = FTextureOrientation;
    d.DrawAsArrows();
    d.DrawTo(OblBufer());
}

void TContourDrawer::DrawEndViews()
{
    for (int side = 0; side < 4; ++side)
        DrawEndView(side);
}

// Side 0 bottom, 1 top, 2 left, 3 right.
void TContourDrawer::DrawEndView(int Side)
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = ContourAdv();
    const TCreateDrawingsParamsDrawing *dr = ContourDrawing();
    if (!adv || !dr)
        return;
    // The edges are those of the contour's bounding rectangle. A hole on a slanted or recessed
    // edge lies on none of them and so gets no end view.
    const TBoundRect2P r = ContourGabarits();
    Pnt s1, s2;
    switch (Side) {
    case 0: s1 = r.BottomLeft; s2 = r.BottomRight(); break;
    case 1: s1 = r.TopLeft(); s2 = r.TopRight; break;
    case 2: s1 = r.BottomLeft; s2 = r.TopLeft(); break;
    default: s1 = r.BottomRight(); s2 = r.TopRight; break;
    }
    const double middle = (FPanelLowZ + FPanelHighZ) / 2;
    const bool unchecked = adv->FastFilter.DrawUnChecked;
    const T2DLine seg(T2DPoint{s1.xp, s1.yp}, T2DPoint{s2.xp, s2.yp});
    std::vector<const TDrilledHole *> on;
    std::vector<size_t> index;
    for (int i = 0; i < FAllHoles->Count(); ++i) {
        const TDrilledHole *h = FAllHoles->Items(i);
        if (seg.DistanceToPoint(T2DPoint{h->Position.x, h->Position.y}) >= GeomAccuracy)
            continue;
        // With this setting, holes at mid-thickness need no view: on a panel from 0 to 16 the
        // middle is 8, so a hole at z 8 is skipped and one at z 5 is kept.
        if (adv->DrawTorecViewsForHolesNotCenterOnly && std::abs(h->Position.z - middle) < GeomAccuracy)
            continue;
        on.push_back(h);
        index.push_back(size_t(i));
    }
    if (on.empty())
        return;

    TCustomItemDrawer view;
    {
        TDraftState &st = DraftState();
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(view.OblBufer(), TranslateText("Вид торца"), false);
        const int lt = adv->ContourLineType;
        double x1, y1, x2, y2;
        // Panel thickness becomes the second axis of the view, and sides 1 and 3 take it with the
        // opposite sign. A panel from 0 to 16 fills y 0 to 16 for side 0 and y -16 to 0 for side
        // 1.
        switch (Side) {
        case 0: x1 = r.BottomLeft.xp; x2 = r.TopRight.xp; y1 = FPanelLowZ; y2 = FPanelHighZ; break;
        case 1: x1 = r.BottomLeft.xp; x2 = r.TopRight.xp; y1 = -FPanelLowZ; y2 = -FPanelHighZ; break;
        case 2: y1 = r.BottomLeft.yp; y2 = r.TopRight.yp; x1 = FPanelLowZ; x2 = FPanelHighZ; break;
        default: y1 = r.BottomLeft.yp; y2 = r.TopRight.yp; x1 = -FPanelLowZ; x2 = -FPanelHighZ; break;
        }
        T2DElemList rect;
        // The negated thickness reverses the order of the two corners, so they are sorted before
        // the rectangle is made.
        rect.AddRectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        for (const T2DElement *e : rect)
            ContourAddElem(block->Structur, *e, lt, ContourLineColor(lt), -1);
    }
    const TBoundRect4P vb = view.Gabarits4P();

    TDrillHoleList moved;
    for (const TDrilledHole *h : on) {
        if (!HoleIsUsed(*h) && !unchecked)
            continue;
        std::unique_ptr<TDrilledHole> c = h->MakeCopy();
        c->SetContour(nullptr);
        const TVector3d p = h->Position;
        // Must use the same axes and signs as the rectangle above, or the holes would miss it. For
        // side 1 a hole at (100, 500, 5) goes to (100, -5, 500).
        switch (Side) {
        case 0: c->Position = TVector3d(p.x, p.z, p.y); break;
        case 1: c->Position = TVector3d(p.x, -p.z, p.y); break;
        case 2: c->Position = TVector3d(p.z, p.y, p.x); break;
        default: c->Position = TVector3d(-p.z, p.y, p.x); break;
        }
        // The copies are turned to point along the view's depth, so an edge hole is treated like
        // one drilled into the face. Only the copies change.
        c->Direction = TVector3d(0, 0, -1);
        moved.Add(std::move(c));
    }
    // A separate copy, because the centre and the room for numbers are those of the end view and
    // must not replace the main view's.
    TContourDrawerAddData data;
    data.Assign(*FAdditionalData);
    data.ContourCenter = vb.Center();
    std::vector<const TDrilledHole *> drawn;
    for (int i = 0; i < moved.Count(); ++i)
        drawn.push_back(moved[i]);
    data.NumberRoom.SetMarks(drawn);
    THoleDrawer hd;
    hd.Data = &data;
    for (int i = 0; i < moved.Count(); ++i) {
        hd.Clear();
        hd.Hole = moved[i];
        data.HoleAddrInTableCoord = index[size_t(i)] < FAllHolesNumbers.size() ? FAllHolesNumbers[index[size_t(i)]] : nullptr;
        hd.Draw();
        hd.DrawTo(view.OblBufer());
    }
    // The main view's rows are already drawn, so their list is reused here. Afterwards it holds
    // the rows of the last end view.
    FSizesList.Clear();
    SetSizes(HoleVector(moved), nullptr);
    if (FSizesList.Count() == 0)
        return;
    if (dr->DrawFastSizes)
        DrawSizesList(FSizesList, FSizedBase, vb, vb, view.OblBufer());

    // Codes 1 below, 2 above, 3 right, 4 left, by the projection setting.
    static const int codes[4][2] = {{1, 2}, {2, 1}, {4, 3}, {3, 4}};
    // With the projection setting off, a view stands beside its own edge: the left edge gets code
    // 4, left. With it on, the view goes to the opposite side, code 3.
    const int code = codes[Side][adv->DrawTorecViewsProjection ? 1 : 0];
    const TAlign align = code == 1 ? TAlign::alTop : code == 2 ? TAlign::alBottom : code == 3 ? TAlign::alLeft
                                                                                               : TAlign::alRight;
    const TDraftState &st = DraftState();
    // The offset is taken against everything drawn so far, including end views added earlier, with
    // a gap of two text heights. The view is moved before it is copied into this buffer.
    const Pnt shift = TDrawersAligner::MoveItemOffset(*this, view, align, 2 * st.ParRazmer80.htxtrn / st.mstb, 0, true);
    view.OblBufer().MoveElements(shift, false);
    view.DrawTo(OblBufer());
}

// Mirrors and turns all input data together; nothing is redrawn, so Draw must follow. The 2D and
// 3D matrices come from the same axis and angle, which keeps contours, cuts and bands in step with
// the holes.
void TContourDrawer::TransformData(TSortAxis AMirrorAxis, double AngR)
{
    const double ang = TDrawingCalc::AngleNormalize(AngR);
    const T2DMatrix m2 = TDrawingCalc::GetMirror2DMatrixNorm(AMirrorAxis, ang);
    const TMatrix4 m3 = TDrawingCalc::GetMirror3DMatrix(AMirrorAxis, ang);
    const bool mirror = AMirrorAxis != sNone;
    for (T2DElement *e : *FContWithButts)
        TransformDrawingElem(*e, m2, mirror);
    for (T2DElement *e : *FContWithOutButts)
        TransformDrawingElem(*e, m2, mirror);
    // These pointers lead to the drawer's own hole copies, so the changes stay in FAllHoles.
    // Contours attached to holes are 2D and need their own pass, apart from the hole positions.
    std::vector<TDrilledHole *> holes = HoleVector(*FAllHoles);
    for (TDrilledHole *h : holes)
        if (T2DElemList *c = h->Contour())
            for (T2DElement *e : *c)
                TransformDrawingElem(*e, m2, mirror);
    TDrawingCalc::TransformHoles(m3, holes);
    FCutList->Transform(m2, AMirrorAxis);
    FButtList->Transform(m2, AMirrorAxis);

    if (mirror) {
        // Mirroring turns the panel over, so the thickness range changes sign and its ends swap
        // roles: 0 to 16 becomes -16 to 0. Plastics and the front flag change sides with it.
        const double high = std::max(-FPanelHighZ, -FPanelLowZ), low = std::min(-FPanelHighZ, -FPanelLowZ);
        FPanelHighZ = high;
        FPanelLowZ = low;
        for (int i = 0; i < FPlasticList->Count(); ++i) {
            TFurnPlastic *p = (*FPlasticList)[i];
            p->SetSide(p->Side() == fpfFront ? fpfBack : fpfFront);
        }
        FIsFrontSide = !FIsFrontSide;
        if (AMirrorAxis == sAxisX)
            ContourExchange(FSizedBase, sLeft, sRight);
        else
            ContourExchange(FSizedBase, sBottom, sTop);
    }

    const double eps = GeomAccuracy;
    const double pi = std::numbers::pi;
    // Dimension sides and texture direction can follow only whole quarter turns. At any other
    // angle the geometry is still turned, but these two keep their values.
    int quarters = 0;
    if (std::abs(ang - pi / 2) < eps)
        quarters = 1;
    else if (std::abs(ang - pi) < eps)
        quarters = 2;
    else if (std::abs(ang - 3 * pi / 2) < eps)
        quarters = 3;
    // Only an odd number of quarters swaps horizontal and vertical; a half turn leaves both the
    // grain direction and the rotated flag as they were.
    if (quarters % 2 == 1) {
        FIsRotated = !FIsRotated;
        if (FTextureOrientation == ftoHorizontal)
            FTextureOrientation = ftoVertical;
        else if (FTextureOrientation == ftoVertical)
            FTextureOrientation = ftoHorizontal;
    }
    // The turn is applied to the sides after the mirroring above, and the order matters. Left,
    // mirrored about sAxisX and turned by 90 degrees, goes to right and then top; the other way
    // round it would end at the bottom.
    for (int q = 0; q < quarters; ++q) {
        TSizedBase r;
        for (TSizedGroup g : {sLeft, sRight, sTop, sBottom})
            if (FSizedBase.Has(g))
                r.Include(ContourQuarterTurn(g));
        FSizedBase = r;
    }
}

// Reads only the stored holes, so it can be called without a previous Draw.
void TContourDrawer::GetFRGItems(TTableFGRDrawer &TableFGR, bool OnlyBlind) const
{
    FillHolesFRGLegend(TableFGR, HoleVector(*FAllHoles), CreateDrawingsParams().FastSymbols, OnlyBlind);
}

// ---------------------------------------------------------------------------
// TContourDrawers

TContourDrawers::TContourDrawers(bool AOwnObjects) : FOwnObjects(AOwnObjects)
{
    // Without ownership no drawers are created here, and FOwned stays empty.
    if (!FOwnObjects)
        return;
    for (TContourDrawer **d : {&FLeftDrawer, &FRightDrawer, &FBottomDrawer}) {
        FOwned.push_back(std::make_unique<TContourDrawer>());
        *d = FOwned.back().get();
    }
}

TContourDrawers::~TContourDrawers() = default;

// Destroys the drawer if this object owns it and clears the pointer in either case. A drawer that
// is not owned is only forgotten, and a null D is harmless, as no entry in FOwned matches it.
void TContourDrawers::Free(TContourDrawer *&D)
{
    std::erase_if(FOwned, [D](const std::unique_ptr<TContourDrawer> &O) { return O.get() == D; });
    D = nullptr;
}

void TContourDrawers::ClearLeftDrawer() { Free(FLeftDrawer); }
void TContourDrawers::ClearRightDrawer() { Free(FRightDrawer); }
void TContourDrawers::ClearBottomDrawer() { Free(FBottomDrawer); }

void TContourDrawers::Assign(const TCustomItemDrawer &Source)
{
    TCustomItemDrawer::Assign(Source);
    const auto *s = dynamic_cast<const TContourDrawers *>(&Source);
    if (!s || s == this)
        return;
    // A view is copied only if both sides have it. One that was cleared here is not created again,
    // and one missing in the source keeps its old content here.
    if (FLeftDrawer && s->FLeftDrawer)
        FLeftDrawer->Assign(*s->FLeftDrawer);
    if (FRightDrawer && s->FRightDrawer)
        FRightDrawer->Assign(*s->FRightDrawer);
    if (FBottomDrawer && s->FBottomDrawer)
        FBottomDrawer->Assign(*s->FBottomDrawer);
}

// Only collects what the views already hold. Each view must have been drawn by its own Draw
// beforehand, and cleared ones are skipped.
void TContourDrawers::Draw()
{
    Clear();
    for (TContourDrawer *d : {FLeftDrawer, FRightDrawer, FBottomDrawer})
        if (d)
            d->DrawTo(OblBufer());
}

} // namespace drawings
