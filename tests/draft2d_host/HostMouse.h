// The mouse and keys on a host's drafting window at sheet points, as the
// user gives them: the pointer moved (with buttons held), a click, a key
// whose requested command starts once its call has returned.
#pragma once

#include "HostWindowTest.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/model/DraftScreen.h"

#include <gtest/gtest.h>

struct HostMouse : HostWindowTest
{
    static QString CommandAfter(TChild2D *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        return HostWindowTest::CommandAfter(W->PaintBox(), Key, Mods);
    }
    // The pixel of a sheet point, which must lie in the window.
    static QPoint At(TChild2D *W, const Pnt &P)
    {
        const QPoint q = WorldToScreen(P);
        EXPECT_TRUE(W->PaintBox()->rect().contains(q)) << P.xp << " " << P.yp;
        return q;
    }
    static void MoveTo(TChild2D *W, const Pnt &P, Qt::MouseButtons Buttons = Qt::NoButton)
    {
        W->PaintBoxMouseMove(Buttons, Qt::NoModifier, At(W, P));
    }
    static void Click(TChild2D *W, const Pnt &P)
    {
        MoveTo(W, P);
        W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(W, P));
        W->PaintBoxMouseUp(Qt::LeftButton, At(W, P));
    }
};
