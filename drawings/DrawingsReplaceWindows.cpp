#include "drawings/DrawingsReplaceWindows.h"

namespace drawings {

namespace {

// Installed once at start-up, then only read.
TReplaceWindowsDialog &InstalledReplaceDialog()
{
    static TReplaceWindowsDialog dialog;
    return dialog;
}

} // namespace

bool AskReplaceWindows(TReplaceWindowsData &Data)
{
    // Without a dialog the run goes on with the marks it preset.
    return InstalledReplaceDialog() ? InstalledReplaceDialog()(Data) : true;
}

void SetReplaceWindowsDialog(TReplaceWindowsDialog Value) { InstalledReplaceDialog() = std::move(Value); }

} // namespace drawings
