// The contour commands of the drafting editor: a closed contour chosen by a
// point inside it or by picking its pieces (TcmOperSelectKontur, the base of
// the hatch command TcmOformShtrih) and the length of such a contour (TcmInfoDlinaKontur).
// Their step routine (mode 3) fills the editor's contour buffer with the
// pieces the tracing of draft2d/commands/KonturTrace finds.
#pragma once

#include "draft2d/editor/KomEdit.h"

class TOblBufer;

class TcmOperSelectKontur : public TcmPanelCommand
{
public:
    explicit TcmOperSelectKontur(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void DoMouseDown() override;

    bool Zamknut = false;
    double Dlkontur = 0;
    IDynButton *SelectPoint = nullptr, *SelectElem = nullptr;

protected:
    void SelectKonturModeChanged(IDynControl *Sender);
};

// Hatches the chosen contour with the current hatch parameters, which the
// context menu's "Параметры штриховки" changes; repeats until cancelled.
class TcmOformShtrih : public TcmOperSelectKontur
{
public:
    explicit TcmOformShtrih(IDynParameters *Params);
    void AfterCreate() override;
    void UpdateCtrls() override;
    void ComDrawProc(bool log) override;

    IDynButton *FShtrihParam = nullptr;
};

class TcmInfoDlinaKontur : public TcmOperSelectKontur
{
public:
    explicit TcmInfoDlinaKontur(IDynParameters *Params);
    void DoMouseDown() override;
    void ComDrawProc(bool log) override;

    IDynFloat *Length = nullptr;
};

// The editor's contour buffer (main thread): the chosen pieces, highlighted
// while they count.
TOblBufer &KonturBufer();

// The mode-3 step routine of the contour commands.
void KonturStep(bool log);

// Registers the contour command classes by their stored names.
void RegisterKonturCommands();
