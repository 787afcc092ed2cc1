#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>

// Tests that draw: with a QGuiApplication on Qt's offscreen platform, so that
// they run, and are listed by CTest, without a screen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
