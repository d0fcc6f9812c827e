// The program's main block: the companion libraries, the single instance,
// the splash window, the main window and the event loop.
#pragma once

#include "app/multinst.h"

#include <QString>

#include <functional>

class TFrmTalvenors;

struct TTalvenorsStart
{
    // The name one running copy holds (tests run under names of their own).
    QString InstanceName = QString::fromLatin1(TInstanceChannel::AppInstanceName);
    // Called once the main window exists and is shown, before the event loop
    // runs: what drives the program from outside (a test driver) starts here.
    std::function<void(TFrmTalvenors *)> MainWindowCreated;
};

// Runs the program; returns its exit code. A later copy hands its arguments
// to the running one and returns 0 at once.
int TalvenorsMain(int &argc, char **argv, const TTalvenorsStart &Start = TTalvenorsStart());
