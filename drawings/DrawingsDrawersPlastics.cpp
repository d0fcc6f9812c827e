/*
 * Builds the table of a panel's facings in a drawing and places single aligned lines of text. The
 * table takes its columns from the active drawing's parameters when it is constructed, and its
 * rows from the facing list, the panel and a specification made for that panel alone. The cells
 * are all filled first, and only then is the table drawn into a block of its own.
 */
#include "drawings/DrawingsDrawersPlastics.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "furniture/FurnPanel.h"

namespace drawings {

TTablePlasticsListDrawer::TTablePlasticsListDrawer() : TStringTableMerged(0, 0)
{
    // Any missing link in this chain leaves ColumnAdapter unassigned here; Draw tests it for null
    // and then gets no columns.
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    if (set && set->Drawing && set->Drawing->AdvParams)
        ColumnAdapter = &set->Drawing->AdvParams->OutInfoFormatPlastics;
}

void TTablePlasticsListDrawer::Draw(const TFurnPlasticList &APlastics, TFurnPanel &APanel)
{
    TDraftState &st = DraftState();
    Clear();
    std::vector<TOutInfoFormatItem *> items;
    if (ColumnAdapter)
        for (int i = 0; i < ColumnAdapter->Count(); ++i)
            if (ColumnAdapter->Item(i)->Visible)
                items.push_back(ColumnAdapter->Item(i));
    // Hidden columns are left out of items, so an index into items is also the table's column
    // index, in the header and in each row.
    SetColCount(int(items.size()));
    SetRowCount(1);
    // Dividing by mstb turns a text height into drawing units: height 5 at mstb 0.1 gives a cell
    // size of 2 * 5 / 0.1 = 100.
    SetDefaultCellSize(2 * st.ParRazmer80.htxtrn / st.mstb);
    for (size_t c = 0; c < items.size(); ++c)
        SetCells(int(c), 0, items[c]->Caption());

    // The facings' rows as the panel's specification makes them, fixed for
    // the one panel.
    TSpecifObjList rows;
    TSpecifObjData data;
    data.Obj = &APanel;
    rows.AddObject(data);
    rows.FixForOnePanel();

    std::vector<const TFurnPlastic *> front, others;
    for (int i = 0; i < APlastics.Count(); ++i)
        (APlastics[i]->Side() == fpfFront ? front : others).push_back(APlastics[i]);
    // Front facings are listed last to first, above the panel's own row; the others keep their
    // order below it. Front A, front B and back C give the rows B, A, panel, C.
    std::reverse(front.begin(), front.end());

    // Row 0 holds the captions, so the first call fills row 1. A column of another kind gets an
    // empty text.
    auto addRow = [&](const QString &Position, const QString &Material, double Thickness) {
        const int r = RowCount();
        SetRowCount(r + 1);
        for (size_t c = 0; c < items.size(); ++c) {
            QString text;
            switch (items[c]->Column) {
            case pctPosition:
                text = Position;
                break;
            case pctMaterial:
                text = ExtractMaterialName(Material);
                break;
            case pctArticul:
                text = ExtractMaterialArticle(Material);
                break;
            case pctThickness:
                text = FloatToStrRazmer(Thickness);
                break;
            default:
                break;
            }
            SetCells(int(c), r, text);
        }
    };
    auto addFacing = [&](const TFurnPlastic *P) {
        const TSpecifPlstic *row = rows.FindPlastic(*P);
        // The position exists only in the specification row, so a facing without one stops the
        // table here, before the block is added.
        if (!row)
            throw Exception(QStringLiteral("Not found plastic in panel drawing"));
        addRow(row->Position, P->Material(), P->Thickness());
    };
    for (const TFurnPlastic *p : front)
        addFacing(p);
    addRow(APanel.ArtPos(), APanel.MaterialName(), APanel.Thickness());
    for (const TFurnPlastic *p : others)
        addFacing(p);

    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(), TranslateText("Таблица облицовки пласти"), false);
        // The base Draw puts its output into the block through this switch, so RevertBufer has to
        // follow it.
        SetDrBufer(&block->Structur);
    }
    TStringTableMerged::Draw();
    RevertBufer();
}

void TTextDrawer::DrawText(TOblBufer &Layer, const QString &Text, const Pnt &Center, double TxtHeight,
                           TAlignment HorizAlign, TAlign VertAlign)
{
    if (Text.isEmpty())
        return;
    TDraftState &st = DraftState();
    const QString &font = st.ParRazmer80.FontName;
    const double w = TextWidthMstb(font, false, Text, TxtHeight, 1);
    Pnt p = Center;
    if (HorizAlign == TAlignment::taRightJustify)
        p.xp -= w;
    else if (HorizAlign == TAlignment::taCenter)
        p.xp -= w / 2;
    // The height is scaled here, while w is used as returned. Height 5 at mstb 0.1 gives h = 50,
    // so alClient lowers yp by 25 and alTop by 50; other values leave it at Center.
    const double h = TxtHeight / st.mstb;
    if (VertAlign == TAlign::alTop)
        p.yp -= h;
    else if (VertAlign == TAlign::alClient)
        p.yp -= h / 2;
    AddText(Layer, st.LineTypeColors[2], font, false, 0, TxtHeight, 1, 0, 0, p, Text);
}

} // namespace drawings
