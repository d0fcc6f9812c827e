// The technical requirements editor "Технические требования": numbered
// paragraphs in a plain text box, text files opened and saved, the lines
// placed on the current sheet above its title block.
#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class TElement;

class TFormTT : public QDialog
{
public:
    explicit TFormTT(QWidget *Parent = nullptr);
    ~TFormTT() override;

    QStringList Lines() const;
    void SetLines(const QStringList &Lines, int CaretLine, int CaretColumn);
    // The caret line (from 0).
    int CaretLine() const;

    void NewDocument();
    // Reads a text file into the box (errors shown).
    void OpenFile(const QString &FileName);
    // Writes the lines (errors shown); nothing without a line. False when
    // nothing was written.
    bool SaveFile(const QString &FileName);
    void InsertNumber();
    void DeleteNumber();
    void DosConvert();
    // Places the lines on the sheet and closes with OK.
    void Place();
    // The height of the box checked against 1..1000 (message when it fails).
    bool CheckHeight();
    // The lines differ from those opened, read from a file or saved to one.
    bool TextChanged() const;
    // Closing without placing (the title bar's button, Esc, "Выход"): changed
    // lines are asked about first: "Сохранить" places them (with no title
    // block: saves them to a text file), "Нет" drops them, "Отмена" stays.
    void reject() override;

    QPlainTextEdit *Memo = nullptr;
    QComboBox *ComboBoxHeight = nullptr;
    QLabel *StatusLabel = nullptr;
    // Why placing and the height are off (a sheet without a title block).
    QLabel *NoPlacingLabel = nullptr;
    QAction *ActNew = nullptr;
    QAction *ActOpen = nullptr;
    QAction *ActSave = nullptr;
    QAction *ActInsertNumber = nullptr;
    QAction *ActDeleteNumber = nullptr;
    QAction *ActPlace = nullptr;
    QAction *ActExit = nullptr;
    QAction *ActDos = nullptr;
    QAction *ActWindows = nullptr;
    QMenu *MenuTemplates = nullptr;

    int CountPoz = 1;
    int CountStrMemo = 0;
    bool es_TT = false;
    double Hstxt = 5.0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void MemoChange();
    void UpdateStatus();
    // The save dialog, then SaveFile; false when cancelled or the write failed.
    bool SaveWithDialog();
    QStringList FKeptLines;
    TElement *FRequirements = nullptr;   // the sheet's requirements at opening
    bool FChanging = false;
};

// Runs the editor on the current sheet; true when the lines were placed.
bool ShowTechRequirements();
