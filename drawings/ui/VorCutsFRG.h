// The dialog "Условные обозначения сечений пазов": the fragment file each
// groove kind of the drawing settings shows as its section. A grid of the
// grooves with a small file panel laid over the selected fragment cell; the
// dialog edits copies and writes them back on "ОК" only.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace drawings {
class TVtCutSymbol;
class TVtCutSymbols;
} // namespace drawings

class TFormCutsFRG : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ColNumber = 0, ColName = 1, ColFragment = 2;

    explicit TFormCutsFRG(drawings::TVtCutSymbols *CutSymbols, QWidget *Parent = nullptr);
    ~TFormCutsFRG() override;

    // The list was empty when the dialog was made (one empty row is shown).
    bool NilList() const noexcept { return FNilList; }
    // The copy of the groove symbol that grid row Row (from 0) edits, or null.
    drawings::TVtCutSymbol *RowSymbol(int Row) const noexcept;

    // Lays the file panel over the current fragment cell, or hides it.
    void PlacePanel();
    // The file dialog / the clearing for the fragment of grid row Row.
    void ChooseFile(int Row);
    void DeleteFile(int Row);

    QTableWidget *StringGrid = nullptr;
    QWidget *PanelFile = nullptr;
    QLineEdit *EditFile = nullptr;
    QToolButton *ButtonDelete = nullptr;
    QToolButton *ButtonChoose = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

public slots:
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillGrid();
    void ShowFragmentCell(int Row);

    drawings::TVtCutSymbols *FCutSymbols;                          // the caller's, not owned
    std::vector<std::unique_ptr<drawings::TVtCutSymbol>> FCopies;   // one per data row
    bool FNilList = false;
};

// Runs the dialog modally on CutSymbols; true on OK, when the list took the
// edits.
bool GetCutsFRG(drawings::TVtCutSymbols *CutSymbols);
