#include "drawings/DrawingsReplaceWindows.h"

namespace drawings {

namespace {

// Installed once at start-up, then only read.
TReplaceWindowsDialog &Installed()
{
    static TReplaceWindowsDialog dialog;
    return dialog;
}

} // namespace

bool AskReplaceWindows(TReplaceWindowsData &Data)
{
    // Without a dialog the run goes on with the marks it preset.
    return Installed() ? Installed()(Data) : true;
}

void SetReplaceWindowsDialog(TReplaceWindowsDialog Value) { Installed() = std::move(Value); }

} // namespace drawings
