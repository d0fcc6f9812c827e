/*
 * Holds the thread's drawing target in a bare pointer, null until set and never deleted here.
 */
#include "geometry/GLDraw.h"

namespace {
thread_local IGLDraw *GCurrentGLDraw = nullptr;
}

IGLDraw *CurrentGLDraw() noexcept
{
    return GCurrentGLDraw;
}

IGLDraw *SetCurrentGLDraw(IGLDraw *Target) noexcept
{
    IGLDraw *previous = GCurrentGLDraw;
    GCurrentGLDraw = Target;
    return previous;
}
