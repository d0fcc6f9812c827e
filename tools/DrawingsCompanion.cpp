/*
 * Starts a companion program for the drawings by passing the call to the main window through one
 * static runner.
 */
#include "tools/DrawingsCompanion.h"

#include "editing/ChildForm.h"

void TDrawingsCompanionRunner::RunCompanion(const QString &AProgram, const QString &AFileName)
{
    if (IMainForm *form = MainFormIntf())
        form->RunCompanion(AProgram, AFileName, 0);
}

void RegisterDrawingsCompanionRunner() noexcept
{
    static TDrawingsCompanionRunner runner;
    drawings::SetCompanionRunner(&runner);
}
