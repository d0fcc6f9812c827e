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
    // The contour's line between A and B (object coordinates), either way
    // round; nil when there is none.
    const T2DElement *FindLine(const T2DPoint &A, const T2DPoint &B, double Tol = 1e-6) const
    {
        for (const T2DElement *e : Cont()) {
            if (!e->IsLine())
                continue;
            const T2DPoint a = ToObject(e->AsLine().Pos1), b = ToObject(e->AsLine().Pos2);
            if ((Distance2D(a, A) < Tol && Distance2D(b, B) < Tol) || (Distance2D(a, B) < Tol && Distance2D(b, A) < Tol))
                return e;
        }
        return nullptr;
    }
};
