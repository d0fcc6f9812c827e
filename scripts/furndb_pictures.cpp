// Draws the explanatory pictures of the fitting kinds (app/resources/FurnDB)
// and the handle button's picture (app/resources/FrameFurn). Run once after a
// change and commit the pictures:
//   g++ -std=c++20 -fPIC scripts/furndb_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/furndb_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/furndb_pictures app/resources
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace {
// The painter of the picture being drawn. It is set in main just for the time of one drawing and
// is null otherwise, so the helpers below must not be called outside it.
QPainter *p = nullptr;
const QColor kLine(30, 30, 30);
const QColor kDim(20, 70, 160);

// These four choose the pen before a shape is drawn and switch filling off. Shape helpers call one
// of them first, so drawings need not restore the pen after a dimension or an arrow.
void Outline() { p->setPen(QPen(kLine, 2)); p->setBrush(Qt::NoBrush); }
void Thin() { p->setPen(QPen(kLine, 1)); p->setBrush(Qt::NoBrush); }
void Centre() { p->setPen(QPen(kLine, 1, Qt::DashDotLine)); p->setBrush(Qt::NoBrush); }
void DimPen() { p->setPen(QPen(kDim, 1)); p->setBrush(Qt::NoBrush); }

void Rect(double x, double y, double w, double h) { Outline(); p->drawRect(QRectF(x, y, w, h)); }
void Line(double x1, double y1, double x2, double y2) { Outline(); p->drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
void Circle(double cx, double cy, double r) { Outline(); p->drawEllipse(QPointF(cx, cy), r, r); }
void Ellipse(double cx, double cy, double rx, double ry) { Outline(); p->drawEllipse(QPointF(cx, cy), rx, ry); }
void Axis(double x1, double y1, double x2, double y2) { Centre(); p->drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
// A drilled hole seen from its end: circle and centre lines.
void Hole(double cx, double cy, double r)
{
    // The circle comes before the axes, since Axis leaves the dash-dot pen set. The axes stick out
    // 4 beyond the circle: a hole of radius 6 at x = 80 gets a line from 70 to 90.
    Thin();
    p->drawEllipse(QPointF(cx, cy), r, r);
    Axis(cx - r - 4, cy, cx + r + 4, cy);
    Axis(cx, cy - r - 4, cx, cy + r + 4);
}
// A hole in section: two parallel lines into the part.
void HoleSection(double x, double y, double w, double depth)
{
    // y is the open end and the hole runs down from it, y growing downwards. No line closes the
    // mouth, where the part's own outline runs. Centre 130 and width 8 give walls at 126 and 134.
    Thin();
    p->drawLine(QPointF(x - w / 2, y), QPointF(x - w / 2, y + depth));
    p->drawLine(QPointF(x + w / 2, y), QPointF(x + w / 2, y + depth));
    p->drawLine(QPointF(x - w / 2, y + depth), QPointF(x + w / 2, y + depth));
}

void Text(double x, double y, const QString &s)
{
    QFont f(QStringLiteral("DejaVu Sans"), 10);
    f.setBold(true);
    p->setFont(f);
    p->setPen(kDim);
    // x and y name the middle of the text, not its baseline, so callers can place labels without
    // measuring them.
    const QRectF r(x - 30, y - 10, 60, 20);
    p->drawText(r, Qt::AlignCenter, s);
}

void Arrow(QPointF tip, QPointF from)
{
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // Coinciding points give no direction, and dividing by the length would fail, so no head is
    // drawn.
    if (len < 1e-9)
        return;
    // u points along the arrow and n across it. The head is 7 long and 5 wide: a tip at (100, 50)
    // coming from (0, 50) has its base corners at (93, 52.5) and (93, 47.5).
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF a;
    a << tip << tip - u * 7 + n * 2.5 << tip - u * 7 - n * 2.5;
    p->setBrush(kDim);
    // The pen stays off afterwards, so Dim and Leader draw their lines before their arrows; Text
    // sets its own pen.
    p->setPen(Qt::NoPen);
    p->drawPolygon(a);
    p->setBrush(Qt::NoBrush);
}

// A dimension between two points, drawn Offset away from them (extension
// lines included), its letter in the middle outside.
void Dim(double x1, double y1, double x2, double y2, double Offset, const QString &Label)
{
    // The two points must differ, as their distance is a divisor. Their order decides the side:
    // for points given left to right a positive Offset lies below, for points given top to bottom
    // it lies to the left. A negative Offset or swapped points turn it round.
    const QPointF a(x1, y1), b(x2, y2);
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    const QPointF n(-d.y() / len, d.x() / len);
    const QPointF a2 = a + n * Offset, b2 = b + n * Offset;
    DimPen();
    // The sign carries gaps and label to the same side as the offset. Points at y = 150 with
    // Offset 22 give extension lines from 152 to 176, the dimension line at 172 and the label's
    // middle at 182.
    const double sgn = Offset < 0 ? -1 : 1;
    p->drawLine(a + n * sgn * 2, a2 + n * sgn * 4);
    p->drawLine(b + n * sgn * 2, b2 + n * sgn * 4);
    p->drawLine(a2, b2);
    // The second argument is the far end, so both heads point outwards to the extension lines.
    Arrow(a2, b2);
    Arrow(b2, a2);
    const QPointF m = (a2 + b2) / 2 + n * sgn * 10;
    Text(m.x(), m.y(), Label);
}
// A diameter or radius named by a leader from a point of the outline.
void Leader(double x, double y, double tx, double ty, const QString &Label)
{
    // The arrow touches x, y and the label sits at the other end, pushed away from the outline. A
    // leader from (126, 99) to (145, 80) puts its label at (155, 72).
    DimPen();
    p->drawLine(QPointF(x, y), QPointF(tx, ty));
    Arrow(QPointF(x, y), QPointF(tx, ty));
    Text(tx + (tx >= x ? 10 : -10), ty - 8, Label);
}

using TDraw = std::function<void()>;

void RollerBlock(bool Top)
{
    // Both variants share the block and differ in the edge the wheels sit on. At the top the block
    // starts at 100 with wheel centres at 100; at the bottom it starts at 70 with centres at 120.
    const double y0 = Top ? 100 : 70;
    Rect(30, y0, 150, 50);
    const double wy = Top ? y0 : y0 + 50;
    Circle(65, wy, 14);
    Circle(145, wy, 14);
    Axis(65, wy - 22, 65, wy + 22);
    Axis(145, wy - 22, 145, wy + 22);
    Dim(30, y0 + 50, 180, y0 + 50, Top ? 22 : 44, "L");
    Dim(180, y0, 180, y0 + 50, -18, "H");
    // Each variant needs its own offsets to keep clear of the wheels. At the top X1 runs at 64 and
    // X2 at 44. At the bottom X1 runs at 134, where the wheels end, and the offset of 0.1 leaves
    // its line practically on the given points.
    Dim(30, Top ? y0 - 14 : y0 + 64, 65, Top ? y0 - 14 : y0 + 64, Top ? -22 : 0.1, "X1");
    Dim(30, Top ? y0 - 14 : y0, 145, Top ? y0 - 14 : y0, Top ? -42 : -22, "X2");
    Dim(30, Top ? y0 + 50 : y0, 30, wy, Top ? 20 : -20, "Y");
    Rect(218, y0, 18, 50);
    Dim(218, y0 + 50, 236, y0 + 50, 22, "B");
}

void Castle(bool Key)
{
    Rect(40, 60, 120, 90);       // the body sunk into the door
    Rect(160, 40, 14, 130);      // the front plate
    Rect(174, 95, 26, 20);       // the bolt
    Dim(40, 150, 160, 150, 22, "L1");
    Dim(174, 40, 174, 170, -18, "L2");
    // Equal points on opposite edges: L1 runs below the body and Z1 above it, so the two letters
    // don't collide.
    Dim(40, 60, 160, 60, -14, "Z1");
    Dim(174, 115, 200, 115, 26, "Z2");
    Dim(160, 170, 174, 170, 36, "S");
    Hole(70, 80, 4);
    Hole(70, 130, 4);
    // The lock and key pictures share all the rest, so a change above alters both.
    if (Key) {
        Hole(120, 105, 9);
        Leader(126, 99, 145, 80, "D1");
    }
}

void Strip(int Kind)
{
    // Sections of the strips: a bulb, a brush, a lip over an edge.
    Rect(50, 110, 140, 10);
    // The bulb's centre is at 100 with a half height of 10, so it just touches the base at 110.
    // The 14 bristles run from x = 58 to 188, within the base from 50 to 190. Any other Kind gets
    // the lip at the right end.
    if (Kind == 0)
        Ellipse(120, 100, 26, 10);
    else if (Kind == 1)
        for (int i = 0; i < 14; ++i)
            Line(58 + i * 10, 110, 58 + i * 10, 84);
    else
        Rect(180, 70, 10, 40);
    Dim(50, 120, 190, 120, 26, "B");
    Dim(50, 110, 50, 120, 24, "S");
}

void Rail(bool TopRail, bool MountTop, bool Cut)
{
    // A rail's section: a base strip with two guides, turned by where it sits.
    const double y = MountTop ? 60 : 140, s = MountTop ? 1 : -1;
    Rect(40, MountTop ? y : y - 14, 170, 14);
    for (double gx : {80.0, 160.0}) {
        const double gy = y + s * 14;
        // The guide length is repeated in h below, and x is offset to suit it, so the three must
        // change together.
        Line(gx, gy, gx, gy + s * (TopRail ? 50 : 24));
        Line(gx + 8, gy, gx + 8, gy + s * (TopRail ? 50 : 24));
    }
    Dim(40, y, 210, y, -s * 18, "b");
    // The points run away from the base, down or up by s. Turning the offset's sign with them
    // keeps h at x = 230 in both positions.
    Dim(210, y, 210, y + s * (14 + (TopRail ? 50 : 24)), s * -20, "h");
    // The offset clears the guides by 20: for a top rail mounted at the top they end at 124 and
    // the line runs at 144.
    Dim(40, y + s * 14, 80, y + s * 14, s * (TopRail ? 70 : 44), "x");
    if (Cut) {
        // The part of the rail cut back to the niche.
        p->setPen(QPen(kLine, 1, Qt::DashLine));
        p->drawLine(QPointF(25, 30), QPointF(25, 190));
        Text(25, 20, QStringLiteral("✂"));
    }
}

void Support(int Holes)
{
    Rect(70, 40, 120, 16);            // the plate
    Rect(115, 56, 30, 110);           // the leg
    Rect(100, 166, 60, 12);           // the foot
    // The depth equals the plate's thickness of 16, so the hole goes right through. It is drawn
    // for any number of holes, and Holes counts just the further ones.
    HoleSection(130, 40, 8, 16);
    Leader(134, 50, 175, 80, "D");
    if (Holes > 0) {
        HoleSection(85, 40, 8, 16);
        Leader(89, 40, 60, 26, "D1");
        Dim(70, 56, 70, 40, -18, "H1");
    }
    if (Holes == 3) {
        HoleSection(105, 40, 10, 16);
        Leader(110, 38, 150, 22, "D2");
    }
    // Three holes get no L1: Support(3) draws sections at 85, 105 and 175 besides the middle one,
    // while 2 and 4 draw 85 and 175 with L1 between them.
    if (Holes == 2 || Holes == 4)
        Dim(85, 40, 175, 40, -20, "L1");
    if (Holes == 4)
        Dim(85, 184, 175, 184, 14, "L2");
    if (Holes > 1)
        HoleSection(175, 40, 8, 16);
}

void Saddle(int Holes)
{
    // A rail saddle: the holder and its fixing to the side.
    Rect(60, 60, 30, 120);                // the side
    Rect(90, 100, 90, 18);                // the arm
    Circle(165, 92, 10);                  // the rod rest
    Line(50, 180, 200, 180);              // the floor of the niche
    // Measured from the top of the arm at 100 down to the floor at 180, on the right and away from
    // the hole dimensions.
    Dim(180, 100, 180, 180, -30, "Высота");
    if (Holes > 0) {
        HoleSection(75, 80, 10, 15);
        Leader(80, 80, 110, 60, "D");
        Dim(60, 80, 60, 95, 18, "H");
    }
    if (Holes > 1) {
        HoleSection(75, 150, 10, 15);
        // A joins the mouths of the two holes, 80 to 150. Its offset of 40 puts it at x = 20,
        // outside H at x = 42.
        Dim(60, 80, 60, 150, 40, "A");
    }
}

void Suspension(int Kind)
{
    // A cabinet hanger on its wall: the plate, the hook and the fixing holes.
    Rect(30, 40, 20, 150);   // the wall or side in section
    Rect(50, 70, 110, 60);   // the hanger
    Line(160, 80, 190, 80);
    Line(190, 80, 190, 110);
    // The wall, hanger and hook above are common to all kinds; a case adds its own holes and
    // letters. Dimensions from the same edge are nested by offset, such as X1 at y = 146 and X2 at
    // y = 166.
    switch (Kind) {
    case 0: // front wall
        Hole(80, 100, 6);
        Leader(86, 94, 100, 60, "D");
        Dim(50, 130, 80, 130, 16, "X1");
        Dim(50, 130, 160, 130, 36, "X2");
        Dim(160, 70, 160, 100, -20, "Y1");
        Dim(160, 70, 160, 130, -44, "Y2");
        Dim(190, 80, 190, 110, -18, "A");
        Dim(160, 80, 190, 80, -16, "B");
        Text(80, 175, QStringLiteral("H"));
        break;
    case 1: // rear wall
        Hole(75, 100, 6);
        Hole(135, 100, 4);
        Leader(81, 94, 95, 58, "D");
        Leader(139, 96, 150, 58, "D1");
        Dim(50, 130, 75, 130, 16, "X1");
        Dim(50, 130, 135, 130, 36, "X2");
        // These are bare labels without dimension lines, Y1 at y = 50 down to Y5 at y = 162.
        for (int i = 0; i < 5; ++i)
            Text(215, 50 + i * 28, QStringLiteral("Y%1").arg(i + 1));
        Text(110, 178, QStringLiteral("H"));
        break;
    case 2: // cut into the rear
        Rect(50, 150, 60, 20);
        Dim(50, 170, 110, 170, 16, "A");
        Dim(110, 150, 110, 170, -16, "B");
        Hole(90, 100, 6);
        Leader(96, 94, 120, 55, "D");
        Text(140, 110, QStringLiteral("H"));
        break;
    // This kind shows the plank alone and carries no letters.
    case 3: // plank on the side
        Rect(60, 140, 100, 10);
        break;
    case 4: // corner on the cover
        Hole(100, 100, 6);
        Leader(106, 94, 130, 55, "D");
        Dim(160, 80, 190, 80, -16, "B");
        break;
    default: // hinge on the side
        Hole(75, 100, 5);
        Hole(135, 100, 5);
        Leader(80, 95, 90, 55, "D1");
        Leader(140, 95, 150, 55, "D2");
        Dim(50, 130, 75, 130, 16, "X1");
        Dim(50, 130, 135, 130, 36, "X2");
        Dim(160, 70, 160, 100, -20, "Y1");
        Dim(160, 70, 160, 130, -44, "Y2");
        Dim(190, 80, 190, 110, -18, "A");
        Dim(160, 80, 190, 80, -16, "B");
        Text(60, 178, QStringLiteral("H1  H2"));
        break;
    }
}

void Rod(int Kind)
{
    // A rod held between two sides: the holder on the side and the rod section.
    Rect(30, 30, 16, 170);     // the side
    Rect(46, 60, 40, 60);      // the holder
    // Kinds 1 and 2 show an oval section, 0 and 3 a round one. The tests below add or leave out
    // dimensions for single kinds, so a new Kind has to be checked against each of them.
    if (Kind == 1 || Kind == 2)
        Ellipse(66, 90, 12, 18);
    else
        Circle(66, 90, 13);
    Line(86, 90, 220, 90);
    Dim(46, 60, 86, 60, -16, "Z");
    // The wall ends at y = 200, so the tiny offset lets the line run right under it.
    if (Kind != 1)
        Dim(30, 200, 66, 200, 0.1, "X");
    // Given from bottom to top, so the positive offsets put Y1 and Y2 on the right, at x = 70 and
    // x = 96.
    Dim(46, 90, 46, 60, 24, "Y1");
    Dim(46, 120, 46, 60, 50, "Y2");
    if (Kind == 1)
        Dim(86, 60, 86, 120, -20, "Y3");
    if (Kind == 3)
        Dim(86, 150, 220, 150, 14, "L");
    HoleSection(56, 150, 8, 14);
    // Kind 3 has a single fixing hole, named D; the others have a pair, D1 and D2.
    Leader(60, 150, 100, 160, Kind == 3 ? "D" : "D1");
    if (Kind != 3) {
        HoleSection(76, 150, 8, 14);
        Leader(80, 152, 110, 180, "D2");
    }
    if (Kind == 1 || Kind == 2) {
        Hole(150, 130, 5);
        Leader(155, 125, 170, 112, "D3");
    }
}

void Profile(int Kind)
{
    // Profile sections: separator (an H between two inserts), connector, end profile.
    if (Kind == 0) {
        Rect(60, 60, 120, 16);
        Rect(60, 130, 120, 16);
        Rect(110, 76, 20, 54);
        Dim(60, 60, 110, 60, -18, "X1");
        Dim(60, 60, 180, 60, -40, "X2");
        // Y1 is the clear gap between the flanges, 76 to 130, and T below is the web's width, 110
        // to 130.
        Dim(180, 76, 180, 130, -20, "Y1");
        Dim(110, 146, 130, 146, 16, "T");
    } else if (Kind == 1) {
        Rect(40, 90, 160, 30);
        Rect(110, 60, 20, 90);
        // X1 and X2 stop at the faces of the cross piece, 110 and 130, so its width belongs to
        // neither.
        Dim(40, 120, 110, 120, 24, "X1");
        Dim(130, 120, 200, 120, 24, "X2");
    } else {
        Rect(50, 40, 30, 150);
        Rect(80, 40, 100, 14);
        Rect(80, 176, 100, 14);
        Dim(50, 40, 80, 40, -16, "X1");
        Dim(50, 40, 180, 40, -36, "X2");
        // Y1 is the inner opening, 54 to 176, and Y2 the full outer height, 40 to 190. Y2 is given
        // from bottom to top, so its negative offset puts it on the left.
        Dim(180, 54, 180, 176, -20, "Y1");
        Dim(50, 190, 50, 40, -20, "Y2");
        Dim(80, 190, 180, 190, 16, "T");
        // Kind 3 is the drawing of kind 2 with four more letters, so a change above shows in both
        // pictures.
        if (Kind == 3) {
            Text(130, 80, QStringLiteral("Hp"));
            Text(130, 100, QStringLiteral("Sp"));
            Text(130, 130, QStringLiteral("Ha"));
            Text(130, 150, QStringLiteral("Sa"));
        }
    }
}

void Lift(bool Main)
{
    if (Main) {
        Rect(30, 30, 16, 170);          // the side
        Rect(46, 30, 170, 14);          // the flap door, opened
        Line(60, 150, 150, 44);         // the lift's arm
        Rect(50, 140, 30, 30);          // the mount on the side
        Rect(140, 44, 40, 10);          // the plate on the door
        // X ends at 65, the middle of the mount that spans 50 to 80, and not at its edge.
        Dim(46, 155, 65, 155, 30, "X");
        Dim(46, 170, 46, 140, -24, "Y");
        Dim(140, 54, 180, 54, 18, "L");
        Dim(216, 30, 216, 44, -16, "S");
        Dim(46, 30, 140, 30, -16, "Xp");
        Dim(180, 44, 180, 54, -40, "Yp");
        for (int i = 0; i < 4; ++i)
            Text(90 + i * 30, 190, QStringLiteral("T%1").arg(i + 1));
    } else {
        Rect(30, 20, 200, 80);
        // Four holes from x = 60 in steps of 45, the last at 195, with their X and Y letters above
        // and below.
        for (int i = 0; i < 4; ++i) {
            Hole(60 + i * 45, 60, 5);
            Text(60 + i * 45, 30, QStringLiteral("X%1").arg(i + 1));
            Text(60 + i * 45, 85, QStringLiteral("Y%1").arg(i + 1));
        }
        Rect(30, 130, 200, 20);
        for (int i = 0; i < 3; ++i) {
            // The depth of 14 stays short of the part's 20, so these holes are blind.
            HoleSection(70 + i * 60, 130, 10, 14);
            // One arg call replaces both %1 markers, so the second label reads "D2 H2".
            Text(70 + i * 60, 170, QStringLiteral("D%1 H%1").arg(i + 1));
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    // Must exist before text is drawn, since Qt's fonts depend on it.
    QGuiApplication app(argc, argv);
    // Without an argument the path is relative to the current directory, so the program then has
    // to be started from the folder that holds app.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/resources");
    // The key becomes the file name, so renaming one writes a new file and leaves the old one on
    // disk. Keys must be unique: a map silently drops a repeated one, and its picture would never
    // be drawn.
    std::map<QString, TDraw> pictures{
        {"RollerBlockTopParams", [] { RollerBlock(true); }},
        {"RollerBlockBottomParams", [] { RollerBlock(false); }},
        {"CastleLock", [] { Castle(false); }},
        {"CastleKey", [] { Castle(true); }},
        {"PlankParams", [] {
             Rect(40, 80, 180, 40);
             Rect(40, 120, 180, 10);
             for (double x : {70.0, 130.0, 190.0})
                 Hole(x, 100, 5);
             Dim(40, 130, 220, 130, 20, "L");
             Dim(220, 80, 220, 120, -18, "B");
             Dim(40, 120, 40, 130, 16, "S1");
             // S2 runs from the plank's end at 40 to the centre of the first hole at 70.
             Dim(40, 80, 70, 80, -16, "S2");
         }},
        {"HandleBracketType", [] {
             QPainterPath arc;
             arc.moveTo(20, 60);
             arc.cubicTo(20, 10, 120, 10, 120, 60);
             // The path is drawn directly on the painter, so the pen has to be chosen here. The
             // control points at y = 10 only pull the curve: its top is at 22.5.
             Outline();
             p->drawPath(arc);
             Line(10, 60, 130, 60);
             Line(20, 100, 20, 150);
             Line(20, 100, 120, 100);
             Line(120, 100, 120, 150);
             Line(10, 150, 130, 150);
         }},
        {"HandleBracket", [] {
             Rect(30, 140, 200, 14);                 // the door
             Line(60, 140, 60, 90);
             Line(200, 140, 200, 90);
             Line(50, 90, 210, 90);
             Line(50, 76, 210, 76);
             Line(50, 76, 50, 90);
             Line(210, 76, 210, 90);
             // The axes run on through the door to y = 170, where the points of L begin.
             Axis(60, 60, 60, 170);
             Axis(200, 60, 200, 170);
             Dim(60, 170, 200, 170, 16, "L");
             Dim(210, 76, 210, 90, -16, "D");
             Leader(60, 115, 90, 115, "D1");
         }},
        {"HandleSinkRoundParams", [] {
             Circle(90, 90, 50);
             Circle(90, 90, 40);
             // The points lie at the height of the centre, so the offset of 70 has to exceed the
             // outer radius of 50; the line then runs at 160, below the circle's end at 140.
             Dim(40, 90, 140, 90, 70, "D");
             Rect(170, 40, 40, 100);
             HoleSection(200, 60, 0.1, 0.1);
             Rect(190, 65, 20, 50);
             Dim(190, 65, 210, 65, -16, "H");
         }},
        {"HandleSinkRectangularParams", [] {
             Outline();
             p->drawRoundedRect(QRectF(30, 50, 140, 80), 16, 16);
             Dim(30, 130, 170, 130, 20, "L");
             Dim(170, 50, 170, 130, -20, "H");
             Leader(35, 55, 20, 30, "R");
             Rect(195, 40, 30, 110);
             Rect(210, 60, 15, 70);
             Dim(210, 60, 225, 60, -16, "H");
         }},
        {"LiftMain", [] { Lift(true); }},
        {"LiftAdd", [] { Lift(false); }},
        {"ProfileAmortizedParams", [] { Strip(0); }},
        {"ProfileDustParams", [] { Strip(1); }},
        {"ProfileMaskParams", [] { Strip(2); }},
        {"ProfileSeparatorParams", [] { Profile(0); }},
        {"ProfileConnectorParams", [] { Profile(1); }},
        {"ProfileEndParamsVertical", [] { Profile(2); }},
        {"ProfileEndParamsAll", [] { Profile(3); }},
        {"RailTop_Top", [] { Rail(true, true, false); }},
        {"RailTop_Bottom", [] { Rail(true, false, false); }},
        {"RailTop_Top_Cut", [] { Rail(true, true, true); }},
        {"RailTop_Bottom_Cut", [] { Rail(true, false, true); }},
        {"RailBottom_Top", [] { Rail(false, true, false); }},
        {"RailBottom_Bottom", [] { Rail(false, false, false); }},
        {"RailBottom_Top_Cut", [] { Rail(false, true, true); }},
        {"RailBottom_Bottom_Cut", [] { Rail(false, false, true); }},
        {"RodTubeCircleParams", [] { Rod(0); }},
        {"RodTubeEllipseSideParams", [] { Rod(1); }},
        {"RodTubeEllipseTopParams", [] { Rod(2); }},
        {"RodTelescopicParams", [] { Rod(3); }},
        {"Saddle_holes0", [] { Saddle(0); }},
        {"Saddle_holes1", [] { Saddle(1); }},
        {"Saddle_holes2", [] { Saddle(2); }},
        {"Support_0_holes", [] { Support(0); }},
        {"Support_2_holes", [] { Support(2); }},
        {"Support_3_holes", [] { Support(3); }},
        {"Support_4_holes", [] { Support(4); }},
        {"LightParams", [] {
             Rect(30, 80, 200, 20);
             Rect(100, 100, 60, 20);
             // The opening is as deep as the panel is thick and spans 100 to 160, the same width
             // as the body below it and as D.
             HoleSection(130, 80, 60, 20);
             Dim(100, 80, 160, 80, -20, "D");
         }},
        {"SuspensionFrontWallParams", [] { Suspension(0); }},
        {"SuspensionRearWallParams", [] { Suspension(1); }},
        {"SuspensionCutOnRearParams", [] { Suspension(2); }},
        {"SuspensionPlankOnSideParams", [] { Suspension(3); }},
        {"SuspensionCornetOnCoverParams", [] { Suspension(4); }},
        {"SuspensionHingeOnSideParams", [] { Suspension(5); }},
        {"ClipParams", [] {
             Rect(30, 120, 200, 18);                 // the panel
             Rect(90, 70, 60, 50);                   // the clip
             // Goes 12 deep into a panel of 18, and H at the left edge repeats that depth, 120 to
             // 132; change both together.
             HoleSection(120, 120, 10, 12);
             Leader(125, 126, 170, 170, "D");
             Dim(30, 138, 120, 138, 30, "X");
             Dim(150, 70, 150, 120, -20, "Y");
             Dim(30, 120, 30, 132, 16, "H");
         }},
    };
    const auto draw = [](const QString &File, QSize Size, const TDraw &Draw) {
        QImage img(Size, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so without this the background would be random.
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        // The helpers reach the painter through p. It is cleared again before the local painter
        // goes, so no dangling pointer is left for the next picture.
        p = &painter;
        Draw();
        p = nullptr;
        // Painting has to be finished before the image is saved.
        painter.end();
        return img.save(File, "PNG", 9);
    };
    // The results are not tested here: if a folder can't be made, the saves into it fail and are
    // counted below.
    QDir().mkpath(root + QStringLiteral("/FurnDB"));
    QDir().mkpath(root + QStringLiteral("/FrameFurn"));
    int failed = 0;
    for (const auto &[name, fn] : pictures) {
        // The one smaller picture: its drawing ends at x = 130 and y = 150, while the others are
        // laid out for 260 by 220.
        const QSize size = name == QLatin1String("HandleBracketType") ? QSize(140, 170) : QSize(260, 220);
        // A failed save adds 1 and the loop goes on, so one bad file does not stop the rest.
        failed += !draw(root + QStringLiteral("/FurnDB/") + name + QStringLiteral(".png"), size, fn);
    }
    // Drawn outside the map because it goes into another folder.
    failed += !draw(root + QStringLiteral("/FrameFurn/HandleButton.png"), QSize(260, 220), [] {
        Circle(80, 100, 40);
        Circle(80, 100, 16);
        Dim(40, 100, 120, 100, 60, "D");
        Rect(160, 150, 80, 12);
        Rect(180, 110, 40, 40);
        Dim(180, 110, 220, 110, -16, "D1");
    });
    // The exit status is the number of pictures that could not be saved, so 0 means success.
    return failed;
}
