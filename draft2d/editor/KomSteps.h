// The step routines of the geometry and dimension commands as the editor's
// commands call them. The geometry commands live above the editor's command
// classes and register one object with all their routines at start-up (the
// way the measuring window comes in through SetShowInfoFormHook); until they
// do, each routine is a stand-in that finishes its command and says in the
// message line that the function is not there yet.
//
// Every routine takes the draw flag of the step (true: draw and act on a
// given point; false: take the rubber image off) and reads the framework's
// state: CommandStepNo, PointGiven, the grip list and the shared counters.
#pragma once

#include <cstdint>

class TElement;
class TOblBufer;

// The answer of the line-type dialog: what the line-type change applies.
class TLineTypeParams
{
public:
    int32_t LineTypeNew = -1;   // 0..9; -1 keeps the type
    int32_t ColorOld = 0;
    int32_t ColorNew = -1;      // -1: no colour given
    int32_t PoSloyOld = 0;
    int32_t PoSloyNew = -1;     // 1 colour of the layer, 0 own colour, -1 keeps it
};

class IDraftStepRoutines
{
public:
    virtual ~IDraftStepRoutines();

    // Edit commands of single elements.
    virtual void EditLineStep(bool log);
    virtual void EditCircleStep(bool log);
    virtual void EditArcStep(bool log);
    // Sets CountSpl to the spline's point count.
    virtual void EditSplinePoint(bool log);
    virtual void EditRasterStep(bool log);
    // Rotation of the selection about an axis; rubber-thread stretches.
    virtual void RotateAboutAxisStep(bool log);
    virtual void RezNitLinStep(bool log);
    virtual void RezNitPointStep(bool log);
    // Construction lines by sub-command 1..6.
    virtual void ConstructionLineStep(bool log);
    // Transform and copy commands.
    virtual void ShiftRotateStep(bool log);
    // Reads the move/copy buttons of TcmOperPovorotTochka.
    virtual void RotateAboutPointStep(bool log);
    virtual void MirrorStep(bool log);
    virtual void CopyOnLineStep(bool log);
    virtual void CopyOnCircleStep(bool log);
    // Shows the grid dialog.
    virtual void CopyOnGridStep(bool log);
    virtual void PasteOnPointStep(bool log);
    virtual void FragmentPasteStep(bool log);
    // Dimension editing: mode 10 picks the dimension, then the mode-11
    // routines start.
    virtual void PickRazmForEdit(bool log);
    virtual void StartRazmEdit(bool log);
    // Mode 3: a closed contour by an inner point or by picked elements.
    virtual void SelectKonturStep(bool log);
    // The line type, colour and layer dialog; true when confirmed.
    virtual bool ShowTLChangeDialog(TLineTypeParams &Params);
    // The dialog's answer applied to the selection as one undo step.
    virtual void ChangeSelectedLineTypes(const TLineTypeParams &Params);
    // A linear (type 1, sub-type 0 or 4) or diameter dimension (type 5,
    // sub-type 0 with a text place) rebuilt for the current scale from
    // OldScale. False: not rebuilt, the dimension keeps its drawing (the
    // stand-ins).
    virtual bool RescaleLinearRazm(TElement &Razmer, double OldScale);
    virtual bool RescaleRadiusRazm(TElement &Razmer, double OldScale);
    // The annotations of Buffer rescaled from OldScale to the current scale:
    // TextsOnly visits texts, blocks, pictures and text blocks only;
    // ScaleTexts: text heights follow. The stand-in leaves them as they are.
    virtual void RescaleAnnotations(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts);
};

// Registers the routines (null: the stand-ins again). Main thread, at
// start-up or in test set-up; the object outlives its registration.
void SetDraftStepRoutines(IDraftStepRoutines *Routines);
IDraftStepRoutines &DraftStepRoutines();

// What a stand-in does: the current command is ended without a repeat and
// the message line says "Функция пока недоступна." once the default command
// is back. A step that only takes its rubber image off does nothing.
void StepRoutineMissing(bool log);
