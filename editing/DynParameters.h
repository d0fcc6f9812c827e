// The parameter panel of a window as an action sees it: numeric fields,
// buttons and separators an action adds for its steps, the item that shows
// the 3D cursor, and a bracket around replacing actions. The door wizard's
// panel implements it; an action may run without a panel.
#pragma once

#include "platform/Events.h"

#include <QString>

#include <functional>
#include <vector>

class IDynControl;

// Called with the item: for a button on a user's click only, for a numeric
// field when a typed text was accepted; never for values the program sets.
using TDynChangeEvent = TMethod<IDynControl *>;

class IDynControl
{
public:
    virtual ~IDynControl() = default;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual int Tag() const = 0;
    virtual void SetTag(int Value) = 0;
    virtual void SetOnChange(const TDynChangeEvent &Handler) = 0;
    // The item takes the keyboard focus for typed values (numeric fields
    // have it from creation).
    virtual bool AutoFocus() const = 0;
    virtual void SetAutoFocus(bool Value) = 0;
    virtual void SetHint(const QString &Value) = 0;
};

class IDynSeparator : public IDynControl
{
};

class IDynButton : public IDynControl
{
public:
    virtual bool Checked() const = 0;
    // Calls no change handler.
    virtual void SetChecked(bool Value) = 0;
    // The button toggles its check on a click.
    virtual void SetAutoCheck(bool Value) = 0;
    // A picture of the panel's image list; -1 shows none.
    virtual int ImageIndex() const { return -1; }
    virtual void SetImageIndex(int) {}
    // Picture and caption both (false: the picture alone when there is one).
    virtual bool ShowText() const = 0;
    virtual void SetShowText(bool Value) = 0;
    // A parameterless action run on a user's click, after the change handler.
    virtual void SetOnClick(const std::function<void()> &Handler) = 0;
    // Display mode, picture, auto check, check and radio state, visibility,
    // tag, click and change handlers of Source; not the caption. A button of
    // another panel kind gives what its interface shows.
    virtual void Assign(const IDynButton &Source) = 0;
};

// A numeric field. Fixed: the user typed a value that was accepted; the
// Delete key or an empty text clears it, and so may the program.
class IDynFloat : public IDynControl
{
public:
    virtual double Value() const = 0;
    // Shows the value; not a typed one (the fixed flag stays) and no change event.
    virtual void SetValue(double Value) = 0;
    virtual bool Fixed() const = 0;
    virtual void SetFixed(bool Value) = 0;
    virtual void SetReadOnly(bool Value) = 0;
};

class IDynInteger : public IDynControl
{
public:
    virtual int Value() const = 0;
    virtual void SetValue(int Value) = 0;
    virtual bool Fixed() const = 0;
    virtual void SetFixed(bool Value) = 0;
    virtual void SetReadOnly(bool Value) = 0;
    // A field of whole numbers only: a typed text that reads as no whole
    // number (a fraction, a word) goes on to the change handler with the
    // value unchanged and Whole() false, for the tool to refuse with its
    // field's message. Other fields round a fraction and drop a word.
    virtual void SetWholeOnly(bool) {}
    virtual bool Whole() const { return true; }
};

class IDynPos
{
public:
    virtual ~IDynPos() = default;
    virtual double X() const = 0;
    virtual double Y() const = 0;
    virtual double Z() const = 0;
    virtual void SetX(double Value) = 0;
    virtual void SetY(double Value) = 0;
    virtual void SetZ(double Value) = 0;
};

class IDynParameters
{
public:
    virtual ~IDynParameters() = default;
    // Items are owned by the panel.
    virtual IDynSeparator *AddSeparator() = 0;
    virtual IDynButton *AddButton(const QString &Caption) = 0;
    virtual IDynInteger *AddInteger(const QString &Caption, int Value) = 0;
    virtual IDynFloat *AddFloat(const QString &Caption, double Value) = 0;
    // The first visible numeric field with auto focus that is not fixed
    // takes the keyboard focus.
    virtual void Activate() = 0;
    // Decimals the panel shows.
    virtual int DecimalsCount() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Sets the decimals; the position item shows its values with them too.
    virtual void SetDecimalsCount(int Value) = 0;
    // The 3D cursor item of the panel, nil when none.
    virtual IDynPos *Pos() = 0;

    // The context menu has three sections: items go to the front of the top
    // one, or to the end of the middle or bottom one.
    virtual IDynButton *AddPopupTopItem(const QString &Caption) = 0;
    virtual IDynButton *AddPopupMiddleItem(const QString &Caption) = 0;
    virtual IDynButton *AddPopupBottomItem(const QString &Caption) = 0;
    virtual IDynSeparator *AddPopupMiddleSeparator() = 0;
    virtual IDynSeparator *AddPopupBottomSeparator() = 0;
    // One radio group of the buttons (a new group per call); the first is
    // checked and each checks itself on a click.
    virtual void SetRadioGroup(const std::vector<IDynButton *> &Buttons) = 0;
    // Opens the context menu at a screen point.
    virtual void PopupMenu(int X, int Y) = 0;
    // The caller is done with an item it asked for: the panel takes it off
    // and frees it. Items of another panel are ignored.
    virtual void ReleaseItem(IDynControl *Item) = 0;
};

// BeginUpdate and EndUpdate of a panel (none: nothing) around a scope,
// EndUpdate also when the scope is left by an exception.
class TDynUpdateGuard
{
public:
    explicit TDynUpdateGuard(IDynParameters *P) : FParams(P)
    {
        if (FParams)
            FParams->BeginUpdate();
    }
    ~TDynUpdateGuard()
    {
        if (FParams)
            FParams->EndUpdate();
    }
    TDynUpdateGuard(const TDynUpdateGuard &) = delete;
    TDynUpdateGuard &operator=(const TDynUpdateGuard &) = delete;

private:
    IDynParameters *FParams;
};
