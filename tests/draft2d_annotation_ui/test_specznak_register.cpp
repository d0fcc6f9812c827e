// The sign edit step reaches the editor through the hook the annotation
// installs at start-up.
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/editor/VorCommands.h"

#include <gtest/gtest.h>

TEST(AnnotationCommands, RegisterInstallsTheSignStep)
{
    SetSpecznakStepHook(nullptr);
    EXPECT_FALSE(RunSpecznakStep(false));
    RegisterAnnotationCommands();
    EXPECT_TRUE(RunSpecznakStep(false));
}
