#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widgets: the view control is one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
