// "Список вложенной фурнитуры": the fittings that come with a parametric
// fastener, each a compound name (name, carriage return, article code), kept
// in a table of names and articles; a list may be read from and written to a
// text file in display form ("Name (Артикул Code)").
#pragma once

#include <QDialog>
#include <QStringList>

class TParamStringGrid;
class QAction;

// A list text file's lines, each back from display form into a compound
// name; blank lines are skipped, text that is not UTF-8 is read as such
// anyway (replacement characters), and nothing in it is trusted further.
QStringList ParseFurnListText(const QByteArray &Text);
// The items with a name, one display-form line each (an item without an
// article as its name alone).
QByteArray FurnListText(const QStringList &Items);

class TFrmFurnListEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmFurnListEditor(QWidget *Parent = nullptr);

    // Modal; on OK List holds the edited items and the answer is true.
    static bool Edit(QStringList &List);

    void SetItems(const QStringList &List);
    // The rows with a name, as compound names, in row order.
    QStringList Items() const;

    // Adds a compound name as a row (into the last row when it is empty).
    void AddItem(const QString &Compound);
    void AddCommand();
    void DeleteCommand();
    // The text file's lines, each turned back into a compound name and added.
    void OpenFile(const QString &FileName);
    // One line per row with a name, as OK keeps them; false when the file
    // could not be written (the error shown).
    bool SaveFile(const QString &FileName) const;

    TParamStringGrid *Grid() const noexcept { return FGrid; }
    QAction *OpenAction() const noexcept { return FOpen; }
    QAction *SaveAction() const noexcept { return FSave; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    TParamStringGrid *FGrid;
    QAction *FOpen, *FSave;
};
