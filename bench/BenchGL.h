// Benchmarks in a real GL context (run under xvfb-run): a compatibility-profile
// context current on an offscreen surface, drawing into a frame buffer of its
// own, and the main program of a benchmark over one such scene.
#pragma once

#include "BenchRatio.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <cstdio>
#include <memory>

struct TGLBenchContext
{
    QOffscreenSurface Surface;
    QOpenGLContext Context;
    std::unique_ptr<QOpenGLFramebufferObject> Fbo;

    bool CreateContext(int W, int H, QOpenGLFramebufferObject::Attachment Buffers)
    {
        QSurfaceFormat f;
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        f.setVersion(2, 1);
        f.setDepthBufferSize(24);
        Context.setFormat(f);
        Surface.setFormat(f);
        Surface.create();
        if (!Context.create() || !Context.makeCurrent(&Surface))
            return false;
        Fbo = std::make_unique<QOpenGLFramebufferObject>(W, H, Buffers);
        return Fbo->bind();
    }
};

// Makes the scene (its Init gives false without a context), runs the
// benchmarks with Current pointing at it, prints the ratios, then lets the
// scene free its GL objects (Done) while the context is still there.
template <class TScene, class F>
int RunGLScene(int argc, char **argv, TScene *&Current, F &&Report)
{
    QGuiApplication app(argc, argv);
    TScene scene;
    if (!scene.Init()) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return 1;
    }
    Current = &scene;
    // Under xvfb-run Mesa draws on the CPU, on threads of its own: the GL
    // figures are wall-clock times of software rendering, not of a GPU.
    const char *renderer = reinterpret_cast<const char *>(scene.Context.functions()->glGetString(GL_RENDERER));
    std::printf("GL renderer: %s; every GL figure below is software rendering, wall-clock time\n",
                renderer ? renderer : "?");
    const int r = RunWithRatios(argc, argv, std::forward<F>(Report));
    scene.Done();
    Current = nullptr;
    return r;
}
