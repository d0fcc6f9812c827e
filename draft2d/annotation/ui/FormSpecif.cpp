/*
 * Edits a parts specification in a grid and lays it out on drawing sheets. The grid holds the
 * working text: operations on the whole table take a copy with Rows(), change it and write it back
 * with SetRows(). FKeptRows remembers the filled rows as last opened or saved, and the difference
 * from it decides whether the user is asked about unsaved changes. FEditing switches between
 * typing in cells and working with whole rows. RunSpecificationForm leads from the table through
 * the title-block dialog on a scratch document to one window per sheet.
 */
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/annotation/ui/ToolBarOverflow.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/GetMaterial.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/ui/MessageDialogs.h"
#include "editing/ChildForm.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// This array, SpecifListNames and SpecifColumnWidths share the column index and must keep the same
// order: index 2 is "Поз." in the header, "Позиция" as the list name and 12 wide.
const char *const SpecifColumnTitles[SpecColumnCount] = {
    "Ф-т", "Зона", "Поз.", "Обозначение", "Наименование", "Кол-во", "Примечание",
};
const char *const SpecifListNames[SpecColumnCount] = {
    "Формат", "Зона", "Позиция", "Обозначение", "Наименование", "Количество", "Примечание",
};
// Relative widths; the grid multiplies them by 3.6, so 70 becomes 252 pixels and 10 becomes 36.
constexpr int SpecifColumnWidths[SpecColumnCount] = {10, 10, 12, 70, 63, 16, 30};

// A number box that reads a decimal comma as a point.
class TSpecifNumberBox : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // Works on a copy, so the comma the user typed stays visible. Both overrides are needed: this
    // one lets "3,5" be typed, and valueFromText turns it into 3.5. The boxes use the C locale,
    // where only the point separates decimals.
    QValidator::State validate(QString &Text, int &Pos) const override
    {
        QString t = Text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleSpinBox::validate(t, Pos);
    }
    double valueFromText(const QString &Text) const override
    {
        QString t = Text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleSpinBox::valueFromText(t);
    }
};

// A cell that was never filled has no item at all and reads as empty text.
QString SpecifCell(const QTableWidget &G, int Row, int Column)
{
    const QTableWidgetItem *i = G.item(Row, Column);
    return i ? i->text() : QString();
}

// The rows up to the last one holding text: what a file keeps of a table.
TSpecRows SpecifFilled(TSpecRows Rows)
{
    // The last filled row counts from 1, so it is also the number of rows to keep: text last found
    // in row 12 leaves 12 rows.
    Rows.resize(size_t(SpecLastRow(Rows)));
    return Rows;
}

// Empty text creates no item, so blank cells stay without one; an existing item is reused and just
// loses its text.
void SpecifSetCell(QTableWidget &G, int Row, int Column, const QString &Text)
{
    if (QTableWidgetItem *i = G.item(Row, Column))
        i->setText(Text);
    else if (!Text.isEmpty())
        G.setItem(Row, Column, new QTableWidgetItem(Text));
}

} // namespace

// ---------------------------------------------------------------------------

TFormSetPos::TFormSetPos(int Start, QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Поставить позиции")));
    auto *form = new QFormLayout(this);
    SpinStart = new TSpecifNumberBox(this);
    SpinStart->setLocale(QLocale::c());
    SpinStart->setDecimals(2);
    SpinStart->setRange(1, 1000);
    // The start comes from a cell of the table, where 0 or a negative number may stand; those
    // begin at 1.
    SpinStart->setValue(std::clamp(Start, 1, 1000));
    SpinStep = new TSpecifNumberBox(this);
    SpinStep->setLocale(QLocale::c());
    SpinStep->setDecimals(2);
    SpinStep->setRange(1, 100);
    SpinStep->setValue(1);
    form->addRow(TranslateText(QStringLiteral("Начиная с")), SpinStart);
    form->addRow(TranslateText(QStringLiteral("с шагом")), SpinStep);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(TranslateText(QStringLiteral("ОК")), QDialogButtonBox::AcceptRole);
    buttons->addButton(TranslateText(QStringLiteral("Отмена")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The box accepts two decimals, but positions are whole: 2.4 gives 2 and 2.5 gives 3.
int TFormSetPos::Start() const
{
    return int(std::lround(SpinStart->value()));
}

int TFormSetPos::Step() const
{
    return int(std::lround(SpinStep->value()));
}

// ---------------------------------------------------------------------------

TFormSpecif::TFormSpecif(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Формирование спецификации")));
    auto *root = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    root->addWidget(tools);
    // Keys only go into the tooltip. No shortcut is registered on the action; eventFilter
    // recognises the keys, so a new combination has to be added there too.
    const auto action = [this](const char *Text, const char *Keys = nullptr) {
        auto *a = new QAction(TranslateText(QString::fromUtf8(Text)), this);
        a->setToolTip(a->text());
        if (Keys)
            a->setToolTip(a->text() + QStringLiteral(" (") + QString::fromLatin1(Keys) + QLatin1Char(')'));
        return a;
    };
    ActNew = action("Новая спецификация");
    ActOpen = action("Открыть файл");
    ActSave = action("Сохранить в файле");
    ActEdit = action("Редактировать", "F4");
    ActDelete = action("Удалить строку", "Del");
    ActInsert = action("Вставить строку", "Ins");
    ActInsert->setToolTip(TranslateText(QStringLiteral("Добавить строку")) + QStringLiteral(" (Ins)"));
    ActUp = action("Переместить вверх", "Ctrl+U");
    ActDown = action("Переместить вниз", "Ctrl+D");
    ActSort = action("Сортировать", "Ctrl+S");
    ActPositions = action("Поставить позиции", "Ctrl+P");
    ActPositions->setToolTip(TranslateText(QStringLiteral("Поставить позиции в разделе с текущей строки")) +
                             QStringLiteral(" (Ctrl+P)"));
    ActText = action("Вставить текст", "Ctrl+Ins");
    for (QAction *a : {ActNew, ActOpen, ActSave})
        tools->addAction(a);
    ButtonEdit = new QToolButton(this);
    ButtonEdit->setDefaultAction(ActEdit);
    ButtonEdit->setCheckable(true);
    tools->addWidget(ButtonEdit);
    for (QAction *a : {ActDelete, ActInsert, ActUp, ActDown, ActSort, ActPositions, ActText})
        tools->addAction(a);
    MenuSections = new QMenu(TranslateText(QStringLiteral("Вставить раздел")), this);
    // The number is captured by value, so each entry keeps its own section when the loop has moved
    // on.
    for (int i = 1; i <= 7; ++i) {
        QAction *a = MenuSections->addAction(SpecSectionTitle(i));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { InsertSection(i); });
    }
    auto *sectionButton = new QToolButton(this);
    sectionButton->setText(MenuSections->title());
    sectionButton->setMenu(MenuSections);
    sectionButton->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(sectionButton);

    auto *heightRow = new QHBoxLayout;
    heightRow->addWidget(new QLabel(TranslateText(QStringLiteral("Высота текста")), this));
    EditHeight = new TSpecifNumberBox(this);
    EditHeight->setLocale(QLocale::c());
    EditHeight->setRange(0.1, 1000);
    EditHeight->setDecimals(1);
    EditHeight->setValue(3.5);
    heightRow->addWidget(EditHeight);
    heightRow->addStretch(1);
    root->addLayout(heightRow);

    Grid = new QTableWidget(SpecDefaultRows, SpecColumnCount, this);
    QStringList titles;
    for (const char *t : SpecifColumnTitles)
        titles << TranslateText(QString::fromUtf8(t));
    Grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < SpecColumnCount; ++c)
        Grid->setColumnWidth(c, int(std::lround(3.6 * SpecifColumnWidths[c])));
    // Two filters, because keys and focus changes arrive at the grid itself while mouse moves
    // arrive at its viewport.
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    // Without tracking, moves would be reported only with a button held, and MouseColumn would not
    // follow the pointer.
    Grid->viewport()->setMouseTracking(true);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        if (FEditing)
            return;
        // The check marks are worked out each time the menu opens here: a section is marked when
        // some row has its exact title in the name column.
        const TSpecRows rows = Rows();
        for (QAction *a : MenuSections->actions()) {
            const QString title = a->text();
            a->setChecked(std::any_of(rows.begin(), rows.end(),
                                      [&title](const TSpecRow &r) { return r[SpecNameColumn] == title; }));
        }
        MenuSections->popup(Grid->viewport()->mapToGlobal(P));
    });
    root->addWidget(Grid, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    auto *cancel = new QPushButton(TranslateText(QStringLiteral("Отмена")), this);
    // Enter in the height box must not press a button and close the form.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // OK goes straight to done(), while Cancel goes through reject(), which first asks about
    // unsaved rows.
    connect(ok, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    connect(ActNew, &QAction::triggered, this, [this] {
        if (AskToKeepRows())
            NewTable();
    });
    connect(ActOpen, &QAction::triggered, this, [this] {
        if (AskToKeepRows())
            OpenWithDialog();
    });
    connect(ActSave, &QAction::triggered, this, [this] { SaveWithDialog(); });
    connect(ActEdit, &QAction::triggered, this, [this] { ToggleEdit(); });
    connect(ActDelete, &QAction::triggered, this, [this] { DeleteRow(); });
    connect(ActInsert, &QAction::triggered, this, [this] { InsertRow(); });
    connect(ActUp, &QAction::triggered, this, [this] { MoveUp(); });
    connect(ActDown, &QAction::triggered, this, [this] { MoveDown(); });
    connect(ActSort, &QAction::triggered, this, [this] { Sort(); });
    connect(ActPositions, &QAction::triggered, this, [this] { SetPositions(); });
    connect(ActText, &QAction::triggered, this, [this] { InsertText(); });

    // Sets the edit triggers, the selection mode and the enabled tools together, so the form
    // starts in a consistent row mode.
    SetEditing(false);
    Grid->setCurrentCell(0, 0);
    // The blank table is the first state to compare with, so closing an untouched form asks
    // nothing.
    FKeptRows = SpecifFilled(Rows());
    resize(820, 560);
    // Runs after the toolbar has received its actions, and the widening after resize(), which
    // would otherwise set the width back.
    MakeToolBarOverflowMenu(tools);
    WidenForToolBar(this, tools);
}

TFormSpecif::~TFormSpecif() = default;

TSpecRows TFormSpecif::Rows() const
{
    // A snapshot of all grid rows, blank ones included. Text in a cell editor that is still open
    // is missing until CommitCell has run.
    TSpecRows rows(size_t(Grid->rowCount()));
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < SpecColumnCount; ++c)
            rows[size_t(r)][size_t(c)] = SpecifCell(*Grid, r, c);
    return rows;
}

void TFormSpecif::SetRows(const TSpecRows &Rows)
{
    // The grid grows when needed but never shrinks here; surplus rows are blanked instead. Twenty
    // rows set into a grid of thirty leave the last ten empty.
    if (int(Rows.size()) > Grid->rowCount())
        Grid->setRowCount(int(Rows.size()));
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < SpecColumnCount; ++c)
            SpecifSetCell(*Grid, r, c, r < int(Rows.size()) ? Rows[size_t(r)][size_t(c)] : QString());
}

int TFormSpecif::CurrentRow() const
{
    // Counts from 1, unlike the grid, and falls back to row 1 when nothing is current.
    return std::max(Grid->currentRow(), 0) + 1;
}

void TFormSpecif::SetCurrentRow(int Row)
{
    // Takes a number counted from 1 and keeps it within the table: 0 selects the first row and a
    // number past the end the last one.
    Grid->setCurrentCell(std::clamp(Row - 1, 0, Grid->rowCount() - 1), std::max(Grid->currentColumn(), 0));
}

double TFormSpecif::TextHeight() const
{
    return EditHeight->value();
}

bool TFormSpecif::OpenNewFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        TDialogs::ErrBox(TranslateFormat("Не удалось прочитать файл %s: %s", FileName, FileReadFailureText(FileName, EReadError(TranslateText("файл не удалось открыть для чтения")))));
        return false;
    }
    // Decoding goes into a copy, so a file that is refused with version 0 leaves the grid,
    // FKeptRows and the file name untouched.
    TSpecRows rows = Rows();
    const int version = DecodeSpcFile(f.readAll(), rows);
    if (version == 0) {
        // The grid stays as it was, so that it is not taken for the file's
        // contents and saved over it.
        TDialogs::ErrBox(TranslateFormat("Не удалось прочитать файл %s: %s", FileName,
                                         TranslateText("файл не является спецификацией")));
        return false;
    }
    VersTabl = version;
    SetRows(rows);
    // The rows just read become the state to compare with; trimming them makes leftover blank rows
    // at the end of the grid count as no change.
    FKeptRows = SpecifFilled(rows);
    FFileName = FileName;
    return true;
}

bool TFormSpecif::SaveToFile(const QString &FileName)
{
    QSaveFile file(FileName);
    const TSpecRows rows = Rows();
    const QByteArray bytes = EncodeSpcFile(rows);
    // QSaveFile replaces the target only in commit(), so a failed or short write leaves the
    // earlier file as it was. The checks run in this order and stop at the first failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        TDialogs::ErrBox(TranslateFormat("Не удалось записать файл %s: %s", FileName, FileWriteFailureText(FileName, EWriteError(TranslateText("файл не удалось записать")))));
        return false;
    }
    // Taken from the same snapshot that was written, so the file and the compared state agree.
    FKeptRows = SpecifFilled(rows);
    FFileName = FileName;
    return true;
}

// Trailing blank rows are ignored on both sides, but a blank row inserted between filled ones is a
// change.
bool TFormSpecif::RowsChanged() const
{
    return SpecifFilled(Rows()) != FKeptRows;
}

void TFormSpecif::OpenWithDialog()
{
    TFileDialogSetup setup;
    setup.Kind = fdkOpen;
    setup.Title = TranslateText(QStringLiteral("Открыть спецификацию"));
    setup.InitialDir = ValueListFolder();
    setup.Filter = TranslateText(QStringLiteral("Файлы спецификаций (*.spc)|*.spc|Все файлы|*.*"));
    QStringList files;
    int index = 1;
    if (RunFileDialog(setup, files, index) && !files.isEmpty())
        OpenNewFile(files.first());
}

// True only when the file was really written. AskToKeepRows depends on this: cancelling the file
// dialog must also stop the closing, opening or clearing that led here.
bool TFormSpecif::SaveWithDialog()
{
    TFileDialogSetup setup;
    setup.Kind = fdkSave;
    setup.Title = TranslateText(QStringLiteral("Сохранить спецификацию"));
    setup.InitialDir = ValueListFolder();
    setup.FileName = FFileName;
    setup.Filter = TranslateText(QStringLiteral("Файлы спецификаций (*.spc)|*.spc|Все файлы(*.*)|*.*"));
    setup.OverwritePrompt = true;
    QStringList files;
    int index = 1;
    if (!RunFileDialog(setup, files, index) || files.isEmpty())
        return false;
    QString name = files.first();
    // The extension is added only under the first filter and only to a name without one: "parts"
    // becomes "parts.spc", while "parts.v2" stays as it is.
    if (index == 1 && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".spc");
    return SaveToFile(name);
}

void TFormSpecif::CommitCell()
{
    // Moving the current cell away and back commits an open editor.
    const QModelIndex cur = Grid->currentIndex();
    if (cur.isValid() && Grid->indexWidget(cur) && Grid->rowCount() > 1) {
        // Row 0 steps to row 1 and every other row to row 0, so the index really changes. This
        // needs a second row, which DeleteRow takes care to leave.
        Grid->setCurrentIndex(Grid->model()->index(cur.row() == 0 ? 1 : 0, cur.column()));
        Grid->setCurrentIndex(cur);
    }
}

bool TFormSpecif::AskToKeepRows()
{
    // Comes before the comparison, or a change still in an open cell editor would go unnoticed.
    CommitCell();
    if (!RowsChanged())
        return true;
    switch (TDialogs::MessageDlg(TranslateText(QStringLiteral("Сохранить изменения в спецификации?")), mtConfirmation,
                                 {mbSave, mbNo, mbCancel})) {
    // True means that the caller may discard the rows. Saving allows it only if it succeeded, and
    // closing the question counts as cancel.
    case mrSave: return SaveWithDialog();
    case mrNo: return true;
    default: return false;
    }
}

// Escape and the window's close button arrive here as well, so they ask the same question as
// Cancel.
void TFormSpecif::reject()
{
    if (AskToKeepRows())
        done(Rejected);
}

void TFormSpecif::NewTable()
{
    Grid->clearContents();
    Grid->setRowCount(SpecDefaultRows);
    // With no kept rows and no file name the blank table counts as unchanged, and the next save
    // does not propose the previous file.
    FKeptRows.clear();
    FFileName.clear();
}

void TFormSpecif::SetToolsEnabled(bool On)
{
    // ActEdit is left out on purpose: it has to stay available to end the editing that switched
    // the others off.
    for (QAction *a : {ActNew, ActOpen, ActSave, ActDelete, ActInsert, ActUp, ActDown, ActSort, ActPositions, ActText})
        a->setEnabled(On);
}

// The one place that changes FEditing; it keeps triggers, selection, context menu, tools and
// button in step with it. Row mode allows no cell editing and selects whole rows, which the row
// commands act on.
void TFormSpecif::SetEditing(bool On)
{
    FEditing = On;
    if (On) {
        Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        Grid->setContextMenuPolicy(Qt::NoContextMenu);
        SetToolsEnabled(false);
        ActEdit->setToolTip(TranslateText(QStringLiteral("Закончить редактирование")));
        Grid->setFocus();
    } else {
        Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Grid->setContextMenuPolicy(Qt::CustomContextMenu);
        SetToolsEnabled(true);
        ActEdit->setToolTip(TranslateText(QStringLiteral("Редактировать")));
    }
    // Set explicitly, so that the button shows the mode even when F4 or a loss of focus changed
    // it.
    ButtonEdit->setChecked(On);
}

void TFormSpecif::ToggleEdit()
{
    // The open cell is committed while editing is still on, so its text is in the grid before the
    // mode changes.
    if (FEditing)
        CommitCell();
    SetEditing(!FEditing);
}

void TFormSpecif::DeleteRow()
{
    // At least two rows remain, as CommitCell needs another row to step to.
    if (Grid->rowCount() <= 2)
        return;
    const int r = Grid->currentRow();
    if (r < 0)
        return;
    Grid->removeRow(r);
}

void TFormSpecif::InsertRow()
{
    // The new row goes above the current one and becomes current itself; InsertSection relies on
    // that to find it.
    const int r = std::max(Grid->currentRow(), 0);
    Grid->insertRow(r);
    Grid->setCurrentCell(r, std::max(Grid->currentColumn(), 0));
}

// Exchanges the texts cell by cell; the first text is held aside because the first write
// overwrites it.
void TFormSpecif::SwapRows(int A, int B)
{
    for (int c = 0; c < SpecColumnCount; ++c) {
        const QString a = SpecifCell(*Grid, A, c);
        SpecifSetCell(*Grid, A, c, SpecifCell(*Grid, B, c));
        SpecifSetCell(*Grid, B, c, a);
    }
}

void TFormSpecif::MoveUp()
{
    const int r = Grid->currentRow();
    if (r <= 0)
        return;
    SwapRows(r, r - 1);
    // The cursor follows the moved row, so repeating the command carries the same row further up.
    Grid->setCurrentCell(r - 1, Grid->currentColumn());
}

void TFormSpecif::MoveDown()
{
    const int r = Grid->currentRow();
    if (r < 0 || r + 1 >= Grid->rowCount())
        return;
    // The check above has made sure that a next row exists.
    SwapRows(r, r + 1);
    Grid->setCurrentCell(r + 1, Grid->currentColumn());
}

void TFormSpecif::Sort()
{
    TSpecRows rows = Rows();
    SpecSortSections(rows);
    SetRows(rows);
}

void TFormSpecif::SetPositions()
{
    const int row = CurrentRow();
    int current = 1;
    // CurrentRow counts from 1 and the grid from 0: with the cursor in the fifth row, row is 5 and
    // grid row 4 is read. Its number is offered as the start, or 1 when the cell is empty.
    const QString text = SpecifCell(*Grid, row - 1, SpecPositionColumn).trimmed();
    if (!text.isEmpty()) {
        try {
            current = StrToInt(text);
        } catch (const EConvertError &e) {
            TDialogs::ErrBox(e.Message());
            // Text that is not a whole number is reported, and the dialog still opens with 1.
            current = 1;
        }
    }
    TFormSetPos dlg(current, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TSpecRows rows = Rows();
    SpecSetPositions(rows, row, dlg.Start(), dlg.Step());
    SetRows(rows);
}

void TFormSpecif::InsertText()
{
    // The column is the one the pointer was last over, the row is that of the cursor. The clamp
    // keeps the index inside the arrays.
    const int column = std::clamp(MouseColumn, 0, SpecColumnCount - 1);
    QString title = TranslateText(QString::fromUtf8(SpecifListNames[column]));
    QString ext = QStringLiteral(".spt");
    QString filter = TranslateText(QStringLiteral("Данные для спецификации(*.spt)|*.spt"));
    bool flag = false;
    // title goes in as the name of the value list and comes back as the chosen text; it is written
    // to the cell only when flag reports a choice.
    EditListDialog(title, ext, filter, flag);
    if (flag)
        SpecifSetCell(*Grid, CurrentRow() - 1, column, title);
}

void TFormSpecif::InsertSection(int Section)
{
    const QString title = SpecSectionTitle(Section);
    const TSpecRows rows = Rows();
    // Titles are compared as displayed, so a heading is recognised only if its text matches the
    // current translation exactly.
    const bool exists =
        std::any_of(rows.begin(), rows.end(), [&title](const TSpecRow &r) { return r[SpecNameColumn] == title; });
    if (exists && !TDialogs2D::MsgDlgQuest(TranslateText(QStringLiteral("Раздел уже существует. Вставить еще один?"))))
        return;
    InsertRow();
    const int r = Grid->currentRow();
    SpecifSetCell(*Grid, r, SpecNameColumn, title);
    // The cursor moves to the row under the heading, ready for its first item, or stays put when
    // the heading is the last row.
    Grid->setCurrentCell(std::min(r + 1, Grid->rowCount() - 1), Grid->currentColumn());
}

void TFormSpecif::SaveWindowSize(const TXmlNode &Node)
{
    SaveFormPlacement(this, Node);
}

void TFormSpecif::LoadWindowSize(const TXmlNode &Node)
{
    LoadFormPlacement(this, Node);
}

void TFormSpecif::done(int Result)
{
    if (FEditing)
        SetEditing(false);
    const TSpecRows rows = Rows();
    // Goes through the rows with repeated positions until 0 is returned. Agreeing to correct one
    // puts the cursor on it and leaves the form open; declining moves on to the next. The check
    // does not depend on Result, so leaving by Cancel passes through it too.
    for (int j = SpecRepeatedPosition(rows, 0); j > 0; j = SpecRepeatedPosition(rows, j)) {
        if (TDialogs2D::MsgDlgQuest(TranslateText(QStringLiteral("Есть одинаковые позиции! Исправить?")))) {
            SetCurrentRow(j);
            return;
        }
    }
    QDialog::done(Result);
}

bool TFormSpecif::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Grid->viewport() && Event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent *>(Event)->position().toPoint();
        const int c = Grid->columnAt(p.x());
        const int r = Grid->rowAt(p.y());
        // Outside the cells columnAt and rowAt return -1, so the last real place is kept. MouseRow
        // counts from 1, MouseColumn from 0.
        if (c >= 0)
            MouseColumn = c;
        if (r >= 0)
            MouseRow = r + 1;
    }
    if (Watched == Grid && Event->type() == QEvent::FocusIn) {
        ActUp->setEnabled(!FEditing);
        ActDown->setEnabled(!FEditing);
    }
    // A cell editor is a child of the grid, so focus passing into one does not count as leaving
    // and editing goes on.
    if (Watched == Grid && Event->type() == QEvent::FocusOut && focusWidget() != Grid &&
        !Grid->isAncestorOf(focusWidget())) {
        // Leaving the grid ends editing; moving rows needs the grid.
        if (FEditing)
            SetEditing(false);
        ActUp->setEnabled(false);
        ActDown->setEnabled(false);
    }
    if (Watched == Grid && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        // Handled before the test of FEditing, as F4 must both start and end the editing.
        if (k->key() == Qt::Key_F4) {
            ToggleEdit();
            return true;
        }
        // While a cell is being edited, Delete, Insert and the Ctrl combinations belong to the
        // text, not to the rows.
        if (FEditing)
            return QDialog::eventFilter(Watched, Event);
        QAction *a = nullptr;
        if (k->key() == Qt::Key_Delete && !ctrl)
            a = ActDelete;
        else if (k->key() == Qt::Key_Insert)
            a = ctrl ? ActText : ActInsert;
        else if (ctrl && k->key() == Qt::Key_U)
            a = ActUp;
        else if (ctrl && k->key() == Qt::Key_D)
            a = ActDown;
        else if (ctrl && k->key() == Qt::Key_S)
            a = ActSort;
        else if (ctrl && k->key() == Qt::Key_P)
            a = ActPositions;
        if (a) {
            // The key is consumed even when its action is disabled, so the grid does not give it a
            // meaning of its own.
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

bool RunSpecificationForm(const QString &FileName, std::vector<TChild2D *> *Windows,
                          const TSpecSheetWindowFactory &NewWindow, const TSpecStampTexts &Stamp)
{
    TFormSpecif form(QApplication::activeWindow());
    // A name without an existing file is no error: the form simply opens with a blank table.
    if (!FileName.isEmpty() && QFileInfo::exists(FileName))
        form.OpenNewFile(FileName);
    // The result tells whether the table was accepted, not whether sheets were made: cancelling
    // the title-block dialog further down still returns true.
    if (form.exec() != QDialog::Accepted)
        return false;

    const TSpecRows rows = form.Rows();
    const int last = SpecLastRow(rows);
    const double height = form.TextHeight();
    // The number of sheets is needed before any is drawn, because the first one states the total
    // in its title block.
    const int sheets = SpecSheetCount(rows, last, height);

    TDraftState &s = DraftState();
    TListStamp copied(1);
    {
        // The scratch document is current while the title-block dialog runs;
        // the remembered one and its window's view come back whole after it
        // (activating it again would take the scratch transform for its own).
        TDraftViewKeeper keep;
        // Declared after the view keeper, so the scratch document is destroyed first and the
        // former view is restored after that.
        std::unique_ptr<TOblOkn> scratch = NewOblOkn();
        {
            TDraftValueScope<bool> off(s.DrawOff, true);
            scratch->Activate();
        }
        // Up to three name lines are filled in and further ones ignored. A negative index means
        // the block has no such cell, and an empty designation leaves the cell as it was.
        const auto fill = [&Stamp](TListStamp &List) {
            if (const int name = SpecStampCell(List, QStringLiteral("Наименование детали")); name >= 0)
                for (int i = 0; i < std::min<int>(int(Stamp.Name.size()), 3); ++i)
                    List.Items(name).s[size_t(i)] = Stamp.Name[i];
            if (const int code = SpecStampCell(List, QStringLiteral("Номер детали")); code >= 0 && !Stamp.Designation.isEmpty())
                List.Items(code).s[0] = Stamp.Designation;
        };
        if (ShowShtampDialog(true, fill) != QDialog::Accepted)
            return true;
        // The texts must be copied out here, since the scratch document ends with this block.
        copied.AssignFrom(*scratch->ListStampOkn);
    }

    // Only the last extension is dropped: "gear.v2.spc" gives "gear.v2".
    const QString caption = SpecSheetCaption(copied, QFileInfo(FileName).completeBaseName());
    std::vector<TChild2D *> made;
    {
        TDraftViewKeeper keep;
        made = OpenSpecificationSheets(rows, last, height, sheets, copied, caption, NewWindow);
    }
    // Appended, so windows the caller has already collected stay in the list.
    if (Windows)
        Windows->insert(Windows->end(), made.begin(), made.end());
    return true;
}

std::vector<TChild2D *> OpenSpecificationSheets(const TSpecRows &Rows, int Last, double Height, int Sheets,
                                                TListStamp &Copied, const QString &Caption,
                                                const TSpecSheetWindowFactory &NewWindow)
{
    TDraftState &s = DraftState();
    std::vector<TChild2D *> windows;
    // j is the next row to draw, counted from 1, and runs the loop: each sheet returns where the
    // following one starts. With Last = 0 no window is made. Sheets is only printed, it does not
    // limit the loop.
    int j = 1;
    for (int k = 1; j <= Last; ++k) {
        if (k == 1) {
            // The total is written into the caller's own list, so Copied comes back changed.
            const int cell = SpecStampCell(Copied, QStringLiteral("Листов"));
            if (cell >= 0)
                Copied.Items(cell).s[0] = QString::number(Sheets);
        }
        TChild2D *w = nullptr;
        if (NewWindow) {
            w = NewWindow(k);
            // A factory that returns null ends the layout early; the windows made so far are still
            // returned.
            if (!w)
                break;
        } else {
            w = new TChild2D(MainFormIntf());
            // The window deletes itself when closed, so the pointers returned from here are valid
            // only until then.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->AfterConstruction();
            w->setWindowTitle(Caption);
            if (IMainForm *host = MainFormIntf())
                host->ChildCaptionChanged(w);
        }
        windows.push_back(w);
        {
            // Drawing is off while the sheet is filled, and the sheet is made current just for
            // that time; the window is shown and drawn after the block.
            TDraftValueScope<bool> off(s.DrawOff, true);
            TDraftValueScope<TOblOkn *> sheet(s.CurrentOblOkn, w->OknObl());
            // The returned row must lie beyond the one passed in, or the loop would not end.
            j = DrawSpecificationSheet(*w->OknObl(), Copied, Rows, j, Last, k == 1, Height);
        }
        w->Show();
        w->ShowAllForce();
    }
    return windows;
}
