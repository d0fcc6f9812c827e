/*
 * Lets the user fill a grid of text cells and turns it into a drawing table. The cells live in the
 * form's FGrid: the model reads them on demand and writes typed text straight back, while other
 * changes to FGrid are followed by GridChanged, which resets the view and the size fields. On OK,
 * done builds the table into the shared temporary buffer; PlaceTableStep later shows that buffer
 * at the cursor and places it into the current layer. The dialog therefore has to be accepted
 * before there is anything to place. Grid cells count from 1, Qt sections and indexes from 0.
 */
#include "draft2d/annotation/ui/FormTablica.h"
#include "draft2d/annotation/ui/NumberKeys.h"
#include "draft2d/annotation/ui/ToolBarOverflow.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/ui/FormTextParam.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "platform/SysUtils.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

// The dialog's view of its grid: data cells only, the headers number the
// columns and rows 1, 2, ...
class TTableGridModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the form's grid and no copy of the cells, so a change made to the grid
    // directly stays unknown to the view until Reset is called.
    TTableGridModel(TTableGrid &Grid, QObject *Parent) : QAbstractTableModel(Parent), FGrid(Grid) {}
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        // Qt asks for the children of a cell too; a flat table has to answer 0 for any valid
        // parent.
        return Parent.isValid() ? 0 : FGrid.RowCount();
    }
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : FGrid.ColCount();
    }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        // The edit role returns the same text, so the cell editor opens with the current contents.
        // Index row 0, column 2 reads Cell(3, 1): the grid takes the column first and counts from
        // 1.
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return FGrid.Cell(Index.column() + 1, Index.row() + 1);
        return {};
    }
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override
    {
        if (Role != Qt::EditRole)
            return false;
        FGrid.SetCell(Index.column() + 1, Index.row() + 1, Value.toString());
        // The view is told after the grid holds the new text, since it reads the cell back through
        // data.
        emit dataChanged(Index, Index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &Index) const override
    {
        return QAbstractTableModel::flags(Index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int Section, Qt::Orientation, int Role) const override
    {
        // One numbering serves both headers, so the orientation is ignored.
        if (Role == Qt::DisplayRole)
            return QString::number(Section + 1);
        return {};
    }
    void Reset()
    {
        // An empty reset pair is enough because the grid has already changed; the view asks again
        // for counts and cells, and loses its current index.
        beginResetModel();
        endResetModel();
    }

private:
    TTableGrid &FGrid;
};

namespace {

// A function-local static is built on first use, so the hook can be set at any time. It starts
// empty, which means the real dialog.
TEditTableDialogHook &TablicaDialogHook()
{
    static TEditTableDialogHook Hook;
    return Hook;
}

TTableSeparatorChooser &TablicaSeparatorChooser()
{
    static TTableSeparatorChooser Chooser;
    return Chooser;
}

// Sizes in pixels. The column width is also given to added columns and to all columns after a
// transpose.
constexpr int TablicaColWidth = 90;
constexpr int TablicaRowHeight = 24;
constexpr int TablicaHeaderWidth = 30;

// The rubber image's place while the table follows the cursor.
Pnt &TablicaRubberAt()
{
    // Outlives a single call because each step needs the place used by the step before.
    static Pnt P;
    return P;
}

} // namespace

// ---------------------------------------------------------------------------
// TFormSetRazdel

TFormSetRazdel::TFormSetRazdel(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Разделители для таблицы")));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(TranslateText(QStringLiteral("Разделитель")), this);
    auto *lay = new QVBoxLayout(box);
    Group = new QButtonGroup(this);
    const char *names[5] = {"Символ табуляции", "Точка с запятой", "Запятая", "Пробел", "Другой"};
    // The loop index becomes the button id, and Separator switches on these ids; reordering the
    // names means changing its cases as well.
    for (int i = 0; i < 5; ++i) {
        Items[i] = new QRadioButton(TranslateText(QString::fromUtf8(names[i])), box);
        Group->addButton(Items[i], i);
        lay->addWidget(Items[i]);
    }
    EditOther = new QLineEdit(QStringLiteral("|"), box);
    EditOther->setMaxLength(1);
    lay->addWidget(EditOther);
    root->addWidget(box);
    ButtonOk = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    ButtonOk->setDefault(true);
    root->addWidget(ButtonOk, 0, Qt::AlignRight);
    Items[0]->setChecked(true);
    EditOther->setEnabled(false);
    // The signal comes for the button switched off as well as for the one switched on, so the
    // state is read from the fifth button and not from the arguments.
    connect(Group, &QButtonGroup::idToggled, this, [this](int, bool) { EditOther->setEnabled(Items[4]->isChecked()); });
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Maps the checked id to its character; id 0, the tab, falls to the default branch.
QChar TFormSetRazdel::Separator() const
{
    switch (Group->checkedId()) {
    case 1:
        return QLatin1Char(';');
    case 2:
        return QLatin1Char(',');
    case 3:
        return QLatin1Char(' ');
    case 4:
        // The box holds at most one character, so the first is the whole entry. An empty box gives
        // a null QChar, which done and the callers test for.
        return EditOther->text().isEmpty() ? QChar() : EditOther->text().at(0);
    default:
        return QLatin1Char('\t');
    }
}

// Both accept and reject end here, so Esc and the title bar's button are checked like OK.
// Returning without the base call keeps the dialog open.
void TFormSetRazdel::done(int Result)
{
    if (Separator().isNull()) {
        TDialogs2D::MsgDlg(TranslateText(QStringLiteral("Не задан символ разделитель")));
        EditOther->setFocus();
        return;
    }
    QDialog::done(Result);
}

void SetTableSeparatorChooser(TTableSeparatorChooser Chooser)
{
    TablicaSeparatorChooser() = std::move(Chooser);
}

QChar ChooseTableSeparator(QWidget *Parent)
{
    // An installed chooser replaces the dialog and may return a null character; callers take that
    // as a cancelled choice.
    if (TablicaSeparatorChooser())
        return TablicaSeparatorChooser()();
    TFormSetRazdel f(Parent);
    // The result of exec is ignored because every way of closing takes the choice.
    f.exec();
    return f.Separator();
}

// ---------------------------------------------------------------------------
// TFormTablica

TFormTablica::TFormTablica(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Формирование таблицы")));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    const auto tool = [&](const char *Hint, const char *Text) {
        QAction *a = bar->addAction(TranslateText(QString::fromUtf8(Text)));
        a->setToolTip(TranslateText(QString::fromUtf8(Hint)));
        return a;
    };
    ActOpen = tool("Открыть файл", "Открыть");
    ActSave = tool("Сохранить в файле", "Сохранить");
    bar->addSeparator();
    ActTranspose = tool("Развернуть таблицу", "Развернуть");
    ActDeleteRow = tool("Удалить строку", "−Строка");
    ActDeleteCol = tool("Удалить столбец", "−Столбец");
    ActAddRow = tool("Добавить строку", "+Строка");
    ActAddCol = tool("Добавить столбец", "+Столбец");
    bar->addSeparator();
    ActTextParams = tool("Параметры текста", "?");
    root->addWidget(bar);

    auto *sizes = new QHBoxLayout;
    auto *labelCols = new QLabel(TranslateText(QStringLiteral("Столбцов")), this);
    EditCols = new QLineEdit(QStringLiteral("4"), this);
    labelCols->setBuddy(EditCols);
    auto *labelRows = new QLabel(TranslateText(QStringLiteral("Строк")), this);
    EditRows = new QLineEdit(QStringLiteral("4"), this);
    labelRows->setBuddy(EditRows);
    for (QLineEdit *e : {EditCols, EditRows}) {
        e->setMaximumWidth(70);
        // The filter catches Enter and refused keys before the field itself sees them.
        e->installEventFilter(this);
    }
    sizes->addWidget(labelCols);
    sizes->addWidget(EditCols);
    sizes->addWidget(labelRows);
    sizes->addWidget(EditRows);
    auto *labelTitle = new QLabel(TranslateText(QStringLiteral("Заголовок")), this);
    EditTitle = new QLineEdit(this);
    labelTitle->setBuddy(EditTitle);
    sizes->addWidget(labelTitle);
    sizes->addWidget(EditTitle, 1);
    root->addLayout(sizes);

    Model = new TTableGridModel(FGrid, this);
    GridView = new QTableView(this);
    GridView->setModel(Model);
    // Tab leaves the grid for the next control in the tab order below instead of walking through
    // the cells.
    GridView->setTabKeyNavigation(false);
    GridView->horizontalHeader()->setSectionsMovable(true);
    GridView->verticalHeader()->setSectionsMovable(true);
    GridView->verticalHeader()->setFixedWidth(TablicaHeaderWidth);
    GridView->verticalHeader()->setDefaultSectionSize(TablicaRowHeight);
    GridView->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Low enough for the width OpenFile gives a column without text, 0 + 5 pixels.
    GridView->horizontalHeader()->setMinimumSectionSize(5);
    GridView->horizontalHeader()->setDefaultSectionSize(TablicaColWidth);
    root->addWidget(GridView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Отмена")), this);
    ButtonOk->setDefault(true);
    // Without this the button would become the default one on taking the focus, and Enter would
    // cancel the dialog.
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    root->addLayout(buttons);
    setTabOrder(EditCols, EditRows);
    setTabOrder(EditRows, EditTitle);
    setTabOrder(EditTitle, GridView);
    setTabOrder(GridView, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);
    resize(720, 420);
    MakeToolBarOverflowMenu(bar);
    WidenForToolBar(this, bar);

    // The range exchange: built, but attached to no control.
    PopupMenu = new QMenu(this);
    ActCut = PopupMenu->addAction(TranslateText(QStringLiteral("Вырезать")));
    ActCopy = PopupMenu->addAction(TranslateText(QStringLiteral("Копировать")));
    ActPaste = PopupMenu->addAction(TranslateText(QStringLiteral("Вставить")));
    // They stay off until the menu is about to show, when UpdatePopupItems sets them.
    for (QAction *a : {ActCut, ActCopy, ActPaste})
        a->setEnabled(false);
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { UpdatePopupItems(); });
    connect(ActCut, &QAction::triggered, this, [this] { CutRange(); });
    connect(ActCopy, &QAction::triggered, this, [this] { CopyRange(); });
    connect(ActPaste, &QAction::triggered, this, [this] { PasteRange(); });

    // Wraps a grid operation so that the focus goes to the grid first. A size field losing the
    // focus finishes its editing, so a typed count is applied before the operation reads the
    // current cell and changes the grid.
    const auto withGrid = [this](void (TFormTablica::*Fn)()) {
        return [this, Fn] {
            GridView->setFocus();
            (this->*Fn)();
        };
    };
    connect(ActOpen, &QAction::triggered, this, [this] {
        GridView->setFocus();
        TFileDialogSetup setup;
        setup.Kind = fdkOpen;
        setup.Title = TranslateText(QStringLiteral("Открыть файл"));
        setup.Filter = TranslateText(QStringLiteral("Текстовые файлы(*.txt) |*.txt|Все файлы (*.*)|*.*"));
        // The settings may be absent; the start folder is then left as the setup has it.
        if (VtParams)
            setup.InitialDir = VtParams->Paths()->TXT.Path();
        QStringList files;
        int index = 1;
        if (RunFileDialog(setup, files, index) && !files.isEmpty())
            OpenFile(files.first());
    });
    connect(ActSave, &QAction::triggered, this, [this] {
        GridView->setFocus();
        QString name;
        if (SaveFileDialog(STXT, name, 1) && !name.isEmpty())
            SaveFile(name);
    });
    connect(ActTranspose, &QAction::triggered, this, withGrid(&TFormTablica::Transpose));
    connect(ActDeleteRow, &QAction::triggered, this, withGrid(&TFormTablica::DeleteRow));
    connect(ActDeleteCol, &QAction::triggered, this, withGrid(&TFormTablica::DeleteCol));
    connect(ActAddRow, &QAction::triggered, this, withGrid(&TFormTablica::AddRow));
    connect(ActAddCol, &QAction::triggered, this, withGrid(&TFormTablica::AddCol));
    connect(ActTextParams, &QAction::triggered, this, [this] {
        GridView->setFocus();
        // Edits the shared text settings, which done reads when it builds the table.
        EditTextParamsDialog(this);
    });
    connect(EditCols, &QLineEdit::editingFinished, this, [this] { ApplyColCount(); });
    connect(EditRows, &QLineEdit::editingFinished, this, [this] { ApplyRowCount(); });
    // A header dragged elsewhere moves the grid's row or column; the headers
    // stay in order, so they are numbered afresh.
    connect(GridView->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int From, int To) {
        QHeaderView *h = GridView->horizontalHeader();
        {
            // Moving the section back would emit sectionMoved again and run this handler a second
            // time.
            const QSignalBlocker block(h);
            h->moveSection(To, From);
        }
        // The header is back in its old order here, so the widths read below still belong to the
        // old columns. Dragging the first column to third place gives From 0 and To 2: MoveCol(1,
        // 3) moves the cells, and widths a, b, c, d become b, c, a, d.
        FGrid.MoveCol(From + 1, To + 1);
        QList<int> widths;
        for (int c = 0; c < FGrid.ColCount(); ++c)
            widths << h->sectionSize(c);
        widths.move(From, To);
        GridChanged();
        for (int c = 0; c < widths.size(); ++c)
            h->resizeSection(c, widths[c]);
        SetCurrentCell(To + 1, CurrentRow());
    });
    connect(GridView->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int From, int To) {
        QHeaderView *h = GridView->verticalHeader();
        {
            const QSignalBlocker block(h);
            h->moveSection(To, From);
        }
        // The header only reports the drag; the cells themselves move here, with visual positions
        // turned into row numbers from 1.
        FGrid.MoveRow(From + 1, To + 1);
        GridChanged();
        SetCurrentCell(CurrentCol(), To + 1);
    });
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the size fields from the grid's real counts, replacing the texts given to them above.
    GridChanged();
    SetCurrentCell(1, 1);
}

TFormTablica::~TFormTablica() = default;

// The reset drops the current cell, so callers that want to keep it read CurrentCol and CurrentRow
// first and call SetCurrentCell afterwards. Setting the texts by code does not emit
// editingFinished, so the size handlers are not started again.
void TFormTablica::GridChanged()
{
    Model->Reset();
    EditCols->setText(QString::number(FGrid.ColCount()));
    EditRows->setText(QString::number(FGrid.RowCount()));
}

int TFormTablica::CurrentCol() const
{
    const QModelIndex i = GridView->currentIndex();
    // With no current cell, as right after a model reset, the first column stands in.
    return i.isValid() ? i.column() + 1 : 1;
}

int TFormTablica::CurrentRow() const
{
    const QModelIndex i = GridView->currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

// Positions outside the grid are pulled to its edge, so callers can pass an old position after the
// grid has shrunk: row 5 of a grid now 4 rows high becomes row 4. The grid must have at least one
// row and one column, as clamp needs a lower bound not above the upper one.
void TFormTablica::SetCurrentCell(int c, int r)
{
    c = std::clamp(c, 1, FGrid.ColCount());
    r = std::clamp(r, 1, FGrid.RowCount());
    GridView->setCurrentIndex(Model->index(r - 1, c - 1));
}

// A size field's value: 1..1000 rounded; the message of the number check
// when it is refused. The message box takes the focus, which ends the field's
// editing a second time while the box is up: that call asks nothing again.
bool TFormTablica::SizeValue(QLineEdit *Edit, int &Value)
{
    if (FSizeChecking)
        return false;
    // Puts the flag back on every return, including the one for a refused value.
    const QScopedValueRollback<bool> checking(FSizeChecking, true);
    double v = 0;
    if (!CheckNumberInput(Edit->text().trimmed(), v, 1, 1000))
        return false;
    // Halves round away from zero, so 2.5 gives 3 columns.
    Value = int(std::lround(v));
    return true;
}

// Takes the count from the field and keeps the current cell where it still fits. On refusal the
// grid is untouched and the field goes back to its count.
bool TFormTablica::ApplyColCount()
{
    int n = 0;
    if (!SizeValue(EditCols, n)) {
        EditCols->setText(QString::number(FGrid.ColCount()));
        return false;
    }
    const int old = FGrid.ColCount();
    const int c = CurrentCol(), r = CurrentRow();
    FGrid.SetColCount(n);
    GridChanged();
    // Only columns added on the right get the default width: going from 4 to 6 sizes sections 4
    // and 5. When the count shrinks or stays, the loop does nothing.
    for (int k = old; k < n; ++k)
        GridView->horizontalHeader()->resizeSection(k, TablicaColWidth);
    SetCurrentCell(c, r);
    return true;
}

bool TFormTablica::ApplyRowCount()
{
    int n = 0;
    if (!SizeValue(EditRows, n)) {
        EditRows->setText(QString::number(FGrid.RowCount()));
        return false;
    }
    // Read before GridChanged, which would lose the position.
    const int c = CurrentCol(), r = CurrentRow();
    FGrid.SetRowCount(n);
    GridChanged();
    SetCurrentCell(c, r);
    return true;
}

// Replaces the whole grid with the file's contents. The rows are read into a local list first, so
// a failed read shows its message and leaves the grid as it was.
void TFormTablica::OpenFile(const QString &FileName)
{
    if (!QFile::exists(FileName))
        return;
    const QChar sep = ChooseTableSeparator(this);
    if (sep.isNull())
        return;
    Razdel = sep;
    std::vector<QStringList> rows;
    try {
        rows = ReadSeparatedFile(FileName, sep);
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return;
    }
    // Hidden while the cells are replaced and the columns resized, so the intermediate states are
    // not shown.
    GridView->hide();
    FGrid.SetRows(rows);
    GridChanged();
    const QFontMetrics fm(GridView->font());
    for (int c = 1; c <= FGrid.ColCount(); ++c) {
        // The widest text in the column decides, measured in the view's font: 60 pixels of text
        // make a column of 65.
        int w = 0;
        for (int r = 1; r <= FGrid.RowCount(); ++r)
            w = std::max(w, fm.horizontalAdvance(FGrid.Cell(c, r)));
        GridView->horizontalHeader()->resizeSection(c - 1, w + 5);
    }
    GridView->show();
    SetCurrentCell(1, 1);
}

// Asks for the separator each time; a null one writes nothing. A failed write is reported and the
// dialog goes on.
void TFormTablica::SaveFile(const QString &FileName)
{
    const QChar sep = ChooseTableSeparator(this);
    if (sep.isNull())
        return;
    Razdel = sep;
    try {
        WriteSeparatedFile(FileName, FGrid.Rows(), sep);
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
    }
}

void TFormTablica::Transpose()
{
    const int c = CurrentCol(), r = CurrentRow();
    FGrid.Transpose();
    GridChanged();
    // The old widths belonged to columns that are now rows, so all start again at the default.
    SetDefaultWidths();
    // Column and row change places so the same cell stays current: column 2, row 5 becomes column
    // 5, row 2.
    SetCurrentCell(r, c);
}

void TFormTablica::DeleteRow()
{
    const int c = CurrentCol(), r = CurrentRow();
    // The grid may refuse the deletion; nothing in the view changes then. Otherwise the old row
    // number is selected again, limited to the last row.
    if (!FGrid.DeleteRow(r))
        return;
    GridChanged();
    SetCurrentCell(c, r);
}

void TFormTablica::DeleteCol()
{
    const int c = CurrentCol(), r = CurrentRow();
    QHeaderView *h = GridView->horizontalHeader();
    // Widths are collected before the deletion, while sections and columns still match. With
    // widths 90, 40, 120, deleting column 2 leaves 90, 120 to be set again after the reset.
    QList<int> widths;
    for (int k = 0; k < FGrid.ColCount(); ++k)
        widths << h->sectionSize(k);
    if (!FGrid.DeleteCol(c))
        return;
    widths.removeAt(c - 1);
    GridChanged();
    for (int k = 0; k < widths.size(); ++k)
        h->resizeSection(k, widths[k]);
    SetCurrentCell(c, r);
}

void TFormTablica::AddRow()
{
    const int c = CurrentCol(), r = CurrentRow();
    FGrid.InsertRow(r);
    GridChanged();
    // The current cell keeps its number, not its contents.
    SetCurrentCell(c, r);
}

void TFormTablica::AddCol()
{
    const int c = CurrentCol(), r = CurrentRow();
    QHeaderView *h = GridView->horizontalHeader();
    QList<int> widths;
    for (int k = 0; k < FGrid.ColCount(); ++k)
        widths << h->sectionSize(k);
    FGrid.InsertCol(c);
    // The new column takes the current number, so its width goes into the list at c - 1 and the
    // later widths move one place right.
    widths.insert(c - 1, TablicaColWidth);
    GridChanged();
    for (int k = 0; k < widths.size(); ++k)
        h->resizeSection(k, widths[k]);
    SetCurrentCell(c, r);
}

void TFormTablica::SetDefaultWidths()
{
    for (int k = 0; k < FGrid.ColCount(); ++k)
        GridView->horizontalHeader()->resizeSection(k, TablicaColWidth);
}

// Gives the smallest rectangle holding the current cell and all selected ones, from 1 and with
// both ends included. Selected cells (2, 1) and (4, 3) with the current cell among them give
// columns 2..4 and rows 1..3, with the unselected cells between. Without a selection it is the
// current cell alone.
void TFormTablica::SelectedRange(int &c1, int &r1, int &c2, int &r2) const
{
    c1 = c2 = CurrentCol();
    r1 = r2 = CurrentRow();
    const QModelIndexList sel = GridView->selectionModel()->selectedIndexes();
    for (const QModelIndex &i : sel) {
        c1 = std::min(c1, i.column() + 1);
        c2 = std::max(c2, i.column() + 1);
        r1 = std::min(r1, i.row() + 1);
        r2 = std::max(r2, i.row() + 1);
    }
}

// The range travels through a file, not the system clipboard; PasteRange reads the same file name.
void TFormTablica::CopyRange()
{
    int c1, r1, c2, r2;
    SelectedRange(c1, r1, c2, r2);
    try {
        WriteTextLines(TableExchangeFileName(), FGrid.RangeLines(c1, r1, c2, r2));
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
    }
}

void TFormTablica::CutRange()
{
    int c1, r1, c2, r2;
    SelectedRange(c1, r1, c2, r2);
    CopyRange();
    FGrid.BlankRange(c1, r1, c2, r2);
    GridChanged();
    SetCurrentCell(c1, r1);
}

// Pastes with the current cell as the starting position. Without an exchange file it does nothing,
// and a failed read leaves the grid alone.
void TFormTablica::PasteRange()
{
    const QString name = TableExchangeFileName();
    if (!QFile::exists(name))
        return;
    QStringList lines;
    try {
        lines = ReadTextLines(name);
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return;
    }
    const int c = CurrentCol(), r = CurrentRow();
    FGrid.PasteLines(c, r, lines);
    GridChanged();
    // Widths come from the character count, 10 pixels each plus 10: a longest text of 8 characters
    // gives 90, an empty column 10.
    for (int k = 1; k <= FGrid.ColCount(); ++k) {
        qsizetype longest = 0;
        for (int row = 1; row <= FGrid.RowCount(); ++row)
            longest = std::max(longest, FGrid.Cell(k, row).size());
        GridView->horizontalHeader()->resizeSection(k - 1, int(10 * longest + 10));
    }
    SetCurrentCell(c, r);
}

void TFormTablica::UpdatePopupItems()
{
    ActCut->setEnabled(true);
    ActCopy->setEnabled(true);
    // Tested each time the menu opens, because the file appears with a copy and goes when the
    // dialog ends.
    ActPaste->setEnabled(QFile::exists(TableExchangeFileName()));
}

bool TFormTablica::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == EditCols || Watched == EditRows) && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (Watched == EditCols)
                ApplyColCount();
            else
                ApplyRowCount();
            // Enter is consumed here; passed on, it would reach the dialog and press the default
            // OK button.
            return true;
        }
        if (NumberKeyRefused(*static_cast<QLineEdit *>(Watched), *k))
            return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Runs for OK and for cancelling alike. A refused size returns before the base call, so the dialog
// stays open and no table is built.
void TFormTablica::done(int Result)
{
    QFile::remove(TableExchangeFileName());
    if (Result == QDialog::Accepted) {
        // A size typed but not yet applied counts.
        if (EditCols->text() != QString::number(FGrid.ColCount()) && !ApplyColCount())
            return;
        if (EditRows->text() != QString::number(FGrid.RowCount()) && !ApplyRowCount())
            return;
        TOblBufer &temp = TempBufer();
        // The buffer is shared with the placing step, so leftovers are removed before the table
        // goes in.
        temp.AllClear();
        // Default text settings for when none are loaded; declared outside the expression because
        // the reference below may refer to it.
        TVtParamsText fallback;
        const TVtParamsText &text = VtParams ? *VtParams->Text() : fallback;
        BuildTable(temp, FGrid, EditTitle->text(), TTableTextStyle::FromSettings(text));
    }
    QDialog::done(Result);
}

// ---------------------------------------------------------------------------

void SetEditTableDialog(TEditTableDialogHook Hook)
{
    TablicaDialogHook() = std::move(Hook);
}

bool EditTableDialog()
{
    if (TablicaDialogHook())
        return TablicaDialogHook()();
    TModalDialogScope modal;
    TFormTablica f;
    return f.exec() == QDialog::Accepted;
}

// One step of the placing command, using the buffer that done filled. Without a current command it
// does nothing.
void PlaceTableStep(bool log)
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    if (!c)
        return;
    const Pnt base{0, 0};
    if (c->CmdFirstRun()) {
        c->SetCmdFirstRun(false);
        TablicaRubberAt() = st.CursorPoint;
        TransformTempBufer(TablicaRubberAt(), base, false, 0, 1);
    }
    // Still uses the place remembered from the previous step, so it has to run before the cursor
    // point replaces that place.
    TransformTempBufer(TablicaRubberAt(), base, false, 0, 1);
    if (!log)
        return;
    TablicaRubberAt() = st.CursorPoint;
    // No point given yet means the cursor only moved: the image is drawn at the new place and the
    // command goes on waiting.
    if (!st.PointGiven) {
        TransformTempBufer(TablicaRubberAt(), base, false, 0, 1);
        return;
    }
    TDraftState &s = DraftState();
    // A layer number past the end of the table gives null, and nothing is placed.
    TOblBufer *layer = s.TekNomSl < s.LayerTable.size() ? s.LayerTable[s.TekNomSl] : nullptr;
    TOblBufer &temp = TempBufer();
    if (layer && temp.Count() > 0) {
        // The count before placing marks where the new objects start. With 120 objects in the
        // layer and 35 added, undo gets the range 120..154 as one step; if nothing was added, no
        // step is recorded.
        const int before = layer->Count();
        PlaceTempBufer(TablicaRubberAt(), base, true, 0, 1, true, layer);
        if (layer->Count() > before)
            if (TOtkat *undo = CurrentUndoList())
                undo->Add(before, layer->Count() - 1, layer);
    }
    // Emptied and finished even when nothing could be placed, so the command does not wait for
    // another point.
    temp.AllClear();
    c->SetCmdFinish(true);
}
