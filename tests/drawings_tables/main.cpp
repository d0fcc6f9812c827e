#include <QGuiApplication>
#include <gtest/gtest.h>

// The tables measure their texts with the application's font database: their
// tests run inside a GUI application (offscreen).
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
