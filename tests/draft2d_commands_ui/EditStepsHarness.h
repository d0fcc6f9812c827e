// A drafting window on the recording host with the geometry routines
// installed: elements are put on its layers, grips are grabbed as the default
// command grabs them, and steps are driven as mouse moves and clicks.
#pragma once

#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/commands/ui/EditSteps.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

struct EditStepsFixture : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TPColor Black{0, false};
    bool OldOrtho = true;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        RegisterGeometryCommands();
        OldOrtho = DraftModuleState().Ortho;
        DraftModuleState().Ortho = false;
        DraftState().Ortho = false;
    }
    void TearDown() override
    {
        ShapeList().Cleer();
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        SetDraftStepRoutines(nullptr);
        SetShowInfoFormHook(nullptr);
        DraftModuleState().Ortho = OldOrtho;
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    TOblBufer &Base() { return *W->OknObl()->TekView()->Items(0); }
    TOtkat &Undo() { return *CurrentUndoList(); }
    TFakeDynParameters &Panel() { return PanelOf(W); }
    TFakeDynFloat *Field(const char *Caption)
    {
        for (auto &it : Panel().Items)
            if (auto *f = dynamic_cast<TFakeDynFloat *>(it.get()); f && f->FCaption == QString::fromUtf8(Caption))
                return f;
        return nullptr;
    }
    TFakeDynButton *Button(const char *Caption) { return Panel().Button(QString::fromUtf8(Caption), TFakeSection::Bar); }
    // The option pressed (a click unless it is down already).
    void Press(const char *Caption)
    {
        TFakeDynButton *b = Button(Caption);
        ASSERT_NE(b, nullptr) << Caption;
        if (!b->Checked() || b->FGroup)
            b->Click();
    }

    // The grip at P of the element under P grabbed, as a double click on it
    // does: the element's edit command runs its first step.
    // Hover: where the element shows its grips (P itself unless the grip
    // lies off the element, as a centre does).
    void Grab(Pnt P) { Grab(P, P); }
    void Grab(Pnt P, Pnt Hover)
    {
        SetCommand(DefaultCommandClass());
        EditorState().CursorPoint = Hover;
        ShowElementGrips();
        EditorState().CursorPoint = P;
        ASSERT_TRUE(ShapeList().Find(P));
        EditElementUnderCursor();
    }
    // A mouse move (Click false) or a click at P.
    static void At(Pnt P, bool Click)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = Click;
        CommandStep(true);
    }
    static void Esc() { CancelCommand(); }
    QString Command() { return CurrentCommand()->ClassName(); }
};

inline bool EsNear(const Pnt &A, const Pnt &B, double Eps = 1e-6)
{
    return std::fabs(A.xp - B.xp) <= Eps && std::fabs(A.yp - B.yp) <= Eps;
}

inline std::string EsStr(const Pnt &P)
{
    return "(" + std::to_string(P.xp) + ", " + std::to_string(P.yp) + ")";
}
