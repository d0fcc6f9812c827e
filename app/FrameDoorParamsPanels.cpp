/*
 * Connects the widgets of a panel door's page with the door parameters held by its adapter. The
 * frame builds the grids, turns mouse, keyboard and menu actions into handlers, and those handlers
 * reach the data only through FAdapter. Choosing a material or a band changes the parameters at
 * once, after which the adapter refills the affected grid from them, so the cells are a view and
 * are not read back as data. LoadControls fills the page from the parameters, and ApplyControls
 * writes back the two options that live only in the widgets until then. The handlers that change
 * parameters do nothing until BindFrame has set FAdapter and the adapter has parameters.
 */
#include "app/FrameDoorParamsPanels.h"

#include "app/FrameBoxParts.h"
#include "app/GridCellText.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsLibs.h"
#include "draft2d/model/gprdat.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Serves both as the fixed row size in MakeGrid and as the multiplier in FitGridHeight; the two
// must agree, or the grids, which have no scroll bars, would cut rows off or leave a gap.
constexpr int GridRowHeight = 22;
// A band applied without undercut: the door's gaps will not hold.
const QColor ButtWarningColor(0xFF, 0xAC, 0x35);

// The same function supplies the text written by UpdateButtGrid and the text that the delegate and
// the mouse handler compare against, so the match holds in the current language. After a language
// switch the cells have to be refilled before the comparison works again.
QString TextNo()
{
    return TranslateText("Нет");
}

// Paints the undercut cell of a band without undercut in the warning colour.
class TButtGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The warning is decided from the displayed text, so the blank undercut cell of a row without
    // a band keeps its normal colours.
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base call must come first: it fills Option->text, which is tested next, and sets the
        // background from the model, which would overwrite the warning brush.
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Index.column() == TFrmDoorParamsPanels::ButtColClip && Option->text == TextNo()) {
            Option->backgroundBrush = ButtWarningColor;
            // Readable on the warning colour in a locked frame too.
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                Option->palette.setColor(g, QPalette::Text, Qt::black);
        }
    }
};

// Builds a read-only grid that selects whole rows one at a time. Both scroll bars are off, so the
// caller has to call FitGridHeight once the headers are set.
QTableWidget *MakeGrid(QWidget *Parent, const QString &Name, int Rows, int Columns, bool RowHeaders)
{
    auto *grid = new QTableWidget(Rows, Columns, Parent);
    grid->setObjectName(Name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->setVisible(RowHeaders);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    // Every cell gets an item up front, owned by the grid from then on; SetCell later only changes
    // its text.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            grid->setItem(r, c, new QTableWidgetItem());
    return grid;
}

// The grid shows all its rows without scrolling.
void FitGridHeight(QTableWidget *Grid)
{
    // Adds the header, the rows and the frame's two edges. With four rows the rows take 4 * 22 =
    // 88 pixels, with one row 22.
    const int h = Grid->horizontalHeader()->sizeHint().height() + Grid->rowCount() * GridRowHeight +
                  2 * Grid->frameWidth();
    Grid->setFixedHeight(h);
}

// Writes the text and the hint together, so an emptied cell loses its old hint as well. A missing
// item is created first, since item() returns null for a cell that was never set.
void SetCell(QTableWidget *Grid, int Row, int Column, const QString &Text)
{
    QTableWidgetItem *item = Grid->item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem();
        Grid->setItem(Row, Column, item);
    }
    item->setText(Text);
    // A name cut short by the column shows whole in the cell's hint.
    item->setToolTip(Text);
}

// A material is linear (sold by length) when it has a width; sheets carry -1,
// and a design's own default material none (0).
bool IsLinearMaterial(double Width)
{
    // The small threshold keeps rounding noise around zero from counting as a width: 0.0005 is
    // still a sheet, 19 is linear.
    return Width > 0.001;
}

} // namespace

// ---------------------------------------------------------------------------

TFrmDoorParamsPanels::TFrmDoorParamsPanels(QWidget *parent)
    : TFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    TabSheetKonstr = new QWidget(PageControl1);
    TabSheetKonstr->setObjectName(QStringLiteral("TabSheetKonstr"));
    PageControl1->addTab(TabSheetKonstr, QStringLiteral("Конструкция"));
    TabSheetParts = new QWidget(PageControl1);
    TabSheetParts->setObjectName(QStringLiteral("TabSheetParts"));
    PageControl1->addTab(TabSheetParts, QStringLiteral("Составные части"));

    auto *konstr = new QVBoxLayout(TabSheetKonstr);

    GroupBoxMaterial = new QGroupBox(QStringLiteral("Материал"), TabSheetKonstr);
    GroupBoxMaterial->setObjectName(QStringLiteral("GroupBoxMaterial"));
    auto *matLayout = new QVBoxLayout(GroupBoxMaterial);
    StringGridMat = MakeGrid(GroupBoxMaterial, QStringLiteral("StringGridMat"), 1, 4, false);
    // Key presses arrive at the grid itself, so this filter is what lets eventFilter see Enter.
    StringGridMat->installEventFilter(this);
    matLayout->addWidget(StringGridMat);
    konstr->addWidget(GroupBoxMaterial);

    GroupBoxButts = new QGroupBox(QStringLiteral("Облицовка кромок"), TabSheetKonstr);
    GroupBoxButts->setObjectName(QStringLiteral("GroupBoxButts"));
    auto *buttLayout = new QVBoxLayout(GroupBoxButts);
    StringGridKromFas = MakeGrid(GroupBoxButts, QStringLiteral("StringGridKromFas"), ButtRowCount, ButtColCount, true);
    StringGridKromFas->setItemDelegate(new TButtGridDelegate(StringGridKromFas));
    // Without tracking, Qt sends move events only while a button is held, and the undercut hint
    // would not follow a plain hover.
    StringGridKromFas->viewport()->setMouseTracking(true);
    // Two filters are needed on this grid: the viewport receives mouse moves and tooltip requests,
    // the grid receives the keys.
    StringGridKromFas->viewport()->installEventFilter(this);
    StringGridKromFas->installEventFilter(this);
    StringGridKromFas->setContextMenuPolicy(Qt::CustomContextMenu);
    buttLayout->addWidget(StringGridKromFas);
    CheckBoxEqualsButts = new QCheckBox(QStringLiteral("Все кромки облицовывать одним материалом"), GroupBoxButts);
    CheckBoxEqualsButts->setObjectName(QStringLiteral("CheckBoxEqualsButts"));
    buttLayout->addWidget(CheckBoxEqualsButts);
    konstr->addWidget(GroupBoxButts);

    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    NGridRowDel = PopupMenuGrid->addAction(QStringLiteral("Удалить"));
    NGridRowDel->setObjectName(QStringLiteral("NGridRowDel"));

    RadioGroupTexture = new QGroupBox(QStringLiteral("Направление текстуры"), TabSheetKonstr);
    RadioGroupTexture->setObjectName(QStringLiteral("RadioGroupTexture"));
    auto *texLayout = new QVBoxLayout(RadioGroupTexture);
    RadioTextureVertical = new QRadioButton(QStringLiteral("Вертикальное"), RadioGroupTexture);
    RadioTextureVertical->setObjectName(QStringLiteral("RadioTextureVertical"));
    RadioTextureHorizontal = new QRadioButton(QStringLiteral("Горизонтальное"), RadioGroupTexture);
    RadioTextureHorizontal->setObjectName(QStringLiteral("RadioTextureHorizontal"));
    auto *texGroup = new QButtonGroup(RadioGroupTexture);
    texGroup->addButton(RadioTextureVertical);
    texGroup->addButton(RadioTextureHorizontal);
    texLayout->addWidget(RadioTextureVertical);
    texLayout->addWidget(RadioTextureHorizontal);
    konstr->addWidget(RadioGroupTexture);
    konstr->addStretch(1);

    auto *parts = new QVBoxLayout(TabSheetParts);
    FrmBoxParts = new TFrmBoxParts(TabSheetParts);
    FrmBoxParts->setObjectName(QStringLiteral("FrmBoxParts"));
    parts->addWidget(FrmBoxParts);

    // The headers are labelled before the heights are fitted, because FitGridHeight takes the
    // header's size hint into account.
    SetGridHeaders();
    // The name column takes the width left over by the others, which shrink to their contents;
    // long names are therefore the ones cut short and rely on the cell hint.
    StringGridMat->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        StringGridMat->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    StringGridKromFas->horizontalHeader()->setSectionResizeMode(ButtColName, QHeaderView::Stretch);
    for (int c = ButtColThickness; c < ButtColCount; ++c)
        StringGridKromFas->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    FitGridHeight(StringGridMat);
    FitGridHeight(StringGridKromFas);

    // The clicked signals are used rather than toggled, because setChecked in LoadControls does
    // not emit clicked. Loading a door thus cannot copy the left band over the others.
    connect(CheckBoxEqualsButts, &QCheckBox::clicked, this, &TFrmDoorParamsPanels::CheckBoxEqualsButtsClick);
    connect(NGridRowDel, &QAction::triggered, this, &TFrmDoorParamsPanels::NGridRowDelClick);
    connect(StringGridKromFas, &QTableWidget::cellDoubleClicked, this,
            [this](int Row, int) { StringGridKromFasDblClick(Row); });
    // The position comes in viewport coordinates, so it is mapped through the viewport and not the
    // grid. The menu carries no row of its own: NGridRowDelClick works on the current row.
    connect(StringGridKromFas, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { PopupMenuGrid->popup(StringGridKromFas->viewport()->mapToGlobal(Pos)); });
    connect(StringGridMat, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StringGridMatDblClick(); });
    connect(RadioTextureVertical, &QRadioButton::clicked, this, &TFrmDoorParamsPanels::UpdateControlsStand);
    connect(RadioTextureHorizontal, &QRadioButton::clicked, this, &TFrmDoorParamsPanels::UpdateControlsStand);
}

// The label order must follow the cell order: the ButtCol and ButtRow enums for the band grid, and
// columns 0 to 3 as UpdateMaterialGrid fills them for the material grid.
void TFrmDoorParamsPanels::SetGridHeaders()
{
    StringGridMat->setHorizontalHeaderLabels({TranslateText("Наименование"), TranslateText("Толщина"),
                                              TranslateText("Площ./Погон."), TranslateText("Артикул")});
    StringGridKromFas->setHorizontalHeaderLabels(
        {TranslateText("Наименование"), TranslateText("S"), TranslateText("Подрез"), TranslateText("Припуск")});
    StringGridKromFas->setVerticalHeaderLabels(
        {TranslateText("Слева"), TranslateText("Справа"), TranslateText("Сверху"), TranslateText("Снизу")});
}

// Refilling the cells is more than cosmetic: the undercut warning compares cell text with the
// translated "no", so cells left in the previous language would lose their colour and hint.
void TFrmDoorParamsPanels::GTTranslate()
{
    SetGridHeaders();
    if (FAdapter && FAdapter->Params()) {
        FAdapter->UpdateMaterialGrid();
        FAdapter->UpdateButtGrid(StringGridKromFas);
    }
}

void TFrmDoorParamsPanels::UpdateControlsStand()
{
    if (FAdapter)
        FAdapter->UpdateControls();
}

// Acts only when the box becomes ticked; clearing it leaves the four bands as they are. The option
// itself is stored later, by ApplyControls.
void TFrmDoorParamsPanels::CheckBoxEqualsButtsClick()
{
    if (!CheckBoxEqualsButts->isChecked() || !FAdapter || !FAdapter->Params())
        return;
    // The left band is the source, and the loop starts at the next row, so rows 1 to 3 are
    // overwritten in the parameters at once.
    const TFurnButt *left = FAdapter->ButtOfRow(ButtRowLeft);
    for (int r = ButtRowRight; r < ButtRowCount; ++r)
        FAdapter->ButtOfRow(r)->Assign(*left);
    FAdapter->UpdateButtGrid(StringGridKromFas);
}

void TFrmDoorParamsPanels::NGridRowDelClick()
{
    if (!FAdapter || !FAdapter->Params())
        return;
    // currentRow() is -1 when no row is current; ButtOfRow answers null for that, and the handler
    // stops.
    TFurnButt *butt = FAdapter->ButtOfRow(StringGridKromFas->currentRow());
    if (!butt)
        return;
    // The band object stays where it is in the parameters and only its contents are replaced by
    // those of a default-constructed one.
    const TFurnButt empty;
    butt->Assign(empty);
    FAdapter->UpdateButtGrid(StringGridKromFas);
}

// Lets the user pick a band material and converts it into the parameters. A row outside the grid,
// such as -1 from an empty selection, is refused before the chooser opens.
void TFrmDoorParamsPanels::StringGridKromFasDblClick(int Row)
{
    if (!FAdapter || !FAdapter->Params() || !FAdapter->ButtOfRow(Row))
        return;
    CallChooser(
        [&] {
            TButtSelectOptions options;
            InitButtSelectOptions(options, true, false);
            // A null result means nothing was picked, and the bands stay as they were.
            const std::shared_ptr<IButtMaterial> mt = TDoorFrameServices::Materials().SelectButtMaterial(options);
            if (!mt)
                return;
            // The question comes before any conversion, so answering no leaves both the parameters
            // and the grid untouched.
            if (mt->ClipPanel() == bcmNotClip &&
                !TDialogs::MsgDlgYesNo(TranslateText("Облицовка наносится без подреза. Не будут соблюдены зазоры при "
                                                     "построении. Нанести данную облицовку?"),
                                       mtConfirmation))
                return;
            IButtConverter &converter = TDoorFrameServices::Butts();
            // The box's state on screen decides, not the stored option, which may lag behind until
            // Apply. When it is ticked, all four bands receive the chosen material whichever row
            // was double-clicked.
            if (CheckBoxEqualsButts->isChecked()) {
                for (int r = 0; r < ButtRowCount; ++r)
                    converter.ConvertButt(*FAdapter->ButtOfRow(r), *mt, nullptr);
            } else {
                converter.ConvertButt(*FAdapter->ButtOfRow(Row), *mt, nullptr);
            }
            FAdapter->UpdateButtGrid(StringGridKromFas);
        },
        TranslateText("Ошибка вызова библиотеки Tessick.dll"));
}

// Works out the hint for the point under the mouse and keeps it as the grid's tooltip, where
// eventFilter picks it up when Qt asks for a tooltip.
void TFrmDoorParamsPanels::StringGridKromFasMouseMove(const QPoint &Pos)
{
    QString hint;
    const QModelIndex index = StringGridKromFas->indexAt(Pos);
    if (index.isValid() && index.column() == ButtColClip && CellText(StringGridKromFas, index.row(), ButtColClip) == TextNo()) {
        hint = TranslateText("Облицовка без подреза.");
        const TFurnButt *butt = FAdapter ? FAdapter->ButtOfRow(index.row()) : nullptr;
        // The remark about gaps is added only for a band with real thickness: 0.4 gives both
        // sentences, 0 only the first.
        if (butt && butt->Thickness() > 0.001)
            hint += QLatin1Char(' ') + TranslateText("Не будут соблюдены зазоры при построении");
    }
    // Moves within the same cell yield the same hint and change nothing. When the hint becomes
    // empty, a tip already on screen is hidden, as clearing the property alone would not remove
    // it.
    if (hint != StringGridKromFas->toolTip()) {
        StringGridKromFas->setToolTip(hint);
        if (hint.isEmpty())
            QToolTip::hideText();
    }
}

// Replaces the door's sheet material directly in the parameters and then redraws the material row;
// if nothing is picked, neither changes.
void TFrmDoorParamsPanels::StringGridMatDblClick()
{
    if (!FAdapter || !FAdapter->Params())
        return;
    CallChooser([&] {
        const std::shared_ptr<IFurnMaterial> mt = TDoorFrameServices::Materials().SelectSheetMaterial(1);
        if (!mt)
            return;
        FAdapter->Params()->Material()->AssignMat(mt.get());
        FAdapter->UpdateMaterialGrid();
    });
}

// Returning true consumes the event, so a handled Enter or Delete reaches neither the grid nor a
// default button of the surrounding dialog. Mouse moves are only observed and still go on to the
// base filter.
bool TFrmDoorParamsPanels::eventFilter(QObject *Watched, QEvent *Event)
{
    // The keyboard does what the mouse does: Enter opens the chooser of the
    // current row, Delete takes the band off it.
    if (Event->type() == QEvent::KeyPress && (Watched == StringGridMat || Watched == StringGridKromFas)) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && Watched == StringGridMat) {
            StringGridMatDblClick();
            return true;
        }
        if (enter && Watched == StringGridKromFas) {
            StringGridKromFasDblClick(StringGridKromFas->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Delete && Watched == StringGridKromFas) {
            NGridRowDelClick();
            return true;
        }
    }
    if (Watched == StringGridKromFas->viewport()) {
        if (Event->type() == QEvent::MouseMove) {
            StringGridKromFasMouseMove(static_cast<QMouseEvent *>(Event)->position().toPoint());
        } else if (Event->type() == QEvent::ToolTip) {
            // The grid's own hint over a band without undercut; elsewhere
            // the cell's, its whole text.
            const QString hint = StringGridKromFas->toolTip();
            // Returning false lets the view process the tooltip request itself, which shows the
            // hint that SetCell gave the cell.
            if (hint.isEmpty())
                return false;
            QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), hint, StringGridKromFas);
            return true;
        }
    }
    return TFrame::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

QString TDoorsFrameAdapterPanels::TabName()
{
    return TranslateText("Панельные");
}

// Gives the frame its way back to the adapter; until this runs, the frame's handlers find FAdapter
// null and return.
void TDoorsFrameAdapterPanels::BindFrame()
{
    Frame()->FAdapter = this;
}

// Maps a grid row to the band inside the parameters, so callers edit the door's own data through
// the pointer. Null comes back without parameters and for a row outside the four, including -1.
TFurnButt *TDoorsFrameAdapterPanels::ButtOfRow(int Row) const
{
    const TDoorParamsPanels *p = Params();
    if (!p)
        return nullptr;
    switch (Row) {
    case TFrmDoorParamsPanels::ButtRowLeft:
        return p->ButtLeft();
    case TFrmDoorParamsPanels::ButtRowRight:
        return p->ButtRight();
    case TFrmDoorParamsPanels::ButtRowTop:
        return p->ButtTop();
    case TFrmDoorParamsPanels::ButtRowBottom:
        return p->ButtBottom();
    default:
        return nullptr;
    }
}

// Blanks the whole row when there are no parameters, no material or no material name, so nothing
// of the previous door remains visible.
void TDoorsFrameAdapterPanels::UpdateMaterialGrid()
{
    QTableWidget *grid = Frame()->StringGridMat;
    const TDoorMaterialCustom *mt = Params() ? Params()->Material() : nullptr;
    if (!mt || mt->MaterialName().isEmpty()) {
        for (int c = 0; c < 4; ++c)
            SetCell(grid, 0, c, QString());
        return;
    }
    // The name and the article shown in the last column are both extracted from the single
    // MaterialName string.
    SetCell(grid, 0, 0, ExtractMaterialName(mt->MaterialName()));
    SetCell(grid, 0, 1, FloatToStr(mt->Thickness(), FormatSettings));
    SetCell(grid, 0, 2, IsLinearMaterial(mt->Width()) ? TranslateText("Погонный") : TranslateText("Площадной"));
    SetCell(grid, 0, 3, ExtractMaterialArticle(mt->MaterialName()));
}

// Redraws all four rows from the parameters, whichever band was changed, because one action may
// alter several of them.
void TDoorsFrameAdapterPanels::UpdateButtGrid(QTableWidget *Grid)
{
    for (int r = 0; r < TFrmDoorParamsPanels::ButtRowCount; ++r) {
        const TFurnButt *butt = ButtOfRow(r);
        const QString caption = butt ? MaterialCaption(butt->Material()) : QString();
        SetCell(Grid, r, TFrmDoorParamsPanels::ButtColName, caption);
        // An empty caption means the row shows no band, and its other cells are blanked. It also
        // covers a null band, whose caption is empty, so butt is not dereferenced below in that
        // case.
        const bool banded = !caption.isEmpty();
        SetCell(Grid, r, TFrmDoorParamsPanels::ButtColThickness, banded ? FloatToStrTrim(butt->Thickness()) : QString());
        SetCell(Grid, r, TFrmDoorParamsPanels::ButtColClip,
                banded ? (butt->ClipPanel() ? TranslateText("Да") : TextNo()) : QString());
        SetCell(Grid, r, TFrmDoorParamsPanels::ButtColAllowance, banded ? FloatToStrTrim(butt->Allowance()) : QString());
    }
}

void TDoorsFrameAdapterPanels::LoadControls()
{
    TFrmDoorParamsPanels *f = Frame();
    TDoorParamsPanels *p = Params();
    // Without parameters only the parts frame is detached, since it would otherwise keep a pointer
    // into the previous ones; the other widgets keep their contents.
    if (!p) {
        f->FrmBoxParts->SetParams(nullptr);
        return;
    }
    UpdateMaterialGrid();
    f->PageControl1->setCurrentIndex(0);
    UpdateButtGrid(f->StringGridKromFas);
    (p->TextureOrientationVerical() ? f->RadioTextureVertical : f->RadioTextureHorizontal)->setChecked(true);
    f->CheckBoxEqualsButts->setChecked(p->EqualsButts());
    // The parts frame receives the address of the list inside the parameters, not a list of its
    // own, so this pointer must be renewed whenever the parameters are replaced.
    f->FrmBoxParts->SetParams(&p->PartsRef());
    // Cleared only after the page has been filled; the early return above leaves it as it was.
    FFirstLoadParams = false;
}

// The base class applies its part first. The material and the bands need no step here, because
// their handlers have already written them to the parameters.
void TDoorsFrameAdapterPanels::ApplyControls(QStringList *ErrorList)
{
    TDoorsFrameAdapter::ApplyControls(ErrorList);
    TDoorParamsPanels *p = Params();
    if (!p)
        return;
    // One flag holds the direction: with the horizontal button chosen, the vertical one is
    // unchecked and false is stored.
    p->SetTextureOrientationVerical(Frame()->RadioTextureVertical->isChecked());
    p->SetEqualsButts(Frame()->CheckBoxEqualsButts->isChecked());
}

void TDoorsFrameAdapterPanels::SetEnabledDoor(bool Value)
{
    // The comparison is made before the base call, against the state held on entry, so the two
    // tabs are switched only on a real change.
    if (Value != FEnabledDoor) {
        EnableControls(Frame()->TabSheetKonstr, Value);
        EnableControls(Frame()->TabSheetParts, Value);
    }
    TDoorsFrameAdapter::SetEnabledDoor(Value);
}
