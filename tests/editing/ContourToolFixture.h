// An editor over a contour built per case, for the tools that cut and trim.
#pragma once

#include "ContourEditorHarness.h"

#include <functional>

struct ContourToolFixture : ContourEditorFixture
{
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    // Starts the editor anew over the elements Fill adds (object coordinates).
    void Build(const std::function<void(T2DElemList &)> &Fill)
    {
        TBaseAction::CancelAndNil(Host.Action);
        Src().Clear();
        Fill(Src());
        Start();
    }
    template <class T>
    T *Run(const char *Cmd)
    {
        return static_cast<T *>(Ed()->RunCommand(QString::fromLatin1(Cmd)));
    }
    int Steps() const { return Cont().HistoryCount(); }
};
