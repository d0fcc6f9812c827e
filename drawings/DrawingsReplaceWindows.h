// The question a drawing run asks when sheets of the same model are already
// open: which of them are made again (their windows closed) and which are
// left, and whether the title page is replaced. The program installs the
// dialog at start-up (main thread, before use); until then a stand-in
// answers OK with the marks as the run preset them.
#pragma once

#include <functional>
#include <utility>

namespace drawings {

class TDrawingObjects;

struct TReplaceWindowsData
{
    TDrawingObjects *ObjectsDrawing = nullptr;   // the run's part objects, not owned
    TDrawingObjects *ObjectsAsm = nullptr;       // the run's assembly objects, not owned
    int ModelId = 0;                             // the 3D window's identifier, kept by its sheets as ChildUID
    bool TitlePageExist = false;
    bool TitlePageReplace = false;
};

// Shows the question on Data: true on OK with Data updated; false leaves Data
// as it was. The objects' marks (ReplaceType) are changed in place.
using TReplaceWindowsDialog = std::function<bool(TReplaceWindowsData &Data)>;

bool AskReplaceWindows(TReplaceWindowsData &Data);
// The installed dialog (empty puts the stand-in back).
void SetReplaceWindowsDialog(TReplaceWindowsDialog Value);

} // namespace drawings
