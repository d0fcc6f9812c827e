// The text entry dialog ("Ввод текста"): the user types or edits drawing text
// in a rich edit shown in the drafting font, sets its font, italic, height,
// width factor, slope, alignment and the line step of a text block, inserts
// drafting symbols, Greek letters and Roman numerals, takes text from a file
// or from the list of text blanks and saves it to a file.
//
// New text (edit flag false): the dialog works on the "Text" settings.
// Editing (TFormText::Edit): it reads the lines from the picked-elements list
// (PickedList(), one item per text line, TextBlock set when they are the
// lines of one text block) and writes the edited lines back there; only the
// parameters whose apply flag (Es_*) is set are written into separate lines.
//
// RichEditTextChange and RichEditPopupMenu serve any QTextEdit of another
// dialog too (the special sign's fields). Main thread only.
#pragma once

#include "core/ui/Forms.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;

// A command that opens the text dialog keeps the dialog's size between uses
// (the text commands derive from it): 700 × 270 at first, then the size the
// dialog last had when confirmed.
class TTextFormSizeHolder
{
public:
    virtual ~TTextFormSizeHolder() = default;
    int FormWidth = 700;
    int FormHeight = 270;
};

class TFormText : public TForm
{
public:
    // AEdit: edit the picked lines (else new text from the settings).
    TFormText(QWidget *Owner, bool AEdit);
    ~TFormText() override;

    // Opens the dialog in edit mode with Caption over the picked-elements
    // list; true when the user confirmed and the lines were written back.
    // Clears the current command's finish flag first.
    static bool Edit(const QString &Caption);

    // Re-formats the whole content of RichEdit in AFontName (empty: the
    // drafting font) and italic: drafting symbols stay in the drafting font
    // whatever the font. Caret, undo history and change handlers are kept
    // out of it; redraw is locked meanwhile.
    static void RichEditTextChange(QTextEdit *RichEdit, const QString &AFontName, bool AItalic);
    // The standard edit menu of RichEdit at GlobalPos (undo, cut, copy,
    // paste, delete, select all), carried out on the control.
    static void RichEditPopupMenu(QTextEdit *RichEdit, const QPoint &GlobalPos);
    // Makes RichEdit use RichEditPopupMenu for its context menu.
    static void InstallRichEditPopupMenu(QTextEdit *RichEdit);

    // The characters of the symbol pages, in button order.
    static QString SymbolPageChars(int Page);

    // Closes with OK when the fields allow it (writes the results).
    void accept() override;

    bool FEdit = false;
    bool CountStr = false;   // text-block mode: the line step is shown
    // In edit mode: the parameter is written into the lines.
    bool Es_Naprstr = false;
    bool Es_Hsim = false;
    bool Es_Italic = false;
    bool Es_FontName = false;
    bool Es_Sug = false;
    bool Es_NakStr = false;

    QComboBox *ComboFont = nullptr;
    QLineEdit *EditHeight = nullptr;
    QLineEdit *EditSug = nullptr;
    QLineEdit *EditNaklon = nullptr;
    QCheckBox *CheckItalic = nullptr;
    QToolButton *ButtonLoad = nullptr;
    QToolButton *ButtonSave = nullptr;
    QToolButton *ButtonLeft = nullptr;
    QToolButton *ButtonCenter = nullptr;
    QToolButton *ButtonRight = nullptr;
    QToolButton *ButtonList = nullptr;
    QLabel *LabelStep = nullptr;
    QLineEdit *EditStep = nullptr;
    QTextEdit *RichEdit = nullptr;
    QTabWidget *PageSymbols = nullptr;
    QLabel *LabelError = nullptr;   // names the field that holds no number
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // Inserts Text at the caret of the text (the symbol buttons and blanks).
    void InsertAtCaret(const QString &Text);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // After every change of the text, font, italic or alignment.
    void TextChanged();
    QString ChosenFontName() const;
    void ChooseBlank();
    void LoadFromFile();
    void SaveToFile();
    // Reads a number field; else names it in the error line and focuses it.
    bool CheckField(QLineEdit *Edit, const QString &Caption, double Min, double Max, double &Value);

    struct TPrivate;
    TPrivate *d;
};
