// The parameter panel of a window as an action sees it: a bracket around
// replacing actions and the item that shows the 3D cursor. The door wizard's
// panel implements it; an action may run without a panel.
#pragma once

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
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // The 3D cursor item of the panel (owned by the panel), nil when none.
    virtual IDynPos *Pos() = 0;
};
