// The gfx tests run inside a QGuiApplication, which fonts need; without a chosen platform the
// offscreen one is taken, so no display is ever needed.

#include <gtest/gtest.h>
#include <QGuiApplication>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
