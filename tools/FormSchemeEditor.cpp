/*
 * Shows a dialog for editing a list of fastener layout schemes: the list at the left, the chosen
 * scheme's fields at the right. Edit creates the form and Setup fills the list; a selection then
 * runs through ListSelectionChanged and ShowScheme to ApplyLayout, which shows the fields that
 * suit the scheme's type. Input goes straight into the scheme object when a field is left, not on
 * OK, and OK checks the whole list. FShowing marks the time when code fills the fields, so that
 * handlers do not write back. List rows are matched to schemes by index, so the order must hold
 * while the window is open.
 */
#include "tools/FormSchemeEditor.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/VorParamsUI.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "tools/HelperControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rows shown and stored for each scheme. Relations past the eighth are neither displayed nor
// changed by StoreRelations.
constexpr int RelationRows = 8;

// Text that is no number counts as 0, so an emptied field stores 0.
double NumberOf(const QString &Text)
{
    return TextToFloatDef(Text.trimmed(), 0);
}

QString NumberText(double Value)
{
    return FloatToTextDigits(Value);
}

// The fields and the table take only what a number is typed with.
class TNumberKeys : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the key before the widget sees it. Keys without printable text, such
    // as Backspace or the arrows, pass on to the widget.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(Event)->text();
            if (!t.isEmpty() && t[0].isPrint() && !TFloatEdit::KeyCharIsCorrect(t[0]))
                return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

class TNumberDelegate : public QStyledItemDelegate
{
public:
    TNumberDelegate(QObject *Parent, TNumberKeys *Keys) : QStyledItemDelegate(Parent), FKeys(Keys) {}
    // The view creates a cell's editor when editing begins, so the key filter has to be attached
    // here, to each new editor, and not once to the table.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        w->installEventFilter(FKeys);
        return w;
    }

private:
    // Not owned: the filter is a child of the dialog and is shared with the number fields.
    TNumberKeys *FKeys;
};

// Enter applies the field and stops there: it is not the window's OK.
class TFieldEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler goes first because it emits editingFinished on Enter. Accepting the event
    // afterwards keeps it from travelling up to TFrmSchemeEditor::keyPressEvent, which would take
    // it as OK.
    void keyPressEvent(QKeyEvent *Event) override
    {
        QLineEdit::keyPressEvent(Event);
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
            Event->accept();
    }
};

void SetFault(QWidget *W, bool Fault)
{
    // An empty style sheet gives the widget back its ordinary look.
    W->setStyleSheet(Fault ? QStringLiteral("background-color: #ff6060;") : QString());
}

} // namespace

// Builds the widgets, connects the field rules and restores the window's settings. No scheme is
// attached yet: that is the work of Setup, which has to run before the form is shown.
TFrmSchemeEditor::TFrmSchemeEditor(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FrmSchemeEditor"));
    setWindowTitle(TranslateText("Редактор схем расстановки крепежа"));
    setMinimumSize(990, 380);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FAdd = bar->addAction(TranslateText("Добавить схему"));
    FDel = bar->addAction(TranslateText("Удалить схему"));
    FCopy = bar->addAction(TranslateText("Копировать схему"));
    layout->addWidget(bar);

    // The list at the left, beside the scheme's fields; the user moves the
    // splitter between them and it is remembered.
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setChildrenCollapsible(false);
    FList = new QListWidget(FSplitter);
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The context menu and the toolbar share the same actions, so renaming FDel or disabling FCopy
    // shows in both places.
    FList->addActions({FAdd, FDel, FCopy});
    FSplitter->addWidget(FList);
    auto *right = new QWidget(FSplitter);
    auto *middle = new QHBoxLayout(right);
    middle->setContentsMargins(0, 0, 0, 0);
    FSplitter->addWidget(right);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({220, 754});

    auto *keys = new TNumberKeys(this);
    auto *fields = new QFormLayout;
    FName = new TFieldEdit(this);
    fields->addRow(TranslateText("Наименование схемы"), FName);
    FKind = new QComboBox(this);
    // The order has to follow the values of TSchemeType, because the chosen index is cast to it
    // and SchType is used as the index when a scheme is shown. There is no entry for stRearWall,
    // although ApplyLayout handles that type.
    FKind->addItems({TranslateText("От заданной базы"), TranslateText("Симметричная"),
                     TranslateText("С переменным шагом")});
    fields->addRow(TranslateText("Тип схемы"), FKind);
    auto *mainRow = new QHBoxLayout;
    FMain = new TFieldEdit(this);
    FMain->setReadOnly(true);
    FMainButton = new QToolButton(this);
    FMainButton->setText(QStringLiteral("..."));
    mainRow->addWidget(FMain, 1);
    mainRow->addWidget(FMainButton);
    fields->addRow(TranslateText("Основной крепеж"), mainRow);
    FStart = new TFieldEdit(this);
    FStartLabel = new QLabel(this);
    fields->addRow(FStartLabel, FStart);
    FEnd = new TFieldEdit(this);
    FEndLabel = new QLabel(this);
    fields->addRow(FEndLabel, FEnd);
    FStep = new TFieldEdit(this);
    FStepLabel = new QLabel(TranslateText("Кратность шага основного крепежа"), this);
    fields->addRow(FStepLabel, FStep);
    FFix = new QCheckBox(TranslateText("Фиксировать отступ"), this);
    FPercent = new QCheckBox(TranslateText("В % от длины стыка"), this);
    fields->addRow(FFix);
    fields->addRow(FPercent);
    auto *secondRow = new QHBoxLayout;
    FSecond = new TFieldEdit(this);
    FSecond->setReadOnly(true);
    FSecondButton = new QToolButton(this);
    FSecondButton->setText(QStringLiteral("..."));
    FSecondClear = new QToolButton(this);
    FSecondClear->setText(QStringLiteral("✘"));
    secondRow->addWidget(FSecond, 1);
    secondRow->addWidget(FSecondButton);
    secondRow->addWidget(FSecondClear);
    FSecondLabel = new QLabel(TranslateText("Дополнительный крепеж"), this);
    fields->addRow(FSecondLabel, secondRow);
    FOffset = new TFieldEdit(this);
    FOffsetLabel = new QLabel(TranslateText("Смещение дополнительного крепежа от основного"), this);
    fields->addRow(FOffsetLabel, FOffset);
    FFew = new QCheckBox(TranslateText("1-2 дополнительного крепежа симметрично"), this);
    fields->addRow(FFew);
    middle->addLayout(fields, 1);
    // The name field is left out, as it takes any text.
    for (QLineEdit *e : {FStart, FEnd, FStep, FOffset})
        e->installEventFilter(keys);

    FRelationsPanel = new QGroupBox(TranslateText("Количество основного крепежа на длину стыка"), this);
    auto *rl = new QVBoxLayout(FRelationsPanel);
    FRelations = new QTableWidget(RelationRows, 2, FRelationsPanel);
    FRelations->setHorizontalHeaderLabels({TranslateText("Длина"), TranslateText("Кол-во")});
    FRelations->setItemDelegate(new TNumberDelegate(FRelations, keys));
    rl->addWidget(FRelations);
    middle->addWidget(FRelationsPanel);
    layout->addWidget(FSplitter, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(TranslateText("ОК"), this);
    ok->setToolTip(TranslateText("Сохранить изменения в базе"));
    auto *cancel = new QPushButton(TranslateText("Отмена"), this);
    // Neither button becomes the dialog's automatic default for Enter; keyPressEvent handles that
    // key itself.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TFrmSchemeEditor::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FAdd, &QAction::triggered, this, &TFrmSchemeEditor::AddScheme);
    connect(FDel, &QAction::triggered, this, &TFrmSchemeEditor::DeleteScheme);
    connect(FCopy, &QAction::triggered, this, &TFrmSchemeEditor::CopyScheme);
    connect(FList, &QListWidget::currentItemChanged, this, &TFrmSchemeEditor::ListSelectionChanged);
    connect(FMainButton, &QToolButton::clicked, this, &TFrmSchemeEditor::ChooseMainFitting);
    connect(FSecondButton, &QToolButton::clicked, this, &TFrmSchemeEditor::ChooseSecondFitting);
    connect(FSecondClear, &QToolButton::clicked, this, &TFrmSchemeEditor::ClearSecondFitting);

    // The field rules, applied when a field is left or on Enter.
    connect(FName, &QLineEdit::editingFinished, this, [this] {
        if (!FSelectedScheme || FShowing)
            return;
        const QString name = FName->text();
        if (name == FSelectedScheme->Name())
            return;
        // A name already in the list is refused, and the field returns to the scheme's present
        // name.
        if (FSchemes->Find(name)) {
            FName->setText(FSelectedScheme->Name());
            return;
        }
        FSelectedScheme->SetName(name);
        RefreshListText(FSelectedScheme);
    });
    // activated comes from the user's choice and not from setCurrentIndex, so showing a scheme
    // does not run this. The check boxes below use clicked for the same reason.
    connect(FKind, &QComboBox::activated, this, [this](int Index) {
        if (!FSelectedScheme || Index < 0)
            return;
        FSelectedScheme->SchType = TSchemeType(Index);
        ApplyLayout();
    });
    connect(FStep, &QLineEdit::editingFinished, this, [this] {
        if (!FSelectedScheme || FShowing)
            return;
        FSelectedScheme->PrimStep = NumberOf(FStep->text());
        if (FSelectedScheme->PrimStep > 1)
            SetFault(FStep, false);
        // The list text depends on IsValid, so it is rebuilt after a change that may affect it.
        RefreshListText(FSelectedScheme);
    });
    connect(FStart, &QLineEdit::editingFinished, this, [this] {
        if (!FSelectedScheme || FShowing)
            return;
        FSelectedScheme->StartIndent.Value = NumberOf(FStart->text());
        // A symmetric indent applies at both edges, so more than 50 percent would pass the middle
        // of the joint. Typing 70 stores 50 and puts 50 into the field.
        if (FSelectedScheme->StartIndent.Value > 50 && FSelectedScheme->Percent &&
            FSelectedScheme->SchType == stSymmetric) {
            FSelectedScheme->StartIndent.Value = 50;
            FStart->setText(QStringLiteral("50"));
        }
    });
    connect(FEnd, &QLineEdit::editingFinished, this, [this] {
        if (FSelectedScheme && !FShowing)
            FSelectedScheme->EndIndent.Value = NumberOf(FEnd->text());
    });
    connect(FOffset, &QLineEdit::editingFinished, this, [this] {
        if (!FSelectedScheme || FShowing)
            return;
        // The sign is kept, so -20 stays -20. With a main step of 32, both an empty field and 0.05
        // become 32, and the field shows it.
        double v = NumberOf(FOffset->text());
        // Fittings closer than that would meet: the main step instead.
        if (std::abs(v) < 0.1) {
            v = FSelectedScheme->PrimStep;
            FOffset->setText(NumberText(v));
        }
        FSelectedScheme->AdditStep = v;
        RefreshListText(FSelectedScheme);
    });
    connect(FPercent, &QCheckBox::clicked, this, [this](bool Checked) {
        if (!FSelectedScheme)
            return;
        FSelectedScheme->Percent = Checked;
        // Switching to percent reinterprets the number without converting it: an indent of 100 is
        // cut to 50, while 30 simply becomes 30 percent.
        if (Checked && FSelectedScheme->StartIndent.Value > 50) {
            FSelectedScheme->StartIndent.Value = 50;
            FStart->setText(QStringLiteral("50"));
        }
    });
    connect(FFix, &QCheckBox::clicked, this, [this](bool Checked) {
        if (!FSelectedScheme)
            return;
        FSelectedScheme->StartIndent.SetFixType(Checked);
        // The fixed flag changes the indent's label and decides whether the step field is shown,
        // so the layout is redone.
        ApplyLayout();
    });
    connect(FFew, &QCheckBox::clicked, this, [this](bool Checked) {
        if (FSelectedScheme)
            FSelectedScheme->FewAdditionalFurn = Checked;
    });
    // Moving to another cell stores the whole table. A cell that is still current when the user
    // acts elsewhere is covered by the explicit StoreRelations calls in OkClicked, CopyScheme and
    // DeleteScheme.
    connect(FRelations, &QTableWidget::currentCellChanged, this, [this] {
        if (FSelectedScheme && !FShowing)
            StoreRelations();
    });
    // Nothing is selected yet, so the form starts with empty, disabled fields.
    ClearFields(true);

    resize(990, 380);
    if (VtParams) {
        // The window is not visible at this point, so the splitter position is merely noted here
        // and takes effect in showEvent.
        const TXmlNode node = VtParams->GetFormParams(this);
        SetSplitterPos(node.ReadInteger("SplitterPos", SplitterPos()));
        LoadWindowSize(*VtParams, this);
    }
}

TFrmSchemeEditor::~TFrmSchemeEditor()
{
    if (VtParams) {
        VtParams->GetFormParams(this).WriteInteger("SplitterPos", SplitterPos(), -1);
        SaveWindowSize(*VtParams, this);
    }
    // Sorting waits until the window goes away, because rows and scheme indexes must match while
    // it is open. It happens after OK and Cancel alike, so the list passed to Setup must outlive
    // the form.
    if (FSchemes)
        FSchemes->DoSort();
}

int TFrmSchemeEditor::SplitterPos() const
{
    return FPendingSplitterPos >= 0 || !FSplitter->isVisible() ? std::max(FPendingSplitterPos, 0)
                                                                : FSplitter->sizes().value(0);
}

// A negative position counts as 0. The value -1 in FPendingSplitterPos is reserved for "nothing
// waits to be applied".
void TFrmSchemeEditor::SetSplitterPos(int Pos)
{
    // A hidden splitter has no width yet to place it in: it is placed when shown.
    FPendingSplitterPos = std::max(Pos, 0);
    if (FSplitter->isVisible())
        ApplySplitterPos();
}

// Places the splitter once it has a width. The list gets at least its minimum width and the fields
// at least 100: with a total of 974, a position of 2000 becomes 874. In a window too narrow for
// both, the upper bound rises to the list's minimum, since std::clamp requires that the low bound
// not exceed the high one.
void TFrmSchemeEditor::ApplySplitterPos()
{
    if (FPendingSplitterPos < 0)
        return;
    const QList<int> sizes = FSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int least = FList->minimumSizeHint().width();
    // Both sides keep some room, whatever a damaged setting says.
    const int pos = std::clamp(FPendingSplitterPos, least, std::max(total - 100, least));
    // The request is used up, so a later show does not undo what the user has dragged since.
    FPendingSplitterPos = -1;
    FSplitter->setSizes({pos, total - pos});
}

// Works on copies of the group's schemes, so Cancel leaves the group untouched. The copy made from
// the group's selected index is the one the window opens on.
bool TFrmSchemeEditor::Edit(TParamFastGroup &Schemes, IFrmFastenerSelector *Selector)
{
    TInstallSchemes list(nullptr);
    TInstallationScheme *selected = nullptr;
    for (int i = 0; i < Schemes.Count(); ++i)
        if (auto *s = dynamic_cast<const TInstallationScheme *>(Schemes.Items(i))) {
            TInstallationScheme *copy = list.Add(s->MakeCopy());
            if (i == Schemes.SelectedIndex())
                selected = copy;
        }
    if (!Edit(list, Selector, selected))
        return false;
    // Schemes marked as deleted are already gone from the list here, because the inner Edit
    // removes them before it returns. The rest go back into the group by being written to a
    // document and read again.
    Schemes.Clear();
    for (int i = 0; i < list.Count(); ++i) {
        TXBSDoc doc;
        list.Items(i)->SaveTo(&doc);
        Schemes.AddNew()->LoadFrom(&doc);
    }
    return true;
}

// Edits the given list in place: changes reach its schemes at once, and Cancel does not take them
// back. A caller that wants to discard them passes copies, as the overload above does.
bool TFrmSchemeEditor::Edit(TInstallSchemes &Schemes, IFrmFastenerSelector *Selector,
                            TInstallationScheme *SelectedScheme)
{
    bool ok;
    {
        // The inner block destroys the form first. Its destructor still sorts the list, and its
        // members point at schemes that ClearDeleted may remove.
        TFrmSchemeEditor form(ActiveDialogParent());
        form.Setup(Schemes, Selector, SelectedScheme);
        ok = form.exec() == QDialog::Accepted;
    }
    Schemes.ClearDeleted();
    return ok;
}

// Sorts before filling, since each row remembers its scheme's index. The selected scheme must be
// set before FillList, which reads it. Selector is kept as a plain pointer for the window's life;
// with a null one, choosing a fitting does nothing.
void TFrmSchemeEditor::Setup(TInstallSchemes &Schemes, IFrmFastenerSelector *Selector,
                             TInstallationScheme *SelectedScheme)
{
    Schemes.DoSort();
    FSchemes = &Schemes;
    FIFastenerSelector = Selector;
    FSelectedScheme = SelectedScheme;
    FillList();
}

void TFrmSchemeEditor::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    ApplySplitterPos();
    // Selects the first scheme when the caller named none; the list's signal then fills the
    // fields.
    if (!FList->currentItem() && FList->count() > 0)
        FList->setCurrentRow(0);
}

// Enter that no field has consumed means OK. Other keys, Esc among them, keep QDialog's behaviour.
void TFrmSchemeEditor::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        OkClicked();
        return;
    }
    QDialog::keyPressEvent(Event);
}

QString TFrmSchemeEditor::ListText(const TInstallationScheme *Scheme) const
{
    if (Scheme->Deleted)
        return TranslateText("Схема удалена");
    // The error mark appears only after OK has failed once, so a scheme still being filled in is
    // not marked too early.
    if (Scheme->IsValid() || !FIncorrectSchemes)
        return Scheme->Name();
    return TranslateText("(Ошибка в схеме)") + u' ' + Scheme->Name();
}

// Rebuilds the rows in list order and restores the selection. Signals are blocked because clearing
// and refilling would otherwise report passing selections and change FSelectedScheme; the handler
// is called once by hand at the end instead.
void TFrmSchemeEditor::FillList()
{
    TInstallationScheme *selected = FSelectedScheme;
    const QSignalBlocker block(FList);
    FList->clear();
    for (int i = 0; i < FSchemes->Count(); ++i) {
        auto *item = new QListWidgetItem(ListText(FSchemes->Items(i)), FList);
        // ListSelectionChanged finds the scheme through this index.
        item->setData(Qt::UserRole, i);
        if (FSchemes->Items(i) == selected)
            FList->setCurrentItem(item);
    }
    FSelectedScheme = selected;
    if (selected)
        ListSelectionChanged();
}

QStringList TFrmSchemeEditor::ListTexts() const
{
    QStringList r;
    for (int i = 0; i < FList->count(); ++i)
        r << FList->item(i)->text();
    return r;
}

// The scheme's index serves as its row, which holds because FillList adds the rows in the same
// order. A scheme not found in the list is ignored.
void TFrmSchemeEditor::RefreshListText(TInstallationScheme *Scheme)
{
    const int i = FSchemes->GetNum(Scheme);
    if (i >= 0 && i < FList->count())
        FList->item(i)->setText(ListText(Scheme));
}

void TFrmSchemeEditor::SelectScheme(TInstallationScheme *Scheme)
{
    const int i = Scheme ? FSchemes->GetNum(Scheme) : -1;
    FList->setCurrentRow(i);
    // If no row was current before, the list sends no signal, so the fields are cleared here
    // explicitly.
    if (i < 0) {
        FSelectedScheme = nullptr;
        ClearFields(true);
    }
}

// Takes the scheme from the current row and shows it. A deleted scheme stays selectable but has
// empty, disabled fields; the delete action then offers to restore it, and copying is off.
void TFrmSchemeEditor::ListSelectionChanged()
{
    QListWidgetItem *item = FList->currentItem();
    FSelectedScheme = item ? FSchemes->Items(item->data(Qt::UserRole).toInt()) : nullptr;
    if (!FSelectedScheme) {
        ClearFields(true);
        return;
    }
    if (FSelectedScheme->Deleted) {
        ClearFields(true);
        FDel->setText(TranslateText("Восстановить схему"));
        FCopy->setEnabled(false);
    } else {
        ShowScheme();
        FDel->setText(TranslateText("Удалить схему"));
        FCopy->setEnabled(true);
    }
    // Runs after the fields are filled, because ColorFaults also stores the table, which must by
    // then hold the new scheme's rows.
    if (FIncorrectSchemes)
        ColorFaults();
}

// Empties the fields under FShowing so that the handlers do not take the blanks as input. With
// Disable the fields are also locked until ShowScheme enables them again.
void TFrmSchemeEditor::ClearFields(bool Disable)
{
    FShowing = true;
    for (QLineEdit *e : {FName, FMain, FStart, FEnd, FStep, FSecond, FOffset})
        e->clear();
    FStartLabel->setText(TranslateText("Отступ"));
    FEndLabel->setText(TranslateText("Отступ"));
    // setItem replaces and deletes the cell's previous item, so fresh items do not pile up.
    for (int r = 0; r < RelationRows; ++r)
        for (int c = 0; c < 2; ++c)
            FRelations->setItem(r, c, new QTableWidgetItem());
    FKind->setCurrentIndex(-1);
    FShowing = false;
    if (!Disable)
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{FName, FKind, FStart, FEnd, FStep, FRelations, FMain, FMainButton,
                                                       FSecond, FSecondButton, FSecondClear, FOffset, FFix})
        w->setEnabled(false);
    FCopy->setEnabled(false);
    FPercent->hide();
    FFew->hide();
}

void TFrmSchemeEditor::ShowScheme()
{
    TInstallationScheme *s = FSelectedScheme;
    FShowing = true;
    for (QWidget *w : std::initializer_list<QWidget *>{FName, FKind, FStart, FEnd, FStep, FRelations, FMain, FMainButton,
                                                       FSecond, FSecondButton, FSecondClear, FOffset, FFix})
        w->setEnabled(true);
    FPercent->hide();
    FFew->hide();
    FName->setText(s->Name());
    FKind->setCurrentIndex(s->SchType);
    FStep->setText(NumberText(s->PrimStep));
    for (int r = 0; r < RelationRows; ++r) {
        // A scheme with three relations fills rows 0 to 2; the remaining rows show 0 and 0.
        const bool has = r < s->Relations().Count();
        FRelations->setItem(r, 0, new QTableWidgetItem(has ? NumberText(s->Relations()[r].Length) : "0"));
        FRelations->setItem(r, 1, new QTableWidgetItem(QString::number(has ? s->Relations()[r].Count : 0)));
    }
    FMain->setText(s->Furn().Exists() ? MaterialCaption(s->Furn().GetName()) : TranslateText("(отсутствует)"));
    FFew->setChecked(s->FewAdditionalFurn);
    // Released before ApplyLayout, which sets and clears the flag itself. It is a plain bool and
    // not a counter, so a nested call would end the outer protection early.
    FShowing = false;
    ApplyLayout();
}

// The offset has a meaning only next to a second fitting, so it is hidden without one. The box for
// one or two extra fittings also needs a symmetric scheme.
void TFrmSchemeEditor::ShowSecond()
{
    TInstallationScheme *s = FSelectedScheme;
    const bool exists = s->SecondFurn().Exists();
    FSecond->setText(exists ? MaterialCaption(s->SecondFurn().GetName()) : TranslateText("(отсутствует)"));
    FOffset->setText(exists ? NumberText(s->AdditStep) : QString());
    FOffset->setVisible(exists);
    FOffsetLabel->setVisible(exists);
    FFew->setVisible(exists && s->SchType == stSymmetric);
}

// Decides from the scheme's type which fields are visible and how they are labelled. ShowScheme
// calls it, as do the changes of the type and of the fixed indent, so visibility rules that depend
// on the type belong here.
void TFrmSchemeEditor::ApplyLayout()
{
    TInstallationScheme *s = FSelectedScheme;
    if (!s)
        return;
    FShowing = true;
    const bool rearWall = s->SchType == stRearWall;
    FStepLabel->setText(rearWall ? TranslateText("Минимальный шаг") : TranslateText("Кратность шага основного крепежа"));
    FStart->setText(NumberText(s->StartIndent.Value));
    FEnd->setText(NumberText(s->EndIndent.Value));
    for (QWidget *w : std::initializer_list<QWidget *>{FSecond, FSecondButton, FSecondClear, FSecondLabel, FStart,
                                                       FStartLabel})
        w->setVisible(!rearWall);
    FRelationsPanel->setVisible(!rearWall);
    FFix->setVisible(s->SchType == stSymmetric);
    FPercent->setVisible(s->SchType == stSymmetric);
    FEnd->setVisible(s->SchType == stFix);
    FEndLabel->setVisible(s->SchType == stFix);
    bool stepShown = true;
    if (s->SchType == stFix) {
        FStartLabel->setText(TranslateText("Фиксированный отступ от базы"));
        FEndLabel->setText(TranslateText("Минимальный отступ от противоположного края"));
    } else if (s->SchType == stSymmetric) {
        const bool fixed = s->StartIndent.GetFixType();
        FStartLabel->setText(fixed ? TranslateText("Фиксированный отступ от краев")
                                   : TranslateText("Минимальный отступ от краев"));
        FFix->setChecked(fixed);
        // A fixed indent in a symmetric scheme takes the step field off the form; PrimStep itself
        // keeps its value.
        stepShown = !fixed;
        FPercent->setChecked(s->Percent);
        // The limit is applied again because another type allows larger values: an indent of 70
        // with percent on becomes 50 when the scheme turns symmetric.
        if (s->Percent && s->StartIndent.Value > 50) {
            s->StartIndent.Value = 50;
            FStart->setText(QStringLiteral("50"));
        }
    }
    FStep->setVisible(stepShown);
    FStepLabel->setVisible(stepShown);
    // ShowSecond is skipped for a rear wall, as it would show the offset again whenever a second
    // fitting exists.
    if (rearWall) {
        FOffset->hide();
        FOffsetLabel->hide();
        FFew->hide();
    } else
        ShowSecond();
    FShowing = false;
}

// Copies the whole table into the selected scheme. Blank cells become 0, and a count that is not a
// whole number is stored as 0: "3" gives 3, "2.5" gives 0. Deleted schemes are skipped because
// their table is blank and would overwrite the values needed for a restore.
void TFrmSchemeEditor::StoreRelations()
{
    if (!FSelectedScheme || FSelectedScheme->Deleted)
        return;
    TFurnInstallRelations &rel = FSelectedScheme->Relations();
    for (int r = 0; r < RelationRows; ++r) {
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem *i = FRelations->item(r, c);
            if (!i)
                FRelations->setItem(r, c, i = new QTableWidgetItem());
            if (i->text().trimmed().isEmpty())
                i->setText(QStringLiteral("0"));
        }
        // Adds the missing relation before it is indexed. A scheme with three relations has rows 0
        // to 2 overwritten and rows 3 to 7 appended, so afterwards it holds at least eight.
        if (rel.Count() <= r)
            rel.AddNewRelation(0, 0);
        bool ok = false;
        const int count = FRelations->item(r, 1)->text().trimmed().toInt(&ok);
        rel[r].Length = NumberOf(FRelations->item(r, 0)->text());
        rel[r].Count = ok ? count : 0;
    }
    // The red border waits for a failed OK, like the marks in the list.
    FRelations->setStyleSheet(FIncorrectSchemes && !rel.IsValid() ? QStringLiteral("QTableWidget { border: 2px solid red; }")
                                                                   : QString());
    RefreshListText(FSelectedScheme);
}

// Marks what the selected scheme lacks: a main fitting, or a step of at least 1. The table's own
// mark comes from StoreRelations.
void TFrmSchemeEditor::ColorFaults()
{
    if (!FSelectedScheme || FSelectedScheme->Deleted)
        return;
    SetFault(FMain, !FSelectedScheme->Furn().Exists());
    SetFault(FStep, FSelectedScheme->PrimStep < 1);
    StoreRelations();
}

bool TFrmSchemeEditor::SchemesValidation() const
{
    for (int i = 0; i < FSchemes->Count(); ++i) {
        const TInstallationScheme *s = FSchemes->Items(i);
        // Deleted schemes may be incomplete, since they are removed when editing ends.
        if (!s->Deleted && !s->IsValid())
            return false;
    }
    return true;
}

void TFrmSchemeEditor::OkClicked()
{
    if (FSelectedScheme)
        StoreRelations();
    // Moving the focus away makes the field being edited emit editingFinished, so its last value
    // is in the scheme before the check below.
    FList->setFocus();
    if (SchemesValidation()) {
        accept();
        return;
    }
    // Set before the texts are rebuilt, because ListText reads it.
    FIncorrectSchemes = true;
    for (int i = 0; i < FSchemes->Count(); ++i)
        FList->item(i)->setText(ListText(FSchemes->Items(i)));
    // The selection moves to the first faulty scheme only if the current one is not itself at
    // fault, so the user is not taken away from a scheme that needs work.
    if (!FSelectedScheme || FSelectedScheme->Deleted || FSelectedScheme->IsValid()) {
        for (int i = 0; i < FSchemes->Count(); ++i) {
            TInstallationScheme *s = FSchemes->Items(i);
            if (!s->Deleted && !s->IsValid()) {
                SelectScheme(s);
                break;
            }
        }
    }
    // Needed even after SelectScheme: when the selection has not moved, no signal has coloured the
    // fields.
    ColorFaults();
    TDialogs::ErrBox(TranslateText("Одна или несколько форм некорректны. Проверьте правильность заполнения форм."));
}

// Asks until the name is neither empty nor taken, using the Again prompt after the first refusal.
// Name is both the suggested text and the answer, so a rejected entry can be corrected. False
// means the user cancelled.
bool TFrmSchemeEditor::AskName(const QString &Title, const QString &Prompt, const QString &Again, QString &Name)
{
    QString prompt = Prompt;
    for (;;) {
        if (!TDialogs::InputQuery(Title, prompt, Name))
            return false;
        if (!Name.isEmpty() && !FSchemes->Find(Name))
            return true;
        prompt = Again;
    }
}

void TFrmSchemeEditor::AddScheme()
{
    QString name;
    if (!AskName(TranslateText("Создание схемы"), TranslateText("Введите имя схемы"),
                 TranslateText("Такое имя уже существует. Введите новое имя схемы"), name))
        return;
    TInstallationScheme *s = FSchemes->CreateEmptyScheme();
    s->SetName(name);
    // FillList selects and shows whatever FSelectedScheme points at, so it is set first.
    FSelectedScheme = s;
    FillList();
}

void TFrmSchemeEditor::CopyScheme()
{
    if (!FSelectedScheme || FSelectedScheme->Deleted)
        return;
    // Brings the table's latest values into the scheme before it is copied.
    StoreRelations();
    QString name = FSelectedScheme->Name() + TranslateText(" копия");
    if (!AskName(TranslateText("Копирование схемы"), TranslateText("Введите имя копии"),
                 TranslateText("Такое имя уже существует. Введите новое имя копии"), name))
        return;
    TInstallationScheme *s = FSchemes->Add(FSelectedScheme->MakeCopy());
    // The copy is renamed after the question is answered, so cancelling adds nothing to the list.
    s->SetName(name);
    FSelectedScheme = s;
    FillList();
}

// Toggles the deleted mark, so the same command restores a scheme. The object stays in the list
// and the row indexes remain valid; Edit removes marked schemes after the window has closed.
void TFrmSchemeEditor::DeleteScheme()
{
    if (!FSelectedScheme)
        return;
    // Deleting blanks the table, so its values are stored first and come back on a restore.
    if (!FSelectedScheme->Deleted)
        StoreRelations();
    FSelectedScheme->Deleted = !FSelectedScheme->Deleted;
    RefreshListText(FSelectedScheme);
    // The current row has not changed, so the list sends no signal and the fields are refreshed by
    // hand.
    ListSelectionChanged();
}

// Lets the user pick a fastener and writes its file and name into the main or second fitting.
// Until the selector answers true the scheme is not touched. False tells the caller that there is
// no new fitting to show.
bool TFrmSchemeEditor::ChooseFitting(bool Main)
{
    if (!FSelectedScheme || !FIFastenerSelector)
        return false;
    TFurnitureInfo &info = Main ? FSelectedScheme->Furn() : FSelectedScheme->SecondFurn();
    QString file = info.FileName(), code;
    const TParamFastener *param = nullptr;
    if (!FIFastenerSelector->SelectFastener(file, code, param, {fdmFaceFace, fdmFaceButt, fdmFaceEdge},
                                            {pftScrew, pftMiniFix, pftPin, pftHinge, pftLCorner, pftShelfPin,
                                             pftHinge180},
                                            nullptr))
        return false;
    info.SetFileName(file);
    // A parametric fastener brings its own name, so no file is read for it.
    if (param) {
        info.SetParams(param);
        info.SetName(param->Name());
        return true;
    }
    QString name;
    try {
        name = TXBS3DFile::GetFastenerName(file);
    } catch (const std::exception &e) {
        // When the file gives no name, the two fittings differ: the main one stays and is called
        // by its file name, while the second is cleared after an error message.
        if (!Main) {
            TDialogs::ErrBox(QString::fromUtf8(e.what()));
            info.Clear();
            return false;
        }
        name = QFileInfo(file).fileName();
    }
    info.SetName(name);
    return true;
}

void TFrmSchemeEditor::ChooseMainFitting()
{
    if (!ChooseFitting(true))
        return;
    // The red mark is dropped at once, without waiting for the next OK.
    SetFault(FMain, false);
    FMain->setText(FSelectedScheme->Furn().Exists() ? MaterialCaption(FSelectedScheme->Furn().GetName())
                                                    : TranslateText("(отсутствует)"));
    RefreshListText(FSelectedScheme);
}

void TFrmSchemeEditor::ChooseSecondFitting()
{
    if (ChooseFitting(false))
        ShowSecond();
}

void TFrmSchemeEditor::ClearSecondFitting()
{
    if (!FSelectedScheme)
        return;
    // The scheme's AdditStep is kept; ShowSecond only hides its field.
    FSelectedScheme->SecondFurn().Clear();
    ShowSecond();
}
