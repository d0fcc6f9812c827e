#include "draft2d/commands/ui/GeometryCommands.h"

void TGeometryStepRoutines::SelectKonturStep(bool log) { IDraftStepRoutines::SelectKonturStep(log); }
void TGeometryStepRoutines::ShiftRotateStep(bool log) { IDraftStepRoutines::ShiftRotateStep(log); }
void TGeometryStepRoutines::RotateAboutPointStep(bool log) { IDraftStepRoutines::RotateAboutPointStep(log); }
void TGeometryStepRoutines::MirrorStep(bool log) { IDraftStepRoutines::MirrorStep(log); }
void TGeometryStepRoutines::CopyOnLineStep(bool log) { IDraftStepRoutines::CopyOnLineStep(log); }
void TGeometryStepRoutines::CopyOnCircleStep(bool log) { IDraftStepRoutines::CopyOnCircleStep(log); }
void TGeometryStepRoutines::CopyOnGridStep(bool log) { IDraftStepRoutines::CopyOnGridStep(log); }
void TGeometryStepRoutines::PasteOnPointStep(bool log) { IDraftStepRoutines::PasteOnPointStep(log); }
void TGeometryStepRoutines::FragmentPasteStep(bool log) { IDraftStepRoutines::FragmentPasteStep(log); }
