/*
 * Lets the user edit a list of size and scale pairs, plus one coefficient, as text in a two-column
 * grid. FillControls turns the caller's list into cell text; adding, deleting and recalculating
 * rows then change that text only. Accepting the dialog goes through done to StoreList, which
 * parses the cells back into numbers, replaces the list's items and sorts them. ResetList takes
 * the other way: it changes the list first and reloads the controls from it. The delegate hooks
 * the dialog's own event filter onto the cell editors, so Enter is handled alike with or without
 * an open editor.
 */
#include "drawings/ui/VorListMSTB.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorDecimalKeys.h"
#include "platform/SysUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace drawings;

namespace {

constexpr int ColGab = 0, ColMstb = 1;

// Common test for the cells and the coefficient field: Value may be used only when this returns
// true.
bool MstbCellNumber(const QString &Text, double &Value)
{
    return TryStrToFloat(Text, Value, FormatSettings);
}

// The cells' editors take numbers only; Enter in the first column is the
// dialog's own.
class TScaleCellDelegate final : public QStyledItemDelegate
{
public:
    TScaleCellDelegate(QObject *AKeys, QObject *AParent) : QStyledItemDelegate(AParent), FKeys(AKeys) {}

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // The cast guards against a null editor or one of another kind, which gets no filters.
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            InstallDecimalKeyFilter(edit);
            edit->installEventFilter(FKeys);
        }
        return w;
    }

private:
    // The dialog, whose eventFilter sees the editor's keys; not owned.
    QObject *FKeys;
};

} // namespace

TFormListMSTB::TFormListMSTB(TMstbList &AList, QWidget *AParent) : TForm(AParent), FList(&AList)
{
    setObjectName(QStringLiteral("FormListMSTB"));
    setWindowTitle(QStringLiteral("Подбор масштабов чертежей"));
    resize(480, 420);

    StringGrid1 = new QTableWidget(0, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({TranslateText("Макс. габарит чертежа"), TranslateText("Масштаб")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab then leaves the grid and follows the tab order set below instead of walking through the
    // cells.
    StringGrid1->setTabKeyNavigation(false);
    // The view does not take ownership of a delegate, so the grid is also made its parent.
    StringGrid1->setItemDelegate(new TScaleCellDelegate(this, StringGrid1));
    // Catches Enter while the grid itself has the focus; open editors are covered by the delegate.
    StringGrid1->installEventFilter(this);

    auto *koefLabel = new QLabel(QStringLiteral("Коэффициент"), this);
    EditKoef = new QLineEdit(this);
    EditKoef->setObjectName(QStringLiteral("EditKoef"));
    koefLabel->setBuddy(EditKoef);
    InstallDecimalKeyFilter(EditKoef);
    auto *formula = new QLabel(QStringLiteral("Масштаб = Коэф. / Макс. габарит чертежа"), this);
    ButtonRecalc = new QPushButton(QStringLiteral("Пересчитать"), this);
    BitBtnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    BitBtnDel = new QPushButton(QStringLiteral("Удалить"), this);
    BitBtnReset = new QPushButton(QStringLiteral("Сброс"), this);
    BitBtnOk = new QPushButton(QStringLiteral("ОК"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Auto-default buttons would take over Enter as soon as they get the focus; without this OK
    // would not stay the default.
    for (QPushButton *b : {ButtonRecalc, BitBtnAdd, BitBtnDel, BitBtnReset, BitBtnCancel})
        b->setAutoDefault(false);
    BitBtnOk->setDefault(true);

    auto *side = new QVBoxLayout;
    side->addWidget(BitBtnAdd);
    side->addWidget(BitBtnDel);
    side->addWidget(BitBtnReset);
    side->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(StringGrid1, 1);
    top->addLayout(side);
    auto *koef = new QGridLayout;
    koef->addWidget(koefLabel, 0, 0);
    koef->addWidget(EditKoef, 0, 1);
    koef->addWidget(ButtonRecalc, 0, 2);
    koef->addWidget(formula, 1, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addLayout(koef);
    root->addLayout(buttons);

    setTabOrder(StringGrid1, BitBtnAdd);
    setTabOrder(BitBtnAdd, BitBtnDel);
    setTabOrder(BitBtnDel, BitBtnReset);
    setTabOrder(BitBtnReset, EditKoef);
    setTabOrder(EditKoef, ButtonRecalc);
    setTabOrder(ButtonRecalc, BitBtnOk);
    setTabOrder(BitBtnOk, BitBtnCancel);

    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(BitBtnReset, &QPushButton::clicked, this, [this] { ResetList(); });
    connect(ButtonRecalc, &QPushButton::clicked, this, [this] { Recalc(); });
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillControls();
}

bool TFormListMSTB::Execute(TMstbList &List, QWidget *Parent)
{
    TFormListMSTB dlg(List, Parent ? Parent : ActiveDialogParent());
    return dlg.exec() == QDialog::Accepted;
}

void TFormListMSTB::SetCell(int Row, int Col, const QString &Text)
{
    // Cells of a freshly inserted row have no item yet, so the first write creates one, which the
    // grid then owns.
    if (QTableWidgetItem *item = StringGrid1->item(Row, Col))
        item->setText(Text);
    else
        StringGrid1->setItem(Row, Col, new QTableWidgetItem(Text));
}

QString TFormListMSTB::CellText(int Row, int Col) const
{
    // While a cell is being edited its item still holds the old text, and indexWidget returns the
    // open editor, so that is asked first.
    const QModelIndex index = StringGrid1->model()->index(Row, Col);
    if (auto *edit = qobject_cast<QLineEdit *>(StringGrid1->indexWidget(index)))
        return edit->text();
    const QTableWidgetItem *item = StringGrid1->item(Row, Col);
    return item ? item->text() : QString();
}

void TFormListMSTB::FillControls()
{
    EditKoef->setText(FloatToStr(FList->Koef, FormatSettings));
    // Dropping to zero rows first discards the old items and any open editor before the new rows
    // are made.
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(std::max(1, FList->Count()));
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const bool has = row < FList->Count();
        SetCell(row, ColGab, has ? FloatToStrTrim(FList->Items[size_t(row)].MaxGab) : QString());
        SetCell(row, ColMstb, has ? FloatToStrTrim(FList->Items[size_t(row)].Mstb) : QString());
    }
    StringGrid1->setCurrentCell(0, ColGab);
}

void TFormListMSTB::AddRow()
{
    const int row = StringGrid1->rowCount();
    StringGrid1->insertRow(row);
    SetCell(row, ColGab, QString());
    SetCell(row, ColMstb, QString());
    StringGrid1->setCurrentCell(row, ColMstb);
    StringGrid1->setFocus();
}

void TFormListMSTB::DeleteRow()
{
    if (StringGrid1->rowCount() <= 1) {
        // The grid keeps one data row.
        StringGrid1->setCurrentCell(-1, -1);
        SetCell(0, ColGab, QString());
        SetCell(0, ColMstb, QString());
        StringGrid1->setCurrentCell(0, ColGab);
        return;
    }
    // With no current cell both indexes are -1, and the first row is the one deleted. They are
    // read before the removal, which moves the current cell.
    const int row = std::max(0, StringGrid1->currentRow());
    const int col = std::max(0, StringGrid1->currentColumn());
    StringGrid1->removeRow(row);
    // Stays at the same position, or on the new last row: deleting row 2 of rows 0 to 2 leaves two
    // rows, and min(2, 1) selects row 1.
    StringGrid1->setCurrentCell(std::min(row, StringGrid1->rowCount() - 1), col);
}

void TFormListMSTB::ResetList()
{
    // Works on the caller's list itself and no copy is kept here, so a later Cancel does not bring
    // the former table back.
    FList->FillDefaults();
    FillControls();
}

void TFormListMSTB::Recalc()
{
    double k = 0;
    if (!MstbCellNumber(EditKoef->text(), k)) {
        TDialogs::MsgBox(TranslateText("Введите значение коэффициента"));
        return;
    }
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        double g = 0;
        // A size of 0 gives no scale either.
        if (MstbCellNumber(CellText(row, ColGab), g) && g != 0)
            SetCell(row, ColMstb, FloatToStrTrim(k / g));
    }
}

bool TFormListMSTB::StoreList()
{
    // Rows are gathered aside, so a bad row ends the method before the list's items are touched.
    std::vector<TMstbItem> items;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        TMstbItem item;
        // Paper sizes are divided by the scale: a scale of 0 is no scale.
        if (!MstbCellNumber(CellText(row, ColGab), item.MaxGab) || !MstbCellNumber(CellText(row, ColMstb), item.Mstb) ||
            !(item.Mstb > 0)) {
            TDialogs::MsgBox(TranslateText("Не все поля таблицы заполнены"));
            return false;
        }
        items.push_back(item);
    }
    FList->Items = std::move(items);
    // Rows stand in the order they were typed, and new ones are appended at the end, hence the
    // sort.
    FList->SortList();
    double k = 0;
    if (!MstbCellNumber(EditKoef->text(), k)) {
        TDialogs::MsgBox(TranslateText("Введите значение коэффициента"));
        return false;
    }
    FList->Koef = k;
    return true;
}

void TFormListMSTB::done(int Result)
{
    // Both accept and reject arrive here. When storing fails the base class is not called, so the
    // dialog stays open; a rejected dialog skips the store.
    if (Result == QDialog::Accepted && !StoreList())
        return;
    TForm::done(Result);
}

bool TFormListMSTB::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool fromGrid = Watched == StringGrid1 || qobject_cast<QLineEdit *>(Watched);
        // Enter in the first column goes on to the scale of the same row.
        if (enter && fromGrid && StringGrid1->currentColumn() == ColGab && StringGrid1->currentRow() >= 0) {
            const int row = StringGrid1->currentRow();
            // The typed text goes into the item before the current cell moves away from the
            // editor.
            if (auto *edit = qobject_cast<QLineEdit *>(Watched))
                SetCell(row, ColGab, edit->text());
            StringGrid1->setCurrentCell(row, ColMstb);
            StringGrid1->setFocus();
            // Consuming the key keeps Enter from also pressing the default button OK. In the scale
            // column it passes on as usual.
            return true;
        }
    }
    return TForm::eventFilter(Watched, Event);
}
