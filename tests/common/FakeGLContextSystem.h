// A GL context system whose contexts are never created: it keeps the current
// pair, answers from its settings and records the GL calls of the "current"
// context (swaps included, as "SwapBuffers()"), so that views run their
// context life and their frames without a display.
#pragma once

#include "render/GLApi.h"
#include "render/GLContext.h"

#include <QOpenGLContext>

#include <set>
#include <string>

class TFakeContextSystem : public IGLContextSystem
{
public:
    TGLRecorder Rec;
    bool FailCreate = false, FailMakeCurrent = false;
    std::set<std::string> Extensions;
    QOpenGLContext *Current = nullptr;
    QSurface *CurrentSurface = nullptr;
    int Created = 0, MakeCurrentCalls = 0, Swaps = 0;

    std::unique_ptr<QOpenGLContext> CreateContext(QSurface *, const QSurfaceFormat &) override
    {
        if (FailCreate)
            return nullptr;
        ++Created;
        return std::make_unique<QOpenGLContext>();
    }
    bool IsCurrent(QOpenGLContext *C, QSurface *S) override { return C == Current && S == CurrentSurface; }
    bool MakeCurrent(QOpenGLContext *C, QSurface *S) override
    {
        ++MakeCurrentCalls;
        if (FailMakeCurrent)
            return false;
        Current = C;
        CurrentSurface = S;
        return true;
    }
    bool DoneCurrent(QOpenGLContext *) override
    {
        Current = nullptr;
        CurrentSurface = nullptr;
        return true;
    }
    bool HasExtension(QOpenGLContext *, const char *Name) override { return Extensions.count(Name) != 0; }
    void SwapBuffers(QOpenGLContext *, QSurface *) override
    {
        ++Swaps;
        Rec.Calls << QStringLiteral("SwapBuffers()");
    }
    TGLApi &GL() override { return Rec; }
};
