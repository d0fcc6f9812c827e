/*
 * Puts fields, buttons, combo boxes, material pickers and separators on a Qt tool bar, and entries
 * in a context menu, for callers that may know them by interface alone. Bar controls enter their
 * actions in the panel's FItems list, from which hints, shortcut numbers, radio groups and
 * keyboard input are worked out; popup entries stay out of it and delete their own actions. A
 * typed text goes through AcceptText, which stores the value around the before-change and change
 * handlers, while values set by the program bypass those handlers. The panel deletes registered
 * actions, and on its destruction clears FParam in their controls so that these do not delete them
 * again.
 */
#include "editing/DynTBXParameters.h"

#include "core/Calc.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "editing/DoorFrameServices.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int NumEditWidth = 80;
constexpr int TextEditWidth = 120;
constexpr int ComboDropDownLines = 12;

// Items have no parent: the panel (or the control) that made one frees it,
// whichever of the bar, the menu and the owner button goes first.
QWidgetAction *WidgetItem(QWidget *W)
{
    // The action takes ownership of its default widget, so deleting the action deletes the label
    // or field inside it as well.
    auto *a = new QWidgetAction(nullptr);
    a->setDefaultWidget(W);
    return a;
}

// A label on the bar: a widget item, so that it never counts as a button.
QWidgetAction *LabelItem(QToolBar *Bar)
{
    auto *l = new QLabel(Bar);
    l->setContentsMargins(4, 0, 2, 0);
    return WidgetItem(l);
}

// Gives null for a null item and for an action that holds no label, so callers test the result
// instead of the item.
QLabel *LabelOf(const QAction *Item)
{
    const auto *wa = qobject_cast<const QWidgetAction *>(Item);
    return wa ? qobject_cast<QLabel *>(wa->defaultWidget()) : nullptr;
}

// The Delete key frees a numeric field, so the next typed character goes to
// it again; Escape leaves the field as it was.
class TNumEditKeys : public QObject
{
public:
    // The filter writes straight into the control's own flag and is a child of the edit, so the
    // edit must not outlive the control.
    TNumEditKeys(QObject *Parent, bool *Fixed) : QObject(Parent), FFixed(Fixed) {}

protected:
    bool eventFilter(QObject *, QEvent *E) override
    {
        if (E->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(E)->key() == Qt::Key_Delete)
            *FFixed = false;
        // The key is passed on: the edit still deletes its character, and only the flag changes
        // here.
        return false;
    }

private:
    bool *FFixed;
};

// Enter in a field takes its text and stays the field's key: passed on, it
// would reach the window, whose Enter applies the whole design.
class TFieldEnterKey : public QObject
{
public:
    TFieldEnterKey(QObject *Parent, std::function<void()> Take) : QObject(Parent), FTake(std::move(Take)) {}

protected:
    bool eventFilter(QObject *, QEvent *E) override
    {
        if (E->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(E);
        // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out and both
        // Enter keys count. Enter together with Shift, Ctrl or Alt is left to the normal handling.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        k->accept();
        FTake();   // may free the field and this filter with it
        // The edit never sees this key, so its returnPressed signal does not take the same text a
        // second time.
        return true;
    }

private:
    std::function<void()> FTake;
};

} // namespace

// Digits counts decimals, while RoundTo takes a power of ten, hence the changed sign: Digits 2
// rounds at exponent -2, to hundredths. A negative count rounds to tens or hundreds. Counts
// outside -20..20 raise a range error before anything is formatted.
QString DynFormatNumber(double Value, int Digits)
{
    if (Digits < -20 || Digits > 20)
        RaiseRangeError();
    return FloatToStr(RoundTo(Value, -Digits), FormatSettings);
}

// Accepts a formula as well as a plain number. Each comma becomes a point first, so "1,5+2" is
// evaluated as "1.5+2"; a comma can therefore not separate anything inside a formula. False means
// the text could not be read, and callers then ignore Value.
bool DynReadNumber(const QString &Text, double &Value)
{
    QString t = Text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return TryCalcFormula(t, Value);
}

// --- common control -------------------------------------------------------------------------------

TDynTBXControl::~TDynTBXControl() = default;

bool TDynTBXControl::DoGetEnabled() const
{
    return FItem && FItem->isEnabled();
}

void TDynTBXControl::DoSetEnabled(bool Value)
{
    if (FItem)
        FItem->setEnabled(Value);
}

// FVisible keeps the wish of the program apart from the action's own state. Hints are rebuilt
// because automatic shortcuts number the visible items: with the first of three buttons hidden,
// the second one moves from Shift+2 to Shift+1.
void TDynTBXControl::DoSetVisible(bool Value)
{
    FVisible = Value;
    if (FItem)
        FItem->setVisible(Value);
    if (FParam)
        FParam->UpdateHints();
}

QString TDynTBXControl::DoGetCaption() const
{
    return FItem ? FItem->text() : QString();
}

// The caption serves as the hint when no hint text is set, so a new caption means new hints.
void TDynTBXControl::DoSetCaption(const QString &Value)
{
    if (FItem)
        FItem->setText(Value);
    if (FParam)
        FParam->UpdateHints();
}

void TDynTBXControl::DoSetHint(const QString &Value)
{
    FHint = Value;
    if (FParam)
        FParam->UpdateHints();
}

// A control with its own shortcut drops out of the automatic numbering, so the hints of the items
// after it may change too, not just its own.
void TDynTBXControl::SetShortCut(const QKeySequence &Value)
{
    FShortCut = Value;
    if (FItem)
        FItem->setShortcut(Value);
    if (FParam)
        FParam->UpdateHints();
}

void TDynTBXControl::DoChange()
{
    if (OnChange)
        OnChange(AsDynControl());
}

void TDynTBXControl::DoBeforeChange()
{
    if (BeforeChange)
        BeforeChange(AsDynControl());
}

// --- separators -----------------------------------------------------------------------------------

TDynTBXSeparator::TDynTBXSeparator(TDynTBXParameters *Panel, bool InPopup)
    : TDynTBXItem(Panel), FInPopup(InPopup)
{
    // A popup separator is not registered; the function that makes it places the action in the
    // menu, and the destructor deletes it. On the bar the kind Other keeps it out of the numbering
    // and the hints.
    if (InPopup) {
        FItem = new QAction();
        FItem->setSeparator(true);
    } else {
        FItem = new QAction();
        FItem->setSeparator(true);
        Panel->RegisterItem(this, FItem, TDynItemKind::Other);
    }
}

// A null FParam on a bar separator means the panel went first and has already deleted the action.
TDynTBXSeparator::~TDynTBXSeparator()
{
    if (FInPopup)
        delete FItem;
    else if (FParam)
        FParam->UnregisterItem(FItem);
}

// --- buttons --------------------------------------------------------------------------------------

TDynTBXButton::TDynTBXButton(TDynTBXParameters *Panel, TDynTBXButton *Owner)
    : TDynTBXItem(Panel), FOwner(Owner)
{
    CreateItem();
}

// For a context menu entry: the action is made but placed by the caller, and FRegistered stays
// false, which makes the destructor delete the action itself.
TDynTBXButton::TDynTBXButton(TDynTBXParameters *Panel, TPopupTag)
    : TDynTBXItem(Panel)
{
    FItem = new QAction();
    QObject::connect(FItem, &QAction::triggered, [this] { ItemClick(); });
}

void TDynTBXButton::CreateItem()
{
    // With an owner the action becomes an entry of the owner's sub menu, which SubMenu creates on
    // first use; without one it goes on the bar and is registered. FRegistered records which way
    // was taken, because that decides who deletes the action.
    if (FOwner) {
        FItem = new QAction();
        FOwner->SubMenu()->addAction(FItem);
    } else {
        FItem = new QAction();
        FParam->RegisterItem(this, FItem, TDynItemKind::Button);
        FRegistered = true;
    }
    // The connection has no receiver object and ends only with the action, so the action must be
    // deleted no later than this button.
    QObject::connect(FItem, &QAction::triggered, [this] { ItemClick(); });
}

TDynTBXButton::~TDynTBXButton()
{
    // The menu does not own the entries that sub buttons added to it, so each of them still
    // deletes its own action.
    FSubMenu.reset();
    if (FRegistered) {
        if (FParam)
            FParam->UnregisterItem(FItem);
    } else {
        delete FItem;
    }
}

bool TDynTBXButton::Checked() const
{
    return FItem->isChecked();
}

void TDynTBXButton::SetChecked(bool Value)
{
    // A plain button shows a check only while it can hold one.
    if (Value && !FItem->isCheckable())
        FItem->setCheckable(true);
    // Clearing a check leaves the action checkable; ItemClick copes with that by undoing the
    // toggle of a button without auto check.
    FItem->setChecked(Value);
}

bool TDynTBXButton::AutoCheck() const
{
    // Auto check is stored as a property of the action because the checkable state alone does not
    // tell it: a plain button the program has checked is checkable too.
    return FItem->property("DynAutoCheck").toBool();
}

void TDynTBXButton::SetAutoCheck(bool Value)
{
    FItem->setProperty("DynAutoCheck", Value);
    // A button that is checked stays checkable when auto check goes off, otherwise its check would
    // no longer show.
    FItem->setCheckable(Value || FItem->isChecked());
}

void TDynTBXButton::SetImageIndex(int Value)
{
    FImageIndex = Value;
    UpdateLook();
}

void TDynTBXButton::SetShowText(bool Value)
{
    FShowText = Value;
    UpdateLook();
}

void TDynTBXButton::SetCombo(bool Value)
{
    FCombo = Value;
    UpdateLook();
}

// Called after each change that affects the look: picture, text mode, combo mode or a new sub
// menu. The picture is set for every button, but the style belongs to the tool button the bar
// made, so entries of menus stop after the picture.
void TDynTBXButton::UpdateLook()
{
    if (FParam && FImageIndex >= 0)
        FItem->setIcon(FParam->Image(FImageIndex));
    else
        FItem->setIcon(QIcon());
    if (!FParam || !FRegistered || !FParam->Bar())
        return;
    if (auto *b = qobject_cast<QToolButton *>(FParam->Bar()->widgetForAction(FItem))) {
        // A button without a picture shows its text even when FShowText is false, as it would be
        // blank otherwise.
        b->setToolButtonStyle(FShowText || FItem->icon().isNull() ? Qt::ToolButtonTextBesideIcon
                                                                  : Qt::ToolButtonIconOnly);
        // MenuButtonPopup splits the button: its face triggers the action and the arrow opens the
        // menu. With InstantPopup the whole button opens the menu and its own action is not
        // triggered.
        if (FSubMenu)
            b->setPopupMode(FCombo ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
}

QMenu *TDynTBXButton::SubMenu()
{
    if (!FSubMenu) {
        FSubMenu = std::make_unique<QMenu>();
        FItem->setMenu(FSubMenu.get());
        UpdateLook();
    }
    return FSubMenu.get();
}

// A button of another class gives only what IDynButton can read. Auto check, the radio group and
// the handlers have no getters there, so this button keeps its own.
void TDynTBXButton::Assign(const IDynButton &Source)
{
    if (auto *b = dynamic_cast<const TDynTBXButton *>(&Source)) {
        Assign(*b);
        return;
    }
    SetShowText(Source.ShowText());
    SetImageIndex(Source.ImageIndex());
    SetChecked(Source.Checked());
    DoSetVisible(Source.Visible());
    FTag = Source.Tag();
}

// The group index is copied too, so the copy joins the radio group of the source. Caption, hint,
// shortcut and enabled state are left as they are.
void TDynTBXButton::Assign(const TDynTBXButton &Source)
{
    SetShowText(Source.FShowText);
    SetImageIndex(Source.FImageIndex);
    FGroupIndex = Source.FGroupIndex;
    SetAutoCheck(Source.AutoCheck());
    SetChecked(Source.Checked());
    FRadioItem = Source.FRadioItem;
    DoSetVisible(Source.FVisible);
    FTag = Source.FTag;
    OnClick = Source.OnClick;
    OnChange = Source.OnChange;
    BeforeChange = Source.BeforeChange;
}

// The caller holds the only owning pointer; when it is dropped, the entry leaves the sub menu.
std::shared_ptr<TDynTBXButton> TDynTBXButton::AddSubButton(const QString &Caption)
{
    auto b = std::make_shared<TDynTBXButton>(FParam, this);
    b->DoSetCaption(Caption);
    return b;
}

// Qt toggles a checkable action before it reports the click, so this corrects the check first and
// then runs the handlers. Clicking a radio button that is already checked arrives here unchecked,
// is checked again, and still runs both handlers.
void TDynTBXButton::ItemClick()
{
    // The item toggled its check as it was clicked.
    const bool autoCheck = AutoCheck();
    if (!autoCheck && FItem->isCheckable()) {
        // A check the program set is not the user's to toggle.
        FItem->setChecked(!FItem->isChecked());
    } else if (FRadioItem && autoCheck) {
        // A radio item is never unchecked by a click; the others of its group are.
        FItem->setChecked(true);
        if (FParam)
            FParam->UncheckGroup(FGroupIndex, this);
    }
    // The handlers may let go of this button: nothing of it is used after them.
    const TDynChangeEvent change = OnChange;
    const TDynClickPredicate click = OnClick;
    if (change)
        change(AsDynControl());
    if (click)
        click();
}

// --- label buttons and material pickers ------------------------------------------------------------

TDynTBXLabelButton::TDynTBXLabelButton(TDynTBXParameters *Panel)
    : TDynTBXButton(Panel, TPopupTag{})
{
    // The popup-made item is replaced by a label and a button on the bar.
    delete FItem;
    // The label is registered before the button so that it stands in front of it on the bar.
    FLabel = LabelItem(Panel->Bar());
    Panel->RegisterItem(this, FLabel, TDynItemKind::Other);
    CreateItem();
    FShowText = true;
    SubMenu();
}

TDynTBXLabelButton::~TDynTBXLabelButton()
{
    // Only the label goes here; the base destructor takes the button itself off the bar.
    if (FParam)
        FParam->UnregisterItem(FLabel);
}

QString TDynTBXLabelButton::LabelText() const
{
    const QLabel *l = LabelOf(FLabel);
    return l ? l->text() : QString();
}

void TDynTBXLabelButton::SetLabelText(const QString &Value)
{
    if (QLabel *l = LabelOf(FLabel))
        l->setText(Value);
}

void TDynTBXLabelButton::DoSetVisible(bool Value)
{
    // The label is an action of its own and has to be hidden along with the button.
    FLabel->setVisible(Value);
    TDynTBXButton::DoSetVisible(Value);
}

TDynTBXMaterialEdit::TDynTBXMaterialEdit(TDynTBXParameters *Panel, IFurnMaterialBase *Base)
    : TDynTBXLabelButton(Panel), FFurnDB(Base)
{
    // Without a base the picker holds a temporary material, so it has something to show and to
    // give; a click then only reports that there is no access. With a base it starts empty and
    // shows no text.
    if (!Base)
        FActive = std::make_shared<TTempFurnMaterial>(TranslateText("ДСП Бук 16"), 16, 0);
    ShowActive();
}

void TDynTBXMaterialEdit::ShowActive()
{
    FItem->setText(FActive ? MaterialToDisplayName(FActive->Name()) : QString());
}

// The base pointer is only tested here; the choice itself comes from the material service. A
// cancelled choice gives null and leaves the old material with no change event. A successful one
// runs the change handler, but neither the before-change nor the click handler.
void TDynTBXMaterialEdit::ItemClick()
{
    if (!FFurnDB) {
        TDialogs::ErrBox(TranslateText("Нет доступа к базе материалов"));
        return;
    }
    std::shared_ptr<IFurnMaterial> mt;
    CallChooser([&] { mt = TDoorFrameServices::Materials().SelectSheetMaterial(0); });
    if (!mt)
        return;
    FActive = mt;
    ShowActive();
    DoChange();
}

TDynTBXButtMaterialEdit::TDynTBXButtMaterialEdit(TDynTBXParameters *Panel, IButtMaterialBase *Base)
    : TDynTBXLabelButton(Panel), FFurnDB(Base)
{
    // As with sheet materials, a missing base is replaced by one temporary edge band, here 0.4
    // thick.
    if (!Base) {
        auto band = std::make_shared<TTempButtMaterial>(TranslateText("Кромка бук 0.4"));
        band->SetThickness(0.4);
        FActive = band;
    }
    ShowActive();
}

void TDynTBXButtMaterialEdit::ShowActive()
{
    FItem->setText(FActive ? MaterialToDisplayName(FActive->Name()) : QString());
}

// Works like the sheet material picker: no base means a message, a cancelled choice changes
// nothing, and the new band is stored and shown before the change handler runs.
void TDynTBXButtMaterialEdit::ItemClick()
{
    if (!FFurnDB) {
        TDialogs::ErrBox(TranslateText("Нет доступа к базе материалов"));
        return;
    }
    TButtSelectOptions options;
    InitButtSelectOptions(options, false, false);
    std::shared_ptr<IButtMaterial> mt;
    CallChooser([&] { mt = TDoorFrameServices::Materials().SelectButtMaterial(options); });
    if (!mt)
        return;
    FActive = mt;
    ShowActive();
    DoChange();
}

// --- fields ---------------------------------------------------------------------------------------

TDynTBXFieldBase::TDynTBXFieldBase(TDynTBXParameters *Panel, int FieldWidth, bool Numeric)
    : TDynTBXControl(Panel)
{
    QToolBar *bar = Panel->Bar();
    FLabel = LabelItem(bar);
    // The label has to exist before the edit is registered: registering rebuilds the hints, and
    // these ask this half-built control for its caption, which is read from the label.
    Panel->RegisterItem(this, FLabel, TDynItemKind::Other);
    FEdit = new QLineEdit(bar);
    // "&Fi": the label shows its mnemonic underlined, and Alt with the letter
    // goes to the field.
    if (QLabel *l = LabelOf(FLabel))
        l->setBuddy(FEdit);
    FEdit->setFixedWidth(FieldWidth);
    if (Numeric)
        FEdit->setText(QStringLiteral("0"));
    FItem = WidgetItem(FEdit);
    Panel->RegisterItem(this, FItem, TDynItemKind::Edit);
    const auto take = [this] {
        // Cleared before the text is taken, because a handler may move the focus and so raise
        // editingFinished; with the flag still set, the same text would be accepted twice.
        FEdit->setModified(false);
        AcceptText(FEdit->text());
        if (FParam)
            FParam->FieldDone();
    };
    QObject::connect(FEdit, &QLineEdit::returnPressed, take);
    FEdit->installEventFilter(new TFieldEnterKey(FEdit, take));
    // This signal also comes when the focus merely leaves the field. The modified flag is set by
    // user edits and reset by setText, so walking through fields the program filled accepts
    // nothing.
    QObject::connect(FEdit, &QLineEdit::editingFinished, [this] {
        if (FEdit->isModified()) {
            FEdit->setModified(false);
            AcceptText(FEdit->text());
        }
    });
}

TDynTBXFieldBase::~TDynTBXFieldBase()
{
    if (FParam) {
        // The edit must go before the label. Each removal rebuilds the hints, and while the edit
        // is still registered its hint reads the caption from the label, which would already be
        // deleted.
        FParam->UnregisterItem(FItem);
        FParam->UnregisterItem(FLabel);
    }
}

QString TDynTBXFieldBase::DoGetCaption() const
{
    const QLabel *l = LabelOf(FLabel);
    return l ? l->text() : QString();
}

void TDynTBXFieldBase::DoSetCaption(const QString &Value)
{
    if (QLabel *l = LabelOf(FLabel))
        l->setText(Value);
    if (FParam)
        FParam->UpdateHints();
}

void TDynTBXFieldBase::DoSetVisible(bool Value)
{
    FLabel->setVisible(Value);
    TDynTBXControl::DoSetVisible(Value);
}

// Works on the two widgets and not on the action, and DoGetEnabled reads the edit back to match.
// Qt also reports the edit as disabled while the bar around it is disabled.
void TDynTBXFieldBase::DoSetEnabled(bool Value)
{
    FEdit->setEnabled(Value);
    FLabel->setEnabled(Value);
}

bool TDynTBXFieldBase::DoGetEnabled() const
{
    return FEdit->isEnabled();
}

int TDynTBXFieldBase::Width() const
{
    return FEdit->width();
}

void TDynTBXFieldBase::SetWidth(int Value)
{
    FEdit->setFixedWidth(Value);
}

bool TDynTBXFieldBase::ReadOnly() const
{
    return FEdit->isReadOnly();
}

void TDynTBXFieldBase::SetReadOnly(bool Value)
{
    FEdit->setReadOnly(Value);
}

TDynTBXEdit::TDynTBXEdit(TDynTBXParameters *Panel)
    : TDynTBXItem(Panel, TextEditWidth, false)
{
}

void TDynTBXEdit::SetText(const QString &Value)
{
    FText = Value;
    FEdit->setText(Value);
}

void TDynTBXEdit::AcceptText(const QString &Text)
{
    // The before-change handler runs while FText still holds the old text, so it can save the
    // state to return to. The numeric fields keep the same order.
    DoBeforeChange();
    FText = Text;
    DoChange();
}

TDynTBXNumEdit::TDynTBXNumEdit(TDynTBXParameters *Panel)
    : TDynTBXFieldBase(Panel, NumEditWidth, true)
{
    AutoFocus = true;
    FEdit->installEventFilter(new TNumEditKeys(FEdit, &FFixed));
}

void TDynTBXFloat::SetValue(double Value)
{
    // FValue keeps the full number and only the text is formatted. Since setText also resets the
    // modified flag, leaving the field later does not read the shortened text back and lose
    // digits.
    FValue = Value;
    FEdit->setText(FParam ? FParam->FormatNumber(Value) : QString::number(Value));
}

void TDynTBXFloat::AcceptText(const QString &Text)
{
    // An empty text frees the field without a change event; FValue keeps the last number although
    // the field shows nothing.
    if (Text.trimmed().isEmpty()) {
        FFixed = false;
        return;
    }
    double v = 0;
    if (!DynReadNumber(Text, v)) {
        // Refused: the field shows the value it holds.
        SetValue(FValue);
        return;
    }
    DoBeforeChange();
    FValue = v;
    // Set before the change handler, which can then tell a typed value by Fixed().
    FFixed = true;
    SetValue(v);
    DoChange();
}

void TDynTBXInteger::SetValue(int Value)
{
    FValue = Value;
    FEdit->setText(QString::number(Value));
}

// Sorts a typed text into four cases: empty frees the field; an unfit text in a whole-only field
// goes to the handlers as refused; an unreadable text elsewhere restores the old number; anything
// else is rounded and taken.
void TDynTBXInteger::AcceptText(const QString &Text)
{
    if (Text.trimmed().isEmpty()) {
        FFixed = false;
        return;
    }
    double v = 0;
    const bool read = DynReadNumber(Text, v) && !std::isnan(v);
    // In a whole-only field "2.5" is refused, since it differs from its rounded value, and so is a
    // word. An infinite value is not refused here but goes on to the conversion below.
    if (FWholeOnly && (!read || (std::isfinite(v) && v != std::round(v)))) {
        // The tool refuses it with its message and shows its count again.
        FWhole = false;
        // Whole() is false only while these two handlers run. FValue and the fixed flag are
        // untouched, so the handler still reads the last accepted number.
        DoBeforeChange();
        DoChange();
        FWhole = true;
        return;
    }
    if (!read) {
        SetValue(FValue);
        return;
    }
    // A number beyond the integers goes on as the nearest one, for the tool
    // to refuse with its field's bounds: dropped here, it went without a word.
    // The field keeps the typed text meanwhile, not a number nobody typed.
    int n = 0;
    bool beyond = false;
    try {
        n = RoundInt(v);
    } catch (const ERangeError &) {
        // A typed 3000000000 that RoundInt rejects becomes 2147483647, and -3000000000 becomes
        // -2147483648.
        n = v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        beyond = true;
    }
    DoBeforeChange();
    FFixed = true;
    if (beyond)
        FValue = n;
    else
        SetValue(n);
    DoChange();
}

// --- combo box ------------------------------------------------------------------------------------

TDynTBXCombo::TDynTBXCombo(TDynTBXParameters *Panel)
    : TDynTBXItem(Panel)
{
    QToolBar *bar = Panel->Bar();
    FLabel = LabelItem(bar);
    Panel->RegisterItem(this, FLabel, TDynItemKind::Other);
    FCombo = new QComboBox(bar);
    if (QLabel *l = LabelOf(FLabel))
        l->setBuddy(FCombo);
    FCombo->setMaxVisibleItems(ComboDropDownLines);
    FItem = WidgetItem(FCombo);
    Panel->RegisterItem(this, FItem, TDynItemKind::Combo);
    // The activated signal comes for a user's choice, also when the same entry is picked again,
    // and not when the program sets the index.
    QObject::connect(FCombo, &QComboBox::activated, [this](int) { ComboSelect(); });
}

TDynTBXCombo::~TDynTBXCombo()
{
    if (FParam) {
        // Same order as for the fields: the hint of the combo reads the label, so the label goes
        // last.
        FParam->UnregisterItem(FItem);
        FParam->UnregisterItem(FLabel);
    }
}

void TDynTBXCombo::ComboSelect()
{
    DoChange();
    // The keyboard goes back to the window's view.
    if (FParam)
        FParam->FieldDone();
}

int TDynTBXCombo::ItemIndex() const
{
    return FCombo->currentIndex();
}

void TDynTBXCombo::SetItemIndex(int Value)
{
    FCombo->setCurrentIndex(Value);
}

QString TDynTBXCombo::Text() const
{
    return FCombo->currentText();
}

// A text that is not in the list clears the selection of a plain list (index -1), while an
// editable box shows it as typed text.
void TDynTBXCombo::SetText(const QString &Value)
{
    const int i = FCombo->findText(Value);
    if (i >= 0 || !FCombo->isEditable())
        FCombo->setCurrentIndex(i);
    else
        FCombo->setEditText(Value);
}

bool TDynTBXCombo::DropDownList() const
{
    return !FCombo->isEditable();
}

void TDynTBXCombo::SetDropDownList(bool Value)
{
    FCombo->setEditable(!Value);
}

QStringList TDynTBXCombo::Items() const
{
    QStringList r;
    for (int i = 0; i < FCombo->count(); ++i)
        r << FCombo->itemText(i);
    return r;
}

int TDynTBXCombo::AddItem(const QString &Value)
{
    FCombo->addItem(Value);
    return FCombo->count() - 1;
}

void TDynTBXCombo::DeleteItem(int Index)
{
    // Qt ignores an index outside the list.
    FCombo->removeItem(Index);
}

QString TDynTBXCombo::DoGetCaption() const
{
    const QLabel *l = LabelOf(FLabel);
    return l ? l->text() : QString();
}

void TDynTBXCombo::DoSetCaption(const QString &Value)
{
    if (QLabel *l = LabelOf(FLabel))
        l->setText(Value);
}

void TDynTBXCombo::DoSetVisible(bool Value)
{
    FLabel->setVisible(Value);
    TDynTBXControl::DoSetVisible(Value);
}

void TDynTBXCombo::DoSetEnabled(bool Value)
{
    FCombo->setEnabled(Value);
    FLabel->setEnabled(Value);
}

int TDynTBXCombo::Width() const
{
    return FCombo->width();
}

void TDynTBXCombo::SetWidth(int Value)
{
    FCombo->setFixedWidth(Value);
}

// --- position item --------------------------------------------------------------------------------

TDynTBXPos::TDynTBXPos(QLineEdit *EditX, QLineEdit *EditY, QLineEdit *EditZ)
{
    // Any of the three edits may be null; the coordinate is then kept without being shown. The
    // edits belong to someone else and their connections point to this object, so it must live as
    // long as they can report Enter.
    QLineEdit *edits[3] = {EditX, EditY, EditZ};
    for (int axis = 0; axis < 3; ++axis) {
        FEdit[axis] = edits[axis];
        Set(axis, 0);
        if (edits[axis])
            QObject::connect(edits[axis], &QLineEdit::returnPressed, [this, axis] { Accept(axis); });
    }
}

void TDynTBXPos::Set(int Axis, double Value)
{
    FPos[Axis] = Value;
    if (FEdit[Axis])
        FEdit[Axis]->setText(DynFormatNumber(Value, FPrecisionDigitsCount));
}

// Runs on Enter only, so a text left in the edit without Enter does not become the position. An
// unreadable text is replaced by the stored coordinate, with no change event.
void TDynTBXPos::Accept(int Axis)
{
    double v = 0;
    if (!DynReadNumber(FEdit[Axis]->text(), v)) {
        Set(Axis, FPos[Axis]);
        return;
    }
    // The typed text stays as typed.
    FPos[Axis] = v;
    if (OnChange)
        OnChange(this);
}

// --- the panel ------------------------------------------------------------------------------------

TDynTBXParameters::TDynTBXParameters(QToolBar *Bar, IDynPos *Pos)
    : FBar(Bar), FPopup(std::make_unique<QMenu>()), FDynPos(Pos)
{
    // Far from the indices fixed groups of the same bar use.
    FGroupIndex = 65535 + int(QRandomGenerator::global()->bounded(65535));
    // The two separators divide the menu into its three sections: top entries are inserted before
    // everything, middle ones before the second separator, and bottom ones at the end.
    FPopupSep1 = FPopup->addSeparator();
    FPopupSep2 = FPopup->addSeparator();
}

TDynTBXParameters::~TDynTBXParameters()
{
    // Keeps UnregisterItem and UpdateHints from working on the list while it is taken apart.
    FDestroying = true;
    // Controls that outlive the panel keep no way back to it.
    for (const TRegItem &r : FItems)
        r.Control->FParam = nullptr;
    // With FParam cleared above, the destructors of the controls leave these actions alone, so
    // each is deleted once. That is why the kept controls are released last.
    for (const TRegItem &r : FItems)
        delete r.Item;
    FItems.clear();
    FKept.clear();
}

QToolBar *TDynTBXParameters::Bar() const noexcept
{
    return FBar;
}

// Decides who owns a control that the caller knows by a plain pointer. Holder may take it by
// returning true, and must then have stored a copy of the shared pointer, or the returned pointer
// dangles as soon as this function ends. Otherwise the panel keeps the control in FKept until
// ReleaseItem or its own end.
template <class T>
T *TDynTBXParameters::Keep(std::shared_ptr<T> Control)
{
    T *r = Control.get();
    if (!Holder || !Holder(Control))
        FKept.push_back(std::move(Control));
    return r;
}

IDynSeparator *TDynTBXParameters::AddSeparator()
{
    return Keep(NewSeparator());
}

IDynButton *TDynTBXParameters::AddButton(const QString &Caption)
{
    return Keep(NewButton(Caption));
}

IDynInteger *TDynTBXParameters::AddInteger(const QString &Caption, int Value)
{
    return Keep(NewInteger(Caption, Value));
}

IDynFloat *TDynTBXParameters::AddFloat(const QString &Caption, double Value)
{
    return Keep(NewFloat(Caption, Value));
}

// The New functions leave ownership to the caller, unlike the Add functions that go through Keep:
// when the last shared pointer goes, the item leaves the bar.
std::shared_ptr<TDynTBXSeparator> TDynTBXParameters::NewSeparator()
{
    return std::make_shared<TDynTBXSeparator>(this, false);
}

std::shared_ptr<TDynTBXButton> TDynTBXParameters::NewButton(const QString &Caption)
{
    auto b = std::make_shared<TDynTBXButton>(this);
    if (!Caption.isEmpty())
        b->DoSetCaption(Caption);
    return b;
}

std::shared_ptr<TDynTBXLabelButton> TDynTBXParameters::NewLabelButton()
{
    return std::make_shared<TDynTBXLabelButton>(this);
}

std::shared_ptr<TDynTBXInteger> TDynTBXParameters::NewInteger(const QString &Caption, int Value)
{
    auto f = std::make_shared<TDynTBXInteger>(this);
    f->DoSetCaption(Caption);
    f->SetValue(Value);
    return f;
}

std::shared_ptr<TDynTBXFloat> TDynTBXParameters::NewFloat(const QString &Caption, double Value)
{
    auto f = std::make_shared<TDynTBXFloat>(this);
    f->DoSetCaption(Caption);
    f->SetValue(Value);
    return f;
}

std::shared_ptr<TDynTBXEdit> TDynTBXParameters::NewEdit(const QString &Caption)
{
    auto e = std::make_shared<TDynTBXEdit>(this);
    e->DoSetCaption(Caption);
    return e;
}

std::shared_ptr<TDynTBXCombo> TDynTBXParameters::NewCombo()
{
    return std::make_shared<TDynTBXCombo>(this);
}

std::shared_ptr<TDynTBXMaterialEdit> TDynTBXParameters::NewMaterial(IFurnMaterialBase *Base)
{
    return std::make_shared<TDynTBXMaterialEdit>(this, Base);
}

std::shared_ptr<TDynTBXButtMaterialEdit> TDynTBXParameters::NewButtMaterial(IButtMaterialBase *Base)
{
    return std::make_shared<TDynTBXButtMaterialEdit>(this, Base);
}

namespace {
// A button of a popup group: the panel places its item.
class TDynTBXPopupButton : public TDynTBXButton
{
public:
    explicit TDynTBXPopupButton(TDynTBXParameters *Panel) : TDynTBXButton(Panel, TPopupTag{}) {}
};
} // namespace

std::shared_ptr<TDynTBXButton> TDynTBXParameters::AddPopupTopButton(const QString &Caption)
{
    auto b = std::make_shared<TDynTBXPopupButton>(this);
    b->DoSetCaption(Caption);
    const QList<QAction *> all = FPopup->actions();
    // Goes before the first entry, so later items stand above earlier ones: adding A and then B
    // shows B, A.
    FPopup->insertAction(all.isEmpty() ? nullptr : all.first(), b->Item());
    return b;
}

std::shared_ptr<TDynTBXButton> TDynTBXParameters::AddPopupMiddleButton(const QString &Caption)
{
    auto b = std::make_shared<TDynTBXPopupButton>(this);
    b->DoSetCaption(Caption);
    // Goes right before the second separator, so middle items keep the order they were added in.
    FPopup->insertAction(FPopupSep2, b->Item());
    return b;
}

std::shared_ptr<TDynTBXButton> TDynTBXParameters::AddPopupBottomButton(const QString &Caption)
{
    auto b = std::make_shared<TDynTBXPopupButton>(this);
    b->DoSetCaption(Caption);
    FPopup->addAction(b->Item());
    return b;
}

std::shared_ptr<TDynTBXSeparator> TDynTBXParameters::NewPopupMiddleSeparator()
{
    auto s = std::make_shared<TDynTBXSeparator>(this, true);
    FPopup->insertAction(FPopupSep2, s->Item());
    return s;
}

std::shared_ptr<TDynTBXSeparator> TDynTBXParameters::NewPopupBottomSeparator()
{
    auto s = std::make_shared<TDynTBXSeparator>(this, true);
    FPopup->addAction(s->Item());
    return s;
}

// Null entries are skipped. If the first one is null, no button is checked here.
void TDynTBXParameters::SetRadioGroup(const std::vector<TDynTBXButton *> &Buttons)
{
    const int group = NextGroupIndex();
    if (!Buttons.empty() && Buttons.front())
        Buttons.front()->SetChecked(true);
    for (TDynTBXButton *b : Buttons) {
        if (!b)
            continue;
        b->SetGroupIndex(group);
        b->SetRadioItem(true);
        b->SetAutoCheck(true);
    }
}

IDynButton *TDynTBXParameters::AddPopupTopItem(const QString &Caption)
{
    return Keep(AddPopupTopButton(Caption));
}

IDynButton *TDynTBXParameters::AddPopupMiddleItem(const QString &Caption)
{
    return Keep(AddPopupMiddleButton(Caption));
}

IDynButton *TDynTBXParameters::AddPopupBottomItem(const QString &Caption)
{
    return Keep(AddPopupBottomButton(Caption));
}

IDynSeparator *TDynTBXParameters::AddPopupMiddleSeparator()
{
    return Keep(NewPopupMiddleSeparator());
}

IDynSeparator *TDynTBXParameters::AddPopupBottomSeparator()
{
    return Keep(NewPopupBottomSeparator());
}

void TDynTBXParameters::SetRadioGroup(const std::vector<IDynButton *> &Buttons)
{
    std::vector<TDynTBXButton *> own;
    own.reserve(Buttons.size());
    for (IDynButton *b : Buttons)
        own.push_back(dynamic_cast<TDynTBXButton *>(b));
    // Buttons of another class have become null in the list, which the other overload skips.
    SetRadioGroup(own);
}

void TDynTBXParameters::ReleaseItem(IDynControl *Item)
{
    if (!Item)
        return;
    // Looks only among the controls the panel itself keeps, so an item that Holder took is ignored
    // just like a foreign one. The interface pointers are compared, because that is what the
    // caller was given.
    auto it = std::find_if(FKept.begin(), FKept.end(),
                           [Item](const std::shared_ptr<TDynTBXControl> &C) { return C->AsDynControl() == Item; });
    if (it == FKept.end())
        return;
    // The control may run the caller's code while it leaves the bar: take it
    // out of the list first.
    std::shared_ptr<TDynTBXControl> gone = std::move(*it);
    FKept.erase(it);
}

void TDynTBXParameters::PopupMenu(int X, int Y)
{
    FPopup->popup(QPoint(X, Y));
}

void TDynTBXParameters::SetPrecisionDigitsCount(int Value)
{
    FPrecisionDigitsCount = Value;
    // Only this panel's own kind of position item takes the count; another implementation of
    // IDynPos keeps its format.
    if (auto *p = dynamic_cast<TDynTBXPos *>(FDynPos))
        p->SetPrecisionDigitsCount(Value);
}

void TDynTBXParameters::BeginUpdate()
{
    // Brackets may be nested: only the outermost one stops the painting of the bar. Two calls here
    // and two of EndUpdate take the counter through 1, 2, 1, 0.
    if (FLockUpdateCount++ == 0 && FBar)
        FBar->setUpdatesEnabled(false);
}

void TDynTBXParameters::EndUpdate()
{
    // A surplus call is ignored, so the counter never drops below zero. The hints are rebuilt
    // after it reaches zero, since UpdateHints does nothing while it is positive.
    if (FLockUpdateCount > 0 && --FLockUpdateCount == 0) {
        if (FBar)
            FBar->setUpdatesEnabled(true);
        UpdateHints();
    }
}

void TDynTBXParameters::Activate()
{
    if (!FBar)
        return;
    const QList<QAction *> all = FBar->actions();
    for (int i = 1; i < all.size(); ++i)
        all[i]->setVisible(false);
    for (size_t i = 1; i < FItems.size(); ++i) {
        const TRegItem &r = FItems[i];
        bool visible = r.Control->DoGetVisible();
        r.Item->setVisible(visible);
    }
    UpdateHints();
}

// One control may register several items, such as a label and its edit. The control is usually
// still under construction here, and UpdateHints asks it for its caption, so whatever the caption
// is read from must already exist.
void TDynTBXParameters::RegisterItem(TDynTBXControl *Control, QAction *Item, TDynItemKind Kind)
{
    if (FBar)
        FBar->addAction(Item);
    FItems.push_back({Item, Control, Kind});
    if (Kind == TDynItemKind::Button)
        Control->FItem = Item;
    UpdateHints();
}

void TDynTBXParameters::UnregisterItem(QAction *Item)
{
    if (FDestroying)
        return;
    const auto it = std::find_if(FItems.begin(), FItems.end(), [Item](const TRegItem &r) { return r.Item == Item; });
    if (it == FItems.end())
        return;
    // The entry leaves the list before the action is deleted, so the rebuilding of the hints below
    // cannot reach an action or a control that is going away.
    FItems.erase(it);
    // The highlighted edit dies with its widget item, so the pointer to it must be dropped before
    // the delete.
    if (FHighlighted && qobject_cast<QWidgetAction *>(Item) &&
        static_cast<QWidgetAction *>(Item)->defaultWidget() == FHighlighted)
        FHighlighted = nullptr;
    delete Item;
    UpdateHints();
}

// A control's own shortcut wins. Otherwise visible buttons are numbered Shift+1 to Shift+9, and
// fields and combo boxes together Alt+1 to Alt+9. Controls with their own shortcut are not
// counted: if the second of three buttons has one, the third gets Shift+2. A tenth item, a hidden
// one, a label or a separator gets none.
QKeySequence TDynTBXParameters::GetControlShortCut(const QAction *Item) const
{
    const auto it = std::find_if(FItems.begin(), FItems.end(), [Item](const TRegItem &r) { return r.Item == Item; });
    if (it == FItems.end())
        return {};
    const TDynItemKind kind = it->Kind;
    if (kind != TDynItemKind::Button && kind != TDynItemKind::Edit && kind != TDynItemKind::Combo)
        return {};
    if (!it->Control->ShortCut().isEmpty())
        return it->Control->ShortCut();
    const bool button = kind == TDynItemKind::Button;
    int counter = 1;
    for (const TRegItem &r : FItems) {
        const bool sameClass = button ? r.Kind == TDynItemKind::Button
                                      : (r.Kind == TDynItemKind::Edit || r.Kind == TDynItemKind::Combo);
        if (!sameClass || !r.Item->isVisible())
            continue;
        if (r.Item == Item) {
            if (counter > 9)
                return {};
            return QKeySequence((button ? Qt::SHIFT : Qt::ALT) | Qt::Key(Qt::Key_0 + counter));
        }
        if (r.Control->ShortCut().isEmpty())
            ++counter;
    }
    return {};
}

// Joins the hint text, or the caption when there is none, with the shortcut in brackets, for
// instance "Length (Alt+1)".
QString TDynTBXParameters::HintOf(const QAction *Item) const
{
    const auto it = std::find_if(FItems.begin(), FItems.end(), [Item](const TRegItem &r) { return r.Item == Item; });
    if (it == FItems.end())
        return {};
    QString hint = it->Control->Hint();
    if (hint.isEmpty())
        hint = it->Control->DoGetCaption();
    const QKeySequence key = GetControlShortCut(Item);
    if (!key.isEmpty())
        hint += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
    return hint;
}

void TDynTBXParameters::UpdateHints()
{
    // Each hint walks the whole item list again, so adding many items is best bracketed by
    // BeginUpdate and EndUpdate, which leaves one rebuild at the end.
    if (FLockUpdateCount > 0 || FDestroying)
        return;
    for (const TRegItem &r : FItems) {
        if (r.Kind == TDynItemKind::Other)
            continue;
        const QString hint = HintOf(r.Item);
        r.Item->setToolTip(hint);
        // A field's widget covers its action on the bar and shows its own tool tip, so it needs
        // the text too.
        if (auto *wa = qobject_cast<QWidgetAction *>(r.Item))
            wa->defaultWidget()->setToolTip(hint);
    }
}

QIcon TDynTBXParameters::Image(int Index) const
{
    return Images ? Images(Index) : QIcon();
}

void TDynTBXParameters::FieldDone()
{
    if (OnFieldDone)
        OnFieldDone();
}

// At most one edit carries the frame: the previous one loses its style sheet first, and null just
// removes the frame.
void TDynTBXParameters::Highlight(QLineEdit *Edit)
{
    if (FHighlighted == Edit)
        return;
    if (FHighlighted)
        FHighlighted->setStyleSheet(QString());
    FHighlighted = Edit;
    if (Edit)
        Edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(highlight); }"));
}

// Finds a field in one of two ways. An Index from 0 counts visible fields and combo boxes, so 2
// means the third. A negative Index looks for the first visible numeric field with AutoFocus whose
// value is not fixed. Enter moves the keyboard there; without it an edit is only highlighted.
// False means nothing matched.
bool TDynTBXParameters::EditSearch(int Index, QChar Char, bool Enter)
{
    const bool automatic = Index < 0;
    int index = automatic ? 0 : Index;
    bool candidates = false;
    for (const TRegItem &r : FItems) {
        if (!r.Item->isVisible())
            continue;
        auto *field = dynamic_cast<TDynTBXFieldBase *>(r.Control);
        if (r.Kind == TDynItemKind::Edit && field) {
            auto *num = dynamic_cast<TDynTBXNumEdit *>(field);
            if (automatic && !(num && num->AutoFocus))
                continue;
            candidates = true;
            if (--index >= 0)
                continue;
            if (automatic && num->FFixed) {
                index = 0;
                continue;
            }
            Highlight(field->Edit());
            if (Enter) {
                QLineEdit *e = field->Edit();
                e->setFocus(Qt::ShortcutFocusReason);
                // Without a character the whole text is selected, ready to be typed over. With
                // one, that character replaces the text and typing goes on behind it.
                if (Char.isNull()) {
                    e->selectAll();
                } else {
                    e->setText(QString(Char));
                    e->setCursorPosition(1);
                    // setText has just reset this flag; without setting it again, a single typed
                    // digit would be lost when the focus leaves the field.
                    e->setModified(true);
                }
            }
            return true;
        }
        if (!automatic && r.Kind == TDynItemKind::Combo) {
            if (--index >= 0)
                continue;
            if (Enter) {
                auto *combo = static_cast<TDynTBXCombo *>(r.Control)->ComboBox();
                combo->setFocus(Qt::ShortcutFocusReason);
                if (!combo->isEditable())
                    combo->showPopup();
                else if (combo->lineEdit())
                    combo->lineEdit()->selectAll();
            }
            return true;
        }
    }
    // All candidates hold typed values, so the round starts again: with two fixed fields, the next
    // digit goes to the first. The flag is cleared in every visible numeric field, also those
    // without AutoFocus. Since a candidate exists, the repeated search finds it and does not
    // recurse further.
    if (automatic && candidates) {
        for (const TRegItem &r : FItems)
            if (auto *num = dynamic_cast<TDynTBXNumEdit *>(r.Control); num && r.Item->isVisible())
                num->FFixed = false;
        return EditSearch(-1, Char, Enter);
    }
    return false;
}

// Clearing a check this way runs no handlers, because the buttons listen to clicks and not to
// changes of the check.
void TDynTBXParameters::UncheckGroup(int Group, const TDynTBXButton *Except)
{
    for (const TRegItem &r : FItems)
        if (r.Kind == TDynItemKind::Button && r.Control != Except)
            if (auto *b = static_cast<TDynTBXButton *>(r.Control); b->RadioItem() && b->GroupIndex() == Group)
                b->SetChecked(false);
}

bool TDynTBXParameters::ActivateEditControl(int Index, QChar Char)
{
    return EditSearch(Index, Char, true);
}

// Shows where the next typed character would go without moving the focus. It is not a pure query:
// when all candidates are fixed, the search clears their fixed flags.
bool TDynTBXParameters::MarkAutoFocusEdit()
{
    return EditSearch(-1, QChar(), false);
}

// Index counts from 0 over the same buttons as the automatic shortcuts, so Shift+1 belongs to
// Index 0. A disabled button is counted as well; triggering it does nothing, yet the result is
// true.
bool TDynTBXParameters::ClickButton(int Index)
{
    for (const TRegItem &r : FItems) {
        if (r.Kind != TDynItemKind::Button || !r.Item->isVisible() || !r.Control->ShortCut().isEmpty())
            continue;
        if (Index-- > 0)
            continue;
        auto *b = static_cast<TDynTBXButton *>(r.Control);
        if (b->HasSubMenu() && FBar) {
            if (auto *tb = qobject_cast<QToolButton *>(FBar->widgetForAction(r.Item)))
                tb->showMenu();
        } else {
            r.Item->trigger();
        }
        // Leaves the loop at once, because the handlers of the click may add or remove items and
        // so invalidate the walk over FItems.
        return true;
    }
    return false;
}
