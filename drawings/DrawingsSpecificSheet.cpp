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
