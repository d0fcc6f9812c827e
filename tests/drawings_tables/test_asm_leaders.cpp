// Position leaders and dimensions of the assembly sheets on the hand-made
// cabinet and on a kitchen of fifteen such cabinets: numbers clear of one
// another, of the dimensions and of the views, leaders that do not cross
// each other or other numbers, and a block's dimensions at its own views.
// Texts are measured here (a GUI application), so the numbers have their
// real widths.
#include "KitchenFixture.h"
#include "SheetViewBoxes.h"
#include "PanelDrawersTestSupport.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "furniture/FurnArticles.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <tuple>

extern const char MebStampFile[];

using namespace drawings;

namespace {

struct TSeg
{
    Pnt A, B;
};

// The position styles with leaders: a number on a shelf, a number in a
// circle. (A number in a circle without a leader stands on its part.)
constexpr int LeaderStyles[] = {0, 2};

// What the leader checks look at on a sheet, drawing units.
struct TSheetParts
{
    std::vector<TBoundRect2P> Numbers;   // a number with its shelf or circle
    std::vector<TSeg> Leaders;           // Leaders[i] ends at Numbers[i]
    std::vector<std::vector<TSeg>> Shelves;           // Numbers[i]'s lines
    std::vector<std::vector<std::pair<Pnt, double>>> Circles;   // Numbers[i]'s circles: centre, radius
    std::vector<TSeg> DimLines;          // dimension and extension lines
    std::vector<TBoundRect2P> DimBoxes;  // dimension texts and arrows
    std::vector<TSeg> Outline;           // the views' lines
    std::vector<TBoundRect2P> Dims;      // each dimension whole
};

TBoundRect2P ElemBox(const TElement &E)
{
    Pnt a, b;
    const_cast<TElement &>(E).Gabarit(a, b);
    return TBoundRect2P(std::min(a.xp, b.xp), std::min(a.yp, b.yp), std::max(a.xp, b.xp), std::max(a.yp, b.yp));
}

TBoundRect2P Join(const TBoundRect2P &A, const TBoundRect2P &B)
{
    return TBoundRect2P(std::min(A.BottomLeft.xp, B.BottomLeft.xp), std::min(A.BottomLeft.yp, B.BottomLeft.yp),
                        std::max(A.TopRight.xp, B.TopRight.xp), std::max(A.TopRight.yp, B.TopRight.yp));
}

bool LineOf(const TElement &E, TSeg &S)
{
    if (E.nom != ekLin)
        return false;
    Primitiv g;
    E.DaiGeom(g);
    S = TSeg{g.L.pl1, g.L.pl2};
    return true;
}

void CollectParts(const TOblBufer &B, TSheetParts &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        TSeg seg;
        if (e.nom == ekSpecznak) {
            const TOblBufer &sign = *e.NestedBufer();
            bool first = true, any = false;
            TBoundRect2P box;
            std::vector<TSeg> shelves;
            std::vector<std::pair<Pnt, double>> circles;
            for (int k = 0; k < sign.Count(); ++k) {
                const TElement &p = *sign.Items(k);
                if (first && LineOf(p, seg)) {
                    Out.Leaders.push_back(seg);
                    first = false;
                    continue;
                }
                if (LineOf(p, seg))
                    shelves.push_back(seg);
                else if (p.nom == ekOkr)
                    circles.emplace_back(static_cast<const TOkr &>(p).TOk.pl1, static_cast<const TOkr &>(p).TOk.RO);
                box = any ? Join(box, ElemBox(p)) : ElemBox(p);
                any = true;
            }
            if (!first && any) {
                Out.Numbers.push_back(box);
                Out.Shelves.push_back(shelves);
                Out.Circles.push_back(circles);
            } else if (!first) {
                Out.Leaders.pop_back();
            }
        } else if (e.nom == ekRazmer) {
            const TOblBufer &dim = *e.NestedBufer();
            bool any = false;
            TBoundRect2P whole;
            for (int k = 0; k < dim.Count(); ++k) {
                const TElement &p = *dim.Items(k);
                if (LineOf(p, seg))
                    Out.DimLines.push_back(seg);
                else
                    Out.DimBoxes.push_back(ElemBox(p));
                whole = any ? Join(whole, ElemBox(p)) : ElemBox(p);
                any = true;
            }
            if (any)
                Out.Dims.push_back(whole);
        } else if (e.nom == ekBlock) {
            if (e.BlockName().toLower() != QLatin1String("mebstamp"))
                CollectParts(*e.NestedBufer(), Out);
        } else if (LineOf(e, seg)) {
            Out.Outline.push_back(seg);
        }
    }
}

// Strictly inside each other, a hair's breadth left out.
bool BoxesOverlap(const TBoundRect2P &A, const TBoundRect2P &B, double Eps)
{
    return A.BottomLeft.xp < B.TopRight.xp - Eps && B.BottomLeft.xp < A.TopRight.xp - Eps &&
           A.BottomLeft.yp < B.TopRight.yp - Eps && B.BottomLeft.yp < A.TopRight.yp - Eps;
}

// Whether the segment passes through the box's inside (Liang-Barsky).
bool SegInBox(const TSeg &S, const TBoundRect2P &Box, double Eps)
{
    const double x0 = Box.BottomLeft.xp + Eps, y0 = Box.BottomLeft.yp + Eps, x1 = Box.TopRight.xp - Eps,
                 y1 = Box.TopRight.yp - Eps;
    if (x0 >= x1 || y0 >= y1)
        return false;
    double t0 = 0, t1 = 1;
    const double dx = S.B.xp - S.A.xp, dy = S.B.yp - S.A.yp;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {S.A.xp - x0, x1 - S.A.xp, S.A.yp - y0, y1 - S.A.yp};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1)
            return false;
    }
    return true;
}

double Cross(const Pnt &O, const Pnt &A, const Pnt &B)
{
    return (A.xp - O.xp) * (B.yp - O.yp) - (A.yp - O.yp) * (B.xp - O.xp);
}

bool SegsCross(const TSeg &P, const TSeg &Q)
{
    const double d1 = Cross(Q.A, Q.B, P.A), d2 = Cross(Q.A, Q.B, P.B), d3 = Cross(P.A, P.B, Q.A),
                 d4 = Cross(P.A, P.B, Q.B);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

std::string Box(const TBoundRect2P &B)
{
    std::ostringstream s;
    s << "[" << B.BottomLeft.xp << "," << B.BottomLeft.yp << " .. " << B.TopRight.xp << "," << B.TopRight.yp << "]";
    return s.str();
}

double PointSegDist(const Pnt &P, const TSeg &S);

// Whether a leader ends on its number's shelf or circle, from outside the
// circle: its end nearer the number lies on one of them.
bool LeaderReachesNumber(const TSheetParts &P, size_t I, double Eps)
{
    const TSeg &l = P.Leaders[I];
    const TBoundRect2P &b = P.Numbers[I];
    const Pnt c{(b.BottomLeft.xp + b.TopRight.xp) / 2, (b.BottomLeft.yp + b.TopRight.yp) / 2};
    const bool aEnd = std::hypot(l.A.xp - c.xp, l.A.yp - c.yp) < std::hypot(l.B.xp - c.xp, l.B.yp - c.yp);
    const Pnt end = aEnd ? l.A : l.B, start = aEnd ? l.B : l.A;
    const double tol = std::max(Eps, 1e-6 * std::hypot(b.TopRight.xp - b.BottomLeft.xp, b.TopRight.yp - b.BottomLeft.yp));
    for (const auto &[centre, radius] : P.Circles[I])
        if (std::fabs(std::hypot(end.xp - centre.xp, end.yp - centre.yp) - radius) <= tol &&
            std::hypot(start.xp - centre.xp, start.yp - centre.yp) > radius)
            return true;
    for (const TSeg &s : P.Shelves[I])
        if (PointSegDist(end, s) <= tol)
            return true;
    return false;
}

// The faults of a sheet's leaders, one line each.
std::vector<std::string> LeaderFaults(const TSheetParts &P, double Eps)
{
    std::vector<std::string> r;
    const size_t n = P.Numbers.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (BoxesOverlap(P.Numbers[i], P.Numbers[j], Eps))
                r.push_back("numbers overlap " + Box(P.Numbers[i]) + " " + Box(P.Numbers[j]));
            if (SegsCross(P.Leaders[i], P.Leaders[j]))
                r.push_back("leaders cross at numbers " + Box(P.Numbers[i]) + " " + Box(P.Numbers[j]));
        }
        for (size_t j = 0; j < n; ++j)
            if (j != i && SegInBox(P.Leaders[j], P.Numbers[i], Eps))
                r.push_back("a leader strikes number " + Box(P.Numbers[i]));
        for (const TSeg &s : P.DimLines)
            if (SegInBox(s, P.Numbers[i], Eps))
                r.push_back("a dimension line through number " + Box(P.Numbers[i]));
        for (const TBoundRect2P &b : P.DimBoxes)
            if (BoxesOverlap(b, P.Numbers[i], Eps))
                r.push_back("a dimension text on number " + Box(P.Numbers[i]));
        for (const TSeg &s : P.Outline)
            if (SegInBox(s, P.Numbers[i], Eps))
                r.push_back("a view's line through number " + Box(P.Numbers[i]));
        if (!LeaderReachesNumber(P, i, Eps))
            r.push_back("the leader of number " + Box(P.Numbers[i]) + " ends off its shelf or circle");
    }
    return r;
}

double PointSegDist(const Pnt &P, const TSeg &S)
{
    const double dx = S.B.xp - S.A.xp, dy = S.B.yp - S.A.yp, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((P.xp - S.A.xp) * dx + (P.yp - S.A.yp) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(P.xp - S.A.xp - t * dx, P.yp - S.A.yp - t * dy);
}

// The length of A that runs closer than D to B. The distance from a point
// moving along A to the segment B is convex, so the close part is one
// stretch round its nearest point.
double CloseLength(const TSeg &A, const TSeg &B, double D)
{
    const auto at = [&](double T) {
        return PointSegDist(Pnt{A.A.xp + T * (A.B.xp - A.A.xp), A.A.yp + T * (A.B.yp - A.A.yp)}, B);
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double tMin = (lo + hi) / 2;
    if (at(tMin) >= D)
        return 0;
    const auto edge = [&](double Near, double Far) {
        if (at(Far) < D)
            return Far;
        for (int i = 0; i < 60; ++i) {
            const double m = (Near + Far) / 2;
            if (at(m) < D)
                Near = m;
            else
                Far = m;
        }
        return Near;
    };
    const double t0 = edge(tMin, 0), t1 = edge(tMin, 1);
    return std::fabs(t1 - t0) * std::hypot(A.B.xp - A.A.xp, A.B.yp - A.A.yp);
}

// The longest stretch over which two leaders of a sheet run closer than D,
// and the numbers of that pair.
struct TCloseRun
{
    double Length = 0;
    size_t I = 0, J = 0;
};

TCloseRun WorstCloseRun(const TSheetParts &P, double D)
{
    TCloseRun r;
    for (size_t i = 0; i < P.Leaders.size(); ++i)
        for (size_t j = i + 1; j < P.Leaders.size(); ++j) {
            const double l =
                std::max(CloseLength(P.Leaders[i], P.Leaders[j], D), CloseLength(P.Leaders[j], P.Leaders[i], D));
            if (l > r.Length)
                r = TCloseRun{l, i, j};
        }
    return r;
}


class AsmLeaders : public PanelDrawersTest
{
protected:
    // The dimension texts upright and italic (the programs' start).
    AsmLeaders() : FItalic(DraftState().ParRazmer80.Italic, true)
    {
        FArticle = TObject3D::CreateTemp<TFurnArticle>(&FDesigner);
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.Shtamp->ShtampType = shtNone;
        for (TCrDrawingParAssembly *a : {static_cast<TCrDrawingParAssembly *>(set.Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())}) {
            a->AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avStandart));
            TVtModelViewParams &v = a->ModelViewParams;
            v.DrawMstb = 0.1;
            v.ShowGabaritSizes = true;
            v.PositionsEnabled = true;
            v.PositionsForDetails = true;
            v.PositionsType = 0;
        }
    }
    ~AsmLeaders() override { SetProgramFolders(FSettings.Program, FSettings.Settings); }

    // The numbers on a shelf (0) or in a circle at the leader's end (2).
    void UseStyle(int Style)
    {
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        for (TCrDrawingParAssembly *a : {static_cast<TCrDrawingParAssembly *>(set.Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())})
            a->ModelViewParams.PositionsType = Style;
    }

    // The furniture title block on the sheet (its scale then fitted to the
    // format) or none (the scale of the settings).
    void UseStamp(TShtampType Kind)
    {
        if (Kind != shtNone)
            SetProgramFolders(QFileInfo(QString::fromUtf8(MebStampFile)).absolutePath(), FSettings.Settings);
        Params().ActiveSet()->Shtamp->ShtampType = Kind;
    }

    // The sheet of the model (Block null) or of a block, its parts collected
    // at the sheet's scale.
    TSheetParts Sheet(TObject3D *Block, double &Scale)
    {
        TDrawingObj obj(Block ? Block : FDesigner.Model());
        obj.DrawingObjType = Block ? dotAssemblyOnBlock : dotAssembly;
        obj.FurnInfo = FArticle.get();
        std::unique_ptr<TCustomDrawing> sheet;
        if (Block)
            sheet = std::make_unique<TDrawingAssemblyOnBlock>(&obj);
        else
            sheet = std::make_unique<TDrawingAssembly>(&obj);
        sheet->DrawAction();
        Scale = sheet->OblOkn().Items(1)->MstbW;
        TDraftValueScope<double> mstb(DraftState().mstb, Scale);
        TSheetParts parts;
        CollectParts(*sheet->OblOkn().TekBufer(), parts);
        return parts;
    }

    TDraftValueScope<bool> FItalic;
    T3DPtr<TFurnArticle> FArticle;
};

} // namespace

// On the cabinet, on one of its blocks' sheets, on the kitchen of fifteen
// cabinets (61 positions) and on a block of it: every number stands clear
// of the other numbers, the dimensions and the views' lines, and no leader
// crosses another or strikes through a number.
TEST_F(AsmLeaders, NumbersClearAndLeadersUncrossed)
{
    struct Case
    {
        const char *Name;
        bool Kitchen;
        int Block;   // -1: the model's sheet
        size_t MinNumbers;
    } cases[] = {
        {"cabinet", false, -1, 5},
        {"cabinet's block", false, 0, 5},
        {"kitchen", true, -1, 61},
        {"kitchen's ninth cabinet", true, 8, 5},
    };
    for (const int style : LeaderStyles)
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", style " + std::to_string(style));
        UseStyle(style);
        std::vector<cabinet::TCabinet> cabinets;
        if (c.Kitchen)
            cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
        else
            cabinets.push_back(cabinet::MakeCabinet(FDesigner, FArticle.get()));
        double scale = 1;
        const TSheetParts parts = Sheet(c.Block < 0 ? nullptr : cabinets[size_t(c.Block)].Block, scale);
        ASSERT_EQ(parts.Numbers.size(), parts.Leaders.size());
        EXPECT_GE(parts.Numbers.size(), c.MinNumbers);
        EXPECT_FALSE(parts.Dims.empty());
        const std::vector<std::string> faults = LeaderFaults(parts, 1e-6 / scale);
        EXPECT_EQ(faults.size(), 0u);
        for (size_t i = 0; i < std::min<size_t>(faults.size(), 12); ++i)
            ADD_FAILURE() << faults[i];
    }
}

// A block's sheet measures the block's own views: on the first, the ninth
// and the last cabinet of the kitchen every dimension lies beside the
// block's views.
TEST_F(AsmLeaders, BlockDimensionsAtTheBlock)
{
    const std::vector<cabinet::TCabinet> cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
    for (int b : {0, 8, 14}) {
        SCOPED_TRACE(b);
        double scale = 1;
        const TSheetParts parts = Sheet(cabinets[size_t(b)].Block, scale);
        ASSERT_FALSE(parts.Outline.empty());
        TBoundRect2P views(parts.Outline[0].A, parts.Outline[0].A);
        for (const TSeg &s : parts.Outline)
            views = Join(views, Join(TBoundRect2P(s.A, s.A), TBoundRect2P(s.B, s.B)));
        // Beside: within a few dimension text heights of the views.
        const double reach = 6 * DraftState().ParRazmer80.htxtrn / scale;
        ASSERT_GE(parts.Dims.size(), 4u);
        for (const TBoundRect2P &d : parts.Dims) {
            EXPECT_GE(d.BottomLeft.xp, views.BottomLeft.xp - reach) << Box(d) << " views " << Box(views);
            EXPECT_LE(d.TopRight.xp, views.TopRight.xp + reach) << Box(d) << " views " << Box(views);
            EXPECT_GE(d.BottomLeft.yp, views.BottomLeft.yp - reach) << Box(d) << " views " << Box(views);
            EXPECT_LE(d.TopRight.yp, views.TopRight.yp + reach) << Box(d) << " views " << Box(views);
        }
    }
}

// A workshop follows each leader from its number to its part: without a
// title block and with the furniture title block, on the cabinet and on
// the kitchen (the formats fitted are read by NumbersBesideTheirCabinets
// below), no two leaders run closer
// than a number's height (the numbers' own text height, on paper) for more
// than three times that height. Leaders of parts that lie close together
// leave them close, and on the kitchen's narrowest cabinets more numbers
// crowd than the cabinet is wide, so a short stretch is allowed: about the
// height of two rows of numbers, over which the eye still sees the lines
// part. The numbers stay clear of each other and of the views there too,
// and the leaders uncrossed.
TEST_F(AsmLeaders, LeadersRunApart)
{
    for (const int style : LeaderStyles)
    for (const TShtampType stamp : {shtNone, shtMebShtamp})
        for (const bool kitchen : {false, true}) {
            SCOPED_TRACE(std::string(kitchen ? "kitchen" : "cabinet") + ", title block " + std::to_string(int(stamp)) +
                         ", style " + std::to_string(style));
            UseStamp(stamp);
            UseStyle(style);
            if (kitchen)
                kitchen::MakeKitchen(FDesigner, FArticle.get());
            else
                cabinet::MakeCabinet(FDesigner, FArticle.get());
            double scale = 1;
            const TSheetParts parts = Sheet(nullptr, scale);
            ASSERT_EQ(parts.Numbers.size(), parts.Leaders.size());
            ASSERT_GE(parts.Leaders.size(), kitchen ? 61u : 5u);
            // Paper millimetres: a number's height, a circle's 10 mm.
            const double height = style == 2 ? 10 : 2 * DraftState().ParRazmer80.htxtrn;
            const TCloseRun worst = WorstCloseRun(parts, height / scale);
            EXPECT_LE(worst.Length * scale, 3 * height)
                << "numbers " << Box(parts.Numbers[worst.I]) << " and " << Box(parts.Numbers[worst.J]);
            const std::vector<std::string> faults = LeaderFaults(parts, 1e-6 / scale);
            EXPECT_EQ(faults.size(), 0u);
            for (size_t i = 0; i < std::min<size_t>(faults.size(), 6); ++i)
                ADD_FAILURE() << faults[i];
        }
}

namespace {

bool Inside(const Pnt &P, const TBoundRect2P &B, double Tol)
{
    return P.xp > B.BottomLeft.xp - Tol && P.xp < B.TopRight.xp + Tol && P.yp > B.BottomLeft.yp - Tol &&
           P.yp < B.TopRight.yp + Tol;
}

// What a workshop sees of a sheet's leaders: how many cross another or
// strike a number, and the longest leader against its cabinet, in number
// heights past the cabinet's width.
struct TLeaderReading
{
    int Crossings = 0;
    double WorstOver = 0;   // max over leaders of (length - cabinet width) / number height
    std::string Worst;
    double WorstAside = 0;  // max over numbers of their distance from their cabinet's span / number height
    double Along = 0;       // the longest stretch of a leader along a line of the views or dimensions, in number heights
    std::string AlongWhere;
    int DimStrikes = 0;     // leaders through a dimension's text, numbers on one
    std::string DimStrikeWhere;
    int DimCrossings = 0;   // leaders across a dimension or extension line
    double DimAlong = 0;    // the longest stretch of a leader along a dimension or extension line, in number heights
    std::string DimAlongWhere;
    int ViewStrikes = 0;    // numbers a line of the views runs through
    int Unreached = 0;      // leaders that end off their number's shelf or circle
    std::string ViewStrikeWhere;
};

// Widths: the kitchen's cabinets from left to right (one for a cabinet);
// a view as long as the kitchen is cut into them, any other view (a side
// view, a block's views) counts as one cabinet as wide as the view.
TLeaderReading ReadLeaders(const TSheetParts &P, const std::vector<double> &Widths)
{
    TLeaderReading r;
    double height = 0;
    for (const TBoundRect2P &b : P.Numbers)
        height = std::max(height, b.TopRight.yp - b.BottomLeft.yp);
    double run = 0;
    for (double w : Widths)
        run += w;
    const std::vector<TBoundRect2P> views = sheetviews::ViewBoxesOf(P.Outline, height / 20);
    for (size_t i = 0; i < P.Leaders.size(); ++i) {
        for (size_t j = i + 1; j < P.Leaders.size(); ++j)
            if (SegsCross(P.Leaders[i], P.Leaders[j]))
                ++r.Crossings;
        for (size_t j = 0; j < P.Numbers.size(); ++j)
            if (j != i && SegInBox(P.Leaders[i], P.Numbers[j], height / 100))
                ++r.Crossings;
        // The leader's start is its end away from its number.
        const TSeg &l = P.Leaders[i];
        const Pnt &start = PointSegDist(l.A, TSeg{P.Numbers[i].BottomLeft, P.Numbers[i].TopRight}) >
                                   PointSegDist(l.B, TSeg{P.Numbers[i].BottomLeft, P.Numbers[i].TopRight})
                               ? l.A
                               : l.B;
        const TBoundRect2P *view = nullptr;
        for (const TBoundRect2P &v : views)
            if (Inside(start, v, height / 20) &&
                (!view || (v.TopRight.xp - v.BottomLeft.xp) < (view->TopRight.xp - view->BottomLeft.xp)))
                view = &v;
        if (!view) {
            ++r.Crossings;
            r.Worst = "a leader starts outside every view, number " + Box(P.Numbers[i]);
            continue;
        }
        const double vw = view->TopRight.xp - view->BottomLeft.xp, vh = view->TopRight.yp - view->BottomLeft.yp;
        double width = vw, x0 = view->BottomLeft.xp;
        if (Widths.size() > 1 && std::fabs(vw - run) < run / 20) {
            for (double w : Widths) {
                width = w;
                if (start.xp < x0 + w)
                    break;
                x0 += w;
            }
        }
        const TBoundRect2P &num = P.Numbers[i];
        const double aside = std::max({0.0, x0 - num.TopRight.xp, num.BottomLeft.xp - (x0 + width)}) / height;
        if (aside > r.WorstAside)
            r.WorstAside = aside;
        // Along a line of the views: closer than a twentieth of a number's
        // height (a leader crossing a line is that close over twice that).
        const double near = height / 20;
        const double lx0 = std::min(l.A.xp, l.B.xp) - near, lx1 = std::max(l.A.xp, l.B.xp) + near,
                     ly0 = std::min(l.A.yp, l.B.yp) - near, ly1 = std::max(l.A.yp, l.B.yp) + near;
        for (const std::vector<TSeg> *lines : {&P.Outline, &P.DimLines})
            for (const TSeg &s : *lines)
                if (std::max(s.A.xp, s.B.xp) > lx0 && std::min(s.A.xp, s.B.xp) < lx1 &&
                    std::max(s.A.yp, s.B.yp) > ly0 && std::min(s.A.yp, s.B.yp) < ly1)
                    if (const double along = CloseLength(l, s, near) / height; along > r.Along) {
                        r.Along = along;
                        r.AlongWhere = "number " + Box(num) + " along " + Box(TBoundRect2P(s.A, s.B));
                    }
        for (const TSeg &s : P.DimLines)
            if (const double along = CloseLength(l, s, near) / height; along > r.DimAlong) {
                r.DimAlong = along;
                r.DimAlongWhere = "number " + Box(num) + " along " + Box(TBoundRect2P(s.A, s.B));
            }
        for (const TBoundRect2P &d : P.DimBoxes)
            if (SegInBox(l, d, height / 100) || BoxesOverlap(num, d, height / 100)) {
                ++r.DimStrikes;
                r.DimStrikeWhere = "number " + Box(num) + " or its leader on a dimension's text " + Box(d);
            }
        for (const TSeg &s : P.DimLines)
            r.DimCrossings += int(SegsCross(l, s));
        for (const TSeg &s : P.Outline)
            if (SegInBox(s, num, height / 100)) {
                ++r.ViewStrikes;
                r.ViewStrikeWhere = "number " + Box(num) + " on a view's line " + Box(TBoundRect2P(s.A, s.B));
            }
        r.Unreached += int(!LeaderReachesNumber(P, i, height / 1000));
        const double over = (std::hypot(l.B.xp - l.A.xp, l.B.yp - l.A.yp) - std::hypot(width, vh)) / height;
        if (over > r.WorstOver) {
            r.WorstOver = over;
            r.Worst = "number " + Box(P.Numbers[i]) + " of a cabinet " + std::to_string(width) + " wide";
        }
    }
    return r;
}

// The formats the leaders are read on: the furniture title block and the
// GOST format fitted (its scale and format chosen by the fit; on A4 and A3
// the kitchen's assembly goes onto a larger format at a scale where its
// narrow cabinets hold their numbers apart).
struct TLeaderFormat
{
    const char *Name;
    TShtampType Kind;
    int Format, Kratn;
    bool Horiz;
};

class AsmLeadersOnFormat : public AsmLeaders, public testing::WithParamInterface<std::tuple<TLeaderFormat, int>>
{
};

} // namespace

// A workshop finds each number beside its part: on every sheet of the
// cabinet and of the kitchen (the assembly and every block's) no leader
// crosses another or strikes a number, every number stands within three
// number heights of its cabinet's span, no leader is longer than its
// cabinet's diagonal plus four number heights, none runs along a line
// of the views or of the dimensions, and none passes through a dimension's
// text. The leaders that cross a dimension line (square on, to a
// number beyond the dimension rows) are counted and told.
TEST_P(AsmLeadersOnFormat, NumbersBesideTheirCabinets)
{
    const TLeaderFormat &f = std::get<0>(GetParam());
    UseStamp(f.Kind);
    UseStyle(std::get<1>(GetParam()));
    TCrDrawingShtamp &s = *Params().ActiveSet()->Shtamp;
    s.MashFormat = f.Format;
    s.MashKratn = f.Kratn;
    s.MashOrientHoriz = f.Horiz;
    for (const bool kitchen : {false, true}) {
        std::vector<cabinet::TCabinet> cabinets;
        std::vector<double> widths;
        if (kitchen) {
            cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
            for (int i = 0; i < kitchen::CabinetCount; ++i)
                widths.push_back(kitchen::CabinetWidth(i));
        } else {
            cabinets.push_back(cabinet::MakeCabinet(FDesigner, FArticle.get()));
            widths.push_back(600);
        }
        for (int b = -1; b < int(cabinets.size()); ++b) {
            SCOPED_TRACE(std::string(kitchen ? "kitchen" : "cabinet") + ", sheet " +
                         (b < 0 ? std::string("of the model") : "of block " + std::to_string(b + 1)));
            double scale = 1;
            const TSheetParts parts = Sheet(b < 0 ? nullptr : cabinets[size_t(b)].Block, scale);
            ASSERT_EQ(parts.Numbers.size(), parts.Leaders.size());
            ASSERT_GE(parts.Leaders.size(), b < 0 && kitchen ? 61u : 5u);
            const TLeaderReading r = ReadLeaders(parts, b < 0 ? widths : std::vector<double>{widths[size_t(std::max(b, 0))]});
            EXPECT_EQ(r.Crossings, 0) << r.Worst << ", scale " << scale;
            EXPECT_LE(r.WorstOver, 4.0) << r.Worst << ", scale " << scale;
            EXPECT_LE(r.WorstAside, 3.0);
            EXPECT_LE(r.Along, 1.0) << r.AlongWhere;
            // Across a dimension or extension line square on, never along it.
            EXPECT_LE(r.DimAlong, 0.25) << r.DimAlongWhere << ", scale " << scale;
            EXPECT_EQ(r.DimStrikes, 0) << r.DimStrikeWhere << ", scale " << scale;
            EXPECT_EQ(r.ViewStrikes, 0) << r.ViewStrikeWhere << ", scale " << scale;
            EXPECT_EQ(r.Unreached, 0);
            if (r.DimCrossings > 0)
                std::cout << "[          ] " << (kitchen ? "kitchen" : "cabinet") << ", sheet "
                          << (b < 0 ? std::string("of the model") : "of block " + std::to_string(b + 1)) << ": "
                          << r.DimCrossings << " leader crossings of dimension lines\n";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, AsmLeadersOnFormat,
                         testing::Combine(testing::Values(TLeaderFormat{"FurnitureTitleBlock", shtMebShtamp, 4, 1, false},
                                                          TLeaderFormat{"A4Portrait", shtA4, 4, 1, false},
                                                          TLeaderFormat{"A3Landscape", shtA4, 3, 1, true},
                                                          TLeaderFormat{"A0x2", shtA4, 0, 2, false}),
                                          testing::ValuesIn(LeaderStyles)),
                         [](const testing::TestParamInfo<std::tuple<TLeaderFormat, int>> &I) {
                             return std::string(std::get<0>(I.param).Name) +
                                    (std::get<1>(I.param) == 2 ? "_Circles" : "_Shelves");
                         });
