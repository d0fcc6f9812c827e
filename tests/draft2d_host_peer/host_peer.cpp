// A second running drafting host for the autosave tests across processes:
//   host_peer <autosave folder> <length>
// opens one window, draws a line Length long in it, autosaves it and prints
// the copy's file name, then runs until its input closes (a normal exit) or
// it is killed (a crash).
#include "Host2D.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TBoxRecorder quiet;
    TTempSettings settings;
    VtParams->Paths()->TEMP.SetPath(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/'));
    RegisterDraftEditor();
    SetDraftScreenResolution(4, 4);
    SetPointerWarp([](const QPoint &) {});
    {
        THost2D host;
        host.show();
        TChild2D *w = host.NewWindow();
        {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            AddLin(w->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {std::atof(argv[2]), 0}});
        }
        w->OknObl()->SetEditOkn(true);
        host.AutoSaveAll();
        std::printf("%s\n", w->AutoSaveFile().toLocal8Bit().constData());
        std::fflush(stdout);
        for (std::string line; std::getline(std::cin, line);) {
        }
        SetCurrentChild2D(nullptr);
    }
    return 0;
}
