// The parameter panel of a window as an action sees it: numeric fields,
// buttons and separators an action adds for its steps, the item that shows
// the 3D cursor, and a bracket around replacing actions. The door wizard's
// panel implements it; an action may run without a panel.
#pragma once

#include "platform/Events.h"

#include <QString>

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
    // The 3D cursor item of the panel, nil when none.
    virtual IDynPos *Pos() = 0;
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
