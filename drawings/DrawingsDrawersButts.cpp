#include "drawings/DrawingsDrawersButts.h"

#include "core/Localization.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawings {

namespace {

TCreateDrawingsParamsDrawingAdvanced *ButtsAdvParams()
{
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set && set->Drawing ? set->Drawing->AdvParams.get() : nullptr;
}

double ButtsStep()
{
    const TDraftState &st = DraftState();
    return 2 * st.ParRazmer80.htxtrn / st.mstb;
}

// The side of the view a straight element lies on, sNil for slanted lines,
// arcs and circles.
TSizedGroup ButtsElemSide(const T2DElement &E, const TBoundRect4P &Bounds)
{
    if (!E.IsLine())
        return sNil;
    const T2DLine &l = E.AsLine();
    const double a = l.LineAngle();
    const double eps = 0.001;
    auto near = [eps](double X, double Y) { return std::abs(X - Y) < eps; };
    if (near(a, 0) || near(a, std::numbers::pi) || near(a, 2 * std::numbers::pi)) {
        if (near(l.Pos1.y, Bounds.Top.yp))
            return sTop;
        if (near(l.Pos1.y, Bounds.Bottom.yp))
            return sBottom;
    } else if (near(a, std::numbers::pi / 2) || near(a, 3 * std::numbers::pi / 2)) {
        if (near(l.Pos1.x, Bounds.Left.xp))
            return sLeft;
        if (near(l.Pos1.x, Bounds.Right.xp))
            return sRight;
    }
    return sNil;
}

Pnt ButtsPnt(const T2DPoint &P) { return {P.x, P.y}; }

// The side's gap between the contour and the whole view.
double ButtsSideGap(TSizedGroup Side, const TButtHelperData &Data)
{
    switch (Side) {
    case sLeft: return Data.BoundsAll.BottomLeft.xp - Data.Bounds.Left.xp;
    case sRight: return Data.BoundsAll.TopRight.xp - Data.Bounds.Right.xp;
    case sTop: return Data.BoundsAll.TopRight.yp - Data.Bounds.Top.yp;
    case sBottom: return Data.BoundsAll.BottomLeft.yp - Data.Bounds.Bottom.yp;
    default: return 0;
    }
}

TAlign ButtsSideAlign(TSizedGroup Side)
{
    switch (Side) {
    case sLeft: return TAlign::alRight;
    case sRight: return TAlign::alLeft;
    case sTop: return TAlign::alBottom;
    default: return TAlign::alTop;
    }
}

struct TButtsTexts
{
    QString Clip, Number, Sign, Allowance;
};

bool ButtsRectsMeet(const TBoundRect2P &A, const TBoundRect2P &B, double Gap)
{
    return A.BottomLeft.xp <= B.TopRight.xp + Gap && B.BottomLeft.xp <= A.TopRight.xp + Gap &&
           A.BottomLeft.yp <= B.TopRight.yp + Gap && B.BottomLeft.yp <= A.TopRight.yp + Gap;
}

// Whether segment A–B comes within Gap of rectangle R.
bool ButtsSegmentMeets(const Pnt &A, const Pnt &B, const TBoundRect2P &R, double Gap)
{
    double t0 = 0, t1 = 1;
    const double d[2] = {B.xp - A.xp, B.yp - A.yp}, a[2] = {A.xp, A.yp};
    const double lo[2] = {R.BottomLeft.xp - Gap, R.BottomLeft.yp - Gap};
    const double hi[2] = {R.TopRight.xp + Gap, R.TopRight.yp + Gap};
    for (int k = 0; k < 2; ++k) {
        if (std::abs(d[k]) < 1e-12) {
            if (a[k] < lo[k] || a[k] > hi[k])
                return false;
            continue;
        }
        double u = (lo[k] - a[k]) / d[k], v = (hi[k] - a[k]) / d[k];
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Rectangles in a grid of cells, so that the trial places of a sign (a few
// hundred per sign) meet only the rectangles near them and not every element
// of the view. A rectangle beyond the grid's extent falls into its border
// cells and so does a query: whatever meets the query is still found. Wide
// rectangles (the outline, long dimension lines) and damaged ones stand
// apart and are tried by every query.
class TButtsRectGrid
{
public:
    void Build(const std::vector<TBoundRect2P> &Rects)
    {
        FCells.clear();
        FApart.clear();
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const TBoundRect2P &r : Rects)
            if (Finite(r)) {
                x0 = std::min(x0, r.BottomLeft.xp);
                y0 = std::min(y0, r.BottomLeft.yp);
                x1 = std::max(x1, r.TopRight.xp);
                y1 = std::max(y1, r.TopRight.yp);
            }
        const int side = std::clamp(int(std::sqrt(double(Rects.size()) / 8)), 1, 64);
        FX0 = x0 <= x1 ? x0 : 0;
        FY0 = y0 <= y1 ? y0 : 0;
        FDx = x0 < x1 ? (x1 - x0) / side : 1;
        FDy = y0 < y1 ? (y1 - y0) / side : 1;
        FN = side;
        FCells.assign(size_t(FN) * FN, {});
        for (const TBoundRect2P &r : Rects)
            Add(r);
    }
    void Add(const TBoundRect2P &R)
    {
        if (FCells.empty() || !Finite(R)) {
            FApart.push_back(R);
            return;
        }
        const int cx1 = Cell(R.BottomLeft.xp, FX0, FDx), cx2 = Cell(R.TopRight.xp, FX0, FDx);
        const int cy1 = Cell(R.BottomLeft.yp, FY0, FDy), cy2 = Cell(R.TopRight.yp, FY0, FDy);
        if (cx1 > cx2 || cy1 > cy2 || (cx2 - cx1 + 1) * (cy2 - cy1 + 1) > 64) {
            FApart.push_back(R);
            return;
        }
        for (int y = cy1; y <= cy2; ++y)
            for (int x = cx1; x <= cx2; ++x)
                FCells[size_t(y) * FN + x].push_back(R);
    }
    // Whether a rectangle meets Box with Gap between them.
    bool Meets(const TBoundRect2P &Box, double Gap) const
    {
        for (const TBoundRect2P &r : FApart)
            if (ButtsRectsMeet(Box, r, Gap))
                return true;
        if (FCells.empty())
            return false;
        if (!Finite(Box) || !std::isfinite(Gap) || Box.BottomLeft.xp > Box.TopRight.xp ||
            Box.BottomLeft.yp > Box.TopRight.yp) {
            for (const std::vector<TBoundRect2P> &c : FCells)
                for (const TBoundRect2P &r : c)
                    if (ButtsRectsMeet(Box, r, Gap))
                        return true;
            return false;
        }
        // A little more than the gap: a rounding at a cell's border loses nothing.
        const double pad = std::abs(Gap) + 1e-6 +
                           1e-9 * std::max({std::abs(Box.BottomLeft.xp), std::abs(Box.TopRight.xp),
                                            std::abs(Box.BottomLeft.yp), std::abs(Box.TopRight.yp)});
        const int cx1 = Cell(Box.BottomLeft.xp - pad, FX0, FDx), cx2 = Cell(Box.TopRight.xp + pad, FX0, FDx);
        const int cy1 = Cell(Box.BottomLeft.yp - pad, FY0, FDy), cy2 = Cell(Box.TopRight.yp + pad, FY0, FDy);
        for (int y = cy1; y <= cy2; ++y)
            for (int x = cx1; x <= cx2; ++x)
                for (const TBoundRect2P &r : FCells[size_t(y) * FN + x])
                    if (ButtsRectsMeet(Box, r, Gap))
                        return true;
        return false;
    }

private:
    static bool Finite(const TBoundRect2P &R)
    {
        return std::isfinite(R.BottomLeft.xp) && std::isfinite(R.BottomLeft.yp) && std::isfinite(R.TopRight.xp) &&
               std::isfinite(R.TopRight.yp);
    }
    int Cell(double V, double Origin, double Size) const
    {
        const double c = std::floor((V - Origin) / Size);
        return c <= 0 ? 0 : c >= FN - 1 ? FN - 1 : int(c);
    }
    double FX0 = 0, FY0 = 0, FDx = 1, FDy = 1;
    int FN = 0;
    std::vector<std::vector<TBoundRect2P>> FCells;
    std::vector<TBoundRect2P> FApart;
};

} // namespace

struct TButtHelperData::TFixedRects
{
    const TOblBufer *Layer = nullptr;
    int Count = -1;
    std::vector<TBoundRect2P> Rects;
    TButtsRectGrid Grid;   // the same rectangles
    TBoundRect2P Box;
};

namespace {

TButtHelperData::TFixedRects &ButtsFixed(TButtHelperData &Data, TOblBufer &Target)
{
    TButtHelperData::TFixedRects &c = *Data.FixedRects;
    if (c.Layer != &Target || c.Count != Target.Count()) {
        TCustomItemDrawer d;
        d.SetDrBufer(&Target);
        d.CalcObjectsRects();
        c.Rects = d.ObjectsRects();
        c.Grid.Build(c.Rects);
        c.Box = d.Gabarits();
        d.RevertBufer();
        c.Layer = &Target;
        c.Count = Target.Count();
    }
    return c;
}

// The shift that takes a trial sign, built into a scratch layer by Build,
// clear of everything Target holds on the side's side: the drawer aligner's
// placement beside a fixed item with the gap measured between the nearest
// drawn objects (TDrawersAligner::MoveItemOffset), on the kept rectangles of
// the target and only those in the sign's way.
Pnt ButtsClearShift(TButtHelperData &Data, TOblBufer &Target, TSizedGroup Side,
                    const std::function<void(TOblBufer &)> &Build)
{
    const TButtHelperData::TFixedRects &fixed = ButtsFixed(Data, Target);
    TCustomItemDrawer trial;
    {
        TDraftState &st = DraftState();
        TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
        Build(trial.OblBufer());
    }
    const double off = ButtsStep();
    const TBoundRect2P s = fixed.Box;
    const TBoundRect2P m = trial.Gabarits();
    const TAlign align = ButtsSideAlign(Side);
    Pnt r;
    int axis;
    double f;
    switch (align) {
    case TAlign::alTop:
        r.yp = s.BottomLeft.yp - m.TopRight.yp - off;
        axis = 1;
        f = s.TopRight.yp - (m.TopRight.yp + r.yp);
        break;
    case TAlign::alBottom:
        r.yp = s.TopRight.yp - m.BottomLeft.yp + off;
        axis = 1;
        f = s.BottomLeft.yp - (m.BottomLeft.yp + r.yp);
        break;
    case TAlign::alLeft:
        r.xp = s.TopRight.xp - m.BottomLeft.xp + off;
        axis = 0;
        f = s.BottomLeft.xp - (m.BottomLeft.xp + r.xp);
        break;
    default:
        r.xp = s.BottomLeft.xp - m.TopRight.xp - off;
        axis = 0;
        f = s.TopRight.xp - (m.TopRight.xp + r.xp);
        break;
    }
    const double extent = axis == 1 ? m.Height() : m.Width();
    if (!(extent > 0) || f == 0)
        return r;
    const int n = int(std::ceil(std::abs(f / extent) * 3));
    if (n <= 0)
        return r;
    trial.CalcObjectsRects();
    std::vector<TBoundRect2P> moved;
    double lo = 1e300, hi = -1e300;
    for (const TBoundRect2P &b : trial.ObjectsRects()) {
        moved.emplace_back(b.BottomLeft + r, b.TopRight + r);
        const double a1 = axis == 1 ? b.BottomLeft.xp : b.BottomLeft.yp, a2 = axis == 1 ? b.TopRight.xp : b.TopRight.yp;
        lo = std::min({lo, a1 + (axis == 1 ? r.xp : r.yp), a2 + (axis == 1 ? r.xp : r.yp)});
        hi = std::max({hi, a1 + (axis == 1 ? r.xp : r.yp), a2 + (axis == 1 ? r.xp : r.yp)});
    }
    // Only what lies across the sign's way can stop it.
    std::vector<TBoundRect2P> way;
    for (const TBoundRect2P &a : fixed.Rects) {
        const double c1 = axis == 1 ? a.BottomLeft.xp : a.BottomLeft.yp, c2 = axis == 1 ? a.TopRight.xp : a.TopRight.yp;
        if (std::max(c1, c2) >= lo && std::min(c1, c2) <= hi)
            way.push_back(a);
    }
    return TDrawersAligner::CloseFitPlace(align, r, f, n, off, [&](double T) {
        return TDrawersAligner::RectsCollide(way, moved, axis == 1 ? Pnt{0, T} : Pnt{T, 0});
    });
}

// How long a sign's leader is at the least: its arrow (the dimension
// style's arrow size on paper) and a quarter step of line beyond it, so that
// the edge shows a leader and not an arrowhead run into the sign.
double ButtsLeaderLead()
{
    const double arrow = std::max(0.0, DraftState().ParRazmer80.strrazmm);
    return SignMm(arrow) + ButtsStep() / 4;
}

// How far out from its edge a short sign's marker centre stands at the
// least: the marker (a circle of 5 mm radius on paper) wholly off the edge
// and the leader above before it.
double ButtsShortSignLead()
{
    return SignMm(5) + ButtsLeaderLead();
}

// What a designated sign writes for a band: its designation, or, for a band
// that has none, what tells it from the others, its material (the name's
// first line) and its thickness; the thickness is left out where the name
// already carries it as a word ("Кромка ПВХ Белая 2", 2 mm thick). A sign
// without text drew a bare arrow or an empty leader.
QString ButtsSignName(const TFurnButt &Butt)
{
    const QString sign = Butt.Sign().trimmed();
    if (!sign.isEmpty())
        return Butt.Sign();
    const QString material =
        Butt.Material().section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).simplified();
    const double t = Butt.Thickness();
    QString thick;
    if (std::isfinite(t) && t > 0) {
        thick = FloatToStrTrim(t);
        const QStringList words = material.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString comma = thick;
        comma.replace(QLatin1Char('.'), QLatin1Char(','));
        if (words.contains(thick) || words.contains(comma))
            thick.clear();
        else
            thick += QStringLiteral(" мм");
    }
    if (material.isEmpty())
        return thick.isEmpty() ? TranslateText("Кромка") : thick;
    return thick.isEmpty() ? material : material + QLatin1Char(' ') + thick;
}

// Builds a sign into a scratch layer, appends it to the target and keeps
// the target's rectangles up to date.
void ButtsAddSign(TButtHelperData &Data, TOblBufer &Target, const std::function<void(TOblBufer &)> &Build)
{
    TButtHelperData::TFixedRects &fixed = ButtsFixed(Data, Target);
    TCustomItemDrawer sign;
    {
        TDraftState &st = DraftState();
        TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
        Build(sign.OblBufer());
    }
    sign.CalcObjectsRects();
    const bool empty = fixed.Rects.empty() && fixed.Count == 0;
    for (const TBoundRect2P &b : sign.ObjectsRects()) {
        fixed.Rects.push_back(b);
        fixed.Grid.Add(b);
    }
    fixed.Box = empty ? sign.Gabarits() : fixed.Box + sign.Gabarits();
    sign.DrawTo(Target);
    fixed.Count = Target.Count();
}

// The rectangles of the dimensions' parts (lines, arrows, texts) in Target,
// or of their texts only.
std::vector<TBoundRect2P> ButtsDimRects(const TOblBufer &Target, bool TextsOnly = false)
{
    std::vector<TBoundRect2P> r;
    for (int i = 0; i < Target.Count(); ++i) {
        const TElement &e = *Target.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (e.nom != ekRazmer || !nested)
            continue;
        for (int k = 0; k < nested->Count(); ++k) {
            if (TextsOnly && nested->Items(k)->nom != ekText)
                continue;
            Pnt a, b;
            const_cast<TElement &>(*nested->Items(k)).Gabarit(a, b);
            r.emplace_back(std::min(a.xp, b.xp), std::min(a.yp, b.yp), std::max(a.xp, b.xp), std::max(a.yp, b.yp));
        }
    }
    return r;
}

// A sign built by Build into a scratch layer, for the checks of one trial place.
struct TButtsTrial
{
    explicit TButtsTrial(const std::function<void(TOblBufer &)> &Build)
    {
        TDraftState &st = DraftState();
        TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
        Build(Drawer.OblBufer());
    }
    TCustomItemDrawer Drawer;
};

// Whether the trial sign, its leader from At, keeps Gap clear of the
// dimensions and (unless DimsOnly), but for the part at At, of everything
// else Target holds.
bool ButtsSignClear(TButtHelperData &Data, TOblBufer &Target, const TButtsRectGrid &Dims, const Pnt &At, double Gap,
                    bool DimsOnly, TButtsTrial &Trial)
{
    Trial.Drawer.CalcObjectsRects();
    const TButtHelperData::TFixedRects &fixed = ButtsFixed(Data, Target);
    const double eps = 1e-9;
    for (const TBoundRect2P &b : Trial.Drawer.ObjectsRects()) {
        if (Dims.Meets(b, Gap))
            return false;
        if (DimsOnly || ButtsRectsMeet(b, TBoundRect2P(At, At), eps))
            continue;
        if (fixed.Grid.Meets(b, Gap / 2))
            return false;
    }
    return true;
}

// Whether the trial sign lies wholly outside the view's contour on its side:
// its leader may start on the edge, its marker and text never cross it (a
// marker centred on the edge has the thick line through its number).
bool ButtsSignOutside(const TButtHelperData &Data, TSizedGroup Side, double Tolerance, TButtsTrial &Trial)
{
    const TBoundRect2P box = Trial.Drawer.Gabarits();
    switch (Side) {
    case sLeft: return box.TopRight.xp <= Data.Bounds.Left.xp + Tolerance;
    case sRight: return box.BottomLeft.xp >= Data.Bounds.Right.xp - Tolerance;
    case sTop: return box.BottomLeft.yp >= Data.Bounds.Top.yp - Tolerance;
    case sBottom: return box.TopRight.yp <= Data.Bounds.Bottom.yp + Tolerance;
    default: return true;
    }
}

} // namespace

TButtHelperData::TButtHelperData()
    : ButtList(std::make_unique<TFurnButtList>()), FixedRects(std::make_unique<TFixedRects>())
{
}

TButtHelperData::~TButtHelperData() = default;

double TButtHelper::ShortSignRoom()
{
    // The depth of a sign on its shortest leader (its marker wholly off the
    // edge), measured as it is drawn, and a quarter step to keep it clear of
    // the dimension. A fixed 15 mm took up to 7 mm more than the sign on
    // every side that has one, enough to drop a door's sheet from 1:5 to
    // 1:10 on A4.
    const double step = ButtsStep();
    const Pnt at{0, 0}, end{0, -ButtsShortSignLead()};
    TButtsTrial sign([&](TOblBufer &Into) {
        AddSpecznak(Into, 35, at);
        BuildMarkedLeader(SignCode(35), true, at, QString(), QString(), QStringLiteral("88"), end);
    });
    const TBoundRect2P box = sign.Drawer.Gabarits();
    const double depth = box.Height() > 0 && std::isfinite(box.Height()) ? box.Height() : 15 / DraftState().mstb;
    return depth + step / 4;
}

TSizedGroup TButtHelper::ElementSide(const T2DElement &E, const TBoundRect4P &Bounds)
{
    return ButtsElemSide(E, Bounds);
}

void TButtHelper::Draw(TButtHelperData &Data, const TDrButtList &Butts)
{
    if (Butts.Count() == 0 || !Butts.Items(0)->Elem || !Data.AOblBufer)
        return;
    const TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams();
    if (!adv || adv->ButtsDrawType == bdNone)
        return;
    const std::unique_ptr<T2DElement> e = Butts.Items(0)->Elem->MakeCopy();
    int n = Butts.Count();
    if (Data.ForDrawing && n % 2 == 1)
        ++n;
    const double step = ButtsStep();
    const TSizedGroup side = ButtsElemSide(*e, Data.Bounds);
    TDraftState &st = DraftState();
    TOblBufer &target = *Data.AOblBufer;

    for (int k = 0; k < Butts.Count(); ++k) {
        const TFurnButt &butt = *Butts.Items(k)->Butt;
        T2DPoint a{}, b{};
        if (e->IsLine()) {
            const T2DLine &l = e->AsLine();
            const double len = l.ObjLength();
            const double ang = l.LineAngle();
            const double along = (k + 1) * len / (n + 1);
            a = T2DPoint{l.Pos1.x + along * std::cos(ang), l.Pos1.y + along * std::sin(ang)};
            const double d = side != sNil ? std::abs(ButtsSideGap(side, Data)) + step : 2 * step;
            const double out = ang - std::numbers::pi / 2;
            b = T2DPoint{a.x + d * std::cos(out), a.y + d * std::sin(out)};
        } else if (e->IsArc()) {
            const T2DArc &arc = e->AsArc();
            const double s = arc.ArcDir ? 1 : -1;
            const double t = arc.Pos1Angle() + s * arc.ArcAngle() * (k + 1) / (n + 1);
            const double r = arc.ArcRadius();
            a = T2DPoint{arc.Center.x + r * std::cos(t), arc.Center.y + r * std::sin(t)};
            const double rb = r + s * 2 * step;
            b = T2DPoint{arc.Center.x + rb * std::cos(t), arc.Center.y + rb * std::sin(t)};
        } else if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            const double s = c.Dir ? -1 : 1;
            const double t = std::numbers::pi / 3 + 2 * std::numbers::pi * k / Butts.Count();
            const double r = c.CirRadius;
            a = T2DPoint{c.Center.x + r * std::cos(t), c.Center.y + r * std::sin(t)};
            const double rb = r + s * 2 * step;
            b = T2DPoint{c.Center.x + rb * std::cos(t), c.Center.y + rb * std::sin(t)};
        } else {
            continue;
        }
        Pnt pa = ButtsPnt(a);
        Pnt pb = ButtsPnt(b);
        TOblBufer *const oldOut = st.OutBufer;
        // The close fit leaves the leader out of its trial and may bring the
        // sign up to the edge: it keeps its leader.
        const auto keepLead = [&](double Lead) {
            if (!e->IsLine())
                return;
            const double out = e->AsLine().LineAngle() - std::numbers::pi / 2;
            const Pnt dir{std::cos(out), std::sin(out)};
            const double depth = (pb.xp - pa.xp) * dir.xp + (pb.yp - pa.yp) * dir.yp;
            if (depth < Lead)
                pb = pb + dir * (Lead - depth);
        };
        // Where no place between them is clear, the sign stays beyond the
        // dimension rows with its leader across their lines, but never
        // through their texts: it moves along the element, its sign kept as
        // far out, to where neither its leader nor its text runs through a
        // dimension's number (the door's leaders ran through "716" and
        // "1096" on A4); on an edge whose number leaves no such place, the
        // sign moves sideways as well and its leader slants past the number.
        const auto placeBeyond = [&](const std::function<void(TOblBufer &)> &Build, double Gap) {
            const std::vector<TBoundRect2P> texts = ButtsDimRects(target, true);
            TButtsRectGrid grid;
            grid.Build(texts);
            const TButtHelperData::TFixedRects &fixed = ButtsFixed(Data, target);
            // The leader (and its arrow at the edge) is tried as the segment
            // it is, the rest of the sign by its rectangles.
            const auto clear = [&](TButtsTrial &Trial) {
                Trial.Drawer.CalcObjectsRects();
                for (const TBoundRect2P &r : Trial.Drawer.ObjectsRects()) {
                    if (ButtsRectsMeet(r, TBoundRect2P(pa, pa), 1e-9))
                        continue;
                    if (grid.Meets(r, Gap) || fixed.Grid.Meets(r, Gap / 2))
                        return false;
                }
                for (const TBoundRect2P &t : texts)
                    if (ButtsSegmentMeets(pa, pb, t, Gap))
                        return false;
                return true;
            };
            const T2DLine &l = e->AsLine();
            const double len = l.ObjLength(), ang = l.LineAngle();
            const Pnt dir{std::cos(ang), std::sin(ang)};
            const double along0 = (k + 1) * len / (n + 1);
            const Pnt oldA = pa, oldB = pb, lead = pb - pa;
            for (int i = 0; i <= 20; ++i) {
                const double aside = (i % 2 ? 1 : -1) * ((i + 1) / 2) * step / 2;
                for (int j = 0; j <= 64; ++j) {
                    const double along = along0 + (j % 2 ? 1 : -1) * ((j + 1) / 2) * len / 32;
                    if (j > 0 && (along <= Gap || along >= len - Gap))
                        continue;
                    pa = Pnt{l.Pos1.x + along * dir.xp, l.Pos1.y + along * dir.yp};
                    pb = pa + lead + dir * aside;
                    TButtsTrial trial(Build);
                    if (clear(trial))
                        return;
                }
            }
            pa = oldA;
            pb = oldB;
        };
        // A sign pushed beyond the dimension rows has its leader cross them:
        // it stands between the contour and the dimensions instead, moved
        // along the element where a dimension's text is in its way.
        const auto placeInside = [&](const std::function<void(TOblBufer &)> &Build) {
            if (side == sNil || !e->IsLine() || target.Count() == 0)
                return;
            const std::vector<TBoundRect2P> dimRects = ButtsDimRects(target);
            if (dimRects.empty())
                return;
            TButtsRectGrid dims;
            dims.Build(dimRects);
            const double gap = step / 8;
            if (TButtsTrial first(Build); ButtsSignClear(Data, target, dims, pa, gap, true, first))
                return;
            const T2DLine &l = e->AsLine();
            const double len = l.ObjLength(), ang = l.LineAngle(), out = ang - std::numbers::pi / 2;
            const double along0 = (k + 1) * len / (n + 1);
            const Pnt oldA = pa, oldB = pb;
            const int depths = adv->ButtsDrawType == bdShort
                                   ? std::max(12, int(std::ceil(TButtHelper::ShortSignRoom() / (step / 8))))
                                   : 12;
            const double nearest = adv->ButtsDrawType == bdShort ? ButtsShortSignLead() : ButtsLeaderLead();
            for (int j = 0; j <= 16; ++j) {
                const double along = along0 + (j % 2 ? 1 : -1) * ((j + 1) / 2) * len / 32;
                if (along <= gap || along >= len - gap)
                    continue;
                pa = Pnt{l.Pos1.x + along * std::cos(ang), l.Pos1.y + along * std::sin(ang)};
                for (int i = 1; i <= depths; ++i) {
                    const double d = nearest + (i - 1) * step / 8;
                    pb = Pnt{pa.xp + d * std::cos(out), pa.yp + d * std::sin(out)};
                    TButtsTrial trial(Build);
                    if (ButtsSignOutside(Data, side, step / 100, trial) &&
                        ButtsSignClear(Data, target, dims, pa, gap, false, trial))
                        return;
                }
            }
            pa = oldA;
            pb = oldB;
            placeBeyond(Build, gap);
        };

        if (adv->ButtsDrawType == bdFull) {
            TButtsTexts tx;
            if (butt.ClipPanel())
                tx.Clip = QStringLiteral("&2&");
            tx.Sign = ButtsSignName(butt);
            if (butt.Overhung() > 0)
                tx.Sign += QStringLiteral("$(") + FloatToStrTrim(butt.Overhung()) + QStringLiteral(")$");
            if (adv->ButtsShowNumber)
                tx.Number = QString::number(butt.Tag());
            else if (butt.CutIndex() >= 0)
                tx.Number = QString::number(butt.CutIndex());
            if (butt.Allowance() > 0)
                tx.Allowance = QStringLiteral("&3&") + FloatToStrTrim(butt.Allowance());
            if (side != sNil && target.Count() > 0) {
                const Pnt shift = ButtsClearShift(Data, target, side, [&](TOblBufer &Trial) {
                    AddSpecznak(Trial, 25, pa);
                    BuildNoteSign(25, pb, tx.Clip, tx.Number, tx.Sign, tx.Allowance, pb.yp - pa.yp, pb.xp - pa.xp);
                });
                pb = pb + shift;
                keepLead(ButtsLeaderLead());
            }
            placeInside([&](TOblBufer &Into) {
                AddSpecznak(Into, 25, pa);
                AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{pa, pb});
                BuildNoteSign(25, pb, tx.Clip, tx.Number, tx.Sign, tx.Allowance, pb.yp - pa.yp, pb.xp - pa.xp);
            });
            ButtsAddSign(Data, target, [&](TOblBufer &Into) {
                AddSpecznak(Into, 25, pa);
                AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{pa, pb});
                BuildNoteSign(25, pb, tx.Clip, tx.Number, tx.Sign, tx.Allowance, pb.yp - pa.yp, pb.xp - pa.xp);
            });
        } else {
            // A short sign reads its band's row in the band table under the
            // drawing, which counts from 1.
            QString number;
            if (adv->ButtsShowNumber) {
                number = QString::number(butt.Tag() + 1);
            } else {
                int idx = Data.ButtList->FindButt(butt);
                if (idx < 0) {
                    Data.ButtList->Add()->Assign(butt);
                    idx = Data.ButtList->Count() - 1;
                }
                number = QString::number(idx + 1);
            }
            const QChar code = SignCode(35);
            if (side != sNil && target.Count() > 0) {
                const Pnt shift = ButtsClearShift(Data, target, side, [&](TOblBufer &Trial) {
                    TSpecznak *sign = AddSpecznak(Trial, 35, pa);
                    BuildMarkedLeader(code, true, pa, QString(), QString(), number, pb);
                    // The leader starts on the contour and would always
                    // collide: only the marker is placed.
                    TOblBufer &nested = sign->Structur;
                    for (int i = nested.Count() - 1; i >= 0; --i) {
                        const TElement &el = *nested.Items(i);
                        if (el.nom != ekLin)
                            continue;
                        Primitiv g;
                        el.DaiGeom(g);
                        if (PntDistance(g.L.pl1, pa) < 1e-9 || PntDistance(g.L.pl2, pa) < 1e-9)
                            nested.Delete(i);
                    }
                });
                pb = pb + shift;
                keepLead(ButtsShortSignLead());
            }
            placeInside([&](TOblBufer &Into) {
                AddSpecznak(Into, 35, pa);
                BuildMarkedLeader(code, true, pa, QString(), QString(), number, pb);
            });
            ButtsAddSign(Data, target, [&](TOblBufer &Into) {
                AddSpecznak(Into, 35, pa);
                BuildMarkedLeader(code, true, pa, QString(), QString(), number, pb);
            });
        }
        st.OutBufer = oldOut;
    }
}

// ---------------------------------------------------------------------------

TTableButtsListDrawer::TTableButtsListDrawer() : TSpecificTable(0, 0)
{
    if (TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams())
        ColumnAdapter = &adv->OutInfoFormatButts;
}

void TTableButtsListDrawer::Draw(TFurnPanel &Panel)
{
    TDraftState &st = DraftState();
    const TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams();
    const bool showNumber = adv && adv->ButtsShowNumber;
    Clear();
    SetDefaultCellSize(2 * st.ParRazmer80.htxtrn / st.mstb);
    SetRowCount(1);

    // The number column is shown for the time of the drawing only.
    struct TNumberColumn
    {
        TOutInfoFormat *F;
        explicit TNumberColumn(TOutInfoFormat *AF) : F(AF)
        {
            if (F)
                F->AddNumberColumn(true);
        }
        ~TNumberColumn()
        {
            if (F)
                F->DeleteNumberColumn();
        }
    } numberColumn(ColumnAdapter);

    std::vector<TOutInfoFormatItem *> cols;
    if (ColumnAdapter)
        for (int i = 0; i < ColumnAdapter->Count(); ++i)
            if (ColumnAdapter->Item(i)->Visible)
                cols.push_back(ColumnAdapter->Item(i));
    SetColCount(int(cols.size()));
    for (size_t c = 0; c < cols.size(); ++c) {
        SetCells(int(c), 0, cols[c]->Caption());
        AlignCell(int(c), 0, 5);
    }

    Panel.Butts().SetTags();
    Panel.Butts().SortByTag();
    const bool all = CreateDrawingsParams().Mode() != dmDefault;
    std::vector<std::unique_ptr<TFurnButt>> bands;
    for (int i = 0; i < Panel.Contour().Count(); ++i) {
        std::vector<std::unique_ptr<TFurnButt>> onElem;
        GetPanelElemButts(Panel, onElem, i, all);
        for (auto &b : onElem)
            bands.push_back(std::move(b));
    }

    struct TRowBand
    {
        const TFurnButt *Butt;
        int Number;
    };
    std::vector<TRowBand> rows;
    if (showNumber) {
        std::stable_sort(bands.begin(), bands.end(), [](const auto &A, const auto &B) { return A->Tag() < B->Tag(); });
        for (const auto &b : bands)
            if (rows.empty() || rows.back().Number != b->Tag())
                rows.push_back({b.get(), b->Tag()});
    } else {
        for (const auto &b : bands) {
            bool listed = false;
            for (const TRowBand &r : rows)
                listed = listed || r.Butt->CompareButt(*b);
            if (!listed)
                rows.push_back({b.get(), int(rows.size())});
        }
    }

    for (const TRowBand &r : rows) {
        const int row = RowCount();
        SetRowCount(row + 1);
        const TFurnButt &b = *r.Butt;
        for (size_t c = 0; c < cols.size(); ++c) {
            QString text;
            switch (cols[c]->Column) {
            case ctNumber: text = QString::number(r.Number + 1); break;
            case bctMaterial: text = b.Material().section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0); break;
            case bctSign: text = b.Sign(); break;
            case bctThickness: text = FloatToStrTrim(b.Thickness()); break;
            case bctWidth: text = b.Width() < 0 ? QStringLiteral("0") : FloatToStrTrim(b.Width()); break;
            case bctOverhung: text = FloatToStrTrim(b.Overhung()); break;
            case bctButtType: text = TranslateText(b.ButtType() == fbtTape ? "Да" : "Нет"); break;
            case bctClipPanel: text = TranslateText(b.ClipPanel() ? "Да" : "Нет"); break;
            case bctCutIndex: text = b.CutIndex() < 0 ? QString() : QString::number(b.CutIndex() + 1); break;
            default: break;
            }
            SetCells(int(c), row, text);
        }
    }

    Caption.clear();
    if (showNumber)
        Caption.append(TranslateText("Порядок облицовывания кромок"));
    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(), TranslateText("Таблица используемых кромок"), false);
        SetDrBufer(&block->Structur);
    }
    struct TRevert
    {
        TCustomItemDrawer *D;
        ~TRevert() { D->RevertBufer(); }
    } revert{this};
    TSpecificTable::Draw();
}

} // namespace drawings
