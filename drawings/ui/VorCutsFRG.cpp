/*
 * Lets the user choose a fragment file for each groove symbol in a three-column grid. The
 * constructor builds the grid and the file panel, FillGrid clones the caller's symbols into
 * FCopies, and from then on RowSymbol maps a grid row to its copy. ChooseFile and DeleteFile
 * change a copy, then refresh the cell through ShowFragmentCell and the overlay through
 * PlacePanel. The caller's list is written in done, on acceptance. Grid rows and FCopies share
 * their indexes, so the grid must not be sorted or given rows on its own.
 */
#include "VorCutsFRG.h"

#include "drawings/ui/VorDialogButtons.h"
#include "core/Localization.h"
#include "core/VorFileDialog.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsSymbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using drawings::TVtCutSymbol;
using drawings::TVtCutSymbols;

namespace {

// The inner margins of a cell's text.
constexpr int CutsCellTextMargin = 8;

} // namespace

TFormCutsFRG::TFormCutsFRG(TVtCutSymbols *CutSymbols, QWidget *Parent) : QDialog(Parent), FCutSymbols(CutSymbols)
{
    setWindowTitle(TranslateText("Условные обозначения сечений пазов"));

    StringGrid = new QTableWidget(0, 3, this);
    StringGrid->verticalHeader()->hide();
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // With Tab navigation off, Tab leaves the grid for the panel's widgets, as the tab order set
    // below expects.
    StringGrid->setTabKeyNavigation(false);
    StringGrid->setWordWrap(false);
    // The cell text is already cut to the column by ShowFragmentCell, so the view must not elide
    // it a second time.
    StringGrid->setTextElideMode(Qt::ElideNone);
    QHeaderView *header = StringGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // The three widths add up to 37 + 279 + 456 = 772 pixels, which fits the initial dialog width
    // of 820.
    StringGrid->setColumnWidth(ColNumber, 37);
    StringGrid->setColumnWidth(ColName, 279);
    StringGrid->setColumnWidth(ColFragment, 456);
    StringGrid->installEventFilter(this);
    // Keys arrive at the table but resizes at its viewport, so eventFilter has to watch both
    // objects.
    StringGrid->viewport()->installEventFilter(this);

    // The panel over the selected fragment cell.
    PanelFile = new QWidget(StringGrid->viewport());
    // The panel lies over live cell text and needs its own background to cover it.
    PanelFile->setAutoFillBackground(true);
    auto *panel = new QHBoxLayout(PanelFile);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    EditFile = new QLineEdit(PanelFile);
    EditFile->setReadOnly(true);
    ButtonDelete = new QToolButton(PanelFile);
    ButtonDelete->setText(QStringLiteral("X"));
    ButtonDelete->setToolTip(TranslateText("Удалить"));
    ButtonChoose = new QToolButton(PanelFile);
    ButtonChoose->setText(QStringLiteral("..."));
    ButtonChoose->setToolTip(TranslateText("Выбрать файл"));
    panel->addWidget(EditFile, 1);
    panel->addWidget(ButtonDelete);
    panel->addWidget(ButtonChoose);
    PanelFile->hide();
    // The row is read at the moment of the click. With no current row it is -1, RowSymbol gives
    // null and nothing happens.
    connect(ButtonDelete, &QToolButton::clicked, this, [this] { DeleteFile(StringGrid->currentRow()); });
    connect(ButtonChoose, &QToolButton::clicked, this, [this] { ChooseFile(StringGrid->currentRow()); });

    connect(StringGrid, &QTableWidget::currentCellChanged, this, [this] { PlacePanel(); });
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this](int Row, int Col) {
        if (Col == ColFragment)
            ChooseFile(Row);
    });
    connect(StringGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlacePanel(); });
    connect(StringGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlacePanel(); });
    // The shortened paths depend on the column width, so a resize of the fragment column
    // recomputes each row. Any other column still shifts the cell, hence the panel is placed again
    // in both cases.
    connect(header, &QHeaderView::sectionResized, this, [this](int Col) {
        if (Col == ColFragment)
            for (int r = 0; r < StringGrid->rowCount(); ++r)
                ShowFragmentCell(r);
        PlacePanel();
    });

    QHBoxLayout *buttons = MakeOkCancelRow(this, ButtonOK, ButtonCancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(StringGrid, 1);
    main->addLayout(buttons);
    // Reading order: the grid, the panel over it when shown, the buttons.
    setTabOrder(StringGrid, EditFile);
    setTabOrder(EditFile, ButtonDelete);
    setTabOrder(ButtonDelete, ButtonChoose);
    setTabOrder(ButtonChoose, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    resize(820, 400);

    FillGrid();
}

TFormCutsFRG::~TFormCutsFRG()
{
    // The grid goes while the copies its handlers read still live, and
    // without passing its last events through the dialog.
    QTableWidget *grid = std::exchange(StringGrid, nullptr);
    // The member is already null here, so PlacePanel and eventFilter return early if deleting the
    // grid still raises signals or events.
    grid->viewport()->removeEventFilter(this);
    grid->removeEventFilter(this);
    delete grid;
}

// Out-of-range rows give null. That includes row 0 of an empty list, which is shown on screen but
// has no copy behind it.
TVtCutSymbol *TFormCutsFRG::RowSymbol(int Row) const noexcept
{
    return Row >= 0 && Row < int(FCopies.size()) ? FCopies[size_t(Row)].get() : nullptr;
}

void TFormCutsFRG::FillGrid()
{
    PanelFile->hide();
    StringGrid->setHorizontalHeaderLabels(
        {QStringLiteral("№"), TranslateText("Наименование паза"), TranslateText("Фрагмент")});
    FCopies.clear();
    const int count = FCutSymbols ? FCutSymbols->Count() : 0;
    FNilList = count == 0;
    for (int i = 0; i < count; ++i) {
        FCopies.push_back(std::make_unique<TVtCutSymbol>());
        // Assign fills a separate object, which leaves the caller's symbol untouched until done
        // copies it back.
        FCopies.back()->Assign(*FCutSymbols->Items(i));
    }
    // Filling the rows would otherwise emit selection signals and run PlacePanel on a half-built
    // grid.
    const QSignalBlocker block(StringGrid);
    StringGrid->setRowCount(FNilList ? 1 : count);
    for (int r = 0; r < StringGrid->rowCount(); ++r) {
        const TVtCutSymbol *s = RowSymbol(r);
        // The number column is a fixed column: shown, never selected.
        auto *number = new QTableWidgetItem(s ? QString::number(r + 1) : QString());
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(palette().button());
        StringGrid->setItem(r, ColNumber, number);
        StringGrid->setItem(r, ColName, new QTableWidgetItem(s ? s->Name : QString()));
        StringGrid->setItem(r, ColFragment, new QTableWidgetItem);
        ShowFragmentCell(r);
    }
}

// Puts the path, shortened to the column, into the cell and the full path into its tooltip. A
// 456-pixel column leaves 456 - 8 = 448 pixels for the text.
void TFormCutsFRG::ShowFragmentCell(int Row)
{
    QTableWidgetItem *item = StringGrid->item(Row, ColFragment);
    if (!item)
        return;
    const TVtCutSymbol *s = RowSymbol(Row);
    const QString name = s ? s->Fragment : QString();
    const QFontMetrics metrics(StringGrid->font());
    item->setText(ShortenPathToWidth(
        name, [&metrics](const QString &Text) { return double(metrics.horizontalAdvance(Text)); },
        StringGrid->columnWidth(ColFragment) - CutsCellTextMargin));
    item->setToolTip(name);
}

void TFormCutsFRG::PlacePanel()
{
    if (!StringGrid)
        return;
    const int row = StringGrid->currentRow();
    const TVtCutSymbol *s = RowSymbol(row);
    if (!s || StringGrid->currentColumn() != ColFragment) {
        PanelFile->hide();
        StringGrid->setToolTip(QString());
        return;
    }
    const QRect cell = StringGrid->visualRect(StringGrid->model()->index(row, ColFragment));
    // QRect::right() is left + width - 1, hence the + 1: for a cell at 316 that is 456 wide, 771 +
    // 1 - 456 gives 316 again.
    PanelFile->setGeometry(cell.right() + 1 - cell.width(), cell.top(), cell.width(), cell.height());
    EditFile->setText(s->Fragment);
    EditFile->setToolTip(s->Fragment);
    // A long path is shown from its beginning instead of its end.
    EditFile->setCursorPosition(0);
    ButtonDelete->setVisible(!s->Fragment.isEmpty());
    StringGrid->setToolTip(s->Fragment);
    PanelFile->show();
    PanelFile->raise();
}

void TFormCutsFRG::ChooseFile(int Row)
{
    TVtCutSymbol *s = RowSymbol(Row);
    if (!s)
        return;
    QString name = s->Fragment;
    if (OpenFileDialog(OFRW, name, false)) {
        s->Fragment = name;
        ShowFragmentCell(Row);
    }
    PlacePanel();
}

void TFormCutsFRG::DeleteFile(int Row)
{
    TVtCutSymbol *s = RowSymbol(Row);
    if (!s)
        return;
    s->Fragment.clear();
    ShowFragmentCell(Row);
    PlacePanel();
}

bool TFormCutsFRG::eventFilter(QObject *Watched, QEvent *Event)
{
    if (StringGrid && Watched == StringGrid) {
        // Delete clears the fragment only while the fragment column is current. Returning true
        // keeps the key from the table's own handling.
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete &&
            StringGrid->currentColumn() == ColFragment) {
            DeleteFile(StringGrid->currentRow());
            return true;
        }
        if (Event->type() == QEvent::KeyRelease)
            PlacePanel();
    } else if (StringGrid && Watched == StringGrid->viewport() && Event->type() == QEvent::Resize) {
        PlacePanel();
    }
    return QDialog::eventFilter(Watched, Event);
}

// Copies are assigned into the existing symbols by index, so the caller's objects keep their
// identity. The loop stops at the shorter of the two lists.
void TFormCutsFRG::done(int Result)
{
    if (Result == QDialog::Accepted && FCutSymbols)
        for (int i = 0; i < FCutSymbols->Count() && i < int(FCopies.size()); ++i)
            FCutSymbols->Items(i)->Assign(*FCopies[size_t(i)]);
    QDialog::done(Result);
}

bool GetCutsFRG(TVtCutSymbols *CutSymbols)
{
    TFormCutsFRG form(CutSymbols, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}
