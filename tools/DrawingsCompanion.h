// The drawing generator's start of companion programs, handed to the host's
// main window.
#pragma once

#include "drawings/DrawingsLinks.h"

class TDrawingsCompanionRunner : public drawings::ICompanionRunner
{
public:
    // Through the main window; nothing when no main window is installed.
    void RunCompanion(const QString &AProgram, const QString &AFileName) override;
};

// Installs it as the drawing generator's companion start (start-up).
void RegisterDrawingsCompanionRunner() noexcept;
