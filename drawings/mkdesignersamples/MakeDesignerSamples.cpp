// Writes the sample fragments the drawing designer shows in place of real
// sheet elements: "res<drawer class>" for the title block, the panel views,
// the bent panel's end view, the hole tables, the groove sections and the
// band, plastic and operations tables, into "<folder>/DrawingDesigner". The
// pictures are schematic, drawn in paper millimetres at scale 1 with their
// lower left corner at the origin. Run by the build.
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

constexpr double TextHeight = 2.5;
constexpr double RowHeight = 7;
// Dimension lines: thin (the main outline is line type 1).
constexpr int ThinLine = 2;

void Line(TOblBufer &B, double X1, double Y1, double X2, double Y2, int LineType = 1)
{
    AddLin(&B, TPColor{}, LineType, 0, 0, 0, LIN{{X1, Y1}, {X2, Y2}});
}

// Four separate lines, drawn round from (X1, Y1), not one closed outline.
void Rect(TOblBufer &B, double X1, double Y1, double X2, double Y2)
{
    Line(B, X1, Y1, X2, Y1);
    Line(B, X2, Y1, X2, Y2);
    Line(B, X2, Y2, X1, Y2);
    Line(B, X1, Y2, X1, Y1);
}

void Circle(TOblBufer &B, double X, double Y, double R)
{
    AddOkr(&B, TPColor{}, 1, 0, OKR{{X, Y}, R});
}

// A text centred in the cell X1..X2 x Y1..Y2.
void Centred(TOblBufer &B, const QString &Text, double H, double X1, double X2, double Y1, double Y2)
{
    // The width is measured with the same font settings and height that AddText gets below;
    // otherwise the text would sit off centre. A text wider than its cell sticks out equally on
    // both sides.
    const double w = TextWidthMstb(QString(), true, Text, H, 1);
    AddText(B, TPColor{}, QString(), true, 0, H, 1, 1, 0, Pnt{(X1 + X2 - w) / 2, (Y1 + Y2 - H) / 2}, Text);
}

// A table: a caption row over the column titles and the rows.
void Table(TOblBufer &B, const QString &Caption, const std::vector<double> &Widths, const QStringList &Titles,
           const std::vector<QStringList> &Rows)
{
    double width = 0;
    for (double w : Widths)
        width += w;
    // Two rows more than the data, for the caption and the titles: three data rows give 5 * 7 = 35
    // mm.
    const double height = RowHeight * double(Rows.size() + 2);
    Rect(B, 0, 0, width, height);
    // Starts at 1 and stops below the top because the frame already draws both outer borders. With
    // three data rows the rules lie at 7, 14, 21 and 28.
    for (size_t r = 1; r < Rows.size() + 2; ++r)
        Line(B, 0, RowHeight * double(r), width, RowHeight * double(r));
    Centred(B, Caption, TextHeight, 0, width, height - RowHeight, height);
    double x = 0;
    for (size_t c = 0; c < Widths.size(); ++c) {
        // Column rules end below the caption row, so the caption spans the full width. The first
        // column needs none, as the frame is its left border.
        if (c > 0)
            Line(B, x, 0, x, height - RowHeight);
        const double right = x + Widths[c];
        const double titleY = height - 2 * RowHeight;
        // Titles and cells are read with value(), which gives an empty string past the end, so a
        // short row leaves blank cells.
        Centred(B, Titles.value(int(c)), TextHeight, x, right, titleY, titleY + RowHeight);
        for (size_t r = 0; r < Rows.size(); ++r) {
            // Rows run downwards from the titles: in a table 35 mm high the titles start at y = 21
            // and three data rows at 14, 7 and 0.
            const double y = titleY - RowHeight * double(r + 1);
            Centred(B, Rows[r].value(int(c)), TextHeight, x, right, y, y + RowHeight);
        }
        x = right;
    }
}

// A dimension: the line with its ticks between A and B at Offset from them,
// the extension lines and the value above the line.
void Dimension(TOblBufer &B, bool Horizontal, double A, double Bv, double At, double From, const QString &Value)
{
    // A and Bv are the measured ends along the dimension, At is the position of the dimension line
    // across it, and From is where the extension lines start at the object.
    if (Horizontal) {
        Line(B, A, From, A, At - 1, ThinLine);
        Line(B, Bv, From, Bv, At - 1, ThinLine);
        Line(B, A, At, Bv, At, ThinLine);
        // The ticks are slanted strokes reaching 1 mm to either side of each end.
        Line(B, A - 1, At - 1, A + 1, At + 1, ThinLine);
        Line(B, Bv - 1, At - 1, Bv + 1, At + 1, ThinLine);
        Centred(B, Value, TextHeight, A, Bv, At + 0.5, At + 0.5 + TextHeight);
    } else {
        Line(B, From, A, At + 1, A, ThinLine);
        Line(B, From, Bv, At + 1, Bv, ThinLine);
        Line(B, At, A, At, Bv, ThinLine);
        Line(B, At - 1, A - 1, At + 1, A + 1, ThinLine);
        Line(B, At - 1, Bv - 1, At + 1, Bv + 1, ThinLine);
        // Centred lays text out horizontally only, so the upright value is placed here: turned by
        // 90 degrees, its width is centred along y between A and Bv.
        const double w = TextWidthMstb(QString(), true, Value, TextHeight, 1);
        AddText(B, TPColor{}, QString(), true, 90, TextHeight, 1, 1, 0, Pnt{At - 0.5, (A + Bv - w) / 2}, Value);
    }
}

void ShtampSample(TOblBufer &B)
{
    // A frame of 185 x 40 split into three blocks at x = 53 and 149. The cell texts below repeat
    // these coordinates, so moving a rule means moving the matching texts.
    Rect(B, 0, 0, 185, 40);
    for (double x : {53.0, 149.0})
        Line(B, x, 0, x, 40);
    // This rule divides the right block only in its upper half, for the two quantity columns; the
    // lower half stays one cell.
    Line(B, 167, 20, 167, 40);
    for (double y : {10.0, 20.0, 30.0})
        Line(B, 0, y, 149, y);
    Line(B, 149, 20, 185, 20);
    Line(B, 149, 30, 185, 30);
    Centred(B, QStringLiteral("Обозначение"), 5, 53, 149, 30, 40);
    Centred(B, QStringLiteral("Наименование"), 3.5, 53, 149, 20, 30);
    Centred(B, QStringLiteral("Материал"), 3.5, 53, 149, 0, 10);
    Centred(B, QStringLiteral("Разработал"), TextHeight, 0, 53, 30, 40);
    Centred(B, QStringLiteral("Кол."), TextHeight, 149, 167, 30, 40);
    Centred(B, QStringLiteral("На заказ"), TextHeight, 167, 185, 30, 40);
    Centred(B, QStringLiteral("1"), 5, 149, 167, 20, 30);
    Centred(B, QStringLiteral("1"), 5, 167, 185, 20, 30);
}

void ContourSample(TOblBufer &B)
{
    // A 700 x 450 panel at 1:5 with its holes and overall sizes.
    const double w = 140, h = 90, d = 12;
    // The panel is 700 / 5 = 140 by 450 / 5 = 90 mm, set in by d to leave a margin for the
    // dimensions on the left and below.
    Rect(B, d, d, d + w, d + h);
    // The corner holes lie 7 mm from the edges, which is 35 at full size; the right-hand ones are
    // at 133 * 5 = 665. The x values in the hole coordinates table match these.
    for (double x : {d + 7, d + w - 7})
        for (double y : {d + 7, d + h - 7})
            Circle(B, x, y, 1);
    for (double x : {d + 40.0, d + 100.0})
        Circle(B, x, d + h - 4.5, 2.5);
    // Both dimension lines run in the middle of the margin, at d / 2 = 6, and carry full-size
    // values, not paper millimetres.
    Dimension(B, true, d, d + w, d / 2, d, QStringLiteral("700"));
    Dimension(B, false, d, d + h, d / 2, d, QStringLiteral("450"));
}

void BentViewSample(TOblBufer &B)
{
    // The end of a panel bent through a quarter turn, 4 mm thick.
    constexpr int Steps = 12;
    const double r1 = 36, r2 = 40;
    // Each arc is approximated by 12 chords of 7.5 degrees. The inner and outer arcs use the same
    // angles, so their ends line up for the closing lines at 0 and 90 degrees.
    for (int i = 0; i < Steps; ++i) {
        const double a1 = std::numbers::pi / 2 * i / Steps, a2 = std::numbers::pi / 2 * (i + 1) / Steps;
        for (double r : {r1, r2})
            Line(B, r * std::cos(a1), r * std::sin(a1), r * std::cos(a2), r * std::sin(a2));
    }
    Line(B, r1, 0, r2, 0);
    Line(B, 0, r1, 0, r2);
    Centred(B, QStringLiteral("Вид А"), 3.5, 0, r2, r2 + 2, r2 + 2 + 3.5);
}

void CutsSample(TOblBufer &B)
{
    // A groove section: the panel's edge with the groove cut into it.
    const double w = 30, t = 16, g = 4, depth = 8, at = 13;
    // The outline runs counterclockwise from the lower left corner. On the top side it dips into
    // the groove between x = 17 and x = 13, down to y = 16 - 8 = 8.
    Line(B, 0, 0, w, 0);
    Line(B, w, 0, w, t);
    Line(B, w, t, at + g, t);
    Line(B, at + g, t, at + g, t - depth);
    Line(B, at + g, t - depth, at, t - depth);
    Line(B, at, t - depth, at, t);
    Line(B, at, t, 0, t);
    // The left side closes the outline with the thin line type, unlike the others.
    Line(B, 0, t, 0, 0, ThinLine);
    Centred(B, QStringLiteral("А-А"), 3.5, 0, w, t + 2, t + 2 + 3.5);
}

using TSampleWriter = std::function<void(TOblBufer &)>;

struct TSample
{
    // Used unchanged as the file name, so it must match what the reader of the samples looks for.
    // The pointer is not owned; the entries here are string literals.
    const char *Name;
    TSampleWriter Write;
};

// A row of table cells from UTF-8 texts.
QStringList Row(std::initializer_list<const char *> Cells)
{
    QStringList out;
    for (const char *c : Cells)
        out << QString::fromUtf8(c);
    return out;
}

// Adding a sample means adding an entry here, as main writes whatever this returns. In the table
// entries the widths, titles and row cells have to agree in number, because Table takes the column
// count from the widths alone.
std::vector<TSample> Samples()
{
    return {
        {"resTShtampDrawer", ShtampSample},
        {"resTContourDrawers", ContourSample},
        {"resTPanelBentViewDrawer", BentViewSample},
        {"resTTableFGRDrawer",
         [](TOblBufer &B) {
             // The widths add up to 60 mm, and three data rows make the table 35 mm high.
             Table(B, QStringLiteral("Фрагменты отверстий"), {20, 25, 15}, Row({"Знак", "Отверстие", "Кол."}),
                   {Row({"+", "Ø5x12", "4"}), Row({"A", "Ø8x30", "2"}), Row({"B", "Ø35x13", "2"})});
         }},
        {"resTTableHolesCoordDrawer",
         [](TOblBufer &B) {
             Table(B, QStringLiteral("Координаты отверстий"), {10, 15, 15, 12, 12},
                   Row({"№", "X", "Y", "Ø", "Глуб."}),
                   {Row({"1", "35", "35", "5", "12"}), Row({"2", "665", "35", "5", "12"}),
                    Row({"3", "200", "427", "35", "13"}), Row({"4", "500", "427", "35", "13"})});
         }},
        {"resTCutsViewDrawer", CutsSample},
        {"resTTableButtsListDrawer",
         [](TOblBufer &B) {
             // The lengths fit the 700 x 450 sample panel: two long sides make 1400 and two short
             // ones 900.
             Table(B, QStringLiteral("Облицовка кромки"), {12, 40, 18}, Row({"Знак", "Кромка", "Длина"}),
                   {Row({"1", "ПВХ 2 мм", "1400"}), Row({"2", "ПВХ 0,4 мм", "900"})});
         }},
        {"resTSpecificSheetDrawer",
         [](TOblBufer &B) {
             Table(B, QStringLiteral("Операции"), {10, 45, 15}, Row({"№", "Операция", "Кол."}),
                   {Row({"1", "Раскрой", "1"}), Row({"2", "Облицовка кромки", "4"}), Row({"3", "Сверление", "8"})});
         }},
        {"resTTablePlasticsListDrawer",
         [](TOblBufer &B) {
             // The area is that of the same panel in square metres: 0.7 * 0.45 = 0.315, shown as
             // 0,32.
             Table(B, QStringLiteral("Облицовка пластиком"), {12, 40, 18}, Row({"Знак", "Пластик", "Площадь"}),
                   {Row({"П1", "Пластик 0,8 мм", "0,32"})});
         }},
    };
}

} // namespace

// Returns 2 for wrong usage, 1 when the folder cannot be made or an exception is caught, and 0
// otherwise, so a calling build step can tell failure from success.
int main(int argc, char **argv)
{
    // Texts are measured with the application's font database.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mkdesignersamples FOLDER\n");
        return 2;
    }
    const QString folder = args[1] + QStringLiteral("/DrawingDesigner/");
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // repeated runs work.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "mkdesignersamples: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    try {
        // The drafting state is shared by the drawing calls, so it is set once before the first
        // sample: scale 1 keeps coordinates in paper millimetres.
        TDraftState &s = DraftState();
        s.DrawOff = true;
        s.mstb = 1;
        s.KomPoints[3] = Pnt{0, 0};
        for (const TSample &sample : Samples()) {
            // Each sample gets a fresh buffer, so nothing drawn for one can appear in the next
            // file.
            TOblBufer buffer(1);
            {
                // The inner block ends the scope object's life before the file is written.
                TDraftValueScope<TOblBufer *> target(s.OutBufer, s.OutBufer);
                sample.Write(buffer);
            }
            TRWFiles::WriteFrgToFile(buffer, folder + QString::fromLatin1(sample.Name));
        }
    } catch (const Exception &e) {
        // An exception ends the loop at the failing sample; files written before it stay in the
        // folder.
        std::fprintf(stderr, "mkdesignersamples: %s\n", e.what());
        return 1;
    }
    return 0;
}
