// The column dialog "Настройка колонок таблицы": which columns of an output
// table are shown, in which order, under which caption, how wide, and whether
// an empty column is hidden.
#pragma once

#include "core/ui/Forms.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TXmlNode;

namespace drawings {
class TOutInfoFormat;
class TOutInfoFormatItem;
}

class TFormColumnsOrder : public TForm
{
    Q_OBJECT
public:
    // The dialog edits copies of the set's columns; the set itself changes
    // only in ApplyToSet and on "Сбросить все".
    explicit TFormColumnsOrder(drawings::TOutInfoFormat &AFormat, QWidget *AParent = nullptr);
    ~TFormColumnsOrder() override;

    // The dialog's bounds in a node of the settings.
    void SaveWindowSize(const TXmlNode &Node);
    void LoadWindowSize(const TXmlNode &Node);

    // Refills the list with copies of the set's columns and selects the first.
    void FillList();
    // The column copy of list row Row (null outside the list).
    drawings::TOutInfoFormatItem *RowItem(int Row) const noexcept;
    // Shows the column of the current row in the editors.
    void ShowSelected();
    // Writes the editors into the column of the current row.
    void ApplyEditors();
    // Exchanges the current row with its upper (Up) or lower neighbour.
    void MoveSelected(bool Up);
    // "Сбросить все": the set goes back to its defaults at once.
    void ResetAll();
    // OK: the set becomes the list's columns in list order.
    void ApplyToSet();

    QListWidget *CheckListBox = nullptr;
    QLabel *LabelName = nullptr;
    QLineEdit *EditColumnName = nullptr;
    QLabel *LblColumn = nullptr;
    QLabel *LabelColumnName = nullptr;
    QGroupBox *RadioGroupWidth = nullptr;
    QRadioButton *RadioAuto = nullptr;
    QRadioButton *RadioWidth = nullptr;
    QLineEdit *EditClumnWidth = nullptr;
    QCheckBox *CheckBoxHideEmpty = nullptr;
    QPushButton *ButtonUp = nullptr;
    QPushButton *ButtonDown = nullptr;
    QPushButton *ButtonReset = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void GTTranslate() override;

private:
    drawings::TOutInfoFormat *LinkInfoFormat;   // not owned
    // One copy per list row, in row order.
    std::vector<std::unique_ptr<drawings::TOutInfoFormatItem>> FItems;
    bool FIsUpdate = false;
};

// Opens the dialog modally on the column set; true on OK. The set is changed
// only on OK (its reset to defaults is immediate).
bool ShowColumnsOrder(drawings::TOutInfoFormat *OutInfoFormat, QWidget *Parent = nullptr);
