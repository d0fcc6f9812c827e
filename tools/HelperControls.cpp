/*
 * Implements a line edit that holds a number and a table whose rows can be sorted, with the
 * comparison functions behind that sort. Text typed into the field stays pending until Enter, loss
 * of focus or a call to Value(); SetValue then clamps the number, rewrites the text and remembers
 * it in FLastText, so a difference between the two marks input not yet applied. For sorting, the
 * table hands one column's texts to ParamGridSortOrder and moves its items by the row indices it
 * gets back.
 */
#include "tools/HelperControls.h"

#include "core/Calc.h"
#include "core/VorParamsLibs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

// ---------------------------------------------------------------------------
// TFloatEdit

TFloatEdit::TFloatEdit(QWidget *Parent) : QLineEdit(Parent)
{
    // FValue is already 0, so this only fills the text and FLastText and emits no signal.
    SetValue(0);
}

bool TFloatEdit::KeyCharIsCorrect(QChar Key)
{
    return (Key >= u'0' && Key <= u'9') || Key == u'.' || Key == u',' || Key == u'-' || Key.category() == QChar::Other_Control;
}

double TFloatEdit::Value()
{
    // Unchanged text is not evaluated again: it shows rounded digits, and reading them back would
    // replace the more precise FValue.
    if (!isReadOnly() && text() != FLastText)
        ApplyText();
    return FValue;
}

void TFloatEdit::SetValue(double AValue)
{
    const double old = FValue;
    FValue = AValue;
    // The default 0 and 0 mean no range. With 0 and 10, a value of 12 becomes 10 and -3 becomes 0.
    if (FMax > FMin) {
        if (FValue > FMax)
            FValue = FMax;
        else if (FValue < FMin)
            FValue = FMin;
    }
    FLastText = FloatToTextDigits(FValue);
    setText(FLastText);
    // The comparison follows the clamping: at 10 in a range of 0 to 10, setting 12 emits nothing.
    // FLastText is already up to date, so a slot that calls Value() does not start another
    // evaluation.
    if (FValue != old)
        emit ValueChanged();
}

void TFloatEdit::ApplyText()
{
    if (isReadOnly())
        return;
    double v = FValue;
    // v starts as the current value, so text that does not evaluate ends in SetValue with the old
    // number, which also puts its text back into the field.
    TryCalcFormula(text(), v);
    SetValue(v);
}

void TFloatEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // Applied before the base class emits returnPressed, so its slots read the new value.
        ApplyText();
        QLineEdit::keyPressEvent(Event);
        return;
    }
    // Characters that can not be part of a number are dropped; shortcuts and
    // navigation keys pass.
    const QString t = Event->text();
    if (!t.isEmpty() && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        for (QChar c : t)
            if (!KeyCharIsCorrect(c)) {
                // Accepted, so that the dropped key does not travel on to the parent widget.
                Event->accept();
                return;
            }
    QLineEdit::keyPressEvent(Event);
}

void TFloatEdit::focusOutEvent(QFocusEvent *Event)
{
    // Comes before the base class, which emits editingFinished, so slots of that signal see the
    // applied value.
    ApplyText();
    QLineEdit::focusOutEvent(Event);
}

// ---------------------------------------------------------------------------
// Sorting

namespace {

// The tolerance two numbers of a column must differ by to sort apart.
constexpr double ParamGridTolerance = 0.001;

double CellNumber(const QString &Text)
{
    QString t = Text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

int ParamGridCompare(const QString &A, const QString &B, bool Textual)
{
    if (A == B)
        return 0;
    if (A.isEmpty())
        return 1;
    if (B.isEmpty())
        return -1;
    if (Textual)
        return QString::localeAwareCompare(A, B);
    const double a = CellNumber(A), b = CellNumber(B);
    if (std::abs(a - b) < ParamGridTolerance)
        return 0;
    return a > b ? 1 : -1;
}

std::vector<int> ParamGridSortOrder(const QStringList &Keys, bool Textual, bool Descending)
{
    std::vector<int> order(Keys.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    if (order.size() < 2)
        return order;
    // A selection sort that needs no consistent ordering from the comparison. The tolerance is not
    // transitive: 1.0000 equals 1.0006 and 1.0006 equals 1.0012, yet 1.0000 and 1.0012 differ,
    // which std::sort does not allow.
    for (size_t p = 0; p + 1 < order.size(); ++p) {
        size_t best = p;
        for (size_t r = p + 1; r < order.size(); ++r) {
            const int c = ParamGridCompare(Keys[order[best]], Keys[order[r]], Textual);
            // Keys "2", "3", "3" give 0, 1, 2 ascending but 2, 1, 0 descending, because there an
            // equal later row replaces the best one. Empty cells come last ascending and first
            // descending.
            if (Descending ? c <= 0 : c > 0)
                best = r;
        }
        // The chosen row moves up; those between keep their order.
        const int chosen = order[best];
        // best is never before p, so the erase leaves position p where it is.
        order.erase(order.begin() + best);
        order.insert(order.begin() + p, chosen);
    }
    return order;
}

// ---------------------------------------------------------------------------
// TParamStringGrid

TParamStringGrid::TParamStringGrid(QWidget *Parent) : QTableWidget(Parent)
{
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TParamStringGrid::TopLeftChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TParamStringGrid::TopLeftChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TParamStringGrid::TopLeftChanged);
}

QString TParamStringGrid::Cell(int Row, int Column) const
{
    const QTableWidgetItem *i = item(Row, Column);
    return i ? i->text() : QString();
}

void TParamStringGrid::SetCell(int Row, int Column, const QString &Text)
{
    if (QTableWidgetItem *i = item(Row, Column))
        i->setText(Text);
    else
        setItem(Row, Column, new QTableWidgetItem(Text));
}

int TParamStringGrid::RowColor(int Row) const
{
    // The colour is stored in the item, so it moves with the row in Sort.
    const QTableWidgetItem *i = item(Row, 0);
    const QVariant v = i ? i->data(Qt::UserRole) : QVariant();
    return v.isValid() ? v.toInt() : ParamGridNoColor;
}

void TParamStringGrid::SetRowColor(int Row, int Color)
{
    // The new item has no text, so a row with only a colour still counts as empty, and AddRow
    // fills it and keeps the colour.
    if (!item(Row, 0))
        setItem(Row, 0, new QTableWidgetItem());
    item(Row, 0)->setData(Qt::UserRole, Color);
}

int TParamStringGrid::AddRow(const QStringList &Data)
{
    int row = rowCount() - 1;
    if (row < 0 || !IsRowEmpty(row)) {
        row = rowCount();
        insertRow(row);
    }
    // Surplus texts are ignored, and missing ones leave their cells as they were.
    for (int c = 0; c < Data.size() && c < columnCount(); ++c)
        SetCell(row, c, Data[c]);
    return row;
}

void TParamStringGrid::DeleteRow(int ARow)
{
    if (ARow < 0 || ARow >= rowCount())
        return;
    removeRow(ARow);   // the items and what they carry go with the row
    viewport()->update();
}

void TParamStringGrid::Clear()
{
    for (int r = rowCount() - 1; r >= 0; --r)
        DeleteRow(r);
}

bool TParamStringGrid::IsRowEmpty(int Index) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (!Cell(Index, c).isEmpty())
            return false;
    return true;
}

void TParamStringGrid::Sort(int Column, bool Dir)
{
    if (rowCount() < 2 || Column < 0 || Column >= columnCount())
        return;
    QStringList keys;
    for (int r = 0; r < rowCount(); ++r)
        keys << Cell(r, Column);
    const std::vector<int> order = ParamGridSortOrder(keys, Column == columnCount() - 1, Dir);
    // Take the rows' items out, then put them back in the new order.
    std::vector<std::vector<QTableWidgetItem *>> rows(rowCount());
    // takeItem passes ownership to this function, and setItem deletes whatever item a cell still
    // holds, so all rows must be emptied before the first one is filled. order names each row
    // once, so each item gets back into the table. Cells without an item travel as null.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            rows[r].push_back(takeItem(r, c));
    for (int r = 0; r < int(order.size()); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, rows[order[r]][c]);
}

bool TParamStringGrid::edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event)
{
    if (Index.isValid() && Index.column() == columnCount() - 1)
        return false;
    return QTableWidget::edit(Index, Trigger, Event);
}
