#include <gtest/gtest.h>

TEST(ChildForm, Placeholder) {}
