/*
 * Lets the user choose which materials get drawings and specifications, in what order, and which
 * assembly sheets are made. The grid works on copies: FMaterialsWork is the list shown and
 * changed, FMaterialsCopy keeps the initial order for undoing a sort, and done rebuilds the
 * caller's list from the former. The flag cells hold no data, as a delegate paints them straight
 * from the row's material, so a change of flag needs only a repaint. Assembly ticks go directly to
 * the caller's objects. ShowOutputInfo loads the maker's parameters before the dialog and saves
 * them after OK.
 */
#include "VorOutputInfo.h"

#include "drawings/ui/VorDialogButtons.h"
#include "drawings/ui/VorReplaceWindows.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/VorParamsUI.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsMaker.h"
#include "kernel3d/Object3D.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace drawings;

namespace {

// FillGrid, ShowRows, the delegate and the click handlers share these column numbers; they must
// match the column count given to SGMaterials.
constexpr int ColMaterial = 0, ColDrawing = 1, ColSpecific = 2;
constexpr int FlagColWidth = 70;

// Returns a reference, so callers can both read and set the flag. Any column other than ColDrawing
// means Specific, so the material column has to be ruled out by the caller.
bool &MaterialFlag(TDrawingMaterial &M, int Col)
{
    return Col == ColDrawing ? M.Drawing : M.Specific;
}

// Paints the two flag columns: the window colour with the row material's
// check picture centred.
class TFlagDelegate final : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent and deletes it; the form must outlive both, since paint
    // reads its materials and pictures.
    TFlagDelegate(TFormOutputInfo &AForm, QTableWidget &AGrid) : QStyledItemDelegate(&AGrid), FForm(AForm) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const int col = Index.column();
        // The model row serves as an index into FMaterialsWork, which works because dragged row
        // handles are put back in order at once.
        TDrawingMaterial *m = FForm.RowMaterial(Index.row());
        if (!m || (col != ColDrawing && col != ColSpecific)) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        Painter->fillRect(Option.rect, Option.palette.color(QPalette::Base));
        const QPixmap &pix = MaterialFlag(*m, col) ? FForm.BmpCheck() : FForm.BmpUnCheck();
        // Shifting the centre by half the picture size gives its top left corner.
        Painter->drawPixmap(Option.rect.center() - QPoint(pix.width() / 2, pix.height() / 2), pix);
    }

private:
    TFormOutputInfo &FForm;
};

} // namespace

QString OutputInfoAsmText(const TDrawingObj &Obj)
{
    return DrawingObjRowCaption(Obj);
}

TFormOutputInfo::TFormOutputInfo(TMaterials &AMaterials, TDrawingObjects *AAsms, QWidget *AParent)
    : QDialog(AParent), FMaterialsAddr(AMaterials), FAsms(AAsms), FBmpCheck(MakeCheckPicture(true)),
      FBmpUnCheck(MakeCheckPicture(false))
{
    setWindowTitle(TranslateText("Тип выходной информации"));

    PageControl = new QTabWidget(this);
    PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);

    // "Чертежи": the two "Все" boxes over the flag columns, then the grid.
    TabDrawings = new QWidget;
    auto *drawingsLayout = new QVBoxLayout(TabDrawings);
    PanelTop = new QWidget(TabDrawings);
    CheckBoxDrawing = new QCheckBox(TranslateText("Все"), PanelTop);
    CheckBoxSpecific = new QCheckBox(TranslateText("Все"), PanelTop);
    for (QCheckBox *box : {CheckBoxDrawing, CheckBoxSpecific}) {
        // Set before toggled is connected, so the materials keep their own flags here.
        box->setChecked(true);
        box->adjustSize();
    }
    PanelTop->setFixedHeight(CheckBoxDrawing->sizeHint().height() + 4);
    drawingsLayout->addWidget(PanelTop);

    SGMaterials = new QTableWidget(0, 3, TabDrawings);
    SGMaterials->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGMaterials->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMaterials->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the grid for the next control instead of stepping through the cells, as the
    // tab order set below expects.
    SGMaterials->setTabKeyNavigation(false);
    SGMaterials->setSortingEnabled(false);
    SGMaterials->setWordWrap(false);
    QHeaderView *header = SGMaterials->horizontalHeader();
    // Without this the header sends no sectionClicked, and the sort by a click on the title would
    // not work.
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The narrow row handles move materials up and down the list.
    QHeaderView *rows = SGMaterials->verticalHeader();
    rows->setSectionsMovable(true);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setFixedWidth(14);
    SGMaterials->setItemDelegate(new TFlagDelegate(*this, *SGMaterials));
    // The destructor needs this pointer to take the filter off again.
    FGridViewport = SGMaterials->viewport();
    FGridViewport->installEventFilter(this);
    drawingsLayout->addWidget(SGMaterials, 1);

    // "Сборочные чертежи": one checkable item per assembly sheet.
    TabAsm = new QWidget;
    auto *asmLayout = new QVBoxLayout(TabAsm);
    CheckListBox1 = new QListWidget(TabAsm);
    CheckListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    MenuCheckAll = new QAction(TranslateText("Включить все"), CheckListBox1);
    MenuUncheckAll = new QAction(TranslateText("Отключить все"), CheckListBox1);
    CheckListBox1->addAction(MenuCheckAll);
    CheckListBox1->addAction(MenuUncheckAll);
    asmLayout->addWidget(CheckListBox1);

    PageControl->addTab(TabDrawings, TranslateText("Чертежи"));
    PageControl->addTab(TabAsm, TranslateText("Сборочные чертежи"));

    ButtonOK = new QPushButton(TranslateText("ОК"), this);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);
    // Enter means OK wherever the focus is.
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl, 1);
    main->addLayout(buttons);

    setTabOrder(CheckBoxDrawing, CheckBoxSpecific);
    setTabOrder(CheckBoxSpecific, SGMaterials);
    setTabOrder(SGMaterials, CheckListBox1);
    setTabOrder(CheckListBox1, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    PageControl->setCurrentWidget(TabDrawings);
    // Two separate copies of each material: one list remembers the initial order, the other takes
    // the user's changes. The caller's list is not touched until done.
    for (int i = 0; i < FMaterialsAddr.Count(); ++i) {
        FMaterialsCopy.push_back(FMaterialsAddr.Items(i)->CreateCopy());
        FMaterialsWork.push_back(FMaterialsAddr.Items(i)->CreateCopy());
    }
    SGMaterials->setRowCount(int(FMaterialsWork.size()));
    FillAsmList();
    // Without materials the dialog opens on the assembly page alone.
    if (FMaterialsWork.empty()) {
        PageControl->setTabVisible(PageControl->indexOf(TabDrawings), false);
        PageControl->setCurrentWidget(TabAsm);
    }

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A box that changes state, clicked or set by a refill, sets its flag on
    // every row.
    connect(CheckBoxDrawing, &QCheckBox::toggled, this, [this](bool On) { SetAllFlags(ColDrawing, On); });
    connect(CheckBoxSpecific, &QCheckBox::toggled, this, [this](bool On) { SetAllFlags(ColSpecific, On); });
    connect(header, &QHeaderView::sectionClicked, this, &TFormOutputInfo::GridTitleClick);
    // The flag changes when the button goes up over its cell.
    connect(SGMaterials, &QTableWidget::cellClicked, this, &TFormOutputInfo::GridCellMouseUp);
    connect(rows, &QHeaderView::sectionMoved, this, [this, rows](int, int From, int To) {
        // The handles stay in order; the list is moved and shown afresh.
        {
            // Moving the section back would send sectionMoved again and call this handler from
            // within itself. Once it is back, visual and model order agree, and the move is made
            // in FMaterialsWork instead.
            const QSignalBlocker block(rows);
            rows->moveSection(To, From);
        }
        GridRowMoved(From, To);
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) {
        // A list row is also the index of the object in FAsms, so the list must keep the order in
        // which FillAsmList filled it.
        if (TDrawingObj *o = FAsms ? FAsms->Items(CheckListBox1->row(Item)) : nullptr)
            o->Checked = Item->checkState() == Qt::Checked;
    });
    connect(MenuCheckAll, &QAction::triggered, this, [this] { CheckAllAsm(true); });
    connect(MenuUncheckAll, &QAction::triggered, this, [this] { CheckAllAsm(false); });

    // Comes after the connections, so a "Все" box that FillGrid unticks reports it like a click
    // would.
    FillGrid(0);
    resize(480, 360);
    if (VtParams)
        ::LoadWindowSize(*VtParams, this);
    // Runs after the stored window size is applied, since the column widths are derived from the
    // width of the grid.
    ArrangeColumns();
}

TFormOutputInfo::~TFormOutputInfo()
{
    if (VtParams)
        ::SaveWindowSize(*VtParams, this);
    // From here on a resize or show of the viewport no longer reaches ArrangeColumns, which uses
    // widgets on the pages deleted next.
    FGridViewport->removeEventFilter(this);
    // The views go while the lists their painters read still live.
    delete PageControl;
}

// Gives null for a row outside the list. The pointer is good only until FillGrid(0) or done's
// caller lets the list go, so callers fetch it afresh each time.
TDrawingMaterial *TFormOutputInfo::RowMaterial(int Row) const
{
    return Row >= 0 && Row < int(FMaterialsWork.size()) ? FMaterialsWork[size_t(Row)].get() : nullptr;
}

// Orders FMaterialsWork by S and shows it: 0 is the initial order, 1 ascending and 2 descending by
// Name; other values count as 0. Rows moved by hand lose their place here, but their flags are
// kept in each case.
void TFormOutputInfo::FillGrid(int S)
{
    if (S < 0 || S > 2)
        S = 0;
    FSortType = S;
    const auto byName = [](const auto &a, const auto &b) { return a->Name < b->Name; };
    if (S == 0) {
        // The initial order with the flags set meanwhile.
        for (auto &c : FMaterialsCopy) {
            // Materials are matched by Name, and the first match in FMaterialsWork supplies the
            // current values. They must be carried over before the list is cleared, or a return to
            // the initial order would lose them.
            const auto w = std::find_if(FMaterialsWork.begin(), FMaterialsWork.end(),
                                        [&](const auto &m) { return m->Name == c->Name; });
            if (w != FMaterialsWork.end())
                c->Assign(**w);
        }
        FMaterialsWork.clear();
        for (const auto &c : FMaterialsCopy)
            FMaterialsWork.push_back(c->CreateCopy());
    } else if (S == 1) {
        std::stable_sort(FMaterialsWork.begin(), FMaterialsWork.end(), byName);
    } else {
        // Swapping the arguments reverses the order, while stable_sort still keeps materials of
        // equal name in their present sequence.
        std::stable_sort(FMaterialsWork.begin(), FMaterialsWork.end(),
                         [&](const auto &a, const auto &b) { return byName(b, a); });
    }

    QString title = TranslateText("Материал");
    if (S == 1)
        title += QStringLiteral(" (") + TranslateText("По возрастанию") + QStringLiteral(")");
    else if (S == 2)
        title += QStringLiteral(" (") + TranslateText("По убыванию") + QStringLiteral(")");
    SGMaterials->setHorizontalHeaderItem(ColMaterial, new QTableWidgetItem(title));
    SGMaterials->setHorizontalHeaderItem(ColDrawing, new QTableWidgetItem(TranslateText("Чертеж")));
    SGMaterials->setHorizontalHeaderItem(ColSpecific, new QTableWidgetItem(TranslateText("Специф.")));
    ShowRows();

    const auto any = [this](int Col) {
        return std::any_of(FMaterialsWork.begin(), FMaterialsWork.end(),
                           [&](const auto &m) { return MaterialFlag(*m, Col); });
    };
    // A box is ticked when at least one material has the flag, not when all have it.
    CheckBoxDrawing->setChecked(any(ColDrawing));
    CheckBoxSpecific->setChecked(any(ColSpecific));
}

// Rebuilds the rows from FMaterialsWork in its present order, without sorting and without touching
// the "Все" boxes.
void TFormOutputInfo::ShowRows()
{
    const QSignalBlocker block(SGMaterials);
    SGMaterials->setRowCount(int(FMaterialsWork.size()));
    for (int i = 0; i < int(FMaterialsWork.size()); ++i) {
        // An empty header item keeps the row number, which Qt shows by default, off the narrow
        // handle.
        SGMaterials->setVerticalHeaderItem(i, new QTableWidgetItem(QString()));
        SGMaterials->setItem(i, ColMaterial, new QTableWidgetItem(MaterialCaption(FMaterialsWork[size_t(i)]->Name)));
        for (int c : {ColDrawing, ColSpecific})
            SGMaterials->setItem(i, c, new QTableWidgetItem);
    }
    SGMaterials->viewport()->update();
}

void TFormOutputInfo::SetAllFlags(int Col, bool Value)
{
    for (auto &m : FMaterialsWork)
        MaterialFlag(*m, Col) = Value;
    SGMaterials->viewport()->update();
}

void TFormOutputInfo::GridTitleClick(int Col)
{
    // Clicks step through 0, 1, 2 and back to 0: initial, ascending, descending, initial. Titles
    // of the flag columns do nothing.
    if (Col == ColMaterial)
        FillGrid((FSortType + 1) % 3);
}

void TFormOutputInfo::GridCellMouseUp(int Row, int Col)
{
    TDrawingMaterial *m = RowMaterial(Row);
    if (!m || (Col != ColDrawing && Col != ColSpecific))
        return;
    // Flips the material's flag through the reference. The "Все" box above the column is not
    // adjusted; it follows at the next FillGrid.
    bool &flag = MaterialFlag(*m, Col);
    flag = !flag;
    SGMaterials->viewport()->update();
}

void TFormOutputInfo::GridRowMoved(int From, int To)
{
    const int n = int(FMaterialsWork.size());
    if (From < 0 || From >= n || To < 0 || To >= n || From == To)
        return;
    // To is the position after removal: with A, B, C, D, moving 0 to 2 leaves B, C, D and then
    // inserts at 2, giving B, C, A, D.
    auto m = std::move(FMaterialsWork[size_t(From)]);
    FMaterialsWork.erase(FMaterialsWork.begin() + From);
    FMaterialsWork.insert(FMaterialsWork.begin() + To, std::move(m));
    // The moved material stays where it was put: the rows are shown again
    // without sorting.
    ShowRows();
    SGMaterials->setCurrentCell(To, ColMaterial);
}

void TFormOutputInfo::FillAsmList()
{
    const bool any = FAsms && FAsms->Count() > 0;
    // The page is hidden before the early return, so a null or empty FAsms leaves no empty tab
    // behind.
    PageControl->setTabVisible(PageControl->indexOf(TabAsm), any);
    if (!any)
        return;
    // With the list's signals blocked, itemChanged does not reach the objects, so Checked is set
    // by hand in the loop.
    const QSignalBlocker block(CheckListBox1);
    CheckListBox1->clear();
    for (int i = 0; i < FAsms->Count(); ++i) {
        TDrawingObj *o = FAsms->Items(i);
        auto *item = new QListWidgetItem(OutputInfoAsmText(*o), CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every item is shown ticked, and its object with it.
        item->setCheckState(Qt::Checked);
        o->Checked = true;
    }
    CheckListBox1->setCurrentRow(0);
}

void TFormOutputInfo::CheckAllAsm(bool Checked)
{
    // Sets just the items: each one that changes sends itemChanged, and that handler passes the
    // tick on to its object.
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

void TFormOutputInfo::ArrangeColumns()
{
    QHeaderView *h = SGMaterials->horizontalHeader();
    // The viewport already leaves out the vertical scroll bar when it shows.
    const int width = SGMaterials->viewport()->width();
    {
        const QSignalBlocker block(h);
        h->resizeSection(ColDrawing, FlagColWidth);
        h->resizeSection(ColSpecific, FlagColWidth);
        // The material column takes what the flag columns leave: a viewport of 440 gives 440 - 2 *
        // 70 = 300. Below 140 it shrinks to 0 rather than going negative.
        h->resizeSection(ColMaterial, std::max(0, width - 2 * FlagColWidth));
    }
    // The boxes stand over the starts of their columns.
    const auto columnStart = [&](int Col) {
        // The header and the panel have different parents, so the position goes from the header's
        // viewport to the dialog and from there into PanelTop.
        return PanelTop->mapFrom(this, h->viewport()->mapTo(this, QPoint(h->sectionViewportPosition(Col), 0))).x();
    };
    CheckBoxDrawing->move(columnStart(ColDrawing), 2);
    CheckBoxSpecific->move(columnStart(ColSpecific), 2);
}

bool TFormOutputInfo::eventFilter(QObject *Watched, QEvent *Event)
{
    // The viewport changes its size with the grid and with the scroll bar.
    if (Watched == FGridViewport && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
        ArrangeColumns();
    return QDialog::eventFilter(Watched, Event);
}

void TFormOutputInfo::done(int Result)
{
    // Order and flags take effect for the run whichever way the dialog closes.
    FMaterialsAddr.Clear();
    // FMaterialsWork owns its copies, so clearing the caller's list did not affect them. Adding in
    // row order is what hands the user's order on.
    for (const auto &m : FMaterialsWork)
        FMaterialsAddr.Add(m->Name)->Assign(*m);
    QDialog::done(Result);
}

bool ShowOutputInfo(TDrawingMaker &Maker, QWidget *Parent)
{
    // Must precede the form, whose constructor copies the material list as it stands.
    Maker.LoadParams();
    bool ok = false;
    {
        // The inner block destroys the form, which stores its window size then, before the maker's
        // parameters are saved.
        TFormOutputInfo form(Maker.Materials().MaterialList(), &Maker.AsmObjects(),
                             Parent ? Parent : QApplication::activeWindow());
        ok = form.exec() == QDialog::Accepted;
    }
    // After Cancel the maker still holds the chosen order, flags and ticks, but they are not
    // saved.
    if (ok)
        Maker.SaveParams();
    return ok;
}
