/*
 * Runs the dialog that orders, renames, sizes and hides the columns of a table. FillList copies
 * the items of the linked format, the editors change the copy of the selected row through
 * ApplyEditors, and ApplyToSet writes the copies back after OK. Row i of CheckListBox belongs to
 * FItems[i], so both must be changed together. Control flows both ways between item and editors,
 * and FIsUpdate keeps ShowSelected's filling of the editors from being taken for user input. The
 * ticks are held by the list alone until ApplyToSet reads them.
 */
#include "drawings/ui/VorColumnsOrder.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorParamsUI.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/ui/VorDecimalKeys.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace drawings;

namespace {

// For these columns ShowSelected labels the name editor "Свойство" instead of "Название".
bool ColIsUserProperty(TOutInfoColumnType Column)
{
    return Column == ctUserProperty1 || Column == ctUserProperty2 || Column == ctUserProperty3;
}

// Runs F with the editors' change handlers quiet, and leaves the flag as it was.
template <class F>
void ColQuietly(bool &Flag, F &&Call)
{
    // Restoring the old value instead of false lets calls nest: ShowSelected, run by a row change
    // inside MoveSelected, ends with the flag still set for the rest of the move.
    const bool old = Flag;
    Flag = true;
    Call();
    Flag = old;
}

} // namespace

TFormColumnsOrder::TFormColumnsOrder(TOutInfoFormat &AFormat, QWidget *AParent)
    : TForm(AParent), LinkInfoFormat(&AFormat)
{
    setObjectName(QStringLiteral("FormColumnsOrder"));
    setWindowTitle(QStringLiteral("Настройка колонок таблицы"));
    resize(600, 380);

    CheckListBox = new QListWidget(this);
    CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
    CheckListBox->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *panel = new QWidget(this);
    auto *right = new QVBoxLayout(panel);
    right->setContentsMargins(0, 0, 0, 0);
    LabelName = new QLabel(QStringLiteral("Название"), panel);
    EditColumnName = new QLineEdit(panel);
    EditColumnName->setObjectName(QStringLiteral("EditColumnName"));
    LabelName->setBuddy(EditColumnName);
    auto *columnRow = new QHBoxLayout;
    LblColumn = new QLabel(QStringLiteral("Колонка:"), panel);
    LabelColumnName = new QLabel(QStringLiteral("(не выбрана)"), panel);
    LabelColumnName->setObjectName(QStringLiteral("LabelColumnName"));
    columnRow->addWidget(LblColumn);
    columnRow->addWidget(LabelColumnName, 1);

    RadioGroupWidth = new QGroupBox(QStringLiteral("Ширина"), panel);
    auto *widthGrid = new QGridLayout(RadioGroupWidth);
    RadioAuto = new QRadioButton(QStringLiteral("Авто"), RadioGroupWidth);
    RadioWidth = new QRadioButton(QString(), RadioGroupWidth);
    RadioWidth->setObjectName(QStringLiteral("RadioWidth"));
    EditClumnWidth = new QLineEdit(QStringLiteral("0"), RadioGroupWidth);
    EditClumnWidth->setObjectName(QStringLiteral("EditClumnWidth"));
    EditClumnWidth->setEnabled(false);
    InstallDecimalKeyFilter(EditClumnWidth);
    auto *group = new QButtonGroup(RadioGroupWidth);
    group->addButton(RadioAuto, 0);
    group->addButton(RadioWidth, 1);
    // Set before the connections are made, so no handler runs while the window is half built; it
    // also matches the width field, closed above.
    RadioAuto->setChecked(true);
    widthGrid->addWidget(RadioAuto, 0, 0, 1, 2);
    widthGrid->addWidget(RadioWidth, 1, 0);
    widthGrid->addWidget(EditClumnWidth, 1, 1);
    widthGrid->setColumnStretch(1, 1);

    CheckBoxHideEmpty = new QCheckBox(QStringLiteral("Скрывать столбец, если нет значений в ячейках"), panel);
    ButtonUp = new QPushButton(QStringLiteral("Вверх"), panel);
    ButtonDown = new QPushButton(QStringLiteral("Вниз"), panel);
    ButtonReset = new QPushButton(QStringLiteral("Сбросить все"), panel);
    // Keeps Enter on the OK button: an auto-default button in a QDialog takes over as the default
    // while it has the focus.
    for (QPushButton *b : {ButtonUp, ButtonDown, ButtonReset})
        b->setAutoDefault(false);

    right->addWidget(LabelName);
    right->addWidget(EditColumnName);
    right->addLayout(columnRow);
    right->addWidget(RadioGroupWidth);
    right->addWidget(CheckBoxHideEmpty);
    auto *moves = new QHBoxLayout;
    moves->addWidget(ButtonUp);
    moves->addWidget(ButtonDown);
    moves->addStretch(1);
    right->addLayout(moves);
    right->addWidget(ButtonReset, 0, Qt::AlignLeft);
    right->addStretch(1);

    ButtonOK = new QPushButton(QStringLiteral("ОК"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonOK->setDefault(true);
    ButtonCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *top = new QHBoxLayout;
    top->addWidget(CheckListBox, 1);
    top->addWidget(panel, 1);
    auto *root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addLayout(buttons);

    // Each call orders just one pair, so every call has to start with the widget the previous one
    // ended with.
    setTabOrder(CheckListBox, EditColumnName);
    setTabOrder(EditColumnName, RadioAuto);
    setTabOrder(RadioAuto, RadioWidth);
    setTabOrder(RadioWidth, EditClumnWidth);
    setTabOrder(EditClumnWidth, CheckBoxHideEmpty);
    setTabOrder(CheckBoxHideEmpty, ButtonUp);
    setTabOrder(ButtonUp, ButtonDown);
    setTabOrder(ButtonDown, ButtonReset);
    setTabOrder(ButtonReset, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    connect(CheckListBox, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    connect(EditColumnName, &QLineEdit::textChanged, this, [this] { ApplyEditors(); });
    connect(EditClumnWidth, &QLineEdit::textChanged, this, [this] { ApplyEditors(); });
    // A switch between the two buttons reports twice, once for the button going off and once for
    // the one going on; acting on the second alone applies the change once.
    connect(group, &QButtonGroup::idToggled, this, [this](int Id, bool On) {
        if (!On)
            return;
        EditClumnWidth->setEnabled(Id == 1);
        ApplyEditors();
    });
    connect(CheckBoxHideEmpty, &QCheckBox::toggled, this, [this] { ApplyEditors(); });
    connect(ButtonUp, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(ButtonDown, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(ButtonReset, &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillList();
}

TFormColumnsOrder::~TFormColumnsOrder()
{
    // The list goes before the copies its handlers read.
    delete CheckListBox;
    CheckListBox = nullptr;
}

void TFormColumnsOrder::GTTranslate()
{
    // The label reads "Колонка:" in every language.
    LblColumn->setText(TranslateText("Колонка") + QLatin1Char(':'));
    ShowSelected();
}

void TFormColumnsOrder::SaveWindowSize(const TXmlNode &Node)
{
    SaveFormPlacement(this, Node);
}

void TFormColumnsOrder::LoadWindowSize(const TXmlNode &Node)
{
    LoadFormPlacement(this, Node);
}

// Gives null for -1, which the list reports when no row is current, and for a row past the end.
// The callers use this as their test for a usable row.
TOutInfoFormatItem *TFormColumnsOrder::RowItem(int Row) const noexcept
{
    return Row >= 0 && Row < int(FItems.size()) ? FItems[size_t(Row)].get() : nullptr;
}

void TFormColumnsOrder::FillList()
{
    // Rebuilds rows and copies from the linked format, so edits held in the old copies are
    // dropped.
    ColQuietly(FIsUpdate, [this] {
        CheckListBox->clear();
        FItems.clear();
        for (int i = 0; i < LinkInfoFormat->Count(); ++i) {
            // The copy is stored before its row is made, so a row never stands in the list without
            // an item behind it.
            FItems.push_back(LinkInfoFormat->Item(i)->CreateCopy());
            const TOutInfoFormatItem &item = *FItems.back();
            auto *row = new QListWidgetItem(item.Caption(), CheckListBox);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(item.Visible ? Qt::Checked : Qt::Unchecked);
        }
    });
    CheckListBox->setCurrentRow(FItems.empty() ? -1 : 0);
    ShowSelected();
}

// Leaves the editors as they are when no row is current; ResetAll therefore blanks the name fields
// itself.
void TFormColumnsOrder::ShowSelected()
{
    const TOutInfoFormatItem *item = RowItem(CheckListBox->currentRow());
    if (!item)
        return;
    ColQuietly(FIsUpdate, [this, item] {
        EditColumnName->setEnabled(true);
        EditColumnName->setText(item->Caption());
        LabelColumnName->setText(item->CaptionOrig);
        EditClumnWidth->setText(FloatToStr(item->Width(), FormatSettings));
        // A width of 0 or less stands for automatic, the counterpart of the 0 that ApplyEditors
        // stores for that choice.
        const bool automatic = item->Width() <= 0;
        (automatic ? RadioAuto : RadioWidth)->setChecked(true);
        // Needed besides the button handler, which does not run when the right button was already
        // on.
        EditClumnWidth->setEnabled(!automatic);
        CheckBoxHideEmpty->setChecked(item->isHideEmpty);
        LabelName->setText(TranslateText(ColIsUserProperty(item->Column) ? "Свойство" : "Название"));
    });
}

// Writes all editors into the current copy on each change of one of them. The linked format is not
// touched here.
void TFormColumnsOrder::ApplyEditors()
{
    if (FIsUpdate)
        return;
    const int row = CheckListBox->currentRow();
    TOutInfoFormatItem *item = RowItem(row);
    if (!item)
        return;
    const QString caption = EditColumnName->text();
    const QString trimmed = caption.trimmed();
    // Blank text, or the original caption with or without spaces around it, clears the user's
    // caption. Trimming serves only this test: another text is stored with its spaces as typed.
    if (trimmed.isEmpty() || trimmed == item->CaptionOrig)
        item->ShortCaption.clear();
    else
        item->ShortCaption = caption;
    double width = 0;
    // The key filter cannot rule out an empty field, and text that is no number counts as 0. Such
    // a column is shown as automatic when its row is selected again.
    if (RadioWidth->isChecked() && !TryStrToFloat(EditClumnWidth->text(), width, FormatSettings))
        width = 0;
    // Choosing automatic stores 0 but leaves the number in the closed field, so switching back
    // while the row stays selected brings it back.
    item->SetWidth(RadioWidth->isChecked() ? width : 0);
    item->isHideEmpty = CheckBoxHideEmpty->isChecked();
    // Only the list row is refreshed. The name editor is not filled again, so the user's typing
    // and cursor position stay undisturbed.
    ColQuietly(FIsUpdate, [this, row, item] { CheckListBox->item(row)->setText(item->Caption()); });
}

// Up on the first row gives -1 and down on the last gives the row count; RowItem returns null for
// both, so nothing moves at the ends or without a selection.
void TFormColumnsOrder::MoveSelected(bool Up)
{
    const int row = CheckListBox->currentRow();
    const int other = Up ? row - 1 : row + 1;
    if (!RowItem(row) || !RowItem(other))
        return;
    ColQuietly(FIsUpdate, [this, row, other] {
        std::swap(FItems[size_t(row)], FItems[size_t(other)]);
        // Rows are taken out and put back, so the tick travels with its text.
        const int low = std::min(row, other);
        // The lower row of the pair is lifted over the upper one in both directions. With A, B, C
        // and B selected, up takes row 1 and puts it at 0 (B, A, C), while down takes row 2 and
        // puts it at 1 (A, C, B). B ends at other each time.
        QListWidgetItem *lower = CheckListBox->takeItem(low + 1);
        CheckListBox->insertItem(low, lower);
        CheckListBox->setCurrentRow(other);
    });
    ShowSelected();
}

// The editors are first put into their state for no selection, which remains visible if the format
// has no columns after Init.
void TFormColumnsOrder::ResetAll()
{
    ColQuietly(FIsUpdate, [this] {
        EditColumnName->clear();
        LabelColumnName->setText(QLatin1Char('(') + TranslateText("не выбрана") + QLatin1Char(')'));
        EditColumnName->setEnabled(false);
    });
    // Init works on the linked format itself, not on the copies; FillList then takes new copies
    // from it.
    LinkInfoFormat->Init();
    FillList();
}

// Rebuilds the format from nothing in the order of FItems, which is how moved rows take effect.
void TFormColumnsOrder::ApplyToSet()
{
    LinkInfoFormat->Clear();
    for (int i = 0; i < int(FItems.size()); ++i) {
        TOutInfoFormatItem *item = LinkInfoFormat->AddNew();
        *item = *FItems[size_t(i)];
        // Has to follow the assignment, which brings the Visible value from the time of loading;
        // ticking a row does not change the copy.
        item->Visible = CheckListBox->item(i)->checkState() == Qt::Checked;
    }
}

// Returns true only when the user confirmed and the format was rewritten. A null format gives
// false without opening a window.
bool ShowColumnsOrder(TOutInfoFormat *OutInfoFormat, QWidget *Parent)
{
    if (!OutInfoFormat)
        return false;
    TFormColumnsOrder dlg(*OutInfoFormat, Parent ? Parent : ActiveDialogParent());
    if (VtParams)
        LoadWindowSize(*VtParams, &dlg);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        dlg.ApplyToSet();
    // Runs after Cancel too, so the window placement is kept whichever way the dialog was closed.
    if (VtParams)
        SaveWindowSize(*VtParams, &dlg);
    return ok;
}
