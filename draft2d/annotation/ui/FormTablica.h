// The table dialog "Формирование таблицы", its separator dialog
// "Разделители для таблицы", and the placing step of the table command.
#pragma once

#include "draft2d/annotation/KomTablica.h"

#include <QChar>
#include <QDialog>

#include <functional>

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class TTableGridModel;

// "Разделители для таблицы": TAB, ";", ",", blank or the first character of
// the box of "Другой". Closing it in any way takes the choice, unless
// "Другой" has an empty box: then it says so and stays open.
class TFormSetRazdel : public QDialog
{
public:
    explicit TFormSetRazdel(QWidget *Parent = nullptr);

    // The chosen separator (0 while "Другой" has an empty box).
    QChar Separator() const;
    void done(int Result) override;

    QRadioButton *Items[5] = {};   // TAB, ";", ",", blank, "Другой"
    QButtonGroup *Group = nullptr;
    QLineEdit *EditOther = nullptr;
    QPushButton *ButtonOk = nullptr;
};

// Shows the separator dialog; the chosen separator. Tests may put another
// chooser in (null: the dialog again).
QChar ChooseTableSeparator(QWidget *Parent = nullptr);
using TTableSeparatorChooser = std::function<QChar()>;
void SetTableSeparatorChooser(TTableSeparatorChooser Chooser);

class TFormTablica : public QDialog
{
public:
    explicit TFormTablica(QWidget *Parent = nullptr);
    ~TFormTablica() override;

    TTableGrid &Grid() noexcept { return FGrid; }
    // The grid shown again after a change of FGrid (headers renumbered, size
    // fields updated).
    void GridChanged();
    // The current data cell (column, row), from 1.
    int CurrentCol() const;
    int CurrentRow() const;
    void SetCurrentCell(int c, int r);

    // The size fields applied: 1..1000, rounded; a bad value is reported and
    // the field shows the grid's count again. False when it was refused.
    bool ApplyColCount();
    bool ApplyRowCount();

    // Tool buttons.
    void OpenFile(const QString &FileName);
    void SaveFile(const QString &FileName);
    void Transpose();
    void DeleteRow();
    void DeleteCol();
    void AddRow();
    void AddCol();
    // The range exchange through the exchange file (not offered in the
    // dialog).
    void CopyRange();
    void CutRange();
    void PasteRange();
    void UpdatePopupItems();

    // On "ОК" the table is built into the temporary buffer; whatever way it
    // closes, the exchange file is deleted.
    void done(int Result) override;

    QTableView *GridView = nullptr;
    TTableGridModel *Model = nullptr;
    QLineEdit *EditCols = nullptr;
    QLineEdit *EditRows = nullptr;
    QLineEdit *EditTitle = nullptr;
    QAction *ActOpen = nullptr;
    QAction *ActSave = nullptr;
    QAction *ActTranspose = nullptr;
    QAction *ActDeleteRow = nullptr;
    QAction *ActDeleteCol = nullptr;
    QAction *ActAddRow = nullptr;
    QAction *ActAddCol = nullptr;
    QAction *ActTextParams = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *ActCut = nullptr;
    QAction *ActCopy = nullptr;
    QAction *ActPaste = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QChar Razdel = QLatin1Char('\t');

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SelectedRange(int &c1, int &r1, int &c2, int &r2) const;
    void SetDefaultWidths();
    bool SizeValue(QLineEdit *Edit, int &Value);
    TTableGrid FGrid;
    bool FSizeChecking = false;
};

// Shows the table dialog; on "ОК" the table is built into the temporary
// buffer and true returned. Tests may put another dialog in (null: the real
// one again).
bool EditTableDialog();
using TEditTableDialogHook = std::function<bool()>;
void SetEditTableDialog(TEditTableDialogHook Hook);

// The table command's step: the built table follows the cursor and a given
// point places it into the current layer as one undo step; the command then
// finishes.
void PlaceTableStep(bool log);
