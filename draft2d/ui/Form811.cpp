/*
 * Lets the user pick a tolerance field for a typed size from two grids, one for the shaft system
 * and one for the hole system. The constructor gets both tables from BuildFitsTables and shows one
 * grid at a time, with column 0 for captions and one field in each further column. FActive names
 * the grid that counts; ShowTable and the focus events seen by the event filter keep it current.
 * The OK button, a double click and Enter all end in accept, which stores the field both in the
 * dialog and in the current dimension style.
 */
#include "draft2d/ui/Form811.h"

#include "draft2d/commands/Dopusk.h"
#include "draft2d/model/gprdat.h"

#include "core/Localization.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int Form811HelpContext = 81;
constexpr int Form811CharWidth = 7;

// Row 0 holds the field names and row 1 the paired texts. Data column j sits in grid column j + 1,
// because column 0 is taken by the corner and range captions. Whole columns are selected, so a
// click on either row picks the same field.
QTableWidget *Form811Grid(QWidget *Owner, const QString &Corner, const QString &Range,
                          const std::vector<TFitsColumn> &Columns)
{
    auto *g = new QTableWidget(2, int(Columns.size()) + 1, Owner);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectColumns);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setItem(0, 0, new QTableWidgetItem(Corner));
    g->setItem(1, 0, new QTableWidgetItem(Range));
    for (size_t j = 0; j < Columns.size(); ++j) {
        g->setItem(0, int(j) + 1, new QTableWidgetItem(Columns[j].Name));
        g->setItem(1, int(j) + 1, new QTableWidgetItem(Columns[j].Pair));
    }
    return g;
}

} // namespace

TForm811::TForm811(const QString &SizeText, QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText("Допуска и посадки (мкм)"));
    setProperty("HelpContext", Form811HelpContext);
    const TFitsTables t = BuildFitsTables(SizeText);
    LabelSize = new QLabel(t.SizeLabel, this);
    LabelNoTable = new QLabel(TranslateText("Допусков для данного размера нет в файле допусков."), this);
    LabelNoTable->setStyleSheet(QStringLiteral("color: red"));
    const QString corner = QStringLiteral("     ") + TranslateText("мм") + QStringLiteral("  ");
    StringGrid1 = Form811Grid(this, corner, t.RangeText, t.Shaft);
    StringGrid2 = Form811Grid(this, corner, t.RangeText, t.Hole);
    // Each column as wide as its longest text in the shaft table.
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        // Width is counted in characters, not measured: a longest text of 5 characters gives 5 * 7
        // + 8 = 43 pixels, and the hole grid gets the same value so that both tables line up.
        int chars = 0;
        for (int r = 0; r < 2; ++r)
            if (auto *it = StringGrid1->item(r, c))
                chars = std::max(chars, int(it->text().size()));
        StringGrid1->setColumnWidth(c, chars * Form811CharWidth + 8);
        StringGrid2->setColumnWidth(c, chars * Form811CharWidth + 8);
    }
    // Start on the first real field. Column 0 is a caption that accept refuses, so OK works at
    // once only with a current column of 1 or more.
    if (StringGrid1->columnCount() > 1) {
        for (QTableWidget *g : {StringGrid1, StringGrid2}) {
            g->setCurrentCell(0, 1);
            g->scrollToItem(g->item(0, 1));
        }
    }
    ButtonShaft = new QToolButton(this);
    ButtonShaft->setText(TranslateText("Система вала"));
    ButtonHole = new QToolButton(this);
    ButtonHole->setText(TranslateText("Система отверстия"));
    for (QToolButton *b : {ButtonShaft, ButtonHole})
        b->setCheckable(true);
    // The group is exclusive, so checking one button releases the other; ShowTable relies on this
    // and checks only the button it needs.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(ButtonShaft, 1);
    group->addButton(ButtonHole, 2);
    ButtonShaft->setChecked(true);
    ButtonOk = new QPushButton(TranslateText("ОК"), this);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);
    ButtonOk->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(ButtonShaft);
    top->addWidget(ButtonHole);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(LabelSize);
    main->addWidget(StringGrid1);
    main->addWidget(StringGrid2);
    main->addWidget(LabelNoTable);
    main->addLayout(buttons);

    connect(ButtonShaft, &QToolButton::clicked, this, [this] { ShowTable(1); });
    connect(ButtonHole, &QToolButton::clicked, this, [this] { ShowTable(2); });
    connect(ButtonOk, &QPushButton::clicked, this, &TForm811::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TForm811::reject);
    for (QTableWidget *g : {StringGrid1, StringGrid2}) {
        g->installEventFilter(this);
        connect(g, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    }
    // With no table for the size, ShowTable is not called and both grids stay hidden, which makes
    // accept return without closing; the dialog can then only be cancelled.
    const bool none = t.OutOfRange;
    LabelNoTable->setVisible(none);
    if (none) {
        StringGrid1->hide();
        StringGrid2->hide();
        ButtonShaft->hide();
        ButtonHole->hide();
    } else {
        ShowTable(1);
    }
}

// Visibility is switched before the focus is set, since a hidden grid cannot take it. The focus
// event that follows sets FActive to the same number again.
void TForm811::ShowTable(int Tag)
{
    FActive = Tag;
    StringGrid1->setVisible(Tag == 1);
    StringGrid2->setVisible(Tag == 2);
    (Tag == 1 ? ButtonShaft : ButtonHole)->setChecked(true);
    (Tag == 1 ? StringGrid1 : StringGrid2)->setFocus();
}

// The filter is installed on the two grids only, so anything that is not StringGrid2 must be
// StringGrid1.
bool TForm811::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn)
        FActive = Watched == StringGrid2 ? 2 : 1;
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // Returning true ends the key here, so one press of Enter cannot also reach the
            // dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Does nothing unless a field column is current in a grid that is not hidden. The name is read
// from row 0 whichever row is current.
void TForm811::accept()
{
    QTableWidget *g = FActive == 2 ? StringGrid2 : StringGrid1;
    const int c = g->currentColumn();
    if (g->isHidden() || c < 1 || !g->item(0, c))
        return;
    FChosen = g->item(0, c)->text().trimmed();
    DraftState().ParRazmer.Kwalitet = FChosen;
    QDialog::accept();
}

// Field is left untouched on cancel. On OK the style has already been updated by accept before
// exec returns.
bool ShowFitsDialog(const QString &SizeText, QString &Field, QWidget *Parent)
{
    TForm811 f(SizeText, Parent);
    if (f.exec() != QDialog::Accepted)
        return false;
    Field = f.Chosen();
    return true;
}
