/*
 * Gives a view its OpenGL context, either its own or the one its group shares. CreateRC releases
 * the old context, finds a surface format by trial, makes or joins a context, calls the
 * ContextCreated hook while it is current, and leaves none current. DeleteRC undoes this, and
 * ReleaseContext keeps the group's list, count and shared context in step. A new antialiasing
 * level or software choice is stored in the group, so that sharing views are recreated together.
 */
#include "render/GLContext.h"

#include "render/GLApi.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "kernel3d/DSLog.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/SysUtils.h"

#include <QOpenGLContext>
#include <QSurface>
#include <QSurfaceFormat>

#include <algorithm>

namespace {
class TQtContextSystem : public IGLContextSystem
{
public:
    std::unique_ptr<QOpenGLContext> CreateContext(QSurface *, const QSurfaceFormat &Format) override
    {
        auto ctx = std::make_unique<QOpenGLContext>();
        ctx->setFormat(Format);
        // The null result makes CreateRC log the failure and leave the view without a context.
        if (!ctx->create())
            return nullptr;
        return ctx;
    }
    bool IsCurrent(QOpenGLContext *Context, QSurface *Surface) override
    {
        // Both must match: a shared context may be current on another view's window, and drawing
        // would then go there.
        return QOpenGLContext::currentContext() == Context && Context->surface() == Surface;
    }
    bool MakeCurrent(QOpenGLContext *Context, QSurface *Surface) override { return Context->makeCurrent(Surface); }
    bool DoneCurrent(QOpenGLContext *Context) override
    {
        // Qt's call reports no result, so there is no failure to pass on.
        Context->doneCurrent();
        return true;
    }
    bool HasExtension(QOpenGLContext *Context, const char *Name) override { return Context->hasExtension(Name); }
    void SwapBuffers(QOpenGLContext *Context, QSurface *Surface) override { Context->swapBuffers(Surface); }
    TGLApi &GL() override { return FGL; }

private:
    TGLContextApi FGL;
};
} // namespace

std::unique_ptr<IGLContextSystem> NewQtContextSystem() { return std::make_unique<TQtContextSystem>(); }

// --- the group ------------------------------------------------------------------------

TGLContextGroup::TGLContextGroup(std::unique_ptr<IGLContextSystem> System)
    : FSystem(System ? std::move(System) : NewQtContextSystem())
{
}

TGLContextGroup::~TGLContextGroup() = default;

TGLContextGroup &TGLContextGroup::ThisThread()
{
    // Built on the thread's first call and destroyed when the thread ends, so views that point to
    // it must be gone by then.
    thread_local TGLContextGroup group;
    return group;
}

const TPixelFormatList &TGLContextGroup::PixelFormats() const
{
    // The leading :: picks the free function; without it the method would call itself.
    return PixelFormatsOverride ? *PixelFormatsOverride : ::PixelFormats();
}

int TGLContextGroup::DesktopColorDepth() const
{
    return DesktopColorDepthOverride ? *DesktopColorDepthOverride : ::DesktopColorDepth();
}

void TGLContextGroup::RecreateSharedControls()
{
    // Works on a copy, because DeleteRC takes views out of the group's list and CreateRC puts them
    // back in.
    const std::vector<TGLViewContext *> controls = FSharedGLControls;
    // All views let go before one is recreated. The shared context is freed only when its count
    // reaches zero; until then CreateRC would join the old context instead of making one in the
    // new format.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        (*it)->DeleteRC();
        (*it)->FFSAALevel = GlobalFSAALevel;
        (*it)->FSoftwareRendering = GlobalSoftwareRendering;
    }
    for (TGLViewContext *c : controls)
        c->RecreateWindow();
}

// --- the view's context -----------------------------------------------------------------

TGLViewContext::TGLViewContext(TGLContextGroup *Group)
    : FGroup(Group ? Group : &TGLContextGroup::ThisThread()), FFSAALevel(FGroup->GlobalFSAALevel),
      FSoftwareRendering(FGroup->GlobalSoftwareRendering)
{
}

// The view releases its context (with its renderer's hooks) before it goes;
// this only keeps the group's list and count right when it did not.
TGLViewContext::~TGLViewContext() { ReleaseContext(); }

void TGLViewContext::WriteLog(const QString &Text) { WriteDSLog(Text); }

void TGLViewContext::RecreateWindow()
{
    DeleteRC();
    // A window that has no surface yet makes its context when it first paints.
    if (Surface())
        CreateRC();
}

void TGLViewContext::ActivateRC()
{
    // Without a context this returns quietly, so callers that need one check RCAvailable first.
    if (!FRCAvailable)
        return;
    IGLContextSystem &sys = FGroup->System();
    QSurface *s = Surface();
    if (s && sys.IsCurrent(FGLRC, s))
        return;
    if (!s || !sys.MakeCurrent(FGLRC, s))
        throw EOSError(QStringLiteral("Can not activate OpenGL context"));
}

void TGLViewContext::SwapBuffers()
{
    if (!FRCAvailable)
        return;
    if (QSurface *s = Surface())
        FGroup->System().SwapBuffers(FGLRC, s);
}

bool TGLViewContext::ChooseFormat(QSurfaceFormat &Chosen)
{
    // The first candidate the window accepts wins. Trying one has side effects: SetSurfaceFormat
    // may rebuild the native window.
    const TPixelFormatList candidates = PixelFormatCandidates(FGroup->PixelFormats(), FFSAALevel, FSoftwareRendering,
                                                              FGroup->DesktopColorDepth());
    for (const TPixelFormat &f : candidates) {
        for (const QString &line : PixelFormatProbeLog(f))
            WriteLog(line);
        const QSurfaceFormat format = SurfaceFormatOf(f);
        if (SetSurfaceFormat(format)) {
            // Keeps the level that was obtained, which may differ from the one asked for.
            FFSAALevel = FSAALevelOfSamples(f.Samples);
            WriteLog(QStringLiteral("Succeed!"));
            Chosen = format;
            return true;
        }
        WriteLog(QStringLiteral("Failed!"));
    }
    // No candidate was accepted, so the view goes on without antialiasing, and CreateRC then skips
    // its multisample setup.
    FFSAALevel = fsaaNone;
    for (int depth : {24, 16}) {
        WriteLog(QStringLiteral("Probing default pixel format, depth = %1").arg(depth));
        const QSurfaceFormat format = DefaultSurfaceFormat(depth);
        if (SetSurfaceFormat(format)) {
            WriteLog(QStringLiteral("Succeed!"));
            Chosen = format;
            return true;
        }
        WriteLog(QStringLiteral("Failed!"));
    }
    return false;
}

void TGLViewContext::CreateRC()
{
    DeleteRC();
    WriteLog(QStringLiteral("Creating OpenGL context"));
    QSurface *surface = Surface();
    if (!surface)
        throw EOSError(QStringLiteral("The window has no surface for OpenGL"));
    // Sharing views use one context, so a view that joins takes the group's level and not its own.
    if (FGroup->UseSharedContext)
        FFSAALevel = FGroup->GlobalFSAALevel;
    QSurfaceFormat format;
    if (!ChooseFormat(format))
        return;

    IGLContextSystem &sys = FGroup->System();
    FOwnsGLRC = !FGroup->UseSharedContext;
    if (FOwnsGLRC) {
        FOwnGLRC = sys.CreateContext(surface, format);
        FGLRC = FOwnGLRC.get();
    } else {
        // Only the first sharing view creates the context. For later ones the chosen format shapes
        // just their window.
        if (!FGroup->FSharedGLRC)
            FGroup->FSharedGLRC = sys.CreateContext(surface, format);
        FGLRC = FGroup->FSharedGLRC.get();
        // A view joins the shared context only once it has it, so that a
        // failed creation leaves no holder behind.
        if (FGLRC) {
            ++FGroup->FSharedGLRCCount;
            FGroup->FSharedGLControls.push_back(this);
            FInSharedList = true;
        }
    }
    if (!FGLRC) {
        WriteLog(QStringLiteral("Can not create OpenGL context"));
        return;
    }

    // Must be set before ActivateRC, which does nothing while the flag is false.
    FRCAvailable = true;
    ActivateRC();
    // Leaves no context current on any way out of the method. The destructor may throw, but only
    // when no other exception is under way, since a second one would end the program.
    struct TDeactivate
    {
        IGLContextSystem &Sys;
        QOpenGLContext *Ctx;
        ~TDeactivate() noexcept(false)
        {
            if (!Sys.DoneCurrent(Ctx) && std::uncaught_exceptions() == 0)
                throw E3DError(QStringLiteral("Can not deactivate OpenGL context"));
        }
    } deactivate{sys, FGLRC};
    WriteLog(QStringLiteral("OpenGL context has been created"));
    TGLApi &gl = sys.GL();
    if (FFSAALevel != fsaaNone) {
        if (sys.HasExtension(FGLRC, "GL_NV_multisample_filter_hint"))
            gl.Hint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
        if (sys.HasExtension(FGLRC, "GL_ARB_multisample"))
            gl.Enable(GL_MULTISAMPLE_ARB);
    }
    // A context that cannot tell its version has no usable GL behind it; the
    // user is told, and the view goes on (it paints nothing useful).
    int major = 0, minor = 0;
    if (!ParseGLVersion(gl.GetString(GL_VERSION), major, minor) || major < 1)
        TDialogs::ErrBox(TranslateText("There is no OpenGL library on the computer"));
    // Runs before the guard above lets go of the context, so the hook can create GL objects.
    ContextCreated(gl);
}

void TGLViewContext::ReleaseContext()
{
    // The flag makes a second call harmless to the count: DeleteRC and the destructor both come
    // here. With three sharing views, two releases bring the count to 1 and the context stays; the
    // third deletes it.
    if (FInSharedList) {
        auto &list = FGroup->FSharedGLControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FInSharedList = false;
        if (--FGroup->FSharedGLRCCount == 0)
            FGroup->FSharedGLRC.reset();
    }
    FOwnGLRC.reset();
    FGLRC = nullptr;
}

void TGLViewContext::DeleteRC()
{
    if (!FRCAvailable)
        return;
    // The guard inside fires when this block is left, before the handler runs, so the context is
    // already released when the error is logged.
    try {
        // What lives in the context is freed with the context current; the
        // context itself goes even when that fails, so that no view is left
        // holding a share it no longer uses.
        struct TRelease
        {
            TGLViewContext *Self;
            ~TRelease() { Self->ReleaseContext(); }
        } release{this};
        ActivateRC();
        ContextDeleting();
        if (!FGroup->System().DoneCurrent(FGLRC))
            throw EOSError(QStringLiteral("Can not deactivate OpenGL context"));
    } catch (const EOSError &e) {
        WriteLog(QStringLiteral("Error deleting OpenGL context: ") + e.Message());
    }
    FRCAvailable = false;
    WriteLog(QStringLiteral("OpenGL context has been deleted"));
}

void TGLViewContext::SetFSAALevel(TFSAALevel Value)
{
    // The value becomes the group's default for views made later. FOwnsGLRC is also false in a
    // view that has no context yet, so a change there recreates the sharing views too.
    if (Value != FGroup->GlobalFSAALevel) {
        FGroup->GlobalFSAALevel = Value;
        if (!FOwnsGLRC)
            FGroup->RecreateSharedControls();
    }
    if (Value != FFSAALevel) {
        FFSAALevel = Value;
        if (FOwnsGLRC)
            RecreateWindow();
    }
}

void TGLViewContext::SetSoftwareRendering(bool Value)
{
    if (Value != FGroup->GlobalSoftwareRendering) {
        FGroup->GlobalSoftwareRendering = Value;
        if (!FOwnsGLRC)
            FGroup->RecreateSharedControls();
    }
    // Views in the shared list already took the value in RecreateSharedControls; this step serves
    // a view outside that list.
    if (Value != FSoftwareRendering) {
        FSoftwareRendering = Value;
        RecreateWindow();
    }
}
