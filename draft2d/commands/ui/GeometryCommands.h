// The step routines of the geometry and dimension commands, installed into
// the drafting editor at start-up. Each group of commands lives in a unit of
// its own: GeometryStepsEdit (single elements, rubber threads, construction
// lines, line types), GeometryStepsOper (contours, transforms, copies,
// pastes) and GeometryStepsRazm (the dimension edit).
#pragma once

#include "draft2d/editor/KomSteps.h"

class TGeometryStepRoutines : public IDraftStepRoutines
{
public:
    // Single elements by their grips, rubber threads, turning about an axis,
    // construction lines and the line-type dialog.
    void EditLineStep(bool log) override;
    void EditCircleStep(bool log) override;
    void EditArcStep(bool log) override;
    void EditSplinePoint(bool log) override;
    void EditRasterStep(bool log) override;
    void RotateAboutAxisStep(bool log) override;
    void RezNitLinStep(bool log) override;
    void RezNitPointStep(bool log) override;
    void ConstructionLineStep(bool log) override;
    bool ShowTLChangeDialog(TLineTypeParams &Params) override;
    void ChangeSelectedLineTypes(const TLineTypeParams &Params) override;

    // Contours, transforms and copies of the selection, pastes at points.
    void SelectKonturStep(bool log) override;
    void ShiftRotateStep(bool log) override;
    void RotateAboutPointStep(bool log) override;
    void MirrorStep(bool log) override;
    void CopyOnLineStep(bool log) override;
    void CopyOnCircleStep(bool log) override;
    void CopyOnGridStep(bool log) override;
    void PasteOnPointStep(bool log) override;
    void FragmentPasteStep(bool log) override;

    // The dimension edit: picking (mode 10) and editing (mode 11).
    void PickRazmForEdit(bool log) override;
    void StartRazmEdit(bool log) override;
    // Dimensions and annotations rebuilt for another scale.
    bool RescaleLinearRazm(TElement &Razmer, double OldScale) override;
    bool RescaleRadiusRazm(TElement &Razmer, double OldScale) override;
    void RescaleAnnotations(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts) override;
};

// Installs the routines into the editor, and for the main thread the drafting
// hooks of the geometry commands joined with the editor's (lines in their
// types, splines, hatches, signs, the legacy panels' note signs and position
// leaders). Main thread, once before the first drafting window; again is
// harmless.
void RegisterGeometryCommands();
