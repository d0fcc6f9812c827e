// The edit steps of single elements and of the selection: lines, circles,
// arcs and pictures by their grips, spline points, turning the selection
// about an axis in the sheet, rubber-thread stretches, line-type changes,
// construction lines and the measurement window. The editor's command
// classes (draft2d/editor/KomEdit.h) call them through TGeometryStepRoutines.
//
// Every routine reads the framework's state (step number, confirmed point,
// cursor, grip list) and keeps its own between steps; main thread only.
#pragma once

#include "draft2d/editor/KomSteps.h"
#include "draft2d/model/gprdat.h"

#include <QString>

class TElement;
class TOblBufer;

// --- Lines, circles, arcs and pictures by their grips -----------------------
void EditLineStep(bool log);
void EditCircleStep(bool log);
void EditArcStep(bool log);
void EditRasterStep(bool log);
// Pixels per millimetre the pictures are drawn with (the drafting state's,
// taken from the screen at start-up).
void EditRasterPixPerMm(double &X, double &Y);

// --- Splines and turning about an axis ------------------------------------
void EditSplinePoint(bool log);
void RotateAboutAxisStep(bool log);
// Unhighlights the selected elements of Layer (blocks entered) that are no
// line, circle, arc or hatch.
void UnselectUnturnable(TOblBufer &Layer);

// --- Rubber threads ---------------------------------------------------------
void RezNitLinStep(bool log);
void RezNitPointStep(bool log);
// LinRN / PntRN of every element of the selection buffer: Mode 0 draws the
// stretched rubber picture, 1 adds the results to each element's own layer
// (by line) or to the current layer (by point), one undo step a layer.
void StretchSelectionByLine(int Mode, double Dx, double Dy);
void StretchSelectionByPoint(int Mode, double Dx, double Dy);

// --- Line type, colour and layer -------------------------------------------
bool ShowTLChangeDialog(TLineTypeParams &Params);
void ChangeSelectedLineTypes(const TLineTypeParams &Params);
void ChangePickedLineTypeStep(bool log);
// Closes the undo step of a picking run left for another sub-command.
void EndPickedLineTypeRun();
// The answer applied to the element at Rec (layer index LayerNo of the
// current view); True when something changed.
bool ApplyLineTypeChange(const TLineTypeParams &Params, const Primitiv &Rec, int LayerNo);
// The colour an element of Layer takes from Params, its own being Own.
TPColor LineTypeNewColor(const TLineTypeParams &Params, const TPColor &Own, const TOblBufer *Layer);

// --- Construction lines -----------------------------------------------------
void ConstructionLineStep(bool log);
void AngleLineStep(bool log);
void AngleToSegmentStep(bool log);
void NormalLineStep(bool log);
void BisectorStep(bool log);
void ParallelLineStep(bool log);
// The endless line through P and Q on the base layer of the current view as
// one undo step; False when P equals Q or nothing of it is left.
bool AddConstructionLine(const Pnt &P, const Pnt &Q);

// --- The measurement window -------------------------------------------------
// The read-outs of measurement Kind (1 point layout, 2 angle between
// segments, 3 radius, 22 slope) from the point-input command's records.
struct TInfoReadouts
{
    QString Caption;
    int Panel = 0;           // 1 L, Fi, Dx, Dy; 2 Fi1, Fi2; 3 R
    double Values[4] = {};   // in the panel's order
};
TInfoReadouts MeasureReadouts(int Kind, const Primitiv &First, const Primitiv &Second);
// Opens the modal measurement window, unless one is open.
void ShowInfoFormOf(int Kind);
// The window while it is open (tests), else null.
class QDialog;
QDialog *OpenInfoForm();
