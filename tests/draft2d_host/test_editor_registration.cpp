// The program's start-up joins the editor with the commands above it: in
// either order of registration the drafting model asks the editor about its
// snap raster and draws through the geometry commands, and a rescale the
// editor starts reaches the annotation's rescale.
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/EditorDraftHooks.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

namespace {

// A text 5 high copied at scale 1, rescaled by the editor for scale 2.
double RescaledTextHeight()
{
    TOblOkn sheet(QString(), 1);
    sheet.Activate();
    TDraftValueScope<double> scale(DraftState().mstb, 2.0);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblBufer buf(TempLayerNumber);
    if (!AddText(buf, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("Т")))
        return 0;
    RescaleBuffer(buf, 1, false, true);
    return static_cast<const TText *>(buf.Items(0))->Tte.hsim;
}

} // namespace

TEST(EditorRegistration, EditorAndGeometryCommandsInEitherOrder)
{
    for (bool editorFirst : {true, false}) {
        SCOPED_TRACE(editorFirst ? "editor first" : "commands first");
        SetDraftHooks(nullptr);
        SetDraftStepRoutines(nullptr);
        if (editorFirst)
            RegisterDraftEditor();
        RegisterGeometryCommands();
        if (!editorFirst)
            RegisterDraftEditor();
        IDraftHooks &hooks = DraftHooks();
        EXPECT_NE(dynamic_cast<IEditorDraftHooks *>(&hooks), nullptr);
        EXPECT_TRUE(hooks.SpecznakBuildersAvailable());
        EXPECT_TRUE(hooks.RazmerBuildersAvailable());

        // A fragment copied at scale 1 placed on a sheet of scale 2, text
        // heights following the scale.
        EXPECT_DOUBLE_EQ(RescaledTextHeight(), 10);
    }
    // The editor alone leaves annotations as they are.
    SetDraftStepRoutines(nullptr);
    EXPECT_DOUBLE_EQ(RescaledTextHeight(), 5);
    SetDraftHooks(nullptr);
    SetDraftStepRoutines(nullptr);
}
