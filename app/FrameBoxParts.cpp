/*
 * Edits a list of text entries that belongs to the design, through buttons, a popup menu, double
 * clicks and keys. The handlers that change entries work on the string list first and then rebuild
 * the list widget from it, so row i of the widget is entry i of the list. The widget holds only
 * captions, and nothing but the selected row is read back from it. Until SetParams hands over a
 * list, those handlers return without doing anything.
 */
#include "app/FrameBoxParts.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsLibs.h"
#include "editing/DoorFrameServices.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBoxParts::TFrmBoxParts(QWidget *parent)
    : TFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GroupBox = new QGroupBox(QStringLiteral("Список составных частей"), this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    outer->addWidget(GroupBox);

    auto *layout = new QVBoxLayout(GroupBox);
    auto *buttons = new QHBoxLayout();
    ButtonAdd = new QPushButton(QStringLiteral("Добавить"), GroupBox);
    ButtonAdd->setObjectName(QStringLiteral("ButtonAdd"));
    ButtonDelete = new QPushButton(QStringLiteral("Удалить"), GroupBox);
    ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
    ButtonClear = new QPushButton(QStringLiteral("Очистить"), GroupBox);
    ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    buttons->addWidget(ButtonAdd);
    buttons->addWidget(ButtonDelete);
    buttons->addStretch(1);
    buttons->addWidget(ButtonClear);
    layout->addLayout(buttons);

    ListBox = new QListWidget(GroupBox);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list box has the focus while its entries are worked on, so its keys must be caught here;
    // they would not reach a key handler of the frame first.
    ListBox->installEventFilter(this);
    layout->addWidget(ListBox, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    NAdd = PopupMenu->addAction(QStringLiteral("Добавить"));
    NAdd->setObjectName(QStringLiteral("NAdd"));
    NReplace = PopupMenu->addAction(QStringLiteral("Заменить"));
    NReplace->setObjectName(QStringLiteral("NReplace"));
    NDuplicate = PopupMenu->addAction(QStringLiteral("Дублировать"));
    NDuplicate->setObjectName(QStringLiteral("NDuplicate"));
    PopupMenu->addSeparator();
    NDelete = PopupMenu->addAction(QStringLiteral("Удалить"));
    NDelete->setObjectName(QStringLiteral("NDelete"));
    PopupMenu->addSeparator();
    NClear = PopupMenu->addAction(QStringLiteral("Очистить"));
    NClear->setObjectName(QStringLiteral("NClear"));

    connect(ButtonAdd, &QPushButton::clicked, this, &TFrmBoxParts::ButtonAddClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFrmBoxParts::ButtonDeleteClick);
    connect(ButtonClear, &QPushButton::clicked, this, &TFrmBoxParts::ButtonClearClick);
    connect(NAdd, &QAction::triggered, this, &TFrmBoxParts::ButtonAddClick);
    connect(NReplace, &QAction::triggered, this, &TFrmBoxParts::NReplaceClick);
    connect(NDuplicate, &QAction::triggered, this, &TFrmBoxParts::NDuplicateClick);
    connect(NDelete, &QAction::triggered, this, &TFrmBoxParts::ButtonDeleteClick);
    connect(NClear, &QAction::triggered, this, &TFrmBoxParts::ButtonClearClick);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TFrmBoxParts::PopupMenuPopup);
    // The position comes in the coordinates of the viewport, not of the list box with its border,
    // so it is mapped from there.
    connect(ListBox, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { PopupMenu->popup(ListBox->viewport()->mapToGlobal(Pos)); });
    connect(ListBox, &QListWidget::itemSelectionChanged, this, &TFrmBoxParts::ListBoxClick);
    // A double click on an entry chooses another item in its place.
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { NReplaceClick(); });
    // With no entry selected yet, this puts the delete button into its disabled state.
    ListBoxClick();
}

void TFrmBoxParts::SetParams(QStringList *AList)
{
    // The selected row is carried over by its number: row 2 selected before a list of two entries
    // arrives becomes row 1.
    FList = AList;
    Refresh();
}

void TFrmBoxParts::GTTranslate()
{
    // Entries show materials as the settings and the language want them.
    Refresh();
}

int TFrmBoxParts::Selected() const
{
    const int i = ListBox->currentRow();
    // A current row can exist without being selected, and the handlers must not act on an entry
    // the user does not see highlighted.
    return ListBox->currentItem() && ListBox->currentItem()->isSelected() && i >= 0 && i < ListBox->count() ? i : -1;
}

void TFrmBoxParts::Select(int Index)
{
    if (Index >= 0 && Index < ListBox->count())
        ListBox->setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
    else
        ListBox->setCurrentRow(-1, QItemSelectionModel::Clear);
    // The call is needed although the selection signal leads to it too: after a rebuild with
    // signals blocked, clearing an already empty selection emits nothing, and the delete button
    // would keep its old state.
    ListBoxClick();
}

void TFrmBoxParts::Refresh()
{
    // Must be read before the widget is cleared, which drops the selection.
    const int prev = Selected();
    {
        // Keeps ListBoxClick from running on a half-filled list; the block ends with this scope,
        // before Select.
        const QSignalBlocker block(ListBox);
        ListBox->clear();
        if (FList)
            for (const QString &s : *FList)
                ListBox->addItem(MaterialCaption(s));
    }
    const int count = ListBox->count();
    // With row 4 selected before and three entries now, min(4, 2) selects row 2. Where nothing was
    // selected, nothing becomes selected.
    Select(count == 0 || prev < 0 ? -1 : std::min(prev, count - 1));
}

QString TFrmBoxParts::ChooseItem()
{
    QString item;
    // The item is declared outside the call, so it stays empty when the chooser does not get as
    // far as assigning it.
    CallChooser([&] { item = TDoorFrameServices::Materials().SelectFurnMaterial(); });
    return item;
}

void TFrmBoxParts::ButtonAddClick()
{
    if (!FList)
        return;
    const QString item = ChooseItem();
    if (item.isEmpty())
        return;
    // The new entry goes to the end whatever is selected, which is why the last row is selected
    // afterwards.
    FList->append(item);
    Refresh();
    Select(ListBox->count() - 1);
}

void TFrmBoxParts::ButtonDeleteClick()
{
    const int i = Selected();
    if (!FList || i < 0 || i >= FList->size())
        return;
    FList->removeAt(i);
    Refresh();
    // The selection moves to the entry above the deleted one: deleting row 2 of four selects row
    // 1. Deleting row 0 gives max(-1, 0), so the entry that moved up is selected.
    Select(FList->isEmpty() ? -1 : std::min(std::max(i - 1, 0), int(FList->size()) - 1));
}

void TFrmBoxParts::NDuplicateClick()
{
    const int i = Selected();
    if (!FList || i < 0 || i >= FList->size())
        return;
    // The copy goes directly below its original and takes the selection, so repeated calls build
    // an unbroken run of equal entries.
    FList->insert(i + 1, FList->at(i));
    Refresh();
    Select(i + 1);
}

void TFrmBoxParts::NReplaceClick()
{
    const int i = Selected();
    if (!FList || i < 0 || i >= FList->size())
        return;
    const QString item = ChooseItem();
    if (item.isEmpty())
        return;
    // The list may have been replaced while the chooser was open.
    if (i >= FList->size())
        return;
    (*FList)[i] = item;
    Refresh();
    Select(i);
}

void TFrmBoxParts::ButtonClearClick()
{
    if (!FList)
        return;
    if (!TDialogs::MsgDlgYesNo(TranslateText("Очистить список составных частей?"), mtConfirmation))
        return;
    FList->clear();
    Refresh();
}

void TFrmBoxParts::PopupMenuPopup()
{
    // The states are worked out each time the menu opens, so no other handler has to keep them
    // current. Adding needs no selection and stays enabled.
    const bool selected = Selected() >= 0;
    NReplace->setEnabled(selected);
    NDuplicate->setEnabled(selected);
    NDelete->setEnabled(selected);
    NClear->setEnabled(ListBox->count() > 0);
}

// Runs on every selection change, by mouse, keyboard or code, not only on a click.
void TFrmBoxParts::ListBoxClick()
{
    ButtonDelete->setEnabled(Selected() >= 0);
}

void TFrmBoxParts::ListBoxKeyUp(int Key)
{
    if (Key == Qt::Key_Insert)
        ButtonAddClick();
    else if (Key == Qt::Key_Delete)
        ButtonDeleteClick();
}

bool TFrmBoxParts::eventFilter(QObject *Watched, QEvent *Event)
{
    // Enter replaces the selected entry, or adds one when none is selected.
    if (Watched == ListBox && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter acts on the press and is consumed, so neither the list box nor its parents
            // handle the same key again.
            if (Selected() >= 0)
                NReplaceClick();
            else
                ButtonAddClick();
            return true;
        }
    }
    if (Watched == ListBox && Event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        // A held key sends repeated releases as well; only the real one counts, so holding Delete
        // removes one entry and not a whole run. The event is then passed on as usual.
        if (!ke->isAutoRepeat())
            ListBoxKeyUp(ke->key());
    }
    return TFrame::eventFilter(Watched, Event);
}
