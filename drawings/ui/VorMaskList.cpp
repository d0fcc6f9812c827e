/*
 * Edits a set of name masks that live only in the list widget, which Masks reads back and SetMasks
 * refills. What Enter does depends on FEditedItem: a click on a list item copies its text to the
 * edit box and sets the flag, so EditMaskEnter rewrites that item, while "+" and a completed "-"
 * clear it, so the next Enter goes through ButtonMaskAddClick. Enter itself is caught by the event
 * filter installed on the edit box.
 */
#include "VorMaskList.h"

#include "core/Localization.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMaskListWidget::TMaskListWidget(QWidget *AParent) : QWidget(AParent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("EditMask"));
    FEdit->setToolTip(TranslateText("Маска") + QLatin1Char('\n') + TranslateText("* замена нескольких символов") +
                      QLatin1Char('\n') + TranslateText("? замена одного символа") + QLatin1Char('\n') +
                      QLatin1Char('\n') + TranslateText("Пример: Гвозд?1*"));
    FEdit->installEventFilter(this);
    FAdd = new QPushButton(QStringLiteral("+"), this);
    FAdd->setObjectName(QStringLiteral("ButtonMaskAdd"));
    FDel = new QPushButton(QStringLiteral("-"), this);
    FDel->setObjectName(QStringLiteral("ButtonMaskDel"));
    // In a QDialog a focused auto-default button becomes the default one, and Enter would then
    // press "+" or "-".
    for (QPushButton *b : {FAdd, FDel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMaximumWidth(32);
    }
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ListBoxMask"));
    grid->addWidget(FEdit, 0, 0);
    grid->addWidget(FAdd, 0, 1);
    grid->addWidget(FDel, 0, 2);
    grid->addWidget(FList, 1, 0, 1, 3);
    connect(FAdd, &QPushButton::clicked, this, [this] { ButtonMaskAddClick(); });
    connect(FDel, &QPushButton::clicked, this, [this] { ButtonMaskDelClick(); });
    connect(FList, &QListWidget::itemClicked, this, [this] { ListBoxMaskClick(); });
}

TMaskListWidget *TMaskListWidget::InGroupBox(QWidget *Parent, QGroupBox *&Box)
{
    Box = new QGroupBox(TranslateText("Исключать по маске"), Parent);
    Box->setObjectName(QStringLiteral("GroupBoxMask"));
    auto *masks = new TMaskListWidget(Box);
    (new QVBoxLayout(Box))->addWidget(masks);
    return masks;
}

QStringList TMaskListWidget::Masks() const
{
    QStringList out;
    for (int i = 0; i < FList->count(); ++i)
        out << FList->item(i)->text();
    return out;
}

void TMaskListWidget::SetMasks(const QStringList &AMasks)
{
    FList->clear();
    FList->addItems(AMasks);
}

void TMaskListWidget::ButtonMaskAddClick()
{
    // Cleared before the checks, so even an empty or repeated text ends the replacing of a list
    // item.
    FEditedItem = false;
    const QString text = FEdit->text();
    if (text.isEmpty())
        return;
    // With "Гвозд*" in the list, "гвозд*" is refused: the text stays in the edit box and
    // MaskEntered is not sent.
    const QString lowered = text.toLower();
    for (int i = 0; i < FList->count(); ++i)
        if (FList->item(i)->text().toLower() == lowered)
            return;
    FList->addItem(text);
    FEdit->clear();
    FEdit->setFocus();
    emit MaskEntered();
}

void TMaskListWidget::ButtonMaskDelClick()
{
    const int row = FList->currentRow();
    // The current item need not be the selected one; only an item that is both gets deleted.
    if (row < 0 || !FList->currentItem() || !FList->currentItem()->isSelected())
        return;
    // takeItem gives up the list's ownership, so the item has to be deleted here.
    delete FList->takeItem(row);
    if (row > 0)
        FList->setCurrentRow(row - 1);
    FEdit->clear();
    FEditedItem = false;
}

void TMaskListWidget::ListBoxMaskClick()
{
    if (QListWidgetItem *item = FList->currentItem()) {
        FEdit->setText(item->text());
        FEditedItem = true;
    }
}

void TMaskListWidget::EditMaskEnter()
{
    if (FEditedItem) {
        if (QListWidgetItem *item = FList->currentItem()) {
            item->setText(FEdit->text());
            emit MaskEntered();
        }
        // FEditedItem stays set, so another Enter writes to the current item again.
        return;
    }
    ButtonMaskAddClick();
}

bool TMaskListWidget::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEdit && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter belongs to the mask here, not to the dialog's button.
            EditMaskEnter();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
