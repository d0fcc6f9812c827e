#include "draft2d/commands/ui/GeometryCommands.h"

#include <gtest/gtest.h>

// The program's start-up installs the geometry routines in place of the
// editor's stand-ins, and installing them twice keeps one object.
TEST(GeometryCommandsRegister, InstallsTheRoutinesOnce)
{
    RegisterGeometryCommands();
    IDraftStepRoutines *first = &DraftStepRoutines();
    EXPECT_NE(dynamic_cast<TGeometryStepRoutines *>(first), nullptr);
    RegisterGeometryCommands();
    EXPECT_EQ(&DraftStepRoutines(), first);
    SetDraftStepRoutines(nullptr);
    EXPECT_EQ(dynamic_cast<TGeometryStepRoutines *>(&DraftStepRoutines()), nullptr);
}
