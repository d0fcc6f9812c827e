/*
 * Holds a single pointer to the registered step routines and hands out either that object or a
 * plain IDraftStepRoutines whose methods stand in for them. The base methods are used too for a
 * routine that a registered object does not override. Most of them pass their draw flag to
 * StepRoutineMissing, which ends the running command and shows a notice; the rescaling ones just
 * report or leave things unchanged.
 */
#include "draft2d/editor/KomSteps.h"

#include "draft2d/editor/VorCommands.h"
#include "core/Localization.h"

namespace {

// Returns a reference to the pointer itself, so that SetDraftStepRoutines can assign through it.
// The local static is null from the first call on, whatever order the program's static objects
// start in.
IDraftStepRoutines *&RegisteredStepRoutines()
{
    static IDraftStepRoutines *r = nullptr;
    return r;
}

IDraftStepRoutines &StandInStepRoutines()
{
    static IDraftStepRoutines r;
    return r;
}

} // namespace

void StepRoutineMissing(bool log)
{
    if (!log)
        return;
    TEditorState &st = EditorState();
    // The default command is left running, as there is nothing to go back to from it; the notice
    // is still shown.
    if (st.Current && !st.Current->IsDefault()) {
        st.Current->SetCmdFinish(true);
        st.Current->SetCmdCancel(true);
    }
    st.PendingNotice = TranslateText("Функция пока недоступна.");
    TcmCommand::Hint(st.PendingNotice, imkWarning);
}

void SetDraftStepRoutines(IDraftStepRoutines *Routines)
{
    RegisteredStepRoutines() = Routines;
}

// The pointer is looked up at each call, so a reference kept across SetDraftStepRoutines may still
// mean the former object.
IDraftStepRoutines &DraftStepRoutines()
{
    IDraftStepRoutines *r = RegisteredStepRoutines();
    return r ? *r : StandInStepRoutines();
}

IDraftStepRoutines::~IDraftStepRoutines() = default;

void IDraftStepRoutines::EditLineStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::EditCircleStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::EditArcStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::EditSplinePoint(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::EditRasterStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::RotateAboutAxisStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::RezNitLinStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::RezNitPointStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::ConstructionLineStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::ShiftRotateStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::RotateAboutPointStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::MirrorStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::CopyOnLineStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::CopyOnCircleStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::CopyOnGridStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::PasteOnPointStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::FragmentPasteStep(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::PickRazmForEdit(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::StartRazmEdit(bool log) { StepRoutineMissing(log); }
void IDraftStepRoutines::SelectKonturStep(bool log) { StepRoutineMissing(log); }

bool IDraftStepRoutines::ShowTLChangeDialog(TLineTypeParams &)
{
    StepRoutineMissing(true);
    // Reads as a dialog not confirmed, so Params is left unchanged.
    return false;
}

void IDraftStepRoutines::ChangeSelectedLineTypes(const TLineTypeParams &)
{
    StepRoutineMissing(true);
}

// Silent on purpose of its result: false tells the caller that the dimension was not rebuilt, and
// a call to StepRoutineMissing here would end the running command.
bool IDraftStepRoutines::RescaleLinearRazm(TElement &, double)
{
    return false;
}

bool IDraftStepRoutines::RescaleRadiusRazm(TElement &, double)
{
    return false;
}

void IDraftStepRoutines::RescaleAnnotations(TOblBufer &, double, bool, bool) {}
