// A drafting window on the recording host with the geometry routines
// installed: elements put on its current layer, selected, and commands
// driven by cursor points and clicks through the real framework.
#pragma once

#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperCopyDialogs.h"
#include "draft2d/commands/ui/OperKontur.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "editing/VirtualKeys.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Sets up in the constructor and puts back in the destructor, with no gtest base of its own. A
// test adds lines to the layer, selects them, runs a command with MoveTo and ClickAt, and reads
// the result from Lines, SheetBytes or the undo list.
struct TOperFixture : TChild2DFixture
{
    TChild2D *W = nullptr;
    TPColor Black;
    // The contour line types as the drafting state starts with them.
    TDraftValueScope<std::array<uint8_t, 16>> LineTypes{DraftState().HatchLinePattern,
                                                        TDraftModuleState().HatchLinePattern};

    TOperFixture()
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        SetPColor(0, true, Black);
        RegisterGeometryCommands();
    }
    // Hooks, selection, command and the shared buffers are global and would reach the next test.
    // The default command replaces the tested one before the buffers are emptied and the step
    // routines removed. The saved line types come back after this body, when the members are
    // destroyed.
    ~TOperFixture()
    {
        SetCopyOnGridDialog(nullptr);
        SetCopyOnCircleDialog(nullptr);
        ShapeList().Cleer();
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        KonturBufer().AllClear();
        SetDraftStepRoutines(nullptr);
    }
    TFakeDynParameters &Panel() { return PanelOf(W); }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    TOtkat &Undo() { return *W->OknObl()->OblOtkat; }
    static TcmCommandClass Class(const char *Name) { return FindCommandClass(QLatin1String(Name)); }

    // Returns null if AddLin refuses the line, otherwise the last element of the layer. The layer
    // owns it, so the pointer is good only while the element stays there.
    TElement *Line(double x1, double y1, double x2, double y2, int tl = 1)
    {
        if (!AddLin(&Layer(), Black, tl, 0, 0, -1, LIN{{x1, y1}, {x2, y2}}))
            return nullptr;
        return Layer().Items(Layer().Count() - 1);
    }
    // The elements given highlighted and made the selection.
    void Select(std::initializer_list<TElement *> Elems)
    {
        for (TElement *e : Elems)
            e->Zaswet(true);
        // The collection takes no list: it goes by the highlight, so the flags have to be set
        // first. Highlights left from before are not cleared here.
        CollectSelection();
    }
    static void MoveTo(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        // Reset explicitly, because ClickAt leaves the flag true and the move would otherwise
        // count as a click.
        EditorState().PointGiven = false;
        CommandStep(true);
    }
    static void ClickAt(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    static void Esc()
    {
        // Esc goes in as a key to the current command, so the command's own key handling is
        // exercised.
        uint16_t key = VK_ESCAPE;
        CurrentCommand()->KeyDown(key, TShiftState());
    }
    // First match in panel order, or null. The caption is read as Latin-1, so Cyrillic captions do
    // not match here; Button reads UTF-8.
    TFakeDynFloat *Field(const char *Caption)
    {
        for (auto &it : Panel().Items)
            if (auto *f = dynamic_cast<TFakeDynFloat *>(it.get()); f && f->FCaption == QLatin1String(Caption))
                return f;
        return nullptr;
    }
    TFakeDynInteger *IntField(const char *Caption)
    {
        for (auto &it : Panel().Items)
            if (auto *f = dynamic_cast<TFakeDynInteger *>(it.get()); f && f->FCaption == QLatin1String(Caption))
                return f;
        return nullptr;
    }
    TFakeDynButton *Button(const char *Caption) { return Panel().Button(QString::fromUtf8(Caption), TFakeSection::Bar); }
    // The whole sheet as it would be stored, so that two states can be compared byte for byte.
    QByteArray SheetBytes()
    {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteOblToStream(*W->OknObl(), w);
        return ms.ToByteArray();
    }
    // The lines of the layer as (x1, y1, x2, y2), rounded to 1e-6.
    std::vector<std::array<double, 4>> Lines()
    {
        std::vector<std::array<double, 4>> r;
        for (int i = 0; i < Layer().Count(); ++i)
            if (Layer().Items(i)->nom == ekLin) {
                const LIN &l = static_cast<TLin *>(Layer().Items(i))->Tli;
                // Adding 0.0 turns a negative zero into a plain one: -1e-9 rounds to -0 and comes
                // out as 0.
                auto q = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
                r.push_back({q(l.xl1()), q(l.yl1()), q(l.xl2()), q(l.yl2())});
            }
        return r;
    }
    // The direction counts: a line stored from (x2, y2) to (x1, y1) is not found.
    bool HasLine(double x1, double y1, double x2, double y2)
    {
        for (const auto &l : Lines())
            if (std::fabs(l[0] - x1) < 1e-6 && std::fabs(l[1] - y1) < 1e-6 && std::fabs(l[2] - x2) < 1e-6 &&
                std::fabs(l[3] - y2) < 1e-6)
                return true;
        return false;
    }
};
