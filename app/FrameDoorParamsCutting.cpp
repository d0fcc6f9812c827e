/*
 * Lets the user divide a row of doors into fields by straight cuts and give the fields sheet
 * materials. Controls and drawing tools change the adapter's parameters, then PostUpdate queues
 * one event whose handler, UpdateLayout, rebuilds the contours, the editor's copy, the cut tree
 * and the coloured meshes from them. That rebuild replaces the elements and tree nodes in use, so
 * a lock or a held tree postpones it. The chosen field is remembered as a point, which survives
 * the rebuild. SetDoorCount has to create the door objects first; the adapter loads a design,
 * compares it and checks that fields have materials.
 */
#include "app/FrameDoorParamsCutting.h"

#include "app/CuttingContourEditor.h"
#include "app/CuttingContourEditorTools.h"
#include "app/CuttingGrid.h"
#include "app/DoorKernel.h"
#include "app/FormDoorPreview.h"
#include "editing/DynTBXParameters.h"
#include "core/AppEnvironment.h"
#include "core/Calc.h"
#include "core/ui/NumEdit.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/XBSFormat.h"
#include "editing/ActionOptions.h"
#include "editing/Control3D.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnBlocks.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"
#include "platform/SysUtils.h"
#include "render/GLBackground.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Two private formats keep the two kinds of drag apart: DraggedMaterial and DraggedCut each test
// for their own, so a cut dropped on the view or a material dropped on the tree is refused.
const char *const MaterialMime = "application/x-talvenors-cutting-material";
const char *const CutMime = "application/x-talvenors-cutting-cut";
const char *const SectionName = "DoorParamsCutting";
const char *const DefaultOrientationKey = "DefaultOrientation";
// Limits the entries of the count box and the clamp in SetDoorCount. PanelDoorsResize measures the
// text 20 as its widest number, so a larger limit has to change there too.
constexpr int MaxDoors = 20;
// Fields thinner than this along any direction are slivers of rounding.
constexpr double FieldTolerance = 0.001;
// In pixels. CreateControls uses it both for the rows and for the fixed height of the grid, which
// leaves room for five rows.
constexpr int MaterialRowHeight = 18;
// A field's plate when its material tells no thickness.
constexpr double DefaultFieldThickness = 4;

// The lowest byte is red and the third one blue, the reverse of QRgb. For example, 0xFF8040 gives
// red 0x40, green 0x80 and blue 0xFF; the top byte is ignored.
QColor WindowColor(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Half-plane side of P against the line A->B (positive: left).
double Side(const T2DPoint &A, const T2DPoint &B, const T2DPoint &P)
{
    // A cross product: its size is the distance of P from the line times the length of AB. With
    // A(0,0), B(10,0) and P(3,2) it gives 20, and SplitPolygon divides by the length 10 to get the
    // distance 2.
    return (B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x);
}

// Splits Poly by the segment A-B when the segment crosses it from edge to
// edge. Blocked (when given) tells a line through Poly whose segment stops
// inside it: a later cut may make the pieces it crosses whole.
bool SplitPolygon(const TCutPolygon &Poly, const T2DPoint &A, const T2DPoint &B, TCutPolygon &Left, TCutPolygon &Right,
                  bool *Blocked = nullptr)
{
    // The length is a divisor below, and a segment shorter than the tolerance has no direction
    // worth trusting, so such a cut divides nothing.
    const double len = std::hypot(B.x - A.x, B.y - A.y);
    if (len < FieldTolerance)
        return false;
    // Signed distances of the corners from the line, in the units of the door, so they can be
    // compared with FieldTolerance directly.
    std::vector<double> d(Poly.size());
    bool pos = false, neg = false;
    for (size_t i = 0; i < Poly.size(); ++i) {
        d[i] = Side(A, B, Poly[i]) / len;
        pos = pos || d[i] > FieldTolerance;
        neg = neg || d[i] < -FieldTolerance;
    }
    // The line misses the polygon or only touches its edge. Returning here leaves Blocked alone,
    // so SplitDoorFields sees no reason to try this segment on this field again.
    if (!pos || !neg)
        return false;
    Left.clear();
    Right.clear();
    std::vector<T2DPoint> chord;
    for (size_t i = 0; i < Poly.size(); ++i) {
        const size_t j = (i + 1) % Poly.size();
        const T2DPoint &p = Poly[i];
        // A corner within the tolerance counts as lying on the line. It goes into both halves and
        // the chord as it is, which avoids a second point a hair away from it and the sliver
        // between them.
        const double di = std::abs(d[i]) <= FieldTolerance ? 0 : d[i];
        const double dj = std::abs(d[j]) <= FieldTolerance ? 0 : d[j];
        if (di >= 0)
            Left.push_back(p);
        if (di <= 0)
            Right.push_back(p);
        if (di == 0)
            chord.push_back(p);
        // Only strictly opposite signs add a crossing, so an edge that ends on the line doesn't
        // repeat the corner already stored above. Points are added in walking order, which keeps
        // both halves convex and counterclockwise.
        if ((di > 0 && dj < 0) || (di < 0 && dj > 0)) {
            // The share of the edge at which the distance reaches zero. With di = 3 and dj = -1 it
            // is 3 / 4 = 0.75, three quarters of the way to the next corner. Opposite signs keep
            // the divisor from being zero.
            const double t = di / (di - dj);
            const T2DPoint q{p.x + (Poly[j].x - p.x) * t, p.y + (Poly[j].y - p.y) * t};
            Left.push_back(q);
            Right.push_back(q);
            chord.push_back(q);
        }
    }
    // The chord must lie on the segment: a cut that stops inside the field
    // leaves it whole.
    const double tol = FieldTolerance / len;
    // A half with fewer than three corners has no area, so it can't be a field.
    bool whole = Left.size() >= 3 && Right.size() >= 3;
    for (const T2DPoint &q : chord) {
        // Position along the segment: 0 at A, 1 at B. On a segment 100 long the slack is 0.00001
        // of it, which is the same 0.001 as FieldTolerance, so a cut ending that close to the edge
        // still divides the field.
        const double t = ((q.x - A.x) * (B.x - A.x) + (q.y - A.y) * (B.y - A.y)) / (len * len);
        whole = whole && t >= -tol - 1e-9 && t <= 1 + tol + 1e-9;
    }
    // The line runs through the inside but the segment is too short for the chord. Left and Right
    // hold points even now, so a caller may use them only when the result is true.
    if (!whole && Blocked)
        *Blocked = true;
    return whole;
}

// Cuts lying on one line end to end (the pieces of a cut split in parts)
// divide as the one cut they make: each piece alone stops inside the fields
// it crosses and would split none of them. Each chain becomes one segment.
std::vector<std::pair<T2DPoint, T2DPoint>> JoinCutChains(const std::vector<std::pair<T2DPoint, T2DPoint>> &Segments)
{
    // A union-find over the segments: root[i] leads to the representative of the chain that
    // segment i belongs to, and a segment starts as its own chain.
    const size_t n = Segments.size();
    std::vector<size_t> root(n);
    for (size_t i = 0; i < n; ++i)
        root[i] = i;
    const auto find = [&](size_t i) {
        // Follows the links to the representative and shortens the path on the way, so later
        // searches in a long chain take fewer steps.
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    const auto lengthOf = [](const std::pair<T2DPoint, T2DPoint> &S) {
        return std::hypot(S.second.x - S.first.x, S.second.y - S.first.y);
    };
    for (size_t i = 0; i < n; ++i) {
        const T2DPoint &a = Segments[i].first, &b = Segments[i].second;
        const double len = lengthOf(Segments[i]);
        // Too short to give a direction. It is joined to nothing here and is passed through
        // unchanged by the second loop.
        if (len < FieldTolerance)
            continue;
        // With a unit direction, the cross product below is a distance from the line and the dot
        // product a distance along it, so both compare with FieldTolerance.
        const T2DPoint d{(b.x - a.x) / len, (b.y - a.y) / len};
        const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y),
                     y1 = std::max(a.y, b.y);
        // Being joined works both ways, so one look at each pair is enough.
        for (size_t j = i + 1; j < n; ++j) {
            const T2DPoint &p = Segments[j].first, &q = Segments[j].second;
            // Boxes apart by more than the tolerance never touch.
            if (std::min(p.x, q.x) > x1 + FieldTolerance || std::max(p.x, q.x) < x0 - FieldTolerance ||
                std::min(p.y, q.y) > y1 + FieldTolerance || std::max(p.y, q.y) < y0 - FieldTolerance)
                continue;
            if (lengthOf(Segments[j]) < FieldTolerance)
                continue;
            const auto off = [&](const T2DPoint &P) { return std::abs(d.x * (P.y - a.y) - d.y * (P.x - a.x)); };
            // Both ends must lie on the line of segment i. Testing one end would also join a cut
            // that merely starts there and leaves at an angle.
            if (off(p) > FieldTolerance || off(q) > FieldTolerance)
                continue;
            // Positions of the ends along segment i, measured from its first point. If i is 100
            // long, a piece running from 100 to 250 touches it and is joined; one that starts at
            // 101 leaves a gap and is not.
            const double u = d.x * (p.x - a.x) + d.y * (p.y - a.y), v = d.x * (q.x - a.x) + d.y * (q.y - a.y);
            if (std::max(u, v) < -FieldTolerance || std::min(u, v) > len + FieldTolerance)
                continue;
            // Whole chains are merged, not just the two segments, so pieces that don't touch each
            // other still end up together through the ones between them.
            root[find(j)] = find(i);
        }
    }
    // Each chain from its extreme points along the line of its first piece.
    std::vector<std::pair<T2DPoint, T2DPoint>> joined;
    // Maps a chain's representative to its place in joined, -1 while it has none. span runs
    // parallel to joined and keeps how far the chain reaches in each direction so far.
    std::vector<int> slot(n, -1);
    std::vector<std::pair<double, double>> span;
    for (size_t i = 0; i < n; ++i) {
        const size_t r = find(i);
        const T2DPoint &a = Segments[r].first, &b = Segments[r].second;
        const double len = lengthOf(Segments[r]);
        // A representative this short stands alone, since short segments were never merged. The
        // dummy span keeps the two lists the same length.
        if (len < FieldTolerance) {
            joined.push_back(Segments[i]);
            span.push_back({0, 0});
            continue;
        }
        const T2DPoint d{(b.x - a.x) / len, (b.y - a.y) / len};
        const auto at = [&](const T2DPoint &P) { return d.x * (P.x - a.x) + d.y * (P.y - a.y); };
        const double u = at(Segments[i].first), v = at(Segments[i].second);
        // The first piece met opens the chain's entry, turned so that its first point is the lower
        // one along the representative's direction. The widening below depends on that order.
        if (slot[r] < 0) {
            slot[r] = int(joined.size());
            joined.push_back(u <= v ? Segments[i] : std::pair(Segments[i].second, Segments[i].first));
            span.push_back({std::min(u, v), std::max(u, v)});
            continue;
        }
        // References into span. They stay valid because nothing is appended to the vector for the
        // rest of this pass.
        auto &[lo, hi] = span[size_t(slot[r])];
        // The joined segment takes the original end points, not their projections. Pieces 0 to 100
        // and 100 to 250 become one segment from the point at 0 to the point at 250.
        if (std::min(u, v) < lo) {
            lo = std::min(u, v);
            joined[size_t(slot[r])].first = u < v ? Segments[i].first : Segments[i].second;
        }
        if (std::max(u, v) > hi) {
            hi = std::max(u, v);
            joined[size_t(slot[r])].second = u < v ? Segments[i].second : Segments[i].first;
        }
    }
    return joined;
}

// Fields are convex and counterclockwise: inside (or on the outline) is
// left of every side.
bool PointInConvexPolygon(const TCutPolygon &Poly, const T2DPoint &P)
{
    // A small slack lets a point on the outline count as inside, so a point on the edge shared by
    // two fields is inside both, and the caller's order decides. An empty polygon passes the loop
    // and is refused by the size test at the end.
    for (size_t i = 0; i < Poly.size(); ++i) {
        const T2DPoint &a = Poly[i];
        const T2DPoint &b = Poly[(i + 1) % Poly.size()];
        if ((b.x - a.x) * (P.y - a.y) - (b.y - a.y) * (P.x - a.x) < -1e-9)
            return false;
    }
    return Poly.size() >= 3;
}

QString OrientationText(int Orientation)
{
    // The numbers are those the texture menus pass as their tags. A value other than 1 or 2 reads
    // as not set.
    switch (Orientation) {
    case 1: return TranslateText("Горизонтальная");
    case 2: return TranslateText("Вертикальная");
    default: return TranslateText("Не задана");
    }
}

// --- pictures of the tools ----------------------------------------------------------------------
// Drawn at 24 x 24: the cut lines in ink, what a tool takes away in red,
// what it adds or marks in blue.

const QColor IconInk(0x2f, 0x3b, 0x48);
const QColor IconRed(0xc6, 0x32, 0x2b);
const QColor IconBlue(0x2f, 0x6f, 0xb5);
const QColor IconGreen(0x2e, 0x8b, 0x3c);

// DrawCuttingIcon has a case for each of these and no default, so a kind added here without a case
// leaves an empty, transparent picture.
enum class TCuttingIcon {
    Line, PolyLine, Perpendicular, Auxiliary, Rectangle, CutAuto, CutByElem, CutsByElem, Razbit, Cut2Points,
    MirrorHoriz, MirrorVert, ViewAll, Grid, DividePoints, DivideElems, Ok, AuxInclined, AuxParallel, AuxBiSector,
    Rect3Points, RectCentre
};

void IconLine(QPainter &P, const QColor &C, QPointF A, QPointF B, double Width = 2, Qt::PenStyle Style = Qt::SolidLine)
{
    P.setPen(QPen(C, Width, Style, Qt::RoundCap));
    P.drawLine(A, B);
}

// Leaves the brush cleared, so that a rectangle or polygon drawn afterwards isn't filled, but the
// pen stays off. The next outline has to set its own pen, as IconLine does.
void IconDot(QPainter &P, const QColor &C, QPointF At, double R = 2.2)
{
    P.setPen(Qt::NoPen);
    P.setBrush(C);
    P.drawEllipse(At, R, R);
    P.setBrush(Qt::NoBrush);
}

// The two points must differ, because their distance is a divisor. The head's strokes go 4 back
// along the shaft and 3 to either side, so each is 5 long.
void IconArrow(QPainter &P, const QColor &C, QPointF From, QPointF To)
{
    IconLine(P, C, From, To, 1.6);
    const QPointF d = (To - From) / std::hypot(To.x() - From.x(), To.y() - From.y());
    const QPointF n(-d.y(), d.x());
    IconLine(P, C, To, To - d * 4 + n * 3, 1.6);
    IconLine(P, C, To, To - d * 4 - n * 3, 1.6);
}

void DrawCuttingIcon(QPainter &P, TCuttingIcon Kind)
{
    switch (Kind) {
    case TCuttingIcon::Line:
        IconLine(P, IconInk, {4, 20}, {20, 4});
        IconDot(P, IconBlue, {4, 20});
        IconDot(P, IconBlue, {20, 4});
        break;
    case TCuttingIcon::PolyLine:
        P.setPen(QPen(IconInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF({{3, 20}, {8, 6}, {15, 16}, {21, 4}}));
        break;
    case TCuttingIcon::Perpendicular:
        IconLine(P, IconInk, {3, 19}, {21, 19});
        IconLine(P, IconBlue, {12, 19}, {12, 4});
        P.setPen(QPen(IconBlue, 1.2));
        P.drawRect(QRectF(12, 15, 4, 4));
        break;
    case TCuttingIcon::Auxiliary:
        IconLine(P, IconBlue, {2, 12}, {22, 12}, 1.4, Qt::DashLine);
        IconLine(P, IconBlue, {12, 2}, {12, 22}, 1.4, Qt::DashLine);
        IconLine(P, IconInk, {4, 20}, {20, 4});
        break;
    case TCuttingIcon::Rectangle:
    case TCuttingIcon::Rect3Points:
    case TCuttingIcon::RectCentre:
        P.setPen(QPen(IconInk, 2));
        P.drawRect(QRectF(4, 6, 16, 12));
        // The three ways of making a rectangle share the outline, and the dots show which points
        // the user gives: three corners, the centre and a corner, or two opposite corners.
        if (Kind == TCuttingIcon::Rect3Points) {
            IconDot(P, IconBlue, {4, 18});
            IconDot(P, IconBlue, {20, 18});
            IconDot(P, IconBlue, {20, 6});
        } else if (Kind == TCuttingIcon::RectCentre) {
            IconDot(P, IconBlue, {12, 12});
            IconDot(P, IconBlue, {20, 6});
        } else {
            IconDot(P, IconBlue, {4, 18});
            IconDot(P, IconBlue, {20, 6});
        }
        break;
    case TCuttingIcon::CutAuto:
        IconLine(P, IconInk, {8, 3}, {8, 21});
        IconLine(P, IconInk, {16, 3}, {16, 21});
        IconLine(P, IconInk, {2, 12}, {8, 12});
        IconLine(P, IconInk, {16, 12}, {22, 12});
        IconLine(P, IconRed, {9.5, 12}, {14.5, 12}, 2, Qt::DotLine);
        break;
    case TCuttingIcon::CutByElem:
        IconLine(P, IconInk, {16, 3}, {16, 21});
        IconLine(P, IconInk, {3, 12}, {16, 12});
        IconLine(P, IconRed, {17.5, 12}, {22, 12}, 2, Qt::DotLine);
        break;
    case TCuttingIcon::CutsByElem:
        IconLine(P, IconBlue, {4, 21}, {20, 3});
        IconLine(P, IconInk, {2, 8}, {22, 8});
        IconLine(P, IconInk, {2, 16}, {22, 16});
        // The dots sit where the slanting line crosses the level ones. From (4,21) to (20,3), the
        // height 8 is reached at x = 4 + 16 * 13 / 18, about 15.5, and the height 16 at about 8.4.
        IconDot(P, IconRed, {15.5, 8});
        IconDot(P, IconRed, {8.4, 16});
        break;
    case TCuttingIcon::Razbit:
    case TCuttingIcon::DivideElems:
        IconLine(P, IconInk, {3, 12}, {21, 12});
        for (double x : {3.0, 9.0, 15.0, 21.0})
            IconLine(P, IconBlue, {x, 8}, {x, 16}, 1.6);
        break;
    case TCuttingIcon::DividePoints:
        IconLine(P, IconInk, {3, 12}, {21, 12});
        for (double x : {3.0, 9.0, 15.0, 21.0})
            IconDot(P, IconBlue, {x, 12});
        break;
    case TCuttingIcon::Cut2Points:
        IconLine(P, IconInk, {2, 12}, {8, 12});
        IconLine(P, IconInk, {16, 12}, {22, 12});
        IconLine(P, IconRed, {9.5, 12}, {14.5, 12}, 2, Qt::DotLine);
        IconDot(P, IconBlue, {8, 12});
        IconDot(P, IconBlue, {16, 12});
        break;
    case TCuttingIcon::MirrorHoriz:
        IconLine(P, IconBlue, {12, 2}, {12, 22}, 1.2, Qt::DashLine);
        P.setPen(QPen(IconInk, 1.6));
        P.drawPolygon(QPolygonF({{10, 6}, {10, 18}, {3, 18}}));
        P.drawPolygon(QPolygonF({{14, 6}, {14, 18}, {21, 18}}));
        break;
    case TCuttingIcon::MirrorVert:
        IconLine(P, IconBlue, {2, 12}, {22, 12}, 1.2, Qt::DashLine);
        P.setPen(QPen(IconInk, 1.6));
        P.drawPolygon(QPolygonF({{6, 10}, {18, 10}, {6, 3}}));
        P.drawPolygon(QPolygonF({{6, 14}, {18, 14}, {6, 21}}));
        break;
    case TCuttingIcon::ViewAll:
        P.setPen(QPen(IconInk, 1.6));
        P.drawRect(QRectF(8, 8, 8, 8));
        IconArrow(P, IconBlue, {7, 7}, {2.5, 2.5});
        IconArrow(P, IconBlue, {17, 17}, {21.5, 21.5});
        break;
    case TCuttingIcon::Grid:
        for (double v : {4.0, 12.0, 20.0}) {
            IconLine(P, QColor(0x80, 0x80, 0x80), {v, 3}, {v, 21}, 1.2);
            IconLine(P, QColor(0x80, 0x80, 0x80), {3, v}, {21, v}, 1.2);
        }
        break;
    case TCuttingIcon::Ok:
        P.setPen(QPen(IconGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF({{4, 13}, {10, 19}, {20, 5}}));
        break;
    case TCuttingIcon::AuxInclined:
        IconLine(P, IconInk, {3, 19}, {21, 19});
        IconLine(P, IconBlue, {5, 21}, {19, 3}, 1.4, Qt::DashLine);
        break;
    case TCuttingIcon::AuxParallel:
        IconLine(P, IconInk, {3, 18}, {21, 8});
        IconLine(P, IconBlue, {3, 12}, {21, 2}, 1.4, Qt::DashLine);
        break;
    case TCuttingIcon::AuxBiSector:
        IconLine(P, IconInk, {3, 20}, {21, 20});
        IconLine(P, IconInk, {3, 20}, {15, 4});
        IconLine(P, IconBlue, {3, 20}, {21, 11}, 1.4, Qt::DashLine);
        break;
    }
}

QIcon CuttingIcon(TCuttingIcon Kind)
{
    QPixmap pm(24, 24);
    // A new pixmap has undefined contents, so it must be cleared before the antialiased strokes
    // are blended onto it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCuttingIcon(p, Kind);
    // Painting has to be finished before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

// The pictures of the editor's panel buttons, by the image numbers the
// editor is given.
QIcon CuttingPanelImage(int Index)
{
    // These numbers pair with the ones SetupEditorAction stores in the editor's image table, for
    // example 265 for Ok and 228 for DividePoints. Change a number in both places; one without a
    // case here shows a button with no picture.
    switch (Index) {
    case 227: return CuttingIcon(TCuttingIcon::DivideElems);
    case 228: return CuttingIcon(TCuttingIcon::DividePoints);
    case 265: return CuttingIcon(TCuttingIcon::Ok);
    case 190: return CuttingIcon(TCuttingIcon::AuxInclined);
    case 192: return CuttingIcon(TCuttingIcon::Perpendicular);
    case 193: return CuttingIcon(TCuttingIcon::AuxBiSector);
    case 194: return CuttingIcon(TCuttingIcon::AuxParallel);
    case 261: return CuttingIcon(TCuttingIcon::Rectangle);
    case 262: return CuttingIcon(TCuttingIcon::Rect3Points);
    case 290: return CuttingIcon(TCuttingIcon::RectCentre);
    case 187: return CuttingIcon(TCuttingIcon::Line);
    default: return QIcon();
    }
}

// Watches the application for the release of the button held: what waits
// for the end of a click runs after it, queued.
class TReleaseWatch : public QObject
{
public:
    using QObject::QObject;
    // Called once, from the event loop, after the release has reached its widget.
    std::function<void()> OnRelease;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Qt delivers a release to the window object before the widget. Asking for a widget skips
        // that first delivery, and returning false lets the release go on to its target.
        if (Event->type() == QEvent::MouseButtonRelease && Watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            // Queued so that the widget handles its own release first. With the watch as context,
            // the call is dropped if the watch is destroyed in the meantime.
            QTimer::singleShot(0, this, [this] {
                if (OnRelease)
                    OnRelease();
            });
        }
        return false;
    }
};

// Tells Message once the click under way (if any) is over, queued: a box
// opened while a button is held takes the release, and the widget pressed
// (the tree, the view) would wait for it for good. After runs once the box
// is closed.
void TellAfterClick(QWidget *Owner, const QString &Message, const std::function<void()> &After)
{
    // The guarded pointer matters because the text is shown later: if the owner has been deleted
    // by then, neither the box nor After runs.
    const auto show = [Owner = QPointer<QWidget>(Owner), Message, After] {
        if (!Owner)
            return;
        TDialogs::ErrBox(Message);
        if (After)
            After();
    };
    // Still queued when no button is down, so the event handler that asked for the message, often
    // a focus change, finishes before the box takes the focus.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        QTimer::singleShot(0, Owner, show);
        return;
    }
    // The owner is the parent, so a watch whose release never comes is deleted with it. Qt also
    // removes a deleted object from the application's event filters.
    auto *watch = new TReleaseWatch(Owner);
    watch->OnRelease = [watch, show] {
        // The watch is running this very function, so it may not be deleted on the spot.
        // deleteLater waits until control is back in the event loop.
        watch->deleteLater();
        show();
    };
    qApp->installEventFilter(watch);
}

// The layer tree: a drag carries the cut of the node it started on, not
// whatever the tree has selected by then.
class TCutLayerTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Supplied by the page, which knows the cuts; the tree itself knows only nodes. A null result
    // means the node carries nothing to drag.
    std::function<QMimeData *(QTreeWidgetItem *)> MakeData;
    // A button is held on the tree (a drag may start): the page does not
    // rebuild the tree under it meanwhile, and is told when it is let go.
    bool Held = false;
    std::function<void()> OnLetGo;

protected:
    void mousePressEvent(QMouseEvent *Event) override
    {
        // A persistent index becomes invalid when its node is removed, where a stored item pointer
        // would be left dangling after a rebuild.
        FPressed = QPersistentModelIndex(indexAt(Event->position().toPoint()));
        // A press whose button is already up comes late: a message box opened
        // as the press took the focus from a field, and took its release.
        // It chooses the node clicked but holds nothing: no release follows.
        Held = QGuiApplication::mouseButtons().testFlag(Event->button());
        // Held is set before this call because the press can change the current node. The page's
        // handler for that ends with SetLockUpdate(false), which mustn't start a rebuild under a
        // tree that is still pressed.
        QTreeWidget::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        // The base class finishes the click first; only then may the postponed rebuild replace the
        // nodes it was working with.
        QTreeWidget::mouseReleaseEvent(Event);
        LetGo();
    }
    void startDrag(Qt::DropActions Actions) override
    {
        // This call returns when the drag is over. The drag takes the button's release, so the
        // tree's release handler can't be relied on and the hold is ended here.
        QTreeWidget::startDrag(Actions);
        LetGo();
    }
    QStringList mimeTypes() const override { return {QLatin1String(CutMime)}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override
    {
        // The node pressed, unless a rebuild of the tree took it away.
        QTreeWidgetItem *pressed = FPressed.isValid() ? itemFromIndex(FPressed) : nullptr;
        // Only nodes with a parent stand for cuts. When the node pressed is gone or is a layer,
        // the first of the dragged items is used instead.
        QTreeWidgetItem *node = pressed && pressed->parent() ? pressed : (Items.isEmpty() ? nullptr : Items.front());
        return MakeData && node ? MakeData(node) : nullptr;
    }

public:
    // The button is let go (also when a message box took its release).
    void LetGo()
    {
        if (!Held)
            return;
        // Cleared before the callback, because the page asks TreeHeld inside it. Together with the
        // test above this makes repeated calls harmless: one hold is reported once.
        Held = false;
        if (OnLetGo)
            OnLetGo();
    }

private:
    QPersistentModelIndex FPressed;
};

int ReadDefaultOrientation()
{
    // Returns -1 without an environment or a stored section. The callers accept 1 and 2 and treat
    // any other number as not set, so a damaged setting does no harm.
    TAppEnvironment *env = GetAppEnvironment();
    TXBSNode *section = env ? env->Section(SectionName, false) : nullptr;
    return section ? section->ReadInteger(DefaultOrientationKey, -1) : -1;
}

// Elides the names in their column; the whole text is in the cell's hint.
class TMaterialCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base class fills the whole option, including the elide mode, so the override has to
        // come after it.
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->textElideMode = Qt::ElideRight;
    }
};

} // namespace

// --- rules ----------------------------------------------------------------------------------------

double SwitchCutUnit(double Value, bool ToMM, double Extent)
{
    // A cut's end is kept in millimetres or as a share of the extent. On an extent of 1000, 0.25
    // becomes 250 and 250 becomes 0.25 again. With an extent of 0 the value is returned unchanged
    // instead of being divided.
    return ToMM ? Value * Extent : (Extent != 0 ? Value / Extent : Value);
}

std::vector<TCutLayerNode> CutLayerNodes(const std::vector<int> &LayerOfLine)
{
    int top = -1;
    for (int l : LayerOfLine)
        top = std::max(top, std::max(l, 0));
    std::vector<TCutLayerNode> nodes;
    nodes.push_back({-1, true, {}});
    for (int k = 0; k <= top; ++k) {
        TCutLayerNode n{k, false, {}};
        for (size_t i = 0; i < LayerOfLine.size(); ++i)
            if (std::max(LayerOfLine[i], 0) == k)
                n.Lines.push_back(int(i));
        nodes.push_back(std::move(n));
    }
    // A drop here puts a cut on a layer after the last one. With no cuts at all top is -1, so just
    // two new-layer nodes remain, numbered -1 and 0.
    nodes.push_back({top + 1, true, {}});
    return nodes;
}

// Changes the layer numbers only; the caller asks for the rebuild that shows them. Null entries in
// the list are skipped.
void DropCutOnLayer(const std::vector<TDoorParamsCuttingDoorCut *> &Cuts, TDoorParamsCuttingDoorCut *Dragged,
                    int TargetLayer)
{
    if (!Dragged)
        return;
    // A new first layer needs the number 0, so the other cuts move up by one to make room. With A
    // on 0, B and C on 1, dragging C here gives C 0, A 1 and B 2.
    if (TargetLayer < 0) {
        for (TDoorParamsCuttingDoorCut *c : Cuts)
            if (c && c != Dragged)
                c->LayerInd = std::max(c->LayerInd, 0) + 1;
        Dragged->LayerInd = 0;
    } else {
        // The other cuts stay where they are. A layer that loses its last cut remains as an empty
        // node as long as a higher layer is in use.
        Dragged->LayerInd = TargetLayer;
    }
}

std::vector<TCutPolygon> SplitDoorFields(double Width, double Height,
                                         const std::vector<std::pair<T2DPoint, T2DPoint>> &Cuts)
{
    std::vector<TCutPolygon> fields;
    // Written as a negation so that a size that is not a number is refused too. The caller then
    // gets no fields at all.
    if (!(Width > FieldTolerance) || !(Height > FieldTolerance))
        return fields;
    // The corners run counterclockwise. PointInConvexPolygon depends on that, and SplitPolygon
    // keeps the direction in both halves.
    fields.push_back({{0, 0}, {Width, 0}, {Width, Height}, {0, Height}});
    const std::vector<std::pair<T2DPoint, T2DPoint>> Segments = JoinCutChains(Cuts);
    // A cut that ends on another one splits only once that one did: go round
    // until no cut splits anything.
    // A field the segment's box misses (by more than the tolerance) cannot
    // be split by it: the chord would lie off the segment. Each field's box
    // is kept beside it.
    struct TBox
    {
        double X0, Y0, X1, Y1;
    };
    // Starts from the first corner, so the field must not be empty; the whole door has four
    // corners and a split yields at least three.
    const auto boxOf = [](const TCutPolygon &F) {
        TBox b{F[0].x, F[0].y, F[0].x, F[0].y};
        for (const T2DPoint &p : F)
            b = {std::min(b.X0, p.x), std::min(b.Y0, p.y), std::max(b.X1, p.x), std::max(b.Y1, p.y)};
        return b;
    };
    // Wider than the slack SplitPolygon allows at a segment's ends. The quick box test may let a
    // hopeless pair through, but it doesn't drop one that would split.
    constexpr double margin = 2 * FieldTolerance + 1e-6;
    std::vector<TBox> boxes{boxOf(fields[0])}, nextBoxes;
    std::vector<TCutPolygon> next;
    // A segment splits again only where its line crossed a field but the
    // segment stopped inside it; the other segments have done all they can.
    std::vector<char> active(Segments.size(), 1), blocked(Segments.size(), 0);
    // Take a cut from the middle to the right edge, listed before the upright one it ends on. In
    // the first round it stops inside the whole door and stays active, and the upright splits the
    // door. The second round splits the right half, giving three fields, and the third changes
    // nothing and ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t k = 0; k < Segments.size(); ++k) {
            if (!active[k])
                continue;
            const auto &[a, b] = Segments[k];
            bool stopped = false;
            const TBox s{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
                         std::max(a.y, b.y) + margin};
            next.clear();
            nextBoxes.clear();
            next.reserve(fields.size() + 1);
            for (size_t i = 0; i < fields.size(); ++i) {
                const TBox &f = boxes[i];
                TCutPolygon l, r;
                if (f.X1 >= s.X0 && f.X0 <= s.X1 && f.Y1 >= s.Y0 && f.Y0 <= s.Y1 &&
                    SplitPolygon(fields[i], a, b, l, r, &stopped)) {
                    nextBoxes.push_back(boxOf(l));
                    nextBoxes.push_back(boxOf(r));
                    next.push_back(std::move(l));
                    next.push_back(std::move(r));
                    changed = true;
                } else {
                    nextBoxes.push_back(f);
                    // The field can be moved because SplitPolygon only read it. Whatever it left
                    // in l and r is dropped with them.
                    next.push_back(std::move(fields[i]));
                }
            }
            fields.swap(next);
            boxes.swap(nextBoxes);
            blocked[k] = stopped;
        }
        // Segments that weren't stopped anywhere in this round are finished. Later splits only
        // make the fields smaller, so they can't give such a segment something new to divide.
        active = blocked;
    }
    return fields;
}

void DeleteCuttingMaterial(TDoorParamsCutting &Params, int Index)
{
    // An index outside the list changes nothing. This matters because the index is narrowed to a
    // byte for the doors below.
    if (Index < 0 || Index >= Params.Materials()->Count())
        return;
    Params.Materials()->Delete(Index);
    TDoorParamsCuttingDoors *doors = Params.Doors();
    for (int i = 0; i < doors->Size(); ++i)
        doors->GetDoor(i)->DeleteMaterial(uint8_t(Index));
    // The doors refer to materials by their place in the list, so removing an entry concerns the
    // shared layout as much as the single doors. Leaving one out would leave its cells pointing at
    // the wrong entry.
    doors->DoorAll()->DeleteMaterial(uint8_t(Index));
}

// --- the page -------------------------------------------------------------------------------------

TFrmDoorParamsCutting::TFrmDoorParamsCutting(QWidget *parent)
    : TFrame(parent)
{
    // The controls come first: CreateView puts the view into PanelPreview, gives the parameter bar
    // and the cursor fields to their objects and reads the state of the grid button.
    setObjectName(QStringLiteral("FrmDoorParamsCutting"));
    MaterialsSource = ProgramPreviewMaterials;
    CreateControls();
    CreateView();
}

TFrmDoorParamsCutting::~TFrmDoorParamsCutting()
{
    // Set before anything is taken down. PostUpdate and UpdateLayout return at once while it is
    // set, so a change reported by a closing tool can't start a rebuild of a half-destroyed page.
    FIsDestroying = true;
    // The tools and their controls go with the view, before the panel.
    if (FControl) {
        FControl->SetActionClass(TActionClass());
        FRootControls.clear();
        delete FControl;
        // Cleared because later code tests it: RedrawView and the panel's callbacks do nothing
        // without a view.
        FControl = nullptr;
    }
    FParamPanel.reset();
}

// Builds the widgets once, from top to bottom, and connects them to their handlers. Nothing here
// needs a loaded design; the values set are placeholders until the adapter's LoadControls runs.
void TFrmDoorParamsCutting::CreateControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Top: the door count, the door buttons and the materials.
    auto *top = new QHBoxLayout();
    auto *groupCount = new QGroupBox(TranslateText("Количество дверей"), this);
    auto *gcl = new QHBoxLayout(groupCount);
    ComboBoxKolDoors = new QComboBox(groupCount);
    ComboBoxKolDoors->setObjectName(QStringLiteral("ComboBoxKolDoors"));
    for (int i = 1; i <= MaxDoors; ++i)
        ComboBoxKolDoors->addItem(QString::number(i));
    gcl->addWidget(ComboBoxKolDoors);
    PanelDoors = new QWidget(groupCount);
    PanelDoors->setObjectName(QStringLiteral("PanelDoors"));
    // The all-doors button, then the door buttons in as many rows as their
    // numbers need (PanelDoorsResize places them).
    auto *pdl = new QGridLayout(PanelDoors);
    pdl->setContentsMargins(0, 0, 0, 0);
    pdl->setSpacing(0);
    SpeedButtonAllDoors = new QToolButton(PanelDoors);
    SpeedButtonAllDoors->setObjectName(QStringLiteral("SpeedButtonAllDoors"));
    SpeedButtonAllDoors->setText(TranslateText("На все двери"));
    SpeedButtonAllDoors->setCheckable(true);
    // Auto-exclusive buttons with the same parent form one group, so this button and the numbered
    // ones release each other. The DoorIndex -1 is what the rest of the page takes as the shared
    // layout.
    SpeedButtonAllDoors->setAutoExclusive(true);
    SpeedButtonAllDoors->setProperty("DoorIndex", -1);
    // Fixes the caption's width as the minimum, which PanelDoorsResize later reads to find the
    // room left for the numbered buttons.
    SpeedButtonAllDoors->setMinimumWidth(SpeedButtonAllDoors->sizeHint().width());
    SpeedButtonAllDoors->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pdl->addWidget(SpeedButtonAllDoors, 0, 0, Qt::AlignTop);
    gcl->addWidget(PanelDoors, 1);
    // The buttons take their width from the panel's, so the panel's width
    // must not follow theirs (narrower buttons, a narrower panel, narrower
    // buttons again): it takes the room the layout gives, at least enough
    // for buttons that show their numbers, and sizes them at each resize.
    PanelDoors->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PanelDoors->installEventFilter(this);
    top->addWidget(groupCount, 1);

    auto *matBox = new QVBoxLayout();
    matBox->addWidget(new QLabel(TranslateText("Материалы"), this));
    // One row is kept even without materials, so the grid doesn't collapse to its header.
    // CurrentMaterial therefore compares the row with the real number of materials.
    SGMaterials = new QTableWidget(1, MatColCount, this);
    SGMaterials->setObjectName(QStringLiteral("SGMaterials"));
    SGMaterials->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMaterials->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGMaterials->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMaterials->verticalHeader()->setVisible(false);
    SGMaterials->verticalHeader()->setDefaultSectionSize(MaterialRowHeight);
    SGMaterials->setItemDelegate(new TMaterialCellDelegate(SGMaterials));
    SGMaterials->setWordWrap(false);
    const int widths[MatColCount] = {30, 138, 41, 39, 70};
    for (int c = 0; c < MatColCount; ++c)
        SGMaterials->setColumnWidth(c, widths[c]);
    SGMaterials->setContextMenuPolicy(Qt::CustomContextMenu);
    SGMaterials->setFixedHeight(5 * MaterialRowHeight + 26);
    // Mouse presses arrive at the viewport and keys at the table itself, so the filter has to
    // watch both.
    SGMaterials->viewport()->installEventFilter(this);
    SGMaterials->installEventFilter(this);
    matBox->addWidget(SGMaterials);
    top->addLayout(matBox, 1);
    outer->addLayout(top);

    // The material menu.
    PopupMenuMaterials = new QMenu(this);
    nTexture = PopupMenuMaterials->addMenu(TranslateText("Ориентация текстуры"));
    // The group keeps one check mark among the three. The menu that assigns to all materials has
    // no group, because its entries act once and show no state.
    auto *texGroup = new QActionGroup(nTexture);
    const char *const names[3] = {"Не задана", "Горизонтальная", "Вертикальная"};
    // t is the orientation itself: 0 not set, 1 horizontal, 2 vertical. The order of the names has
    // to match OrientationText.
    for (int t = 0; t < 3; ++t) {
        nTextureItems[size_t(t)] = nTexture->addAction(TranslateText(names[t]), this, [this, t] { nTextureClick(t); });
        nTextureItems[size_t(t)]->setCheckable(true);
        texGroup->addAction(nTextureItems[size_t(t)]);
    }
    nTexture->addSeparator();
    nTextureAll = nTexture->addMenu(TranslateText("Назначить всем"));
    for (int t = 0; t < 3; ++t)
        nTextureAllItems[size_t(t)] = nTextureAll->addAction(TranslateText(names[t]), this, [this, t] { nTextureClickAll(t); });
    nTextureDef = nTexture->addMenu(TranslateText("Для новых материалов"));
    auto *defGroup = new QActionGroup(nTextureDef);
    for (int t = 0; t < 3; ++t) {
        nTextureDefItems[size_t(t)] = nTextureDef->addAction(TranslateText(names[t]), this, [this, t] { NTextureDefClick(t); });
        nTextureDefItems[size_t(t)]->setCheckable(true);
        defGroup->addAction(nTextureDefItems[size_t(t)]);
    }
    PopupMenuMaterials->addSeparator();
    nMaterialAdd = PopupMenuMaterials->addAction(TranslateText("Добавить"), this, [this] { nMaterialAddClick(); });
    nMaterialReplace = PopupMenuMaterials->addAction(TranslateText("Заменить"), this, [this] { nMaterialReplaceClick(); });
    PopupMenuMaterials->addSeparator();
    nMaterialDelete = PopupMenuMaterials->addAction(TranslateText("Удалить"), this, [this] { nMaterialDeleteClick(); });
    // For a scroll area Qt gives this position in viewport coordinates, so it fits rowAt without
    // conversion. The row under the pointer becomes current first, because PopupMenuMaterialsPopup
    // decides by the current row which entries to show.
    connect(SGMaterials, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        const int row = SGMaterials->rowAt(P.y());
        if (row >= 0)
            SGMaterials->setCurrentCell(row, 0);
        PopupMenuMaterialsPopup();
        PopupMenuMaterials->popup(SGMaterials->viewport()->mapToGlobal(P));
    });

    // Middle: the tool bars and the view, the cuts on the right.
    auto *middle = new QHBoxLayout();
    auto *centre = new QVBoxLayout();
    tbStroit2D = new QToolBar(TranslateText("Строить"), this);
    tbStroit2D->setObjectName(QStringLiteral("tbStroit2D"));
    // Pictures only, the captions in the hints: every tool fits the bar.
    tbStroit2D->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbStroit2D->setIconSize(QSize(24, 24));
    // Makes one checkable tool button. RunTool recognises it through ToolTable, so a tool added
    // here also needs its entry there.
    const auto tool = [this](const char *Caption, QKeySequence Key, const char *Name, TCuttingIcon Icon) {
        QAction *a = tbStroit2D->addAction(CuttingIcon(Icon), TranslateText(Caption));
        a->setObjectName(QLatin1String(Name));
        a->setCheckable(true);
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // Connected to triggered, which follows a user's click or key, and not to toggled.
        // UpdateActionsChecked can then set the check marks without starting the tools.
        connect(a, &QAction::triggered, this, [this, a] { RunTool(a); });
        // Added to the page as well as the bar: the shortcut then works with the focus anywhere
        // inside the page, and SetEnabledDoor finds the action in the page's list when it switches
        // the keys off.
        addAction(a);
        return a;
    };
    a1Line = tool("Отрезок", QKeySequence(Qt::CTRL | Qt::Key_L), "a1Line", TCuttingIcon::Line);
    a1PolyLine = tool("Контур", QKeySequence(Qt::CTRL | Qt::Key_K), "a1PolyLine", TCuttingIcon::PolyLine);
    a1PolyLine->setVisible(false);
    a1Perpendikular = tool("Ребра", QKeySequence(Qt::CTRL | Qt::Key_N), "a1Perpendikular", TCuttingIcon::Perpendicular);
    a1VspomPostr = tool("Вспомогательные построения", QKeySequence(Qt::CTRL | Qt::Key_V), "a1VspomPostr", TCuttingIcon::Auxiliary);
    a1Rectangle = tool("Прямоугольник", QKeySequence(Qt::CTRL | Qt::Key_R), "a1Rectangle", TCuttingIcon::Rectangle);
    tbStroit2D->addSeparator();
    a3CutElemAuto = tool("Отсечь части элементов", {}, "a3CutElemAuto", TCuttingIcon::CutAuto);
    a1CutElemByElem = tool("Обрезать элементы до границы", {}, "a1CutElemByElem", TCuttingIcon::CutByElem);
    a1CutElemsByElem = tool("Разбить элементы секущей", {}, "a1CutElemsByElem", TCuttingIcon::CutsByElem);
    a1Razbit = tool("Разбить элемент на N частей", {}, "a1Razbit", TCuttingIcon::Razbit);
    a1CutElem2Points = tool("Разбить элемент 2 точками с удалением", {}, "a1CutElem2Points", TCuttingIcon::Cut2Points);
    tbStroit2D->addSeparator();
    // The two mirror actions act at once and leave no tool running, so they are not checkable and
    // have no place in ToolTable.
    aSymmetrHoriz = tbStroit2D->addAction(CuttingIcon(TCuttingIcon::MirrorHoriz), TranslateText("Отразить горизонтально"),
                                          this, [this] { SymmetrHoriz(); });
    aSymmetrVert = tbStroit2D->addAction(CuttingIcon(TCuttingIcon::MirrorVert), TranslateText("Отразить вертикально"),
                                         this, [this] { SymmetrVert(); });
    // The view's options on a bar of their own below, so that the tools
    // fit the width.
    auto *tbView = new QToolBar(TranslateText("Вид"), this);
    tbView->setObjectName(QStringLiteral("tbView"));
    tbView->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbView->setIconSize(QSize(24, 24));
    aViewAll = tbView->addAction(CuttingIcon(TCuttingIcon::ViewAll), TranslateText("Показать все"), this,
                                 [this] { ViewAll(); });
    tbView->addSeparator();
    aGrid = tbView->addAction(CuttingIcon(TCuttingIcon::Grid), TranslateText("Сетка"));
    aGrid->setCheckable(true);
    // The button exists before the view does, so both objects are tested. A disabled page keeps
    // the grid hidden even if the button is on.
    connect(aGrid, &QAction::toggled, this, [this](bool On) {
        if (FCuttingGrid && FControl) {
            FCuttingGrid->SetVisible(On && FControl->isEnabled());
            // The renderer draws its kept model until told it changed.
            if (TRenderer *r = FControl->DS()->Render())
                r->SetModelChanged();
            RedrawView();
        }
    });
    // Whole counts of grid cells; more than 20 would be lines too dense to
    // read.
    const auto gridBox = [tbView](const char *Name, const char *Caption) {
        auto *s = new TSizeSpinBox(tbView);
        s->setObjectName(QLatin1String(Name));
        // More than a help for screen readers: TSizeSpinBox::Refuse uses this name to tell the
        // user which box refused the number.
        s->setAccessibleName(TranslateText(Caption));
        s->setToolTip(s->accessibleName());
        s->setDecimals(0);
        s->setRange(2, 20);
        s->setValue(3);
        s->setFixedWidth(40);
        return s;
    };
    editGridX = gridBox("editGridX", "Сетка по ширине");
    editGridY = gridBox("editGridY", "Сетка по высоте");
    tbView->addWidget(editGridX);
    tbView->addWidget(new QLabel(QStringLiteral(" x "), tbView));
    tbView->addWidget(editGridY);
    // The door size at the end of the tools' row, which has the room.
    tbStroit2D->addSeparator();
    tbStroit2D->addWidget(new QLabel(TranslateText("Размер") + QLatin1Char(' '), tbStroit2D));
    // The starting value is a placeholder; LoadControls replaces it with the door's own size. The
    // lower limit above zero keeps the divisions by width and height valid for sizes typed here.
    const auto sizeBox = [this](const char *Name, const char *Caption, double Value) {
        auto *s = new TSizeSpinBox(tbStroit2D);
        s->setObjectName(QLatin1String(Name));
        s->setAccessibleName(TranslateText(Caption));
        s->setToolTip(s->accessibleName());
        s->setRange(2, MaxDoorSize);
        s->setValue(Value);
        s->setFixedWidth(70);
        return s;
    };
    EditDoorWidth = sizeBox("EditDoorWidth", "Ширина двери", 1000);
    EditDoorHeight = sizeBox("EditDoorHeight", "Высота двери", 2000);
    // A message box raised by one of these boxes may have swallowed the release of a press on the
    // cut tree, so closing it ends that hold.
    for (TSizeSpinBox *b : {editGridX, editGridY, EditDoorWidth, EditDoorHeight})
        b->OnBoxClosed = [this] { ReleaseLostPress(); };
    tbStroit2D->addWidget(EditDoorWidth);
    tbStroit2D->addWidget(new QLabel(QStringLiteral(" x "), tbStroit2D));
    tbStroit2D->addWidget(EditDoorHeight);
    // Connected after the starting values are set, so creating the boxes doesn't run the handlers
    // before a view and a design exist.
    connect(editGridX, &QDoubleSpinBox::valueChanged, this, [this] { GridStepsChanged(); });
    connect(editGridY, &QDoubleSpinBox::valueChanged, this, [this] { GridStepsChanged(); });
    // Width and height share a handler that reads both boxes. Whoever sets both from code must
    // block the signals, as LoadControls does.
    connect(EditDoorWidth, &QDoubleSpinBox::valueChanged, this, [this] { EditDoorWidthValueChanged(); });
    connect(EditDoorHeight, &QDoubleSpinBox::valueChanged, this, [this] { EditDoorWidthValueChanged(); });
    outer->addWidget(tbStroit2D);
    centre->addWidget(tbView);

    tbParamPanel = new QToolBar(TranslateText("Панель параметров"), this);
    tbParamPanel->setObjectName(QStringLiteral("tbParamPanel"));
    tbParamPanel->setMinimumHeight(30);
    // The bar's first item: the hidden fields of the 3D cursor.
    auto *posGroup = new QWidget(tbParamPanel);
    auto *pgl = new QHBoxLayout(posGroup);
    pgl->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which is fine because it is used only within this function. The
    // fields are created hidden and serve as storage for the cursor object made in CreateView.
    const auto posEdit = [&](const QString &Name) {
        auto *e = new QLineEdit(posGroup);
        e->setToolTip(Name + QStringLiteral(" (Alt+") + Name + QLatin1Char(')'));
        e->setVisible(false);
        pgl->addWidget(e);
        return e;
    };
    FEditX = posEdit(QStringLiteral("X"));
    FEditY = posEdit(QStringLiteral("Y"));
    FEditZ = posEdit(QStringLiteral("Z"));
    tbParamPanel->addWidget(posGroup);
    centre->addWidget(tbParamPanel);

    PanelPreview = new QWidget(this);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    PanelPreview->setMinimumSize(100, 100);
    auto *ppl = new QVBoxLayout(PanelPreview);
    ppl->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(PanelPreview, 1);
    middle->addLayout(centre, 1);

    auto *right = new QVBoxLayout();
    GroupBoxCuts = new QGroupBox(TranslateText("Список резов"), this);
    GroupBoxCuts->setObjectName(QStringLiteral("GroupBoxCuts"));
    auto *gcuts = new QVBoxLayout(GroupBoxCuts);
    auto *tree = new TCutLayerTree(GroupBoxCuts);
    tree->MakeData = [this](QTreeWidgetItem *Node) { return CutDragData(Node); };
    // Setting the lock to the value it already has looks idle, but SetLockUpdate also posts the
    // rebuild that was put off while the tree was held, provided the lock is open.
    tree->OnLetGo = [this] { SetLockUpdate(FLockUpdate); };
    tvLayers = tree;
    tvLayers->setObjectName(QStringLiteral("tvLayers"));
    tvLayers->setHeaderHidden(true);
    // Layers can't be folded, so every cut and every drop target stays visible.
    tvLayers->setRootIsDecorated(false);
    tvLayers->setItemsExpandable(false);
    tvLayers->setDragEnabled(true);
    tvLayers->setAcceptDrops(true);
    tvLayers->setDragDropMode(QAbstractItemView::DragDrop);
    tvLayers->setDefaultDropAction(Qt::MoveAction);
    tvLayers->viewport()->installEventFilter(this);
    // Follows a choice of the user. RebuildTree blocks the tree's signals, so building the nodes
    // doesn't come through here.
    connect(tvLayers, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Item) {
        if (!Item || !Item->parent() || !FEditorAction)
            return;
        auto *line = static_cast<T2DElement *>(Item->data(0, Qt::UserRole).value<void *>());
        // Held closed while the running tool is ended and the selection replaced, so that the
        // changes these steps report lead to one rebuild after the new line is selected.
        SetLockUpdate(true);
        FEditorAction->FinishChild();
        // The stored address is looked up in the editor's contour before the element is used,
        // because a tool may have removed it since the node was made.
        FEditorAction->ClearSelection();
        if (line && FEditorAction->EditContour() && FEditorAction->EditContour()->IndexOf(line) >= 0)
            FEditorAction->SetElemSelected(line, true);
        SetLockUpdate(false);
        if (FControl && FControl->isVisible())
            FControl->setFocus();
    });
    gcuts->addWidget(tvLayers);
    right->addWidget(GroupBoxCuts, 1);

    GroupBoxEditor = new QGroupBox(TranslateText("Параметры реза"), this);
    GroupBoxEditor->setObjectName(QStringLiteral("GroupBoxEditor"));
    auto *ged = new QVBoxLayout(GroupBoxEditor);
    const char *const endNames[EndCount] = {"EditX1", "EditY1", "EditX2", "EditY2"};
    for (int g = 0; g < 2; ++g) {
        auto *box = new QGroupBox(TranslateText(g == 0 ? "Начало реза" : "Конец реза"), GroupBoxEditor);
        auto *bl = new QVBoxLayout(box);
        for (int k = 0; k < 2; ++k) {
            // Gives 0 to 3 for X1, Y1, X2, Y2. EndOf, ShowEditedCut, the object names and the key
            // handling all depend on this order.
            const int end = g * 2 + k;
            auto *row = new QHBoxLayout();
            row->addWidget(new QLabel(k == 0 ? QStringLiteral("X") : QStringLiteral("Y"), box));
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QLatin1String(endNames[end]));
            // The field's name in messages: its group's title and its letter.
            edit->setAccessibleName(box->title() + (k == 0 ? QStringLiteral(" X") : QStringLiteral(" Y")));
            // The filter is what takes the typed value: it commits on Enter, on Tab and when the
            // focus leaves. The edit's own signals aren't used.
            edit->installEventFilter(this);
            EditEnds[size_t(end)] = edit;
            row->addWidget(edit, 1);
            auto *mm = new QCheckBox(TranslateText("мм"), box);
            mm->setToolTip(TranslateText("Размеры в миллиметрах или в долях"));
            // clicked comes only from the user, so ShowEditedCut can set the boxes without
            // converting the value again.
            connect(mm, &QCheckBox::clicked, this, [this, end] { InMMChange(end); });
            cbInMM[size_t(end)] = mm;
            row->addWidget(mm);
            auto *orient = new QCheckBox(TranslateText(k == 0 ? "Слева" : "Снизу"), box);
            orient->setToolTip(TranslateText(k == 0 ? "Позиция от левого или правого края"
                                                    : "Позиция от нижнего или верхнего края"));
            connect(orient, &QCheckBox::clicked, this, [this, end] { OrientChange(end); });
            cbOrient[size_t(end)] = orient;
            row->addWidget(orient);
            bl->addLayout(row);
        }
        ged->addWidget(box);
    }
    // Shown by ShowEditedCut as soon as one cut is selected.
    GroupBoxEditor->setVisible(false);
    right->addWidget(GroupBoxEditor);
    auto *rightWidget = new QWidget(this);
    rightWidget->setLayout(right);
    // The page shares the main window with the other kinds: it never makes
    // the window wider than they do.
    rightWidget->setMinimumWidth(150);
    rightWidget->setMaximumWidth(260);
    middle->addWidget(rightWidget);
    outer->addLayout(middle, 1);

    // activated reports a choice made by the user and stays silent for setCurrentIndex. That is
    // why LoadControls calls the handler itself.
    connect(ComboBoxKolDoors, &QComboBox::activated, this, [this] { ComboBoxKolDoorsChange(); });
    connect(SpeedButtonAllDoors, &QToolButton::clicked, this, [this] { SpeedButtonDoorClick(SpeedButtonAllDoors); });
}

// Creates the view, the grid and the parameter panel. No tool runs yet; SpeedButtonDoorClick
// starts the editor once a design is loaded.
void TFrmDoorParamsCutting::CreateView()
{
    FControl = new TControl3D(PanelPreview);
    FControl->setObjectName(QStringLiteral("CuttingView"));
    PanelPreview->layout()->addWidget(FControl);
    FControl->Background()->SetMode(bmFillColor);
    FControl->Background()->SetColor(0xFFFFFF);
    FControl->Background()->SetTopColor(0xFFFFFF);
    TDesigner3D *ds = FControl->DS();
    // A straight look at the door plane without perspective: equal lengths on the door stay equal
    // on the screen wherever they lie.
    ds->SetPerspective(false);
    ds->SetAngleX(0);
    ds->SetAngleY(0);
    ds->Camera()->SetFixedProjection(true);
    ds->SetDrawMode(dmShadeAndLines);
    ds->UIDGen()->IncCounter(99);
    TActionOptions *opts = FControl->ActionOptions();
    opts->MiddleButtonChangeView = false;
    opts->ActiveColor = 0;
    opts->CapturePoints = true;
    FControl->SetOnDrag(TViewDragEvent(this, &TFrmDoorParamsCutting::ViewDrag));
    FControl->installEventFilter(this);
    // A right click on a field chooses it and offers the chosen material.
    PopupMenuView = new QMenu(this);
    nFieldMaterial = PopupMenuView->addAction(TranslateText("Назначить материал"), this,
                                              [this] { AssignMaterialToSelectedField(CurrentMaterial()); });
    connect(PopupMenuView, &QMenu::aboutToShow, this, [this] { PopupMenuViewPopup(); });
    FControl->SetPopupMenu(PopupMenuView);

    FCuttingGrid = TObject3D::CreateOwned<TCuttingGrid>(ds->Model());
    FCuttingGrid->LineColor = CuttingNoMaterialColor;
    // Objects are kept apart in depth: the blocks at -100, the outlines at 0, the cuts at 100 and
    // the grid at 500. Seen from the front, the lines then lie over the coloured fields.
    FCuttingGrid->SetPositionZ(500);
    FCuttingGrid->SetVisible(aGrid->isChecked());

    // The panel has no position item: the hidden fields only keep what the
    // cursor's offsets type into them.
    FParamPanel = std::make_unique<TDynTBXParameters>(tbParamPanel, nullptr);
    FParamPanel->Images = [](int Index) { return CuttingPanelImage(Index); };
    FParamPanel->OnFieldDone = [this] {
        if (FControl && FControl->isVisible())
            FControl->setFocus();
    };
    // Decides who owns a control of the parameter panel. It goes to the tool now active and so
    // disappears with it; while the root tool is being created there is no action to take it, and
    // SpeedButtonDoorClick hands the waiting ones over.
    FParamPanel->Holder = [this](std::shared_ptr<TDynTBXControl> C) {
        TBaseAction *a = FControl ? FControl->CurAction() : nullptr;
        if (a)
            a->ActiveAction()->Hold(std::move(C));
        else
            FRootControls.push_back(std::move(C));   // the root tool is being made
        return true;
    };
    // Set after the callbacks, so the panel is complete when the first tool begins to fill it.
    FControl->SetParams(FParamPanel.get());
    FDynPos = std::make_unique<TDynTBXPos>(FEditX, FEditY, FEditZ);
}

// Reads the buttons from the panel instead of keeping a list. Sorting by the stored index makes
// position i the button of door i, which the callers rely on when they pick one by number.
std::vector<QToolButton *> TFrmDoorParamsCutting::DoorButtons() const
{
    std::vector<QToolButton *> r;
    for (QToolButton *b : PanelDoors->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b != SpeedButtonAllDoors)
            r.push_back(b);
    std::sort(r.begin(), r.end(), [](QToolButton *a, QToolButton *b) {
        return a->property("DoorIndex").toInt() < b->property("DoorIndex").toInt();
    });
    return r;
}

// Doors stand side by side along X from 0. With a width of 600 the door at index 2 spans 1200 to
// 1800. Without a design a size of 500 by 1000 stands in.
void TFrmDoorParamsCutting::GetDoorBox(int Index, TVector3d &Min, TVector3d &Max) const
{
    const TDoorParamsCutting *p = FAdapter ? FAdapter->Params() : nullptr;
    const double w = p ? p->Doors()->Width() : 500;
    const double h = p ? p->Doors()->Height() : 1000;
    Min = TVector3d(w * Index, 0, 0);
    Max = TVector3d(w * Index + w, h, 16);
}

TContour3D *TFrmDoorParamsCutting::GetDoorContour(int Index) const
{
    // A negative index means the shared contour. For the others at() throws if the index is too
    // large, instead of reading past the list.
    return Index < 0 ? FContourAll : FContours.at(size_t(Index));
}

TContour3D *TFrmDoorParamsCutting::GetDoorRectContour(int Index) const
{
    return Index < 0 ? FContourRectAll : FContourRects.at(size_t(Index));
}

// Brings the blocks, the field lists, the cut contours and the outlines to the same length N.
// These four lists share the door index, so they must grow and shrink together.
void TFrmDoorParamsCutting::SetDoorCount(int N)
{
    N = std::clamp(N, 1, MaxDoors);
    TDoorParamsCutting *p = FAdapter->Params();
    const double w = p->Doors()->Width(), h = p->Doors()->Height();
    T3DObjectList *model = FControl->DS()->Model();
    if (!FContourAll) {
        FContourAll = TObject3D::CreateOwned<TContour3D>(model);
        FContourAll->SetPositionZ(100);
    }
    if (!FContourRectAll)
        FContourRectAll = TObject3D::CreateOwned<TContour3D>(model);
    // The row's outline depends on the number of doors, so it is drawn anew on each call: three
    // doors of 600 give a rectangle 1800 wide.
    FContourRectAll->Contour().Clear();
    FContourRectAll->Contour().AddRectangle(0, 0, N * w, h);
    FContourRectAll->Build();
    while (int(FBlocks.size()) < N) {
        const int i = int(FBlocks.size());
        TVector3d mn, mx;
        GetDoorBox(i, mn, mx);
        // Created in the scene model; the lists here hold plain pointers. An object is detached
        // from the model and its pointer dropped in the same step further down.
        auto *block = TObject3D::CreateOwned<TFurnBlock>(model);
        block->SetPositionZ(-100);
        FBlocks.push_back(block);
        FDoorFields.emplace_back();
        auto *cuts = TObject3D::CreateOwned<TContour3D>(model);
        cuts->SetPosition(TVector3d(mn.x, 0, 100));
        FContours.push_back(cuts);
        auto *rect = TObject3D::CreateOwned<TContour3D>(model);
        rect->SetPosition(TVector3d(mn.x, 0, 0));
        rect->Contour().AddRectangle(0, 0, w, h);
        rect->Build();
        FContourRects.push_back(rect);
    }
    while (int(FBlocks.size()) > N) {
        FBlocks.back()->Detach();
        FBlocks.pop_back();
        FDoorFields.pop_back();
        // The highlighted field belonged to a door that is gone. Left in place, the reference
        // would later index past the shortened lists.
        if (FHotField.Door >= int(FBlocks.size()))
            FHotField = {};
        FContours.back()->Detach();
        FContours.pop_back();
        FContourRects.back()->Detach();
        FContourRects.pop_back();
    }
    // Both callers pass the number shown in the box as N, so the parameters end up with the same
    // door count as the lists. A new caller has to set the box first.
    p->Doors()->SetSize(ComboBoxKolDoors->currentIndex() + 1);
}

void TFrmDoorParamsCutting::ComboBoxKolDoorsChange()
{
    // One more than the index of the checked door, and 0 for the all-doors button, so the choice
    // can be restored on the new set of buttons.
    int pressed = 0;
    const std::vector<QToolButton *> old = DoorButtons();
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i]->isChecked())
            pressed = int(i) + 1;
    // The buttons are deleted on the spot, so this must not be called from a door button's own
    // click.
    for (QToolButton *b : old)
        delete b;
    const int n = ComboBoxKolDoors->currentIndex() + 1;
    SetDoorCount(n);
    for (int i = 0; i < n; ++i) {
        auto *b = new QToolButton(PanelDoors);
        b->setObjectName(QStringLiteral("ButtonDoor%1").arg(i));
        b->setText(QString::number(i + 1));
        b->setProperty("DoorIndex", i);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setContentsMargins(1, 0, 1, 0);
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonDoorClick(b); });
    }
    // The contours must hold the cuts before a button is chosen below, because choosing one hands
    // its contour to the editor.
    BuildDoorContours();
    const std::vector<QToolButton *> now = DoorButtons();
    // A door that no longer exists gives way to the last one: with door 5 chosen and the count set
    // to 3, door 3 is chosen.
    QToolButton *choose = pressed == 0 ? SpeedButtonAllDoors : now[size_t(std::min(pressed, n)) - 1];
    choose->setChecked(true);
    SpeedButtonDoorClick(choose);
    PanelDoorsResize();
}

void TFrmDoorParamsCutting::PanelDoorsResize()
{
    const std::vector<QToolButton *> buttons = DoorButtons();
    if (buttons.empty())
        return;
    const int n = int(buttons.size());
    // Every button shows its number whole: as many go into a row as the
    // panel has room for at that width, the rest into further rows.
    const int least = std::max(PanelDoors->fontMetrics().horizontalAdvance(QStringLiteral("20")) + 10,
                               buttons.back()->minimumSizeHint().width());
    const int allWidth = SpeedButtonAllDoors->minimumWidth() + 6;
    // Asks for room for up to six buttons in a row. More doors than that don't widen the page;
    // they move to further rows.
    PanelDoors->setMinimumWidth(allWidth + std::min(n, 6) * least);
    const int room = std::max(PanelDoors->width(), PanelDoors->minimumWidth()) - allWidth;
    // With 12 buttons, 300 pixels of room and a least width of 30, ten would fit. That needs two
    // rows, the next lines even them out to six each, and the buttons become 300 / 6 - 2 = 48
    // wide.
    const int columns = std::clamp(room / least, 1, n);
    const int rows = (n + columns - 1) / columns;
    const int perRow = (n + rows - 1) / rows;   // rows evenly filled
    const int w = std::clamp(room / perRow - 2, least - 2, 50);
    auto *grid = static_cast<QGridLayout *>(PanelDoors->layout());
    for (int i = 0; i < n; ++i) {
        QToolButton *b = buttons[size_t(i)];
        b->setFixedWidth(w);
        int row = 0, column = 0, span = 0;
        const int at = grid->indexOf(b);
        if (at >= 0)
            grid->getItemPosition(at, &row, &column, &span, &span);
        // The grid is touched only for a button that is new or changes its cell. This runs at
        // every resize, and each removal and insertion would make the layout work again.
        if (at < 0 || row != i / perRow || column != 1 + i % perRow) {
            grid->removeWidget(b);
            grid->addWidget(b, i / perRow, 1 + i % perRow);
        }
    }
    // The buttons keep to the left; the rest of the row stays empty.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);
    // The column after the last button takes the spare width. The loop above clears the stretch of
    // earlier arrangements, which could otherwise open a gap between buttons.
    grid->setColumnStretch(1 + perRow, 1);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(SpeedButtonAllDoors), &row, &column, &rowSpan, &columnSpan);
    // The all-doors button spans as many rows as the numbers use, so it is placed again only when
    // that number changes.
    if (rowSpan != rows) {
        grid->removeWidget(SpeedButtonAllDoors);
        grid->addWidget(SpeedButtonAllDoors, 0, 0, rows, 1, Qt::AlignTop);
    }
}

void TFrmDoorParamsCutting::resizeEvent(QResizeEvent *Event)
{
    TFrame::resizeEvent(Event);
    PanelDoorsResize();
}

// Fills the contours from the parameters alone, without the editor, the tree or the meshes. A
// door's cuts are laid out over its own width, the shared ones over the whole row.
void TFrmDoorParamsCutting::BuildDoorContours()
{
    TDoorParamsCutting *p = FAdapter->Params();
    const double w = p->Doors()->Width(), h = p->Doors()->Height();
    for (size_t i = 0; i < FContours.size(); ++i) {
        p->Doors()->GetDoor(int(i))->BuildToContour(FContours[i]->Contour(), w, h, false);
        FContours[i]->Build();
    }
    p->Doors()->DoorAll()->BuildToContour(FContourAll->Contour(), w * double(FBlocks.size()), h, false);
    FContourAll->Build();
}

void TFrmDoorParamsCutting::SpeedButtonDoorClick(QToolButton *Sender)
{
    if (!FAdapter || !FAdapter->Params())
        return;
    // The index is the page's notion of what is edited: a door, or -1 for the layout shared by the
    // row. Contours, the lists of cuts and the preview all follow it.
    FActiveDoorInd = Sender->property("DoorIndex").toInt();
    Sender->setChecked(true);
    TDoorKernel::EnableComponents(GroupBoxCuts, true);
    // Replacing the editor can report changes while the page points at no editor. The rebuild
    // waits until the new one is set up.
    SetLockUpdate(true);
    // The old editor's controls live until the old editor is gone.
    std::vector<std::shared_ptr<void>> old = std::move(FRootControls);
    FRootControls.clear();
    // SetActionClass ends the old editor, so the pointer is cleared first and anything called
    // meanwhile finds null instead of a dying object.
    FEditorAction = nullptr;
    FControl->SetActionClass(TActionClass::Of<TCuttingContourEditorAction>());
    FEditorAction = dynamic_cast<TCuttingContourEditorAction *>(FControl->CurAction());
    if (FEditorAction) {
        // Controls made during the creation of the root tool were parked in FRootControls, as
        // there was no action to hold them. Now it takes them over and they live as long as it
        // does.
        for (auto &c : FRootControls)
            FEditorAction->Hold(std::move(c));
        FRootControls.clear();
        SetupEditorAction();
        TContour3D *contour = GetDoorContour(FActiveDoorInd);
        FEditorAction->Edit(contour, &contour->Contour());
        FEditorAction->HideFinishCancelButtons();
        // Connected after the contour has been handed over, so loading it isn't taken for a change
        // made by the user.
        FEditorAction->OnContentChanged = TNotifyEvent(this, &TFrmDoorParamsCutting::ContentChanged);
    }
    SetLockUpdate(false);
    // Asks BuildPreview to fit the camera once the new blocks exist. Fitting here would measure
    // the blocks of the previous choice.
    FViewAllAfterBuild = true;
    PostUpdate();
    if (!FAdapter->EnabledDoor())
        HideViewCursor();
    if (FControl->isVisible())
        FControl->setFocus();
}

void TFrmDoorParamsCutting::HideViewCursor()
{
    // The mark of the cursor's last place would stay in a view that takes
    // no mouse.
    if (TActionOptions *o = FControl->ActionOptions()) {
        // Clears the captured point, its drawing and the mark of the nearest point. The mouse
        // would normally refresh them, and a disabled view gets no mouse events.
        o->FPointAvailable = false;
        o->FPointAvailableDraw = false;
        o->FShowNearPoint = false;
    }
    if (FEditorAction)
        FEditorAction->HideEdge();
    RedrawView();
}

void TFrmDoorParamsCutting::SetupEditorAction()
{
    TDoorParamsCutting *p = FAdapter->Params();
    // Gives the editor the parameter object that new cuts belong to. It has to match the contour
    // passed to Edit right after, so both go by FActiveDoorInd.
    FEditorAction->SetDoor(FActiveDoorInd < 0 ? p->Doors()->DoorAll() : p->Doors()->GetDoor(FActiveDoorInd));
    FEditorAction->AnimateCamera = false;
    FEditorAction->LineWidth = 2;
    FEditorAction->SelectedLineWidth = 4;
    if (TRenderer *r = FControl->DS()->Render())
        r->SetForceGreyLinesColor(false);
    // The pictures of the tools' panel buttons (CuttingPanelImage draws the
    // ones the cutting tools use).
    if (TContourEditorImages *img = FEditorAction->BtnImages()) {
        img->Ok = img->Finish = 265;
        img->DividePoints = 228;
        img->DivideElems = 227;
        img->Ellipse1 = 206;
        img->Ellipse2 = 207;
        img->Ellipse3 = 287;
        img->Ellipse4 = 288;
        img->SelContourPoint = 251;
        img->SelContourElems = 252;
        img->Line = 187;
        img->Arc = 188;
        img->Arc3Points = 196;
        img->Arc2PointsRad = 197;
        img->ArcCenter2Points = 198;
        img->Arc2PointAngAngle = 289;
        img->CirCenterDiam = 201;
        img->Cir2Points = 202;
        img->Cir3Points = 286;
        img->Cir2Tangent = 292;
        img->AuxParallel = 194;
        img->AuxPerpendicular = 192;
        img->AuxInclined = 190;
        img->AuxInclinedElem = 191;
        img->AuxBiSector = 193;
        img->CloseContour = 189;
        img->FlatFace2Length = 213;
        img->FlatFaceLengthAngle = 214;
        img->TangentPoint = 225;
        img->TangentAngle = 226;
        img->EquidistantRounding = 253;
        img->EquidistantCorner = 254;
        img->SoprElTUg = 218;
        img->SoprEl2T = 219;
        img->Rect2Points = 261;
        img->Rect3Points = 262;
        img->RectCentrAndPoint = 290;
        img->PolygonIn = 209;
        img->PolygonOut = 210;
        img->LDlina = 229;
        img->LDlina2 = 230;
        img->LUgol = 231;
        img->LUgolD = 232;
        img->LSmezh = 233;
        img->Dug1 = 234;
        img->Dug2 = 235;
        img->Dug3 = 236;
    }
}

void TFrmDoorParamsCutting::ContentChanged(TObject *)
{
    // The rebuild hands the editor its contour and its selection again:
    // that is no change of the user's, and asking for another rebuild then
    // would keep the page rebuilding while a cut is chosen.
    if (!FInLayout)
        PostUpdate();
}

void TFrmDoorParamsCutting::PostUpdate()
{
    // One flag merges requests: however many changes arrive before the event loop runs, a single
    // rebuild follows. Nothing is posted while the page is being destroyed.
    if (FMessageUpdateSended || FIsDestroying)
        return;
    FMessageUpdateSended = true;
    // postEvent takes ownership of the event. Being queued, the rebuild starts after the handler
    // that asked for it has returned, so that handler can still use its elements.
    QApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + UpdateMessage)));
}

bool TFrmDoorParamsCutting::event(QEvent *Event)
{
    // Must be the same type expression as in PostUpdate, or the posted event would pass to the
    // base class and the page would stay stale.
    if (Event->type() == QEvent::Type(QEvent::User + UpdateMessage)) {
        UpdateLayout();
        return true;
    }
    return TFrame::event(Event);
}

void TFrmDoorParamsCutting::SetLockUpdate(bool Value)
{
    // A plain flag and not a counter: the first call with false opens the lock, even inside a
    // longer locked stretch.
    FLockUpdate = Value;
    // A held tree keeps the request pending. The tree's OnLetGo comes back here once the button is
    // released.
    if (!Value && FUpdateWhileLocked && !TreeHeld()) {
        FUpdateWhileLocked = false;
        PostUpdate();
    }
}

bool TFrmDoorParamsCutting::TreeHeld() const
{
    const auto *tree = dynamic_cast<const TCutLayerTree *>(tvLayers);
    return tree && tree->Held;
}

TDoorParamsCuttingDoorCut *TFrmDoorParamsCutting::EditedCut() const
{
    // The link from a line on the screen to its parameters. FEditedElem points into the editor's
    // contour, is set by RebuildTree and has to be cleared when that contour is about to change.
    return FEditedElem ? GetElemDoorCut(FEditedElem) : nullptr;
}

void TFrmDoorParamsCutting::UpdateLayout()
{
    // Cleared first, so a change made during this rebuild can queue another one instead of being
    // lost.
    FMessageUpdateSended = false;
    if (FIsDestroying || !FAdapter || !FAdapter->Params() || !FContourAll)
        return;
    if (FLockUpdate || TreeHeld()) {
        // Runs again once the lock is released (or the tree let go: a
        // rebuild would take the node a drag starts from).
        FUpdateWhileLocked = true;
        return;
    }
    ++FUpdateCount;
    TDoorParamsCutting *p = FAdapter->Params();
    const int n = int(FBlocks.size());
    const double w = p->Doors()->Width(), h = p->Doors()->Height();

    // 1. The cut of the one selected line is kept through the rebuild.
    const TDoorParamsCuttingDoorCut *remembered = nullptr;
    // What is remembered is the cut in the parameters, because the selected element is about to be
    // replaced. Two or more selected lines leave nothing to show in the editor group, so nothing
    // is kept.
    if (FEditorAction && FEditorAction->Is2DSelected() && FEditorAction->Selection().Count() == 1)
        remembered = GetElemDoorCut(FEditorAction->Selection().Objects(0));

    // 2. and 4. The cut contours and the outlines split at them.
    for (int i = -1; i < n; ++i) {
        TContour3D *cuts = GetDoorContour(i);
        // The index -1 asks for the shared layout here, and its contour runs over the width of all
        // doors together.
        p->Doors()->GetDoor(i)->BuildToContour(cuts->Contour(), i < 0 ? w * n : w, h, false);
        TVector3d mn, mx;
        // The shared contour starts at the first door, so -1 is raised to 0 to find its position.
        GetDoorBox(std::max(i, 0), mn, mx);
        cuts->SetName(QStringLiteral("GetContourByInd %1").arg(i));
        cuts->SetPosition(TVector3d(mn.x, 0, 100));
        cuts->Build();
        TContour3D *rect = GetDoorRectContour(i);
        T2DElemList outline;
        outline.AddRectangle(0, 0, i < 0 ? w * n : w, h);
        rect->Contour().Clear();
        // The outline starts as a plain rectangle and is stored divided where the cuts meet it, so
        // it has to be made after the cuts of the same pass.
        SplitElementsAtIntersections(outline, cuts->Contour(), rect->Contour());
        rect->SetName(QStringLiteral("GetContourRectByInd %1").arg(i));
        rect->SetPosition(TVector3d(mn.x, 0, 0));
        rect->Build();
    }
    {
        // Tells ContentChanged to ignore what the editor reports, and falls back to its old value
        // however the block is left. The contour is replaced before the tree is built, because the
        // tree stores pointers to the new elements.
        const QScopedValueRollback<bool> inLayout(FInLayout, true);
        // 3. The editor edits a copy of the rebuilt cuts.
        if (FEditorAction)
            FEditorAction->ReplaceContour(GetDoorContour(FActiveDoorInd)->Contour());
        // 5. The tree.
        RebuildTree(remembered);
    }
    // 6.
    BuildPreview(FActiveDoorInd);
    // Follows the tree, which has just found the element of the remembered cut; the fields would
    // otherwise show a cut from the old contour.
    ShowEditedCut();
    if (FControl)
        RedrawView();
    // Comes last because the preview evens out the doors' material cells. The copy taken after a
    // load includes that, so it doesn't later pass for a change of the user's.
    FAdapter->TakeLoadedState();
}

void TFrmDoorParamsCutting::RebuildTree(const TDoorParamsCuttingDoorCut *Remembered)
{
    // Clearing the tree and setting the current node would otherwise fire currentItemChanged,
    // whose handler ends the running tool and replaces the selection.
    const QSignalBlocker block(tvLayers);
    tvLayers->clear();
    // The old elements are gone by now. It stays null unless the remembered cut turns up again
    // below.
    FEditedElem = nullptr;
    std::vector<T2DElement *> lines;
    std::vector<int> layers;
    if (FEditorAction && FEditorAction->EditContour()) {
        FEditorAction->ClearSelection();
        T2DElemList &c = *FEditorAction->EditContour();
        for (int i = 0; i < c.Count(); ++i) {
            T2DElement *e = c.Objects(i);
            TDoorParamsCuttingDoorCut *cut = GetElemDoorCut(e);
            // Elements without a cut behind them get no node, so the tree holds nothing that
            // couldn't be edited or dragged.
            if (!cut)
                continue;
            // lines and layers run parallel; the nodes from CutLayerNodes refer to them by index.
            lines.push_back(e);
            layers.push_back(cut->LayerInd);
            if (Remembered && cut == Remembered) {
                FEditorAction->SetElemSelected(e, true);
                FEditedElem = e;
            }
        }
    }
    // Counts on from layer to layer, so the numbers follow the order of the tree and not that of
    // the contour. With layers {1, 0}, the second line is shown as cut 1 and the first as cut 2.
    int cutNumber = 0;
    for (const TCutLayerNode &node : CutLayerNodes(layers)) {
        auto *root = new QTreeWidgetItem(tvLayers);
        root->setText(0, node.NewLayer ? TranslateText("Новый слой")
                                       : TranslateText("Слой") + QLatin1Char(' ') + QString::number(node.Layer + 1));
        // A layer node keeps its number under one role, a cut node its element under another.
        // TreeDragDrop and CutDragData read them back by the same roles.
        root->setData(0, Qt::UserRole + 1, node.Layer);
        // Layers take drops but can't be selected or dragged; for the cuts below it is the other
        // way round.
        root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        for (int li : node.Lines) {
            auto *child = new QTreeWidgetItem(root);
            child->setText(0, TranslateText("Рез") + QLatin1Char(' ') + QString::number(++cutNumber));
            child->setData(0, Qt::UserRole, QVariant::fromValue<void *>(lines[size_t(li)]));
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            if (lines[size_t(li)] == FEditedElem)
                tvLayers->setCurrentItem(child);
        }
        root->setExpanded(true);
    }
}

void TFrmDoorParamsCutting::ShowEditedCut()
{
    TDoorParamsCuttingDoorCut *cut = EditedCut();
    // The group disappears when no single cut is selected, and its fields then keep their old text
    // unseen.
    GroupBoxEditor->setVisible(cut != nullptr);
    if (!cut)
        return;
    const double values[EndCount] = {cut->X1, cut->Y1, cut->X2, cut->Y2};
    const bool mm[EndCount] = {cut->X1_InMM, cut->Y1_InMM, cut->X2_InMM, cut->Y2_InMM};
    const TDoorParamsCuttingDoorCutOrient orient[EndCount] = {cut->X1_Orient, cut->Y1_Orient, cut->X2_Orient,
                                                              cut->Y2_Orient};
    for (int e = 0; e < EndCount; ++e) {
        // Uses the same formatting as EndEdited, which compares texts. A different format here
        // would make an untouched field look edited.
        EditEnds[size_t(e)]->setText(TNumEdit::FormatBound(values[e]));
        ClearInvalidInput(EditEnds[size_t(e)]);
        cbInMM[size_t(e)]->setChecked(mm[e]);
        // Checked means measured from the left or from the bottom; unchecked means from the right
        // or the top.
        cbOrient[size_t(e)]->setChecked(orient[e] == coStart);
    }
}

namespace {
// Points at the value, the unit and the direction of one end, so that one piece of code can serve
// all four. It is valid only as long as the cut itself.
struct TEndRef
{
    double *Value;
    bool *InMM;
    TDoorParamsCuttingDoorCutOrient *Orient;
};
TEndRef EndOf(TDoorParamsCuttingDoorCut *C, int End)
{
    switch (End) {
    case 0: return {&C->X1, &C->X1_InMM, &C->X1_Orient};
    case 1: return {&C->Y1, &C->Y1_InMM, &C->Y1_Orient};
    case 2: return {&C->X2, &C->X2_InMM, &C->X2_Orient};
    default: return {&C->Y2, &C->Y2_InMM, &C->Y2_Orient};
    }
}
} // namespace

// The length a position is measured against: the height for Y, the width for X. For the shared
// layout the width is that of the row, so three doors of 600 give 1800 and a single door 600.
double TFrmDoorParamsCutting::EndExtent(int End) const
{
    const TDoorParamsCutting *p = FAdapter->Params();
    if (End == EndY1 || End == EndY2)
        return p->Doors()->Height();
    return p->Doors()->Width() * (FActiveDoorInd < 0 ? double(FBlocks.size()) : 1.0);
}

bool TFrmDoorParamsCutting::EndEdited(int End)
{
    TDoorParamsCuttingDoorCut *cut = EditedCut();
    // Compares texts, not numbers: the shown text may be rounded, and leaving a field that wasn't
    // touched must not write that rounded value back.
    return cut && EditEnds[size_t(End)]->text() != TNumEdit::FormatBound(*EndOf(cut, End).Value);
}

// Writes one typed end into the cut and asks for a rebuild. False means that there was no cut or
// that the text was refused, in which case the cut is unchanged. Later postpones the message until
// the mouse button is up.
bool TFrmDoorParamsCutting::CommitEnd(int End, bool Later)
{
    TDoorParamsCuttingDoorCut *cut = EditedCut();
    if (!cut)
        return false;
    QLineEdit *edit = EditEnds[size_t(End)];
    // An end beyond its door (the row for the shared layout) moves the cut's
    // line off the door: the fields it bounded merge and lose their material.
    // A text that is no number is told the same way.
    const TEndRef r = EndOf(cut, End);
    // In millimetres the limit is the length of the door or the row, otherwise 1, since the value
    // is then a share. Testing for the valid range and negating it also refuses a value that is
    // not a number.
    const double limit = *r.InMM ? EndExtent(End) : 1.0;
    double v = 0;
    if (!DynReadNumber(edit->text(), v) || !(v >= 0 && v <= limit)) {
        // The end keeps its value, and the field shows it again.
        edit->setText(TNumEdit::FormatBound(*r.Value));
        ClearInvalidInput(edit);
        const QString message = FieldIntervalError(edit->accessibleName(), 0, limit);
        if (Later) {
            // The field is left by a press elsewhere: the message follows the
            // click (a box opened now would take the click's release).
            TellAfterClick(this, message, [this, edit] {
                ReleaseLostPress();
                // Back to the field, unless the click went to the view (a tool
                // drawing there keeps its keys).
                QWidget *now = QApplication::focusWidget();
                if (edit->isVisible() && edit->isEnabled() && !(now && (now == FControl || FControl->isAncestorOf(now)))) {
                    edit->setFocus();
                    edit->selectAll();
                }
            });
            return false;
        }
        // Called from a key, so no click is under way and the box can open at once. Afterwards the
        // field gets the focus back with its text selected, ready to be typed over.
        TDialogs::ErrBox(message);
        ReleaseLostPress();
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    ClearInvalidInput(edit);
    *r.Value = v;
    PostUpdate();
    return true;
}

// Does nothing while a button is still down, because that press will receive its own release.
void TFrmDoorParamsCutting::ReleaseLostPress()
{
    // The box took the mouse; a release it swallowed never reaches the tree.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        if (auto *tree = dynamic_cast<TCutLayerTree *>(tvLayers))
            tree->LetGo();
}

void TFrmDoorParamsCutting::InMMChange(int End)
{
    TDoorParamsCuttingDoorCut *cut = EditedCut();
    if (!cut)
        return;
    const TEndRef r = EndOf(cut, End);
    // The box has already changed when clicked arrives, so it shows the unit wanted while the cut
    // still holds the old one. The comparison skips a click that leads to no change.
    const bool toMM = cbInMM[size_t(End)]->isChecked();
    if (toMM == *r.InMM)
        return;
    *r.Value = SwitchCutUnit(*r.Value, toMM, EndExtent(End));
    *r.InMM = toMM;
    // The number in the field is now in another unit, although the cut hasn't moved: on a height
    // of 2000, a share of 0.25 is shown as 500.
    ShowEditedCut();
    PostUpdate();
}

void TFrmDoorParamsCutting::OrientChange(int End)
{
    TDoorParamsCuttingDoorCut *cut = EditedCut();
    if (!cut)
        return;
    const TEndRef r = EndOf(cut, End);
    // The cut stays in place and only the edge it is measured from changes. On a width of 600, 200
    // from the left becomes 400 from the right; as a share, 0.25 becomes 0.75.
    const TDoorParamsCuttingDoorCutOrient o = cbOrient[size_t(End)]->isChecked() ? coStart : coEnd;
    if (o == *r.Orient)
        return;
    *r.Value = (*r.InMM ? EndExtent(End) : 1.0) - *r.Value;
    *r.Orient = o;
    ShowEditedCut();
    PostUpdate();
}

// Does the work of a drop for a caller that has a line and a layer number instead of tree nodes. A
// negative layer puts the cut on a new first one.
void TFrmDoorParamsCutting::DropCutOnLayerNode(T2DElement *Line, int Layer)
{
    TDoorParamsCuttingDoorCut *dragged = Line ? GetElemDoorCut(Line) : nullptr;
    if (!dragged || !FEditorAction || !FEditorAction->EditContour())
        return;
    std::vector<TDoorParamsCuttingDoorCut *> cuts;
    T2DElemList &c = *FEditorAction->EditContour();
    for (int i = 0; i < c.Count(); ++i)
        if (TDoorParamsCuttingDoorCut *cut = GetElemDoorCut(c.Objects(i)))
            cuts.push_back(cut);
    DropCutOnLayer(cuts, dragged, Layer);
    PostUpdate();
}

// Sends the cut's place in the list of its door, not an address, so the receiving side can check
// it against the list. Layer nodes and lines without a cut give null; otherwise the caller owns
// the new object.
QMimeData *TFrmDoorParamsCutting::CutDragData(QTreeWidgetItem *Node) const
{
    T2DElement *line = Node && Node->parent() ? static_cast<T2DElement *>(Node->data(0, Qt::UserRole).value<void *>())
                                              : nullptr;
    const TDoorParamsCuttingDoorCut *cut = line ? GetElemDoorCut(line) : nullptr;
    if (!cut)
        return nullptr;
    const auto &cuts = FAdapter->Params()->Doors()->GetDoor(FActiveDoorInd)->Cuts();
    for (size_t i = 0; i < cuts.size(); ++i)
        if (cuts[i].get() == cut) {
            auto *data = new QMimeData();
            data->setData(QLatin1String(CutMime), QByteArray::number(qulonglong(i)));
            return data;
        }
    return nullptr;
}

// Turns the dragged number back into a cut of the door now being edited. A foreign format, a text
// that is no number or a place past the end gives null.
TDoorParamsCuttingDoorCut *TFrmDoorParamsCutting::DraggedCut(const QMimeData *Data) const
{
    if (!Data || !Data->hasFormat(QLatin1String(CutMime)))
        return nullptr;
    bool ok = false;
    const qulonglong i = Data->data(QLatin1String(CutMime)).toULongLong(&ok);
    const auto &cuts = FAdapter->Params()->Doors()->GetDoor(FActiveDoorInd)->Cuts();
    return ok && i < cuts.size() ? cuts[size_t(i)].get() : nullptr;
}

bool TFrmDoorParamsCutting::CanDropCut(const TDoorParamsCuttingDoorCut *Cut, const QTreeWidgetItem *Target) const
{
    // Only a layer can be a target, so a node that has a parent is refused.
    if (!Cut || !Target || Target->parent())
        return false;
    // Not onto the layer the cut is in already.
    for (int i = 0; i < Target->childCount(); ++i) {
        auto *line = static_cast<T2DElement *>(Target->child(i)->data(0, Qt::UserRole).value<void *>());
        if (line && GetElemDoorCut(line) == Cut)
            return false;
    }
    return true;
}

void TFrmDoorParamsCutting::TreeDragDrop(TDoorParamsCuttingDoorCut *Cut, QTreeWidgetItem *Target)
{
    if (!CanDropCut(Cut, Target) || !FEditorAction || !FEditorAction->EditContour())
        return;
    std::vector<TDoorParamsCuttingDoorCut *> cuts;
    T2DElemList &c = *FEditorAction->EditContour();
    for (int i = 0; i < c.Count(); ++i)
        if (TDoorParamsCuttingDoorCut *cut = GetElemDoorCut(c.Objects(i)))
            cuts.push_back(cut);
    // The layer was stored by RebuildTree: -1 for the new layer at the top, one more than the last
    // for the new layer at the bottom. Only numbers change here, and the rebuild then moves the
    // nodes.
    DropCutOnLayer(cuts, Cut, Target->data(0, Qt::UserRole + 1).toInt());
    PostUpdate();
}

namespace {
// Walks from the innermost action up through its owners, so a tool still counts as running while a
// step of its own is active.
template <class T>
bool Runs(const TBaseAction *Active)
{
    for (const TBaseAction *a = Active; a; a = a->OwnerAction())
        if (dynamic_cast<const T *>(a))
            return true;
    return false;
}
using TToolRun = TBaseAction *(TCuttingContourEditorAction::*)();
// Pointers to members let one constant table serve any instance of the page. Running may be null;
// the button then shows no check mark.
struct TToolEntry
{
    QAction *TFrmDoorParamsCutting::*Action;
    TToolRun Run;
    bool (*Running)(const TBaseAction *);
};
// The tool buttons, what they start and how a running tool is known.
const TToolEntry ToolTable[] = {
    {&TFrmDoorParamsCutting::a1Line, &TCuttingContourEditorAction::RunLineSubAction, &Runs<TCuttingAddLineSubAction>},
    {&TFrmDoorParamsCutting::a1PolyLine, &TCuttingContourEditorAction::RunPolylineSubAction, nullptr},
    {&TFrmDoorParamsCutting::a1Perpendikular, &TCuttingContourEditorAction::RunNormalSubAction,
     &Runs<TCuttingAddPerpendicularSubAction>},
    {&TFrmDoorParamsCutting::a1VspomPostr, &TCuttingContourEditorAction::RunAuxSubAction,
     &Runs<TCuttingAuxiliarySubAction>},
    {&TFrmDoorParamsCutting::a1Rectangle, &TCuttingContourEditorAction::RunRectSubAction,
     &Runs<TCuttingAddRectSubAction>},
    {&TFrmDoorParamsCutting::a3CutElemAuto, &TCuttingContourEditorAction::RunCutElemAutoSubAction,
     &Runs<TCuttingCutElemSubAction>},
    {&TFrmDoorParamsCutting::a1CutElemByElem, &TCuttingContourEditorAction::RunCutElemByElemSubAction,
     &Runs<TCuttingElemByElemSubAction>},
    {&TFrmDoorParamsCutting::a1CutElemsByElem, &TCuttingContourEditorAction::RunCutElemsByElemSubAction,
     &Runs<TCuttingElemsByElemSubAction>},
    {&TFrmDoorParamsCutting::a1Razbit, &TCuttingContourEditorAction::RunRazbitSubAction,
     &Runs<TCuttingCutElemNPartsSubAction>},
    {&TFrmDoorParamsCutting::a1CutElem2Points, &TCuttingContourEditorAction::RunCutElem2PointsSubAction,
     &Runs<TCuttingElem2Points>},
};
} // namespace

void TFrmDoorParamsCutting::RunTool(QAction *Action)
{
    if (!FEditorAction)
        return;
    // Looks the button up by the action that was clicked. An action missing from the table starts
    // nothing.
    for (const TToolEntry &t : ToolTable)
        if (this->*t.Action == Action)
            (FEditorAction->*t.Run)();
    // The click has already toggled the button's check mark. This sets the marks again by what is
    // really running, for instance when a tool could not start.
    UpdateActionsChecked();
    if (FControl->isVisible())
        FControl->setFocus();
}

void TFrmDoorParamsCutting::UpdateActionsChecked()
{
    const TBaseAction *active = FEditorAction ? FEditorAction->ActiveAction() : nullptr;
    // The mark is worked out from the running actions on each call, so no separate record of the
    // current tool can go out of step.
    for (const TToolEntry &t : ToolTable)
        (this->*t.Action)->setChecked(active && t.Running && t.Running(active));
}

void TFrmDoorParamsCutting::ExecuteActionShortCut(int &Key)
{
    if (!FEditorAction || !FControl->isEnabled())
        return;
    switch (Key) {
    case Qt::Key_Control: FEditorAction->ActiveAction()->CursorToClosestPoint(); break;
    case Qt::Key_Alt: FEditorAction->ActiveAction()->CursorToClosestLine(); break;
    case Qt::Key_Shift: FEditorAction->ActiveAction()->CursorToMiddleOfLine(); break;
    default: return;
    }
    // Zero tells the caller that the key was used. For other keys the function returns above with
    // Key untouched, and the caller passes it on.
    Key = 0;
}

void TFrmDoorParamsCutting::EditDoorWidthValueChanged()
{
    // The boxes can change before a design has created its doors; there is nothing to resize then.
    if (!FAdapter || !FAdapter->Params() || FBlocks.empty())
        return;
    TDoorParamsCutting *p = FAdapter->Params();
    p->Doors()->SetWidth(EditDoorWidth->value());
    p->Doors()->SetHeight(EditDoorHeight->value());
    // Moves the cut contours to their new places straight away; their shapes follow with the
    // posted rebuild.
    for (size_t i = 0; i < FContourRects.size(); ++i) {
        TVector3d mn, mx;
        GetDoorBox(int(i), mn, mx);
        FContours[i]->SetPositionX(mn.x);
    }
    FViewAllAfterBuild = true;
    PostUpdate();
    // The selection is dropped, so the rebuild finds no cut to remember and the editor group stays
    // closed after a change of size.
    if (FEditorAction)
        FEditorAction->ClearSelection();
    FEditedElem = nullptr;
    ShowEditedCut();
}

// Only the drawing changes, so the preview is rebuilt at once without touching the cuts or the
// tree.
void TFrmDoorParamsCutting::GridStepsChanged()
{
    if (FAdapter && FAdapter->Params())
        BuildPreview(FActiveDoorInd);
}

void TFrmDoorParamsCutting::SymmetrHoriz()
{
    if (!FEditorAction)
        return;
    // Materials belong to the single doors. They are mirrored together with the cuts of a chosen
    // door, so that a field keeps its material; for the shared layout only the cuts are mirrored.
    if (FActiveDoorInd >= 0)
        FAdapter->Params()->Doors()->GetDoor(FActiveDoorInd)->ReflectMaterialsHoriz();
    FEditorAction->SymmetrHoriz();
    PostUpdate();
}

void TFrmDoorParamsCutting::SymmetrVert()
{
    if (!FEditorAction)
        return;
    // As in the horizontal case, the material cells turn with the cuts, or the colours would stay
    // behind on the wrong fields.
    if (FActiveDoorInd >= 0)
        FAdapter->Params()->Doors()->GetDoor(FActiveDoorInd)->ReflectMaterialsVert();
    FEditorAction->SymmetrVert();
    PostUpdate();
}

void TFrmDoorParamsCutting::ViewAll()
{
    TDesigner3D *ds = FControl->DS();
    // For the row, or an index with no block yet, the whole scene is fitted; for one door, just
    // its block.
    if (FActiveDoorInd < 0 || FActiveDoorInd >= int(FBlocks.size())) {
        ds->ViewAll(-1, false);
    } else if (TViewport3D *v = ds->ActiveViewport()) {
        v->ViewAll(FBlocks[size_t(FActiveDoorInd)]);
    }
    // Records this view as a fitted one, so a later resize of the view fits it again.
    RememberFit();
    RedrawView();
}

void TFrmDoorParamsCutting::RedrawView()
{
    if (FControl)
        FControl->DS()->Repaint();
}

// The numbers that describe what the camera shows. They are compared for exact equality, so any
// pan, zoom or turn since the last fit is noticed. Without a camera the list is empty.
std::vector<double> TFrmDoorParamsCutting::CameraState() const
{
    const TCamera3D *c = FControl->DS()->Camera();
    if (!c)
        return {};
    const TVector3d &p = c->FixedProjectionPos(), &n = c->NavigationPosition(), &r = c->RotCenter();
    return {c->AngleX(), c->AngleY(), c->Scale(), p.x, p.y, p.z, n.x, n.y, n.z, r.x, r.y, r.z};
}

void TFrmDoorParamsCutting::RememberFit()
{
    FFittedCamera = CameraState();
}

// --- preview --------------------------------------------------------------------------------------

void TFrmDoorParamsCutting::BuildPreview(int DoorIndex)
{
    // Draws the doors in question again: one door, or the whole row when DoorIndex is negative. It
    // reads the parameters, so it can run without the rest of the rebuild.
    TDoorParamsCutting *p = FAdapter->Params();
    const double w = p->Doors()->Width(), h = p->Doors()->Height();
    // While one door is edited the others are emptied, along with their field lists, so nothing
    // can be picked on them. A highlight on such a door goes too.
    for (int i = 0; i < int(FBlocks.size()); ++i)
        if (i != DoorIndex && DoorIndex >= 0) {
            FBlocks[size_t(i)]->Clear();
            FDoorFields[size_t(i)] = {};
            if (FHotField.Door == i)
                FHotField = {};
        }
    TDesigner3D *ds = FControl->DS();
    if (DoorIndex < 0) {
        FCuttingGrid->SetPositionX(0);
        FCuttingGrid->SetWidth(w * double(FBlocks.size()));
        for (int i = 0; i < int(FBlocks.size()); ++i)
            BuildDoorBlock(i);
        // The fit follows the building of the blocks because it measures them.
        if (FViewAllAfterBuild) {
            ds->ViewAll(-1, false);
            RememberFit();
        }
    } else if (DoorIndex < int(FBlocks.size())) {
        BuildDoorBlock(DoorIndex);
        TVector3d mn, mx;
        GetDoorBox(DoorIndex, mn, mx);
        if (FViewAllAfterBuild && ds->ActiveViewport()) {
            ds->ActiveViewport()->ViewAll(FBlocks[size_t(DoorIndex)]);
            RememberFit();
        }
        FCuttingGrid->SetPositionX(mn.x);
        FCuttingGrid->SetWidth(w);
    }
    // The request to fit holds for one build. Later rebuilds leave the camera where the user put
    // it.
    FViewAllAfterBuild = false;
    FCuttingGrid->SetHeight(h);
    // The box gives the number of cells across: a width of 1200 with 3 gives steps of 400. Its
    // lower limit of 2 rules out a division by zero.
    FCuttingGrid->SetGridStepX(w / editGridX->value());
    FCuttingGrid->SetGridStepY(h / editGridY->value());
    FCuttingGrid->Build();
    FCuttingGrid->SetVisible(aGrid->isChecked() && FControl->isEnabled());
    if (TRenderer *r = ds->Render())
        r->SetModelChanged();
}

// Works out a door's fields from the parameters and not from the scene, so the check in
// ApplyControls can also use it for doors that aren't shown.
std::vector<TCutPolygon> TFrmDoorParamsCutting::DoorFields(int Index) const
{
    const TDoorParamsCutting *p = FAdapter->Params();
    const double w = p->Doors()->Width(), h = p->Doors()->Height();
    const int n = p->DoorCount();
    // The door's own cuts and the part of the shared ones over it.
    std::vector<std::pair<T2DPoint, T2DPoint>> segments;
    T2DElemList own, shared;
    p->Doors()->GetDoor(Index)->BuildToContour(own, w, h, false);
    p->Doors()->DoorAll()->BuildToContour(shared, w * n, h, false);
    for (T2DElemList *list : {&shared, &own}) {
        // Shared cuts are measured from the start of the row. For the door at index 2 with a width
        // of 600 they move by -1200, so a cut at 1500 lies at 300 on that door. Parts beyond the
        // door don't matter: the splitter only asks that the segment covers the field.
        const double dx = list == &shared ? -w * Index : 0;
        for (int i = 0; i < list->Count(); ++i)
            if (auto *l = dynamic_cast<T2DLine *>(list->Objects(i)))
                segments.push_back({{l->Pos1.x + dx, l->Pos1.y}, {l->Pos2.x + dx, l->Pos2.y}});
    }
    return SplitDoorFields(w, h, segments);
}

uint8_t TFrmDoorParamsCutting::FieldMaterial(const TDoorParamsCuttingDoor *Door, const TCutPolygon &Field) const
{
    const TDoorParamsCutting *p = FAdapter->Params();
    const double w = p->Doors()->Width(), h = p->Doors()->Height();
    const uint8_t m = Door->GetContourMaterial(Field, w, h);
    // The normal case ends here: the cells inside the field have settled its material, or there is
    // no size to work out a cell from.
    if (m != TDoorParamsCuttingDoor::NoCuttingMaterial || Field.empty() || !(w > 0) || !(h > 0))
        return m;
    // A field narrower than a cell holds no cell of its own (a cut passing a
    // hair off a crossing leaves such a sliver): it keeps the material of the
    // field it was cut from, whose cell it lies in. Fields are convex, so
    // the mean of the corners is inside.
    T2DPoint c{0, 0};
    for (const T2DPoint &q : Field)
        c = {c.x + q.x / double(Field.size()), c.y + q.y / double(Field.size())};
    // A centre on the far edge would give an index one past the last column, so it is limited to
    // the valid range; the row below likewise.
    const int col = std::clamp(int(std::floor(c.x / (w / TDoorParamsCuttingDoor::GridColumns))), 0,
                               TDoorParamsCuttingDoor::GridColumns - 1);
    const int row = std::clamp(int(std::floor(c.y / (h / TDoorParamsCuttingDoor::GridRows))), 0,
                               TDoorParamsCuttingDoor::GridRows - 1);
    return Door->Material(col, row);
}

bool TFrmDoorParamsCutting::FieldWithoutMaterial(int &Door, T2DPoint &At) const
{
    const TDoorParamsCutting *p = FAdapter->Params();
    for (int i = 0; i < p->DoorCount(); ++i) {
        const TDoorParamsCuttingDoor *door = p->Doors()->GetDoor(i);
        // An index at or past the end of the list counts as no material, the same rule as in
        // ColourDoorPiece. With an empty list the first field found is reported.
        for (const TCutPolygon &field : DoorFields(i))
            if (FieldMaterial(door, field) >= p->Materials()->Count()) {
                // The mean of the corners lies inside a convex field, so ChooseField can find the
                // field again from this point. Door and At are written only when the result is
                // true.
                T2DPoint c{0, 0};
                for (const T2DPoint &q : field)
                    c = {c.x + q.x / double(field.size()), c.y + q.y / double(field.size())};
                Door = i;
                At = c;
                return true;
            }
    }
    return false;
}

bool TFrmDoorParamsCutting::EveryFieldHasMaterial() const
{
    int door = -1;
    T2DPoint at{};
    return !FieldWithoutMaterial(door, at);
}

void TFrmDoorParamsCutting::ChooseField(int Door, const T2DPoint &At)
{
    if (Door < 0 || Door >= int(FBlocks.size()))
        return;
    // Shown on the door, or on the row when another door is edited.
    if (FActiveDoorInd >= 0 && FActiveDoorInd != Door)
        SpeedButtonDoorClick(SpeedButtonAllDoors);
    FSelectedDoor = Door;
    FSelectedAt = At;
    // If the fields of that door haven't been built yet, nothing is highlighted here. The stored
    // door and point are enough for BuildDoorBlock to do it during the rebuild.
    if (!FDragOver && size_t(Door) < FDoorFields.size() && !FDoorFields[size_t(Door)].Fields.empty())
        HighlightField(SelectedField());
}

void TFrmDoorParamsCutting::BuildDoorBlock(int Index)
{
    TFurnBlock *block = FBlocks[size_t(Index)];
    TDoorFields &d = FDoorFields[size_t(Index)];
    block->BeginUpdate();
    block->Clear();
    // Clearing the block has dealt with its meshes, so the record with its pointers to them is
    // emptied as well.
    d = {};
    if (FHotField.Door == Index)
        FHotField = {};
    // The list has to be complete before SelectedField is asked below, since that looks for the
    // stored point among these fields.
    d.Fields = DoorFields(Index);
    // The chosen field stays highlighted through the rebuild.
    if (!FDragOver && FSelectedDoor == Index)
        FHotField = SelectedField();
    // Runs parallel to Fields, with -1 for no material. ColourDoorPiece fills in the places before
    // the mesh is made from them.
    d.Materials.assign(d.Fields.size(), -1);
    for (int i = 0; i < int(d.Fields.size()); ++i)
        ColourDoorPiece(Index, i);
    d.Mesh = TObject3D::CreateOwned<TTriMesh>(block);
    d.Mesh->SetName(QStringLiteral("FieldsMesh"));
    FillDoorMeshes(Index);
    block->EndUpdate();
    block->SizeChanged();
}

// Decides the material of one field and writes it back into the door's cells. Building the preview
// thus changes the parameters, which is why the adapter copies a loaded design only after the
// first rebuild.
void TFrmDoorParamsCutting::ColourDoorPiece(int Door, int Field)
{
    TDoorParamsCutting *p = FAdapter->Params();
    TDoorFields &d = FDoorFields[size_t(Door)];
    const TCutPolygon &field = d.Fields[size_t(Field)];
    TDoorParamsCuttingDoor *door = p->Doors()->GetDoor(Door);
    const uint8_t m = FieldMaterial(door, field);
    // The door's cells of the field are evened to the field's majority.
    door->ApplyMaterial(field, m);
    d.Materials[size_t(Field)] = m < p->Materials()->Count() ? int(m) : -1;
}

uint32_t TFrmDoorParamsCutting::FieldColour(int Door, int Field) const
{
    const int m = FDoorFields.at(size_t(Door)).Materials.at(size_t(Field));
    return GetMaterialColor(m);
}

uint32_t TFrmDoorParamsCutting::GetMaterialColor(int Index) const
{
    const TDoorParamsCutting *p = FAdapter ? FAdapter->Params() : nullptr;
    if (!p || Index < 0 || Index >= p->Materials()->Count())
        return CuttingNoMaterialColor;
    // The table of colours is made when first needed and kept. Adding or replacing a material and
    // loading a design reset it, because the material base may have changed.
    if (!FLooks)
        FLooks = std::make_unique<TPreviewMaterials>(MaterialsSource ? MaterialsSource() : TPreviewMaterials());
    const TDoorMaterialCustom *m = p->Materials()->Items(Index);
    return PreviewPanelColor(*FLooks, m->MaterialName(), m->Thickness());
}

int TFrmDoorParamsCutting::FieldCount(int Door) const
{
    return int(FDoorFields.at(size_t(Door)).Fields.size());
}

namespace {

// The field's face at its material's thickness. The page's view looks
// straight at the door plane without perspective, so a field's sides and
// back would never show: only the face is drawn, its outline as lines.
void AddFieldFace(TTriangleList &List, const TCutPolygon &Field, double Dx, double Thickness)
{
    const size_t n = Field.size();
    const auto at = [&](size_t i) { return TVector3d(Field[i].x + Dx, Field[i].y, Thickness); };
    const TVector3d up(0, 0, 1);
    // A fan of triangles from the first corner, which covers the field exactly because it is
    // convex. Four corners give (0,1,2) and (0,2,3).
    for (size_t i = 1; i + 1 < n; ++i) {
        T3DTriangle &t = List.Add();
        t.SetVertices(at(0), at(i), at(i + 1));
        t.ApplyNormal(up);
        // Marks the sides that belong to the outline, so the inner diagonals aren't drawn. In a
        // four-cornered field the first triangle shows its first two sides and the second its last
        // two.
        t.Edge12 = i == 1;
        t.Edge23 = true;
        t.Edge31 = i + 2 == n;
    }
}

} // namespace

void TFrmDoorParamsCutting::FillDoorMeshes(int Door)
{
    TDoorParamsCutting *p = FAdapter->Params();
    TDoorFields &d = FDoorFields[size_t(Door)];
    // A door emptied by BuildPreview has no mesh and nothing to fill.
    if (!d.Mesh)
        return;
    TVector3d mn, mx;
    GetDoorBox(Door, mn, mx);
    TMaterialList *materials = FControl->DS()->MtList();
    // One list per material, in the colour of its place in the list; the
    // designer's material of that name shows a plain colour.
    const int count = p->Materials()->Count();
    const auto materialOf = [&](int Field) {
        // Checked against the present list once more: a material may have been deleted since the
        // field was coloured, and the rebuild may still be waiting.
        const int m = d.Materials[size_t(Field)];
        return m < count ? m : -1;
    };
    // The triangles of each list, known ahead: the lists grow once.
    std::vector<int> sizes(size_t(count) + 1, 0);
    for (int i = 0; i < int(d.Fields.size()); ++i)
        sizes[size_t(materialOf(i) + 1)] += std::max(int(d.Fields[size_t(i)].size()) - 2, 0);
    std::vector<TTriangleList *> lists(size_t(count) + 1, nullptr);
    const auto listOf = [&](TTriMesh *Mesh, int M) {
        const QString name =
            M < 0 ? p->Materials()->DefaultMaterial()->MaterialName() : p->Materials()->Items(M)->MaterialName();
        TMaterial *mt = materials->AddMaterial(name);
        mt->SetColorUse(true);
        mt->SetDiffuseColor(GetMaterialColor(M));
        return Mesh->NewTriList(mt);
    };
    const auto thickness = [&](int M) {
        return M >= 0 && p->Materials()->Items(M)->Thickness() > 0 ? p->Materials()->Items(M)->Thickness()
                                                                   : DefaultFieldThickness;
    };
    // Starts from empty meshes, so the function can also be called just to move the highlight.
    d.Mesh->ClearTriLists();
    if (d.HotMesh) {
        d.HotMesh->Detach();
        d.HotMesh = nullptr;
    }
    for (int i = 0; i < int(d.Fields.size()); ++i) {
        const int m = materialOf(i);
        TTriangleList *list;
        // The highlighted field gets a mesh of its own, since selection works on whole objects:
        // marking the common mesh would light up the entire door.
        if (FHotField == TFieldRef{Door, i}) {
            d.HotMesh = TObject3D::CreateOwned<TTriMesh>(FBlocks[size_t(Door)]);
            d.HotMesh->SetName(QStringLiteral("FieldsMesh"));
            d.HotMesh->SetSelected(true);
            list = listOf(d.HotMesh, m);
        } else {
            // Lists are made on first use, so a material that no field has leaves no empty list in
            // the mesh.
            TTriangleList *&l = lists[size_t(m + 1)];
            if (!l) {
                l = listOf(d.Mesh, m);
                l->SetCapacity(sizes[size_t(m + 1)]);
            }
            list = l;
        }
        AddFieldFace(*list, d.Fields[size_t(i)], mn.x, thickness(m));
    }
    // Picking tests a ray against the objects' spheres first.
    for (TTriMesh *mesh : {d.Mesh, d.HotMesh})
        if (mesh) {
            for (int k = 0; k < mesh->TriListsCount(); ++k)
                mesh->GetTriList(k)->Changed();
            mesh->SizeChanged();
        }
    FBlocks[size_t(Door)]->SizeChanged();
    if (TRenderer *r = FControl->DS()->Render())
        r->SetModelChanged();
}

void TFrmDoorParamsCutting::HighlightField(TFieldRef Field)
{
    if (Field != FHotField) {
        const TFieldRef was = FHotField;
        // Stored before the meshes are filled, because FillDoorMeshes reads it to decide which
        // field goes into the separate mesh.
        FHotField = Field;
        if (was.Valid())
            FillDoorMeshes(was.Door);
        // A move within one door needs a single refill, which the line above has done. Between
        // doors the old one loses its highlight and the new one gains it.
        if (Field.Valid() && Field.Door != was.Door)
            FillDoorMeshes(Field.Door);
    }
    // The view may have unselected it meanwhile.
    if (Field.Valid())
        if (TTriMesh *hot = FDoorFields[size_t(Field.Door)].HotMesh)
            hot->SetSelected(true);
    RedrawView();
}

// --- materials ------------------------------------------------------------------------------------

void TFrmDoorParamsCutting::FillMaterialsGrid()
{
    // Writes the list anew from the parameters. The current row isn't kept on purpose here, so a
    // caller that needs it sets it again.
    const TDoorParamsCutting *p = FAdapter->Params();
    const int count = p->Materials()->Count();
    SGMaterials->clearContents();
    // An empty list keeps one blank row, which CurrentMaterial doesn't take for a material.
    SGMaterials->setRowCount(std::max(count, 1));
    SGMaterials->setHorizontalHeaderLabels({QString(), TranslateText("Наименование"), TranslateText("Артикул"),
                                            TranslateText("Толщина"), TranslateText("Текстура")});
    // The standard widths are kept unless a caption (in the user's font and
    // language) needs more: a clipped caption reads as another word.
    for (int c = 1; c < MatColCount; ++c)
        SGMaterials->setColumnWidth(
            c, std::max(SGMaterials->columnWidth(c), SGMaterials->horizontalHeader()->sectionSizeHint(c)));
    for (int i = 0; i < count; ++i) {
        const TDoorMaterialCustom *m = p->Materials()->Items(i);
        const QString texts[MatColCount] = {QString(), ExtractMaterialName(m->MaterialName()),
                                            ExtractMaterialArticle(m->MaterialName()),
                                            FloatToStr(m->Thickness(), FormatSettings),
                                            OrientationText(int(m->TextureOrientation()))};
        // The full text goes into the hint as well, as a long name is cut off in its column. The
        // colour cell has no text and shows the colour of the material in the view.
        for (int c = 0; c < MatColCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setToolTip(texts[c]);
            if (c == MatColColour)
                item->setBackground(WindowColor(GetMaterialColor(i)));
            SGMaterials->setItem(i, c, item);
        }
    }
}

int TFrmDoorParamsCutting::CurrentMaterial() const
{
    const int row = SGMaterials->currentRow();
    // Gives -1 for no row, the blank row of an empty list or a missing design, so the callers need
    // only one test.
    return FAdapter && FAdapter->Params() && row >= 0 && row < FAdapter->Params()->Materials()->Count() ? row : -1;
}

void TFrmDoorParamsCutting::PopupMenuMaterialsPopup()
{
    const TDoorParamsCutting *p = FAdapter->Params();
    const int cur = CurrentMaterial();
    // Checks the mark of the material's own orientation, limited to the three entries of the menu.
    if (cur >= 0) {
        const TDoorMaterialCustom *m = p->Materials()->Items(cur);
        nTextureItems[0]->setVisible(m->Width() <= 0);
        const int o = std::clamp(int(m->TextureOrientation()), 0, 2);
        nTextureItems[size_t(o)]->setChecked(true);
    }
    const int def = ReadDefaultOrientation();
    // Shows what nMaterialAddClick would use, with the same rule for other stored numbers.
    nTextureDefItems[size_t(def == 1 || def == 2 ? def : 0)]->setChecked(true);
    const bool any = p->Materials()->Count() > 0;
    nMaterialDelete->setVisible(any);
    nMaterialReplace->setVisible(any);
    nTexture->menuAction()->setVisible(true);
    // Goes over the visibility once more for all three entries: without materials none is offered,
    // and the entry for no orientation is left out for a material that has a width.
    for (QAction *a : nTextureItems)
        a->setVisible(any && (a != nTextureItems[0] || cur < 0 || p->Materials()->Items(cur)->Width() <= 0));
    nTextureAll->menuAction()->setVisible(any);
}

void TFrmDoorParamsCutting::nTextureClick(int Tag)
{
    const int cur = CurrentMaterial();
    // The grid is filled again below and loses its current cell, so the row is read first and set
    // again afterwards.
    if (cur < 0)
        return;
    FAdapter->Params()->Materials()->Items(cur)->SetTextureOrientation(TFurnTextureOrientation(Tag));
    FillMaterialsGrid();
    SGMaterials->setCurrentCell(cur, 0);
}

void TFrmDoorParamsCutting::nTextureClickAll(int Tag)
{
    if (CurrentMaterial() < 0)
        return;
    TDoorParamsCuttingMaterials *list = FAdapter->Params()->Materials();
    for (int i = 0; i < list->Count(); ++i)
        list->Items(i)->SetTextureOrientation(TFurnTextureOrientation(Tag));
    FillMaterialsGrid();
}

void TFrmDoorParamsCutting::NTextureDefClick(int Tag)
{
    // Stored in the program's settings and not in the design. It affects materials added from now
    // on and leaves those in the list alone.
    if (TAppEnvironment *env = GetAppEnvironment())
        if (TXBSNode *section = env->Section(SectionName, true))
            section->OverwriteInteger(DefaultOrientationKey, Tag);
}

void TFrmDoorParamsCutting::nMaterialAddClick()
{
    std::shared_ptr<IFurnMaterial> mt;
    const bool chosen = CallChooser([&] { mt = TDoorFrameServices::Materials().SelectSheetMaterial(1); });
    // The chooser may have added or changed sheets of the base.
    FLooks.reset();
    if (!chosen || !mt)
        return;
    TDoorParamsCuttingMaterials *list = FAdapter->Params()->Materials();
    // The same sheet twice would give two entries that can't be told apart by name, so it is
    // refused and the list stays as it was.
    if (list->ContainMaterial(mt.get())) {
        TDialogs::ErrBox(TranslateText("Такой материал уже присутствует в списке материалов"));
        return;
    }
    TDoorMaterialCustom *m = list->AddMaterial(mt.get());
    // Applied after the material has been added, so the user's default replaces whatever
    // orientation the new entry started with.
    const int def = ReadDefaultOrientation();
    m->SetTextureOrientation(TFurnTextureOrientation(def == 1 || def == 2 ? def : 0));
    FillMaterialsGrid();
    PostUpdate();
}

void TFrmDoorParamsCutting::nMaterialReplaceClick()
{
    const int cur = CurrentMaterial();
    if (cur < 0)
        return;
    std::shared_ptr<IFurnMaterial> mt;
    const bool chosen = CallChooser([&] { mt = TDoorFrameServices::Materials().SelectSheetMaterial(1); });
    // The chooser may have added or changed sheets of the base.
    FLooks.reset();
    if (!chosen || !mt)
        return;
    TDoorParamsCuttingMaterials *list = FAdapter->Params()->Materials();
    if (list->ContainMaterial(mt.get())) {
        TDialogs::ErrBox(TranslateText("Такой материал уже присутствует в списке материалов"));
        return;
    }
    // The entry keeps its place in the list. Fields refer to that place, so they all show the new
    // sheet without being assigned again.
    list->Items(cur)->AssignMat(mt.get());
    FillMaterialsGrid();
    PostUpdate();
}

void TFrmDoorParamsCutting::nMaterialDeleteClick()
{
    const int cur = CurrentMaterial();
    if (cur < 0)
        return;
    // The name is taken from the grid for the question, so the cell is tested before its text is
    // read.
    const QString name = SGMaterials->item(cur, MatColName) ? SGMaterials->item(cur, MatColName)->text() : QString();
    if (!TDialogs::MsgDlgYesNo(TranslateFormat("Удалить материал \"%s\"?", name), mtConfirmation))
        return;
    // Removes the entry and tells the doors, then the grid and the view follow. Fields that had
    // the material have to be given another before the design can be applied without an error.
    DeleteCuttingMaterial(*FAdapter->Params(), cur);
    FillMaterialsGrid();
    PostUpdate();
}

int TFrmDoorParamsCutting::DraggedMaterial(const QMimeData *Data)
{
    // Checks only the format and that the data is a number. Whether the number is still a place in
    // the list is up to the callers.
    if (!Data || !Data->hasFormat(QLatin1String(MaterialMime)))
        return -1;
    bool ok = false;
    const int i = Data->data(QLatin1String(MaterialMime)).toInt(&ok);
    return ok ? i : -1;
}

TFrmDoorParamsCutting::TFieldRef TFrmDoorParamsCutting::FieldAt(const QPoint &Pos) const
{
    int door = -1;
    T2DPoint at{};
    return DoorPointAt(Pos, door, at) ? FieldOfPoint(door, at) : TFieldRef{};
}

bool TFrmDoorParamsCutting::DropMaterial(int Material, const QPoint &Pos)
{
    TDoorParamsCutting *p = FAdapter->Params();
    if (Material < 0 || Material >= p->Materials()->Count())
        return false;
    const TFieldRef field = FieldAt(Pos);
    if (!field.Valid())
        return false;
    // The field's outline picks the cells that take the material. The colour on the screen changes
    // with the rebuild, which reads those cells.
    p->Doors()->GetDoor(field.Door)->ApplyMaterial(FDoorFields[size_t(field.Door)].Fields[size_t(field.Field)],
                                                   uint8_t(Material));
    PostUpdate();
    return true;
}

void TFrmDoorParamsCutting::ViewDrag(QEvent *Event)
{
    const QEvent::Type t = Event->type();
    // Handled before the cast below, because a leave event has no position or data and isn't a
    // drop event.
    if (t == QEvent::DragLeave) {
        FDragOver = false;
        HighlightField(SelectedField());
        return;
    }
    auto *e = static_cast<QDropEvent *>(Event);
    const int m = DraggedMaterial(e->mimeData());
    const bool material = m >= 0 && m < FAdapter->Params()->Materials()->Count();
    // The view may have marked the object under the pointer. Only the highlighted field should
    // show as selected.
    FControl->DS()->Model()->UnSelectAll();
    if (t == QEvent::Drop) {
        // Cleared before the drop is carried out, so that the chosen field may be highlighted
        // again.
        FDragOver = false;
        HighlightField({});
        if (DropMaterial(m, e->position().toPoint()))
            e->acceptProposedAction();
        HighlightField(SelectedField());
        return;
    }
    // Enter takes every drag of a material, so that the moves over the
    // fields follow; a move is accepted over a field only.
    const TFieldRef field = material ? FieldAt(e->position().toPoint()) : TFieldRef{};
    // While a material is over the view the highlight follows the pointer. The flag keeps a
    // rebuild or a new choice from moving it back to the chosen field.
    FDragOver = material;
    HighlightField(material ? field : SelectedField());
    if (field.Valid() || (t == QEvent::DragEnter && material))
        e->acceptProposedAction();
    RedrawView();
}

bool TFrmDoorParamsCutting::DoorPointAt(const QPoint &Pos, int &Door, T2DPoint &At) const
{
    TObject3D *obj = nullptr;
    TVector3d at;
    if (!FControl->DS()->Get3DObjectAndPosition(Pos.x(), Pos.y(), obj, at) || !obj)
        return false;
    // The object hit has to be one of the page's own meshes. A hit on a line, the grid or anything
    // else gives no door.
    for (int door = 0; door < int(FDoorFields.size()); ++door) {
        const TDoorFields &d = FDoorFields[size_t(door)];
        if (obj != d.Mesh && obj != d.HotMesh)
            continue;
        TVector3d mn, mx;
        GetDoorBox(door, mn, mx);
        const TVector3d local = FBlocks[size_t(door)]->GlobalToObject(at);
        Door = door;
        // The faces are drawn inside the block with the door's offset added, so it is taken off
        // again: with doors 600 wide, x = 750 on the second door is its own 150.
        At = T2DPoint{local.x - mn.x, local.y};
        return true;
    }
    return false;
}

TFrmDoorParamsCutting::TFieldRef TFrmDoorParamsCutting::FieldOfPoint(int Door, const T2DPoint &At) const
{
    if (Door < 0 || Door >= int(FDoorFields.size()))
        return {};
    const TDoorFields &d = FDoorFields[size_t(Door)];
    // The first match wins, which settles a point on the edge between two fields.
    for (int i = 0; i < int(d.Fields.size()); ++i)
        if (PointInConvexPolygon(d.Fields[size_t(i)], At))
            return {Door, i};
    return {};
}

TFrmDoorParamsCutting::TFieldRef TFrmDoorParamsCutting::SelectedField() const
{
    // The choice is kept as a door and a point, not as a field number. Cuts change the numbering,
    // while the point still finds whichever field lies there now.
    return FieldOfPoint(FSelectedDoor, FSelectedAt);
}

void TFrmDoorParamsCutting::SelectFieldAt(const QPoint &Pos)
{
    int door = -1;
    T2DPoint at{};
    // A press beside the fields clears the choice instead of keeping the last one.
    if (!DoorPointAt(Pos, door, at) || !FieldOfPoint(door, at).Valid())
        door = -1;
    FSelectedDoor = door;
    FSelectedAt = at;
    if (!FDragOver)
        HighlightField(SelectedField());
}

void TFrmDoorParamsCutting::ForgetChosenField()
{
    FSelectedDoor = -1;
    FSelectedAt = {};
    // Before the first design there are no fields and nothing to redraw.
    if (!FDoorFields.empty())
        HighlightField({});
}

bool TFrmDoorParamsCutting::AssignMaterialToSelectedField(int Material)
{
    TDoorParamsCutting *p = FAdapter->Params();
    const TFieldRef field = SelectedField();
    // The three ways of giving a material, the drop, the menu and Enter in the list, all check
    // both the field and the index before the door is changed.
    if (!field.Valid() || Material < 0 || Material >= p->Materials()->Count())
        return false;
    p->Doors()->GetDoor(field.Door)->ApplyMaterial(FDoorFields[size_t(field.Door)].Fields[size_t(field.Field)],
                                                   uint8_t(Material));
    PostUpdate();
    return true;
}

void TFrmDoorParamsCutting::PopupMenuViewPopup()
{
    // Runs just before the menu opens. The right press has already passed through eventFilter and
    // chosen the field, so the entry can name the material and be enabled for that field.
    const int m = CurrentMaterial();
    const QString name = m >= 0 && SGMaterials->item(m, MatColName) ? SGMaterials->item(m, MatColName)->text()
                                                                      : QString();
    nFieldMaterial->setText(name.isEmpty() ? TranslateText("Назначить материал")
                                           : TranslateFormat("Назначить материал \"%s\"", name));
    nFieldMaterial->setEnabled(SelectedField().Valid() && m >= 0 && m < FAdapter->Params()->Materials()->Count());
}

// --- events ---------------------------------------------------------------------------------------

bool TFrmDoorParamsCutting::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    // The grid of door buttons depends on the panel's width, which can change without the page
    // itself being resized.
    if (Watched == PanelDoors && t == QEvent::Resize) {
        PanelDoorsResize();
        return false;
    }
    if (Watched == FControl) {
        if (t == QEvent::Resize && !FFittedCamera.empty()) {
            // Fitted again after the view has taken its new size.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!FIsDestroying && FControl && !FFittedCamera.empty() && CameraState() == FFittedCamera)
                        ViewAll();
                },
                Qt::QueuedConnection);
            return false;
        }
        if (t == QEvent::MouseButtonPress) {
            // A press on a field chooses it; a drawing tool's clicks leave
            // the choice alone.
            auto *e = static_cast<QMouseEvent *>(Event);
            // Without a tool running, or with the right button, the press chooses a field. The
            // event still goes on to the view either way.
            if (e->button() == Qt::RightButton || !FEditorAction || !FEditorAction->ChildAction())
                SelectFieldAt(e->position().toPoint());
            return false;
        }
        // A tool may end while this event is being handled, so the check marks are brought up to
        // date after it.
        if (t == QEvent::MouseButtonRelease || t == QEvent::KeyRelease)
            QTimer::singleShot(0, this, [this] { UpdateActionsChecked(); });
        if (t == QEvent::KeyPress) {
            bool handled = false;
            ViewKeyPress(static_cast<QKeyEvent *>(Event), handled);
            return handled;
        }
        return false;
    }
    if (Watched == SGMaterials && t == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter gives the current material to the chosen field. It is
            // the list's key even when there is nothing to give (an empty
            // list, no field chosen): the window's Enter would apply the
            // design, which the user did not ask for here.
            AssignMaterialToSelectedField(CurrentMaterial());
            return true;
        }
        return false;
    }
    if (Watched == SGMaterials->viewport()) {
        if (t == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(Event);
            const int row = SGMaterials->rowAt(e->position().toPoint().y());
            if (row >= 0 && CurrentMaterial() != row)
                SGMaterials->setCurrentCell(row, 0);
            if (e->button() == Qt::LeftButton && row >= 0 && row < FAdapter->Params()->Materials()->Count()) {
                SGMaterials->setCurrentCell(row, 0);
                // exec runs until the drop, and Qt disposes of the drag object and its data
                // afterwards. The press is reported as handled so that the table doesn't start
                // work on a press whose release went to the drag; the row was therefore made
                // current by hand.
                auto *drag = new QDrag(SGMaterials);
                auto *data = new QMimeData();
                data->setData(QLatin1String(MaterialMime), QByteArray::number(row));
                drag->setMimeData(data);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
        return false;
    }
    if (Watched == tvLayers->viewport()) {
        if (t == QEvent::DragEnter || t == QEvent::DragMove) {
            // Enter takes every drag of a cut (it starts over the cut's own
            // node), so that its moves follow; a move is accepted over
            // another layer's node only.
            auto *e = static_cast<QDragMoveEvent *>(Event);
            TDoorParamsCuttingDoorCut *cut = DraggedCut(e->mimeData());
            if (CanDropCut(cut, tvLayers->itemAt(e->position().toPoint())) || (t == QEvent::DragEnter && cut))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        if (t == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(Event);
            // Both arguments may be null, and TreeDragDrop checks them. The event is answered as
            // handled in any case, so the tree doesn't move nodes on its own.
            TreeDragDrop(DraggedCut(e->mimeData()), tvLayers->itemAt(e->position().toPoint()));
            // The tree's own move of the nodes is not wanted: the rebuild
            // places the cut.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            return true;
        }
        return false;
    }
    for (int end = 0; end < EndCount; ++end) {
        if (Watched != EditEnds[size_t(end)])
            continue;
        if (t == QEvent::FocusOut) {
            // Leaving the field within the window takes (or refuses) what was
            // typed, so that nothing typed waits unseen for the next Apply.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
            // The text is compared first, so simply passing through a field neither rewrites the
            // value nor asks for a rebuild. A refusal is shown later, because a mouse press may be
            // what moved the focus.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && EndEdited(end))
                CommitEnd(end, true);
            return false;
        }
        if (t != QEvent::KeyPress)
            continue;
        auto *k = static_cast<QKeyEvent *>(Event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Ordinary typing goes on to the line edit; only Enter and Tab finish the value.
        if (!enter && k->key() != Qt::Key_Tab)
            return false;
        if (!CommitEnd(end))
            return enter;   // Tab still moves on; Enter stays on the field
        if (enter) {
            // Enter goes round in the order X1, Y1, X2, Y2 and back to X1, so a whole cut can be
            // typed without the mouse.
            static constexpr int next[EndCount] = {EndY1, EndX2, EndY2, EndX1};
            EditEnds[size_t(next[end])]->setFocus();
            EditEnds[size_t(next[end])]->selectAll();
            return true;
        }
        return false;
    }
    return TFrame::eventFilter(Watched, Event);
}

void TFrmDoorParamsCutting::ViewKeyPress(QKeyEvent *Event, bool &Handled)
{
    // Escape stays with the editor's tools: it never cancels the design.
    if (Event->key() == Qt::Key_Escape) {
        // Ends the running tool if there is one. The key is marked as handled even without one, so
        // it doesn't travel on to the window.
        if (FEditorAction && FEditorAction->ChildAction())
            FEditorAction->FinishChild();
        Handled = true;
        return;
    }
    // A bare modifier moves the 3D cursor; AltGr is a character key.
    if (Event->key() == Qt::Key_Control || Event->key() == Qt::Key_Alt || Event->key() == Qt::Key_Shift) {
        int key = Event->key();
        ExecuteActionShortCut(key);
        Handled = key == 0;
        return;
    }
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    const int digit = Event->key() - Qt::Key_0;
    if (digit >= 1 && digit <= 9 && mods == Qt::ShiftModifier) {
        // The keys count from 1 and the buttons from 0, so the digit 1 presses the first button of
        // the panel.
        Handled = FParamPanel->ClickButton(digit - 1);
        return;
    }
    if (digit >= 1 && digit <= 9 && mods == Qt::AltModifier) {
        // Goes to the field of that number and passes no character, so nothing is typed into it.
        Handled = FParamPanel->ActivateEditControl(digit - 1, QChar());
        return;
    }
    const QString text = Event->text();
    // A digit, a sign or a decimal mark typed over the view starts an entry in the panel. The
    // character is passed along so that the first key isn't lost; -1 leaves the choice of the
    // field to the panel.
    if (text.size() == 1 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
        (text[0].isDigit() || text[0] == QLatin1Char('-') || text[0] == QLatin1Char('.') ||
         text[0] == QLatin1Char(',')))
        Handled = FParamPanel->ActivateEditControl(-1, text[0]);
}

// --- the adapter ----------------------------------------------------------------------------------

QString TDoorsFrameAdapterCutting::TabName()
{
    return TranslateText("Расстекловка");
}

void TDoorsFrameAdapterCutting::BindFrame()
{
    Frame()->FAdapter = this;
}

void TDoorsFrameAdapterCutting::LoadControls()
{
    TFrmDoorParamsCutting *f = Frame();
    TDoorParamsCutting *p = Params();
    // A design loaded starts with nothing of the one before: no chosen field,
    // no press of the tree waiting for its release.
    f->ForgetChosenField();
    f->ReleaseLostPress();
    f->FLooks.reset();
    f->FillMaterialsGrid();
    // The count is limited to what the box offers, so a design with an odd number of doors can't
    // lead to an index outside it.
    f->ComboBoxKolDoors->setCurrentIndex(std::clamp(p->DoorCount(), 1, MaxDoors) - 1);
    // Creates the scene objects for the loaded count. The handler is then called by hand, because
    // setting the index doesn't emit activated.
    f->SetDoorCount(f->ComboBoxKolDoors->currentIndex() + 1);
    f->ComboBoxKolDoorsChange();
    {
        // Without the blockers, setting the width would run the handler, which stores both boxes,
        // and the old height would overwrite the one just loaded.
        const QSignalBlocker bw(f->EditDoorWidth), bh(f->EditDoorHeight);
        f->EditDoorWidth->setValue(p->Doors()->Width());
        f->EditDoorHeight->setValue(p->Doors()->Height());
    }
    // A new design opens on the shared layout, whatever door was being edited in the one before.
    f->SpeedButtonAllDoors->setChecked(true);
    f->SpeedButtonDoorClick(f->SpeedButtonAllDoors);
    // No tool of the design before shows as chosen.
    f->UpdateActionsChecked();
    FFirstLoadParams = false;
    // The reference copy is taken later, by TakeLoadedState after the first rebuild. Until then
    // HasUnsavedChanges answers no.
    FLoaded.reset();
    FLoadedPending = true;
}

void TDoorsFrameAdapterCutting::TakeLoadedState()
{
    // UpdateLayout calls this after every rebuild, and the flag lets only the first one after a
    // load take the copy.
    if (!FLoadedPending || !FParams)
        return;
    FLoadedPending = false;
    FLoaded = FParams->MakeCopy();
}

bool TDoorsFrameAdapterCutting::HasUnsavedChanges() const
{
    // Before the first rebuild nothing could be changed yet.
    return FParams && FLoaded && !TDrParamsCustom::DoorsEqual(FLoaded.get(), FParams.get());
}

void TDoorsFrameAdapterCutting::ApplyControls(QStringList *ErrorList)
{
    // Errors are collected and not shown here, so the base class's own come first and the checks
    // below add to them.
    TDoorsFrameAdapter::ApplyControls(ErrorList);
    TFrmDoorParamsCutting *f = Frame();
    Params()->Doors()->SetSize(f->ComboBoxKolDoors->currentIndex() + 1);
    // Every door's fields, not only those of the door shown. The message
    // says where the field is, and the view shows it chosen: every field may
    // look coloured while a narrow one is not.
    int door = -1;
    T2DPoint at{};
    // Looks at the fields from the parameters, so a door that isn't displayed is checked as well.
    // Only the first such field is reported and chosen; the next one shows up at the following
    // attempt.
    if (f->FieldWithoutMaterial(door, at)) {
        AddError(TranslateText("Не для всех вставок назначен материал"));
        AddError(TranslateFormat("Поле без материала: дверь %s, точка X %s мм, Y %s мм (выбрано на виде).",
                                 QString::number(door + 1), TNumEdit::FormatBound(std::round(at.x)),
                                 TNumEdit::FormatBound(std::round(at.y))));
        f->ChooseField(door, at);
    }
}

void TDoorsFrameAdapterCutting::SetEnabledDoor(bool Value)
{
    // Compared before the base class is given the new value. A repeated call with the same value
    // then neither touches the controls nor starts the editor anew.
    if (Value != FEnabledDoor) {
        EnableControls(Frame(), Value);
        // While a design is only viewed its keys are the main window's.
        for (QAction *a : Frame()->actions())
            a->setEnabled(Value);
        if (Value && Params())
            Frame()->SpeedButtonDoorClick(Frame()->SpeedButtonAllDoors);
    }
    TDoorsFrameAdapter::SetEnabledDoor(Value);
    if (!Value) {
        Frame()->HideViewCursor();
        // The highlight of the field chosen last would read as a material.
        Frame()->ForgetChosenField();
    }
}

void TDoorsFrameAdapterCutting::OnKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // The base class may use the key and set it to zero, so the page only looks at what is left.
    TDoorsFrameAdapter::OnKeyDown(Key, Shift);
    if (Key)
        Frame()->ExecuteActionShortCut(Key);
}

// --- TSizeSpinBox ------------------------------------------------------------------------

TSizeSpinBox::TSizeSpinBox(QWidget *Parent)
    : QDoubleSpinBox(Parent)
{
    // Three decimals by default, as fine as FieldTolerance. The grid boxes set none afterwards and
    // thereby turn into counts.
    setDecimals(3);
    // The door is rebuilt once for the number typed, not for each digit.
    setKeyboardTracking(false);
    // Text that isn't acceptable when editing ends falls back to the last good value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

bool TSizeSpinBox::Takes(const QString &Text, double *Value) const
{
    double v = 0;
    // One rule for typing, Enter, leaving the box and conversion. Value is written only on
    // success, so a caller's own number survives a refusal.
    if (ReadFieldNumber(Text, v) != TFieldNumber::Ok || v < minimum() || v > maximum())
        return false;
    // A box of no decimals holds a count: 2.5 is no count, not a rounded 2.
    if (decimals() == 0 && v != std::round(v))
        return false;
    if (Value)
        *Value = v;
    return true;
}

QValidator::State TSizeSpinBox::validate(QString &Input, int &) const
{
    // Nothing typed is kept back: what the box can't take is told on Enter.
    return Takes(Input) ? QValidator::Acceptable : QValidator::Intermediate;
}

double TSizeSpinBox::valueFromText(const QString &Text) const
{
    double v = value();
    // Text that isn't taken leaves v at the present value, so the conversion reports no change.
    Takes(Text, &v);
    return v;
}

QString TSizeSpinBox::textFromValue(double Value) const
{
    return TNumEdit::FormatBound(Value);
}

void TSizeSpinBox::fixup(QString &) const
{
    // Left as typed: Refuse tells the user and shows the old value.
}

void TSizeSpinBox::Refuse(bool Later)
{
    const QString message = FieldIntervalError(accessibleName(), minimum(), maximum());
    // The old value is put back before the message appears, so the box doesn't show a refused
    // number behind it.
    lineEdit()->setText(textFromValue(value()));
    if (Later) {
        TellAfterClick(this, message, OnBoxClosed);
        return;
    }
    // The message takes the focus from this box. The flag stops focusOutEvent from refusing a
    // second time while the first message is open.
    const QScopedValueRollback<bool> guard(FRefusing, true);
    TDialogs::ErrBox(message);
    lineEdit()->setText(textFromValue(value()));
    if (OnBoxClosed)
        OnBoxClosed();
}

void TSizeSpinBox::keyPressEvent(QKeyEvent *Event)
{
    // Tested before the base class sees the key, which would otherwise correct the text quietly
    // without telling the user.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && !Takes(text())) {
        Refuse();
        selectAll();   // Enter stays on the box
        Event->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(Event);
    // Enter takes the size; it never goes on to apply the design.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        Event->accept();
}

void TSizeSpinBox::focusOutEvent(QFocusEvent *Event)
{
    // As with the page's other fields, only leaving the box inside its window
    // counts: the window losing activation (the message itself among others)
    // or a menu opening is no exit.
    const Qt::FocusReason reason = Event->reason();
    // Refuse puts the old text back at once, so the base class below finds a valid number. Only
    // the message waits for the end of the click.
    if (!FRefusing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !Takes(text()))
        Refuse(true);
    QDoubleSpinBox::focusOutEvent(Event);
}
