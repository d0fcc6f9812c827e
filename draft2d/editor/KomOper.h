// The transform and copy commands: the selection moved, turned, mirrored and
// multiplied along a line, a circle or a grid, and buffered elements placed
// at a point with an angle and a scale. Most begin with the fragment's base
// point (step routine mode 2); every later step goes to a step routine of
// the geometry commands (KomSteps.h).
#pragma once

#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeRazmer.h"

#include <functional>

class TcmOperPovorotSdvig : public TcmPanelCommand
{
public:
    explicit TcmOperPovorotSdvig(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;

    IDynFloat *Dx = nullptr, *Dy = nullptr, *Angle = nullptr;
    // The rubber image of the selection at the last place shown.
    TRubberCopies Rubber;

private:
    void FieldChange(IDynControl *Sender);
};

class TcmOperPovorotTochka : public TcmPanelCommand
{
public:
    explicit TcmOperPovorotTochka(IDynParameters *Params);
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void DoMouseDown() override;

    IDynSeparator *Sep1 = nullptr;
    double Fi = 0;
    bool Ravn = false;
    IDynButton *PovorotMove = nullptr, *PovorotCopy = nullptr;
    IDynFloat *Angle = nullptr;

private:
    void FieldChange(IDynControl *Sender);
};

class TcmOperSimmetr : public TcmPanelCommand
{
public:
    explicit TcmOperSimmetr(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;

    IDynButton *Simmetr2T = nullptr, *SimmetrOtr = nullptr;

private:
    void ButtonChange(IDynControl *Sender);
};

class TcmOperCopyOnLine : public TcmPanelCommand
{
public:
    explicit TcmOperCopyOnLine(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    IDynInteger *Count = nullptr;
    IDynFloat *Step = nullptr;

private:
    void CountChange(IDynControl *Sender);
};

class TcmOperCopyOnCircle : public TcmPanelCommand
{
public:
    explicit TcmOperCopyOnCircle(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void DoMouseDown() override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    // Working values of the copy step routine.
    double AngleFragm = 0;
    bool Povorot = false;
    double Fi = 0;
    int KsKopiFr = 2;
    bool Ravn = false, RavnDug = false;
    IDynFloat *Angle = nullptr;

private:
    void FieldChange(IDynControl *Sender);
};

class TcmOperCopyOnGrid : public TcmPanelCommand
{
public:
    explicit TcmOperCopyOnGrid(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
    void SaveTo(TXmlNode &Node) override;
    void LoadFrom(TXmlNode &Node) override;

    TParamOtw ParOtw;
    bool FormShow = false;
};

class TcmOperPasteOnPoint : public TcmPanelCommand
{
public:
    explicit TcmOperPasteOnPoint(IDynParameters *Params);
    TInfoMessageKind GetPromptKind() override { return imkHint; }
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

    // The scale last applied to the buffer.
    double OldMstb = 1.0;
    IDynFloat *Angle = nullptr, *Koef = nullptr;
    // The rubber image of the buffer at the last place shown.
    TRubberCopies Rubber;
    // The paste has put its copy down (a paste places once; the copy on
    // points goes on).
    bool Placed = false;

protected:
    void ScaleChange(IDynControl *Sender);
};

class TcmOperCopyOnPoint : public TcmOperPasteOnPoint
{
public:
    using TcmOperPasteOnPoint::TcmOperPasteOnPoint;
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
};

// The rescale of a buffer's annotations from OldScale to the sheet scale:
// TextsOnly visits texts, blocks, pictures and text blocks only; ScaleTexts:
// text heights follow (the user's answer). The geometry commands' routine
// (IDraftStepRoutines::RescaleAnnotations) unless a test puts another in.
using TRescaleBufferProc = std::function<void(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts)>;
void SetRescaleBufferProc(TRescaleBufferProc Proc);
void RescaleBuffer(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts);
// The same over every layer of the sheet's current view, drawing off.
void RescaleSheetBuffers(TOblOkn &Sheet, double OldScale, bool ScaleTexts);

// The texts of Buffer rescaled from OldScale to Scale (the sheet's scale
// variable set to Scale meanwhile, and put back also when the rescale
// raises); the question "Масштабировать высоту текста?" is asked first when
// the buffer holds texts. False: nothing to do (the scales are equal within
// 0.001).
bool RescaleBufferTexts(TOblBufer &Buffer, double OldScale, double Scale);
