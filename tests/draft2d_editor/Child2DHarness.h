// Drafting windows on a recording host: settings in a temporary folder,
// message boxes recorded, a fixed screen resolution, the pointer never
// warped (the warps are recorded), and the host starting every requested
// command on the current window as a host must.
#pragma once

#include "NullDialogs.h"
#include "RecordingHost.h"
#include "TempSettings.h"
#include "DraftDrawingHooks.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"

#include <QPoint>
#include <QStringList>

#include <memory>
#include <ostream>
#include <vector>

// Texts readable in the failure messages.
inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}
inline void PrintTo(const QStringList &L, std::ostream *Os)
{
    *Os << '{';
    for (const QString &S : L)
        *Os << '"' << S.toStdString() << "\" ";
    *Os << '}';
}

// 4 pixels a millimetre in both directions.
inline constexpr double TestPixPerMm = 4;

struct TChild2DFixture
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    TRecordingHost Host;
    std::vector<QPoint> Warps;
    std::vector<std::unique_ptr<TChild2D>> Windows;

    TChild2DFixture()
    {
        EditorState() = TEditorState();
        RegisterDraftEditorDrawing();
        SetDraftScreenResolution(TestPixPerMm, TestPixPerMm);
        SetPointerWarp([this](const QPoint &P) { Warps.push_back(P); });
        Host.OnUpdateActions = [] {
            TEditorState &st = EditorState();
            if (st.RequestedCommandClass && CurrentChild2D()) {
                TcmCommandClass c = st.RequestedCommandClass;
                st.RequestedCommandClass = nullptr;
                SetCommand(c);
            }
        };
    }
    ~TChild2DFixture()
    {
        Host.OnUpdateActions = nullptr;
        while (!Windows.empty())
            Windows.pop_back();
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
    }

    // A new window of 400 x 300 pixels made current and activated, as a host does.
    TChild2D *NewWindow()
    {
        Windows.push_back(std::make_unique<TChild2D>(&Host));
        TChild2D *w = Windows.back().get();
        w->resize(400, 300);
        w->PaintBox()->resize(400, 300);
        w->AfterConstruction();
        if (TChild2D *old = CurrentChild2D(); old && old != w)
            old->DoDeactivate();
        SetCurrentChild2D(w);
        w->MdiActivated();
        return w;
    }
    // The panel the window of that creation number got.
    TFakeDynParameters &PanelOf(TChild2D *W)
    {
        for (int i = 0;; ++i)
            if (&Host.PanelOf(i) == W->Params())
                return Host.PanelOf(i);
    }
    // A plain mouse move to a paint-box pixel.
    static void MoveTo(TChild2D *W, QPoint P, Qt::MouseButtons Buttons = Qt::NoButton,
                       Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        W->PaintBoxMouseMove(Buttons, Mods, P);
    }
    static void Press(TChild2D *W, Qt::MouseButton B, QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        W->PaintBoxMouseMove(Qt::NoButton, Mods, P);
        W->PaintBoxMouseDown(B, Mods, P);
    }
};
