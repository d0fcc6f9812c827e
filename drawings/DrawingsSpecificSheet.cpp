#include "drawings/DrawingsSpecificSheet.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsShtamp.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace drawings {

TSpecificSheet::TSpecificSheet(TDrawingObj *ADrawingObj) : TCustomDrawing(ADrawingObj) {}

TSpecificSheet::~TSpecificSheet() = default;

void TSpecificSheet::SetColumnAdapter(TOutInfoFormat *Value)
{
    FColumnAdapter = Value;
    for (const auto &table : Items)
        table->ColumnAdapter = Value;
}

void TSpecificSheet::SetTablesInBlocks(bool Value)
{
    FTablesInBlocks = Value;
    for (const auto &table : Items)
        table->TablesInBlocks = Value;
}

TSpecificTable &TSpecificSheet::Table(int Index) const
{
    if (Index < 0 || Index >= CountTables())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return *Items[size_t(Index)];
}

ISpecificTablePtr TSpecificSheet::GetItem(int Index) const
{
    Table(Index);
    return Items[size_t(Index)];
}

void TSpecificSheet::DeleteTable(int Index)
{
    Table(Index);
    Items.erase(Items.begin() + Index);
}

ISpecificTablePtr TSpecificSheet::NewTable()
{
    auto table = std::make_shared<TSpecificTable>(0, 0);
    table->ColumnAdapter = FColumnAdapter;
    table->TablesInBlocks = FTablesInBlocks;
    Items.push_back(table);
    return table;
}

void TSpecificSheet::BuildSheet()
{
    TOblOkn &okn = OblOkn();
    TOblBufer *layer = okn.TekBufer();
    if (!layer)
        return;
    layer->AllClear();
    okn.SetNewMstb(Scalling > 0 ? Scalling : 1.0);
    FFormatShortage = TFormatShortage();
    FShtampDrawer->OwnFormat.reset();
    if (Framed && CreateDrawingsParams().ActiveSet()->Shtamp->ShtampType == shtA4) {
        BuildPages(*layer);
        return;
    }

    double cx = 0, cy = 0;
    const double offset = TablesOffset;
    // The box of the sheet's elements: the moved boxes of the tables that
    // drew something (measuring every text of the sheet again costs as much
    // as measuring the tables).
    bool any = false;
    double minX = 0, minY = 0;
    for (const auto &table : Items) {
        // Only the drawn elements go: the table's cells stay.
        table->TCustomItemDrawer::Clear();
        table->Draw();
        const TBoundRect2P r = table->Gabarits();
        const double left = r.BottomLeft.xp, top = r.TopRight.yp;
        double dx, dy;
        if (HorizOrientation) {
            dx = cx - left + offset;
            dy = cy - top;
            cx += r.Width() + offset;
        } else {
            dx = cx - left;
            dy = cy - top - offset;
            cy -= r.Height() + offset;
        }
        table->OblBufer().MoveElements(dx, dy, false);
        if (table->OblBufer().Count() > 0) {
            const double x = std::min(r.BottomLeft.xp, r.TopRight.xp) + dx;
            const double y = std::min(r.BottomLeft.yp, r.TopRight.yp) + dy;
            minX = any ? std::min(minX, x) : x;
            minY = any ? std::min(minY, y) : y;
            any = true;
        }
        table->DrawTo(*layer);
    }

    if (any)
        layer->MoveElements(-minX, -minY, false);
    if (!Framed || !any)
        return;

    // The frame and title block the run's other sheets get.
    if (IsShtampOnSheet()) {
        // The furniture (or user) title block under the tables, at their right.
        DrawSheetShtamp();
        TShtampDrawer &shtamp = ShtampDrawer();
        if (shtamp.Visible()) {
            Pnt a, b;
            layer->Gabarit(a, b);
            const TBoundRect2P s = shtamp.Gabarits();
            const double gap = 4 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
            shtamp.OblBufer().Sdwig(std::max(a.xp, b.xp) - s.TopRight.xp, std::min(a.yp, b.yp) - gap - s.TopRight.yp);
            shtamp.DrawTo(*layer);
        }
    }
    if (CreateDrawingsParams().ActiveSet()->Shtamp->NeedWriteToFormat()) {
        {
            TDraftValueScope<double> paper(DraftState().mstb, 1.0);
            FDrawingArea = GetDrawingArea();
        }
        FitToArea();
        PlaceInArea();
    }
    if (okn.Count() > 1)
        DraftState().mstb = okn.Items(1)->MstbW;
    DrawFormatShtamp();
}

void TSpecificSheet::BuildPages(TOblBufer &ALayer)
{
    TOblOkn &okn = OblOkn();
    TDraftState &state = DraftState();
    // Everything in paper millimetres.
    okn.SetNewMstb(1.0);
    TDraftValueScope<double> paper(state.mstb, 1.0);
    using TSheetFormat = TShtampDrawer::TSheetFormat;
    const double gap = PaperItemsGap();
    const double eps = 1e-6;

    struct TPiece
    {
        std::unique_ptr<TSpecificTable> Table;
        double K;   // the reduction (1: paper size)
        double Top; // paper millimetres, on its page
    };
    const auto heightOf = [](TSpecificTable &T) {
        T.TCustomItemDrawer::Clear();
        T.Draw();
        const double h = T.Gabarits().Height();
        T.TCustomItemDrawer::Clear();
        return h;
    };

    // The tables split over pages of format F: the free area of the first
    // page (over the full title block) and of the next ones (over the short
    // one); Reduced < 1 when a table wider than the area, or a row taller
    // than a page, had to be reduced to it.
    struct TPagination
    {
        std::vector<std::vector<TPiece>> Pages;
        TBoundRect2P FirstArea, NextArea;
        double Reduced = 1;
        double Widest = 0;   // the widest table at paper size
    };
    const auto paginate = [&](const TSheetFormat &F) {
        TPagination r;
        r.FirstArea = TShtampDrawer::FormatArea(F.Format, F.Kratn, F.Horiz, 1);
        r.NextArea = TShtampDrawer::FormatArea(F.Format, F.Kratn, F.Horiz, 2);
        const TBoundRect2P &firstArea = r.FirstArea;
        std::vector<std::vector<TPiece>> &pages = r.Pages;
        pages.resize(1);
        const auto areaOf = [&](size_t Page) { return Page == 0 ? r.FirstArea : r.NextArea; };
        double top = firstArea.TopRight.yp;   // where the next piece starts
        const auto pageEmpty = [&] { return pages.back().empty(); };
        const auto newPage = [&] {
            pages.emplace_back();
            top = areaOf(pages.size() - 1).TopRight.yp;
        };
        for (const auto &source : Items) {
            // The whole table at paper size gives the columns every page keeps.
            TSpecificTable &t = *source;
            t.TCustomItemDrawer::Clear();
            t.PaperColWidths.clear();
            t.Draw();
            const TBoundRect2P whole = t.Gabarits();
            t.TCustomItemDrawer::Clear();
            if (t.RowCount() == 0 && whole.Height() <= 0)
                continue;
            t.PaperColWidths.clear();
            for (int c = 0; c < t.ColCount(); ++c)
                t.PaperColWidths.push_back(t.ColWidths(c));
            r.Widest = std::max(r.Widest, whole.Width());
            // A table wider than the area is reduced to its width, every page.
            const double kw = whole.Width() > firstArea.Width() + eps ? firstArea.Width() / whole.Width() : 1.0;

            const int head = t.HeadRows(), rows = t.RowCount();
            int first = head;
            for (;;) {
                const double room = (top - areaOf(pages.size() - 1).BottomLeft.yp - (pageEmpty() ? 0 : gap)) / kw;
                // The most rows from First that go into the room, ending where
                // the table may break.
                // Estimated from the heads and the rows' heights, then tried.
                double estimate = heightOf(*t.PageCopy(first, first, false));
                int last = first;
                while (last < rows && estimate + t.RowHeights(last) <= room + eps)
                    estimate += t.RowHeights(last++);
                std::unique_ptr<TSpecificTable> piece;
                while (last > first || (last == first && first == rows)) {
                    if (last == rows || t.CanBreakBefore(last)) {
                        piece = t.PageCopy(first, last, last == rows);
                        if (heightOf(*piece) <= room + eps)
                            break;
                        piece.reset();
                    }
                    if (last == first)
                        break;
                    --last;
                }
                if (!piece || (last == first && first < rows)) {
                    piece.reset();
                    if (!pageEmpty()) {
                        newPage();
                        continue;
                    }
                    // Not a row goes into an empty page: the first rows that may
                    // stand apart alone, reduced to the area.
                    last = std::min(first + 1, rows);
                    while (last < rows && !t.CanBreakBefore(last))
                        ++last;
                    piece = t.PageCopy(first, last, last == rows);
                }
                const TBoundRect2P area = areaOf(pages.size() - 1);
                const double h = heightOf(*piece);
                double k = kw;
                if (h * k > area.Height() + eps)
                    k = area.Height() / h;
                r.Reduced = std::min(r.Reduced, k);
                const double at = pageEmpty() ? top : top - gap;
                pages.back().push_back({std::move(piece), k, at});
                top = at - h * k;
                first = last;
                if (first >= rows)
                    break;
            }
        }
        if (pages.back().empty())
            pages.pop_back();
        return r;
    };

    // The chosen format when it holds every table at its paper size; else
    // the smallest larger format that does, named in the run's message as
    // the other sheets moved onto a larger format are. A specification
    // reduced to fit the chosen format had texts of a third of their height
    // (the kitchen's panel specification at 36 % on A4 portrait).
    TPagination made = paginate(FShtampDrawer->FrameFormat());
    if (made.Pages.empty())
        return;
    if (made.Reduced < 1) {
        TPagination reducedOnChosen = std::move(made);
        made = {};
        FFormatShortage.Reason = TFormatShortage::rsTables;
        FFormatShortage.Chosen = TShtampDrawer::FormatName(FShtampDrawer->FrameFormat());
        const std::vector<TSheetFormat> larger = LargerFormats(FShtampDrawer->FrameFormat());
        const TSheetFormat &largest = larger.empty() ? FShtampDrawer->FrameFormat() : larger.back();
        FFormatShortage.Largest = TShtampDrawer::FormatName(largest.Format, largest.Kratn);
        for (const TSheetFormat &f : larger) {
            // A format narrower than the widest table is not tried.
            if (TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1).Width() + eps < reducedOnChosen.Widest)
                continue;
            TPagination there = paginate(f);
            if (there.Reduced >= 1) {
                FShtampDrawer->OwnFormat = f;
                FFormatShortage.Short = true;
                FFormatShortage.Moved = true;
                FFormatShortage.NoViews = true;
                FFormatShortage.Scale = 1;
                FFormatShortage.FormatScale = 1;
                FFormatShortage.Format = TShtampDrawer::FormatName(f);
                made = std::move(there);
                break;
            }
        }
        if (made.Pages.empty()) {
            // No format holds it (a table wider than A0×9): reduced on the
            // chosen format, and told so with the smallest format that
            // would hold it.
            made = std::move(reducedOnChosen);
            FFormatShortage.Short = true;
            FFormatShortage.Scale = 1;
            FFormatShortage.FormatScale = 1;
            FFormatShortage.TablesReduced = made.Reduced;
            FFormatShortage.NoViews = true;
        }
    }
    std::vector<std::vector<TPiece>> &pages = made.Pages;
    const auto areaOf = [&](size_t Page) { return Page == 0 ? made.FirstArea : made.NextArea; };
    // The sheet's width: the area ends 10 mm before the format's right edge.
    const double pageStep = made.FirstArea.TopRight.xp + 10 + PagesGap;

    // The pieces drawn, each at the left of its page's area.
    for (size_t p = 0; p < pages.size(); ++p) {
        const double left = double(p) * pageStep + areaOf(p).BottomLeft.xp;
        for (TPiece &piece : pages[p]) {
            TSpecificTable &t = *piece.Table;
            {
                TDraftValueScope<double> scale(state.mstb, 1.0 / piece.K);
                t.TCustomItemDrawer::Clear();
                t.Draw();
            }
            TOblBufer &own = t.OblBufer();
            if (piece.K < 1)
                for (int e = 0; e < own.Count(); ++e)
                    ScaleElementTexts(*own.Items(e), piece.K);
            const TBoundRect2P g = t.Gabarits();
            own.Sdwig(left - g.BottomLeft.xp, piece.Top - g.TopRight.yp);
            t.DrawTo(ALayer);
        }
    }

    // A frame with its title block for every page, the first drawn last so
    // that the sheet's title block is the first page's.
    const int count = int(pages.size());
    for (int p = count; p >= 1; --p) {
        const int view = okn.Vtekwid;
        okn.SetTekwid(0);
        TOblBufer *frames = okn.TekBufer();
        const int before = frames ? frames->Count() : 0;
        const double mstb = okn.Items(0)->MstbW > 0 ? okn.Items(0)->MstbW : 1.0;
        okn.SetTekwid(view);
        FShtampDrawer->Clear();
        DrawShtamp(p, count);
        if (frames && p > 1)
            for (int e = before; e < frames->Count(); ++e)
                frames->Items(e)->Sdwig(double(p - 1) * pageStep / mstb, 0);
    }
    if (okn.Count() > 1)
        state.mstb = okn.Items(1)->MstbW;
}

QString TSpecificSheet::ShtampKindText() const
{
    return TranslateText("Спецификация");
}

bool TSpecificSheet::IsEmpty() const
{
    const TOblBufer *layer = OblOkn().TekBufer();
    return !layer || layer->Count() == 0;
}

void TSpecificSheet::SaveToLibrary(ILibrary &Library, const QString &AName)
{
    if (!IsEmpty())
        TCustomDrawing::SaveToLibrary(Library, AName);
}

void TSpecificSheet::CreateWindow(const QString &AName)
{
    if (!IsEmpty())
        TCustomDrawing::CreateWindow(AName);
}

void TSpecificSheet::DrawSheet()
{
    DrawAction();
    CreateWindow(Caption);
}

QString TSpecificSheet::WriteTempSheet(const QString &AFolder)
{
    if (AFolder.isEmpty())
        throw EFCreateError(TranslateText("Временная папка не найдена."));
    QString folder = AFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    // A new name, created exclusively: nothing that already stands in the
    // shared folder (another print's file, a link) is written through.
    QTemporaryFile file(folder + QStringLiteral("SpecificSheetXXXXXX.ldw"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EFCreateError(FileDeviceErrorText(file));
    const QString name = file.fileName();
    file.close();
    try {
        SaveToFile(name);
    } catch (const EStreamError &) {
        QFile::remove(name);
        throw;
    }
    return name;
}

void TSpecificSheet::Print()
{
    DrawAction();

    QString fileName;
    try {
        fileName = WriteTempSheet(VtParams ? VtParams->Paths()->WinTempDir() : QString());
    } catch (const EStreamError &E) {
        TDialogs::ErrBox(TranslateFormat("Ошибка создания временного файла: %s.", E.Message()) + QLatin1Char('\n') +
                         TranslateText("Сохраните файл в другую папку"));
        fileName = QStringLiteral("SpecificSheet.ldw");
        if (!SaveFileDialog(SLDW, fileName, 1))
            return;
        SaveToFile(fileName);
    }
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile())
        CompanionRunner().RunCompanion(PrintProgram, fileName);
}

// ---------------------------------------------------------------------------
// TSheetList

ISpecificSheetPtr TSheetList::NewSheet(const QString &ACaption, bool ACreateWnd)
{
    auto sheet = std::make_shared<TSpecificSheet>(DrawingObj);
    sheet->Caption = ACaption;
    sheet->CreateWnd = ACreateWnd;
    sheet->SetTablesInBlocks(FTablesInBlocks);
    Items.push_back(sheet);
    return sheet;
}

ISpecificSheetPtr TSheetList::GetItem(int Index) const
{
    if (Index < 0 || Index >= GetItemsCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return Items[size_t(Index)];
}

} // namespace drawings
