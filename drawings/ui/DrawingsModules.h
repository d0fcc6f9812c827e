#pragma once

// Installs the drawing modules behind the drafting editor's interfaces (the
// projection of 3D objects pasted from the clipboard, the SVG import) and
// whatever else of the drawing generator the windows reach by registration.
// Called once at start-up, before any window exists; calling it again
// changes nothing.
void RegisterDrawingModules();
