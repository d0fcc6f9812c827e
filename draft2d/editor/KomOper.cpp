/*
 * Implements the panel commands that shift, rotate, mirror, copy and paste a fragment, together
 * with the rescaling of buffers they need. A command sets up its panel fields in the constructor,
 * starts picking a base point in AfterCreate where it needs one, and passes every drawing step to
 * a routine from DraftStepRoutines. Typed values reach those steps through the fields and the
 * shared editor state, mainly PointGiven and the step number. Some commands also save their
 * settings to XML and check them when loading.
 */
#include "draft2d/editor/KomOper.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <limits>

namespace {

// Shared by the commands that need a base point. They call it after the base class AfterCreate.
void KomOperBasePoint()
{
    SetProcCommand(&PickFragmentBasePoint, 2);
}

// A stored count: a finite number, at least Least.
int KomOperCount(int V, int Least)
{
    return V < Least ? Least : V;
}

double KomOperReal(double V, double Default)
{
    // Replaces NaN and the infinities alone; zero and negative values pass unchanged.
    return std::isfinite(V) ? V : Default;
}

bool KomOperHasTexts(const TOblBufer &Buffer)
{
    // The set of text kinds is built on the first call and reused.
    static const TElemKinds texts = MakeElemKinds({ekText, ekTextrb, ekBlokTxt});
    return SumCountElems(Buffer.CountElems(), texts) > 0;
}

TRescaleBufferProc &KomOperRescaleProc()
{
    // Holds the replaceable rescaling routine. It is empty until SetRescaleBufferProc is called,
    // and as a local static it is ready whenever the first caller needs it.
    static TRescaleBufferProc p;
    return p;
}

} // namespace

void SetRescaleBufferProc(TRescaleBufferProc Proc)
{
    KomOperRescaleProc() = std::move(Proc);
}

void RescaleBuffer(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts)
{
    // An installed routine takes the place of the standard one and receives the same arguments.
    if (KomOperRescaleProc())
        KomOperRescaleProc()(Buffer, OldScale, TextsOnly, ScaleTexts);
    else
        DraftStepRoutines().RescaleAnnotations(Buffer, OldScale, TextsOnly, ScaleTexts);
}

// Rescales every layer of the sheet's current view, including base layer 0, and does nothing for a
// sheet without a view.
void RescaleSheetBuffers(TOblOkn &Sheet, double OldScale, bool ScaleTexts)
{
    TOblWid *view = Sheet.TekView();
    if (!view)
        return;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (int l = 0; l < view->Count(); ++l)
        RescaleBuffer(*view->Items(l), OldScale, false, ScaleTexts);
}

// Returns true when a rescale was carried out, even if the user declined to scale the text height;
// the answer is just passed on as a flag.
bool RescaleBufferTexts(TOblBufer &Buffer, double OldScale, double Scale)
{
    // Changes under 0.001 count as none: going from 1.0 to 1.0005 returns here without asking the
    // question.
    if (std::fabs(Scale - OldScale) < 0.001)
        return false;
    // The question appears if the buffer holds text. It is asked before the scale and DrawOff are
    // changed, so the message box runs with the usual values.
    const bool scaleTexts =
        KomOperHasTexts(Buffer) && TDialogs2D::MsgDlgQuest(TranslateText("Масштабировать высоту текста?"));
    TDraftState &s = DraftState();
    // RescaleBuffer takes no new scale as a parameter, so the new value is put into the draft
    // state around the call.
    TDraftValueScope<double> scale(s.mstb, Scale);
    TDraftValueScope<bool> off(s.DrawOff, true);
    RescaleBuffer(Buffer, OldScale, true, scaleTexts);
    return true;
}

// ---------------------------------------------------------------------------
// TcmOperPovorotSdvig

TcmOperPovorotSdvig::TcmOperPovorotSdvig(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Dx = AddField("D&x", false);
    Dy = AddField("D&y", false);
    Angle = AddField("&Fi", false);
    for (IDynFloat *f : {Dx, Dy, Angle})
        OnChange(f, &TcmOperPovorotSdvig::FieldChange);
}

void TcmOperPovorotSdvig::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    KomOperBasePoint();
}

void TcmOperPovorotSdvig::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    Text = TranslateText("Укажите новое положение базовой точки (Dx,Dy,Fi)");
}

// Does nothing until both offsets are entered. Then the step runs, with PointGiven telling whether
// the angle was entered too.
void TcmOperPovorotSdvig::FieldChange(IDynControl *)
{
    if (!(Entered(Dx) && Entered(Dy)))
        return;
    EditorState().PointGiven = Entered(Angle);
    ComDrawProc(true);
    // With all three values given the command asks for itself again, ready for the next placement.
    // The check is needed because the step may already have ended this command.
    if (Entered(Angle) && IsCurrent())
        RequestCommand(ClassType());
}

void TcmOperPovorotSdvig::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().ShiftRotateStep(log);
    // A finished step makes the command repeat; an unfinished one clears the flag.
    FCmdRepeat = FCmdFinish;
}

// ---------------------------------------------------------------------------
// TcmOperPovorotTochka

TcmOperPovorotTochka::TcmOperPovorotTochka(IDynParameters *Params) : TcmPanelCommand(Params)
{
    PovorotMove = AddOption(247, "Поворачивать", 1, false, true);
    PovorotCopy = AddOption(248, "Копировать", 2, false);
    // Moving and copying exclude each other; moving is the option switched on at first.
    FParams->SetRadioGroup({PovorotMove, PovorotCopy});
    Sep1 = AddSeparator();
    Angle = AddField("&Fi", false);
    OnChange(Angle, &TcmOperPovorotTochka::FieldChange);
}

void TcmOperPovorotTochka::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    // The three steps are the centre, the base point and the angle. For other step numbers the
    // base class text stays.
    switch (EditorState().CommandStepNo) {
    case 1: Text = TranslateText("Укажите центр поворота"); break;
    case 2: Text = TranslateText("Укажите базовую точку фрагмента"); break;
    case 3: Text = TranslateText("Задайте угол поворота фрагмента"); break;
    default: break;
    }
}

void TcmOperPovorotTochka::FieldChange(IDynControl *)
{
    // Entering the angle marks the point as given, as if it had been picked; the drawing itself is
    // left to the next step call.
    if (Entered(Angle))
        EditorState().PointGiven = true;
}

void TcmOperPovorotTochka::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().RotateAboutPointStep(log);
    // Repeats if the step has finished and the temporary buffer still holds elements. Otherwise
    // the flag is not touched.
    if (FCmdFinish && TempBufer().Count() > 0)
        FCmdRepeat = true;
}

void TcmOperPovorotTochka::DoMouseDown()
{
    TcmPanelCommand::DoMouseDown();
    // Asked after the base class has handled the click, so the count takes in whatever that click
    // added.
    ShowFinishButton(CountSpl() > 0);
}

// ---------------------------------------------------------------------------
// TcmOperSimmetr

TcmOperSimmetr::TcmOperSimmetr(IDynParameters *Params) : TcmPanelCommand(Params)
{
    SimmetrOtr = AddOption(245, "Указать отрезок", 1, false, true);
    Simmetr2T = AddOption(246, "Указать 2 точки", 2, false);
    FParams->SetRadioGroup({SimmetrOtr, Simmetr2T});
    OnChange(SimmetrOtr, &TcmOperSimmetr::ButtonChange);
    OnChange(Simmetr2T, &TcmOperSimmetr::ButtonChange);
}

void TcmOperSimmetr::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    // The choice is read before SetChecked is called, because a change handler could overwrite
    // FSubCommand. Any value other than 2 falls back to picking a segment.
    IDynButton *own = FSubCommand == 2 ? Simmetr2T : SimmetrOtr;
    SimmetrOtr->SetChecked(own == SimmetrOtr);
    Simmetr2T->SetChecked(own == Simmetr2T);
    // Called directly so that FSubCommand and the hint are set whether or not SetChecked raises a
    // change.
    ButtonChange(own);
}

void TcmOperSimmetr::ButtonChange(IDynControl *Sender)
{
    // The button's tag is the subcommand number, which GetPrompt compares with 1 and 2.
    FSubCommand = uint8_t(Sender->Tag());
    UpdateHint();
}

void TcmOperSimmetr::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    if (FSubCommand == 1) {
        Text = TranslateText("Укажите ось симметрии");
        SetCurN(1);
    } else if (FSubCommand == 2)
        Text = TranslateText(EditorState().CommandStepNo <= 1 ? "Укажите первую точку" : "Укажите вторую точку");
}

void TcmOperSimmetr::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().MirrorStep(log);
    // The view is repainted after a finished mirror, but not after a cancelled one.
    if (FCmdFinish && !FCmdCancel)
        RepaintChild2D();
    FCmdRepeat = FCmdFinish;
}

// ---------------------------------------------------------------------------
// TcmOperCopyOnLine

TcmOperCopyOnLine::TcmOperCopyOnLine(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Count = AddIntField("&N", true);
    // Both defaults are set before the change handler is attached, so CountChange does not run
    // during construction.
    Count->SetValue(6);
    Step = AddField("&S", true);
    Step->SetValue(10.0);
    OnChange(Count, &TcmOperCopyOnLine::CountChange);
}

void TcmOperCopyOnLine::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    KomOperBasePoint();
}

void TcmOperCopyOnLine::CountChange(IDynControl *)
{
    // The field keeps whole numbers: a typed -3.6 arrives as -3. More than
    // 10,000 copies at once would only freeze the window.
    const int v = Count->Value();
    // The sign is dropped and zero becomes 1: -3 gives 3. The smallest int has no positive
    // counterpart and std::abs would overflow on it, so it is mapped to the largest int and cut
    // down by the limit below.
    int n = v == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : KomOperCount(std::abs(v), 1);
    if (n > 10000) {
        double d = 0;
        // Called with the range 1 to 10000 for a number already known to be too large; d is not
        // used. An entry of 25000 thus ends up as 10000.
        CheckNumberInput(QString::number(n), d, 1, 10000);
        n = 10000;
    }
    // Should this raise another change, the value is already between 1 and 10000 and the second
    // pass leaves it as it is.
    Count->SetValue(n);
}

void TcmOperCopyOnLine::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    switch (EditorState().CommandStepNo) {
    case 1: Text = TranslateText("Укажите точку привязки первой копии"); break;
    case 2: Text = TranslateText("Задайте направление копирования"); break;
    default: break;
    }
}

void TcmOperCopyOnLine::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().CopyOnLineStep(log);
    FCmdRepeat = FCmdFinish;
}

void TcmOperCopyOnLine::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    // The defaults 6 and 10.0 also appear in the constructor and in LoadFrom; change them
    // together.
    Node.WriteInteger("Count", Count->Value(), 6);
    Node.WriteFloat("Step", Step->Value(), 10.0);
}

void TcmOperCopyOnLine::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    // A stored count of 0 or -5 becomes 1, and a step that is not finite becomes 10.0.
    Count->SetValue(KomOperCount(Node.ReadInteger("Count", 6), 1));
    Step->SetValue(KomOperReal(Node.ReadFloat("Step", 10.0), 10.0));
}

// ---------------------------------------------------------------------------
// TcmOperCopyOnCircle

TcmOperCopyOnCircle::TcmOperCopyOnCircle(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Angle = AddField("&Fi", false);
    OnChange(Angle, &TcmOperCopyOnCircle::FieldChange);
}

void TcmOperCopyOnCircle::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    KomOperBasePoint();
}

void TcmOperCopyOnCircle::FieldChange(IDynControl *)
{
    if (Entered(Angle))
        EditorState().PointGiven = true;
}

void TcmOperCopyOnCircle::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    // Step 1 picks the circle or arc, any later step the anchor point of a copy; the cursor number
    // changes along with the text.
    if (EditorState().CommandStepNo == 1) {
        Text = TranslateText("Укажите окружность или дугу для копирования");
        SetCurN(1);
    } else {
        Text = TranslateText("Укажите точку привязки копии");
        SetCurN(3);
    }
}

void TcmOperCopyOnCircle::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().CopyOnCircleStep(log);
    FCmdRepeat = FCmdFinish;
}

void TcmOperCopyOnCircle::DoMouseDown()
{
    TcmPanelCommand::DoMouseDown();
    ShowFinishButton(CountSpl() > 0);
}

void TcmOperCopyOnCircle::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    Node.WriteInteger("CopyCount", KsKopiFr, 2);
}

void TcmOperCopyOnCircle::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    // At least one copy is kept whatever the file says.
    KsKopiFr = KomOperCount(Node.ReadInteger("CopyCount", 2), 1);
}

// ---------------------------------------------------------------------------
// TcmOperCopyOnGrid

TcmOperCopyOnGrid::TcmOperCopyOnGrid(IDynParameters *Params) : TcmPanelCommand(Params)
{
    // Of these settings the two counts, the two offsets and the angle are saved. Loading leaves
    // kak, kol, dx and tl alone, so they keep the values given here.
    ParOtw.kak = 0;
    ParOtw.kol = 2;
    ParOtw.dx = 0;
    ParOtw.tl = 0;
    ParOtw.kolx = ParOtw.koly = 2;
    ParOtw.dx1 = ParOtw.dx2 = 10.0;
    ParOtw.fi = 0;
}

void TcmOperCopyOnGrid::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    KomOperBasePoint();
}

void TcmOperCopyOnGrid::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    // Unlike the line and circle commands, this one leaves FCmdRepeat as it is.
    DraftStepRoutines().CopyOnGridStep(log);
}

void TcmOperCopyOnGrid::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    Node.WriteInteger("CountX", ParOtw.kolx, 2);
    Node.WriteInteger("CountY", ParOtw.koly, 2);
    Node.WriteFloat("OffsetX", ParOtw.dx1, 10.0);
    Node.WriteFloat("OffsetY", ParOtw.dx2, 10.0);
    Node.WriteFloat("Angle", ParOtw.fi, 0.0);
}

void TcmOperCopyOnGrid::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    // Counts are raised to at least 1 and offsets that are not finite fall back to 10.0, the same
    // values the constructor starts from.
    ParOtw.kolx = KomOperCount(Node.ReadInteger("CountX", 2), 1);
    ParOtw.koly = KomOperCount(Node.ReadInteger("CountY", 2), 1);
    ParOtw.dx1 = KomOperReal(Node.ReadFloat("OffsetX", 10.0), 10.0);
    ParOtw.dx2 = KomOperReal(Node.ReadFloat("OffsetY", 10.0), 10.0);
    ParOtw.fi = KomOperReal(Node.ReadFloat("Angle", 0.0), 0.0);
}

// ---------------------------------------------------------------------------
// TcmOperPasteOnPoint, TcmOperCopyOnPoint

TcmOperPasteOnPoint::TcmOperPasteOnPoint(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Angle = AddField("&Fi", true);
    Koef = AddField("&M", true);
    // Set before the handler is attached, so the starting scale triggers no rescaling and no
    // question.
    Koef->SetValue(1.0);
    OnChange(Koef, &TcmOperPasteOnPoint::ScaleChange);
}

// Brings the texts in the temporary buffer from the last scale to the new one. Going from 1 to 2
// rescales them and stores 2 in OldMstb; entering 0 next puts 2 back in the field, and the rescale
// finds no difference.
void TcmOperPasteOnPoint::ScaleChange(IDynControl *)
{
    double m = Koef->Value();
    if (!std::isfinite(m) || m < 0.001) {
        m = OldMstb;
        Koef->SetValue(m);
    }
    RescaleBufferTexts(TempBufer(), OldMstb, m);
    OldMstb = m;
}

void TcmOperPasteOnPoint::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    Text = TranslateText("Укажите положение точки привязки фрагмента");
}

void TcmOperPasteOnPoint::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().PasteOnPointStep(log);
    // Goes back to the first step while the command is still current, so the same fragment can be
    // placed again and again.
    if (IsCurrent())
        SetCommandStep(1);
}

void TcmOperPasteOnPoint::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE) {
        // The cancel flag is set first so that both step calls run with it; the key then goes on
        // to the base class.
        FCmdCancel = true;
        ComDrawProc(false);
        ComDrawProc(false);
    }
    TcmPanelCommand::KeyDown(Key, Shift);
}

void TcmOperCopyOnPoint::AfterCreate()
{
    // Copying is pasting preceded by a base point pick; the angle, the scale and the handling of
    // Escape are inherited.
    TcmOperPasteOnPoint::AfterCreate();
    KomOperBasePoint();
}

void TcmOperCopyOnPoint::GetPrompt(QString &Text)
{
    TcmOperPasteOnPoint::GetPrompt(Text);
    Text = TranslateText("Укажите точку привязки копии");
}

// ---------------------------------------------------------------------------
// The classes by their stored names

void RegisterEditCommands()
{
    // Each class is registered under a string equal to its name. Stored data refers to the string,
    // so renaming a class must not change it, and a new command has to be added here to be found
    // by name.
    RegisterCommandClass<TcmEditChangeLineTypeSelected>(QStringLiteral("TcmEditChangeLineTypeSelected"));
    RegisterCommandClass<TcmStrVspomPostr>(QStringLiteral("TcmStrVspomPostr"));
    RegisterCommandClass<TcmEditLine>(QStringLiteral("TcmEditLine"));
    RegisterCommandClass<TcmEditCircle>(QStringLiteral("TcmEditCircle"));
    RegisterCommandClass<TcmEditDug>(QStringLiteral("TcmEditDug"));
    RegisterCommandClass<TcmEditSpline>(QStringLiteral("TcmEditSpline"));
    RegisterCommandClass<TcmEditSpecznak>(QStringLiteral("TcmEditSpecznak"));
    RegisterCommandClass<TcmEditBitMap>(QStringLiteral("TcmEditBitMap"));
    RegisterCommandClass<TcmEditElem>(QStringLiteral("TcmEditElem"));
    RegisterCommandClass<TcmRazmEdit>(QStringLiteral("TcmRazmEdit"));
    RegisterCommandClass<TcmEditRezNitLin>(QStringLiteral("TcmEditRezNitLin"));
    RegisterCommandClass<TcmEditRezNitPoint>(QStringLiteral("TcmEditRezNitPoint"));
    RegisterCommandClass<TcmEditPovorotOs>(QStringLiteral("TcmEditPovorotOs"));
    RegisterCommandClass<TcmOperPovorotSdvig>(QStringLiteral("TcmOperPovorotSdvig"));
    RegisterCommandClass<TcmOperPovorotTochka>(QStringLiteral("TcmOperPovorotTochka"));
    RegisterCommandClass<TcmOperSimmetr>(QStringLiteral("TcmOperSimmetr"));
    RegisterCommandClass<TcmOperCopyOnLine>(QStringLiteral("TcmOperCopyOnLine"));
    RegisterCommandClass<TcmOperCopyOnCircle>(QStringLiteral("TcmOperCopyOnCircle"));
    RegisterCommandClass<TcmOperCopyOnGrid>(QStringLiteral("TcmOperCopyOnGrid"));
    RegisterCommandClass<TcmOperPasteOnPoint>(QStringLiteral("TcmOperPasteOnPoint"));
    RegisterCommandClass<TcmOperCopyOnPoint>(QStringLiteral("TcmOperCopyOnPoint"));
}
