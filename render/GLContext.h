// The rendering context of an OpenGL view: the choice of its pixel format,
// creation and release, and the one context that all views of a thread share
// by default (textures then load once for all views). Contexts are made
// through a small context system, Qt's by default, which tests replace.
#pragma once

#include "render/PixelFormat.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QOpenGLContext;
class QSurface;
class QSurfaceFormat;
class TGLApi;
class TGLViewContext;

// What the views need of the window system's GL: contexts for surfaces,
// making them current and the GL calls of the current one.
class IGLContextSystem
{
public:
    virtual ~IGLContextSystem() = default;
    // Null when no context of that format can be made for the surface.
    virtual std::unique_ptr<QOpenGLContext> CreateContext(QSurface *Surface, const QSurfaceFormat &Format) = 0;
    virtual bool IsCurrent(QOpenGLContext *Context, QSurface *Surface) = 0;
    virtual bool MakeCurrent(QOpenGLContext *Context, QSurface *Surface) = 0;
    // False when the context cannot be released from the thread.
    virtual bool DoneCurrent(QOpenGLContext *Context) = 0;
    virtual bool HasExtension(QOpenGLContext *Context, const char *Name) = 0;
    // Shows the back buffer of the surface the context draws to.
    virtual void SwapBuffers(QOpenGLContext *Context, QSurface *Surface) = 0;
    // The GL calls of the current context.
    virtual TGLApi &GL() = 0;
};

// Qt's contexts in compatibility profile.
std::unique_ptr<IGLContextSystem> NewQtContextSystem();

// The context state the views of one thread share: a context is bound to the
// thread that made it, so each thread that shows views has a group of its own.
class TGLContextGroup
{
public:
    explicit TGLContextGroup(std::unique_ptr<IGLContextSystem> System = nullptr);
    ~TGLContextGroup();
    TGLContextGroup(const TGLContextGroup &) = delete;
    TGLContextGroup &operator=(const TGLContextGroup &) = delete;

    // The group of the calling thread, with Qt's context system.
    static TGLContextGroup &ThisThread();

    IGLContextSystem &System() const noexcept { return *FSystem; }

    bool UseSharedContext = true;
    TFSAALevel GlobalFSAALevel = fsaaNone;
    bool GlobalSoftwareRendering = false;

    QOpenGLContext *SharedGLRC() const noexcept { return FSharedGLRC.get(); }
    int SharedGLRCCount() const noexcept { return FSharedGLRCCount; }
    const std::vector<TGLViewContext *> &SharedGLControls() const noexcept { return FSharedGLControls; }

    // The display's formats and colour depth; tests set their own.
    std::optional<TPixelFormatList> PixelFormatsOverride;
    std::optional<int> DesktopColorDepthOverride;
    const TPixelFormatList &PixelFormats() const;
    int DesktopColorDepth() const;

    // Releases the context of every sharing view, gives them the group's
    // level and software choice, then recreates them in list order.
    void RecreateSharedControls();

private:
    friend class TGLViewContext;
    std::unique_ptr<IGLContextSystem> FSystem;
    std::unique_ptr<QOpenGLContext> FSharedGLRC;
    int FSharedGLRCCount = 0;
    std::vector<TGLViewContext *> FSharedGLControls;
};

// The context part of a view: its window surface, the context it uses (its
// own or the group's shared one), the antialiasing level and the software
// choice. The view supplies its surface and the hooks of its renderer.
class TGLViewContext
{
public:
    explicit TGLViewContext(TGLContextGroup *Group = nullptr);
    virtual ~TGLViewContext();
    TGLViewContext(const TGLViewContext &) = delete;
    TGLViewContext &operator=(const TGLViewContext &) = delete;

    TGLContextGroup &Group() const noexcept { return *FGroup; }
    bool RCAvailable() const noexcept { return FRCAvailable; }
    bool OwnsGLRC() const noexcept { return FOwnsGLRC; }
    QOpenGLContext *GLRC() const noexcept { return FGLRC; }
    TFSAALevel FSAALevel() const noexcept { return FFSAALevel; }
    void SetFSAALevel(TFSAALevel Value);
    bool SoftwareRendering() const noexcept { return FSoftwareRendering; }
    void SetSoftwareRendering(bool Value);

    // Creates the context for the view's surface (releasing any it has):
    // chooses the pixel format, falls back to a plain one of 24 then 16 depth
    // bits, and leaves no context current. Without a usable format or
    // context the view stays without one (see the log). EOSError without a
    // surface or when the context cannot be made current.
    void CreateRC();
    // Releases the context; the last view of a shared context deletes it.
    void DeleteRC();
    // Makes the view's context current on its surface (nothing when it is
    // already); EOSError when that fails or the window has no surface.
    void ActivateRC();
    // Shows the frame drawn on the view's surface (nothing without a context
    // or surface).
    void SwapBuffers();

protected:
    // The view's window surface; null while it has none.
    virtual QSurface *Surface() = 0;
    // Gives the surface this format before a context is made for it; false
    // when the window cannot take it.
    virtual bool SetSurfaceFormat(const QSurfaceFormat &Format) = 0;
    // Recreating the window releases and creates the context again (the
    // latter only for a window that has its surface).
    virtual void RecreateWindow();
    // With the new context current: the renderer's defaults and the text
    // glyphs. Before the context goes, with it current: what lives in it.
    virtual void ContextCreated(TGLApi &) {}
    virtual void ContextDeleting() {}
    virtual void WriteLog(const QString &Text);

private:
    friend class TGLContextGroup;
    bool ChooseFormat(QSurfaceFormat &Chosen);
    void ReleaseContext();

    TGLContextGroup *FGroup;
    bool FRCAvailable = false;
    bool FOwnsGLRC = false;
    bool FInSharedList = false;
    QOpenGLContext *FGLRC = nullptr;
    std::unique_ptr<QOpenGLContext> FOwnGLRC;
    TFSAALevel FFSAALevel = fsaaNone;
    bool FSoftwareRendering = false;
};
