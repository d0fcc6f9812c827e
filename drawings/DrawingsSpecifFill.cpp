// The filling of specification tables from their rows.
#include "drawings/DrawingsSpecifExport.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "kernel3d/Object3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// A size with the decimals of dimension texts; empty near zero.
QString SpfSize(double Value)
{
    // The sign is ignored, so only values within 0.001 of zero give an empty text. The empty cell
    // matters later: a column holding nothing else can be dropped by RemoveEmptyColumns.
    if (std::fabs(Value) < 0.001)
        return {};
    return FloatToStrRazmer(Value);
}

// The row count per unit of the order, halves to even; an order below one
// counts as one.
QString SpfInProduct(int Count)
{
    // The floor of one also keeps the division below from dividing by zero. With an order of 2, a
    // count of 6 gives 3.
    const int order = std::max(CreateDrawingsParams().CountInZakaz, 1);
    return QString::number(Round(double(Count) / double(order)));
}

// The text of a user-defined column. The item's short caption serves as the property name, looked
// up on the source object behind the row; a row whose data is of another type, or has no object,
// gives an empty cell.
QString SpfUserProperty(const TCustomSpecifObj &Row, const TOutInfoFormatItem &Item)
{
    const auto *d = dynamic_cast<const TSpecifDataObject *>(Row.Data.get());
    if (!d || !d->Obj)
        return {};
    return d->Obj->GetUserProperty(Variant(Item.ShortCaption)).AsString();
}

// The detail code, built from the active set's code format, the product, the formatted position
// and the material name of the row. Without an active set or its drawing the format passed on is
// empty; Article may be null and is handed on as it is.
QString SpfDetailCode(const TCustomSpecifObj &Row, const TFurnArticle *Article)
{
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const QString format = set && set->Drawing ? set->Drawing->FormatCodeNameSpecif : QString();
    return TDrawingCalc::FormatNameByFormat(Article, format, TDrawingCalc::GetArtPosFormat(Row.Position),
                                            ExtractMaterialName(Row.Name));
}

// The value of the second header pair, a dot and the formatted position. The caller must have
// filled Table.Header before the rows are written; with fewer than two pairs the text starts with
// the dot.
QString SpfDesignation(const TSpecificTable &Table, const TCustomSpecifObj &Row)
{
    const QString product = Table.Header.size() > 1 ? Table.HeaderValue(1) : QString();
    return product + QChar('.') + TDrawingCalc::GetArtPosFormat(Row.Position);
}

// Two ranges over the order of the column enumeration, so moving or inserting a kind there changes
// which columns the panel table accepts. FillTable leaves out items of other kinds altogether.
bool SpfIsPanelKind(int Kind)
{
    return (Kind >= ctNumber && Kind <= ctUserProperty3) || (Kind >= octPosition && Kind <= gctNil);
}

// What one FillTable run carries from row to row.
struct TSpfFill
{
    // FillTable sets the first three fields by position in braces, so their order here must stay
    // as it is.
    TSpecificTable &Table;
    TSpecifFileFormat FileFormat;
    bool Default;   // the settings' mode is dmDefault
    int Row = 0;    // the row being written
    // Stays 0 while one line is enough. Once a column needs more, it holds the full number of
    // lines including the first: three entries make it 3, and the next row then starts three lines
    // down.
    int Extra = 0;  // the lines it takes beyond its first
    bool LegendNumbers = false;   // a band was designated by its legend line

    // Entries one per line from the row on (joined with ";" in dBase), the
    // table grown when they need more lines than the row took so far.
    void Lines(int Col, const QStringList &Entries)
    {
        // No entries means no write and no growth, so the cell stays empty.
        if (Entries.isEmpty())
            return;
        // A dBase table keeps one line per listed row, hence one joined cell instead of extra
        // lines.
        if (FileFormat == ffDBF) {
            Table.SetCells(Col, Row, Entries.join(QChar(';')));
            return;
        }
        // Lines already taken by an earlier column of the same row are reused. If one column had
        // two entries and the next has three, the table grows by 3 - 2 = 1 line; a later column
        // with two entries adds none. The growth is at the table's end, which is right only
        // because the row being written is the last one.
        const int used = std::max(Extra, 1);
        if (Entries.size() > used) {
            Table.SetRowCount(Table.RowCount() + int(Entries.size()) - used);
            Extra = int(Entries.size());
        }
        for (int k = 0; k < Entries.size(); ++k)
            Table.SetCells(Col, Row + k, Entries[k]);
    }

    // A band's sign; a band without one (a band given only its material) is
    // designated by the number of its line in the band legend, which the
    // table then keeps (a dBase table has no legend to point to).
    QString Designation(const TSpecifButt &B)
    {
        // The index comes from SpfBandLegend, which must have run before. A negative index means
        // the band has no legend line, so the sign is returned even if empty. Index 0 gives "1",
        // the number printed before the first legend line.
        if (!B.Sign().isEmpty() || B.MaterialIndex < 0 || FileFormat == ffDBF)
            return B.Sign();
        // Tells FillTable to keep the footer, since a cell now refers to one of its numbers.
        LegendNumbers = true;
        return QString::number(B.MaterialIndex + 1);
    }

    // Articles or signs of one side's bands.
    void SideList(int Col, const TSpecifButtList &List, bool Articles)
    {
        // A side with a zero VisibleCountTag leaves its cell empty.
        if (List.VisibleCountTag() == 0)
            return;
        QStringList entries;
        bool reference = false;
        for (int i = 0; i < List.Count(); ++i) {
            const TSpecifButt *b = List[i];
            // Unchecked bands are dropped only in the default mode; in the other modes they are
            // listed like the checked ones.
            if (!b || (!b->Checked() && Default))
                continue;
            // Each band on the side gets its own entry, while those that are not share a single
            // reference to the drawing, placed where the first of them stands. Two bands on the
            // side and two off it give three entries.
            if (b->OnSide)
                entries.append(Articles ? ExtractMaterialArticle(b->Material()) : Designation(*b));
            else if (!reference) {
                reference = true;
                entries.append(QStringLiteral("(") + TranslateText("Смотри чертеж") + QStringLiteral(")"));
            }
        }
        Lines(Col, entries);
    }
};

// One side's part of the combined band code: the letter, then the legend numbers of the checked
// bands. Indexes 0 and 2 give "L1,3", or "L$1,3$" with Dollars. A side with a zero VisibleCountTag
// adds nothing to the code.
QString SpfButtCodePart(const TSpecifButtList &List, QChar Letter, bool Dollars)
{
    if (List.VisibleCountTag() == 0)
        return {};
    QString r = Letter;
    if (Dollars)
        r += QChar('$');
    // The first band alone decides the form: if it is not on the side, or is null, the part is the
    // letter with "*", which points to the star line of the legend.
    const TSpecifButt *first = List[0];
    if (first && first->OnSide) {
        for (int i = 0; i < List.Count(); ++i) {
            const TSpecifButt *b = List[i];
            if (!b || !b->Checked())
                continue;
            r += QString::number(b->MaterialIndex + 1);
            if (i != List.Count() - 1)
                r += QChar(',');
        }
    } else {
        r += QChar('*');
    }
    if (Dollars)
        r += QChar('$');
    return r;
}

// The sides follow a fixed order: top and bottom under L, then left and right under W. Sides
// without a part are skipped, so a code may hold fewer than four letters.
QString SpfButtCode(const TSpecifCustomPanel &P, bool Dollars)
{
    return SpfButtCodePart(P.ButtsTop, QChar('L'), Dollars) + SpfButtCodePart(P.ButtsBottom, QChar('L'), Dollars) +
           SpfButtCodePart(P.ButtsLeft, QChar('W'), Dollars) + SpfButtCodePart(P.ButtsRight, QChar('W'), Dollars);
}

// This text is both the legend line and the key by which a band finds its line again, so both
// passes of SpfBandLegend must build it here. Bands with the same extracted name and thickness
// text share one line.
QString SpfLegendText(const TSpecifButt &B)
{
    return ExtractMaterialName(B.Material()) + QStringLiteral("(") + SpfSize(B.Thickness()) + QStringLiteral("мм)");
}

// The band legend into the table's footer; every side band gets its number.
void SpfBandLegend(TSpecificTable &Table, TSpecifObjList &Rows, TSpecifFileFormat FileFormat, bool Default)
{
    // Distinct texts are collected first, then sorted, then looked up to set each band's index,
    // and only at the end numbered. FillTable has emptied the footer beforehand, so old lines
    // cannot mix in.
    QStringList &footer = Table.Footer;
    bool others = false;
    for (int i = 0; i < Rows.Count(); ++i) {
        const TCustomSpecifObj *row = Rows[i];
        const TSpecifCustomPanel *p = row->ObjType == otPanel ? row->CustomPanel() : nullptr;
        if (!p)
            continue;
        for (const TSpecifButtList *l : {&p->ButtsLeft, &p->ButtsTop, &p->ButtsBottom, &p->ButtsRight})
            for (int k = 0; k < l->Count(); ++k) {
                const TSpecifButt *b = (*l)[k];
                // A band is left out only when it is unchecked, the format is ffLDW and the mode
                // is the default one; otherwise it gets into the legend.
                if (!b || !(b->Checked() || FileFormat != ffLDW || !Default))
                    continue;
                // Bands not on the side have no line of their own; they only cause the shared star
                // line to be added.
                if (!b->OnSide) {
                    others = true;
                    continue;
                }
                const QString text = SpfLegendText(*b);
                if (!footer.contains(text))
                    footer.append(text);
            }
    }
    // The sort must come before the indexes are set, or they would point to the wrong lines. It
    // ignores case while the duplicate test above does not, so texts differing only in case stay
    // separate lines next to each other.
    std::stable_sort(footer.begin(), footer.end(),
                     [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    const QString star = QStringLiteral("*  - (") + TranslateText("смотри чертеж") + QStringLiteral(")");
    // Added after the sort so that it stays last. The material lines then fill indexes 0, 1, 2 and
    // so on, and index + 1 equals the printed number.
    if (others)
        footer.append(star);
    for (int i = 0; i < Rows.Count(); ++i) {
        TCustomSpecifObj *row = Rows[i];
        TSpecifCustomPanel *p = row->ObjType == otPanel ? row->CustomPanel() : nullptr;
        if (!p)
            continue;
        // Every band of the panel rows is given an index here, also the ones left out above. If no
        // line matches, indexOf returns -1, which Designation takes as having no legend number.
        for (TSpecifButtList *l : {&p->ButtsLeft, &p->ButtsTop, &p->ButtsBottom, &p->ButtsRight})
            for (int k = 0; k < l->Count(); ++k)
                if (TSpecifButt *b = (*l)[k])
                    b->MaterialIndex = int(footer.indexOf(b->OnSide ? SpfLegendText(*b) : star));
    }
    // Numbers are put in front only now, because the lookup above compares the bare texts. Two
    // materials and the star become "1 - ...", "2 - ..." and an unnumbered star line.
    int n = 0;
    for (QString &line : footer)
        if (line != star)
            line = QString::number(++n) + QStringLiteral(" - ") + line;
}

} // namespace

void TTableSpecifExport::FillTable(TSpecificTable &Table, TSpecifObjList &Rows, TSpecifFileFormat FileFormat,
                                   TOutInfoFormat &Format, bool OnlyButts, const TFurnArticle *Article)
{
    // The header is as high as the tallest visible item asks for, and at least one row.
    int headerRows = 1;
    for (int i = 0; i < Format.Count(); ++i)
        if (Format.Item(i)->Visible)
            headerRows = std::max(headerRows, Format.Item(i)->RowCount);
    // Everything of an earlier fill is dropped except Table.Header, which SpfDesignation still
    // reads for the product.
    Table.Footer.clear();
    Table.MergedCells().Clear();
    Table.SetRowCount(0);
    Table.SetColCount(0);
    Table.SetRowCount(headerRows);
    Table.ColKinds.clear();

    const bool two = headerRows > 1;
    std::vector<TOutInfoFormatItem *> items;
    for (int i = 0; i < Format.Count(); ++i) {
        TOutInfoFormatItem *item = Format.Item(i);
        // The items kept here, in this order, define the columns; the row loop below walks the
        // same list.
        if (!item->Visible || !SpfIsPanelKind(item->Column))
            continue;
        items.push_back(item);
        const int c = Table.ColCount();
        Table.SetColCount(c + item->ColCount);
        // The kind and the sub-column are packed into one number: kind 10 with two columns gives
        // 20 and 21, so halving returns the kind and the remainder the sub-column. This works for
        // at most two sub-columns per item.
        for (int k = 0; k < item->ColCount; ++k)
            Table.ColKinds.push_back(int(item->Column) * 2 + k);
        Table.SetCells(c, 0, item->Caption());
        if (!two)
            continue;
        // A single column has no sub-caption, so its caption spans both header rows; the pairs
        // below span two columns and put their sub-captions in the second row.
        if (item->ColCount == 1) {
            Table.MergeCells(c, 0, c, 1, 0);
        } else if (item->Column == octZagotovka || item->Column == octDetalBezOblic ||
                   item->Column == octGotovayaDetal) {
            Table.MergeCells(c, 0, c + 1, 0, 0);
            const bool marks = item->Column == octZagotovka;
            Table.SetCells(c, 1, TranslateText("Длина") + (marks ? QStringLiteral("[L]") : QString()));
            Table.SetCells(c + 1, 1, TranslateText("Ширина") + (marks ? QStringLiteral("[W]") : QString()));
        } else if (item->Column == octCountInProduc) {
            Table.MergeCells(c, 0, c + 1, 0, 0);
            Table.SetCells(c, 1, TranslateText("В изделии"));
            Table.SetCells(c + 1, 1, TranslateText("Всего"));
        }
    }

    const bool isDefault = CreateDrawingsParams().Mode() == dmDefault;
    // Must run before the rows are written, since the side cells and the band code use the indexes
    // it sets.
    SpfBandLegend(Table, Rows, FileFormat, isDefault);

    const bool dollars = FileFormat == ffLDW;
    bool codeWritten = false;
    TSpfFill fill{Table, FileFormat, isDefault};
    fill.Row = headerRows;
    int j = 0;
    for (int i = 0; i < Rows.Count(); ++i) {
        TCustomSpecifObj &row = *Rows[i];
        // Panel rows and band strips come in one list; a run writes either the strips or
        // everything else, according to OnlyButts.
        const bool strip = dynamic_cast<const TSpecifKromka *>(&row) != nullptr;
        if (strip != OnlyButts)
            continue;
        Table.SetRowCount(Table.RowCount() + 1);
        // Counts only the rows written, so the printed numbers have no gaps where rows were
        // skipped or took several lines.
        ++j;
        fill.Extra = 0;
        // The row's first line, used for all its single-line cells even after a multi-line column
        // has made the table grow.
        const int r = fill.Row;
        const TSpecifObject3D *solid = row.Object3D();
        const TSpecifCustomPanel *panel = row.ObjType == otPanel ? row.CustomPanel() : nullptr;
        const auto *data = dynamic_cast<const TSpecifDataObject *>(row.Data.get());
        int c = 0;
        for (TOutInfoFormatItem *item : items) {
            auto set = [&](int Col, const QString &Text) { Table.SetCells(Col, r, Text); };
            switch (item->Column) {
            case ctNumber:
                set(c, QString::number(j));
                break;
            case ctUserProperty1:
            case ctUserProperty2:
            case ctUserProperty3:
                set(c, SpfUserProperty(row, *item));
                break;
            case octPosition:
                set(c, row.Position);
                break;
            case octName:
                set(c, ExtractMaterialName(row.Name));
                break;
            case octDetail:
                set(c, SpfDetailCode(row, Article));
                break;
            case octMaterial:
                set(c, ExtractMaterialName(row.Material));
                break;
            case octArticul:
                set(c, ExtractMaterialArticle(row.Material));
                break;
            case octThickness:
                if (solid)
                    set(c, SpfSize(solid->Thickness));
                break;
            case octCount:
                set(c, QString::number(row.Count));
                break;
            case octCountInProduc:
                set(c, SpfInProduct(row.Count));
                if (item->ColCount > 1)
                    set(c + 1, QString::number(row.Count));
                break;
            case octZagotovka:
            case octDetalBezOblic:
            case octGotovayaDetal:
                // Rows without a solid leave the size cells empty. The three kinds differ only in
                // which pair of stored dimensions they show.
                if (solid) {
                    const double w = item->Column == octZagotovka       ? solid->GabRaspilWidth
                                     : item->Column == octDetalBezOblic ? solid->GabDetailNotKromkaWidth
                                                                        : solid->GabDetailWidth;
                    const double h = item->Column == octZagotovka       ? solid->GabRaspilHeight
                                     : item->Column == octDetalBezOblic ? solid->GabDetailNotKromkaHeight
                                                                        : solid->GabDetailHeight;
                    set(c, SpfSize(w));
                    if (item->ColCount > 1)
                        set(c + 1, SpfSize(h));
                }
                break;
            case octPaz:
                if (panel && !panel->Cuts.isEmpty())
                    set(c, panel->Cuts.join(QChar(',')));
                break;
            case octOblicovkeL1Art:
            case octOblicovkaL1:
                // L1 is the top side and L2 the bottom one, W1 the left and W2 the right, the same
                // order as in SpfButtCode.
                if (panel)
                    fill.SideList(c, panel->ButtsTop, item->Column == octOblicovkeL1Art);
                break;
            case octOblicovkeL2Art:
            case octOblicovkaL2:
                if (panel)
                    fill.SideList(c, panel->ButtsBottom, item->Column == octOblicovkeL2Art);
                break;
            case octOblicovkeW1Art:
            case octOblicovkaW1:
                if (panel)
                    fill.SideList(c, panel->ButtsLeft, item->Column == octOblicovkeW1Art);
                break;
            case octOblicovkeW2Art:
            case octOblicovkaW2:
                if (panel)
                    fill.SideList(c, panel->ButtsRight, item->Column == octOblicovkeW2Art);
                break;
            case octOblicovkaLLWW:
                if (panel) {
                    set(c, SpfButtCode(*panel, dollars));
                    // Set even when the code comes out empty, so the legend is kept as soon as the
                    // column has been written for a panel.
                    codeWritten = true;
                }
                break;
            case octPlasticTop:
            case octPlasticTopArt:
            case octPlasticBottom:
            case octPlasticBottomArt:
                if (panel && data) {
                    const bool top = item->Column == octPlasticTop || item->Column == octPlasticTopArt;
                    const bool art = item->Column == octPlasticTopArt || item->Column == octPlasticBottomArt;
                    QStringList entries;
                    for (const QString &m : top ? data->PlasticTop : data->PlasticBottom)
                        entries.append(art ? ExtractMaterialArticle(m) : ExtractMaterialName(m));
                    fill.Lines(c, entries);
                }
                break;
            case octOrient:
                // Only a panel without a texture orientation gets a text; the others leave the
                // cell empty.
                if (const TSpecifCustomPanel *p = row.CustomPanel(); p && p->TextureOrientation == ftoNone)
                    set(c, TranslateText("Не задана"));
                break;
            case gctObozn:
                set(c, SpfDesignation(Table, row));
                break;
            default:
                break;
            }
            // Advances by the item's full width even if nothing was written, which keeps the later
            // cells under their captions.
            c += item->ColCount;
        }
        fill.Row += fill.Extra > 0 ? fill.Extra : 1;
    }
    // The legend is kept only if some cell can refer to its numbers, which is known only after all
    // rows are written.
    if (!codeWritten && !fill.LegendNumbers)
        Table.Footer.clear();
    // Comes last because the column positions used above would shift with each removed column.
    RemoveEmptyColumns(Table, Format);
}

void TTableSpecifExport::FillTableAssembly(TSpecificTable &Table, TSpecifObjList &Rows, TOutInfoFormat &Format,
                                           const TFurnArticle *Article)
{
    const bool project = CreateDrawingsParams().Mode() == dmSpecifProject;
    const int headerRows = project ? 2 : 1;
    Table.MergedCells().Clear();
    Table.SetRowCount(0);
    Table.SetColCount(0);
    Table.ColKinds.clear();
    // All rows are allocated at once, since here each listed row takes exactly one line. The
    // footer is not touched.
    Table.SetRowCount(Rows.Count() + headerRows);

    // A two-column item takes two columns only under the project's two-row header.
    std::vector<std::pair<TOutInfoFormatItem *, int>> items;   // item, its first column
    for (int i = 0; i < Format.Count(); ++i) {
        TOutInfoFormatItem *item = Format.Item(i);
        if (!item->Visible)
            continue;
        const int c = Table.ColCount();
        // Outside the project mode even a two-column item is narrowed to one column, which then
        // shows the count per unit.
        const int width = project ? std::max(item->ColCount, 1) : 1;
        Table.SetColCount(c + width);
        for (int k = 0; k < width; ++k)
            Table.ColKinds.push_back(int(item->Column) * 2 + k);
        items.emplace_back(item, c);
        Table.SetCells(c, 0, item->Caption());
        if (!project)
            continue;
        if (item->Column == actCountInProduc && width > 1) {
            Table.MergeCells(c, 0, c + 1, 0, 0);
            Table.SetCells(c, 1, TranslateText("В изделии"));
            Table.SetCells(c + 1, 1, TranslateText("Всего"));
        } else {
            // Without sub-captions the caption cell covers both header rows and the item's whole
            // width.
            Table.MergeCells(c, 0, c + width - 1, 1, 0);
        }
    }
    for (int i = 0; i < Rows.Count(); ++i) {
        const TCustomSpecifObj &row = *Rows[i];
        const int r = i + headerRows;
        for (const auto &[item, c] : items) {
            switch (item->Column) {
            case ctNumber:
                Table.SetCells(c, r, QString::number(i + 1));
                break;
            case ctUserProperty1:
            case ctUserProperty2:
            case ctUserProperty3:
                Table.SetCells(c, r, SpfUserProperty(row, *item));
                break;
            case actPosition:
                Table.SetCells(c, r, row.Position);
                break;
            case actName:
                Table.SetCells(c, r, ExtractMaterialName(row.Name));
                break;
            case actDetail:
                Table.SetCells(c, r, SpfDetailCode(row, Article));
                break;
            case actArticul:
                // The article is taken from the row's name here, while the panel table takes it
                // from the material.
                Table.SetCells(c, r, ExtractMaterialArticle(row.Name));
                break;
            case actCount:
                Table.SetCells(c, r, QString::number(row.Count));
                break;
            case actCountInProduc:
                Table.SetCells(c, r, SpfInProduct(row.Count));
                // The total is written only where the layout above gave the item its second
                // column.
                if (c + 1 < Table.ColCount() && project && item->ColCount > 1)
                    Table.SetCells(c + 1, r, QString::number(row.Count));
                break;
            default:
                break;
            }
        }
    }
    RemoveEmptyColumns(Table, Format);
}

void TTableSpecifExport::FillTableButts(TSpecificTable &Table, TSpecifObjList &Rows)
{
    // An active set with its Specif object must exist before the call.
    TOutInfoFormat &format = CreateDrawingsParams().ActiveSet()->Specif->OutInfoFormatSpecifButts;
    Table.MergedCells().Clear();
    Table.SetRowCount(0);
    Table.SetColCount(0);
    Table.ColKinds.clear();
    std::vector<TOutInfoFormatItem *> items;
    for (int i = 0; i < format.Count(); ++i)
        if (format.Item(i)->Visible)
            items.push_back(format.Item(i));
    // Each visible item takes exactly one column, whatever its ColCount, so the index in items is
    // also the column index.
    Table.SetColCount(int(items.size()));
    Table.SetRowCount(1);
    for (size_t a = 0; a < items.size(); ++a) {
        Table.SetCells(int(a), 0, items[a]->Caption());
        Table.ColKinds.push_back(int(items[a]->Column) * 2);
    }
    for (int i = 0; i < Rows.Count(); ++i) {
        const auto *strip = dynamic_cast<const TSpecifKromka *>(Rows[i]);
        if (!strip)
            continue;
        // The new line's index doubles as the running number: the header is row 0, so the first
        // strip is numbered 1.
        const int R = Table.RowCount();
        Table.SetRowCount(R + 1);
        for (size_t a = 0; a < items.size(); ++a) {
            QString text;
            switch (items[a]->Column) {
            case ctNumber:
                text = QString::number(R);
                break;
            case gctObozn:
                text = SpfDesignation(Table, *strip);
                break;
            case bctPosition:
                text = strip->Position;
                break;
            case bctMaterial:
                text = ExtractMaterialName(strip->Material);
                break;
            case bctArticul:
                text = ExtractMaterialArticle(strip->Material);
                break;
            case bctSign:
                text = strip->Name;
                break;
            case bctThickness:
                // The strip sizes are formatted directly, without SpfSize's blanking of values
                // near zero.
                text = FloatToStrRazmer(strip->Thickness);
                break;
            case bctLength:
                text = FloatToStrRazmer(strip->GabRaspilWidth);
                break;
            case bctWidth:
                text = FloatToStrRazmer(strip->GabRaspilHeight);
                break;
            case bctCount:
                text = QString::number(strip->Count);
                break;
            default:
                break;
            }
            Table.SetCells(int(a), R, text);
        }
    }
    RemoveEmptyColumns(Table, format);
}

void TTableSpecifExport::RemoveEmptyColumns(TSpecificTable &Table, TOutInfoFormat &Format)
{
    // The lookup below falls back on the format's first item, so the format must not be empty.
    if (Table.RowCount() == 0 || Format.Count() == 0)
        return;
    // Going from the last column down means a removal shifts only columns already checked. The
    // first column is never removed.
    for (int c = Table.ColCount() - 1; c >= 1; --c) {
        const QString &header = Table.Cells(c, 0);
        // A column without a caption, such as the second one under a merged caption, is kept.
        if (header.isEmpty())
            continue;
        bool empty = true;
        // The scan starts at row 1, so the sub-captions of a two-row header count as content and
        // keep their column. In a table with a one-row header and no rows, every captioned column
        // after the first counts as empty.
        for (int r = 1; r < Table.RowCount() && empty; ++r)
            empty = Table.Cells(c, r).isEmpty();
        // Columns are tied to items by caption text, not by position: the first item with the same
        // caption decides, and if none matches, the first item of the format does.
        TOutInfoFormatItem *item = Format.Item(0);
        for (int i = 0; i < Format.Count(); ++i)
            if (Format.Item(i)->Caption() == header) {
                item = Format.Item(i);
                break;
            }
        // The flag is written in both cases, so for each column checked it reflects this call and
        // not an earlier one. An empty column whose item does not hide empty columns stays and is
        // marked as not empty.
        if (empty && item->isHideEmpty) {
            Table.DeleteColumn(c);
            item->isEmpty = true;
        } else {
            item->isEmpty = false;
        }
    }
}

} // namespace drawings
