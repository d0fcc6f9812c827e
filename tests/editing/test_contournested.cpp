// Nested contour tools: they start inside the running tool instead of
// replacing it, and find their editor however deep they run.
#include "ContourToolFixture.h"

#include "editing/ContourNestedAction.h"

namespace {
struct NestedProbe : TContourNestedAction
{
    using TContourNestedAction::TContourNestedAction;
    int Clicks = 0;
    void Click() override { ++Clicks; }
};

struct NestedTools : ContourToolFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
};
} // namespace

TEST_F(NestedTools, RunsBelowTheRunningToolAndReachesTheEditor)
{
    auto *line = Run<TBaseAction>("AddLine");
    ASSERT_NE(line, nullptr);
    auto *probe = dynamic_cast<NestedProbe *>(Ed()->RunSubAction(TActionClass::Of<NestedProbe>()));
    ASSERT_NE(probe, nullptr);
    // The line tool still runs, with the probe as its child.
    EXPECT_EQ(Ed()->ChildAction(), line);
    EXPECT_EQ(line->ChildAction(), probe);
    EXPECT_EQ(probe->Editor(), Ed());
    // A second nested tool goes deeper still and finds the same editor.
    auto *inner = dynamic_cast<NestedProbe *>(Ed()->RunSubAction(TActionClass::Of<NestedProbe>()));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(probe->ChildAction(), inner);
    EXPECT_EQ(inner->Editor(), Ed());
    ClickAt(At(50, 50));
    EXPECT_EQ(inner->Clicks, 1);
    EXPECT_EQ(probe->Clicks, 0);
    // An ordinary tool replaces the whole chain.
    auto *circle = Run<TBaseAction>("AddCircle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(Ed()->ChildAction(), circle);
    EXPECT_EQ(circle->ChildAction(), nullptr);
}

TEST_F(NestedTools, RunsDirectlyUnderTheEditorWhenNothingRuns)
{
    auto *probe = dynamic_cast<NestedProbe *>(Ed()->RunSubAction(TActionClass::Of<NestedProbe>()));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(Ed()->ChildAction(), probe);
    EXPECT_EQ(probe->Editor(), Ed());
    probe->Finish();
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}
