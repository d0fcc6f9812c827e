// One compatibility-profile GL context of a test suite, current on an
// offscreen surface (Mesa under Xvfb); tests draw into framebuffers of their own.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <memory>

struct TGLTestContext
{
    static inline std::unique_ptr<QOpenGLContext> Context;
    static inline std::unique_ptr<QOffscreenSurface> Surface;

    static void Create()
    {
        QSurfaceFormat f;
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        f.setVersion(2, 1);
        f.setDepthBufferSize(24);
        Context = std::make_unique<QOpenGLContext>();
        Context->setFormat(f);
        ASSERT_TRUE(Context->create());
        Surface = std::make_unique<QOffscreenSurface>();
        Surface->setFormat(Context->format());
        Surface->create();
    }
    static void Release()
    {
        Context.reset();
        Surface.reset();
    }
    static bool MakeCurrent() { return Context->makeCurrent(Surface.get()); }
};
