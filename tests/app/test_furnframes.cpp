#include "app/FrameFurnInterface.h"
#include "app/RegistredFurnFrames.h"

#include <gtest/gtest.h>

TEST(FurnFrames, CodesWithoutFrameGiveNone)
{
    for (int code : {0, 13, 17, 44, 255})
        EXPECT_EQ(CreateFurnFrame(code, nullptr), nullptr) << code;
}
