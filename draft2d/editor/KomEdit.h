// The edit commands: one existing line, circle, arc, spline, raster, sign or
// dimension changed in place, rubber-thread stretches, the rotation of the
// selection about an axis, line-type changes and construction lines. Each
// puts its options and value fields on the panel, keeps them in its settings
// node and hands the geometry of every step to a step routine of the
// geometry and dimension commands (KomSteps.h).
//
// The edit commands of single elements are mostly started by the default
// command from a clicked grip: the grip list holds the element and its
// `nom` the grip (1-based).
#pragma once

#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/VorCommands.h"
#include "editing/DynParameters.h"

#include <memory>

// Panel helpers of the command classes.
class TcmPanelCommand : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;

protected:
    // A button with its picture, translated caption, tag and change handler;
    // AutoCheck: it checks and unchecks itself on a click.
    IDynButton *AddOption(int Image, const char *Caption, int Tag, bool AutoCheck, bool Checked = false);
    // A value field (hidden unless Shown) whose accepted value calls Handler.
    IDynFloat *AddField(const char *Caption, bool Shown);
    IDynInteger *AddIntField(const char *Caption, bool Shown);
    // Binds the change handler of this command to an item.
    template <class C>
    void OnChange(IDynControl *Item, void (C::*Method)(IDynControl *))
    {
        if (Item)
            Item->SetOnChange(TDynChangeEvent(static_cast<C *>(this), Method));
    }
    // Is the command still the current one (a step may have ended it)?
    bool IsCurrent() const;
    static bool Entered(const IDynFloat *F);
    static bool Entered(const IDynInteger *F);
    // The grip being edited (1-based, 0 none).
    static int GripNo();
};

class TcmEditLine : public TcmPanelCommand
{
public:
    explicit TcmEditLine(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    IDynSeparator *Sep1 = nullptr, *Sep2 = nullptr;
    bool SmezhnElem = false;
    IDynButton *EditL1 = nullptr, *EditL2 = nullptr, *EditL3 = nullptr, *EditL4 = nullptr, *EditLSm = nullptr;
    IDynFloat *Length = nullptr, *Angle = nullptr;

private:
    void ButtonChange(IDynControl *Sender);
    void FieldChange(IDynControl *Sender);
    void FieldRule();
};

class TcmEditCircle : public TcmPanelCommand
{
public:
    explicit TcmEditCircle(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;

    IDynSeparator *Sep1 = nullptr, *Sep2 = nullptr;
    // 0 no thread, 1 outer, 2 inner.
    int RezbaOkr = 0;
    IDynButton *OkrOsi = nullptr, *OkrVnutrRezba = nullptr, *OkrNarRezba = nullptr;
    IDynFloat *Diametr = nullptr, *Dx = nullptr, *Dy = nullptr;

private:
    void ButtonChange(IDynControl *Sender);
    void FieldChange(IDynControl *Sender);
};

class TcmEditDug : public TcmPanelCommand
{
public:
    explicit TcmEditDug(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    IDynSeparator *Sep1 = nullptr, *Sep2 = nullptr;
    IDynButton *EditDug1 = nullptr, *EditDug2 = nullptr, *EditDug3 = nullptr, *EditDugSm = nullptr;
    IDynFloat *Angle = nullptr, *Radius = nullptr, *Dx = nullptr, *Dy = nullptr;

private:
    void ButtonChange(IDynControl *Sender);
    void FieldChange(IDynControl *Sender);
    void OptionRule();
};

class TcmEditSpline : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override;
    bool Zamknut = false;
};

class TcmEditSpecznak : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override;
};

class TcmEditBitMap : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override;
};

class TcmEditElem : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
};

class TcmRazmEdit : public TcmPanelCommand
{
public:
    explicit TcmRazmEdit(IDynParameters *Params);
    void AfterCreate() override;
    void BeforeDestroy() override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    IDynSeparator *Sep1 = nullptr;
    double Fi = 0;
    bool CurSizeAssigned = false;
    IDynButton *EditNadpis = nullptr, *EditMalDuga = nullptr, *EditBolshDuga = nullptr, *EditOrto = nullptr;
    // What the edit routines must put back when the command goes, however it
    // goes (the saved dimension style): released with the command.
    std::shared_ptr<void> EditScope;

private:
    void ArcChange(IDynControl *Sender);
    void OtherChange(IDynControl *Sender);
};

// Rubber-thread stretch of a window-picked part of the drawing.
class TcmEditRezNitLin : public TcmPanelCommand
{
public:
    explicit TcmEditRezNitLin(IDynParameters *Params);
    void AfterCreate() override;
    void BeforeDestroy() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;

    IDynFloat *Dx = nullptr, *Dy = nullptr;
    double FDx = 0, FDy = 0;

private:
    void FieldChange(IDynControl *Sender);
};

// Rubber-thread stretch by a base point.
class TcmEditRezNitPoint : public TcmPanelCommand
{
public:
    explicit TcmEditRezNitPoint(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;

    IDynFloat *Dx = nullptr, *Dy = nullptr;
    double FDx = 0, FDy = 0;

private:
    void FieldChange(IDynControl *Sender);
};

class TcmEditPovorotOs : public TcmPanelCommand
{
public:
    explicit TcmEditPovorotOs(IDynParameters *Params);
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    IDynFloat *Angle = nullptr;
};

// The base of the line-type commands: it owns the dialog's answer.
class TcmEditChangeLineType : public TcmPanelCommand
{
public:
    explicit TcmEditChangeLineType(IDynParameters *Params);
    std::unique_ptr<TLineTypeParams> LineTypeParams;
};

class TcmEditChangeLineTypeSelected : public TcmEditChangeLineType
{
public:
    using TcmEditChangeLineType::TcmEditChangeLineType;
    void AfterCreate() override;
};

// Construction lines (sub-commands 1..5) and the line-type change of picked
// elements (6).
class TcmStrVspomPostr : public TcmEditChangeLineType
{
public:
    explicit TcmStrVspomPostr(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void DoMouseDown() override;

    IDynSeparator *Sep1 = nullptr, *Sep2 = nullptr;
    IDynButton *VspomAngleLine = nullptr, *VspomAngleLineOtr = nullptr, *VspomNormal = nullptr,
               *VspomBissektr = nullptr, *VspomParallel = nullptr, *VspomIzmLineType = nullptr;
    IDynFloat *Length = nullptr, *Angle = nullptr;
    bool IsParamChanged = false;

private:
    void ButtonChange(IDynControl *Sender);
    void FieldChange(IDynControl *Sender);
    void EnablingRule();
};

// Registers the edit, transform and copy command classes with their stored
// names (RegisterDraftEditor calls it).
void RegisterEditCommands();
