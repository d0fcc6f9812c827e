/*
 * Draws the lines of a sheet's border and title block, then calls DrawStampExtraTexts for the
 * texts. Constant tables hold the segments in millimetres from a local origin; ShtampLines shifts
 * them, converts them to drafting units and adds them to the thread's result buffer.
 * DrawStampAndFrame picks the tables by form, orientation and auxiliary columns. The tables leave
 * out edges that coincide with the inner frame, so moving the frame or an origin opens the boxes.
 */
#include "draft2d/annotation/KomShtamp.h"

#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/typePrim.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <cmath>
#include <span>

namespace {

// One line in millimetres, relative to the origin passed to ShtampLines.
struct TShtampSeg
{
    double X1, Y1, X2, Y2;
};

// Drawing form, first sheet: thin.
constexpr TShtampSeg ShtampTableA[] = {
    {140, 35, 140, 20}, {145, 20, 145, 35}, {0, 5, 65, 5},   {65, 10, 0, 10},  {0, 15, 65, 15},
    {65, 20, 0, 20},    {0, 25, 65, 25},    {65, 40, 0, 40}, {0, 45, 65, 45}, {65, 50, 0, 50},
};
// Drawing form, first sheet: thick; 16..20 only with the auxiliary columns.
constexpr TShtampSeg ShtampTableB[] = {
    {7, 30, 7, 55},      {17, 55, 17, 0},     {40, 0, 40, 55},     {55, 55, 55, 0},     {65, 0, 65, 55},
    {135, 40, 135, 0},   {150, 20, 150, 40},  {155, 20, 155, 15},  {167, 40, 167, 20},  {135, 20, 185, 20},
    {185, 15, 65, 15},   {65, 40, 185, 40},   {185, 35, 135, 35},  {65, 35, 0, 35},     {0, 30, 65, 30},
    {0, 55, 185, 55},    {185, 65, 65, 65},   {65, 65, 65, 55},    {65, 55, 0, 55},     {0, 55, 0, 0},
};
// Stands in for segments 16..20 of ShtampTableB: the block's top and left edges, without the box
// from 55 to 65 above them.
constexpr TShtampSeg ShtampNoColumns[] = {{185, 55, 0, 55}, {0, 55, 0, 0}};
// Following sheets: thick, after one thin segment.
constexpr TShtampSeg ShtampTableC[] = {
    {0, 0, 0, 15},   {0, 15, 185, 15}, {175, 15, 175, 0}, {175, 8, 185, 8}, {65, 5, 0, 5},
    {65, 0, 65, 15}, {55, 15, 55, 0},  {40, 0, 40, 15},   {17, 15, 17, 0},  {7, 0, 7, 15},
};
// Text document, first sheet: 1..7 thin, 8..20 thick.
constexpr TShtampSeg ShtampTableD[] = {
    {140, 20, 140, 15}, {145, 15, 145, 20}, {0, 5, 65, 5},      {65, 10, 0, 10},    {0, 15, 65, 15},
    {65, 20, 0, 20},    {0, 35, 65, 35},    {17, 0, 17, 40},    {40, 40, 40, 0},    {55, 0, 55, 40},
    {65, 40, 65, 0},    {135, 0, 135, 25},  {150, 25, 150, 15}, {167, 15, 167, 25}, {185, 15, 135, 15},
    {135, 20, 185, 20}, {185, 25, 0, 25},   {0, 30, 65, 30},    {185, 40, 0, 40},   {0, 40, 0, 0},
};
// The designation box at the upper left (origin (20, H - 19)) and at the
// upper right (origin (W - 19, H - 5)), with and without the columns.
constexpr TShtampSeg ShtampBoxLeftColumns[] = {
    {0, 0, 137, 0}, {137, 0, 137, 14}, {137, 7, 84, 7}, {84, 14, 84, 0}, {70, 0, 70, 14}};
constexpr TShtampSeg ShtampBoxLeft[] = {{0, 0, 70, 0}, {70, 0, 70, 14}};
constexpr TShtampSeg ShtampBoxRightColumns[] = {
    {0, 0, 0, -137}, {0, -137, 14, -137}, {7, -137, 7, -84}, {0, -84, 14, -84}, {14, -70, 0, -70}};
constexpr TShtampSeg ShtampBoxRight[] = {{0, 0, 0, -70}, {0, -70, 14, -70}};
// The left margin (origin (8, 5)), and its upper part with the columns.
constexpr TShtampSeg ShtampMargin[] = {
    {12, 0, 0, 0},   {0, 0, 0, 145},   {0, 145, 12, 145}, {5, 145, 5, 0},
    {12, 25, 0, 25}, {0, 60, 12, 60}, {12, 85, 0, 85},    {0, 110, 12, 110},
};
// Meets the frame's top only on a sheet 297 high: 5 + 287 = 292 = H - 5.
constexpr TShtampSeg ShtampMarginColumns[] = {
    {12, 167, 0, 167}, {0, 167, 0, 287}, {0, 287, 12, 287}, {5, 287, 5, 167}, {0, 227, 12, 227}};

// LineType picks both the line style and its colour, so it must be a valid index into
// LineTypeColors. Without a result buffer nothing is drawn.
void ShtampLines(std::span<const TShtampSeg> Segs, double Dx, double Dy, int LineType)
{
    TDraftState &s = DraftState();
    if (!s.OutBufer)
        return;
    const TPColor colour = s.LineTypeColors[size_t(LineType)];
    for (const TShtampSeg &g : Segs) {
        LIN l;
        // Dividing by mstb turns paper millimetres into drafting units: at mstb = 2, a point at
        // 185 mm is stored as 92.5.
        l.pl1 = {(Dx + g.X1) / s.mstb, (Dy + g.Y1) / s.mstb};
        l.pl2 = {(Dx + g.X2) / s.mstb, (Dy + g.Y2) / s.mstb};
        AddLin(s.OutBufer, colour, LineType, 0, 0, -1, l);
    }
}

} // namespace

void DrawStampAndFrame(const TListStamp &List, double W, double H)
{
    W = std::trunc(W);
    H = std::trunc(H);
    // Form 1 is the first sheet of a drawing and form 3 that of a text document. Forms 2 and 4 are
    // following sheets and share one grid.
    const bool first = List.NomerStamp == 1 || List.NomerStamp == 3;
    const bool drawing = List.NomerStamp <= 2;
    // The text settings are shared, so worker threads leave them alone. The block's own texts pass
    // their italic flag explicitly and do not depend on this; the setting is not restored
    // afterwards.
    if (IsMainThread() && VtParams)
        VtParams->Text()->Italic = true;

    const TShtampSeg edge[] = {{0, 0, W, 0}, {W, 0, W, H}, {W, H, 0, H}, {0, H, 0, 0}};
    ShtampLines(edge, 0, 0, 2);
    // The frame keeps 20 mm free on the left, where the margin boxes go, and 5 mm on the other
    // sides.
    const TShtampSeg frame[] = {{20, 5, W - 5, 5}, {W - 5, 5, W - 5, H - 5}, {W - 5, H - 5, 20, H - 5},
                                {20, H - 5, 20, 5}};
    ShtampLines(frame, 0, 0, 1);

    // The block is 185 mm wide and ends at the frame's right side: for W = 420 it runs from 230 to
    // 415.
    const double x0 = W - 190;
    const double y0 = 5;
    const std::span<const TShtampSeg> b(ShtampTableB);
    const std::span<const TShtampSeg> d(ShtampTableD);
    if (first && drawing) {
        ShtampLines(ShtampTableA, x0, y0, 2);
        ShtampLines(b.first(15), x0, y0, 1);
        if (List.wsp_graf)
            ShtampLines(b.subspan(15), x0, y0, 1);
        else
            ShtampLines(ShtampNoColumns, x0, y0, 1);
    } else if (first) {
        ShtampLines(d.first(7), x0, y0, 2);
        ShtampLines(d.subspan(7), x0, y0, 1);
    } else {
        const TShtampSeg thin[] = {{0, 10, 65, 10}};
        ShtampLines(thin, x0, y0, 2);
        ShtampLines(ShtampTableC, x0, y0, 1);
    }

    if (drawing) {
        const bool columns = first && List.wsp_graf;
        // ShtampDesignation makes the same choice when it places the text. Change both together,
        // or the designation lands outside its box.
        if ((List.Nomf == 4 && List.Kratf == 1) || List.Orienf == 0) {
            if (columns)
                ShtampLines(ShtampBoxLeftColumns, 20, H - 19, 1);
            else
                ShtampLines(ShtampBoxLeft, 20, H - 19, 1);
        } else if (columns) {
            // The origin is the box's upper left corner, so the table's Y values are negative. The
            // box is 14 mm wide, from W - 19 to the frame at W - 5.
            ShtampLines(ShtampBoxRightColumns, W - 19, H - 5, 1);
        } else {
            ShtampLines(ShtampBoxRight, W - 19, H - 5, 1);
        }
    }

    // The boxes are 12 mm wide and end at x = 20, where the frame's left line closes them.
    ShtampLines(ShtampMargin, 8, 5, 1);
    if (first && List.wsp_graf)
        ShtampLines(ShtampMarginColumns, 8, 5, 1);

    DrawStampExtraTexts(List, W, H);
}
