// The drafting host as the drawing generator's surroundings: its drafting
// windows as the sheet windows of a run, its main window, questions and file
// dialogs for the run, and the specification editor laying out the GOST
// sheets. A program whose main window is the drafting host installs them at
// start-up.
#pragma once

#include <functional>

class QWidget;
class TChild2D;
class THoleDrilling;
class TModel3D;
class TUndo3D;

struct TDrawingHostServices
{
    // A new, shown drafting window of the host (null: none); the sheet put
    // into it is drawn when the window is first painted.
    std::function<TChild2D *()> NewWindow;
    // The position check and hole arrangement window; false when cancelled.
    // Empty: the holes are arranged without asking.
    std::function<bool(THoleDrilling &, TModel3D &, TUndo3D *)> CheckPositions;
    // Disabled while a run works (null: none).
    QWidget *MainWindow = nullptr;
};

// Installs the links (the services are kept until the next call).
void RegisterDrawingHostLinks(TDrawingHostServices Services);
// Puts the stand-ins back.
void UnregisterDrawingHostLinks();
