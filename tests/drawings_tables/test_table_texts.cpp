// The tables of generated sheets (hole coordinates, bands, facings,
// specifications): every text drawn inside its cell, clear of the
// cell's borders and of the texts of the neighbouring cells, as a sheet
// window draws it and as the panel editor's drawing view draws it. In a
// sheet window a text's drawn extent is the ink the text renderer lays down
// (sloped lettering leans to the right), found on an offscreen picture of
// the text alone; in the panel editor it is the box of the stroke lines the
// text becomes. The sheets are those of a drawing run on the hand-made
// cabinet, its panels drilled by fittings so that their sheets carry hole
// tables, and the editor's drawing views of its panels. The hole tables of
// those sheets also give each part's holes in the part's own frame, wherever
// the part stands in the cabinet.
#include "CabinetFixture.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"

#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsMaker.h"
#include "editing/PanelButtSpecznaks.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "tools/DrawingsPanelGenerator.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

extern const char MebStampFile[];

using namespace drawings;

namespace {

// Paper millimetres: how far a text's ink keeps from its cell's sides, and
// from the ink of a text in the next cell of its row.
constexpr double TtCellMargin = 0.5;
constexpr double TtNeighbourGap = 1.0;
// The resolution the ink is found at, pixels per paper millimetre.
constexpr double TtInkPxPerMm = 20;

// The ink of a text element drawn at the sheet scale Mstb: the box of its
// dark pixels, drawing units. Empty (zero box at the start) for a text that
// lays no ink down.
TBoundRect2P TtTextInk(const TText &Text, double Mstb)
{
    const StrTxtNew &t = Text.Tte;
    TDraftState &s = DraftState();
    TDraftValueScope<double> mstb(s.mstb, Mstb);
    const TTextCorners c = TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, t.sug, t.tp.xp, t.tp.yp, 0);
    // The picture: the text's box with a text height all round, for the
    // slant and for glyphs reaching past their advance.
    const double pad = t.hsim / Mstb;
    const double x0 = std::min({c.LL.xp, c.LR.xp, c.UL.xp, c.UR.xp}) - pad;
    const double y0 = std::min({c.LL.yp, c.LR.yp, c.UL.yp, c.UR.yp}) - pad;
    const double x1 = std::max({c.LL.xp, c.LR.xp, c.UL.xp, c.UR.xp}) + pad;
    const double y1 = std::max({c.LL.yp, c.LR.yp, c.UL.yp, c.UR.yp}) + pad;
    const double k = TtInkPxPerMm * Mstb;   // pixels per drawing unit
    const int w = int(std::ceil((x1 - x0) * k)), h = int(std::ceil((y1 - y0) * k));
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        TDraftValueScope<QPainter *> canvas(s.TekCanvas, &painter);
        TDraftValueScope<double> px(s.PixPerMmX, TtInkPxPerMm), py(s.PixPerMmY, TtInkPxPerMm), zoom(s.KFokno, 1.0);
        TDraftValueScope<double> ox(s.Xokno, x0), oy(s.Yokno, y0);
        TDraftValueScope<int32_t> height(s.PaintHeight, h - 1);
        TDraftValueScope<bool> on(s.DrawOff, false);
        TFontRenderer::DrawText(&painter, t.Italic, t.nakstr, t.hsim / Mstb, t.sug, t.tp.xp, t.tp.yp, t.txt,
                                t.FontName, nullptr);
    }
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (line[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return TBoundRect2P(t.tp, t.tp);
    // Pixel row r spans the heights PaintHeight - r - 1 .. PaintHeight - r.
    return TBoundRect2P(x0 + left / k, y0 + (h - 2 - bottom) / k, x0 + (right + 1) / k, y0 + (h - 1 - top) / k);
}

void TtStrokeBox(const T2DElemList &L, bool &Any, TBoundRect2P &Box)
{
    for (const T2DElement *e : L) {
        if (e->IsList()) {
            TtStrokeBox(e->AsList(), Any, Box);
            continue;
        }
        T2DPoint a, b;
        e->Gabarits(a, b);
        const TBoundRect2P r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        Box = Any ? Box + r : r;
        Any = true;
    }
}

// The lines the panel editor turns a text element into at the sheet scale
// Mstb (what its drawing view shows), boxed; drawing units.
TBoundRect2P TtTextStrokes(const TText &Text, double Mstb)
{
    TDraftValueScope<double> mstb(DraftState().mstb, Mstb);
    TOblBufer one(TempLayerNumber);
    std::unique_ptr<TElement> copy;
    Text.Copy(copy);
    one.Add(std::move(copy));
    T2DElemList lines;
    ConvertOblBufer(one, lines, 1);
    bool any = false;
    TBoundRect2P box(Text.Tte.tp, Text.Tte.tp);
    TtStrokeBox(lines, any, box);
    return box;
}

// How a text's drawn extent is found: as a sheet window draws it, or as the
// panel editor's drawing view does.
using TTtDrawn = TBoundRect2P (*)(const TText &, double);

struct TTtCellText
{
    QString Text;
    TBoundRect2P Ink;
    TBoundRect2P Cell;
};

// The texts of one table block that lie in a cell of its grid; texts outside
// the grid (titles, header lines above it) are not cell texts.
struct TTtTable
{
    QString Name;
    double Mstb = 1;
    std::vector<TTtCellText> Texts;
};

// The cell around P: the nearest grid lines left, right, below and above it
// that pass by P; false when P is outside the grid.
bool TtCellAround(const std::vector<LIN> &Grid, const Pnt &P, TBoundRect2P &Cell)
{
    constexpr double eps = 1e-7;
    double left = -1e300, right = 1e300, bottom = -1e300, top = 1e300;
    for (const LIN &l : Grid) {
        const double xa = std::min(l.pl1.xp, l.pl2.xp), xb = std::max(l.pl1.xp, l.pl2.xp);
        const double ya = std::min(l.pl1.yp, l.pl2.yp), yb = std::max(l.pl1.yp, l.pl2.yp);
        if (xb - xa < eps && ya - eps <= P.yp && P.yp <= yb + eps) {
            if (xa <= P.xp)
                left = std::max(left, xa);
            else
                right = std::min(right, xa);
        } else if (yb - ya < eps && xa - eps <= P.xp && P.xp <= xb + eps) {
            if (ya <= P.yp)
                bottom = std::max(bottom, ya);
            else
                top = std::min(top, ya);
        }
    }
    if (left < -1e299 || right > 1e299 || bottom < -1e299 || top > 1e299)
        return false;
    Cell = TBoundRect2P(left, bottom, right, top);
    return true;
}

// Every table block of a layer (blocks walked into): its grid lines and the
// cell of each of its texts, found from where the text is anchored.
void TtCollectTables(const TOblBufer &Layer, double Mstb, TTtDrawn Drawn, std::vector<TTtTable> &Out)
{
    for (int i = 0; i < Layer.Count(); ++i) {
        const TElement &e = *Layer.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (!nested)
            continue;
        if (e.nom == ekBlock && e.BlockName().startsWith(QStringLiteral("Таблиц"))) {
            std::vector<LIN> grid;
            std::vector<const TText *> texts;
            for (int k = 0; k < nested->Count(); ++k) {
                const TElement &x = *nested->Items(k);
                if (x.nom == ekLin)
                    grid.push_back(static_cast<const TLin &>(x).Tli);
                else if (x.nom == ekText)
                    texts.push_back(static_cast<const TText *>(&x));
            }
            if (!texts.empty() && !grid.empty()) {
                TTtTable table;
                table.Name = e.BlockName();
                table.Mstb = Mstb;
                TDraftValueScope<double> mstb(DraftState().mstb, Mstb);
                for (const TText *t : texts) {
                    const StrTxtNew &s = t->Tte;
                    if (s.txt.trimmed().isEmpty())
                        continue;
                    const TTextCorners c =
                        TextExtent(s.FontName, s.Italic, s.txt, s.nakstr, s.hsim, s.sug, s.tp.xp, s.tp.yp, 0);
                    // The point the text is placed by: its start, middle or end.
                    const double inside = 0.1 / Mstb;
                    const double midY = (c.LL.yp + c.UL.yp) / 2;
                    const Pnt anchor = s.gde_tp == 1   ? Pnt{(c.LL.xp + c.LR.xp) / 2, midY}
                                       : s.gde_tp == 2 ? Pnt{c.LR.xp - inside, midY}
                                                       : Pnt{c.LL.xp + inside, midY};
                    TTtCellText ct;
                    if (!TtCellAround(grid, anchor, ct.Cell))
                        continue;
                    ct.Text = s.txt;
                    ct.Ink = Drawn(*t, Mstb);
                    table.Texts.push_back(ct);
                }
                Out.push_back(std::move(table));
            }
        }
        TtCollectTables(*nested, Mstb, Drawn, Out);
    }
}

std::vector<TTtTable> TtSheetTables(const TOblOkn &Sheet, TTtDrawn Drawn)
{
    std::vector<TTtTable> r;
    for (int v = 0; v < Sheet.Count(); ++v)
        for (int l = 0; l < Sheet.Items(v)->Count(); ++l)
            TtCollectTables(*Sheet.Items(v)->Items(l), Sheet.Items(v)->MstbW, Drawn, r);
    return r;
}

// A box on paper, for the failure messages.
QString TtPaperBox(const TBoundRect2P &R, double Mstb)
{
    std::ostringstream s;
    s.precision(4);
    s << "x " << R.BottomLeft.xp * Mstb << ".." << R.TopRight.xp * Mstb << ", y " << R.BottomLeft.yp * Mstb << ".."
      << R.TopRight.yp * Mstb << " mm";
    return QString::fromStdString(s.str());
}

// What is wrong with a table's texts, one line each; empty when every text
// keeps inside its cell and clear of its neighbours.
QStringList TtFaults(const TTtTable &T)
{
    QStringList faults;
    const double m = TtCellMargin / T.Mstb, gap = TtNeighbourGap / T.Mstb;
    for (const TTtCellText &c : T.Texts) {
        const TBoundRect2P &i = c.Ink, &r = c.Cell;
        if (i.BottomLeft.xp < r.BottomLeft.xp + m || i.TopRight.xp > r.TopRight.xp - m ||
            i.BottomLeft.yp < r.BottomLeft.yp + m || i.TopRight.yp > r.TopRight.yp - m)
            faults << QStringLiteral("«%1» drawn at %2 in its cell %3")
                          .arg(c.Text, TtPaperBox(i, T.Mstb), TtPaperBox(r, T.Mstb));
    }
    for (size_t a = 0; a < T.Texts.size(); ++a)
        for (size_t b = a + 1; b < T.Texts.size(); ++b) {
            const TTtCellText &p = T.Texts[a], &q = T.Texts[b];
            const bool sameRow = p.Ink.BottomLeft.yp < q.Ink.TopRight.yp && q.Ink.BottomLeft.yp < p.Ink.TopRight.yp;
            const bool sameCell = std::abs(p.Cell.BottomLeft.xp - q.Cell.BottomLeft.xp) < 1e-7 &&
                                  std::abs(p.Cell.TopRight.xp - q.Cell.TopRight.xp) < 1e-7;
            if (!sameRow || sameCell)
                continue;
            const double between =
                std::max(q.Ink.BottomLeft.xp - p.Ink.TopRight.xp, p.Ink.BottomLeft.xp - q.Ink.TopRight.xp);
            if (between < gap)
                faults << QStringLiteral("«%1» and «%2» %3 mm apart")
                              .arg(p.Text, q.Text)
                              .arg(between * T.Mstb, 0, 'f', 2);
        }
    return faults;
}

// A row of a hole coordinate table: its texts by the caption of their
// column ("D", "H", "X", "Y", "Z" ...); an empty cell is not there.
using TTtHoleRow = std::map<QString, QString>;

// The hole rows of the coordinate tables of a sheet, below their headers.
std::vector<TTtHoleRow> TtHoleRows(const TOblOkn &Sheet)
{
    const auto near = [](double A, double B) { return std::abs(A - B) < 1e-6; };
    std::vector<TTtHoleRow> rows;
    for (const TTtTable &t : TtSheetTables(Sheet, TtTextStrokes)) {
        if (t.Name != QStringLiteral("Таблица координат отверстий"))
            continue;
        double top = -1e300;
        for (const TTtCellText &c : t.Texts)
            top = std::max(top, c.Cell.TopRight.yp);
        std::vector<std::pair<double, QString>> captions; // a column's left side, its caption
        for (const TTtCellText &c : t.Texts)
            if (near(c.Cell.TopRight.yp, top))
                captions.emplace_back(c.Cell.BottomLeft.xp, c.Text);
        std::vector<std::pair<double, TTtHoleRow>> byRow; // a row's top, its cells
        for (const TTtCellText &c : t.Texts) {
            if (near(c.Cell.TopRight.yp, top))
                continue;
            const auto col = std::find_if(captions.begin(), captions.end(),
                                          [&](const auto &k) { return near(k.first, c.Cell.BottomLeft.xp); });
            auto row = std::find_if(byRow.begin(), byRow.end(),
                                    [&](const auto &r) { return near(r.first, c.Cell.TopRight.yp); });
            if (row == byRow.end())
                row = byRow.emplace(byRow.end(), c.Cell.TopRight.yp, TTtHoleRow());
            row->second[col == captions.end() ? QStringLiteral("?") : col->second] = c.Text;
        }
        for (auto &r : byRow)
            rows.push_back(std::move(r.second));
    }
    return rows;
}

// A hole of a part in the part's own frame: diameter, depth (0 for a hole
// drilled through) and its place in the part's plane.
struct TTtOwnHole
{
    double D, H, X, Y;
};

// A hole row boiled down for comparing: diameter, depth, X, Y and Z in
// tenths of a millimetre, -1 for an empty cell.
using TTtRowKey = std::array<long long, 5>;

long long TtTenths(const TTtHoleRow &Row, const char *Column)
{
    const auto it = Row.find(QString::fromLatin1(Column));
    if (it == Row.end())
        return -1;
    QString t = it->second.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::llround(v * 10) : -1000000;
}

std::vector<TTtRowKey> TtRowKeys(const std::vector<TTtHoleRow> &Rows)
{
    std::vector<TTtRowKey> keys;
    for (const TTtHoleRow &r : Rows)
        keys.push_back({TtTenths(r, "D"), TtTenths(r, "H"), TtTenths(r, "X"), TtTenths(r, "Y"), TtTenths(r, "Z")});
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The own-frame holes of a part as a table measures them: from one corner
// of the part's outline (its box in the part's frame; bit 0: the right
// corner, bit 1: the top one), along x and y, or along y and x when the
// view is turned (bit 2); face holes have no Z.
std::vector<TTtRowKey> TtOwnKeys(const std::vector<TTtOwnHole> &Holes, const TBoundRect2P &Outline, int Way)
{
    const TBoundRect2P &o = Outline;
    std::vector<TTtRowKey> keys;
    for (const TTtOwnHole &h : Holes) {
        const double dx = (Way & 1) ? o.TopRight.xp - h.X : h.X - o.BottomLeft.xp;
        const double dy = (Way & 2) ? o.TopRight.yp - h.Y : h.Y - o.BottomLeft.yp;
        const double x = (Way & 4) ? dy : dx, y = (Way & 4) ? dx : dy;
        keys.push_back({std::llround(h.D * 10), h.H > 0 ? std::llround(h.H * 10) : -1, std::llround(x * 10),
                        std::llround(y * 10), -1});
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString TtKeysText(const std::vector<TTtRowKey> &Keys)
{
    const auto cell = [](long long V) { return V == -1 ? QStringLiteral("-") : QString::number(V / 10.0); };
    QStringList lines;
    for (const TTtRowKey &k : Keys)
        lines << QStringLiteral("D %1 H %2 X %3 Y %4 Z %5")
                     .arg(cell(k[0]), cell(k[1]), cell(k[2]), cell(k[3]), cell(k[4]));
    return lines.join(QLatin1Char('\n'));
}

// The part's outline as drawn on a sheet (the box of its lines) and the
// marks of its face holes (their circles: centre and diameter).
struct TTtView
{
    bool HasOutline = false;
    TBoundRect2P Outline;
    std::vector<std::pair<Pnt, double>> Marks;
};

TTtView TtPartView(const TOblOkn &Sheet)
{
    TTtView v;
    for (int i = 0; i < Sheet.Count(); ++i)
        for (int l = 0; l < Sheet.Items(i)->Count(); ++l)
            for (const TPdElem &e : PdElems(*Sheet.Items(i)->Items(l))) {
                if (e.Kind == ekLin && e.Block == QStringLiteral("Контур детали")) {
                    const TBoundRect2P r(std::min(e.P1.xp, e.P2.xp), std::min(e.P1.yp, e.P2.yp),
                                         std::max(e.P1.xp, e.P2.xp), std::max(e.P1.yp, e.P2.yp));
                    v.Outline = v.HasOutline ? v.Outline + r : r;
                    v.HasOutline = true;
                } else if (e.Kind == ekOkr && e.Block.startsWith(QStringLiteral("Отверстие"))) {
                    v.Marks.emplace_back(e.P1, 2 * e.R);
                }
            }
    return v;
}

// Whether every row of the table stands where a mark of its diameter
// stands on the view, both measured from one corner of the drawn outline.
bool TtRowsMeetTheirMarks(const std::vector<TTtRowKey> &Rows, const TTtView &View)
{
    const TBoundRect2P &o = View.Outline;
    for (const Pnt corner : {o.BottomLeft, o.BottomRight(), o.TopLeft(), o.TopRight}) {
        const bool all = std::all_of(Rows.begin(), Rows.end(), [&](const TTtRowKey &r) {
            return std::any_of(View.Marks.begin(), View.Marks.end(), [&](const auto &m) {
                return std::llround(m.second * 10) == r[0] &&
                       std::llround(std::abs(m.first.xp - corner.xp) * 10) == r[2] &&
                       std::llround(std::abs(m.first.yp - corner.yp) * 10) == r[3];
            });
        });
        if (all)
            return true;
    }
    return false;
}

// The drilled parts of TtDrillCabinet with their holes in their own frame:
// the door (2 mm in from the cabinet's side and bottom, 502 from its back)
// with its hinge cups and their screw holes on its inner face, and the left
// side (turned on edge) with its shelf pins on the inner face and the
// connectors drilled through it. None of them is an edge hole. The
// outlines with their bands: the door banded 2 mm all round, the side 2 mm
// at the front (x = 500) and 0.4 mm at the bottom and top.
struct TTtPartHoles
{
    const char *Part;
    size_t Panel;   // its index in the cabinet's panels
    TBoundRect2P Outline;
    std::vector<TTtOwnHole> Holes;
};

std::vector<TTtPartHoles> TtCabinetPartHoles()
{
    std::vector<TTtOwnHole> door, side;
    for (double y : {100.0, 616.0}) {
        door.push_back({35, 12, 22.5, y});
        for (double dy : {-22.5, 22.5})
            door.push_back({2.5, 10, 32, y + dy});
    }
    for (double y : {250.0, 282.0, 314.0, 432.0, 464.0})
        for (double x : {37.0, 437.0})
            side.push_back({5, 12, x, y});
    for (double y : {8.0, 712.0})
        for (double x : {50.0, 150.0, 450.0})
            side.push_back({7, 0, x, y});
    return {{"Дверь", 6, TBoundRect2P(-2, -2, 598, 718), door},
            {"Бок левый", 0, TBoundRect2P(0, -0.4, 502, 720.4), side}};
}

// Whether the rows are the part's holes measured from a corner of its
// outline, the view turned or not.
bool TtOwnRows(const std::vector<TTtRowKey> &Rows, const TTtPartHoles &Part)
{
    for (int way = 0; way < 8; ++way)
        if (Rows == TtOwnKeys(Part.Holes, Part.Outline, way))
            return true;
    return false;
}

// Answers every question with its default.
class TTtQuietHost : public IDrawingMakerHost
{
public:
    void EnableMainWindow(bool) override {}
    int AskButtons(const QString &, const QStringList &) override { return 500; }
    bool AskYesNo(const QString &) override { return true; }
    void ShowMessage(const QString &Text) override { Messages << Text; }
    QStringList Messages;
};

// The cabinet of the fixture in a designer of the test's own.
class TTtCabinetSource : public IDrawingSource
{
public:
    explicit TTtCabinetSource(TDesigner3D &ADS, TFurnArticle *AArticle) : FDS(ADS), FArticle(AArticle) {}
    TModel3D *Model() override { return FDS.Model(); }
    TFurnArticle *Article() override { return FArticle; }
    int UID() const override { return 0; }
    bool IsWindow() const override { return false; }
    bool SaveModel(const QString &) override { return false; }

private:
    TDesigner3D &FDS;
    TFurnArticle *FArticle;
};

// Fittings that drill the cabinet as a maker would: hinge cups in the door,
// shelf pins in the left side, and connectors through the left side into
// the edges of the top and the bottom. The door gets a facing on its front.
void TtDrillCabinet(const cabinet::TCabinet &C)
{
    TFurnPanel *door = C.Panels[6];
    TFurnPlastic *facing = door->Plastics().Add();
    facing->SetSide(fpfFront);
    facing->SetThickness(0.8);
    facing->SetMaterial(QStringLiteral("Пластик HPL 0,8 мм Белый глянец"));
    door->Build();

    auto *f = TObject3D::CreateOwned<TFastener>(C.Block);
    f->SetName(QStringLiteral("Фурнитура"));
    const auto hole = [f](const TVector3d &At, const TVector3d &Dir, double D, double Depth, THoleDrillMode Mode) {
        THole *h = f->Holes().NewHole();
        h->SetPosition(At);
        h->Direction = Dir;
        h->SetDiameter(D);
        h->Depth = Depth;
        h->DrillMode = Mode;
    };
    for (double y : {102.0, 618.0}) {
        hole({24.5, y, 502}, {0, 0, 1}, 35, 12, hdmBlind);
        for (double dx : {-22.5, 22.5})
            hole({24.5 + 9.5, y + dx, 502}, {0, 0, 1}, 2.5, 10, hdmBlind);
    }
    for (double y : {250.0, 282.0, 314.0, 432.0, 464.0})
        for (double z : {37.0, 437.0})
            hole({16, y, z}, {-1, 0, 0}, 5, 12, hdmBlind);
    for (double y : {8.0, 712.0})
        for (double z : {50.0, 150.0, 450.0})
            hole({0, y, z}, {1, 0, 0}, 7, 16, hdmThrough);
}

class TableTexts : public PanelDrawersTest
{
protected:
    TableTexts()
    {
        SetProgramFolders(QFileInfo(QString::fromUtf8(MebStampFile)).absolutePath(), FSettings.Settings);
        SetDrawingMakerHost(&FHost);
        SetDrawingWindows(&FWindows);
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.Specif->TablesInBlocks = true;
        TCreateDrawingsParamsDrawingAdvanced &adv = Adv();
        adv.TableHolesCoordDraw = true;
        adv.ButtsDrawType = bdShort;
        FArticle = TObject3D::CreateTemp<TFurnArticle>(&FDesigner);
    }
    ~TableTexts() override
    {
        SetProgramFolders(FSettings.Program, FSettings.Settings);
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
    }
    void Run()
    {
        TTtCabinetSource source(FDesigner, FArticle.get());
        FWindows.Items.clear();
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&source);
        m.MakeDrawings(true);
    }

    TTtQuietHost FHost;
    // Windows that make their sheet's scale current, as the host's do.
    THostSheetWindows FWindows;
    T3DPtr<TFurnArticle> FArticle;
};

} // namespace

// Every text of every table of every sheet of the cabinet keeps inside its
// cell, with the title block's frame (whose format caps the columns of the
// hole table) and without, at the two usual text heights.
TEST_F(TableTexts, CabinetTablesKeepTheirTextsInTheirCells)
{
    TtDrillCabinet(cabinet::MakeCabinet(FDesigner, FArticle.get()));
    const struct
    {
        TShtampType Kind;
        double Height;
    } cases[] = {{shtA4, 3.5}, {shtA4, 5}, {shtNone, 3.5}, {shtNone, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "title block " << int(c.Kind) << ", text height " << c.Height);
        TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
        shtamp.ShtampType = c.Kind;
        TDraftValueScope<double> height(DraftState().ParRazmer80.htxtrn, c.Height);
        FHost.Messages.clear();
        Run();
        // What A4 can not hold readably with its tables at paper size goes
        // onto a larger format, and a specification's too wide table is
        // reduced: the run says either.
        for (const QString &m : FHost.Messages)
            EXPECT_TRUE(c.Kind == shtA4 && m.startsWith(QStringLiteral("Выбранный в «Настройка штампа» формат")))
                << m.toStdString();
        std::set<QString> kinds;
        size_t texts = 0;
        for (auto &w : FWindows.Items) {
            for (const TTtTable &t : TtSheetTables(w->Sheet(), TtTextInk)) {
                kinds.insert(t.Name);
                texts += t.Texts.size();
                const QStringList faults = TtFaults(t);
                EXPECT_TRUE(faults.isEmpty()) << w->Caption.toStdString() << ", " << t.Name.toStdString() << ":\n"
                                              << faults.join(QLatin1Char('\n')).toStdString();
            }
        }
        // The run made the tables it is to try.
        for (const char *name : {"Таблица координат отверстий", "Таблица используемых кромок",
                                 "Таблица облицовки пласти", "Таблица"})
            EXPECT_TRUE(kinds.count(QString::fromUtf8(name))) << name;
        EXPECT_GT(texts, 100u);
    }
}

// The panel editor's drawing view of each drilled panel of the cabinet (the
// generated panel sheet of the contour-editor mode, with its grouped hole
// table) keeps the texts of its tables inside their cells as the editor
// draws them.
TEST_F(TableTexts, PanelEditorViewKeepsTableTextsInTheirCells)
{
    const cabinet::TCabinet c = cabinet::MakeCabinet(FDesigner, FArticle.get());
    TDrawingsPanelGenerator generator;
    // The holes as the editor hands them over: through holes at places of
    // the panel (hinge cups, shelf pins, connectors).
    const std::vector<TDrawingHole> holes = {
        {{250, 150}, 2.5}, {{250, 550}, 2.5}, {{37, 250}, 2.5}, {{437, 250}, 2.5},
        {{22.5, 102}, 17.5}, {{22.5, 618}, 17.5}, {{50, 8}, 3.5}, {{450, 712}, 3.5},
    };
    size_t texts = 0;
    for (double height : {3.5, 5.0})
        for (TFurnPanel *panel : {c.Panels[0], c.Panels[6]}) {
            SCOPED_TRACE(testing::Message() << panel->Name().toStdString() << ", text height " << height);
            TDraftValueScope<double> h(DraftState().ParRazmer80.htxtrn, height);
            // What the editor's rebuild does around the generator.
            TDraftDrawingScope draft;
            generator.SetMode(::dmContourEditor);
            TPanelDrawingJob job;
            job.Panel = panel;
            job.Holes = holes;
            T2DPoint lo, hi;
            panel->Contour().Gabarits(lo, hi);
            job.Scale = RoundTo(generator.CalcMstbDrawing(std::max(hi.x - lo.x, hi.y - lo.y), 300), -3);
            DraftState().mstb = job.Scale;
            TOblOkn sheet(QString(), job.Scale);
            generator.DrawPanel(job, sheet);
            generator.SetMode(::dmDefault);
            const std::vector<TTtTable> tables = TtSheetTables(sheet, TtTextStrokes);
            std::set<QString> kinds;
            for (const TTtTable &t : tables) {
                kinds.insert(t.Name);
                texts += t.Texts.size();
                const QStringList faults = TtFaults(t);
                EXPECT_TRUE(faults.isEmpty()) << t.Name.toStdString() << ":\n"
                                              << faults.join(QLatin1Char('\n')).toStdString();
            }
            for (const char *name : {"Таблица координат отверстий", "Таблица используемых кромок"})
                EXPECT_TRUE(kinds.count(QString::fromUtf8(name))) << name;
        }
    EXPECT_GT(texts, 100u);
}

// The hole table of a part that stands in the cabinet gives the part's holes
// in its own frame, measured from a corner of its outline as drawn, as the
// marks of those holes stand on its view (TtCabinetPartHoles). None of them
// is an edge hole, so no row has a Z.
TEST_F(TableTexts, CabinetHoleTablesGiveEachPartsOwnFrame)
{
    TtDrillCabinet(cabinet::MakeCabinet(FDesigner, FArticle.get()));
    TCreateDrawingsParamsDrawing &drawing = *Params().ActiveSet()->Drawing;
    drawing.DrawFastOtKromki = true;
    TCreateDrawingsParamsDrawingAdvanced &adv = Adv();
    adv.TableHolesCoordGroup = false;
    adv.SecondViewDraw = svdNone;
    adv.HolesFRGDraw = false;
    Run();
    EXPECT_EQ(FHost.Messages, QStringList());

    for (const TTtPartHoles &c : TtCabinetPartHoles()) {
        SCOPED_TRACE(c.Part);
        std::vector<TTtHoleRow> rows;
        TTtView view;
        for (auto &w : FWindows.Items)
            if (w->Caption.contains(QString::fromUtf8(c.Part))) {
                const std::vector<TTtHoleRow> r = TtHoleRows(w->Sheet());
                rows.insert(rows.end(), r.begin(), r.end());
                if (const TTtView v = TtPartView(w->Sheet()); v.HasOutline)
                    view = v;
            }
        const std::vector<TTtRowKey> got = TtRowKeys(rows);
        EXPECT_TRUE(TtOwnRows(got, c)) << "the table:\n"
                         << TtKeysText(got).toStdString() << "\nthe holes in the part's frame:\n"
                         << TtKeysText(TtOwnKeys(c.Holes, c.Outline, 0)).toStdString();
        ASSERT_TRUE(view.HasOutline);
        EXPECT_TRUE(TtRowsMeetTheirMarks(got, view));
    }
}

// The panel editor's drawing view of a drilled part takes the holes the
// model's fittings drill into it (as the editor collects them) as they are
// drilled: its hole table gives the door's hinge cups 12 deep and their
// screw holes 10, the side's shelf pins 12 deep and its connectors through
// it, in the part's own frame as a drawing run's sheet does.
TEST_F(TableTexts, PanelEditorViewKeepsTheDrilledHolesDepths)
{
    const cabinet::TCabinet c = cabinet::MakeCabinet(FDesigner, FArticle.get());
    TtDrillCabinet(c);
    Params().ActiveSet()->Drawing->DrawFastOtKromki = true;
    Adv().HolesFRGDraw = false;
    TDrawingsPanelGenerator generator;
    for (const TTtPartHoles &part : TtCabinetPartHoles()) {
        SCOPED_TRACE(part.Part);
        const TFurnPanel &panel = *c.Panels[part.Panel];
        TDraftDrawingScope draft;
        generator.SetMode(::dmContourEditor);
        TPanelDrawingJob job;
        job.Panel = &panel;
        DrilledHoles(panel, job.Holes);
        T2DPoint lo, hi;
        panel.Contour().Gabarits(lo, hi);
        job.Scale = RoundTo(generator.CalcMstbDrawing(std::max(hi.x - lo.x, hi.y - lo.y), 300), -3);
        DraftState().mstb = job.Scale;
        TOblOkn sheet(QString(), job.Scale);
        generator.DrawPanel(job, sheet);
        generator.SetMode(::dmDefault);
        // The editor's table groups its holes: the groups' header rows go.
        std::vector<TTtRowKey> got = TtRowKeys(TtHoleRows(sheet));
        std::erase_if(got, [](const TTtRowKey &K) { return K[0] == -1; });
        EXPECT_TRUE(TtOwnRows(got, part)) << "the table:\n"
                                          << TtKeysText(got).toStdString() << "\nthe holes in the part's frame:\n"
                                          << TtKeysText(TtOwnKeys(part.Holes, part.Outline, 0)).toStdString();
    }
}
