// The drawing suite's main: a GUI application, so that the drafting font is
// loaded and texts measure as wide on the suite's sheets as in the programs
// (with a core application alone every text measures 0 wide, and tables,
// dimensions and leaders are laid out for texts of no width). It needs no
// screen: without one it runs on the offscreen platform.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
