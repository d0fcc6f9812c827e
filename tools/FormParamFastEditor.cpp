/*
 * Edits a group of parametric fasteners as a table, one row each, with a live 3D preview of the
 * current row and a drawn dimension picture. Load copies the caller's group into FGroup, builds
 * the columns and fills the rows; from then on the table holds the truth, and Store rebuilds
 * FGroup from it. Execute hands FGroup back only after the dialog is accepted. Derived forms
 * supply their columns through AddColumns and handle columns without a property through the custom
 * cell hooks. BuildRowFastener serves both Store and RefreshPreview, so the preview shows a row
 * exactly as it would be stored.
 */
#include "tools/FormParamFastEditor.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/VorParamsUI.h"
#include "editing/Control3D.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnArticles.h"
#include "furniture/Fasteners.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/GeomConsts.h"
#include "tools/FormFurnListEditor.h"
#include "tools/HelperControls.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The preview's camera and mode, remembered for the program's run.
double LastAngleX = 20;
// These three starting values are repeated in ResetRemembered, and the two places must agree.
double LastAngleY = 20;
bool LastFilled = true;

// The material of the hole cylinders.
const QString TestMaterial = QStringLiteral("Test");

// The parts column separates its lines with the vertical tab.
constexpr QChar PartsSeparator(0x0B);

// In-place editors refuse the keys their column does not take.
class TKeyFilterDelegate : public QStyledItemDelegate
{
public:
    TKeyFilterDelegate(TFormParamFastEditor *Form) : QStyledItemDelegate(Form), FForm(Form) {}
    // Column 0: the number and the row's colour box; the name as the
    // settings show names; the parts column as a button face.
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem o(Option);
        // The button face marks cells filled through the "..." button: the parts column, and the
        // name column while the row has no parts. Once parts are listed the name is free text, so
        // its cell looks like an ordinary one.
        if (Index.column() == FForm->PartsColumn() || (Index.column() == FForm->NameColumn() &&
                                                      FForm->Grid()->Cell(Index.row(), FForm->PartsColumn()).isEmpty()))
            o.backgroundBrush = o.palette.button();
        QStyledItemDelegate::paint(P, o, Index);
        if (Index.column() != 0)
            return;
        const int color = FForm->Grid()->RowColor(Index.row());
        // The 16 by 16 box sits 4 pixels from the right and top edges of the number cell. It is
        // drawn after the base class has painted, otherwise the cell background would cover it.
        const QRect box(Option.rect.right() - 4 - 16, Option.rect.top() + 4, 16, 16);
        P->save();
        P->setPen(QColor(203, 199, 184));
        // Stored colours are $00BBGGRR.
        P->setBrush(color == ParamGridNoColor ? QBrush(Qt::NoBrush)
                                              : QBrush(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF)));
        P->drawRect(box);
        P->restore();
    }
    QString displayText(const QVariant &Value, const QLocale &Locale) const override
    {
        const QString text = QStyledItemDelegate::displayText(Value, Locale);
        // A carriage return marks a compound name, which goes through MaterialCaption. Other text
        // gets its vertical tabs replaced, so two parts A and B read as "A; B". Only the display
        // changes; the cell keeps the separators that EditCellCommand splits on.
        return text.contains(u'\r') ? MaterialCaption(text) : QString(text).replace(PartsSeparator, QStringLiteral("; "));
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // A name chosen from the base has no box to type into: one would
        // swallow every key.
        if (Index.column() == FForm->NameColumn() && !FForm->KeyAccepted(Index.row(), Index.column(), u'a')) {
            FForm->TellNameIsChosen();
            return nullptr;
        }
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // The editor carries its cell's row and column as properties, because the form's
        // eventFilter sees only the widget and needs them to ask KeyAccepted.
        w->setProperty("gridRow", Index.row());
        w->setProperty("gridColumn", Index.column());
        w->installEventFilter(FForm);
        return w;
    }

private:
    TFormParamFastEditor *FForm;
};

} // namespace

// FGroup starts as an empty group of no type and takes its real type and contents from Load, so
// Load has to run before the rows mean anything.
TFormParamFastEditor::TFormParamFastEditor(QWidget *Parent)
    : QDialog(Parent), FGroup(std::make_unique<TParamFastGroup>(pftNone))
{
    setObjectName(QStringLiteral("FormParamFastEditor"));
    resize(624, 542);
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);

    FTopPanel = new QWidget(this);
    FTopPanel->setFixedHeight(169);
    auto *top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    FPicture = new QLabel(FTopPanel);
    FPicture->setAlignment(Qt::AlignCenter);
    top->addWidget(FPicture, 1);
    FPreviewPanel = new QWidget(FTopPanel);
    FPreviewPanel->setFixedWidth(185);
    auto *pl = new QVBoxLayout(FPreviewPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    FPreview = new TControl3D(FPreviewPanel);
    FPreview->setObjectName(QStringLiteral("Preview"));
    FPreview->DS()->SetAngleX(LastAngleX);
    FPreview->DS()->SetAngleY(LastAngleY);
    FPreview->DS()->SetModelAccuracy(0.01);
    FPreview->DS()->SetPerspective(false);
    {
        TMaterial *m = FPreview->DS()->MtList()->AddMaterial(TestMaterial);
        m->SetColorUse(true);
        m->SetDiffuseColor(0x808080);   // mid grey
        m->SetShinessValue(25);
        m->SetBrightValue(0.8f);
    }
    auto *previewMenu = new QMenu(this);
    auto *modes = new QActionGroup(previewMenu);
    FWireAction = previewMenu->addAction(TranslateText("Каркас"));
    FFilledAction = previewMenu->addAction(TranslateText("С заливкой"));
    for (QAction *a : {FWireAction, FFilledAction}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    // The actions are connected to triggered, which setChecked does not emit, so SetPreviewFilled
    // can tick its own action without calling itself again.
    connect(FWireAction, &QAction::triggered, this, [this] { SetPreviewFilled(false); });
    connect(FFilledAction, &QAction::triggered, this, [this] { SetPreviewFilled(true); });
    FPreview->SetPopupMenu(previewMenu);
    // This needs the preview and both actions to exist, since it sets the draw mode and ticks the
    // matching action.
    SetPreviewFilled(LastFilled);
    pl->addWidget(FPreview);
    FPreviewMessage = new QLabel(TranslateText("Не заданы параметры"), FPreviewPanel);
    FPreviewMessage->setAlignment(Qt::AlignCenter);
    FPreviewMessage->hide();
    pl->addWidget(FPreviewMessage);
    top->addWidget(FPreviewPanel);
    layout->addWidget(FTopPanel);

    FGrid = new TParamStringGrid(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->verticalHeader()->hide();
    FGrid->setItemDelegate(new TKeyFilterDelegate(this));
    FGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The form filters the table's keys before the table sees them; the in-place editors get the
    // same filter in createEditor.
    FGrid->installEventFilter(this);
    layout->addWidget(FGrid, 1);
    FHint = new QLabel(this);
    layout->addWidget(FHint);

    // The button is a child of the viewport, so the cell rectangles from visualRect serve directly
    // as its coordinates in PlaceEditButton.
    FEditButton = new QToolButton(FGrid->viewport());
    FEditButton->setText(QStringLiteral("..."));
    FEditButton->setFixedWidth(35);
    FEditButton->hide();
    connect(FEditButton, &QToolButton::clicked, this, &TFormParamFastEditor::EditCellCommand);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(TranslateText("Добавить"), this);
    auto *del = new QPushButton(TranslateText("Удалить"), this);
    auto *ok = new QPushButton(TranslateText("ОК"), this);
    auto *cancel = new QPushButton(TranslateText("Отмена"), this);
    for (QPushButton *b : {add, del, cancel})
        b->setAutoDefault(false);
    ok->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TFormParamFastEditor::AddRowCommand);
    connect(del, &QPushButton::clicked, this, &TFormParamFastEditor::DeleteRowCommand);
    // OK closes the window only when Store accepts the rows; otherwise the faulty rows stay
    // selected for correction.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Store())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The table's menu.
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        QMenu menu(this);
        menu.addAction(TranslateText("Добавить"), this, &TFormParamFastEditor::AddRowCommand);
        menu.addAction(TranslateText("Удалить"), this, &TFormParamFastEditor::DeleteRowCommand);
        menu.addSeparator();
        // The row is taken when the menu opens and captured by the actions, so they act on the row
        // that was current then.
        const int r = FGrid->currentRow();
        menu.addAction(TranslateText("Изменить цвет"), this, [this, r] {
            // Column 0 is the colour column for CellClicked, so the menu opens the same colour
            // dialog as a click on the row number.
            if (r >= 0)
                CellClicked(r, 0);
        });
        if (r >= 0 && FGrid->RowColor(r) != ParamGridNoColor)
            menu.addAction(TranslateText("Убрать цвет"), this, &TFormParamFastEditor::ClearColor);
        if (FNameColumnCanBeEmpty && r >= 0 && !FGrid->Cell(r, NameColumn()).isEmpty())
            menu.addAction(TranslateText("Очистить наименование"), this, [this, r] {
                FGrid->SetCell(r, NameColumn(), QString());
                RefreshPreview();
            });
        menu.exec(FGrid->viewport()->mapToGlobal(At));
    });
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFormParamFastEditor::HeaderClicked);
    connect(FGrid, &QTableWidget::cellClicked, this, &TFormParamFastEditor::CellClicked);
    // Moving to another cell shifts the edit button, redraws the preview for the new row and shows
    // the column's hint. The range check covers a table with no current cell, where the column is
    // -1.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this] {
        PlaceEditButton();
        RefreshPreview();
        const int c = FGrid->currentColumn();
        FHint->setText(c >= 0 && c < int(FColumns.size()) ? FColumns[c].Hint : QString());
    });
    connect(FGrid, &QTableWidget::cellChanged, this, [this] { RefreshPreview(); });
    connect(FGrid, &TParamStringGrid::TopLeftChanged, this, &TFormParamFastEditor::PlaceEditButton);
}

TFormParamFastEditor::~TFormParamFastEditor()
{
    // Stored for other readers of the settings; the window itself always
    // opens centred or where its caller places it.
    if (VtParams)
        SaveWindowSize(*VtParams, this);
    // The camera outlives the window: the next one opened in this run starts from these angles.
    LastAngleX = FPreview->DS()->AngleX();
    LastAngleY = FPreview->DS()->AngleY();
}

void TFormParamFastEditor::SetPreviewFilled(bool Filled)
{
    LastFilled = Filled;
    FPreview->DS()->SetDrawMode(Filled ? dmShadeAndLines : dmLines);
    FPreview->DS()->SetLineSmooth(Filled);
    (Filled ? FFilledAction : FWireAction)->setChecked(true);
    FPreview->Invalidate();
}

void TFormParamFastEditor::ResetRemembered()
{
    LastAngleX = 20;
    LastAngleY = 20;
    LastFilled = true;
}

// Kind selects the behaviour of the column: 1 adds a hint that zero makes no holes, 2 adds a hint
// that a negative value drills through and lets KeyAccepted take the minus sign. Any other value
// gives no hint. A column left without a Field is edited through the "..." button instead of by
// typing.
TFastParamColumn &TFormParamFastEditor::AddColumn(const QString &Caption, const QString &Field, int Kind)
{
    TFastParamColumn c;
    c.Caption = Caption;
    c.Field = Field;
    if (Kind == 1)
        c.Hint = TranslateFormat("При %s = 0 соответствующие отверстия не формируются", Caption);
    else if (Kind == 2) {
        c.Hint = TranslateFormat("При %s < 0 формируется сквозное отверстие", Caption);
        c.Negative = true;
    }
    FColumns.push_back(c);
    return FColumns.back();
}

// The three custom hooks do nothing here; a form with columns that map to no property overrides
// them. Their index counts from the first column after the number, so table column 1 is index 0.
void TFormParamFastEditor::GetCustomCell(const TParamFastener *, int, QVariant &, QString &)
{
}

bool TFormParamFastEditor::EditCustomCell(int, QVariant &)
{
    return false;
}

void TFormParamFastEditor::SetCustomCell(int, const QVariant &, TParamFastener *)
{
}

int TFormParamFastEditor::NameColumn() const
{
    // Load adds the name and the parts as the last two columns, after whatever AddColumns
    // supplies. With six columns the name is 4 and the parts 5, and the sizes run from 1 to 3.
    return int(FColumns.size()) - 2;
}

int TFormParamFastEditor::PartsColumn() const
{
    return int(FColumns.size()) - 1;
}

bool TFormParamFastEditor::Execute(TParamFastGroup &Group, int X, int Y)
{
    Load(Group);
    // The window is moved only if both coordinates are positive; otherwise its placement is left
    // alone.
    if (X > 0 && Y > 0)
        move(X, Y);
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only after Store has rebuilt FGroup from the table. On cancel the caller's group is
    // untouched, since all the editing was done on the copy.
    Group.Assign(*FGroup);
    return true;
}

void TFormParamFastEditor::Load(const TParamFastGroup &Group)
{
    // While set, this makes RefreshPreview return at once, so filling the table and moving the
    // current cell do not build the 3D model over and over. The single refresh comes at the end.
    FLoading = true;
    setWindowTitle(TranslateFormat("Параметры крепежа - %s", Group.Name()));
    FGroup->Assign(Group);
    FColumns.clear();
    AddColumn(TranslateText("N"));
    AddColumns();
    AddColumn(TranslateText("Наименование крепежа"));
    AddColumn(TranslateText("Составные части"));
    FGrid->setColumnCount(int(FColumns.size()));
    QStringList captions;
    QStringList letters;
    for (const TFastParamColumn &c : FColumns)
        captions << c.Caption;
    // Letters for the picture are the captions without the number and the last two columns.
    // Writing i + 2 < size instead of i < size - 2 keeps the unsigned arithmetic from wrapping
    // when there are few columns.
    for (size_t i = 1; i + 2 < FColumns.size(); ++i)
        letters << FColumns[i].Caption;
    FGrid->setHorizontalHeaderLabels(captions);
    FGrid->horizontalHeader()->setSectionsClickable(true);
    // Columns without a Field start at 200 pixels; the number column is then set to 40, and
    // FitWidth later resizes the name column to its contents unless it is hidden.
    for (int c = 0; c < int(FColumns.size()); ++c)
        FGrid->setColumnWidth(c, c > 0 && FColumns[c].Field.isEmpty() ? 200 : FDefaultColumnWidth);
    FGrid->setColumnWidth(0, 40);
    // Hole groups of a corner bracket have neither names nor parts.
    if (FHideNameColumn) {
        // Hidden columns keep their index and only get zero width, so NameColumn and PartsColumn
        // stay valid. PlaceEditButton checks for zero width and shows no button there.
        FGrid->setColumnWidth(NameColumn(), 0);
        FGrid->setColumnWidth(PartsColumn(), 0);
    }
    FTopPanel->setVisible(FShowPanel);
    if (FShowPanel)
        FPicture->setPixmap(DimensionPicture(PictureType(), letters));
    FillRows();
    const int sel = FGroup->SelectedIndex();
    if (sel >= 0 && sel < FGrid->rowCount())
        FGrid->setCurrentCell(sel, 1);
    FitWidth();
    FLoading = false;
    RefreshPreview();
}

void TFormParamFastEditor::FillRows()
{
    // Signals are blocked so that filling cells does not run the cellChanged handler for each one.
    const QSignalBlocker block(FGrid);
    FGrid->setRowCount(0);
    // An empty group still gets one row to type into. Row 0 is given its number and no colour
    // before the loop, which then overwrites them if there is a first fastener.
    FGrid->setRowCount(std::max(FGroup->Count(), 1));
    FGrid->SetCell(0, 0, QStringLiteral("1"));
    FGrid->SetRowColor(0, ParamGridNoColor);
    for (int i = 0; i < FGroup->Count(); ++i) {
        const TParamFastener *f = FGroup->Items(i);
        FGrid->SetCell(i, 0, QString::number(i + 1));
        FGrid->SetRowColor(i, f->Color());
        FGrid->SetCell(i, NameColumn(), f->Name());
        FGrid->SetCell(i, PartsColumn(), f->Elements());
        for (int c = 1; c < NameColumn(); ++c) {
            if (!FColumns[c].Field.isEmpty()) {
                // The column's Field is the name of a Qt property on the fastener, read here and
                // written back under the same name in BuildRowFastener.
                FGrid->SetCell(i, c, FloatToTextDigits(f->property(FColumns[c].Field.toLatin1()).toDouble()));
                continue;
            }
            QVariant obj;
            QString text;
            GetCustomCell(f, c - 1, obj, text);
            FGrid->SetCell(i, c, text);
            // The object behind a custom cell travels in the item's user data, while its text is
            // only for show. The text is set first so that there is an item to hold the data.
            FGrid->item(i, c)->setData(Qt::UserRole, obj);
        }
    }
}

bool TFormParamFastEditor::RowEmpty(int Row) const
{
    // Column 0 is skipped, because its number is there even in a blank row. A custom cell counts
    // as filled when it has user data, even if its text is empty.
    for (int c = 1; c < FGrid->columnCount(); ++c) {
        const QTableWidgetItem *i = FGrid->item(Row, c);
        if (i && (!i->text().trimmed().isEmpty() || i->data(Qt::UserRole).isValid()))
            return false;
    }
    return true;
}

// The new fastener is appended to FGroup, which keeps it. Store leaves it there; RefreshPreview
// copies it and deletes it again, so that previews do not pile up in the group.
TParamFastener *TFormParamFastEditor::BuildRowFastener(int Row)
{
    TParamFastener *f = FGroup->AddNew();
    f->SetName(FGrid->Cell(Row, NameColumn()));
    f->SetElements(FGrid->Cell(Row, PartsColumn()));
    f->SetColor(FGrid->RowColor(Row));
    for (int c = 1; c < NameColumn(); ++c) {
        if (!FColumns[c].Field.isEmpty())
            f->setProperty(FColumns[c].Field.toLatin1(), TextToFloatDef(FGrid->Cell(Row, c).trimmed(), 0));
        else if (const QTableWidgetItem *i = FGrid->item(Row, c))
            SetCustomCell(c - 1, i->data(Qt::UserRole), f);
    }
    return f;
}

// Rebuilds the whole group from the table, so a failed attempt leaves nothing to undo: the next
// call clears FGroup and starts again. Blank rows are skipped without complaint, and a table of
// blank rows alone gives an empty group and returns true.
bool TFormParamFastEditor::Store()
{
    FGroup->Clear();
    FGrid->clearSelection();
    bool invalid = false, unnamed = false;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        if (RowEmpty(r))
            continue;
        // A row can fail on its sizes, on its name or on both. The two flags gather over all rows,
        // so the user gets one message and sees every faulty row selected at once, not just the
        // first.
        const TParamFastener *f = BuildRowFastener(r);
        const bool bad = !f->IsValid(), noName = NameRequired() && f->Name().trimmed().isEmpty();
        if (!bad && !noName)
            continue;
        invalid = invalid || bad;
        unnamed = unnamed || noName;
        FGrid->setRangeSelected(QTableWidgetSelectionRange(r, 1, r, NameColumn()), true);
    }
    if (invalid || unnamed) {
        // Each fault named: a row of good sizes without a name is told so.
        QStringList faults;
        if (invalid)
            faults << TranslateText("Не заданы параметры крепежа");
        if (unnamed)
            faults << TranslateText("Не задано наименование крепежа");
        TDialogs::ErrBox(faults.join(QLatin1Char('\n')));
        FGrid->setFocus();
    }
    return !invalid && !unnamed;
}

void TFormParamFastEditor::Renumber()
{
    // Rewriting the numbers changes no fastener, so the preview need not hear of it.
    const QSignalBlocker block(FGrid);
    for (int r = 0; r < FGrid->rowCount(); ++r)
        FGrid->SetCell(r, 0, QString::number(r + 1));
}

void TFormParamFastEditor::AddRowCommand()
{
    const int last = FGrid->rowCount() - 1;
    // Where a name is required, no new row is added while the last one has none, so repeated
    // presses of Add or Down do not stack up blank rows.
    if (NameRequired() && last >= 0 && FGrid->Cell(last, NameColumn()).trimmed().isEmpty())
        return;
    {
        // The row is inserted and numbered quietly; setCurrentCell, outside the block, then moves
        // the button, hint and preview to it. With three rows, last is 2, the new row's index is 3
        // and its number is 4.
        const QSignalBlocker block(FGrid);
        FGrid->insertRow(last + 1);
        FGrid->SetCell(last + 1, 0, QString::number(last + 2));
        FGrid->SetRowColor(last + 1, ParamGridNoColor);
    }
    FGrid->setCurrentCell(last + 1, 1);
    FGrid->setFocus();
}

void TFormParamFastEditor::DeleteRowCommand()
{
    const int row = FGrid->currentRow();
    if (row < 0)
        return;
    {
        const QSignalBlocker block(FGrid);
        // The only row is emptied instead of deleted, so one always remains to type into. takeItem
        // passes ownership of the item to the caller, hence the delete.
        if (FGrid->rowCount() == 1) {
            for (int c = 1; c < FGrid->columnCount(); ++c)
                delete FGrid->takeItem(0, c);
        } else
            FGrid->DeleteRow(row);
    }
    Renumber();
    // The row above becomes current, or row 0 if the first was deleted. The button and preview are
    // updated explicitly, because the current cell may keep the same indexes and then no change is
    // signalled.
    FGrid->setCurrentCell(std::max(row - 1, 0), std::max(FGrid->currentColumn(), 1));
    PlaceEditButton();
    FitWidth();
    RefreshPreview();
}

void TFormParamFastEditor::HeaderClicked(int Column)
{
    if (Column == 0)
        FLastSortedRow = -1;
    const bool descending = FLastSortedRow == Column;
    {
        const QSignalBlocker block(FGrid);
        FGrid->Sort(Column, descending);
    }
    FLastSortedRow = FLastSortedRow != 0 ? 0 : Column;
    PlaceEditButton();
}

// Decides which typed characters a cell takes, both for keys that would open an editor and for
// those typed inside one. The number, the parts and custom columns take none. The name takes any
// character once the row lists parts, and none before. Sizes take what a number field accepts,
// with the minus sign only where the column is marked Negative.
bool TFormParamFastEditor::KeyAccepted(int Row, int Column, QChar Key) const
{
    if (Column <= 0 || Column >= int(FColumns.size()))
        return false;
    if (Column == PartsColumn())
        return false;
    if (Column == NameColumn())
        return !FGrid->Cell(Row, PartsColumn()).isEmpty();
    if (!FColumns[Column].Field.isEmpty()) {
        if (Key == u'-')
            return FColumns[Column].Negative;
        return TFloatEdit::KeyCharIsCorrect(Key);
    }
    return false;
}

bool TFormParamFastEditor::event(QEvent *Event)
{
    // Coming back to the window refreshes the preview; RefreshPreview stops early if the row still
    // describes the same fastener.
    if (Event->type() == QEvent::WindowActivate)
        RefreshPreview();
    return QDialog::event(Event);
}

bool TFormParamFastEditor::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    auto *key = static_cast<QKeyEvent *>(Event);
    if (Watched == FGrid) {
        // Down on the last row adds a row.
        if (key->key() == Qt::Key_Down && FGrid->currentRow() == FGrid->rowCount() - 1) {
            AddRowCommand();
            return true;
        }
        const int c = FGrid->currentColumn();
        // Delete produces no printable text, so the check below would miss it. It is stopped here
        // for the parts and for a name that is chosen, not typed.
        if (key->key() == Qt::Key_Delete && (c == PartsColumn() || (c == NameColumn() && !KeyAccepted(FGrid->currentRow(), c, u'a'))))
            return true;
        // Only printable characters are tested, so arrows, Tab and control combinations still
        // reach the table.
        if (!key->text().isEmpty() && key->text()[0].isPrint() && !KeyAccepted(FGrid->currentRow(), c, key->text()[0])) {
            if (c == NameColumn())
                TellNameIsChosen();
            return true;
        }
        return false;
    }
    // Any other watched object is an in-place editor, which createEditor marked with its cell.
    // Objects without the mark go to the base class.
    const QVariant row = Watched->property("gridRow"), column = Watched->property("gridColumn");
    if (row.isValid() && !key->text().isEmpty() && key->text()[0].isPrint() &&
        !KeyAccepted(row.toInt(), column.toInt(), key->text()[0]))
        return true;
    return QDialog::eventFilter(Watched, Event);
}

void TFormParamFastEditor::keyPressEvent(QKeyEvent *Event)
{
    // Enter in the table moves on; it never closes the window unchecked.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // Enter takes the same path as the OK button, so the rows are checked before the window
        // can close.
        if (Store())
            accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFormParamFastEditor::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    PlaceEditButton();
}

void TFormParamFastEditor::PlaceEditButton()
{
    const int r = FGrid->currentRow(), c = FGrid->currentColumn();
    // The button belongs only to visible columns without a Field: the name, the parts and custom
    // ones. Sizes are typed directly.
    if (r < 0 || c <= 0 || c >= int(FColumns.size()) || !FColumns[c].Field.isEmpty() || FGrid->columnWidth(c) == 0) {
        FEditButton->hide();
        return;
    }
    const QRect cell = FGrid->visualRect(FGrid->model()->index(r, c));
    FEditButton->setFixedHeight(std::max(cell.height() - 2, 10));
    // The button's last pixel lands 3 pixels inside the cell's right edge: with a width of 35 its
    // left edge is at right - 37. It is hidden when the cell runs past the bottom of the viewport.
    FEditButton->move(cell.right() - 3 - FEditButton->width() + 1, cell.top() + 1);
    FEditButton->setVisible(cell.bottom() < FGrid->viewport()->height());
}

void TFormParamFastEditor::CellClicked(int Row, int Column)
{
    if (Column == 0) {
        uint32_t color = uint32_t(FGrid->RowColor(Row));
        if (TDialogs::ColorDialog(color)) {
            FGrid->SetRowColor(Row, int(color));
            RefreshPreview();
        }
    }
    PlaceEditButton();
}

void TFormParamFastEditor::ClearColor()
{
    const int r = FGrid->currentRow();
    if (r < 0)
        return;
    FGrid->SetRowColor(r, ParamGridNoColor);
    RefreshPreview();
}

void TFormParamFastEditor::EditCellCommand()
{
    const int r = FGrid->currentRow(), c = FGrid->currentColumn();
    if (r < 0 || c <= 0 || c >= int(FColumns.size()))
        return;
    if (c == NameColumn()) {
        QString chosen;
        CallChooser([&] { chosen = TDoorFrameServices::Materials().SelectFurnMaterial(); });
        // Closing the chooser without a choice leaves the string empty, and the old name stays.
        if (!chosen.isEmpty())
            FGrid->SetCell(r, c, chosen);
    } else if (c == PartsColumn()) {
        // An empty cell gives an empty list rather than one blank part. The list changes only if
        // the user accepts the editor, and is joined with the same separator it was split on.
        QStringList parts = FGrid->Cell(r, c).split(PartsSeparator, Qt::SkipEmptyParts);
        if (TFrmFurnListEditor::Edit(parts))
            FGrid->SetCell(r, c, parts.join(PartsSeparator));
    } else if (FColumns[c].Field.isEmpty()) {
        // The custom object is kept in the item's user data, so a cell that was never filled needs
        // an item first.
        if (!FGrid->item(r, c))
            FGrid->SetCell(r, c, QString());
        QVariant obj = FGrid->item(r, c)->data(Qt::UserRole);
        EditCustomCell(c - 1, obj);
        FGrid->item(r, c)->setData(Qt::UserRole, obj);
        FGrid->SetCell(r, c, TranslateText("Изменить..."));
        RefreshPreview();
    }
    FitWidth();
}

void TFormParamFastEditor::TellNameIsChosen()
{
    // The text stays in the hint line until the current cell changes and the column's own hint
    // replaces it.
    FHint->setText(TranslateText("Наименование крепежа выбирается из базы материалов кнопкой \"...\""));
}

void TFormParamFastEditor::FitWidth()
{
    if (FHideNameColumn)
        return;
    const int name = NameColumn();
    int widest = FDefaultColumnWidth;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        widest = std::max(widest, FGrid->fontMetrics().horizontalAdvance(MaterialCaption(FGrid->Cell(r, name))));
    // Never narrower than its heading.
    FGrid->setColumnWidth(name, std::max(widest + 75, FGrid->horizontalHeader()->sectionSizeHint(name)));
}

void TFormParamFastEditor::RefreshPreview()
{
    if (FLoading || !FShowPanel)
        return;
    // With no current cell the first row is shown.
    const int r = std::max(FGrid->currentRow(), 0);
    if (r >= FGrid->rowCount())
        return;
    std::unique_ptr<TParamFastener> shown;
    {
        // The row is built inside FGroup, copied, and deleted from the end of the group again. The
        // copy is what the preview works on, so FGroup has the same contents after the call as
        // before.
        TParamFastener *f = BuildRowFastener(r);
        shown = f->MakeCopy();
        FGroup->Delete(FGroup->Count() - 1);
    }
    // Cell changes, cell moves and window activation all lead here, so an unchanged fastener must
    // not cost a rebuild of the model.
    if (FPreviewFastener && TParamFastener::FastenerEqual(shown.get(), FPreviewFastener.get()))
        return;
    // The copy for comparison is taken before the thicknesses below are set. Taken later, it would
    // carry the preview's own values and could differ from a row that had not changed.
    FPreviewFastener = shown->MakeCopy();
    if (!shown->IsValid()) {
        FPreview->hide();
        FPreviewMessage->show();
        return;
    }
    FPreviewMessage->hide();
    FPreview->show();
    FPreview->ClearModel();
    // The preview assumes panels 16 thick and the same default depth for through holes. These go
    // into the shown copy only and never reach the table or the stored group.
    shown->SetThickness1(16);
    shown->SetThickness2(16);
    shown->SetDefaultThroughDepth(16);
    T3DPtr<TFastener> made = shown->MakeFastener(FPreview->DS());
    made->Build();
    TFastener *fast = FPreview->Model()->Add(std::move(made));
    fast->Build();
    fast->DrillHoles();
    const TParamFastType type = shown->Type();
    // Some kinds are turned for the view. The first two are flipped half a turn about X and
    // shifted down by the first panel's thickness, so by 16 here; the 180 degree hinge is turned
    // about Z.
    if (type == pftMiniFix || type == pftShelfPin) {
        fast->RotateX(Pi);
        fast->SetPositionY(-shown->Thickness1());
    } else if (type == pftHinge180) {
        fast->RotateZ(Pi);
    }
    // The holes as cylinders, placed as the fitting is.
    auto *holes = TObject3D::CreateOwned<T3DObjectList>(FPreview->Model());
    // The cylinders take over the fitting's transformation, so this has to follow the turns above;
    // copied earlier, the holes would stay behind while the fitting moved.
    holes->SetTransformation(fast->Transformation());
    for (int i = 0; i < fast->Holes().Count(); ++i) {
        const THole *h = fast->Holes()[i];
        auto *c = TObject3D::CreateOwned<TExtrusionBody>(holes);
        c->Contour().Add(std::make_unique<T2DCircle>(h->Radius));
        c->SetThickness(h->Depth);
        // Each cylinder is a circle of the hole's radius extruded by its depth and placed by the
        // hole's own matrix within the list.
        c->SetLocalMatrix(h->TransformMatrix());
        c->SetMaterialName(TestMaterial);
        if (shown->Color() != ParamGridNoColor)
            c->SetColor(uint32_t(shown->Color()));
        c->Build();
    }
    // Plain holes and handles get no panel outlines, nor does a fitting without a datum mode.
    if (type != pftHole && type != pftBlindHole && type != pftKnobHandle && type != pftCabHandle &&
        fast->DatumMode() != fdmNone) {
        auto *limits = TObject3D::CreateOwned<TModelLimits>(FPreview->Model());
        limits->SetDatumMode(fast->DatumMode());
        limits->SetParamType(type);
        shown->SetLimitsSize(limits);
        limits->Build();
    }
    FPreview->DS()->ViewAll(-1, false);
    FPreview->Invalidate();
}

// ---------------------------------------------------------------------------
// The dimension pictures: a panel in section with the kind's fitting and its
// holes, the letters at the dimensions they name.

QPixmap TFormParamFastEditor::DimensionPicture(TParamFastType Type, const QStringList &Letters)
{
    // Draws into a fixed 300 by 160 pixmap and works on a copy of the letters, removing each one
    // it places. What remains after the holes is listed below the panel. For a joint with D, H,
    // D1, L and A, D is drawn at x = 80 with depth H, D1 at x = 130 as a through hole, and L and A
    // go to the lines at y = 126 and 141.
    QPixmap pm(300, 160);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const QColor wood(235, 215, 180), line(40, 40, 40), dim(0, 70, 170);
    const bool joint = Type == pftScrew || Type == pftMiniFix || Type == pftPin || Type == pftLCorner ||
                       Type == pftDblMiniFix || Type == pftHinge || Type == pftHinge180;
    // The panel in section, and at a joint the panel standing on it.
    const int top = 70, bottom = 110, left = 20, right = 280;
    p.setPen(line);
    p.setBrush(wood);
    p.drawRect(left, top, right - left, bottom - top);
    if (joint)
        p.drawRect(left, 10, 30, top - 10);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    const auto label = [&](int X, int Y, const QString &L) {
        // Y is the bottom of the text box, so a label stands just above the line it names, centred
        // on X.
        p.setPen(dim);
        p.drawText(QRect(X - 20, Y - 14, 40, 14), Qt::AlignCenter, L);
    };
    const auto arrow = [&](QPoint A, QPoint B) {
        p.setPen(QPen(dim, 1));
        p.drawLine(A, B);
        // The end marks lie across the line, 3 pixels to each side, so their direction depends on
        // whether the line is vertical.
        const bool vertical = A.x() == B.x();
        for (QPoint e : {A, B})
            p.drawLine(vertical ? QPoint(e.x() - 3, e.y()) : QPoint(e.x(), e.y() - 3),
                       vertical ? QPoint(e.x() + 3, e.y()) : QPoint(e.x(), e.y() + 3));
    };
    // A hole per diameter letter, its depth letter beside it.
    QStringList rest = Letters;
    int x = joint ? 80 : 60;
    for (const QString &suffix : {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        // Letters are matched without regard to case and with the suffix of the current hole, so
        // for suffix "1" the pair is D1 and H1.
        const auto find = [&](QChar C) {
            for (const QString &l : rest)
                if (l.compare(C + suffix, Qt::CaseInsensitive) == 0)
                    return l;
            return QString();
        };
        const QString d = find(u'D'), h = find(u'H');
        // No diameter letter means no hole; a depth letter without its diameter stays in the rest
        // and is drawn below.
        if (d.isEmpty() || x > right - 40)
            continue;
        // Without a depth letter the hole goes through the full 40 pixels of the panel; with one
        // it stops at 26, so that the depth arrow has an end to point to.
        const int w = 18, depth = h.isEmpty() ? bottom - top : 26;
        p.setPen(QPen(line, 1, Qt::DashLine));
        p.setBrush(Qt::white);
        p.drawRect(x, top, w, depth);
        arrow({x, top - 8}, {x + w, top - 8});
        label(x + w / 2, top - 10, d);
        rest.removeAll(d);
        if (!h.isEmpty()) {
            arrow({x + w + 6, top}, {x + w + 6, top + depth});
            label(x + w + 18, top + depth / 2 + 7, h);
            rest.removeAll(h);
        }
        x += 50;
    }
    // The other letters: distances and angles, a line each, in columns.
    for (int k = 0; k < rest.size(); ++k) {
        // Three lines to a column, 15 pixels apart, with columns 90 apart: the fifth letter, k =
        // 4, starts at x = 20 + 90 = 110 and y = 110 + 16 + 15 = 141.
        const int x0 = left + (k / 3) * 90, y0 = bottom + 16 + (k % 3) * 15;
        arrow({x0, y0}, {x0 + 80, y0});
        label(x0 + 40, y0 - 1, rest[k]);
    }
    return pm;
}
