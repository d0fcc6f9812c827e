/*
 * Finds out which frame-buffer formats the display offers and turns a chosen one into a Qt surface
 * format. The probe makes a temporary GL context, learns from the renderer's name whether drawing
 * is done in software, reads the GLX configurations and keeps the list for the thread. Filtering
 * and ordering work on whatever list they are given, without touching the display. An application
 * object must exist before a thread's first probe, because an empty result is kept as well.
 */
#include "render/PixelFormat.h"

#include "kernel3d/DSLog.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>
#include <QtGui/qguiapplication_platform.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <tuple>

int MaxSamplesOf(TFSAALevel Level) noexcept
{
    switch (Level) {
    case fsaa2x:
        return 2;
    case fsaa4x:
        return 4;
    case fsaa8x:
        return 8;
    case fsaa16x:
        return 16;
    default:
        return 0;
    }
}

TFSAALevel FSAALevelOfSamples(int Samples) noexcept
{
    if (Samples == 2)
        return fsaa2x;
    if (Samples >= 3 && Samples <= 4)
        return fsaa4x;
    if (Samples >= 5 && Samples <= 8)
        return fsaa8x;
    if (Samples >= 9 && Samples <= 64)
        return fsaa16x;
    return fsaaNone;
}

TFSAALevel MaxFSAALevel(const TPixelFormatList &Formats) noexcept
{
    TFSAALevel best = fsaaNone;
    for (const TPixelFormat &f : Formats) {
        // The thresholds run from the highest down, so 6 samples stop at "> 4" and give fsaa8x.
        // Unlike in FSAALevelOfSamples, counts above 64 still give fsaa16x.
        const TFSAALevel l = f.Samples > 8 ? fsaa16x : f.Samples > 4 ? fsaa8x : f.Samples > 2 ? fsaa4x
                             : f.Samples > 0                         ? fsaa2x
                                                                     : fsaaNone;
        best = std::max(best, l);
    }
    return best;
}

TPixelFormatList PixelFormatCandidates(const TPixelFormatList &Formats, TFSAALevel Level, bool SoftwareRendering,
                                       int DesktopColorDepth)
{
    const int maxSamples = MaxSamplesOf(Level);
    TPixelFormatList r;
    // With fsaaNone the limit is 0, so every multisampled format drops out. The colour depth must
    // match exactly: a 30-bit format is not taken for a 24-bit desktop.
    for (const TPixelFormat &f : Formats)
        if (f.DoubleBuffered && f.DrawToWindow && f.Depth >= 8 && f.Colors == DesktopColorDepth &&
            f.Samples <= maxSamples && !(SoftwareRendering && f.Acceleration == PFAccelerationFull))
            r.push_back(f);
    // The PFAcceleration constants grow with the degree of acceleration, so comparing them as
    // numbers ranks the formats. Acceleration outweighs the rest: a fully accelerated format
    // without samples is tried before a generic one with 8.
    const auto key = [](const TPixelFormat &f) { return std::tie(f.Acceleration, f.Samples, f.Depth, f.Stencil); };
    // Ascending, then tried from the end.
    std::stable_sort(r.begin(), r.end(), [&](const TPixelFormat &a, const TPixelFormat &b) { return key(a) < key(b); });
    // This also turns round formats with equal keys: if numbers 3 and 7 are listed in that order
    // and compare equal, 7 is tried first.
    std::reverse(r.begin(), r.end());
    return r;
}

QStringList PixelFormatProbeLog(const TPixelFormat &Format)
{
    const char *acc = Format.Acceleration == PFAccelerationNone      ? "None"
                      : Format.Acceleration == PFAccelerationGeneric ? "Software"
                      : Format.Acceleration == PFAccelerationFull    ? "Hardware"
                                                                     : "Unknown";
    return {QStringLiteral("Probing pixel format:"), QStringLiteral("  Number = %1").arg(Format.Number),
            QStringLiteral("  Acceleration = ") + QLatin1String(acc),
            QStringLiteral("  Color depth = %1 bits").arg(Format.Colors),
            QStringLiteral("  ZDepth = %1 bits").arg(Format.Depth),
            QStringLiteral("  Antialiasing = %1x").arg(Format.Samples)};
}

QSurfaceFormat DefaultSurfaceFormat(int Depth)
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setAlphaBufferSize(0);
    f.setDepthBufferSize(Depth);
    f.setStencilBufferSize(0);
    return f;
}

QSurfaceFormat SurfaceFormatOf(const TPixelFormat &Format)
{
    QSurfaceFormat f = DefaultSurfaceFormat(Format.Depth);
    f.setStencilBufferSize(Format.Stencil);
    // -1 is Qt's value for an unspecified sample count.
    f.setSamples(Format.Samples > 0 ? Format.Samples : -1);
    f.setSwapBehavior(Format.DoubleBuffered ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    return f;
}

int DesktopColorDepth()
{
    const QScreen *s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->depth() : 0;
}

namespace {
// The frame-buffer configurations of the X display. Colour bits count red,
// green and blue as the desktop depth does; the configuration's caveat and the
// renderer tell the acceleration.
TPixelFormatList GLXFormats(bool SoftwareRenderer)
{
    TPixelFormatList r;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *dpy = x11 ? x11->display() : nullptr;
    // Without an X11 connection, as on Wayland, the list stays empty.
    if (!dpy)
        return r;
    int n = 0;
    GLXFBConfig *configs = glXGetFBConfigs(dpy, DefaultScreen(dpy), &n);
    if (!configs)
        return r;
    for (int i = 0; i < n; ++i) {
        const auto attr = [&](int a) {
            // The 0 stays when the query fails, so an unknown attribute reads as absent.
            int v = 0;
            glXGetFBConfigAttrib(dpy, configs[i], a, &v);
            return v;
        };
        TPixelFormat f;
        f.Number = i + 1;
        const int caveat = attr(GLX_CONFIG_CAVEAT);
        // A software renderer overrides the caveat. Otherwise just the slow configurations count
        // as generic; those marked non-conformant still count as full.
        f.Acceleration = SoftwareRenderer             ? PFAccelerationNone
                         : caveat == GLX_SLOW_CONFIG ? PFAccelerationGeneric
                                                     : PFAccelerationFull;
        f.DrawToWindow = (attr(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
        f.DoubleBuffered = attr(GLX_DOUBLEBUFFER) > 0;
        // Alpha is left out: 8 + 8 + 8 gives 24 and matches a 24-bit desktop even if the
        // configuration has alpha bits too.
        f.Colors = attr(GLX_RED_SIZE) + attr(GLX_GREEN_SIZE) + attr(GLX_BLUE_SIZE);
        f.Depth = attr(GLX_DEPTH_SIZE);
        f.Stencil = attr(GLX_STENCIL_SIZE);
        f.Samples = attr(GLX_SAMPLE_BUFFERS) > 0 ? attr(GLX_SAMPLES) : 0;
        r.push_back(f);
    }
    // Xlib allocated the array, so it is released with XFree.
    XFree(configs);
    return r;
}

TPixelFormatList ProbePixelFormats()
{
    TPixelFormatList r;
    if (!qGuiApp)
        return r;
    QOffscreenSurface surface;
    surface.setFormat(DefaultSurfaceFormat(0));
    surface.create();
    QOpenGLContext ctx;
    ctx.setFormat(DefaultSurfaceFormat(0));
    // glGetString needs a current context, so nothing can be asked before this succeeds.
    if (!ctx.create() || !ctx.makeCurrent(&surface))
        return r;
    const auto str = [](GLenum n) {
        const GLubyte *s = glGetString(n);
        return s ? QString::fromLatin1(reinterpret_cast<const char *>(s)) : QString();
    };
    const QString renderer = str(GL_RENDERER);
    // These are Mesa's software rasterizers. The answer must be known before GLXFormats sets the
    // acceleration of each entry.
    const bool software = renderer.contains(QLatin1String("llvmpipe")) || renderer.contains(QLatin1String("softpipe")) ||
                          renderer.contains(QLatin1String("swrast"));
    r = GLXFormats(software);
    WriteDSLog(QStringLiteral("Vendor: ") + str(GL_VENDOR));
    WriteDSLog(QStringLiteral("Renderer: ") + renderer);
    WriteDSLog(QStringLiteral("Version: ") + str(GL_VERSION));
    WriteDSLog(QStringLiteral("GLX_fbconfig: ") + (r.empty() ? QStringLiteral("False") : QStringLiteral("True")));
    WriteDSLog(QStringLiteral("GL_ARB_multisample: ") +
               (ctx.hasExtension("GL_ARB_multisample") ? QStringLiteral("True") : QStringLiteral("False")));
    // The thread is left without a current context; one that was current before the probe has to
    // be made current again.
    ctx.doneCurrent();
    return r;
}
} // namespace

const TPixelFormatList &PixelFormats()
{
    thread_local const TPixelFormatList list = ProbePixelFormats();
    return list;
}
