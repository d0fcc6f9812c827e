// The specification editor "Формирование спецификации": a grid of seven
// columns edited, sorted by sections, numbered, saved as .spc and drawn on OK
// onto as many A4 drafting windows as it takes; and its small dialog
// "Поставить позиции".
#pragma once

#include "draft2d/annotation/KomSpecific.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QDoubleSpinBox;
class QMenu;
class QSpinBox;
class QTableWidget;
class QToolButton;
class TChild2D;
class TListStamp;
class TXmlNode;

class TFormSetPos : public QDialog
{
public:
    TFormSetPos(int Start, QWidget *Parent = nullptr);
    // The two numbers, rounded.
    int Start() const;
    int Step() const;
    QDoubleSpinBox *SpinStart = nullptr;
    QDoubleSpinBox *SpinStep = nullptr;
};

class TFormSpecif : public QDialog
{
public:
    explicit TFormSpecif(QWidget *Parent = nullptr);
    ~TFormSpecif() override;

    // The table rows as they stand in the grid.
    TSpecRows Rows() const;
    void SetRows(const TSpecRows &Rows);
    // Reads a .spc file into the grid (errors shown); a file that is no
    // specification is named in the message and leaves the grid as it was.
    // False when nothing was read.
    bool OpenNewFile(const QString &FileName);
    // Writes the grid as a .spc file (errors shown); false when it failed.
    bool SaveToFile(const QString &FileName);
    // The rows differ from those opened, read from a file or saved to one.
    bool RowsChanged() const;
    // Changed rows are asked about before they go (closing without OK, a new
    // table, another file): "Сохранить" writes them through the save dialog,
    // "Нет" drops them; false for "Отмена" or a save that did not happen.
    bool AskToKeepRows();
    // Closing without OK (the title bar's button, Esc, "Отмена") asks first.
    void reject() override;
    int CurrentRow() const;   // table row, from 1
    void SetCurrentRow(int Row);
    double TextHeight() const;

    void NewTable();
    void ToggleEdit();
    bool Editing() const { return FEditing; }
    void DeleteRow();
    void InsertRow();
    void MoveUp();
    void MoveDown();
    void Sort();
    void SetPositions();
    void InsertText();
    void InsertSection(int Section);

    void SaveWindowSize(const TXmlNode &Node);
    void LoadWindowSize(const TXmlNode &Node);

    void done(int Result) override;

    QTableWidget *Grid = nullptr;
    QDoubleSpinBox *EditHeight = nullptr;
    QToolButton *ButtonEdit = nullptr;
    QAction *ActNew = nullptr, *ActOpen = nullptr, *ActSave = nullptr, *ActEdit = nullptr, *ActDelete = nullptr,
            *ActInsert = nullptr, *ActUp = nullptr, *ActDown = nullptr, *ActSort = nullptr, *ActPositions = nullptr,
            *ActText = nullptr;
    QMenu *MenuSections = nullptr;
    int VersTabl = 60;
    // The grid cell under the mouse.
    int MouseColumn = SpecNameColumn;
    int MouseRow = 1;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SetEditing(bool On);
    void SetToolsEnabled(bool On);
    void SwapRows(int A, int B);
    // A cell being typed in gives its text to the grid.
    void CommitCell();
    // The file dialogs; SaveWithDialog is false when cancelled or failed.
    void OpenWithDialog();
    bool SaveWithDialog();
    bool FEditing = false;
    TSpecRows FKeptRows;   // up to the last row that holds text
    QString FFileName;     // opened or last saved
};

// A window for sheet Index (1, 2, ...) of a specification, or null to stop.
using TSpecSheetWindowFactory = std::function<TChild2D *(int Index)>;

// What the title block of a specification opens with: the product's name
// (up to three lines) and the designation.
struct TSpecStampTexts
{
    QStringList Name;
    QString Designation;
};

// Runs the editor, opening FileName when it exists; on OK draws the sheets
// into new drafting windows of the host (added to Windows when given),
// captioned from the title block or FileName's base name. With NewWindow the
// sheets go into the windows it gives, which keep their captions. The title
// block's editor opens with Stamp's texts. True on OK.
bool RunSpecificationForm(const QString &FileName, std::vector<TChild2D *> *Windows,
                          const TSpecSheetWindowFactory &NewWindow = {}, const TSpecStampTexts &Stamp = {});

// One drafting window of the host per sheet of the rows 1..Last, each
// captioned Caption, its title block made from Copied (whose "Листов" cell
// gets Sheets on the first sheet), shown and fitted to the sheet.
std::vector<TChild2D *> OpenSpecificationSheets(const TSpecRows &Rows, int Last, double Height, int Sheets,
                                                TListStamp &Copied, const QString &Caption,
                                                const TSpecSheetWindowFactory &NewWindow = {});
