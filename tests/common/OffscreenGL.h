// A real GL context for tests (Mesa under Xvfb): one compatibility-profile
// context with an offscreen surface per test program, and a frame buffer of
// a given size per test (the surface's own may be a 1x1 stand-in).
#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <gtest/gtest.h>

#include <memory>

class TOffscreenGL
{
public:
    static inline std::unique_ptr<QOpenGLContext> Context;
    static inline std::unique_ptr<QOffscreenSurface> Surface;

    static void Create()
    {
        QSurfaceFormat f;
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        f.setVersion(2, 1);
        Context = std::make_unique<QOpenGLContext>();
        Context->setFormat(f);
        ASSERT_TRUE(Context->create());
        Surface = std::make_unique<QOffscreenSurface>();
        Surface->setFormat(Context->format());
        Surface->create();
    }
    static void Destroy()
    {
        Context.reset();
        Surface.reset();
    }

    // Makes the context current with a frame buffer of W x H pixels bound;
    // DepthStencil adds depth and stencil buffers.
    void Bind(int W, int H, bool DepthStencil)
    {
        ASSERT_TRUE(Context->makeCurrent(Surface.get()));
        FW = W;
        FH = H;
        QOpenGLExtraFunctions *f = Context->extraFunctions();
        f->glGenFramebuffers(1, &FFbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, FFbo);
        f->glGenRenderbuffers(1, &FColor);
        f->glBindRenderbuffer(GL_RENDERBUFFER, FColor);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FColor);
        if (DepthStencil) {
            f->glGenRenderbuffers(1, &FDepth);
            f->glBindRenderbuffer(GL_RENDERBUFFER, FDepth);
            f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
            f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FDepth);
        }
        ASSERT_EQ(f->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        f->glViewport(0, 0, W, H);
    }
    void Release()
    {
        QOpenGLExtraFunctions *f = Context->extraFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteRenderbuffers(1, &FColor);
        if (FDepth)
            f->glDeleteRenderbuffers(1, &FDepth);
        f->glDeleteFramebuffers(1, &FFbo);
        FFbo = FColor = FDepth = 0;
        Context->doneCurrent();
    }
    // The frame buffer, top row first.
    QImage Picture() const
    {
        QOpenGLExtraFunctions *f = Context->extraFunctions();
        f->glFinish();
        QImage img(FW, FH, QImage::Format_RGBA8888);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        f->glReadPixels(0, 0, FW, FH, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
        return img.mirrored();   // GL rows run bottom-up
    }

private:
    GLuint FFbo = 0, FColor = 0, FDepth = 0;
    int FW = 0, FH = 0;
};
