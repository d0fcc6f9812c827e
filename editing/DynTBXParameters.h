// The tools' parameter panel on a toolbar: buttons (plain, radio, with a
// drop-down of sub-buttons), numeric and text fields, combo boxes, material
// pickers, separators and the entries of the panel's context menu. Every
// control is held by std::shared_ptr and leaves the bar when its last holder
// lets it go. Controls that the action framework asks for through
// IDynParameters are handed to the panel's holder (the page gives them to the
// tool that is being made), or kept by the panel itself without one.
//
// The panel numbers its items for the keyboard: the first nine visible
// buttons read Shift+1 ... Shift+9 in their hints, the first nine visible
// input fields (combo boxes among them) Alt+1 ... Alt+9. A typed character
// starts input in the first numeric field with auto focus that waits for a
// value; once every one has a value the round starts again from the first.
// Main thread only.
#pragma once

#include "editing/DynParameters.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IButtMaterial;
class IButtMaterialBase;
class IFurnMaterial;
class IFurnMaterialBase;
class QAction;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;
class TDynTBXParameters;

using TDynClickPredicate = std::function<void()>;

// The kind of a registered toolbar item, as the keyboard numbering and the
// edit search tell them apart.
enum class TDynItemKind { Button, Edit, Combo, Other };

// What every control of the panel has, whatever interface it shows.
class TDynTBXControl
{
public:
    explicit TDynTBXControl(TDynTBXParameters *Panel) : FParam(Panel) {}
    virtual ~TDynTBXControl();
    TDynTBXControl(const TDynTBXControl &) = delete;
    TDynTBXControl &operator=(const TDynTBXControl &) = delete;

    TDynTBXParameters *Panel() const noexcept { return FParam; }
    // The control's main item (on the bar, in a menu or in a popup group).
    QAction *Item() const noexcept { return FItem; }

    virtual bool DoGetEnabled() const;
    virtual void DoSetEnabled(bool Value);
    // The control's own visibility, not the bar's.
    bool DoGetVisible() const noexcept { return FVisible; }
    virtual void DoSetVisible(bool Value);
    virtual QString DoGetCaption() const;
    virtual void DoSetCaption(const QString &Value);
    int DoGetTag() const noexcept { return FTag; }
    void DoSetTag(int Value) noexcept { FTag = Value; }
    virtual void DoSetHint(const QString &Value);
    QString Hint() const { return FHint; }
    // A shortcut of the control's own; an item with one is not numbered.
    QKeySequence ShortCut() const { return FShortCut; }
    void SetShortCut(const QKeySequence &Value);
    virtual int Width() const { return 0; }
    virtual void SetWidth(int) {}

    // Runs before a typed value is taken (fields) or before the change event.
    TDynChangeEvent BeforeChange;
    TDynChangeEvent OnChange;
    bool AutoFocus = false;

    // The control as the framework knows it.
    virtual IDynControl *AsDynControl() = 0;

protected:
    void DoChange();
    void DoBeforeChange();
    // The panel went first: items are gone with the bar.
    friend class TDynTBXParameters;
    TDynTBXParameters *FParam;
    QAction *FItem = nullptr;
    QString FHint;
    QKeySequence FShortCut;
    int FTag = 0;
    bool FVisible = true;
};

// The framework's interface I over the common state of Base.
template <class I, class Base = TDynTBXControl>
class TDynTBXItem : public I, public Base
{
public:
    using Base::Base;
    bool Enabled() const override { return this->DoGetEnabled(); }
    void SetEnabled(bool Value) override { this->DoSetEnabled(Value); }
    bool Visible() const override { return this->DoGetVisible(); }
    void SetVisible(bool Value) override { this->DoSetVisible(Value); }
    QString Caption() const override { return this->DoGetCaption(); }
    void SetCaption(const QString &Value) override { this->DoSetCaption(Value); }
    int Tag() const override { return this->DoGetTag(); }
    void SetTag(int Value) override { this->DoSetTag(Value); }
    void SetOnChange(const TDynChangeEvent &Handler) override { this->OnChange = Handler; }
    bool AutoFocus() const override { return Base::AutoFocus; }
    void SetAutoFocus(bool Value) override { Base::AutoFocus = Value; }
    void SetHint(const QString &Value) override { this->DoSetHint(Value); }
    IDynControl *AsDynControl() override { return this; }
};

class TDynTBXSeparator : public TDynTBXItem<IDynSeparator>
{
public:
    // InPopup: a separator of a popup group, not on the bar.
    TDynTBXSeparator(TDynTBXParameters *Panel, bool InPopup);
    ~TDynTBXSeparator() override;

private:
    bool FInPopup;
};
using TDynTBXMenuSeparator = TDynTBXSeparator;

class TDynTBXButton : public TDynTBXItem<IDynButton>
{
public:
    // Owner: the button whose drop-down holds this one, or null for the bar.
    TDynTBXButton(TDynTBXParameters *Panel, TDynTBXButton *Owner = nullptr);
    ~TDynTBXButton() override;

    bool Checked() const override;
    void SetChecked(bool Value) override;
    bool AutoCheck() const;
    void SetAutoCheck(bool Value) override;
    bool RadioItem() const noexcept { return FRadioItem; }
    void SetRadioItem(bool Value) noexcept { FRadioItem = Value; }
    int GroupIndex() const noexcept { return FGroupIndex; }
    void SetGroupIndex(int Value) noexcept { FGroupIndex = Value; }
    int ImageIndex() const override { return FImageIndex; }
    void SetImageIndex(int Value) override;
    // The button shows its picture and its text.
    bool ShowText() const override { return FShowText; }
    void SetShowText(bool Value) override;
    // The drop-down is split from the button's own part.
    bool Combo() const noexcept { return FCombo; }
    void SetCombo(bool Value);
    TDynClickPredicate OnClick;
    void SetOnClick(const std::function<void()> &Handler) override { OnClick = Handler; }
    // A button of this panel kind: Assign below; another kind: what its
    // interface shows.
    void Assign(const IDynButton &Source) override;

    // Show text, picture, group, auto check, check, radio flag, visibility,
    // tag, click procedure, change and before-change events; not the caption,
    // the enabled state or the hint.
    void Assign(const TDynTBXButton &Source);
    // A button of this one's drop-down (made on first use).
    std::shared_ptr<TDynTBXButton> AddSubButton(const QString &Caption);
    bool HasSubMenu() const noexcept { return FSubMenu != nullptr; }
    QMenu *SubMenu();

    // The user's click: a radio item with auto check becomes checked; then
    // the change event and the click procedure.
    virtual void ItemClick();

protected:
    struct TPopupTag {};
    // A button of a popup group: its item is placed by the panel.
    TDynTBXButton(TDynTBXParameters *Panel, TPopupTag);
    void CreateItem();
    void UpdateLook();

    TDynTBXButton *FOwner = nullptr;
    std::unique_ptr<QMenu> FSubMenu;
    bool FRegistered = false;
    bool FRadioItem = false;
    bool FShowText = false;
    bool FCombo = false;
    int FGroupIndex = 0;
    int FImageIndex = -1;
};
using TDynTBXPopupMenuButton = TDynTBXButton;

// A label in front of a button that shows picture and text and drops down.
class TDynTBXLabelButton : public TDynTBXButton
{
public:
    explicit TDynTBXLabelButton(TDynTBXParameters *Panel);
    ~TDynTBXLabelButton() override;
    QString LabelText() const;
    void SetLabelText(const QString &Value);
    void DoSetVisible(bool Value) override;

protected:
    QAction *FLabel = nullptr;
};

// A sheet material of the materials base, chosen by a click. Without a base
// the active material is a temporary one and a click tells the user that the
// base cannot be reached.
class TDynTBXMaterialEdit : public TDynTBXLabelButton
{
public:
    TDynTBXMaterialEdit(TDynTBXParameters *Panel, IFurnMaterialBase *Base);
    std::shared_ptr<IFurnMaterial> Material() const { return FActive; }
    // The caption names the label; the button shows the material.
    QString DoGetCaption() const override { return LabelText(); }
    void DoSetCaption(const QString &Value) override { SetLabelText(Value); }
    void ItemClick() override;

private:
    void ShowActive();
    std::shared_ptr<IFurnMaterial> FActive;
    IFurnMaterialBase *FFurnDB;
};

class TDynTBXButtMaterialEdit : public TDynTBXLabelButton
{
public:
    TDynTBXButtMaterialEdit(TDynTBXParameters *Panel, IButtMaterialBase *Base);
    std::shared_ptr<IButtMaterial> Material() const { return FActive; }
    QString DoGetCaption() const override { return LabelText(); }
    void DoSetCaption(const QString &Value) override { SetLabelText(Value); }
    void ItemClick() override;

private:
    void ShowActive();
    std::shared_ptr<IButtMaterial> FActive;
    IButtMaterialBase *FFurnDB;
};

// A label followed by an input field: the common part of text and numeric
// fields. The caption, hint and visibility act on both.
class TDynTBXFieldBase : public TDynTBXControl
{
public:
    TDynTBXFieldBase(TDynTBXParameters *Panel, int FieldWidth, bool Numeric);
    ~TDynTBXFieldBase() override;
    QLineEdit *Edit() const noexcept { return FEdit; }
    QString DoGetCaption() const override;
    void DoSetCaption(const QString &Value) override;
    void DoSetVisible(bool Value) override;
    void DoSetEnabled(bool Value) override;
    bool DoGetEnabled() const override;
    int Width() const override;
    void SetWidth(int Value) override;
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // A typed text after Enter or when the field is left changed.
    virtual void AcceptText(const QString &Text) = 0;
    virtual bool IsNumeric() const { return false; }

protected:
    QAction *FLabel = nullptr;
    QLineEdit *FEdit = nullptr;
};

class TDynTBXEdit : public TDynTBXItem<IDynControl, TDynTBXFieldBase>
{
public:
    explicit TDynTBXEdit(TDynTBXParameters *Panel);
    QString Text() const { return FText; }
    void SetText(const QString &Value);
    void AcceptText(const QString &Text) override;

private:
    QString FText;
};

// A numeric field: fixed once the user entered a value into it; the Delete
// key or an empty text frees it again.
class TDynTBXNumEdit : public TDynTBXFieldBase
{
public:
    explicit TDynTBXNumEdit(TDynTBXParameters *Panel);
    bool IsNumeric() const override { return true; }
    bool FFixed = false;
};

class TDynTBXFloat : public TDynTBXItem<IDynFloat, TDynTBXNumEdit>
{
public:
    explicit TDynTBXFloat(TDynTBXParameters *Panel) : TDynTBXItem(Panel) {}
    double Value() const override { return FValue; }
    void SetValue(double Value) override;
    bool Fixed() const override { return FFixed; }
    void SetFixed(bool Value) override { FFixed = Value; }
    void SetReadOnly(bool Value) override { TDynTBXFieldBase::SetReadOnly(Value); }
    void AcceptText(const QString &Text) override;

private:
    double FValue = 0;
};

class TDynTBXInteger : public TDynTBXItem<IDynInteger, TDynTBXNumEdit>
{
public:
    explicit TDynTBXInteger(TDynTBXParameters *Panel) : TDynTBXItem(Panel) {}
    int Value() const override { return FValue; }
    void SetValue(int Value) override;
    bool Fixed() const override { return FFixed; }
    void SetFixed(bool Value) override { FFixed = Value; }
    void SetReadOnly(bool Value) override { TDynTBXFieldBase::SetReadOnly(Value); }
    void SetWholeOnly(bool Value) override { FWholeOnly = Value; }
    bool Whole() const override { return FWhole; }
    void AcceptText(const QString &Text) override;

private:
    int FValue = 0;
    bool FWholeOnly = false;
    bool FWhole = true;
};

// A label followed by a drop-down list.
class TDynTBXCombo : public TDynTBXItem<IDynControl>
{
public:
    explicit TDynTBXCombo(TDynTBXParameters *Panel);
    ~TDynTBXCombo() override;
    QComboBox *ComboBox() const noexcept { return FCombo; }
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QString Text() const;
    void SetText(const QString &Value);
    bool DropDownList() const;
    void SetDropDownList(bool Value);
    QStringList Items() const;
    int AddItem(const QString &Value);
    void DeleteItem(int Index);
    QString DoGetCaption() const override;
    void DoSetCaption(const QString &Value) override;
    void DoSetVisible(bool Value) override;
    void DoSetEnabled(bool Value) override;
    int Width() const override;
    void SetWidth(int Value) override;

private:
    void ComboSelect();
    QAction *FLabel = nullptr;
    QComboBox *FCombo = nullptr;
};

// The 3D cursor's X, Y and Z over three fields the host keeps (hidden or
// not). A typed formula sets that coordinate and runs OnChange; a text that
// does not evaluate is refused.
class TDynTBXPos : public IDynPos
{
public:
    TDynTBXPos(QLineEdit *EditX, QLineEdit *EditY, QLineEdit *EditZ);
    double X() const override { return FPos[0]; }
    double Y() const override { return FPos[1]; }
    double Z() const override { return FPos[2]; }
    void SetX(double Value) override { Set(0, Value); }
    void SetY(double Value) override { Set(1, Value); }
    void SetZ(double Value) override { Set(2, Value); }
    int PrecisionDigitsCount() const noexcept { return FPrecisionDigitsCount; }
    void SetPrecisionDigitsCount(int Value) noexcept { FPrecisionDigitsCount = Value; }
    std::function<void(TDynTBXPos *)> OnChange;

private:
    void Set(int Axis, double Value);
    void Accept(int Axis);
    QPointer<QLineEdit> FEdit[3];
    double FPos[3] = {0, 0, 0};
    int FPrecisionDigitsCount = 3;
};

// Value rounded to Digits decimals (halves to even) in the general form of
// the user's number format; ERangeError when Digits lies outside -20..20.
QString DynFormatNumber(double Value, int Digits);
// A typed formula with "." and "," both as the decimal separator.
bool DynReadNumber(const QString &Text, double &Value);

class TDynTBXParameters : public IDynParameters
{
public:
    // Bar: not owned, it must outlive the panel's items. Pos: the position
    // item, may be null.
    TDynTBXParameters(QToolBar *Bar, IDynPos *Pos);
    ~TDynTBXParameters() override;
    TDynTBXParameters(const TDynTBXParameters &) = delete;
    TDynTBXParameters &operator=(const TDynTBXParameters &) = delete;

    QToolBar *Bar() const noexcept;
    IDynPos *DynamicPos() const noexcept { return FDynPos; }
    void SetDynamicPos(IDynPos *Value) noexcept { FDynPos = Value; }
    QMenu *Popup() const noexcept { return FPopup.get(); }

    // Who holds the controls the framework asks for; false (or no holder):
    // the panel keeps the control for its own life.
    std::function<bool(std::shared_ptr<TDynTBXControl>)> Holder;
    // Pictures of the image indices; none: buttons show their text.
    std::function<QIcon(int)> Images;
    // Runs after a field took a typed value (the host gives the keyboard
    // back to its view).
    std::function<void()> OnFieldDone;

    // The framework's requests.
    IDynSeparator *AddSeparator() override;
    IDynButton *AddButton(const QString &Caption) override;
    IDynInteger *AddInteger(const QString &Caption, int Value) override;
    IDynFloat *AddFloat(const QString &Caption, double Value) override;
    void Activate() override;
    int DecimalsCount() const override { return FPrecisionDigitsCount; }
    void BeginUpdate() override;
    void EndUpdate() override;
    IDynPos *Pos() override { return FDynPos; }
    void SetDecimalsCount(int Value) override { SetPrecisionDigitsCount(Value); }
    IDynButton *AddPopupTopItem(const QString &Caption) override;
    IDynButton *AddPopupMiddleItem(const QString &Caption) override;
    IDynButton *AddPopupBottomItem(const QString &Caption) override;
    IDynSeparator *AddPopupMiddleSeparator() override;
    IDynSeparator *AddPopupBottomSeparator() override;
    void SetRadioGroup(const std::vector<IDynButton *> &Buttons) override;
    void PopupMenu(int X, int Y) override;
    void ReleaseItem(IDynControl *Item) override;

    // The panel's own: each control lives as long as a holder keeps it.
    std::shared_ptr<TDynTBXSeparator> NewSeparator();
    std::shared_ptr<TDynTBXButton> NewButton(const QString &Caption = QString());
    std::shared_ptr<TDynTBXLabelButton> NewLabelButton();
    std::shared_ptr<TDynTBXInteger> NewInteger(const QString &Caption = QString(), int Value = 0);
    std::shared_ptr<TDynTBXFloat> NewFloat(const QString &Caption = QString(), double Value = 0);
    std::shared_ptr<TDynTBXEdit> NewEdit(const QString &Caption);
    std::shared_ptr<TDynTBXCombo> NewCombo();
    std::shared_ptr<TDynTBXMaterialEdit> NewMaterial(IFurnMaterialBase *Base);
    std::shared_ptr<TDynTBXButtMaterialEdit> NewButtMaterial(IButtMaterialBase *Base);
    std::shared_ptr<TDynTBXButton> AddPopupTopButton(const QString &Caption);
    std::shared_ptr<TDynTBXButton> AddPopupMiddleButton(const QString &Caption);
    std::shared_ptr<TDynTBXButton> AddPopupBottomButton(const QString &Caption);
    std::shared_ptr<TDynTBXSeparator> NewPopupMiddleSeparator();
    std::shared_ptr<TDynTBXSeparator> NewPopupBottomSeparator();
    // A new group index; the first button is checked; all become radio items
    // that check themselves.
    void SetRadioGroup(const std::vector<TDynTBXButton *> &Buttons);

    int PrecisionDigitsCount() const noexcept { return FPrecisionDigitsCount; }
    // Also the position item's, when it is the panel's own kind.
    void SetPrecisionDigitsCount(int Value);
    QString FormatNumber(double Value) const { return DynFormatNumber(Value, FPrecisionDigitsCount); }

    // Index < 0: the first auto-focus numeric field not fixed (all fixed: all
    // freed, then the first), entered with Char typed (none: 0). Index >= 0:
    // the Index-th visible field or combo box. False when there is none.
    bool ActivateEditControl(int Index, QChar Char);
    // Marks the field typed characters would go to; false when none.
    bool MarkAutoFocusEdit();
    // The Index-th visible button without a shortcut of its own is clicked
    // (a button with a drop-down drops it down). False when there is none.
    bool ClickButton(int Index);
    // The shortcut shown for a registered item (empty: none).
    QKeySequence GetControlShortCut(const QAction *Item) const;
    // The item's hint as shown: its hint or caption, with its shortcut.
    QString HintOf(const QAction *Item) const;
    // The field marked for typed characters, or null.
    QLineEdit *HighlightedEdit() const noexcept { return FHighlighted; }
    int LockUpdateCount() const noexcept { return FLockUpdateCount; }

    // Used by the controls.
    void RegisterItem(TDynTBXControl *Control, QAction *Item, TDynItemKind Kind);
    void UnregisterItem(QAction *Item);
    void UpdateHints();
    QIcon Image(int Index) const;
    void FieldDone();
    int NextGroupIndex() { return ++FGroupIndex; }
    // Radio items of Group other than Except lose their check.
    void UncheckGroup(int Group, const TDynTBXButton *Except);

private:
    struct TRegItem
    {
        QAction *Item;
        TDynTBXControl *Control;
        TDynItemKind Kind;
    };
    template <class T>
    T *Keep(std::shared_ptr<T> Control);
    bool EditSearch(int Index, QChar Char, bool Enter);
    void Highlight(QLineEdit *Edit);

    QPointer<QToolBar> FBar;
    std::unique_ptr<QMenu> FPopup;
    QAction *FPopupSep1 = nullptr;
    QAction *FPopupSep2 = nullptr;
    int FGroupIndex;
    std::vector<TRegItem> FItems;
    std::vector<std::shared_ptr<TDynTBXControl>> FKept;
    IDynPos *FDynPos;
    int FLockUpdateCount = 0;
    int FPrecisionDigitsCount = 3;
    QPointer<QLineEdit> FHighlighted;
    bool FDestroying = false;
};
