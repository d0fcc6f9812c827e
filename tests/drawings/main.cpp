#include <QGuiApplication>
#include <gtest/gtest.h>

// Table texts are measured with the application's font database: the drawing
// generator's tests run inside a GUI application (offscreen).
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
