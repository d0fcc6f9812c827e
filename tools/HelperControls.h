// Two small controls of the model tools' windows: a number field that takes
// formulas and clamps to a range, and the parameter table of the fastener
// group and nested fitting editors.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>

#include <vector>

// A number field. Its text is applied (as a formula) on Enter and when the
// field loses the focus.
class TFloatEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *Parent = nullptr);

    // Digits, ".", ",", "-" and control characters.
    static bool KeyCharIsCorrect(QChar Key);

    double Min() const noexcept { return FMin; }
    void SetMin(double AValue) noexcept { FMin = AValue; }
    double Max() const noexcept { return FMax; }
    void SetMax(double AValue) noexcept { FMax = AValue; }
    // Applies a changed text first (unless read-only).
    double Value();
    // Clamped to Min..Max when Max is above Min; shown rounded to the
    // settings' decimal places.
    void SetValue(double AValue);
    // Evaluates the text, keeping the value when it does not evaluate.
    void ApplyText();

signals:
    void ValueChanged();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    double FMin = 0;
    double FMax = 0;
    double FValue = 0;
    QString FLastText;
};

// The value of a colour cell (column 0) without a colour of its own.
inline constexpr int ParamGridNoColor = 0x1FFFFFFF;

// Compares two cells of the parameter table: equal texts give 0, an empty
// cell goes after a filled one; Textual compares as the user's locale does,
// otherwise both are read as numbers ("," or ".", 0 when unreadable) and
// differ only when at least 0.001 apart.
int ParamGridCompare(const QString &A, const QString &B, bool Textual);
// The order of Keys (one cell per row) after the table's sort: each position
// takes, among the rows from it down, the first that no later row beats (a
// later equal row wins in descending order). Indices into Keys.
std::vector<int> ParamGridSortOrder(const QStringList &Keys, bool Textual, bool Descending);

// The parameter table. Column 0 carries each row's colour (Qt::UserRole of
// its item, ParamGridNoColor for none); the last column is never edited in
// place and sorts as text.
class TParamStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TParamStringGrid(QWidget *Parent = nullptr);

    // Fills the last row when it is empty, else a new row; the row's index.
    int AddRow(const QStringList &Data);
    void DeleteRow(int ARow);
    // Deletes every row, from the last one up.
    void Clear();
    // Every cell empty, column 0 included.
    bool IsRowEmpty(int Index) const;
    // By one column; Dir true sorts descending.
    void Sort(int Column, bool Dir);

    QString Cell(int Row, int Column) const;
    void SetCell(int Row, int Column, const QString &Text);
    int RowColor(int Row) const;
    void SetRowColor(int Row, int Color);

signals:
    // The visible area or the column widths changed: controls laid over the
    // cells follow.
    void TopLeftChanged();

protected:
    bool edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event) override;
};
