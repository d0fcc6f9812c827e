// Dimension elements of generated sheets and the hole rows of a panel view.
#include "drawings/DrawingsDrawersSizes.h"

#include "drawings/DrawingsParams.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmEdit.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElements.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawings {

namespace {

// The link before the current one of a running chain of hole dimensions:
// the layer and index of its dimension element, the index of its dimension
// line inside it and the end kind its line starts with.
struct TSizeDrawChainLink
{
    TOblBufer *Layer = nullptr;
    // An index of -1 means that no link has been recorded, and the bounds tests in DrawFastSize
    // then leave the previous line alone.
    int Index = -1;
    int LineIndex = -1;
    uint16_t FirstKind = 0;
};

TSizeDrawChainLink &SizeDrawPrevLink()
{
    // One link per thread, returned by reference, so what one DrawFastSize call writes is what the
    // next call on that thread finds.
    thread_local TSizeDrawChainLink link;
    return link;
}

double SizeDrawMm(double PaperMm)
{
    return PaperMm / DraftState().mstb;
}

double SizeDrawStep()
{
    // The distance between rows is two text heights: a 3.5 text at a scale of 0.1 gives 70 drawing
    // units.
    return 2 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
}

bool SizeDrawChainRunning()
{
    // The npr field of the shared line record doubles as the chain flag: DrawFastSize sets it
    // after each size it draws and StartNewChain clears it.
    return RazmRecord(rrLine).npr != 0;
}

// The common start of every dimension: a plain style and the kind.
void SizeDrawBegin(uint8_t Kind, uint8_t SubKind, bool Aligned)
{
    // These fields are shared and may still hold values of an earlier dimension, so this runs
    // before any line or text is built. The changes outlast the call; of them only ParRazmer is
    // covered by TSizeStyleScope.
    TDraftState &s = DraftState();
    s.ParRazmer.Kwalitet.clear();
    s.ParRazmer.polka = false;
    s.RazmFramed = false;
    s.RazmAligned = Aligned;
    s.RazmKind = Kind;
    s.RazmSubKind = SubKind;
}

TRazmer *SizeDrawAddElement(TOblBufer &Layer)
{
    // From here on OutBufer is the element's own buffer, so lines and texts built next become
    // parts of the dimension. The caller must already hold a scope on OutBufer, or later drawing
    // would go on landing inside this element.
    TRazmer *r = AddRazmer(Layer);
    DraftState().OutBufer = &r->Structur;
    return r;
}

// The main text of the kind and value in the working texts, measured.
void SizeDrawTexts(int Kind, uint8_t Attribute, double Value, int Star)
{
    // Both text records are shared and emptied first, so nothing of the previous dimension's text
    // remains. The width has to be measured before the gap is adjusted and before callers use
    // RazmTextLen.
    StrTxtNew &t1 = RazmRecord(rrText1).tt, &t2 = RazmRecord(rrText2).tt;
    t1 = {};
    t2 = {};
    t1.txt = FormatRazmText(Kind, {}, Attribute, Value, 0, 0, Star, false, {}, {}, {});
    t1.dlina = MeasureRazmText(t1.txt);
    t2.dlina = 0;
    AdjustRazmTextGap();
}

void SizeDrawTextOn(LIN L)
{
    // L is a copy, so turning it for readable text leaves the caller's line with its own
    // direction. Orientation comes first because the text is placed along the turned line.
    DraftState().RazmOnShelf = OrientRazmLine(L);
    PlaceRazmText(L);
}

void SizeDrawParams(TRazmer &R, uint8_t Kind, uint8_t Attribute, int Star, double Value, int Place, int Sub,
                    bool Aligned)
{
    SetRazmerParams(R, Kind, Attribute, false, int8_t(Star), 0, {}, Value, 0, 0, {}, {}, {});
    R.gde_nadp = int16_t(Place);
    R.podtip = uint8_t(Sub);
    R.paral = Aligned;
}

TRazmer *SizeDrawLinear(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, bool Aligned, bool HasValue,
                        double Value, bool Star)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    SizeDrawBegin(rzLinear, 0, Aligned);
    TRazmer *r = SizeDrawAddElement(Layer);
    s.KomPoints[1] = P1;
    s.KomPoints[2] = P2;
    s.KomPoints[3] = P3;
    // A plain dimension is no link of a chain: the chain's records stay.
    Primitiv &line = RazmRecord(rrLine);
    // Copies of the two shared records, put back before returning, so a help size drawn between
    // quick sizes does not disturb the running chain.
    const Primitiv keep = line, keepExt = RazmRecord(rrExt1);
    line.npr = 0;
    BuildLinearRazmLines(true, 0, 2, 2);
    // line.max is the measured length and is valid only after the build above. A value given by
    // the caller replaces it in the text and the parameters, while the drawn geometry stays as it
    // is.
    const double value = HasValue ? Value : line.max;
    const int star = Star ? 0 : -1;
    SizeDrawTexts(rzLinear, 0, value, star);
    SizeDrawTextOn(line.L);
    SizeDrawParams(*r, rzLinear, 0, star, value, 1, 0, Aligned);
    line = keep;
    RazmRecord(rrExt1) = keepExt;
    return r;
}

// The unit direction along the row of a quick dimension: across the line
// from the base P1 to the line point P2.
Pnt SizeDrawRowDir(const Pnt &P1, const Pnt &P2)
{
    // The base line turned by 90 degrees: from (0, 0) to (-10, 0) it gives (0, -1). The sign does
    // not matter to the callers, which project onto the direction or take an absolute length.
    // Coinciding points give the x axis instead of a division by zero.
    const double dx = P2.xp - P1.xp, dy = P2.yp - P1.yp;
    const double len = std::hypot(dx, dy);
    if (len < 1e-12)
        return {1, 0};
    return {-dy / len, dx / len};
}

double SizeDrawAlong(const Pnt &A, const Pnt &B, const Pnt &Dir)
{
    // The distance is projected onto the row, so how far the points lie apart across the row does
    // not count.
    return std::fabs((B.xp - A.xp) * Dir.xp + (B.yp - A.yp) * Dir.yp);
}

double SizeDrawLen(const LIN &L)
{
    return std::hypot(L.pl2.xp - L.pl1.xp, L.pl2.yp - L.pl1.yp);
}

} // namespace

TRazmer *TSizeDrawer::DrawLineRazmer(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, bool Star)
{
    return SizeDrawLinear(Layer, P1, P2, P3, false, false, 0, Star);
}

TRazmer *TSizeDrawer::DrawParallelRazmer(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, double Value)
{
    // The text shows the caller's Value and not the measured length, unlike DrawLineRazmer.
    return SizeDrawLinear(Layer, P1, P2, P3, true, true, Value, false);
}

void TSizeDrawer::StartNewChain()
{
    // Flag and link have to be reset together. DrawSizeRow calls this before each row and again
    // when it changes to the opposite base, so a size never joins onto a line of another row.
    RazmRecord(rrLine).npr = 0;
    SizeDrawPrevLink() = {};
}

// Works in two passes: a trial build without a buffer decides whether the size can be drawn, then
// the element is created and the lines are built into it with the chosen end kinds. A null result
// means that nothing was added to Layer. TextLength becomes non-zero only for the kind whose text
// stands across the row.
TRazmer *TSizeDrawer::DrawFastSize(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, bool Star,
                                   double &TextLength)
{
    TextLength = 0;
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const bool chainKind = set && set->Drawing->FastSizeType == fstCepnoy;
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    TDraftValueScope<bool> quiet(s.DrawOff, true);
    // A reference to the shared style, not a copy. The chain branch may change strraz in it, and
    // that lasts until a TSizeStyleScope held by a caller restores it.
    Tparraz80 &style = s.ParRazmer80;
    const uint8_t sub = chainKind ? 2 : 3;
    SizeDrawBegin(rzLinear, sub, false);
    // The builder takes the base and the hole as origins and a point of the
    // dimension line beside the hole: the line through P2 along the row.
    const Pnt dir = SizeDrawRowDir(P1, P2);
    // Projects the hole onto the dimension line. With the base at (0, 0), P2 at (-10, 0) and the
    // hole at (50, 200), dir is (0, -1), t is -200 and the point is (-10, 200).
    const double t = (P3.xp - P2.xp) * dir.xp + (P3.yp - P2.yp) * dir.yp;
    const Pnt onLine{P2.xp + dir.xp * t, P2.yp + dir.yp * t};
    s.KomPoints[1] = P1;
    s.KomPoints[2] = P3;
    s.KomPoints[3] = onLine;
    Primitiv &line = RazmRecord(rrLine);
    Primitiv &common = RazmRecord(rrText3);
    // Taken before the builders run, because they work on the same record.
    const bool running = SizeDrawChainRunning();
    const double arrows = 2 * style.strrazmm / s.mstb;
    TSizeDrawChainLink &prev = SizeDrawPrevLink();
    // Without a running chain a link left from an earlier row must not be found and altered.
    if (!running)
        prev = {};

    if (!chainKind) {
        // With no buffer the trial pass emits nothing, so a failure here leaves the layer
        // untouched.
        s.OutBufer = nullptr;
        if (!BuildFastRazmLines(false, 0, 0))
            return nullptr;
        const double value = SizeDrawAlong(P1, P3, dir);
        uint16_t a = style.strraz, b = style.strraz;
        if (style.strraz < 3) {
            b = 4;
            // Only the stretch beyond the part already drawn is free for the line ends. With a
            // value of 150, a common part of 100 and ends needing 80 the room is 50, so the first
            // end changes to kind 4 as well.
            const double room = running ? value - SizeDrawLen(common.L) : value;
            if (arrows >= room)
                a = 4;
        }
        TRazmer *r = SizeDrawAddElement(Layer);
        BuildFastRazmLines(true, a, b);
        s.RazmOnShelf = false;
        SizeDrawTexts(rzLinear, 0, line.max, -1);
        // The text needs its own width plus 6 mm, 26 for a text of 20 at scale 1. The caller uses
        // this length as the height of the row.
        TextLength = SizeDrawMm(6) + s.RazmTextLen;
        // The text stands along the hole's extension line, beyond the line.
        const Pnt e = line.L.pl2;
        const LIN &ext = RazmRecord(rrExt2).L;
        double ux = ext.pl2.xp - ext.pl1.xp, uy = ext.pl2.yp - ext.pl1.yp;
        const double ul = std::hypot(ux, uy);
        if (ul > 1e-12) {
            ux /= ul;
            uy /= ul;
        } else {
            // When the extension line has no length the text follows the direction from P1 to P2,
            // and if these coincide too it points straight up.
            ux = P2.xp - P1.xp;
            uy = P2.yp - P1.yp;
            const double l2 = std::hypot(ux, uy);
            ux = l2 > 1e-12 ? ux / l2 : 0;
            uy = l2 > 1e-12 ? uy / l2 : 1;
        }
        LIN seg{e, Pnt{e.xp + ux * TextLength, e.yp + uy * TextLength}};
        // The shared record holds the text segment only while the text is placed. The dimension
        // line has to be back afterwards, because the record carries over to the next size of the
        // row.
        const LIN keepLine = line.L;
        line.L = seg;
        OrientRazmLine(seg);
        s.RazmTextAside = false;
        PlaceRazmText(seg);
        line.L = keepLine;
        SizeDrawParams(*r, rzLinear, 0, -1, line.max, 3, 3, false);
        // Marks the chain as running, so the next call counts the part already drawn.
        line.npr = ekLin;
        return r;
    }

    // A chain link.
    if (style.strraz == 2)
        style.strraz = 1;
    s.OutBufer = nullptr;
    if (!BuildFastRazmLines(false, 1, 4))
        return nullptr;
    // The first link is measured from the base, later ones from the end of the common line. If
    // that line ends at 100 and the hole lies at 250, the link is 150.
    const double value = running ? SizeDrawAlong(common.L.pl2, P3, dir) : SizeDrawAlong(P1, P3, dir);
    // A hole level with the previous one gives no link of zero length. The recorded link stays as
    // it is, so the next hole still joins onto the last line drawn.
    if (value < s.DraftTolerance)
        return nullptr;
    uint16_t a = style.strraz, b = style.strraz;
    if (style.strraz < 3) {
        // The ends do not fit between the two points, so both take kind 2; a running chain may
        // still change the second one below.
        if (arrows > value)
            a = b = 2;
        if (running) {
            if (prev.FirstKind == 4) {
                b = 4;
            } else if (b == 2) {
                // A short link also alters its neighbour. With style 1, ends needing 8 and links
                // of 100 and then 5, the first line is rewritten with ends 1 and 4, and the second
                // is drawn with ends 2 and 4. The indices and element kinds are tested first,
                // since the static_cast is valid only for a dimension element; if a test fails,
                // the neighbour is left alone.
                if (prev.Layer && prev.Index >= 0 && prev.Index < prev.Layer->Count() &&
                    prev.Layer->Items(prev.Index)->nom == ekRazmer) {
                    TOblBufer &nested = static_cast<TRazmer *>(prev.Layer->Items(prev.Index))->Structur;
                    if (prev.LineIndex >= 0 && prev.LineIndex < nested.Count() &&
                        nested.Items(prev.LineIndex)->nom == ekLin) {
                        Primitiv p;
                        // The stored geometry is read back so that ChangeLin gets the same
                        // coordinates and only the end kind differs.
                        nested.Items(prev.LineIndex)->DaiGeom(p);
                        ChangeLin(&nested, prev.LineIndex, 2, prev.FirstKind, 4, -1, p.L);
                    }
                }
                b = 4;
            }
        }
    }
    // Created only after all early returns, so a skipped hole leaves no empty dimension in the
    // layer.
    TRazmer *r = SizeDrawAddElement(Layer);
    BuildFastRazmLines(true, a, b);
    prev.Layer = &Layer;
    // Relies on the new element being the last of the layer; the next link uses this index to find
    // the line it may have to rewrite.
    prev.Index = Layer.Count() - 1;
    prev.LineIndex = line.adres;
    prev.FirstKind = a;
    s.RazmOnShelf = false;
    // The star reaches the text only for chain links; the other kind passes -1 whatever Star says.
    const int star = Star ? 0 : -1;
    SizeDrawTexts(rzLinear, 0, line.max, star);
    // A copy is turned for the text, so the line in the shared record keeps its direction for the
    // next link.
    LIN seg = line.L;
    OrientRazmLine(seg);
    s.RazmTextAside = false;
    PlaceRazmText(seg);
    SizeDrawParams(*r, rzLinear, 0, star, line.max, 1, 2, false);
    line.npr = ekLin;
    return r;
}

TRazmer *TSizeDrawer::DrawDiamRazmer(TOblBufer &Layer, const T2DCircle &Circle)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    SizeDrawBegin(rzDiameter, 0, false);
    s.RazmToCentre = false;
    TRazmer *r = SizeDrawAddElement(Layer);
    Primitiv &line = RazmRecord(rrLine);
    // The shared line record is borrowed for the circle and put back at the end, so a chain in
    // progress is not lost.
    const Primitiv keep = line;
    const Pnt c{Circle.Center.x, Circle.Center.y};
    const double R = Circle.CirRadius;
    const double k = std::numbers::sqrt2 / 2;
    // Sine and cosine of 45 degrees: for a circle of radius 10 at the origin the line point is
    // about (7.07, 7.07). The shelf begins 10 mm further out on the same ray.
    line.pl = c;
    line.O = OKR{c, R};
    s.KomPoints[0] = Pnt{c.xp + R * k, c.yp + R * k};
    BuildRadiusRazmLine(true);
    const double value = 2 * R;
    SizeDrawTexts(rzDiameter, 1, value, -1);
    const double far = SizeDrawMm(10);
    s.KomPoints[5] = Pnt{s.KomPoints[0].xp + far * k, s.KomPoints[0].yp + far * k};
    // The shelf's direction point lies 10 drawing units along x, at any scale.
    s.KomPoints[6] = Pnt{s.KomPoints[5].xp + 10, s.KomPoints[5].yp};
    BuildRazmShelf(1, false, true);
    SizeDrawParams(*r, rzDiameter, 1, -1, value, 2, 0, false);
    line = keep;
    return r;
}

TRazmer *TSizeDrawer::DrawRadialRazmer(TOblBufer &Layer, const T2DArc &Arc)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    SizeDrawBegin(rzRadial, 0, false);
    s.RazmToCentre = false;
    TRazmer *r = SizeDrawAddElement(Layer);
    const Pnt c{Arc.Center.x, Arc.Center.y};
    const T2DPoint mid = Arc.ArcCenter();
    const Pnt a{mid.x, mid.y};
    AddDug(s.OutBufer, s.CurrentColor, 10, 0, 0, -1,
           DUGA{Arc.ArcDir, Pnt{Arc.Pos1.x, Arc.Pos1.y}, Pnt{Arc.Pos2.x, Arc.Pos2.y}, c});
    // The radius is taken from the middle of the arc to its centre and rounded, so small
    // calculation errors do not show in the text.
    const double value = RoundToDigits(3, std::hypot(a.xp - c.xp, a.yp - c.yp));
    SizeDrawTexts(rzRadial, 0, value, -1);
    double dx = c.xp - a.xp, dy = c.yp - a.yp;
    const double len = std::hypot(dx, dy);
    // If the middle of the arc falls on the centre, the direction stays practically zero and no
    // division takes place.
    if (len > 1e-12) {
        dx /= len;
        dy /= len;
    }
    // The leader runs from the arc towards the centre, and its length depends on the text and not
    // on the radius: with a text of 20 at scale 1 it is 30 long and passes the centre of an arc of
    // radius 5 by 25. The segment for the text is 10 mm longer.
    const double leader = SizeDrawMm(10) + s.RazmTextLen;
    AddLin(s.OutBufer, s.CurrentColor, 2, 1, 0, -1, LIN{a, Pnt{a.xp + dx * leader, a.yp + dy * leader}});
    const double text = SizeDrawMm(20) + s.RazmTextLen;
    SizeDrawTextOn(LIN{a, Pnt{a.xp + dx * text, a.yp + dy * text}});
    SizeDrawParams(*r, rzRadial, 0, -1, value, 1, 0, false);
    return r;
}

void TSizeDrawer::DrawSizesContour(const T2DElemList &List, TOblBufer &Layer)
{
    // Only arcs and circles get a dimension; other elements are passed over. The type tests are
    // what makes the casts valid.
    for (int i = 0; i < List.Count(); ++i) {
        const T2DElement *e = List.Objects(i);
        if (e->IsArc())
            DrawRadialRazmer(Layer, static_cast<const T2DArc &>(*e));
        else if (e->IsCircle())
            DrawDiamRazmer(Layer, static_cast<const T2DCircle &>(*e));
    }
}

// ---------------------------------------------------------------------------

struct TSizeStyleScope::TSaved
{
    Tparraz80 Style;
    Tparraz Options;
    double Scale = 1;
};

// Copies the style, the options and the scale when created; the destructor writes them back, also
// when an exception such as the one in DrawSizeRow leaves the block.
TSizeStyleScope::TSizeStyleScope() : FSaved(std::make_unique<TSaved>())
{
    const TDraftState &s = DraftState();
    FSaved->Style = s.ParRazmer80;
    FSaved->Options = s.ParRazmer;
    FSaved->Scale = s.mstb;
}

TSizeStyleScope::~TSizeStyleScope()
{
    // Only these three are restored. The output buffer, the command points and the shared line and
    // text records are not covered.
    TDraftState &s = DraftState();
    s.ParRazmer80 = FSaved->Style;
    s.ParRazmer = FSaved->Options;
    s.mstb = FSaved->Scale;
}

// ---------------------------------------------------------------------------
// Hole rows

namespace {

TSortAxis SizeRowAxis(TSizedGroup G)
{
    return SizedGroupAxis(G);
}

double SizeRowCoord(const Pnt &P, TSortAxis Axis)
{
    return Axis == sAxisX ? P.xp : P.yp;
}

Pnt SizeRowHolePnt(const TDrilledHole &H)
{
    return {H.Position.x, H.Position.y};
}

// L moved to the coordinate of P along the row's axis.
Pnt SizeRowMoved(const Pnt &L, const Pnt &P, TSortAxis Axis)
{
    // For a vertical row with L at (-10, 0) and P at (50, 200) the result is (-10, 200): the row
    // keeps its distance from the view.
    return Axis == sAxisX ? Pnt{P.xp, L.yp} : Pnt{L.xp, P.yp};
}

} // namespace

void DrawSizesList(TSizesList &List, TSizedBase Base, const TBoundRect4P &Bounds, const TBoundRect4P &OuterBounds,
                   TOblBufer &Layer)
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    // Arranging may move chains to the opposite side, while SortGroups leaves each on its side and
    // only orders them. Either has to be done before the rows are drawn, since the order sets
    // their distance from the view.
    if (set && set->Drawing->AutoArrageSizes)
        List.ArrangeSizes(Bounds);
    else
        List.SortGroups();
    // Each pair of sides takes its distance from the outer bounds but its base edges from the view
    // itself. With a left edge at 0, an outer left edge at -40 and a step of 7, the first left row
    // lies at -47 and is still measured from the view's own top or bottom.
    TBoundRect4P lr = Bounds, tb = Bounds;
    lr.Left.xp = OuterBounds.Left.xp;
    lr.Right.xp = OuterBounds.Right.xp;
    tb.Top.yp = OuterBounds.Top.yp;
    tb.Bottom.yp = OuterBounds.Bottom.yp;
    DrawGroupSizes(List.LeftList(), Base, lr, Layer);
    DrawGroupSizes(List.RightList(), Base, lr, Layer);
    DrawGroupSizes(List.TopList(), Base, tb, Layer);
    DrawGroupSizes(List.BottomList(), Base, tb, Layer);
}

void DrawGroupSizes(TGroupSizes &Group, TSizedBase Base, const TBoundRect4P &Bounds, TOblBufer &Layer)
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const bool chainKind = set && set->Drawing->FastSizeType == fstCepnoy;
    Group.Bounds = Bounds;
    const double step = SizeDrawStep();
    double offset = step;
    const TSortAxis axis = SizeRowAxis(Group.Group);
    for (int i = 0; i < Group.Count(); ++i) {
        TSize &row = *Group.Items(i);
        // ArrangePair moves chains between sides without changing their Group, so it is set here,
        // before the sized holes are worked out.
        row.Group = Group.Group;
        row.CalcSizedHoles();
        std::vector<TDrilledHole *> holes;
        holes.reserve(size_t(row.SizedHoles.Count()));
        for (int j = 0; j < row.SizedHoles.Count(); ++j)
            holes.push_back(row.SizedHoles[j]);
        // The holes have to run away from the base. They come in the order of the chain's points,
        // so an ascending chain is turned round for a right or top base: holes at 100 and 300 are
        // then taken as 300, 100.
        if ((axis == sAxisX && Base.Has(sRight)) || (axis == sAxisY && Base.Has(sTop)))
            std::reverse(holes.begin(), holes.end());
        double height = step;
        TSizeRowContext ctx;
        ctx.Group = &Group;
        ctx.Base = Base;
        ctx.Layer = &Layer;
        // The chain counts all its holes, while the row holds one per point: three points of two
        // holes give 6 here and 3 in the list.
        ctx.RealCount = row.GetRealCountHoles();
        DrawSizeRow(holes, height, offset, ctx);
        // Kept for GetAllSizeHeight, which DrawTextedHoles uses to place its notes clear of the
        // rows.
        row.Height = height;
        // Chain rows stand one step apart, because their texts lie along the line. Otherwise texts
        // stand across the row and the next one must clear the longest: with a step of 7 and a
        // height of 26 the rows lie at 7 and 33.
        offset += chainKind ? step : height;
    }
}

void DrawSizeRow(const std::vector<TDrilledHole *> &Holes, double &RowHeight, double Offset,
                 const TSizeRowContext &Context)
{
    // An empty row is a caller's error; further down front() and back() rely on at least one hole.
    if (Holes.empty())
        throw Exception(QStringLiteral("HoleList.Count = 0"));
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    TOblBufer &layer = *Context.Layer;
    const TGroupSizes &group = *Context.Group;
    const TBoundRect4P &b = group.Bounds;
    const TSizedGroup side = group.Group;
    const TSortAxis axis = SizeRowAxis(side);
    const TSizedBase base = Context.Base;
    Pnt S, F;
    // S is the edge the sizes start from and F the opposite one. Without a top base a vertical row
    // starts at the bottom, and without a right base a horizontal one starts at the left.
    if (axis == sAxisY) {
        const bool top = base.Has(sTop);
        S = top ? b.Top : b.Bottom;
        F = top ? b.Bottom : b.Top;
    } else {
        const bool right = base.Has(sRight);
        S = right ? b.Right : b.Left;
        F = right ? b.Left : b.Right;
    }
    Pnt L;
    switch (side) {
    case sLeft: L = {b.Left.xp - Offset, S.yp}; break;
    case sRight: L = {b.Right.xp + Offset, S.yp}; break;
    case sTop: L = {S.xp, b.Top.yp + Offset}; break;
    default: L = {S.xp, b.Bottom.yp - Offset}; break;
    }
    const bool help = set && set->Drawing->AdvParams->SizesHelpSizeDraw;
    const bool helpStar = set && set->Drawing->AdvParams->SizesHelpSizeStar;
    const TSymmetrBaseType sym = set ? set->Drawing->SymmetrBaseType : sbtNone;
    const int n = int(Holes.size());
    Pnt endPoint;
    // Draws one size from P1 and lets the row height grow to the longest text. A size that is not
    // drawn reports length 0 and changes nothing.
    auto quick = [&](const Pnt &P1, const Pnt &P2, const TDrilledHole &H) {
        double textLength = 0;
        TSizeDrawer::DrawFastSize(layer, P1, P2, SizeRowHolePnt(H), false, textLength);
        RowHeight = std::max(RowHeight, textLength);
    };
    if (sym != sbtNone) {
        // Holes up to this distance from S are measured from S, the rest from F. On a view 600
        // wide half is 300, so holes at 50 and 300 are measured from the start and one at 550 as
        // 50 from the far edge.
        const double half = sym == sbtValue ? set->Drawing->SymmetrBaseValue
                                            : (axis == sAxisX ? b.Right.xp - b.Left.xp : b.Top.yp - b.Bottom.yp) / 2;
        auto dist = [&](const TDrilledHole &H) {
            return std::fabs(SizeRowCoord(SizeRowHolePnt(H), axis) - SizeRowCoord(S, axis));
        };
        TSizeDrawer::StartNewChain();
        int i = 0;
        bool hasNear = false;
        Pnt lastNear = S;
        // Stops at the first hole past the limit, which is correct only because the holes are
        // ordered away from S. The small allowance keeps a hole exactly on the limit in the near
        // part.
        for (; i < n && dist(*Holes[size_t(i)]) <= half + 1e-9; ++i) {
            quick(S, L, *Holes[size_t(i)]);
            lastNear = SizeRowHolePnt(*Holes[size_t(i)]);
            hasNear = true;
        }
        endPoint = lastNear;
        // The help size bridges the gap between the two parts: from the last near hole to the
        // first far one, or to the far edge if there is none.
        const Pnt beyond = i < n ? SizeRowHolePnt(*Holes[size_t(i)]) : F;
        if (help && hasNear) {
            TSizeDrawer::DrawLineRazmer(layer, beyond, lastNear, SizeRowMoved(L, lastNear, axis), helpStar);
            endPoint = beyond;
        }
        // The base changes from S to F, so the far holes must not link onto the near chain.
        TSizeDrawer::StartNewChain();
        const Pnt farLine = SizeRowMoved(L, F, axis);
        // Runs backwards, so that these holes also move away from their base, which is now F.
        for (int j = n - 1; j >= i; --j) {
            quick(F, farLine, *Holes[size_t(j)]);
            endPoint = F;
        }
    } else {
        TSizeDrawer::StartNewChain();
        for (const TDrilledHole *h : Holes)
            quick(S, L, *h);
        const Pnt last = SizeRowHolePnt(*Holes.back());
        endPoint = last;
        // The help size closes the row from its last hole to the far edge.
        if (help) {
            TSizeDrawer::DrawLineRazmer(layer, last, F, SizeRowMoved(L, F, axis), helpStar);
            endPoint = F;
        }
    }
    if (!set || !set->Drawing->AdvParams->SizesHolesInfoDraw)
        return;
    const THoleGroupStyle style = set->Drawing->HoleGroupStyle;
    if (style != hgsFastener && style != hgsHole)
        return;
    if ((side == sLeft || side == sRight) && !THoleType::IsTorecHole(*Holes.front()))
        return;
    Pnt at;
    // Picks the end of the row that faces the direction in which DrawHolesInfo leads the note:
    // right for the top, left for the bottom, up for the left side, down for the right side. Both
    // switches have to agree, or the leader would run back over the row.
    switch (side) {
    case sTop: at = S.xp > endPoint.xp ? S : endPoint; break;
    case sBottom: at = S.xp < endPoint.xp ? S : endPoint; break;
    case sLeft: at = S.yp > endPoint.yp ? S : endPoint; break;
    default: at = S.yp < endPoint.yp ? S : endPoint; break;
    }
    DrawHolesInfo(SizeRowMoved(L, at, axis), Holes, Context);
}

void DrawHolesInfo(const Pnt &EndPoint, const std::vector<TDrilledHole *> &Holes, const TSizeRowContext &Context)
{
    if (Holes.empty())
        return;
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const bool withName = set && set->Drawing->HoleGroupStyle == hgsFastener;
    // The larger count wins, so a row that shows 3 holes standing for 6 is noted as 6.
    const QString text = TDrawingCalc::GetHolesText(*Holes.front(), std::max(Context.RealCount, int(Holes.size())),
                                                    withName, TDrawingCalc::GetHolesEqualsType(Holes));
    const TBoundRect4P &b = Context.Group->Bounds;
    const double step = SizeDrawStep();
    // Only the coordinate along the row is replaced, so the leader continues the row's line to one
    // step beyond the view.
    Pnt to = EndPoint;
    int dir = 1;
    double slope = 0;
    switch (Context.Group->Group) {
    case sLeft: to.yp = b.Top.yp + step; dir = 1; slope = std::numbers::pi / 2; break;
    case sRight: to.yp = b.Bottom.yp - step; dir = -1; slope = std::numbers::pi / 2; break;
    case sTop: to.xp = b.Right.xp + step; dir = 1; slope = 0; break;
    default: to.xp = b.Left.xp - step; dir = -1; slope = 0; break;
    }
    double shelfEnd = 0;
    BuildLeaderTwoTexts(*Context.Layer, 1, dir, slope, text, {}, 0, 0, shelfEnd, to, EndPoint, 1.0);
}

} // namespace drawings
