// Pixel formats of the display and the choice of the one a view's context
// uses: by acceleration, antialiasing samples, depth and stencil bits. The
// choice is a pure function over a list of formats; the list comes from the
// display once per thread (GLX under X11; empty elsewhere, so that views fall
// back to a plain format).
#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

class QSurfaceFormat;

enum TFSAALevel : uint8_t { fsaaNone, fsaa2x, fsaa4x, fsaa8x, fsaa16x };

// Acceleration of a format: none (software), generic, full.
inline constexpr int PFAccelerationNone = 0x2025;
inline constexpr int PFAccelerationGeneric = 0x2026;
inline constexpr int PFAccelerationFull = 0x2027;

class TPixelFormat
{
public:
    int Number = 0;   // 1-based index in the display's list
    bool DoubleBuffered = false;
    bool DrawToWindow = false;
    int Depth = 0;    // depth-buffer bits
    int Colors = 0;   // colour bits
    int Stencil = 0;
    int Samples = 0;  // multisample count
    int Acceleration = 0;
};

using TPixelFormatList = std::vector<TPixelFormat>;

// The largest sample count a level allows (0 for fsaaNone).
int MaxSamplesOf(TFSAALevel Level) noexcept;
// The level a context reports for the samples of the format it got:
// 2 → 2x, 3..4 → 4x, 5..8 → 8x, 9..64 → 16x, anything else none.
TFSAALevel FSAALevelOfSamples(int Samples) noexcept;
// The highest level any format offers (here any sample count above 0 counts,
// so one sample offers 2x).
TFSAALevel MaxFSAALevel(const TPixelFormatList &Formats) noexcept;

// The formats a context may take, in the order they are tried: most
// accelerated, most samples, deepest depth and most stencil bits first.
// Dropped: single-buffered, not drawing to a window, under 8 depth bits,
// colour bits other than the desktop's, more samples than Level allows and,
// with SoftwareRendering, fully accelerated ones.
TPixelFormatList PixelFormatCandidates(const TPixelFormatList &Formats, TFSAALevel Level, bool SoftwareRendering,
                                       int DesktopColorDepth);

// The log lines of one probe ("Probing pixel format:", "  Number = 3", ...).
QStringList PixelFormatProbeLog(const TPixelFormat &Format);

// The surface format of a view's context for a display format (compatibility
// profile: the views draw with the fixed-function pipeline).
QSurfaceFormat SurfaceFormatOf(const TPixelFormat &Format);
// A plain double-buffered format with Depth bits of depth and no stencil.
QSurfaceFormat DefaultSurfaceFormat(int Depth);
// Bits per pixel of the primary screen, 0 without one.
int DesktopColorDepth();

// The display's formats, probed once per thread with a temporary context; the
// probe writes the GL vendor, renderer and version to the kernel's log.
// Empty when the platform lists none or no context can be made.
const TPixelFormatList &PixelFormats();
