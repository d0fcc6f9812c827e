#include <QGuiApplication>
#include <gtest/gtest.h>

// Texts are measured with the application's font database: the drafting
// model's tests run inside a GUI application (offscreen).
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
