// Framed signs: framed texts 20..22 and note frames 23..30.
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/SpecznakParts.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <cmath>


namespace {

// The box of a framed text: drawn (Draw) or previewed.
void FramedBox(bool Draw, const Pnt &Anchor, const QString &Text, double DY, double DX)
{
    const double h = signparts::H();
    const double w = SignTextWidth(Text);
    // A text under 6 mm wide gets a fixed 10 mm box and is centred in it; a wider one gets 2 mm on
    // either side. The two rules meet at 6 mm (6 + 4 = 10, offset 2), so the box does not jump
    // while the text grows. A 4 mm text starts 3 mm in. h is paper millimetres and still needs
    // SignMm, while w is already in drawing units.
    const bool narrow = w < SignMm(6);
    const double width = narrow ? SignMm(10) : w + SignMm(4);
    const double offset = narrow ? (SignMm(10) - w) / 2 : SignMm(2);
    const double height = SignMm(h + 5);
    // C becomes the lower left corner of the box. It is shifted so that the anchor lies on the
    // side the leader comes from and the box continues in the direction (DX, DY).
    Pnt C = Anchor;
    const bool dx0 = RealEqual(DX, 0), dy0 = RealEqual(DY, 0);
    // An upright leader meets the middle of the bottom or top edge. This test comes first, so a
    // direction of (0, 0) also ends here and puts the box above the anchor.
    if (dx0) {
        C.xp -= width / 2;
        if (DY < 0)
            C.yp -= height;
    } else if (dy0) {
        // For a level leader the anchor is h mm above the bottom edge and 5 mm below the top one.
        C.yp -= SignMm(h);
        if (DX < 0)
            C.xp -= width;
    } else {
        // A slanting leader meets a corner: with DX < 0 and DY > 0 the anchor is the lower right
        // corner.
        if (DX < 0)
            C.xp -= width;
        if (DY < 0)
            C.yp -= height;
    }
    if (Draw)
        signparts::Text(true, Pnt{C.xp + offset, C.yp + SignMm(2.5)}, Text, 0, SignSuzhenie());
    const Pnt c2{C.xp + width, C.yp}, c3{C.xp + width, C.yp + height}, c4{C.xp, C.yp + height};
    signparts::Line(Draw, C, c2);
    signparts::Line(Draw, c2, c3);
    signparts::Line(Draw, c3, c4);
    signparts::Line(Draw, c4, C);
}

// Flat frames set their cells in a row from left to right; the other numbers stack them upwards
// with the texts turned by 90 degrees.
bool NoteFlat(int Number)
{
    return Number >= 23 && Number <= 26;
}

} // namespace

void BuildFramedText(const Pnt &Anchor, const QString &Text, double DY, double DX)
{
    FramedBox(true, Anchor, Text, DY, DX);
}

void BuildFramedTextAtLeaderEnd(bool Draw, const Pnt &Anchor, const LIN *LastSegment, const QString &Text)
{
    // The direction is end minus start of the segment, so its points must run towards the anchor;
    // a reversed segment would put the box over the leader.
    if (LastSegment)
        FramedBox(Draw, Anchor, Text, LastSegment->yl2() - LastSegment->yl1(), LastSegment->xl2() - LastSegment->xl1());
    else
        FramedBox(Draw, Anchor, Text, 1, 1);
}

uint16_t SignLeaderEndType(int Number)
{
    switch (Number) {
    case 20:
    case 24:
    case 28: return 13;
    case 21:
    case 25:
    case 29: return 1;
    default: return 0;
    }
}

void BuildFramedLeader(bool Draw, int Number, std::span<const Pnt> Points, const QString &Text1, int EndStart)
{
    // Points.back() below needs at least one point.
    if (Points.empty())
        return;
    const uint16_t end = EndStart >= 0 ? uint16_t(EndStart) : uint16_t(Number == 20 ? 13 : 1);
    LIN last;
    bool any = false;
    // Sign 22 has no leader: further points are ignored, and the box at the last point takes the
    // default direction, up and to the right. The same happens to the other signs when a single
    // point is given.
    if (Number != 22)
        for (size_t i = 0; i + 1 < Points.size(); ++i) {
            signparts::Line(Draw, Points[i], Points[i + 1], 2, i == 0 ? end : 0, 0);
            last = LIN{Points[i], Points[i + 1]};
            any = true;
        }
    BuildFramedTextAtLeaderEnd(Draw, Points.back(), any ? &last : nullptr, Text1);
}

void BuildNoteSign(int Number, const Pnt &Anchor, const QString &Text1, const QString &Text2, const QString &Text3,
                   const QString &Text4, double DY, double DX)
{
    // The sign of Number carries the draw flag, so the layout below has to be chosen by its
    // absolute value: -25 previews the flat frame of 25.
    const bool draw = Number > 0;
    const bool flat = NoteFlat(std::abs(Number));
    const QString *texts[4] = {&Text1, &Text2, &Text3, &Text4};
    double widths[4] = {};
    double cells[4] = {};
    double L = 0;
    // Empty texts take no cell, so the frame closes up around the others. Texts 4 mm and 20 mm
    // wide give cells of 10 and 24 mm and a length L of 34 mm.
    for (int i = 0; i < 4; ++i) {
        if (texts[i]->isEmpty())
            continue;
        widths[i] = SignTextWidth(*texts[i]);
        cells[i] = widths[i] < SignMm(6) ? SignMm(10) : widths[i] + SignMm(4);
        L += cells[i];
    }
    if (L <= 0)
        return;   // no texts: no frame
    const double h = signparts::H();
    const double across = SignMm(h + 5);
    // DX, DY of (almost) 0 count as positive.
    const bool left = DX < 0 && !RealEqual(DX, 0), down = DY < 0 && !RealEqual(DY, 0);
    // For a flat frame (x, y) becomes the lower left corner. For an upright one it becomes the
    // lower right corner, since the cells are drawn from x to x - across; that is why the upright
    // frame moves by across when it lies to the right of the anchor and stays when it lies to the
    // left.
    double x = Anchor.xp, y = Anchor.yp;
    if (!left && !down) {
        if (!flat)
            x += across;
    } else if (left && !down) {
        if (flat)
            x -= L;
    } else if (left && down) {
        if (flat) {
            x -= L;
            y -= across;
        } else
            y -= L;
    } else {
        if (flat)
            y -= across;
        else {
            x += across;
            y -= L;
        }
    }
    if (flat) {
        const double ty = y + SignMm(2.5);
        signparts::Line(draw, Pnt{x, y}, Pnt{x, y + across});
        double at = x;
        // Each cell draws the line at its far end, so the last of these lines is also the closing
        // side of the frame.
        for (int i = 0; i < 4; ++i) {
            if (texts[i]->isEmpty())
                continue;
            const double start = at + (widths[i] < SignMm(6) ? (SignMm(10) - widths[i]) / 2 : SignMm(2));
            // A text starting with one of these codes is made at 0.7 of the height. The cells
            // measured in the first loop stay as they are, and the upright layout has no such
            // reduction.
            const bool reduced = texts[i]->startsWith(QStringLiteral("&2&")) || texts[i]->startsWith(QStringLiteral("&3&"));
            if (draw)
                signparts::Text(true, Pnt{start, ty}, *texts[i], 0, 1.0, reduced ? 0.7 * h : h);
            at += cells[i];
            signparts::Line(draw, Pnt{at, y}, Pnt{at, y + across});
        }
        signparts::Line(draw, Pnt{x, y}, Pnt{x + L, y});
        signparts::Line(draw, Pnt{x + L, y + across}, Pnt{x, y + across});
    } else {
        // The text is turned by 90 degrees, so its letters rise to the left; the start point is
        // therefore 2.5 mm inside the right edge.
        const double tx = x - SignMm(2.5);
        signparts::Line(draw, Pnt{x, y}, Pnt{x - across, y});
        double at = y;
        for (int i = 0; i < 4; ++i) {
            if (texts[i]->isEmpty())
                continue;
            const double start = at + (widths[i] < SignMm(6) ? (SignMm(10) - widths[i]) / 2 : SignMm(2));
            if (draw)
                signparts::Text(true, Pnt{tx, start}, *texts[i], M_PI / 2);
            at += cells[i];
            signparts::Line(draw, Pnt{x, at}, Pnt{x - across, at});
        }
        signparts::Line(draw, Pnt{x, y}, Pnt{x, y + L});
        signparts::Line(draw, Pnt{x - across, y + L}, Pnt{x - across, y});
    }
}

void BuildNoteLeader(bool Draw, int Number, std::span<const Pnt> Points, const Pnt &Direction,
                     const std::array<QString, 4> &Texts, int EndStart)
{
    if (Points.empty())
        return;
    const uint16_t end = EndStart >= 0 ? uint16_t(EndStart) : SignLeaderEndType(Number);
    for (size_t i = 0; i + 1 < Points.size(); ++i)
        signparts::Line(Draw, Points[i], Points[i + 1], 2, i == 0 ? end : 0, 0);
    // Unlike the framed texts, the side comes from the direction grip and not from the last leader
    // segment, so the frame can be turned without moving the leader.
    BuildNoteSign(Draw ? Number : -Number, Points.back(), Texts[0], Texts[1], Texts[2], Texts[3], Direction.yp,
                  Direction.xp);
}

double NoteSignTextHeight(const TSpecznak &Sign)
{
    // Heights are collected in nested order, and BuildNoteSign adds no element for an empty text,
    // so a place here counts the texts present and not the arguments Text1 to Text4. With three
    // texts the third one decides; a single text gives 0, which a caller must take as no height
    // read.
    std::vector<double> heights;
    for (int i = 0; i < Sign.Structur.Count(); ++i)
        if (const StrTxtNew *t = signparts::TextOf(Sign, i))
            heights.push_back(t->hsim);
    if (heights.size() >= 4)
        return heights[3];
    if (heights.size() >= 2)
        return heights.back();
    return 0;
}
