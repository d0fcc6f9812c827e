// The program's main block: the companion libraries, the single instance,
// the splash window, the main window and the event loop.
#pragma once

#include "app/multinst.h"

#include <QString>

#include <functional>

class QWidget;
class TFrmTalvenors;

struct TTalvenorsStart
{
    // The name one running copy holds (tests run under names of their own).
    QString InstanceName = QString::fromLatin1(TInstanceChannel::AppInstanceName);
    // Called once the main window exists and is shown, before the event loop
    // runs: what drives the program from outside (a test driver) starts here.
    std::function<void(TFrmTalvenors *)> MainWindowCreated;
};

// Shows which control has the keyboard focus: a ring in the highlight
// colour around it, for the controls whose style shows no focus of its own
// (buttons, check boxes, lists, tabs ...); fields that show a cursor and a
// focused border are left as they are. Once per program; the ring follows
// the focus from window to window.
void InstallFocusFrame();
// The widget the focus ring is around now (null when none).
QWidget *FocusFrameWidget();

// Runs the program; returns its exit code. A later copy hands its arguments
// to the running one and returns 0 at once.
int TalvenorsMain(int &argc, char **argv, const TTalvenorsStart &Start = TTalvenorsStart());
