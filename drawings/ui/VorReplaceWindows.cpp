/*
 * Lists the objects that already have open windows in two grids, one for parts and one for
 * assemblies, and lets the user choose for each row whether its sheet is made again or kept.
 * FillGrid rebuilds a grid's shown list from the run's data, and a row number is an index into
 * that list, so painting, clicks, keys and preview all go through RowObject. Marks live in the
 * objects themselves and the delegate reads them while painting, so a change needs only a viewport
 * update. The title page answer stays in the form's own copy of the data until the dialog is
 * accepted.
 */
#include "VorReplaceWindows.h"

#include "drawings/ui/VorDialogButtons.h"
#include "core/DraftModule.h"
#include "core/Localization.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/RWFiles.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"
#include "kernel3d/Object3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace drawings;

namespace {

// Must follow the order of the header labels set in MakeTab.
constexpr int ColObject = 0, ColReplace = 1, ColLeave = 2;

// Paints the two mark columns: the window colour with the check picture of
// the row's mark centred.
class TMarkDelegate final : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent and deletes it. The references kept here stay valid
    // because the form deletes its grids before its own members go.
    TMarkDelegate(TFormReplaceWindows &AForm, QTableWidget &AGrid)
        : QStyledItemDelegate(&AGrid), FForm(AForm), FGrid(AGrid)
    {
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const int col = Index.column();
        // The mark is looked up afresh at each paint. The items of the mark columns are empty and
        // hold no state that could drift from the object.
        TDrawingObj *obj = FForm.RowObject(&FGrid, Index.row());
        if (!obj || (col != ColReplace && col != ColLeave)) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        Painter->fillRect(Option.rect, Option.palette.color(QPalette::Base));
        // Exactly one of the two cells is checked, whatever the value. With rwtReplace the first
        // column gives true == true and the second false == true; with any other value the results
        // swap.
        const bool checked = (col == ColReplace) == (obj->ReplaceType == rwtReplace);
        const QPixmap &pix = checked ? FForm.BmpCheck() : FForm.BmpUnCheck();
        // Half the picture is taken off the cell's centre: a picture 13 wide in a cell 21 wide
        // that starts at 0 is drawn from 10 - 6 = 4, leaving 4 pixels on either side.
        const QPoint at = Option.rect.center() - QPoint(pix.width() / 2, pix.height() / 2);
        Painter->drawPixmap(at, pix);
    }

private:
    TFormReplaceWindows &FForm;
    QTableWidget &FGrid;
};

} // namespace

// Untranslated, an object on a door named X at position 3 gives "[Дверь] X (поз.3)". A type
// outside the four cases gets no bracketed kind, and a missing original object leaves the name
// out. The model itself takes a fixed word instead of its object's name.
QString DrawingObjRowCaption(const TDrawingObj &Obj)
{
    QString text;
    const char *kind = nullptr;
    switch (Obj.DrawingObjType) {
    case dotAssembly: kind = "Модель"; break;
    case dotAssemblyOnDoor: kind = "Дверь"; break;
    case dotAssemblyOnBox: kind = "Ящик"; break;
    case dotAssemblyOnBlock: kind = "Блок"; break;
    default: break;
    }
    if (kind)
        text += QStringLiteral("[") + TranslateText(kind) + QStringLiteral("] ");
    if (Obj.DrawingObjType == dotAssembly)
        text += TranslateText("Модель");
    else if (const TObject3D *o = Obj.OriginalObj())
        text += o->Name();
    const QString pos = Obj.Position();
    if (!pos.isEmpty())
        text += QStringLiteral(" (") + TranslateText("поз") + QStringLiteral(".") + pos + QStringLiteral(")");
    return text;
}

// Put into the grid as plain text by FillGrid, so a later change of IsChanged shows only after the
// next refill.
QString ReplaceWindowsRowText(const TDrawingObj &Obj)
{
    QString text = DrawingObjRowCaption(Obj);
    if (Obj.IsChanged)
        text += QStringLiteral(" [") + TranslateText("изменен") + QStringLiteral("]");
    return text;
}

// Both tabs are built before either grid is filled, since FillGrid ends by drawing into the grid's
// preview box.
TFormReplaceWindows::TFormReplaceWindows(const TReplaceWindowsData &AData, QWidget *AParent)
    : QDialog(AParent), FData(AData), FBmpCheck(MakeCheckPicture(true)), FBmpUnCheck(MakeCheckPicture(false))
{
    setWindowTitle(TranslateText("Повторное создание чертежей"));

    PageControl = new QTabWidget(this);
    PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    TabDrawing = MakeTab(StringGridDrawing, FPreviewDrawing);
    TabAsm = MakeTab(StringGridAsm, FPreviewAssembly);
    PageControl->addTab(TabDrawing, TranslateText("Чертежи"));
    PageControl->addTab(TabAsm, TranslateText("Сборочные чертежи"));

    PanelBottom = new QWidget(this);
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    CheckBoxRepTitlePage = new QCheckBox(TranslateText("Заменить титульный лист"), PanelBottom);
    bottom->addWidget(CheckBoxRepTitlePage);
    bottom->addStretch();

    QHBoxLayout *buttons = MakeOkCancelRow(this, ButtonOK, ButtonCancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl, 1);
    main->addWidget(PanelBottom);
    main->addLayout(buttons);

    // The objects that have open windows decide which tabs are shown.
    auto hasOpen = [](const TDrawingObjects *List) {
        // A null list counts as having no open windows.
        if (List)
            for (int i = 0; i < List->Count(); ++i)
                if (!List->Items(i)->ExistWindows.empty())
                    return true;
        return false;
    };
    const bool drawings = hasOpen(FData.ObjectsDrawing), assemblies = hasOpen(FData.ObjectsAsm);
    PageControl->setTabVisible(PageControl->indexOf(TabAsm), assemblies);
    PageControl->setTabVisible(PageControl->indexOf(TabDrawing), drawings);
    // Chosen after the tabs are hidden, because hiding a tab can move the current one. Parts come
    // first when both tabs are shown.
    PageControl->setCurrentWidget(drawings ? TabDrawing : TabAsm);
    // The size choice below asks isHidden rather than isVisible: until the dialog is shown,
    // isVisible is false for its children even when they were not hidden.
    PageControl->setVisible(drawings || assemblies);

    CheckBoxRepTitlePage->setVisible(FData.TitlePageExist);
    // Set even when the box is hidden, because done reads it back regardless; without this a run
    // with no title page would have its flag reset.
    CheckBoxRepTitlePage->setChecked(FData.TitlePageReplace);
    PanelBottom->setVisible(FData.TitlePageExist);

    setTabOrder(StringGridDrawing, StringGridAsm);
    setTabOrder(StringGridAsm, CheckBoxRepTitlePage);
    setTabOrder(CheckBoxRepTitlePage, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    FillGrid(StringGridDrawing, ssNone);
    FillGrid(StringGridAsm, ssNone);

    // With nothing but the title page open only the check box and the buttons remain.
    if (PageControl->isHidden()) {
        resize(320, 103);
        ButtonOK->setFocus();
    } else {
        resize(560, 400);
        (drawings ? StringGridDrawing : StringGridAsm)->setFocus();
    }
}

// Members are destroyed before QDialog deletes its child widgets, so without this delete the grids
// would outlive the shown lists and the pixmaps.
TFormReplaceWindows::~TFormReplaceWindows()
{
    // The grids go while the lists their handlers and painters read still live.
    delete PageControl;
}

// Creates one tab and stores its grid and preview through the reference arguments, which are the
// form's members. The tab has no parent until addTab takes it.
QWidget *TFormReplaceWindows::MakeTab(QTableWidget *&Grid, TPaintBoxWMF *&Preview)
{
    auto *tab = new QWidget;
    auto *layout = new QHBoxLayout(tab);
    auto *splitter = new QSplitter(Qt::Horizontal, tab);
    layout->addWidget(splitter);

    Grid = new QTableWidget(0, 3, splitter);
    Grid->setHorizontalHeaderLabels(
        {TranslateText("Объект"), TranslateText("Заменить"), TranslateText("Оставить")});
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of stepping through its cells, which the tab order set in the
    // constructor depends on.
    Grid->setTabKeyNavigation(false);
    // The view must not sort by itself: that would move the items but not the shown list, and rows
    // would then point to the wrong objects. FillGrid does the sorting.
    Grid->setSortingEnabled(false);
    QHeaderView *header = Grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(ColObject, QHeaderView::Stretch);
    header->setSectionResizeMode(ColReplace, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColLeave, QHeaderView::ResizeToContents);
    Grid->setItemDelegate(new TMarkDelegate(*this, *Grid));
    Grid->installEventFilter(this);

    QTableWidget *grid = Grid;
    connect(header, &QHeaderView::sectionClicked, this, [this, grid](int Col) { GridTitleClick(grid, Col); });
    // The mark changes when the button goes up over its cell.
    connect(Grid, &QTableWidget::cellClicked, this,
            [this, grid](int Row, int Col) { GridCellMouseUp(grid, Row, Col); });
    // Moving between columns of one row keeps the same object, so the sheet is redrawn only when
    // the row changes.
    connect(Grid, &QTableWidget::currentCellChanged, this,
            [this, grid](int Row, int, int PrevRow, int) {
                if (Row != PrevRow)
                    RefreshPreview(grid);
            });

    Preview = new TPaintBoxWMF(splitter);
    // A ZoomFactor of 2 passes 0.5 to the preview; at 1 or below the preview keeps its own
    // default.
    const double zoom = DraftModuleState().ZoomFactor;
    if (zoom > 1)
        Preview->SetKoefTransfocation(1 / zoom);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    return tab;
}

// The result may be null. Here and in the accessors below, a grid other than StringGridAsm counts
// as the parts grid, so a further grid would need a case in each of them.
TDrawingObjects *TFormReplaceWindows::DataList(const QTableWidget *Grid) const noexcept
{
    return Grid == StringGridAsm ? FData.ObjectsAsm : FData.ObjectsDrawing;
}

std::vector<TDrawingObj *> &TFormReplaceWindows::ShownList(const QTableWidget *Grid) noexcept
{
    return Grid == StringGridAsm ? FObjectsAsm : FObjectsDrawing;
}

const std::vector<TDrawingObj *> &TFormReplaceWindows::ShownList(const QTableWidget *Grid) const noexcept
{
    return Grid == StringGridAsm ? FObjectsAsm : FObjectsDrawing;
}

TSortStyle &TFormReplaceWindows::SortStyleRef(const QTableWidget *Grid) noexcept
{
    return Grid == StringGridAsm ? FSortTypeAsm : FSortTypeDrawing;
}

TSortStyle TFormReplaceWindows::SortStyle(const QTableWidget *Grid) const noexcept
{
    return Grid == StringGridAsm ? FSortTypeAsm : FSortTypeDrawing;
}

TPaintBoxWMF *TFormReplaceWindows::Preview(const QTableWidget *Grid) const noexcept
{
    return Grid == StringGridAsm ? FPreviewAssembly : FPreviewDrawing;
}

// A row outside the list gives null. This covers the -1 that currentRow returns for an empty grid,
// so callers need only test the pointer.
TDrawingObj *TFormReplaceWindows::RowObject(const QTableWidget *Grid, int Row) const
{
    const auto &list = ShownList(Grid);
    return Row >= 0 && Row < int(list.size()) ? list[size_t(Row)] : nullptr;
}

// The list is rebuilt from the data on each call instead of sorting what is shown, which is how
// ssNone brings back the data's own order.
void TFormReplaceWindows::FillGrid(QTableWidget *Grid, TSortStyle S)
{
    SortStyleRef(Grid) = S;
    auto &list = ShownList(Grid);
    list.clear();
    if (const TDrawingObjects *data = DataList(Grid))
        for (int i = 0; i < data->Count(); ++i)
            if (!data->Items(i)->ExistWindows.empty())
                list.push_back(data->Items(i));
    // Sorting uses the original object's name, not the caption on screen. An object without an
    // original counts as an empty name and comes first in ascending order.
    auto name = [](const TDrawingObj *o) { return o->OriginalObj() ? o->OriginalObj()->Name() : QString(); };
    // The sort is stable, and descending order swaps the operands instead of reversing the list,
    // so equal names keep the data's order in both directions.
    if (S == ssMinToMax)
        std::stable_sort(list.begin(), list.end(), [&](auto *a, auto *b) { return name(a) < name(b); });
    else if (S == ssMaxToMin)
        std::stable_sort(list.begin(), list.end(), [&](auto *a, auto *b) { return name(b) < name(a); });

    QString title = TranslateText("Объект") + QStringLiteral(" ");
    if (S == ssMinToMax)
        title += QStringLiteral("(") + TranslateText("По возрастанию") + QStringLiteral(")");
    else if (S == ssMaxToMin)
        title += QStringLiteral("(") + TranslateText("По убыванию") + QStringLiteral(")");
    Grid->setHorizontalHeaderItem(ColObject, new QTableWidgetItem(title));

    // Changing the rows and the current cell would otherwise emit currentCellChanged while the
    // grid is half filled. With signals held back until the end of the method, the preview has to
    // be refreshed explicitly below.
    const QSignalBlocker block(Grid);
    Grid->setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        Grid->setItem(i, ColObject, new QTableWidgetItem(ReplaceWindowsRowText(*list[size_t(i)])));
        for (int c : {ColReplace, ColLeave})
            Grid->setItem(i, c, new QTableWidgetItem);
    }
    if (!list.empty())
        Grid->setCurrentCell(0, ColObject);
    Grid->viewport()->update();
    RefreshPreview(Grid);
}

void TFormReplaceWindows::GridTitleClick(QTableWidget *Grid, int Col)
{
    switch (Col) {
    // Steps from none to ascending to descending and back to none: from ssMaxToMin, (2 + 1) % 3 =
    // 0.
    case ColObject: FillGrid(Grid, TSortStyle((SortStyle(Grid) + 1) % 3)); break;
    case ColReplace:
    case ColLeave:
        // Marks the rows of this grid only; objects without open windows are not in the list and
        // keep their value.
        for (TDrawingObj *o : ShownList(Grid))
            o->ReplaceType = Col == ColReplace ? rwtReplace : rwtLeave;
        Grid->viewport()->update();
        break;
    default: break;
    }
}

void TFormReplaceWindows::GridCellMouseUp(QTableWidget *Grid, int Row, int Col)
{
    TDrawingObj *obj = RowObject(Grid, Row);
    if (!obj || (Col != ColReplace && Col != ColLeave))
        return;
    // The clicked column decides the mark, so a second click on a checked cell changes nothing,
    // unlike Space, which toggles.
    obj->ReplaceType = Col == ColReplace ? rwtReplace : rwtLeave;
    Grid->viewport()->update();
}

void TFormReplaceWindows::ToggleCurrentRow(QTableWidget *Grid)
{
    if (TDrawingObj *obj = RowObject(Grid, Grid->currentRow())) {
        obj->ReplaceType = obj->ReplaceType == rwtReplace ? rwtLeave : rwtReplace;
        Grid->viewport()->update();
    }
}

// Clears the box first, so an empty grid or an object with no matching window leaves a blank
// preview. The model's windows are fetched again at each call, and the first one whose object id
// equals the row's ObjUID is drawn.
void TFormReplaceWindows::RefreshPreview(QTableWidget *Grid)
{
    TPaintBoxWMF *box = Preview(Grid);
    box->ClearImage();
    if (const TDrawingObj *obj = RowObject(Grid, Grid->currentRow())) {
        std::vector<IDrawingWindow *> windows;
        TDrawingForms::GetChildListByModelID(windows, FData.ModelId);
        for (IDrawingWindow *w : windows)
            if (TDrawingForms::GetChildObjectID(*w) == obj->ObjUID()) {
                TRWFiles::DrawOblOknToWMF(w->Sheet(), *box->WMF());
                box->ShowAll();
                break;
            }
    }
    box->update();
}

// Space is consumed here so that the table does not also handle it as a selection key. Other keys
// and other widgets go on to QDialog.
bool TFormReplaceWindows::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space &&
        (Watched == StringGridDrawing || Watched == StringGridAsm)) {
        ToggleCurrentRow(static_cast<QTableWidget *>(Watched));
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Runs for OK and Cancel alike. It changes only the form's copy, and GetReplaceWindows passes that
// copy on only after OK.
void TFormReplaceWindows::done(int Result)
{
    FData.TitlePageReplace = CheckBoxRepTitlePage->isChecked();
    QDialog::done(Result);
}

bool TFormReplaceWindows::GetReplaceWindows(TReplaceWindowsData &Data)
{
    TFormReplaceWindows form(Data, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    Data = form.Data();
    return true;
}
